// The cockpit command handler: the game events aimed at an aircraft become flight-model
// inputs, switches, sensor and stores operations, MFD pages and system modes, camera work
// and the cockpit's start and stop. The player's keys arrive unforced; the flight model,
// the autopilot's loops and a peer's copy of the command arrive forced.
#include <algorithm>
#include <cmath>

#include "cockpit/mcockpit.h"
#include "kernel/force_feedback.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "platform/kov_assert.h"
#include "net/net_game.h"

namespace {

// Unnamed codes of the cockpit's command table.
enum CockpitCode : int {
  kThrottleSet = 4,
  kDragChute = 19,
  kOverlayFullView = 31,
  kOverlayZoom = 32,
  kNextMode = 36,
  kPrevMode = 37,
  kLockByKey = 42,
  kToggleBand = 43,
  kStandby = 44,
  kEnterBoresight = 45,
  kLeaveBoresight = 46,
  kDesignatePoint = 47,
  kTogglePointFlag = 48,
  kReleaseLock = 49,
  kSelectByKey = 50,
  kGroundRadarNext = 51,
  kGroundRadarPrev = 52,
  kGroundRadarSelect = 55,
  kStepAirToGround = 60,
  kStepAirToAir = 62,
  kGunTrigger = 66,
  kGunTriggerReleased = 67,
  kRippleQuantity = 74,
  kRippleSpacing = 75,
  kSelectStation = 76,
  kOverlayTargetHit = 77,
  kMfdPageOn = 91,
  kViewTowardCursor = 103,
  kMasterCautionOff = 105,
  kTogglePointDesignation = 106,
  kColourStep = 123,
  kOffViewDisplay = 124,
  kOverlaySlew = 138,
};

// Failure codes the commands test or clear.
struct Failure {
  static constexpr int kEcm = 1;
  static constexpr int kLeftEngineOut = 2;
  static constexpr int kRightEngineOut = 3;
  static constexpr int kFlaps = 4;
  static constexpr int kAirBrakes = 5;
  static constexpr int kAutopilot = 6;
  static constexpr int kGear = 7;
  static constexpr int kLeftAfterburner = 8;
  static constexpr int kRightAfterburner = 9;
  static constexpr int kLeftEngineFire = 16;
  static constexpr int kRightEngineFire = 17;
  static constexpr int kWeapons = 20;
  static constexpr int kLeftEngineDamaged = 22;
  static constexpr int kRightEngineDamaged = 23;
};

// Lamps the commands switch.
constexpr int kMasterCautionLamp = 0;
constexpr int kEcmLamp = 6;

// Sound categories of the switches.
constexpr int kFlapsSound = 25;
constexpr int kBrakesSound = 27;
constexpr int kBrakesNoise = 28;
constexpr int kGearSound = 30;
constexpr std::size_t kBrakesNoiseSlot = 2;

// Flight-model values.
constexpr int kOnGround = 26;
constexpr double kFlapsStepTime = 2.0;

constexpr int kFlapsIndicator = 3;
constexpr std::int32_t kRadarPage = 2;
constexpr std::int32_t kSeekerPage = 5;
constexpr std::int32_t kFlirPage = 6;
constexpr int kFlirOverlay = 2;
constexpr int kColourSteps = 11;
constexpr std::int32_t kStickDeadband = 50;
constexpr std::int32_t kSlewDeadband = 10;
constexpr int kWeaponViewA = 10;
constexpr int kWeaponViewB = 11;
constexpr int kFlyByView = 9;
// The second camera's zoom commands: in, out.
constexpr int kZoomIn = 2;
constexpr int kZoomOut = 3;

// Turns a percentage into a fraction and pins values beyond the range first: 40 gives 0.4, -250
// gives -1.0.
float hundredths(std::int32_t value) { return static_cast<float>(std::clamp(value, -100, 100)) * 0.01f; }
// The limits themselves still count as inside: 50 and -50 are quiet, 51 is a deliberate movement.
bool outsideDeadband(std::int32_t v) { return v < -kStickDeadband || v > kStickDeadband; }

// The flight model's drag-chute input (no values).
constexpr std::int32_t kDragChuteInput = 23;

// A text of the DamageLocalization section onto the cockpit's message list.
void postDamageText(const char* key, const char* fallback) {
  // The string has to outlive the call below, since line points into its characters and the
  // message function gets the address of that pointer.
  const std::string text = getProfileStdString("DamageLocalization", key, fallback);
  const char* line = text.c_str();
  MCockpit::postCockpitMessage(&line);
}

// Fills in the type and the time alone. Callers add value1 and value2 for analogue inputs, or
// word1 and word2 for states, before sending.
MotionInput motionInput(std::int32_t type, const SimTime& t) {
  MotionInput in;
  in.type = type;
  in.time = t;
  return in;
}

}  // namespace

// Does nothing without an aircraft link or an owner, so callers need not test for either before
// sending.
void MCockpit::sendMotionInput(const MotionInput& input) {
  if (CockpitAircraft* link = UpLink<CockpitAircraft>::get(); link && _owner) link->motionInput(*_owner, input);
}

// Start and stop take different paths: the start goes to the force-feedback device if there is
// one, the stop through the stores system. A stop may be asked for without a start before it, as
// when the gun trigger is pulled and no gun starts.
void MCockpit::gunEffect(bool start) {
  if (start) {
    if (ForceFeedback* stick = UpLink<ForceFeedback>::get()) stick->startForceEffect(_sms.gunEffect());
  } else {
    _sms.stopGunForce(StoreKind::kGun);
  }
}

// Puts the radar page on the MFD that freeMfd() picks, replacing the page there. A radar page
// already showing stays where it is.
void MCockpit::ensureRadarPage() {
  if (!isPageShown(kRadarPage)) _mfdPages[static_cast<std::size_t>(freeMfd())] = kRadarPage;
}

// Drops the autopilot to state 0 from either engaged state, as a firm stick or rudder movement
// does. The lamp is lit in both states 1 and 2, so callers test the lamp and leave the telling
// apart to this method.
void MCockpit::disengageAutopilot(const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  _lights.set(IndicatorLights::kAutopilot, false);
  // Must be read before the state is cleared. State 1 leaves the throttle alone; after state 2, in
  // which commandThrottle holds the player's throttle inputs back, the lever has to be read again.
  const bool wasEngaged = _autopilotState == 1;
  _autopilotState = 0;
  sendMotionInput(motionInput(MI_AUTOPILOT, t));
  // From the route the throttle stays where the autopilot left it.
  if (link && _owner && link->flying(*_owner) && !wasEngaged) link->readPlayerThrottle(*_owner, t);
}

// With the autopilot lamp lit, a small movement pans the view but is kept from the flight model,
// so a slightly off-centre stick does not fight the autopilot. A large one disengages it and is
// then flown at once: 60 on one axis turns the autopilot off and arrives as 0.6.
void MCockpit::commandStick(const Command& c, const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  bool holdBack = false;
  if (_lights.isOn(IndicatorLights::kAutopilot)) {
    // Either axis alone is enough to disengage.
    if (outsideDeadband(c.data0) || outsideDeadband(c.data1))
      disengageAutopilot(t);
    else
      holdBack = true;
  }
  // The link is used without a test here and in the other command methods. receiveCommand has
  // already returned if the link or the owner is missing, so any new caller must make the same
  // check.
  const int mode = link->viewMode(0);
  // In these two views the stick neither pans the view nor reaches the flight model.
  if (mode == kWeaponViewA || mode == kWeaponViewB) return;
  link->panView(0, c.data1, c.data0, t);
  if (holdBack) return;
  // The stick in the joystick event's sense: the second word pitches, the first rolls.
  MotionInput in = motionInput(MI_JOYSTICK, t);
  in.value1 = hundredths(c.data1);
  in.value2 = hundredths(c.data0);
  sendMotionInput(in);
}

// Handles two kinds of command: one sets the throttle to a percentage, the other steps it up or
// down. Either can also bring a cut engine back, by clearing its engine-out failure before the
// throttle input is sent.
void MCockpit::commandThrottle(const Command& c, const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const bool left = _failures.isSet(Failure::kLeftEngineOut);
  const bool right = _failures.isSet(Failure::kRightEngineOut);
  if (c.code == kThrottleSet || c.code == GEV_THROTTLE) {
    // A cut engine restarts only from idle, and not while it burns or is broken.
    if ((left || right) && c.data0 > 5) return;
    // Each engine is judged by its own failures, so a fire on the right does not keep the left
    // from restarting.
    if (left && !_failures.isSet(Failure::kLeftAfterburner) && !_failures.isSet(Failure::kLeftEngineDamaged) &&
        !_failures.isSet(Failure::kLeftEngineFire))
      _failures.clear(Failure::kLeftEngineOut);
    if (right && !_failures.isSet(Failure::kRightAfterburner) && !_failures.isSet(Failure::kRightEngineDamaged) &&
        !_failures.isSet(Failure::kRightEngineFire))
      _failures.clear(Failure::kRightEngineOut);
    // In autopilot state 2 the player's setting is not passed on, though a restart above still
    // counts. The lever is read again when that state ends.
    if (_autopilotState != 2) {
      MotionInput in = motionInput(MI_THROTTLE, t);
      in.value1 = static_cast<float>(std::clamp(c.data0, 0, 100)) * 0.01f;
      sendMotionInput(in);
    }
  } else {
    // A step command brings a cut engine back whatever the lever position, and clears its
    // afterburner failure along with the engine-out one.
    if (left) {
      _failures.clear(Failure::kLeftEngineOut);
      _failures.clear(Failure::kLeftAfterburner);
    }
    if (right) {
      _failures.clear(Failure::kRightEngineOut);
      _failures.clear(Failure::kRightAfterburner);
    }
    if (_autopilotState != 2)
      sendMotionInput(motionInput(c.code == GEV_INC_THROTTLE ? MI_THROTTLE_UP : MI_THROTTLE_DOWN, t));
  }
  // Comes last so that the sound is refreshed after any restart and throttle input. A set command
  // refused for a cut engine returns before reaching it.
  link->refreshEngineSound(*_owner, t);
}

// On the player's aircraft this is a toggle that ignores data0. On other aircraft data0 is the
// state wanted, 1 for down and 0 for up, and the indicator follows without a delay or a sound.
void MCockpit::commandFlaps(const Command& c, const SimTime& t) {
  if (_failures.isSet(Failure::kFlaps)) return;
  const std::int32_t at = _specialIndicators.position(kFlapsIndicator);
  // Position 2 counts as down. Position 0 and anything in between count as up, so a press while
  // the flaps are moving asks for down.
  const std::int32_t down = at == 2 ? 1 : 0;
  // A forced command for the state already reached ends here, so a repeated copy does not send the
  // input again.
  if (c.flag != 0 && down == c.data0) return;
  std::int32_t value = c.data0;
  if (isPlayerAircraft()) {
    // The flaps start to move; while they move the key changes nothing on the indicator.
    if (at == 2 || at == 0) {
      if (at == 2)
        _specialIndicators.moveDown(kFlapsIndicator, kFlapsStepTime);
      else
        _specialIndicators.moveUp(kFlapsIndicator, kFlapsStepTime);
      playSound(kFlapsSound, 0);
    }
    // Sends the opposite of the present state: from position 2, down is 1 and the value becomes 0.
    value = 1 - down;
  } else if (down != c.data0) {
    if (at == 2)
      _specialIndicators.moveDown(kFlapsIndicator, 0.0);
    else if (at == 0)
      _specialIndicators.moveUp(kFlapsIndicator, 0.0);
  }
  MotionInput in = motionInput(MI_FLAPS, t);
  in.word1 = value;
  sendMotionInput(in);
  // The copy carries the resulting state rather than a request to toggle, so a receiver already in
  // that state can drop it by the test above.
  if (isPlayerAircraft()) sendCommandCopy(c, 1 - down);
}

// A key press toggles the gear, while a forced command states in data0 whether it should be down.
// The lamp is the record of the current state: it is read first and switched once the legs have
// been told to move.
void MCockpit::commandGear(const Command& c, const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const std::int32_t down = _lights.isOn(IndicatorLights::kGearDown) ? 1 : 0;
  const bool forced = c.flag != 0;
  // True in a single game, or in a network game where this side has the authority over the
  // aircraft.
  const bool decides = !netGameActive || localAuthority();
  // The key is ignored while a store is being released or the gun is firing; a forced command is
  // not held up by this.
  if (!forced && decides && (_sms.releaseBusy() || _sms.gunFiring())) return;
  if (forced && down == c.data0) return;
  // The gear comes up only in the air.
  if (!forced && down && decides && link->motionParameter(*_owner, kOnGround, t) != 0.0f) return;
  // The call stands to the left of the || so that it runs for all three legs. With moved first,
  // the legs after the first that moved would be skipped.
  bool moved = false;
  for (int leg = 1; leg <= 3; ++leg) moved = moveLandingGear(down != 0, leg, forced) != 0 || moved;
  // If no leg moved, the command ends without a copy, a lamp change or an input. The exception is
  // a key press in a network game without authority here, which still goes on to be copied.
  if (!moved && (forced || decides)) return;
  if (isPlayerAircraft()) sendCommandCopy(c, 1 - down);
  _lights.set(IndicatorLights::kGearDown, down == 0);
  MotionInput in = motionInput(MI_GEAR, t);
  in.word1 = down == 0 ? 1 : 0;
  sendMotionInput(in);
  if (!forced) playSound(kGearSound, 0);
}

// Each press moves one step round 0, 1, 2 and back to 0. The lamp comes on with state 1, stays lit
// through state 2 and goes out at 0.
void MCockpit::commandAutopilot(const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (_failures.isSet(Failure::kAutopilot)) return;
  // On the ground the key always turns the autopilot off.
  if (link->motionParameter(*_owner, kOnGround, t) != 0.0f) _autopilotState = 2;
  // On the ground the state has just been set to 2, so the default branch runs and the press ends
  // at 0 whatever the state was before.
  switch (_autopilotState) {
    case 0:
      _autopilotState = 1;
      _lights.set(IndicatorLights::kAutopilot, true);
      break;
    case 1:
      _autopilotState = 2;
      break;
    default:
      _autopilotState = 0;
      _lights.set(IndicatorLights::kAutopilot, false);
      // Throttle inputs were held back during state 2, so in flight the lever is read again to
      // bring the engines to where the player has it.
      if (link->flying(*_owner)) link->readPlayerThrottle(*_owner, t);
      break;
  }
  MotionInput in = motionInput(MI_AUTOPILOT, t);
  // The new state is sent for every step, 0 included, together with the steerpoint selected at
  // this moment.
  in.word1 = _autopilotState;
  in.word2 = steerpointIndex();
  sendMotionInput(in);
  click();
}

// The player's aircraft toggles its brakes, while another aircraft takes the state from data0. The
// lamp holds the state, and it also decides below whether the noise runs.
void MCockpit::commandSpeedBrakes(const Command& c, const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (_failures.isSet(Failure::kAirBrakes)) return;
  const bool was = _lights.isOn(IndicatorLights::kSpeedBrakes);
  const bool local = isPlayerAircraft();
  std::int32_t value = c.data0;
  if (local) {
    _lights.set(IndicatorLights::kSpeedBrakes, !was);
    value = was ? 0 : 1;
  } else if (was != (c.data0 != 0)) {
    // Switches only when the lamp differs from the state asked for, so a repeated command does not
    // flip the brakes back.
    _lights.set(IndicatorLights::kSpeedBrakes, !was);
  }
  MotionInput in = motionInput(MI_SPEED_BRAKES, t);
  in.word1 = value;
  sendMotionInput(in);
  playSound(kBrakesSound, 0);
  if (local) sendCommandCopy(c, was ? 0 : 1);
  // The speed brakes roar while they are out in the air.
  int& noise = _sounds[kBrakesNoiseSlot];
  // The slot holds the playing sound's handle, with 0 for none. The reference writes straight into
  // _sounds, so clearing it after the stop lets the noise start again next time.
  const bool airborne = link->motionParameter(*_owner, kOnGround, t) == 0.0f;
  if (_lights.isOn(IndicatorLights::kSpeedBrakes) && noise == 0 && airborne) {
    noise = static_cast<int>(playSound(kBrakesNoise, 0));
  } else if (noise != 0) {
    if (CockpitSounds* sounds = UpLink<CockpitSounds>::get()) sounds->stop(static_cast<std::uint32_t>(noise));
    noise = 0;
  }
}

// Fires the selected weapon and then does what that weapon needs: the stick's gun effect, or a
// camera for one of the two designated kinds.
void MCockpit::commandFire() {
  // Fire only in a weapon mode, never with the weapons failed; with the gear down nothing
  // but the gun fires, and the gun only with the safety override.
  if (_modeIndex < 1 || _modeIndex > 8) return;
  // Taken before firing, so that the branches below judge by the weapon selected at the press,
  // whatever firing does to the selection.
  const std::int32_t before = selectedWeaponModel();
  if (_lights.isOn(IndicatorLights::kGearDown) && !(before == StoreKind::kGun && _safetyOverride)) return;
  if (_failures.isSet(Failure::kWeapons)) return;
  if (_sms.fire(nullptr, false)) {
    if (before == StoreKind::kGun) {
      gunEffect(true);
    } else if (before == StoreKind::kDesignatedA) {
      toggleWeaponCamera(_sms.stations().selectNext(), nullptr);
    } else if (before == StoreKind::kDesignatedB) {
      // The shared record is emptied first, so that nothing of an earlier target remains beside
      // the newly aimed point. The camera then goes to the store just released, or gets a null if
      // no station has released one.
      overlayTargetRecord = OverlayTarget{};
      aimedPoint(&overlayTargetRecord.point);
      const StoreStation* station = _sms.stations().lastReleasedStation();
      toggleWeaponCamera(station ? station->lastReleased() : nullptr, &overlayTargetRecord);
    }
  } else if (before == StoreKind::kGun) {
    // The gun did not fire, so an effect left over from an earlier burst is ended.
    gunEffect(false);
  }
}

// The lamp serves as the on/off state: lit means the press switches off, dark means it tries to
// switch on.
void MCockpit::commandEcm(const Command& c) {
  if (_failures.isSet(Failure::kEcm)) return;
  const bool texts = isPlayerAircraft() && (!netGameActive || localAuthority());
  if (_lights.isOn(kEcmLamp)) {
    _lights.set(kEcmLamp, false);
    _sms.clearEcm();
    if (texts) postDamageText("ECMoff", "ECM off");
  } else {
    _sms.pulseEcm();
    // The lamp and the text wait for the stores system to report the ECM active, so a pulse that
    // has no result leaves the lamp dark.
    if (_sms.ecmActive()) {
      _lights.set(kEcmLamp, true);
      if (texts) postDamageText("ECMon", "ECM on");
    }
  }
  sendCommandCopy(c, c.data0);
  click();
}

// Brings the views along after the sensors have stepped to another target, so it must run after
// nextTarget.
void MCockpit::followTargetStep(const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  CEntity* target = _sensors.currentRecord() ? sensorTarget() : nullptr;
  if (link->viewMode(0) == kFlyByView && target) link->setFlyByView(*target, t);
  if (link->viewMode(1) != kWeaponViewB) return;
  OverlayTarget found;
  // Searched into a local, so that the shared record keeps its earlier target when the rule finds
  // none.
  if (!sensorTargetRule(&found)) return;
  overlayTargetRecord = found;
  if (selectedWeaponModel() == StoreKind::kDesignatedA) {
    toggleWeaponCamera(_sms.stations().selectNext(), &overlayTargetRecord);
  } else if (_overlayIndex == kFlirOverlay) {
    toggleWeaponCamera(_sms.flirPod(), &overlayTargetRecord);
  }
}

// Steps to the next weapon of the class asked for, or keeps the present one where the press should
// do no more than enter the mode. The mode is chosen afterwards, from the selection that results.
void MCockpit::stepWeaponSelection(bool airToAir, bool stepStore660) {
  const std::int32_t w = selectedWeaponModel();
  const bool lockMissile = w == StoreKind::kInfraredA || w == StoreKind::kInfraredB || w == StoreKind::kRadarA ||
                           w == StoreKind::kRadarB;
  if (airToAir) {
    // In navigation the first press with a guided missile selected only enters its mode.
    if (!(_systemMode == 0 && lockMissile)) _sms.selectNextAirToAir();
  } else {
    // The weapon is kept only in system mode 0, and not if it is a guided missile, or a mine while
    // stepStore660 is set, or any weapon when the previous mode was 3. So with a mine selected in
    // mode 0, the step key moves on, while the group key, which passes false, keeps it unless the
    // previous mode was 3.
    const bool keep = _systemMode == 0 && !lockMissile && (w != StoreKind::kMine || !stepStore660) &&
                      !(w != 0 && _previousSystemMode == 3);
    if (!keep) _sms.selectNextAirToGround();
  }
  selectSystemMode(airToAir ? 1 : 0);
  applySystemMode();
}

// Chooses the MFD itself. The seeker page cannot be requested this way, and the FLIR page needs a
// pod and no seeker page on show.
void MCockpit::commandMfdPage(std::int32_t page) {
  if (page == kSeekerPage || isPageShown(page)) return;
  if (page == kFlirPage && (isPageShown(kSeekerPage) || _flirPod == 0)) return;
  // Spares the radar page where it can: with two MFDs and the radar on the first, the page goes to
  // the second. A lone MFD is overwritten even if it shows the radar.
  const int mfd = _mfdCount == 1 || _mfdPages[0] != kRadarPage ? 0 : 1;
  // The page about to be covered has to be noted before the next assignment replaces it.
  if (page == kFlirPage) _pageBeforeFlir = _mfdPages[static_cast<std::size_t>(mfd)];
  _mfdPages[static_cast<std::size_t>(mfd)] = page;
  if (page == kFlirPage) selectFlirOverlay();
  click();
}

// Like commandMfdPage, but the caller names the MFD, and nothing changes while the overlay fills
// the view.
void MCockpit::commandMfdPageOn(std::int32_t page, std::int32_t mfd) {
  // The MFD comes from a clickable control or a script: one the cockpit has not is no MFD.
  if (mfd < 0 || mfd >= _mfdCount || mfd >= static_cast<std::int32_t>(_mfdPages.size())) return;
  if (_overlayFullView || page == kSeekerPage) return;
  if (page == kFlirPage) {
    if (isPageShown(kFlirPage) || _flirPod == 0 || isPageShown(kSeekerPage)) return;
    selectFlirOverlay();
    _pageBeforeFlir = _mfdPages[static_cast<std::size_t>(mfd)];
  }
  _mfdPages[static_cast<std::size_t>(mfd)] = page;
  click();
}

void MCockpit::commandSystemMode(std::int32_t mode) {
  if (mode == 5) return;
  if (mode == 6) {
    if (_flirPod == 0) return;
    selectFlirOverlay();
  }
  // Modes do not change while a store is being released.
  if (_sms.releaseBusy()) return;
  // Kept because stepWeaponSelection looks at the mode before this one when it decides whether to
  // step the weapon.
  _previousSystemMode = _systemMode;
  _systemMode = mode;
  applySystemMode();
}

// Moves to the next of three groups, numbered 0 to 2, then sets the weapon, the MFD pages and the
// radar band to suit. Group 1 is air to air and group 2 air to ground. The page layout depends on
// how many MFDs the cockpit has.
void MCockpit::commandNextSystemGroup() {
  if (_sms.releaseBusy()) return;
  nextOfThree(&_systemGroup);
  if (_systemGroup == 1) {
    stepWeaponSelection(true, true);
  } else if (_systemGroup == 2) {
    stepWeaponSelection(false, false);
  } else {
    _previousSystemMode = _systemMode;
    _systemMode = 0;
    applySystemMode();
  }
  click();
  // Read after the mode has been applied. Groups 0 and 1 toggle the band unless the sensors are
  // already in the air band with a mode running.
  const bool airActive = _sensors.inAirBand() && _sensors.mode() != 0;
  auto& pages = _mfdPages;
  if (_systemGroup == 0) {
    if (_mfdCount == 3) {
      pages = {kRadarPage, 0, 3};
    } else if (_mfdCount == 2) {
      pages[0] = kRadarPage;
      pages[1] = 3;
    } else {
      pages[0] = 3;
    }
    if (!airActive) _sensors.toggleBand();
  } else if (_systemGroup == 1) {
    pages[0] = kRadarPage;
    if (!airActive) _sensors.toggleBand();
    if (_mfdCount == 3) {
      pages[1] = 7;
      pages[2] = 3;
    } else if (_mfdCount == 2) {
      // With two MFDs there is room for just one page beside the radar, and _cockpitInfo2 decides
      // which.
      pages[1] = _cockpitInfo2 != 0 ? 3 : 7;
    }
  } else {
    const bool antiRadiation = selectedWeaponModel() == StoreKind::kAntiRadiation;
    if (_mfdCount == 3 || _mfdCount == 2) {
      pages[0] = kRadarPage;
      // Toggles until the air band is left, but at most twice, so the loop ends even if the band
      // does not change.
      for (int i = 0; i < 2 && _sensors.inAirBand(); ++i) _sensors.toggleBand();
      if (antiRadiation) {
        // Noted before page 10 covers it. With one MFD the same is done for the first page,
        // because there the radar gives up its place.
        _pageBeforeAntiRadiation = pages[1];
        pages[1] = 10;
        _radar.switchOn();
      } else {
        pages[1] = 1;
      }
      if (_mfdCount == 3) pages[2] = 3;
    } else {
      if (antiRadiation) {
        _pageBeforeAntiRadiation = pages[0];
        pages[0] = 10;
        _radar.switchOn();
      } else {
        pages[0] = 1;
      }
    }
  }
}

void MCockpit::commandOverlay(const Command& c, const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  switch (c.code) {
    case kOverlayFullView:
      // Leaving the full view needs no condition. Entering it needs an overlay that is either
      // guiding something or the FLIR.
      if (_overlayFullView)
        _overlayFullView = 0;
      else if (_overlayIndex != 0 && (overlayGuidanceState() != 0 || _overlayIndex == kFlirOverlay))
        _overlayFullView = 1;
      return;
    case kOverlayZoom: {
      _flirZoom = _flirZoom ? 0 : 1;
      // Three steps either way, so that zooming out undoes exactly the steps that zooming in made.
      for (int i = 0; i < 3; ++i) link->moveCamera(1, _flirZoom ? kZoomIn : kZoomOut, t);
      link->followSecondViewZoom();
      return;
    }
    case kOverlayTargetHit: {
      // d0 names the hit entity by its key; only the overlay's own target counts.
      CEntity* hit = _overlayTarget.entity;
      SensorWorld* world = sensorWorld();
      // A zero key, no overlay target or a different entity ends the command, so hits on other
      // objects do not disturb the overlay.
      if (c.data0 == 0 || _overlayIndex == 0 || !_overlayHasTarget || !hit || !world ||
          world->key(*hit) != static_cast<std::uint32_t>(c.data0))
        return;
      // The full view has lost its subject, so the player is moved to an outside view of the
      // entity that was hit.
      if (_overlayFullView) {
        _overlayFullView = 0;
        link->attachOutsideView(*hit, t);
        link->showExterior(*_owner);
      }
      if (selectedWeaponModel() == StoreKind::kDesignatedB) toggleWeaponCamera(_sms.stations().selectNext(), nullptr);
      return;
    }
    case kOverlaySlew: {
      if (_overlayIndex == 0 || link->viewMode(1) != kWeaponViewB) return;
      // Both axes must be within -9 to 9 to count as at rest; 10 on either one already slews.
      const bool small = c.data0 > -kSlewDeadband && c.data0 < kSlewDeadband && c.data1 > -kSlewDeadband &&
                         c.data1 < kSlewDeadband;
      if (small) {
        // When the slewing comes to rest, the camera is tied to the point it now looks at.
        if (_overlayIndex == kFlirOverlay || overlayLooksAtPoint()) {
          overlayTargetRecord = OverlayTarget{};
          aimedPoint(&overlayTargetRecord.point);
          toggleWeaponCamera(nullptr, &overlayTargetRecord);
        }
      } else {
        link->panView(1, c.data1, c.data0, t);
      }
      _overlayTracking = 0;
      return;
    }
    default:
      return;
  }
}

// Entry point for every command. Start and stop are handled ahead of the test for who flies the
// aircraft; the rest go through it and then to a case below.
void MCockpit::receiveCommand(const Command& c) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !_owner) return;
  const SimTime t = currentSimTime();
  if (c.code == SIM_START) {
    start();
    return;
  }
  if (c.code == SIM_STOP) {
    stop();
    return;
  }
  // An aircraft the player does not fly takes only forced commands.
  if (c.code < 1 || c.code > GEV_LAST || (c.flag == 0 && !link->playerControlled(*_owner))) return;
  // The way a case ends matters: break leads to the click at the bottom, return leaves without it.
  // Cases whose method clicks by itself must return, or the click would sound twice.
  switch (c.code) {
    case GEV_JOYSTICK:
      commandStick(c, t);
      return;
    case kThrottleSet:
    case GEV_THROTTLE:
    case GEV_INC_THROTTLE:
    case GEV_DEC_THROTTLE:
      commandThrottle(c, t);
      return;
    case GEV_RUDDER: {
      MotionInput in = motionInput(MI_PEDALS, t);
      in.value1 = hundredths(c.data0);
      sendMotionInput(in);
      // The rudder input has already gone to the flight model; a movement beyond the deadband then
      // takes the autopilot off as well.
      if (_lights.isOn(IndicatorLights::kAutopilot) && outsideDeadband(c.data0)) disengageAutopilot(t);
      return;
    }
    case GEV_FLAPS:
      commandFlaps(c, t);
      return;
    case GEV_LANDING_GEAR:
      commandGear(c, t);
      return;
    case GEV_TGL_AUTOPILOT:
      commandAutopilot(t);
      return;
    case GEV_TGL_BRAKES:
      commandSpeedBrakes(c, t);
      return;
    case GEV_EJECT:
      link->ejectPressed(*_owner, t);
      sendCommandCopy(c, c.data0);
      return;
    case kDragChute:
      sendMotionInput(motionInput(kDragChuteInput, t));
      sendCommandCopy(c, c.data0);
      return;
    case kOverlayFullView:
    case kOverlayZoom:
    case kOverlayTargetHit:
    case kOverlaySlew:
      commandOverlay(c, t);
      return;
    case GEV_NEXT_RDR_RANGE:
      ensureRadarPage();
      _sensors.rangeStep(true);
      break;
    case GEV_PREV_RDR_RANGE:
      _sensors.rangeStep(false);
      ensureRadarPage();
      break;
    case GEV_SET_RADAR_MODE:
      _sensors.setMode(c.data0);
      break;
    case kNextMode:
      _sensors.nextMode();
      ensureRadarPage();
      break;
    case kPrevMode:
      _sensors.prevMode();
      ensureRadarPage();
      break;
    case GEV_NEXT_RADAR_TGT:
    case GEV_PREV_RADAR_TGT:
      _sensors.nextTarget(c.code == GEV_NEXT_RADAR_TGT);
      followTargetStep(t);
      break;
    case GEV_CFOV_LOCK_RDR:
      _sensors.auxCommand();
      return;
    case GEV_REFRESH_RADAR:
      _sensors.scanNow();
      _radar.setChanged();
      return;
    case kLockByKey:
      _sensors.lockByKey(static_cast<std::uint32_t>(c.data0));
      break;
    case kToggleBand:
      // With the radar page hidden, the first press only brings the page up, and the band changes
      // on the next one.
      if (isPageShown(kRadarPage))
        _sensors.toggleBand();
      else
        ensureRadarPage();
      break;
    case kStandby:
      ensureRadarPage();
      _sensors.standby();
      break;
    case kEnterBoresight:
      ensureRadarPage();
      if (!_sensors.inAirBand()) return;
      _sensors.enterBoresight();
      break;
    case kLeaveBoresight:
      if (!_sensors.inAirBand()) return;
      _sensors.leaveBoresight();
      break;
    case kDesignatePoint:
      _sensors.designatePoint(c.data0, c.data1);
      break;
    case kTogglePointFlag:
      _sensors.togglePointFlag();
      break;
    case kReleaseLock:
      _sensors.releaseLock();
      break;
    case kSelectByKey:
      _sensors.selectByKey(static_cast<std::uint32_t>(c.data0));
      break;
    case kGroundRadarNext:
      if (_modeIndex != 8) return;
      if (_radar.table().count() > 1) _radar.nextTarget(true);
      break;
    case kGroundRadarPrev:
      _radar.nextTarget(false);
      break;
    case kGroundRadarSelect:
      _radar.selectKey(static_cast<std::uint32_t>(c.data0));
      break;
    case GEV_SELECTWPN:
      break;
    case kStepAirToGround:
    case kStepAirToAir:
      stepWeaponSelection(c.code == kStepAirToAir, true);
      break;
    case GEV_FIREWPN:
      commandFire();
      return;
    case GEV_STOPFIREWPN: {
      _sms.stopRelease();
      StoreStation* station = _sms.stations().lastReleasedStation();
      CEntity* released = station ? station->lastReleased() : nullptr;
      const std::int32_t kind = station ? station->kind() : 0;
      // Remembers the last real weapon; decoys, gun rounds and mines leave the earlier one in
      // place.
      if (released && kind != StoreKind::kChaff && kind != StoreKind::kFlare && kind != StoreKind::kGun &&
          kind != StoreKind::kMine)
        _lastWeapon = released;
      if (selectedWeaponModel() == StoreKind::kGun) gunEffect(false);
      return;
    }
    case kGunTrigger:
      if (_lights.isOn(IndicatorLights::kGearDown) && !_safetyOverride) return;
      // The effect follows the result: a gun that does not start stops the effect instead of
      // starting it.
      gunEffect(_sms.startGun(nullptr, false) != 0);
      return;
    case kGunTriggerReleased:
      _sms.stopGun();
      gunEffect(false);
      return;
    case GEV_MANCHAFF:
    case GEV_MANFLARE:
      if (_lights.isOn(IndicatorLights::kGearDown) || _failures.isSet(Failure::kWeapons)) return;
      _sms.releaseWeapon(c.code == GEV_MANCHAFF ? StoreKind::kChaff : StoreKind::kFlare, nullptr, false);
      return;
    case GEV_TGLECM:
      commandEcm(c);
      return;
    case GEV_PANIC:
      // The first press drops the fuel tanks, the next the bombs.
      if (_lights.isOn(IndicatorLights::kGearDown)) return;
      if (!_sms.noStoresLeft())
        _sms.jettisonStores();
      else if (!_sms.bombsJettisoned())
        _sms.jettisonBombs();
      return;
    case GEV_FIRE_EXTINGUISHER:
      useExtinguisher();
      sendCommandCopy(c, c.data0);
      return;
    case kRippleQuantity:
      // Any nonzero data0 raises the quantity by one and zero lowers it by one; the spacing is
      // passed back unchanged.
      _sms.setReleaseProgram(_sms.rippleQuantity() + (c.data0 != 0 ? 1 : -1), _sms.rippleSpacing());
      break;
    case kRippleSpacing:
      _sms.setReleaseProgram(_sms.rippleQuantity(), _sms.rippleSpacing() + (c.data0 != 0 ? 10 : -10));
      break;
    case kSelectStation: {
      if (!_sms.stations().selectStation(c.data0)) return;
      StoreStation* station = _sms.stations().station(c.data0);
      // The mode follows the store on the chosen station: category 1 gives mode 1, anything else
      // or no station gives mode 0.
      selectSystemMode(station && StoreKind::category(station->kind()) == 1 ? 1 : 0);
      applySystemMode();
      click();
      _sms.setChanged();
      return;
    }
    case GEV_SET_MFD_SCREEN:
      commandMfdPage(c.data0);
      return;
    case kMfdPageOn:
      commandMfdPageOn(c.data0, c.data1);
      return;
    case GEV_SET_SYSTEM_MODE:
      commandSystemMode(c.data0);
      return;
    case GEV_NEXT_SYSTEM_MODE:
      commandNextSystemGroup();
      return;
    case GEV_NEXTSTP:
    case GEV_PREVSTP:
      stepSteerpoint(c.code == GEV_NEXTSTP);
      break;
    case kViewTowardCursor:
      if (CEntity* seen = pickEntityUnderCursor(_owner)) link->setPlayerToTargetView(*seen, t);
      return;
    case kMasterCautionOff:
      _lights.set(kMasterCautionLamp, false);
      break;
    case kTogglePointDesignation:
      if (_flirPod) _pointDesignation = _pointDesignation ? 0 : 1;
      return;
    case kColourStep:
      // Wraps round within 0 to 10: after 10 comes (10 + 1) % 11 = 0. The global copy and the
      // display record are then brought into line.
      _colourStep = (_colourStep + 1) % kColourSteps;
      cockpitColourStep = _colourStep;
      if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setColourStep(_colourStep);
      return;
    case kOffViewDisplay:
      _offViewDisplay = _offViewDisplay ? 0 : 1;
      if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setQueueDisplayOn(_offViewDisplay);
      break;
    default:
      return;
  }
  click();
}
