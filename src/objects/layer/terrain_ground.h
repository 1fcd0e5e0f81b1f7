// The fixed terrain: one large flat polygon at height 0 under what the camera sees of the
// ground, textured with one square terrain bitmap that repeats every 10 kilometres. The
// bitmap is loaded into device textures at four sizes (the full size and three halvings);
// a size the device cannot make uses the next smaller one. The ground's height is 0
// everywhere in this mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "objects/layer/texture.h"

// One texture level of the terrain bitmap.
struct TerrainTile {
  kov::platform::device3d::Handle texture = 0;  // device texture
  std::uint32_t record = 0;                      // the texture module's handle of it
  kov::platform::device3d::Handle material = 0;
  bool owned = false;  // false for a level that borrows the next smaller one's tile
};

// The part of the plane z = 0 the viewport sees: up to eight points (the corners whose rays
// meet the plane, and the horizon points on the sides whose corners part), and the point
// under the camera.
struct GroundFootprint {
  static constexpr int kMaxPoints = 8;
  struct Point {
    double x = 0, y = 0;
  };
  std::array<Point, kMaxPoints> points{};
  int count = 0;
  Point centre;
  float height = 0;
  bool valid = false;
};

class Terrain : public Texture {
 public:
  static constexpr int kLevels = 4;

  explicit Terrain(const std::string& folder);
  ~Terrain() override;

  // TerrainBitmap::load: 1 when the square bitmap is in the device at its four sizes.
  int loadBitmaps(const std::string& fileName);
  int setColour(int r, int g, int b);
  void setGroundColour(int r, int g, int b) { setColour(r, g, b); }
  // Recomputes the footprint for the object camera (every camera change).
  void updateFootprint();
  int draw();
  static float fixedHeight(float, float) { return 0.0f; }

  bool loaded() const { return _bitmapLoaded != 0; }
  const TerrainTile& tile(int level) const { return _levels[static_cast<std::size_t>(level)]; }
  std::uint32_t groundColour() const { return _groundColour; }
  static const GroundFootprint& footprint();

 private:
  void releaseTiles();

  std::array<TerrainTile, kLevels> _levels{};
  std::uint32_t _groundColour = 0xFFDCDCDCu;
  int _bitmapLoaded = 0;
  int _yMirror = 0;
  int _tilesPerSide = 1;
  int _levelCount = kLevels;
};
