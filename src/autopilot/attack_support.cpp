/*
 * Gives the attack and evasion loops small helpers for finding a target, sharing loop state over
 * the network and basic vector work. Senders go through tellsPeers, so only the copy with
 * authority in a networked game transmits, while decides answers whether a copy may act on its
 * own.
 */
#include "autopilot/attack_support.h"

#include <cmath>

#include "autopilot/loop_messages.h"
#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace attackloops {

namespace {

// Ground height used when no terrain is installed.
constexpr float kHeightWithoutTerrain = 0.1f;

LoopMessageHeader headerFor(AircraftMotion* plant, std::int32_t type) {
  LoopMessageHeader h;
  h.type = type;
  MMotion* unit = plant ? plant->owner() : nullptr;
  h.entityKey = entityKeyOf(unit ? unit->owner() : nullptr);
  return h;
}

}  // namespace

MMotion* targetMotion(std::int32_t argument) {
  // Zero means no target, so it is never looked up.
  if (argument == 0) return nullptr;
  MMotion* motion = motionOfKey(static_cast<std::uint32_t>(argument));
  return motion && motion->currentMotion() ? motion : nullptr;
}

// Falls back to true when the link or the plant is missing, so a loop keeps running by itself;
// tellsPeers falls back to false in the same cases.
bool decides(AircraftMotion* plant) {
  if (!networkedGame()) return true;
  LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get();
  return !network || !plant || network->hasAuthority(*plant);
}

bool tellsPeers(AircraftMotion* plant) {
  if (!networkedGame() || !plant) return false;
  LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get();
  return network && network->hasAuthority(*plant);
}

void sendPhase(AircraftMotion* plant, std::int32_t phase) {
  LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get();
  if (!network || !tellsPeers(plant)) return;
  EntityValueMessage m;
  m.header = headerFor(plant, kLoopPhaseMessage);
  m.value = phase;
  network->sendLoopMessage(m, 0.0);
}

void sendPoint(AircraftMotion* plant, const Vector3& point) {
  LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get();
  if (!network || !tellsPeers(plant)) return;
  EntityVectorMessage m;
  m.header = headerFor(plant, kLoopVectorMessage);
  m.point = point;
  network->sendLoopMessage(m, 0.0);
}

Vector3 forwardOf(const Orientation& attitude) {
  return poseAttitude(SixDegFreedom{Vector3(), attitude}).row1();
}

Vector3 unitOrZero(const Vector3& v) {
  const float length = v.length();
  // The negated comparison also catches NaN, which would pass a plain test for length <= 0.
  // Without it a zero vector would be divided by zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return Vector3();
  return v.scaled(1.0f / length);
}

float groundAt(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : kHeightWithoutTerrain;
}

}  // namespace attackloops
