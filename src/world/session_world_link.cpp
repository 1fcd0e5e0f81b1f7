/*
 * Lets the multiplayer session act on aircraft it knows by packed key. Each call looks the key up
 * afresh and keeps no pointer, so an aircraft that has gone turns a command into nothing and a
 * question into a default answer. Authority lives in the aircraft's network receiver, and
 * setMotionControlSource passes its present state on to the motion.
 */
#include "world/session_world_link.h"

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "motion/mmotion.h"
#include "sound/flight_controller.h"

namespace {
// The motion input that tells an aircraft's motion who steers it (its first word).
constexpr std::int32_t kControlSourceInput = 21;
// The sensor mode whose target a target report names.
constexpr std::int32_t kReportSensorMode = 5;

// Key 0 stands for no aircraft and is not looked up; chatTarget returns it in the same sense.
CEntity* aircraftOf(std::uint32_t key) { return key != 0 ? EntityDirectory::findByPackedId(key) : nullptr; }
}  // namespace

bool WorldSessionLink::aircraftExists(std::uint32_t key) { return aircraftOf(key) != nullptr; }

// No aircraft or no receiver also counts as local, so true does not show that the aircraft exists.
bool WorldSessionLink::hasLocalAuthority(std::uint32_t key) {
  CEntity* aircraft = aircraftOf(key);
  return !aircraft || !aircraft->netReceiver() || aircraft->netReceiver()->localAuthority();
}

int WorldSessionLink::authorityPeer(std::uint32_t key) {
  CEntity* aircraft = aircraftOf(key);
  return aircraft && aircraft->netReceiver() ? aircraft->netReceiver()->authorityPeer() : 0;
}

void WorldSessionLink::enableAuthority(std::uint32_t key) {
  if (CEntity* aircraft = aircraftOf(key); aircraft && aircraft->netReceiver()) aircraft->netReceiver()->enable();
}

void WorldSessionLink::disableAuthority(std::uint32_t key, int peer) {
  if (CEntity* aircraft = aircraftOf(key); aircraft && aircraft->netReceiver()) aircraft->netReceiver()->disable(peer);
}

void WorldSessionLink::setMotionControlSource(std::uint32_t key) {
  CEntity* aircraft = aircraftOf(key);
  if (!aircraft || !aircraft->motion()) return;
  const bool player = aircraft->status() && aircraft->status()->controlMode() == PLAYER_CONTROLLED;
  const bool local = hasLocalAuthority(key);
  MotionInput input;
  input.type = kControlSourceInput;
  // A player's aircraft gives 0 when decided here and 1 when decided elsewhere; other control
  // modes, or no status, give 2. Authority is read at this moment, so a later change needs another
  // call.
  input.word1 = player ? (local ? 0 : 1) : 2;
  aircraft->motion()->onMotionInput(input);
}

void WorldSessionLink::switchControlStatus(std::uint32_t key, int mode) {
  if (CEntity* aircraft = aircraftOf(key); aircraft && aircraft->status()) aircraft->status()->switchControlStatus(mode);
}

std::uint32_t WorldSessionLink::chatTarget(std::uint32_t aircraftKey) {
  CEntity* aircraft = aircraftOf(aircraftKey);
  MCockpit* cockpit = aircraft ? aircraft->cockpit() : nullptr;
  if (!cockpit) return 0;
  SensorSuite& sensors = cockpit->sensors();
  // The mode has to match, and then either sign of a target is enough to go on; the cockpit may
  // still have none, which gives 0.
  if (sensors.mode() != kReportSensorMode || (!sensors.currentTarget() && !sensors.hasTarget())) return 0;
  CEntity* target = cockpit->sensorTarget();
  return target ? target->id().pack() : 0;
}

// Without a flight controller the answer is false and the three outputs are not touched.
bool WorldSessionLink::describeTarget(std::uint32_t key, std::string& word, int& miles, int& bearing) {
  return flightControllerPtr && flightControllerPtr->describeTarget(key, word, miles, bearing);
}

void WorldSessionLink::addChatEntry(std::string_view line) {
  if (cockpitMessageListPtr) cockpitMessageListPtr->addLine(line);
}

void WorldSessionLink::addChatWrapped(std::string_view text, int width) {
  if (cockpitMessageListPtr) cockpitMessageListPtr->addWrapped(text, width);
}
