/*
 * Routes effect requests: one without a motion to follow becomes a terrain effect event and is not
 * kept, one with a motion becomes an animated object owned by the list until it is removed.
 * Destroying an object can call back into the manager, which shapes the removal code. A debug
 * event, scheduled by setupDebug(), feeds test requests through the same add().
 */
#include "entity/animation_manager.h"

#include <algorithm>

#include "entity/animation_component.h"
#include "entity/effect_terrain.h"
#include "entity/entity_directory.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"

AnimationManager* animationManagerPtr = nullptr;

namespace {

constexpr SimTime kDefaultPlainDuration = 3.0;
constexpr SimTime kDebugPeriod = 1.0;
constexpr float kScaleThreshold = 0.1f;

// The debug settings; the animation kinds keep what was read before when absent.
struct DebugSettings {
  int mode = 0;
  float distance = -50.0f;
  int motionAnimation = 0;
  int staticAnimation = 0;
};
DebugSettings& debugSettings() {
  static DebugSettings settings;
  return settings;
}

void startPlainEffect(const Vector3& position, SimTime duration) {
  EffectEventDesc desc;
  desc.flags = EffectFlag::kFireball;
  desc.x = position.x;
  desc.y = position.y;
  desc.z = position.z;
  desc.duration = static_cast<float>(duration == 0.0 ? kDefaultPlainDuration : duration);
  effectTerrain().StartEvent(&desc);
}

}  // namespace

EffectEventDesc makeEffectEventDesc(const SixDegFreedom& pose, const EntityId& modelOf, float speedFactor,
                                    float duration, const Vector3& offset, int moving, float scale) {
  EffectEventDesc desc;
  desc.x = pose.linVec.x;
  desc.y = pose.linVec.y;
  desc.z = pose.linVec.z;
  desc.pitch = pose.angVec.pitch;
  desc.heading = pose.angVec.yaw;
  desc.roll = pose.angVec.roll;
  // An id that finds no entity leaves the model id at its default; the rest of the record is still
  // filled.
  if (const CEntity* entity = EntityDirectory::find(modelOf)) desc.modelId = effectTerrain().entityModelId(*entity);
  desc.speedFactor = speedFactor;
  desc.duration = duration;
  desc.offsetX = offset.x;
  desc.offsetY = offset.y;
  desc.offsetZ = offset.z;
  // Exactly one of the two flags ends up set, whatever the record's defaults hold.
  if (moving) {
    desc.flags = (desc.flags | EffectFlag::kDebris) & ~EffectFlag::kPolygonal;
  } else {
    desc.flags = (desc.flags | EffectFlag::kPolygonal) & ~EffectFlag::kDebris;
  }
  if (scale > kScaleThreshold) {
    desc.flags |= EffectFlag::kRing;
    desc.scale = scale;
  }
  return desc;
}

AnimatedObject::AnimatedObject() { setAnimation(tryMakeComponent<AnimationComponent>(this)); }

AnimatedObject::~AnimatedObject() = default;

AnimationManager::~AnimationManager() {
  // The pending event holds a bare pointer to this manager, so it must go before the manager does.
  cancelSimEvent(_debugEventId);
  _objects.clear();
  if (animationManagerPtr == this) animationManagerPtr = nullptr;
}

int AnimationManager::startEvent(const EffectEventDesc& desc) {
  effectTerrain().StartEvent(&desc);
  return 0;
}

void AnimationManager::add(const AnimationRequest& request) {
  // Only the position and the duration reach the plain effect; kind, sizes and vector have no part
  // in it.
  if (!request.follow) {
    startPlainEffect(request.pose.linVec, request.duration);
    return;
  }
  const int frames = animationFrameCount(request.kind);
  auto object = std::make_unique<AnimatedObject>();
  // The component can be missing, as the constructor only tries to make it; the object joins the
  // list either way.
  if (AnimationComponent* component = object->animation()) {
    const int mode = request.linked == 0 ? 1 : 2;
    // One non-zero size is enough for the sized set-up: sizes 0 and 2 are both passed on.
    if (request.size1 == 0.0f && request.size2 == 0.0f) {
      component->setup(mode, request.kind, frames, request.follow, request.vector, 0, 0);
    } else {
      component->setup(mode, request.kind, frames, request.follow, request.vector, 0, 0, request.size1, request.size2);
    }
    component->start(currentSimTime(), _frameTime, frames);
  }
  _objects.push_back(std::move(object));
}

namespace {

bool follows(const std::unique_ptr<AnimatedObject>& object, const MMotion* motion) {
  // An entry may be empty while the list itself is shifting entries (an animated object
  // dying inside an erase asks for its own followers).
  if (!object) return false;
  const AnimationComponent* component = object->animation();
  return component && component->follow() == motion;
}

}  // namespace

void AnimationManager::removeFor(const MMotion* motion) {
  auto it = std::find_if(_objects.begin(), _objects.end(), [motion](const auto& o) { return follows(o, motion); });
  if (it != _objects.end()) _objects.erase(it);
}

void AnimationManager::removeAllFor(const MMotion* motion) {
  // The followers leave the list first and die after it is whole again.
  std::vector<std::unique_ptr<AnimatedObject>> leaving;
  for (auto& object : _objects)
    if (follows(object, motion)) leaving.push_back(std::move(object));
  if (leaving.empty()) return;
  // The moves left null slots: A, B, C with A and C following becomes null, B, null and then just
  // B. The objects in `leaving` are destroyed on return.
  std::erase(_objects, nullptr);
}

// Takes over the object in both cases, so the caller must not use or free the pointer afterwards.
void AnimationManager::remove(AnimatedObject* object) {
  auto it = std::find_if(_objects.begin(), _objects.end(), [object](const auto& o) { return o.get() == object; });
  if (it != _objects.end()) {
    _objects.erase(it);
    return;
  }
  // Not in the list: the object is destroyed all the same.
  delete object;
}

void AnimationManager::clear() {
  ++_clears;
  _objects.clear();
}

void AnimationManager::setupDebug() {
  ++_setups;
  _objects.clear();
  DebugSettings& settings = debugSettings();
  settings.mode = getProfileInt("Animation", "DebugMode", 0);
  if (settings.mode == 0) return;
  settings.distance = getProfileFloat("Animation", "Distance", -50.0f);
  settings.motionAnimation = getProfileInt("Animation", "MotionAnimation", settings.motionAnimation);
  settings.staticAnimation = getProfileInt("Animation", "StaticAnimation", settings.staticAnimation);
  // Counting from 0 again lets the next first run spawn the static animation once more. Cancelling
  // before scheduling keeps a repeated set-up from leaving two events running.
  _debugRuns = 0;
  cancelSimEvent(_debugEventId);
  _debugEventId = scheduleSimEvent(std::make_unique<AnimationTestEv>(this), 0.0, kDebugPeriod);
}

void AnimationManager::runDebug() {
  ++_debugRuns;
  const DebugSettings& settings = debugSettings();
  MMotion* playerMotion = playerAircraftPtr ? playerAircraftPtr->motion() : nullptr;
  if (!playerMotion) return;
  const SimTime now = currentSimTime();
  // No follow is set, so add() starts a plain effect with the default 3 s on each run. With a
  // forward row of (0, 1, 0), a distance of -50 and the player at y 1000, it appears at y 950.
  if (settings.motionAnimation != 0) {
    const SixDegFreedom pose = playerMotion->location(now);
    Vector3 forward = poseAttitude(pose).row1();
    if (forward.lengthSquared() == 0.0f) forward = Vector3(0.0f, 1.0f, 0.0f);
    AnimationRequest request;
    request.kind = settings.motionAnimation;
    request.pose.linVec = pose.linVec + forward.scaled(settings.distance);
    request.linked = 1;
    add(request);
  }
  // This one follows the player and stays in the list, so it is spawned on the first run only;
  // otherwise every run would add another.
  if (_debugRuns == 1 && settings.staticAnimation != 0) {
    AnimationRequest request;
    request.kind = settings.staticAnimation;
    request.vector = Vector3(0.0f, 4.0f, 0.0f);
    request.follow = playerMotion;
    request.linked = 1;
    add(request);
  }
}
