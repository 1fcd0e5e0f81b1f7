// A running world for the weapon, collision, explosion, smoke and animation tests: the
// entity fixture's scheduler and recorders, plus a recording terrain, scripted weapon
// motions and the world managers in their program pointers.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/effect_terrain.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/explosion_manager.h"
#include "entity/shape.h"
#include "entity/smoke_trail_list.h"
#include "entity/weapon.h"
#include "entity/weapon_handler.h"
#include "entity/weapon_motion.h"
#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "sim_fixture.h"
#include "sound/recording_sound_manager.h"
#include "test_folder.h"

// A KOV.ibx of the given text in a root folder of its own (a fresh one for every use, so
// parallel runs never share it), for as long as it lives.
class ScopedSettingsFile {
 public:
  ScopedSettingsFile(const std::string& folderName, const std::string& text)
      : _folder(folderName), _previous(kov::platform::PathService::instance().root()) {
    kov::platform::PathService::instance().setRoot(_folder.path());
    write(text);
  }
  ~ScopedSettingsFile() {
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(_previous);
  }
  ScopedSettingsFile(const ScopedSettingsFile&) = delete;
  ScopedSettingsFile& operator=(const ScopedSettingsFile&) = delete;
  // Replaces the file; the next read takes the new text.
  void write(const std::string& text) {
    std::ofstream(_folder.path() / "KOV.ibx") << text;
    releaseProfileTable();
  }

 private:
  TestFolder _folder;
  std::filesystem::path _previous;
};

// The terrain facade's answers for a test, and a record of the effect events started.
struct RecordingTerrain : EffectTerrain {
  float GetHeight(float, float) override { return height; }
  int IsTerrainOfKind(int, int, int kind) override { return water && (kind == 1 || kind == 2) ? 1 : 0; }
  int LineOfSight(float, float, float, float x2, float y2, float z2, float* hx, float* hy, float* hz) override {
    ++lineOfSightAsks;
    if (clearSight) return 1;
    *hx = blockX.value_or(x2);
    *hy = y2;
    *hz = z2;
    return 0;
  }
  int GetObjectDimensions(ModelHandle, float* dx, float* dy, float* dz) override {
    *dx = dims.x;
    *dy = dims.y;
    *dz = dims.z;
    return 1;
  }
  int StartEvent(const EffectEventDesc* desc) override {
    events.push_back(*desc);
    return 1;
  }
  bool subpartOffset(const CEntity&, int subpart, Vector3* offset) override {
    askedSubpart = subpart;
    auto it = subparts.find(subpart);
    if (it == subparts.end()) return false;
    *offset = it->second;
    return true;
  }

  float height = 0.0f;
  bool water = false;
  bool clearSight = true;
  std::optional<float> blockX;
  Vector3 dims{4.0f, 4.0f, 4.0f};
  std::map<int, Vector3> subparts;
  int askedSubpart = 0;
  int lineOfSightAsks = 0;
  std::vector<EffectEventDesc> events;
};

// A weapon motion that records how it was aimed and reports a scripted gun state.
struct ScriptedControl : WeaponMotionControl {
  void setTrajectory(const Vector3& point) override { calls.push_back("trajectory"), aim = point; }
  void setFixedTarget(CEntity* t, const FireRequest& r) override { calls.push_back("fixed"), target = t, aim = r.aim.linVec; }
  void updateFixedGuidance(CEntity* const*, int count, const FireRequest&) override {
    calls.push_back("guidance");
    guidanceCount = count;
  }
  void setHomingTarget(CEntity* t, float) override { calls.push_back("homing"), target = t; }
  void setHomingPoint(const Vector3& p) override { calls.push_back("homingPoint"), aim = p; }
  void setGuidedTarget(const FireRequest& r) override { calls.push_back("guided"), aim = r.aim.linVec; }
  SimTime timeOfFlight() const override { return flight; }
  bool recordedHit() const override { return hit; }
  int hitIndex() const override { return index; }
  bool groundImpact() const override { return ground; }

  std::vector<std::string> calls;
  Vector3 aim;
  CEntity* target = nullptr;
  int guidanceCount = -1;
  SimTime flight = 0.5;
  bool hit = false;
  int index = -1;
  bool ground = false;
};

struct ScriptedMotionServices : WeaponMotionServices {
  // Every type has a record: an unknown one gets two weapons to a rack.
  const WeaponMotionParams* record(int typeCode) override {
    auto it = records.find(typeCode);
    if (it == records.end()) {
      WeaponMotionParams r;
      r._maxNumInAir = 2;
      it = records.emplace(typeCode, r).first;
    }
    return &it->second;
  }
  std::unique_ptr<WeaponMotionControl> createControl(int motionType, MMotion&) override {
    auto control = std::make_unique<ScriptedControl>();
    last = control.get();
    motionTypes.push_back(motionType);
    return control;
  }
  void placeCrater(float x, float y) override { craters.push_back({x, y, 0.0f}); }
  float turretAngleDegrees(const CEntity&) override { return turretDegrees; }
  float hullTurretAngleDegrees(const CEntity&) override { return hullTurretDegrees; }
  int goodFireConditions(MMotion&, const FireRequest& request) override {
    fireChecks.push_back(request);
    return fireAllowed ? 1 : 0;
  }
  void fireEnvelope(MMotion&, float& maxRange, float& middle, float& minRange, CEntity*) override {
    maxRange = envelopeMax;
    middle = 0.0f;
    minRange = envelopeMin;
  }

  bool fireAllowed = true;
  float turretDegrees = 0.0f;
  float hullTurretDegrees = 0.0f;
  float envelopeMin = 0.0f;
  float envelopeMax = 10000.0f;
  std::vector<FireRequest> fireChecks;

  std::map<int, WeaponMotionParams> records;
  ScriptedControl* last = nullptr;
  std::vector<int> motionTypes;
  std::vector<Vector3> craters;
};

// An entity that can be hit: identity, motion at a place, status in play, damage and a
// registered shape.
class Target final : public UnarmedObject {
 public:
  Target(const EntityId& id, const Vector3& at) : UnarmedObject(id) {
    motion()->setInitialPose(currentSimTime(), at, Orientation());
    status()->revive(0, nullptr);
    shape()->setSpheres(EntitySphereSet(5.0f, motion()->location(currentSimTime())));
    shape()->activate();
  }
  float damage() const { return status()->damage(); }
};

class WeaponWorld : public SimFixture {
 protected:
  WeaponWorld() {
    UpLink<EffectTerrain>::install(&terrain);
    setWeaponMotionServices(&motions);
    simSoundManagerPtr = &sound;
    explosionManagerPtr = &explosions;
    animationManagerPtr = &animations;
    smokeTrailListPtr = &smoke;
    collisionManagerPtr = &collisions;
    fireTruce() = FireTruce{};
    kov::platform::setRandomSource(&random);
  }
  ~WeaponWorld() override {
    kov::platform::setRandomSource(nullptr);
    collisionManagerPtr = nullptr;
    smokeTrailListPtr = nullptr;
    animationManagerPtr = nullptr;
    explosionManagerPtr = nullptr;
    simSoundManagerPtr = nullptr;
    setWeaponMotionServices(nullptr);
    UpLink<EffectTerrain>::install(nullptr);
  }

  // An armed launcher at a place with one rack of that weapon (two weapons each).
  std::unique_ptr<ArmedObject> armed(uint32_t seq, const Vector3& at, ObjectType kind, int32_t code, float radius = 10.0f) {
    auto launcher = std::make_unique<ArmedObject>(makeEntityId(ObjectTypes::ArmedVehicle, seq));
    launcher->motion()->setInitialPose(now(), at, Orientation());
    launcher->status()->revive(0, nullptr);
    launcher->weaponHandler()->addWeapon(kind, code, "Weapon", 1.0f, radius, 0.0f, 0.0f, 0.0f, 0);
    return launcher;
  }
  static MWeapon* weaponOf(ArmedObject& launcher, uint32_t rack = 0, uint32_t i = 0) {
    WeaponRack* r = launcher.weaponHandler()->rack(rack);
    return r ? r->at(i) : nullptr;
  }
  static SixDegFreedom motionPose(CEntity& e) { return e.motion()->location(currentSimTime()); }
  int soundCalls(const std::string& text) const {
    int n = 0;
    for (const std::string& c : sound.calls()) n += c.find(text) != std::string::npos;
    return n;
  }

  kov::platform::ScriptedRandom random{{16383}};
  RecordingTerrain terrain;
  ScriptedMotionServices motions;
  RecordingSoundManager sound;
  ExplosionManager explosions;
  AnimationManager animations;
  SmokeTrailList smoke;
  CollisionManager collisions;
};
