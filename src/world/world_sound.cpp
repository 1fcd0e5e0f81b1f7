/*
 * Answers the sound code's questions from live simulation objects: where an entity or the camera
 * is, how its engine runs, and which entities have sounds near a point. Poses are flattened into
 * plain floats and checked for NaN and infinity before they are reported as usable. The bool
 * results tell the caller whether to use the output. Nothing is cached, so each call reads the
 * motion, the camera or the shape registry again.
 */
#include "world/world_sound.h"

#include <cmath>
#include <unordered_set>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/shape_registry.h"
#include "entity/weapon.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "view/camera_manager.h"

namespace {

constexpr int kParameterEngineRpm = 17;

SoundPose soundPose(const SixDegFreedom& pose) {
  SoundPose out;
  out.position = pose.linVec;
  out.pitch = pose.angVec.pitch.value();
  out.roll = pose.angVec.roll.value();
  out.yaw = pose.angVec.yaw.value();
  return out;
}

bool finitePose(const SoundPose& p) {
  return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z) &&
         std::isfinite(p.pitch) && std::isfinite(p.roll) && std::isfinite(p.yaw);
}

}  // namespace

SimTime WorldSound::now() { return currentSimTime(); }

// Object types 22 to 26 are told apart by their type code, so two entities of type 23 may have
// different indices; any other type is its own index.
int WorldSound::ownSoundIndex(const CEntity& owner) {
  const int type = static_cast<int>(owner.objectType());
  if (type >= 22 && type <= 26) return typeCodeOf(&owner);
  return type;
}

// Answers -1 when there is no motion or no current motion model.
int WorldSound::motionModelType(const CEntity& owner) {
  MMotion* motion = owner.motion();
  if (!motion || !motion->currentMotion()) return -1;
  return motion->currentMotionType();
}

// A pose with a NaN or infinite part is still written to the argument, so it must not be used
// after a false result.
bool WorldSound::location(CEntity& owner, const SimTime& t, SoundPose& pose) {
  MMotion* motion = owner.motion();
  if (!motion || !motion->currentMotion()) return false;
  pose = soundPose(motion->location(t));
  return finitePose(pose);
}

bool WorldSound::engineState(CEntity& owner, const SimTime& t, int& afterburnerStage, float& rpmFraction) {
  MMotion* motion = owner.motion();
  const MCockpit* cockpit = owner.cockpit();
  if (!motion || !cockpit || !motion->currentMotion()) return false;
  ModelMotion& model = *motion->currentMotion();
  // The parameter is a percentage: 85 becomes 0.85. The fraction isn't clamped, so 104 gives 1.04;
  // a value that isn't finite becomes 0.
  const float rpm = model.parameter(kParameterEngineRpm, t) * 0.01f;
  rpmFraction = std::isfinite(rpm) ? rpm : 0.0f;
  // The stage the flight model last handed the cockpit's engine gauges.
  afterburnerStage = cockpit->engineGauges().afterburnerStage();
  return true;
}

bool WorldSound::listenerPose(const SimTime& t, SoundPose& pose) {
  if (!cameraSetPtr) return false;
  const SimTime time = t;
  pose = soundPose(cameraSetPtr->current().update(&time));
  return finitePose(pose);
}

void WorldSound::collectSounds(const Vector3& centre, float radius, std::vector<EntitySound*>& out) {
  out.clear();
  if (!shapeRegistryPtr) return;
  // The registry may offer an entity more than once; the set lets each sound into the list a
  // single time and keeps the order in which they were found.
  std::unordered_set<const EntitySound*> seen;
  auto offer = [&](CEntity* entity) {
    EntitySound* sound = entity ? entity->sound() : nullptr;
    if (sound && seen.insert(sound).second) out.push_back(sound);
  };
  // A radius of exactly 0 asks for the whole registry, and centre is then ignored.
  if (radius == 0.0f) {
    for (const ShapeRegistryRecord& record : shapeRegistryPtr->records()) offer(record.entity);
    return;
  }
  ShapeRecord query;
  query.radius = radius;
  query.location = centre;
  EntityList near;
  shapeRegistryPtr->forEachNear(query, near);
  for (CEntity* entity : near.entities()) offer(entity);
}
