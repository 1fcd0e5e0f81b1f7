// A recording world for the brains, the trigger conditions and the wingman commands: the
// entities are stand-in addresses it only compares, their poses, status and components
// are the test's.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mission/brain_world.h"

namespace braintest {

// Entities the mission side only points at: stand-in addresses, never dereferenced.
struct FakeEntities {
  // Six slots of 32 bytes, so the valid indexes are 0 to 5. Each slot has its own address, which
  // is all that tells the entities apart.
  alignas(16) unsigned char storage[6][32]{};
  // The index is not checked. The result serves as a map key or for comparison; no entity was ever
  // constructed there.
  CEntity* at(int i) { return reinterpret_cast<CEntity*>(storage[i]); }
};

struct Command {
  int code;
  CEntity* parameter;
  BrainPose pose;
};

class RecordingBrainWorld : public BrainWorld {
 public:
  // An entity the test did not register has no brain, and the answer is null.
  MBrain* brainOf(const CEntity& e) override {
    auto it = brains.find(&e);
    return it == brains.end() ? nullptr : it->second;
  }
  // The commanded entity is not recorded, only the command, its parameter and a copy of the pose.
  // A test with several brains cannot tell from this list who was ordered.
  void sendAiCommand(CEntity&, int command, CEntity* parameter, const BrainPose& pose) override {
    commands.push_back({command, parameter, pose});
  }
  bool flownByFlightModel(const CEntity&) override { return true; }
  // Without an entry the answer is false and out stays untouched, so a test must set the pose of
  // each entity whose position matters.
  bool poseOf(const CEntity& e, BrainPose& out) override {
    auto it = poses.find(&e);
    if (it == poses.end()) return false;
    out = it->second;
    return true;
  }
  // An unlisted entity has status 1. The count comes first because operator[] alone would insert a
  // 0 and return that instead.
  int statusOf(const CEntity& e) override { return statuses.count(&e) ? statuses[&e] : 1; }
  int objectTypeOf(const CEntity& e) override { return objectTypes.count(&e) ? objectTypes.at(&e) : objectType; }
  bool hostileToPlayer(const CEntity&) override { return hostile; }
  // Only the presence of the key counts, not its value: even remote[e] = 0 makes the entity belong
  // to another peer.
  bool hasLocalAuthority(const CEntity& e) override { return remote.count(&e) == 0; }
  // The default name has 27 characters, longer than the loop guard prints, so its shortening can
  // be tested.
  std::string nameOf(const CEntity& e) override { return names.count(&e) ? names.at(&e) : "Bandit One With A Long Name"; }
  bool hasCockpit(const CEntity&) override { return cockpit; }
  BrainWeaponState currentWeapon(CEntity&, CEntity*) override { return weapon; }
  float relativeBearing(CEntity&, CEntity&) override { return bearing; }
  int fireForBrain(CEntity&, CEntity* target) override {
    fired.push_back(target);
    return 1;
  }
  void releaseCountermeasure(CEntity&, int kind) override { released.push_back(kind); }
  // Packs the three numbers into one, so quantity and spacing must stay below 100 to remain
  // readable. The attempt is recorded even when rounds is false and the selection fails.
  bool selectStationGroup(CEntity&, int group, int quantity, int spacing) override {
    selections.push_back(group * 10000 + quantity * 100 + spacing);
    return rounds;
  }
  // Goes into the same list as the station groups but as the bare class; the other two numbers are
  // dropped.
  bool selectBrainWeapon(CEntity&, int weaponClass, int, int) override {
    selections.push_back(weaponClass);
    return rounds;
  }
  bool hasStoresToJettison(CEntity&) override { return storesLeft; }
  void jettisonStores(CEntity&) override { ++jettisons; }
  void setSteerpoint(CEntity&, int index) override { steerpoints.push_back(index); }
  // Turning the flag on makes hasSensor answer true from here on, as after a real creation.
  bool createSensor(CEntity&, const BrainSensorSizing& sizing) override {
    sensorSizings.push_back(sizing);
    sensor = true;
    return true;
  }
  bool hasSensor(const CEntity&) override { return sensor; }
  // The searches log the code of the action that asks for them, 400, 410 or 420, so one list shows
  // their order. A search is logged even when it returns null.
  CEntity* acquireAirTarget(CEntity&) override {
    searches.push_back(400);
    return airTarget;
  }
  CEntity* acquireGroundTarget(CEntity&) override {
    searches.push_back(410);
    return groundTarget;
  }
  CEntity* takeLeaderTarget(CEntity&) override {
    searches.push_back(420);
    return leaderTarget;
  }
  CEntity* nearestThreat(CEntity&) override { return threat; }
  void notifyLocked(CEntity&, CEntity* t) override { locks.push_back(t); }
  void notifyUnlocked(CEntity&, CEntity* t) override { unlocks.push_back(t); }
  bool hasWeaponHandler(const CEntity&) override { return weaponHandler; }
  bool weaponHandlerSafe(const CEntity&) override { return safe; }
  void setArmed(CEntity&, int state) override { armed.push_back(state); }
  void enterCombat(CEntity&, CEntity* target, SimTime) override { combatTargets.push_back(target); }
  void combatScripts(CEntity&, bool entering) override { scripts.push_back(entering); }
  bool networkGame() override { return network; }
  void sendBrainAudio(CEntity& leader, std::int32_t id) override { sentAudio.push_back({&leader, id}); }

  // The brains are borrowed from the test, not owned.
  std::map<const CEntity*, MBrain*> brains;
  std::map<const CEntity*, BrainPose> poses;
  std::map<const CEntity*, int> statuses;
  std::map<const CEntity*, int> remote;
  int objectType = 28;
  bool hostile = true, cockpit = true, rounds = true, storesLeft = true, sensor = true;
  bool weaponHandler = true, safe = false, network = false;
  // The last two values are the nearest and the farthest range, so by default a target between 100
  // and 10000 is in reach.
  BrainWeaponState weapon{true, 600, 100.0f, 10000.0f};
  float bearing = 0.0f;
  CEntity *airTarget = nullptr, *groundTarget = nullptr, *leaderTarget = nullptr, *threat = nullptr;
  std::vector<Command> commands;
  std::vector<CEntity*> fired, locks, unlocks, combatTargets;
  std::vector<int> released, selections, steerpoints, searches, armed;
  std::vector<bool> scripts;
  std::vector<BrainSensorSizing> sensorSizings;
  std::vector<std::pair<CEntity*, std::int32_t>> sentAudio;
  int jettisons = 0;

  // The trigger conditions' and the wingman commands' side.
  bool velocityOf(const CEntity& e, std::array<float, 3>& out) override {
    auto it = velocities.find(&e);
    if (it == velocities.end()) return false;
    out = it->second;
    return true;
  }
  // Index 26 says whether the entity is on the ground, again by the presence of its key. The other
  // indexes all share parameter0.
  float motionParameter(CEntity& e, int index) override {
    return index == 26 ? (grounded.count(&e) ? 1.0f : 0.0f) : parameter0;
  }
  int controlModeOf(const CEntity& e) override { return controlModes.count(&e) ? controlModes.at(&e) : 1; }
  float modelSize(const CEntity& e) override { return sizes.count(&e) ? sizes.at(&e) : 0.0f; }
  float terrainHeight(float, float) override { return ground; }
  bool hasThreats(CEntity&) override { return threatened; }
  CEntity* radarTarget(CEntity&) override { return radar; }
  // An unlisted entity is on side 1, so two of them are friends, and an entity is its own friend.
  // isEnemy is the exact opposite, so there is no neutral side.
  bool isFriend(const CEntity& a, const CEntity& b) override { return sideOf(a) == sideOf(b); }
  bool isEnemy(const CEntity& a, const CEntity& b) override { return sideOf(a) != sideOf(b); }
  // Centre and radius are ignored: the test's list comes back whole, and code that filters by
  // distance has to do so itself.
  std::vector<CEntity*> entitiesNear(CEntity&, float) override { return near; }
  // Key and argument are joined by one space, so a phrase with an empty argument is recorded with
  // a trailing space.
  void sayPhrase(const std::string& key, const std::string& argument) override { spoken.push_back(key + " " + argument); }
  void sendWingmanCommand(CEntity& wingman, CEntity* target, int command) override {
    sentCommands.push_back({&wingman, target, command});
  }
  int sideOf(const CEntity& e) const { return sides.count(&e) ? sides.at(&e) : 1; }

  struct SentCommand {
    CEntity* wingman;
    CEntity* target;
    int command;
  };
  std::map<const CEntity*, std::array<float, 3>> velocities;
  std::map<const CEntity*, int> controlModes, sides, grounded, objectTypes;
  std::map<const CEntity*, float> sizes;
  std::map<const CEntity*, std::string> names;
  float parameter0 = 0.0f, ground = 0.0f;
  bool threatened = false;
  CEntity* radar = nullptr;
  std::vector<CEntity*> near;
  std::vector<std::string> spoken;
  std::vector<SentCommand> sentCommands;
};

}  // namespace braintest
