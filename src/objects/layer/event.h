// Effect events of the object layer: explosion rings and fireballs, a model blown into its
// fragments, flying debris, cluster explosions, puffs, smoke columns and trails, lens
// flares and water splashes. Each request becomes an event that lives for a duration, is
// entered in the display list every frame, is drawn as one of its items and may start
// further events of its own (puffs behind fragments, fire on bomblets). The animations come
// from the association slots: 0 explosion, 1 fire, 2 burning smoke, 3 low-density smoke,
// 4 and 7 further puffs, 9 debris, 10 and 11 splash.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "objects/effect_event_desc.h"
#include "objects/layer/display_sort.h"
#include "objects/layer/sprite.h"

struct ModelRecord;

// A fragment of a blown-apart model, a debris piece or a smoke-trail emitter; positions of
// fragments and debris are in the layer's frame (-x, z, -y), emitters in world coordinates.
struct EffectParticle {
  int group = 0, fragment = 0;
  float start[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float spin[3] = {0, 0, 0};
  float lifetime = 0;
  float delay = 0;
  bool big = false;
  bool landed = false;
  float landing[3] = {0, 0, 0};
  float landingAge = 0;
};

// A particle of a smoke column (world coordinates).
struct SmokeParticle {
  float start[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float startTime = 0;
  int value = 0;
};

struct Bomblet {
  float x = 0, y = 0, z = 0;
  float delay = 0;
  bool fired = false;
};

struct EffectEvent {
  DisplayRecord item;  // kind 3; its handle is the event
  std::uint32_t flags = 0;
  float x = 0, y = 0, z = 0;  // world metres
  float scale = 0;
  const ModelRecord* model = nullptr;
  float duration = 0;
  float speedFactor = 0;
  float pitch = 0, heading = 0, roll = 0;
  float offset[3] = {0, 0, 0};
  std::vector<EffectParticle> particles;
  float puffVelocity[3] = {0, 0, 0};
  std::vector<SmokeParticle> smoke;
  std::vector<Bomblet> bomblets;
  float elapsed = 0;
  bool ended = false;  // freed at the next tick; drawing and the display list pass it by
};

class Event : public Sprite {
 public:
  static constexpr int kClusterBomblets = 48;
  static constexpr int kTrailEmitters = 12;
  static constexpr int kSmokeParticles = 33;

  explicit Event(const std::string& folder);
  ~Event() override;

  // 1, or 0 when the event cannot be made.
  int startEvent(const EffectEventDesc& desc);
  int start(const EffectEventDesc& desc) { return startEvent(desc); }
  void endEventsOfModel(const void* model);
  void endAll();
  // Advances every event by the frame step and frees the finished ones.
  void tick();
  void setLensFlare(Animation* animation) { _lensFlare = animation; }
  Animation* lensFlare() const { return _lensFlare; }
  // Fragments stop on the ground height when on; off at start.
  void setGroundSwitch(bool on) { _ground = on; }
  // Enters every live event into the sort array from count on, never past capacity.
  void addVisibleItems(SortEntry* entries, int& count, int capacity);
  int drawItem(const DisplayRecord& item);
  void closingPass() { tick(); }

  int eventCount() const;
  const std::list<std::unique_ptr<EffectEvent>>& events() const { return _events; }

  // The 32-bit id an effect record carries for a model handle (0 for none), and back.
  static std::uint32_t modelIdOf(const void* model);
  static const void* modelOfId(std::uint32_t id);

 private:
  void preparePolygonalExplosion(EffectEvent& e);
  void prepareDebris(EffectEvent& e);
  void prepareCluster(EffectEvent& e);
  void prepareSmokeTrail(EffectEvent& e);
  void prepareSmokeColumn(EffectEvent& e);
  void preparePuff(EffectEvent& e);
  void drawFragments(EffectEvent& e);
  void drawDebris(EffectEvent& e);
  void advanceSmokeTrail(EffectEvent& e);
  void drawRing(EffectEvent& e, float t);
  void drawSmokeColumn(EffectEvent& e);
  void fireCluster(EffectEvent& e);
  void drawSplash(EffectEvent& e, int slot, float t);
  int childEvent(std::uint32_t flags, float x, float y, float z, float duration);

  std::list<std::unique_ptr<EffectEvent>> _events;  // newest first
  Animation* _lensFlare = nullptr;
  bool _ground = false;
};
