/*
 * Keeps the cockpit's score list, repeated voice calls, pull-up cues and cheats. New totals pass
 * from the cockpit through the seat's owner to the display record, where a player's row moves to
 * its place by score. updateCues turns the aircraft's pose into calls that run as periodic
 * simulation events; the stored event id marks a call as running and must go back to 0 before it
 * can start again. Sounds pass one gate, which tests the cockpit's state and whether this is the
 * player's aircraft.
 */
#include "cockpit/cockpit_messages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "cockpit/mcockpit.h"
#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"

namespace {

constexpr float kLowAltitudeFt = 100.0f;
constexpr double kCallPeriod = 4.0;
constexpr std::uint32_t kBettyCategory = 44;
constexpr std::uint32_t kLowAltitudeCall = 1;
constexpr std::uint32_t kDiveCall = 10;
constexpr float kKgToLb = 2.20463f;
// The flight model's input that sets the internal fuel (kg).
constexpr std::int32_t kFuelMassInput = 24;

// A Betty call repeated every 4 s while its condition holds.
class MCockpitSoundEvent final : public SimEvent {
 public:
  MCockpitSoundEvent(MCockpit* cockpit, SoundKey key) : _cockpit(cockpit), _key(key) {}
  // Goes through playSound, which tests the cockpit's state again at each repeat, so a stopped
  // cockpit stays silent even while the event is still scheduled.
  void execute() override {
    if (_cockpit) _cockpit->playSound(_key);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<MCockpitSoundEvent>(_cockpit, _key); }
  std::string describe() const override { return describeEventClass("cockpit_messages.h", "MCockpitSoundEvent"); }

 private:
  // Not owned: the cockpit must cancel the event before it is destroyed.
  MCockpit* _cockpit;
  SoundKey _key;
};

int score(const PlayerScoreEntry& e) { return e.kills - e.deaths; }

}  // namespace

void CockpitDisplayData::addPlayer(const char* name, std::int32_t playerId) {
  // The list holds ten players; a further one is not shown.
  if (_playerCount < 0 || _playerCount >= kPlayers) return;
  PlayerScoreEntry& e = _players[static_cast<std::size_t>(_playerCount)];
  e = PlayerScoreEntry{};
  e.playerId = playerId;
  copyDisplayText(e.name, name);
  ++_playerCount;
}

// Returns the index of the first row with this id, or -1, which both setters take as "not listed"
// and leave the list alone.
int CockpitDisplayData::findPlayer(std::int32_t playerId) const {
  for (int i = 0; i < playerEntries(); ++i)
    if (_players[static_cast<std::size_t>(i)].playerId == playerId) return i;
  return -1;
}

void CockpitDisplayData::swapPlayers(int i, int j) {
  std::swap(_players[static_cast<std::size_t>(i)], _players[static_cast<std::size_t>(j)]);
}

// Relies on the list being sorted by score, highest first, and returns the player's new index or
// -1.
int CockpitDisplayData::setPlayerKills(std::int32_t playerId, std::int32_t kills) {
  int i = findPlayer(playerId);
  if (i < 0) return -1;
  _players[static_cast<std::size_t>(i)].kills = kills;
  // The strict comparison leaves ties in place. With scores 5, 3, 3, a kill for the last player
  // makes 4: it passes the 3, stops below the 5, and 1 is returned.
  while (i > 0 && score(_players[static_cast<std::size_t>(i)]) > score(_players[static_cast<std::size_t>(i - 1)])) {
    swapPlayers(i, i - 1);
    --i;
  }
  return i;
}

void CockpitDisplayData::setPlayerDeaths(std::int32_t playerId, std::int32_t deaths) {
  int i = findPlayer(playerId);
  if (i < 0) return;
  _players[static_cast<std::size_t>(i)].deaths = deaths;
  const int last = playerEntries() - 1;
  // The mirror of setPlayerKills: more deaths lower the score, so the row sinks past strictly
  // better ones. With 5, 4, 4, a first player falling to 4 stays where he is.
  while (i < last && score(_players[static_cast<std::size_t>(i)]) < score(_players[static_cast<std::size_t>(i + 1)])) {
    swapPlayers(i, i + 1);
    ++i;
  }
}

namespace {

// The session player who holds the seat of the aircraft with this key; 0 for none.
int seatOwnerOf(std::uint32_t key) {
  if (key == 0 || !multiplayerSessionPtr) return 0;
  // Negative answers are folded into 0, so callers need only test for 1 or more.
  return std::max(0, multiplayerSessionPtr->getSeatOwner(key));
}

}  // namespace

void MCockpit::addScoreKills(int kills) {
  // The cockpit's own total is kept even when no session player holds the seat; only the score
  // list depends on the owner.
  _kills = kills;
  const int player = seatOwnerOf(ownerKey());
  if (player >= 1 && cockpitDisplayDataPtr) cockpitDisplayDataPtr->setPlayerKills(player, kills);
}

void MCockpit::addScoreDeaths(int deaths) {
  _deaths = deaths;
  const int player = seatOwnerOf(ownerKey());
  if (player >= 1 && cockpitDisplayDataPtr) cockpitDisplayDataPtr->setPlayerDeaths(player, deaths);
}

std::uint32_t MCockpit::playSound(const SoundKey& key) {
  const std::int32_t s = state();
  CockpitSounds* out = UpLink<CockpitSounds>::get();
  // Before the start, after a reset and after a stop the answer is 0, the same as for a sound that
  // did not start.
  if (!out || (s != kStarted && s != kPublished && s != kChanged) || !isPlayerAircraft()) return 0;
  return out->play(key);
}

void MCockpit::stopSound(std::uint32_t playId) {
  if (CockpitSounds* out = UpLink<CockpitSounds>::get(); out && playId) out->stop(playId);
}

bool MCockpit::isPlayerAircraft() const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return link && _owner && playerCockpitPtr == this && link->playerControlled(*_owner);
}

void MCockpit::startCall(std::uint32_t& eventId, std::uint32_t callIndex) {
  // updateCues asks again on every pass while the condition holds; without this test each pass
  // would schedule another repeating call.
  if (eventId) return;
  eventId = scheduleSimEvent(std::make_unique<MCockpitSoundEvent>(this, SoundKey{kBettyCategory, callIndex, 0}),
                             currentSimTime(), kCallPeriod);
}

void MCockpit::cancelCall(std::uint32_t& eventId) {
  if (eventId) cancelSimEvent(eventId);
  // Clearing the id lets startCall schedule the call again, and makes a second cancel harmless.
  eventId = 0;
}

// Returns 1 for a steep dive or a target closer than the envelope's limit, otherwise 0. The low
// altitude cue comes first and returns 0, so the two voice calls do not run together. enable is
// both input and output: it is cleared when no cue applies, and the caller must set it again
// before a call can start.
std::int32_t MCockpit::updateCues(const SixDegFreedom& pose, float terrainHeight, const SimTime& t, int* enable) {
  const float pitchDeg = pose.angVec.pitch * 57.29578f;
  // Metres to feet above the terrain: 30 m gives 98.4 ft, which is under the 100 ft limit.
  const float h = (pose.linVec.z - terrainHeight) * 3.281f;
  if (h < kLowAltitudeFt && *enable) {
    if (_bettyCalls) startCall(_lowAltitudeCall, kLowAltitudeCall);
    cancelCall(_diveCall);
    return 0;
  }
  cancelCall(_lowAltitudeCall);
  // The allowed dive angle is one degree per 100 ft of height. At 1000 ft a pitch of -12 degrees
  // counts as a dive and -8 does not.
  const bool dive = pitchDeg < 0.0f && -pitchDeg > h * 0.01f;
  if ((_modeIndex == 4 || _modeIndex == 5 || _modeIndex == 6) && dive) {
    if (*enable && _bettyCalls) startCall(_diveCall, kDiveCall);
    return 1;
  }
  cancelCall(_diveCall);
  CEntity* target = _sensors.hasTarget() ? sensorTarget() : nullptr;
  if (target && _modeIndex != 3 && _modeIndex != 4) {
    // The envelope is computed only when the timer is due and reused in between; a failed
    // computation keeps the previous one.
    if (_cueTimer.due(t)) {
      WeaponEnvelope e{};
      if (weaponEnvelope(target, &e)) _cueEnvelope = e;
    }
    Vector3 at;
    if (entityPosition(*target, &at) && distance(at, pose.linVec) < _cueEnvelope[2]) return 1;
  }
  *enable = 0;
  return 0;
}

void MCockpit::receiveCheat(const Command& c) { cheat(c.data0); }

void MCockpit::cheat(int code) {
  if (!isPlayerAircraft()) return;
  const bool networked = isNetworkSession();
  switch (code) {
    case CheatCode::kReloadWeapons: {
      if (networked) return;
      // All four conditions must hold together: gear lamp off, speed brake lamp on, sensor mode 1
      // and mode index 4. Otherwise the cheat ends without a message.
      if (_lights.isOn(IndicatorLights::kGearDown) || _sensors.mode() != 1 ||
          !_lights.isOn(IndicatorLights::kSpeedBrakes) || _modeIndex != 4)
        return;
      _sms.reloadStores();
      const char* text = "Cheat: Reload Weapons";
      postCockpitMessage(&text);
      return;
    }
    case CheatCode::kRefuel:
      cheatRefuel();
      return;
    case CheatCode::kSafety: {
      _safetyOverride = _safetyOverride ? 0 : 1;
      // The localized text falls back to the English words. The string must stay alive while the
      // message call uses the pointer into it.
      const std::string text =
          getProfileStdString("DamageLocalization", _safetyOverride ? "SafetyOff" : "SafetyOn",
                           _safetyOverride ? "Safety Off" : "Safety On");
      const char* p = text.c_str();
      postCockpitMessage(&p);
      return;
    }
    case CheatCode::kTextMessages:
      // Both notices are posted while textMessagesOn is 1: the "off" text before the flag is
      // cleared, the "on" text after it is set.
      if (textMessagesOn) {
        const char* text = "Cheat: Text messages off";
        postCockpitMessage(&text);
        textMessagesOn = 0;
      } else {
        textMessagesOn = 1;
        const char* text = "Cheat: Text messages on";
        postCockpitMessage(&text);
      }
      return;
    default:
      return;
  }
}

void MCockpit::cheatRefuel() {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  if (!link || !_owner || !link->flying(*_owner)) return;
  const SimTime t = currentSimTime();
  const OwnFlightState& own = ownFlight(t);
  // The cheat's gesture: the aircraft flies inverted or under negative g.
  if (!own.valid || ImpactPredictor::isUpright(own.loadFactor, own.pose.angVec.roll.value())) return;
  const float capacityKg = weapons ? weapons->internalFuelKg(*_owner) : 0.0f;
  // The gauge holds pounds and the capacity is in kilograms: 4500 kg compares as about 9921 lb. A
  // full tank or an unknown capacity sends no input, yet the message still appears.
  if (std::isfinite(capacityKg) && capacityKg > 0.0f && _engineGauges.fuelLb() < capacityKg * kKgToLb) {
    MotionInput in;
    in.type = kFuelMassInput;
    in.time = t;
    in.value1 = capacityKg;
    sendMotionInput(in);
  }
  const char* text = "Cheat: Refuel internal tank";
  postCockpitMessage(&text);
}
