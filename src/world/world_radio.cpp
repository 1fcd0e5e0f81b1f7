/*
 * Answers questions about the running simulation with plain values, so a caller holds packed
 * entity ids instead of pointers. collectNear yields such keys and entity turns one into a record
 * for a given time, looking the entity up afresh on each call. Key 0 means no entity throughout.
 * The managers and services behind the queries may be absent, and then the query gives an empty or
 * zero result.
 */
#include "world/world_radio.h"

#include <cmath>
#include <unordered_set>

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/shape_registry.h"
#include "entity/status.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_terrain.h"
#include "net/multiplayer_session.h"
#include "terrain/brix_api.h"
#include "world/sim_services.h"

namespace {

constexpr int kParameterGear = 25;
constexpr int kParameterOnGround = 26;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::uint32_t keyOf(const CEntity* entity) { return entity ? entity->id().pack() : 0; }

}  // namespace

SimTime WorldRadio::now() { return currentSimTime(); }

std::uint32_t WorldRadio::playerKey() { return keyOf(playerAircraftPtr); }

// The record is reset first, so a failed lookup leaves defaults and not the previous entity's
// data. True means only that the entity exists: name, status, motion and formation are filled
// independently, and a missing one keeps its defaults.
bool WorldRadio::entity(std::uint32_t key, const SimTime& t, RadioEntity& out) {
  out = RadioEntity{};
  CEntity* e = key != 0 ? EntityDirectory::findByPackedId(key) : nullptr;
  if (!e) return false;
  out.key = key;
  out.objectType = static_cast<int>(e->objectType());
  if (const EntityName* name = e->entityName()) {
    out.side = name->side();
    out.typeCode = name->typeCode();
    char buffer[20];
    name->getName(buffer, sizeof buffer);
    out.name = buffer;
  }
  if (const MStatus* status = e->status()) {
    out.destroyed = status->status() == LifeStatus::kDestroyed || status->status() == LifeStatus::kKilled;
    out.controlled = status->controlMode() != UNCONTROLLED;
    out.detected = status->detectedByPlayer();
  }
  if (MMotion* motion = e->motion(); motion && motion->currentMotion()) {
    const SixDegFreedom pose = motion->location(t);
    const Vector3 velocity = motion->linVelocity(t);
    // Only the position decides hasMotion; a non-finite yaw or speed becomes 0 without clearing
    // it.
    out.hasMotion = finite(pose.linVec);
    if (out.hasMotion) out.position = pose.linVec;
    const float yaw = pose.angVec.yaw.value();
    out.yaw = std::isfinite(yaw) ? yaw : 0.0f;
    // Speed is the full 3D length, climb included: a velocity of (3, 4, 12) gives 13.
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    out.speed = std::isfinite(speed) ? speed : 0.0f;
    ModelMotion& model = *motion->currentMotion();
    out.onGround = model.parameter(kParameterOnGround, t) != 0.0f;
    // Any non-zero value counts as down, so 0.5 does too.
    out.gearDown = model.parameter(kParameterGear, t) != 0.0f;
  }
  if (const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(e) : nullptr) {
    out.flightNumber = formation->getNumber();
    out.callSign = formation->callSignName();
    out.isLeader = formation->leader() == e;
    out.leaderKey = keyOf(formation->leader());
    out.wingmanKey = keyOf(formation->wingman());
    // A leader is paired with the wingman, any other member with the leader. The check below stops
    // an entity from becoming its own partner.
    out.partnerKey = out.isLeader ? out.wingmanKey : out.leaderKey;
    if (out.partnerKey == key) out.partnerKey = 0;
  }
  return true;
}

void WorldRadio::collectNear(const Vector3& centre, float radius, std::vector<std::uint32_t>& out) {
  out.clear();
  if (!shapeRegistryPtr) return;
  std::unordered_set<std::uint32_t> seen;
  ShapeRecord query;
  query.radius = radius;
  query.location = centre;
  EntityList near;
  shapeRegistryPtr->forEachNear(query, near);
  for (CEntity* e : near.entities()) {
    const std::uint32_t key = keyOf(e);
    // The set drops repeats while the output keeps the order of first appearance.
    if (key != 0 && seen.insert(key).second) out.push_back(key);
  }
}

float WorldRadio::terrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  const float h = terrain ? terrain->GetHeight(x, y) : 0.0f;
  // A result of 0 can be real ground height, missing terrain or a non-finite reading.
  return std::isfinite(h) ? h : 0.0f;
}

void WorldRadio::postCockpitMessage(const std::string& text) {
  if (!text.empty()) postPlayerCockpitMessage(text.c_str());
}

double WorldRadio::timeOfDaySeconds() {
  const SimulationClock* clock = simulationClock();
  const double t = clock ? clock->missionTime() : 0.0;
  // Wraps at midnight: 90000 seconds gives 3600. Negative times are caught first because fmod
  // would keep their sign.
  return std::isfinite(t) && t >= 0.0 ? std::fmod(t, 86400.0) : 0.0;
}

// While the player studies the in-flight map every contact is called in its long form.
bool WorldRadio::tacticalMapShown() {
  const ShellServices* shell = UpLink<ShellServices>::get();
  return shell && shell->inFlightMapShown();
}

// The controller's look-round slows by a second per player of a networked session.
int WorldRadio::networkPlayers() {
  // A session that exists but is not networked counts as 0 players.
  return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked() ? multiplayerSessionPtr->playerCount() : 0;
}
