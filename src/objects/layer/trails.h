// Smoke trails of missiles and contrails of wing tips. A trail is made with an association
// slot and a first point and gets a point each time its object is shown; every point ages
// and goes when it is older than the slot's lifetime. The trail is drawn as a ribbon of
// crossed, textured quads that widens behind its head and narrows to nothing at its old
// end; a slot-5 trail has a flickering flare at its head in the frames it grew. A trail
// without points and without a new point for more than 3 seconds removes itself.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "objects/layer/display_sort.h"
#include "objects/layer/sprite.h"

struct Trail {
  static constexpr int kMaxPoints = 256;
  struct Point {
    float x = 0, y = 0, z = 0;  // world metres
    float age = 0;
  };
  int flareSource = 1;  // 1 unless made with slot 5
  std::array<Point, kMaxPoints> points{};
  int count = 0, oldest = 0, next = 0;
  float lifetime = 0;
  float sinceLastPoint = 0;
  float halfWidth = 0;
  float growth = 0;
  bool headFlare = false;
  bool added = false;
  Animation* animation = nullptr;
};

class Trails : public Sprite {
 public:
  static constexpr int kMaxTrails = 99;

  explicit Trails(const std::string& folder);
  ~Trails() override;

  // The new trail with its first point, or null.
  Trail* createTrail(int slot, float x, float y, float z, int fifth, int sixth, float growth);
  void* create(int slot, float x, float y, float z, int fifth, int sixth, float growth) {
    return createTrail(slot, x, y, z, fifth, sixth, growth);
  }
  int addPoint(void* trail, float x, float y, float z);
  void removeTrail(void* trail);
  void tick();
  // Draws every trail's ribbon; 0 when a trail's animation is gone or the segments overflow.
  int addTrailsToDisplayList();
  static int renderTrailFlare(float x, float y, float z, float size);

  int trailCount() const { return static_cast<int>(_trails.size()); }
  const Trail* find(const void* trail) const;

 private:
  Trail* findTrail(const void* trail);
  int drawTrail(const Trail& trail, int segments);

  std::list<std::unique_ptr<Trail>> _trails;  // newest first
  struct Segment {
    int frame = 0;
    float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
  };
  std::array<Segment, Trail::kMaxPoints> _segments{};
  // The ribbon's vertices and indices waiting to be drawn, kept for the next trail.
  std::vector<kov::platform::device3d::LitVertex> _ribbon;
  std::vector<std::uint16_t> _ribbonIndices;
};
