// The cockpit's panel operations the command handler relies on: the local-player and
// authority tests, the cockpit's sounds, the gear legs, the extinguisher and the failures
// a command or a peer applies.
#include <cmath>

#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"
#include "platform/kov_assert.h"
#include "kernel/uplink.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"

namespace {

constexpr int kGearFailure = 7;
constexpr int kTrueAirspeed = 5;
constexpr float kKnotsPerMs = 1.9427955f;
// In knots; with the factor above, about 154.4 m/s.
constexpr float kGearSpeedLimit = 300.0f;
constexpr double kGearStepTime = 2.0;
constexpr int kLeftEngineOut = 2;
constexpr int kRightEngineOut = 3;
constexpr int kLeftEngineFire = 16;
constexpr int kRightEngineFire = 17;
constexpr int kEngine1FireLamp = 1;
constexpr int kEngine2FireLamp = 2;
constexpr int kMasterCautionLamp = 0;

}  // namespace

bool MCockpit::isLocalPlayer() const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return playerCockpitPtr == this && link && _owner && link->playerControlled(*_owner);
}

// Without an installed link or an owner this machine decides for itself, so the answer is true.
bool MCockpit::localAuthority() const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return !link || !_owner || link->localAuthority(*_owner);
}

// Returns the play id, or 0 when the cockpit is not running, is not the local player's, or has no
// sound layer.
std::uint32_t MCockpit::playSound(int category, int index) {
  const std::int32_t s = state();
  if (s != kStarted && s != kPublished && s != kChanged) return 0;
  if (!isLocalPlayer()) return 0;
  CockpitSounds* sounds = UpLink<CockpitSounds>::get();
  return sounds ? sounds->play(category, index) : 0;
}

// Returns 1 when the leg was set moving and 0 when refused. Legs 1 to 3 map to indicators 0 to 2;
// indicator 3 is the flaps. An immediate move skips the speed and position tests, but a gear
// failure still blocks it.
std::int32_t MCockpit::moveLandingGear(bool retract, int leg, bool immediate) {
  KOV_ASSERT(leg >= 1 && leg <= 3);
  const int i = leg - 1;
  if (_failures.isSet(kGearFailure)) return 0;
  if (immediate) {
    if (retract)
      _specialIndicators.moveDown(i, 0.0);
    else
      _specialIndicators.moveUp(i, 0.0);
    return 1;
  }
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  // Without a link or owner the speed is 0, which passes the limit.
  const float airspeed = link && _owner ? link->motionParameter(*_owner, kTrueAirspeed, currentSimTime()) : 0.0f;
  // A speed that is no number counts as too fast for the gear.
  if (!retract && !(airspeed * kKnotsPerMs <= kGearSpeedLimit)) return 0;
  const std::int32_t at = _specialIndicators.position(i);
  // A move starts only from the opposite end position, 2 for retracting and 0 for the other way,
  // so a leg under way (1) refuses both orders.
  if (retract ? at != 2 : at != 0) return 0;
  if (retract)
    _specialIndicators.moveDown(i, kGearStepTime);
  else
    _specialIndicators.moveUp(i, kGearStepTime);
  return 1;
}

// True only when an engine burns and the gauges report a discharge with 1; the fire test comes
// first so that no discharge is tried without a fire.
bool MCockpit::useExtinguisher() {
  if (!_failures.isSet(kRightEngineFire) && !_failures.isSet(kLeftEngineFire)) return false;
  if (_engineGauges.extinguish() != 1) return false;
  // One discharge clears the fire and engine-out flags of both engines, whichever was burning, and
  // both fire lamps follow.
  for (int code : {kRightEngineFire, kLeftEngineFire, kRightEngineOut, kLeftEngineOut}) _failures.set(code, false);
  _lights.set(kEngine2FireLamp, false);
  _lights.set(kEngine1FireLamp, false);
  return true;
}

// Codes outside the message's range are dropped. Failures received from a peer also end here; on a
// copy localAuthority() is false, so nothing is sent back.
void MCockpit::applyFailure(int code) {
  if (code < CockpitFailureMessage::kFirstFailure || code > CockpitFailureMessage::kLastFailure) return;
  // The deciding machine tells the copies first; a copy applies it without telling.
  if (netGameActive && localAuthority() && _owner) {
    SensorWorld* world = sensorWorld();
    CockpitFailureMessage message(world ? world->key(*_owner) : 0, code);
    const SimTime now = currentSimTime();
    sendNetMessage(&message, &now);
  }
  _failures.set(code, true);
  // The master caution lamp comes on for every accepted failure, even one already set.
  _lights.set(kMasterCautionLamp, true);
}
