#include "cockpit/mcockpit.h"

#include <algorithm>
#include <cstring>

#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"


CockpitMessageList* cockpitMessageListPtr = nullptr;
MCockpit* playerCockpitPtr = nullptr;

CockpitMessageList::CockpitMessageList() {
  for (int i = 0; i < kLines; ++i) order[static_cast<std::size_t>(i)] = i;
}

void CockpitMessageList::addLine(std::string_view text) {
  // The oldest slot sits at the end of the order; it becomes the newest.
  int slot = order[kLines - 1];
  std::rotate(order.begin(), order.end() - 1, order.end());
  auto& buffer = lines[static_cast<std::size_t>(slot)];
  std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
}

void CockpitMessageList::addWrapped(std::string_view text, int width) {
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
  while (!text.empty()) {
    if (text.size() <= w) {
      addLine(text);
      return;
    }
    std::size_t cut = text.rfind(' ', w);
    if (cut == std::string_view::npos || cut == 0) cut = w;
    addLine(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

std::string_view CockpitMessageList::line(int newestIndex) const {
  if (newestIndex < 0 || newestIndex >= kLines) return {};
  const auto& buffer = lines[static_cast<std::size_t>(order[static_cast<std::size_t>(newestIndex)])];
  return std::string_view(buffer.data());
}

MCockpit::MCockpit(CEntity* owner) : _owner(owner) {}

MCockpit::~MCockpit() {
  if (playerCockpitPtr == this) playerCockpitPtr = nullptr;
}

int MCockpit::handleCommand(MCockpit* cockpit, int code, const std::int32_t* data, int flag) {
  if (!cockpit) return 0;
  cockpit->receiveCommand(Command{code, data ? data[0] : 0, data ? data[1] : 0, flag});
  return 0;
}

int MCockpit::cheatCommands(MCockpit* cockpit, const std::int32_t* data) {
  if (!cockpit) return 0;
  cockpit->receiveCheat(Command{110, data ? data[0] : 0, data ? data[1] : 0, 0});
  return 0;
}

namespace {

// The codes of the gun trigger (pressed, released) and of the air-to-ground selection step.
constexpr int kGunTrigger = 66;
constexpr int kGunTriggerReleased = 67;
constexpr int kStepAirToGround = 60;
constexpr int kStepAirToAir = 62;
constexpr int kSelectStation = 76;
// The view modes of the weapon cameras.
constexpr int kWeaponViewModeA = 10;
constexpr int kWeaponViewModeB = 11;
// Released weapons the weapon camera does not follow (chaff, flares, gun rounds), and the
// designated weapons the second camera shows.
constexpr std::int32_t kChaff = 540;
constexpr std::int32_t kFlare = 550;
constexpr std::int32_t kGunRound = 565;
constexpr std::int32_t kDesignatedA = 635;
constexpr std::int32_t kDesignatedB = 640;
// The flight model's ground-contact value.
constexpr int kOnGroundParameter = 26;

float hundredths(std::int32_t value) { return static_cast<float>(std::clamp(value, -100, 100)) * 0.01f; }

MotionInput input(std::int32_t type, const SimTime& t) {
  MotionInput in;
  in.type = type;
  in.time = t;
  return in;
}

}  // namespace

void MCockpit::start() {
  _triggerHeld = false;
  _gunHeld = false;
  if (CockpitAircraft* link = UpLink<CockpitAircraft>::get(); link && _owner) link->rackWeapons(*_owner);
}

void MCockpit::stop() {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (link && _owner) {
    if (_triggerHeld) link->trigger(*_owner, false, false, currentSimTime());
    if (_gunHeld) link->trigger(*_owner, true, false, currentSimTime());
    link->clearWeapons(*_owner);
  }
  _triggerHeld = false;
  _gunHeld = false;
}

void MCockpit::toggleSwitch(int& position, std::int32_t inputType, CEntity& aircraft, CockpitAircraft& link,
                            const SimTime& t) {
  position = position ? 0 : 1;
  MotionInput in = input(inputType, t);
  in.word1 = position;
  link.motionInput(aircraft, in);
}

bool MCockpit::controlCommand(const Command& c, CEntity& aircraft, CockpitAircraft& link, const SimTime& t) {
  switch (c.code) {
    case GEV_JOYSTICK: {
      // The stick steers the main camera's view offsets; while that camera is a weapon
      // camera the stick steers nothing else.
      const int mode = link.viewMode(0);
      if (mode == kWeaponViewModeA || mode == kWeaponViewModeB) return true;
      link.panView(0, c.data1, c.data0, t);
      MotionInput in = input(MI_JOYSTICK, t);
      in.value1 = hundredths(c.data1);
      in.value2 = hundredths(c.data0);
      link.motionInput(aircraft, in);
      return true;
    }
    case 4:
    case GEV_THROTTLE: {
      MotionInput in = input(MI_THROTTLE, t);
      in.value1 = static_cast<float>(std::clamp(c.data0, 0, 100)) * 0.01f;
      link.motionInput(aircraft, in);
      return true;
    }
    case GEV_INC_THROTTLE:
      link.motionInput(aircraft, input(MI_THROTTLE_UP, t));
      return true;
    case GEV_DEC_THROTTLE:
      link.motionInput(aircraft, input(MI_THROTTLE_DOWN, t));
      return true;
    case GEV_RUDDER: {
      MotionInput in = input(MI_PEDALS, t);
      in.value1 = hundredths(c.data0);
      link.motionInput(aircraft, in);
      return true;
    }
    case GEV_FLAPS:
      toggleSwitch(_flapsDown, MI_FLAPS, aircraft, link, t);
      return true;
    case GEV_LANDING_GEAR:
      // The gear comes up only in the air, and not while a weapon is being fired.
      if (_triggerHeld || _gunHeld) return true;
      if (_gearDown && link.motionParameter(aircraft, kOnGroundParameter, t) != 0.0f) return true;
      toggleSwitch(_gearDown, MI_GEAR, aircraft, link, t);
      return true;
    case GEV_LANDING_HOOK:
      toggleSwitch(_hookDown, MI_HOOK, aircraft, link, t);
      return true;
    case GEV_TGL_BRAKES:
      toggleSwitch(_brakesOn, MI_SPEED_BRAKES, aircraft, link, t);
      return true;
    case GEV_TGL_AUTOPILOT: {
      // Off, level flight, the route, off again; on the ground the key always turns it off.
      const bool onGround = link.motionParameter(aircraft, kOnGroundParameter, t) != 0.0f;
      _autopilotMode = onGround ? 0 : (_autopilotMode + 1) % 3;
      MotionInput in = input(MI_AUTOPILOT, t);
      in.word1 = _autopilotMode;
      link.motionInput(aircraft, in);
      return true;
    }
    default:
      return false;
  }
}

void MCockpit::receiveCommand(const Command& c) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !_owner) return;
  const SimTime t = currentSimTime();
  if (c.flag != 0 && c.code != GEV_EJECT) {
    // A forced command sets the switch to the position it carries (the flight model's own
    // start-up configuration, or a copy from the network) and hands it on.
    int* position = c.code == GEV_FLAPS          ? &_flapsDown
                    : c.code == GEV_LANDING_GEAR ? &_gearDown
                    : c.code == GEV_TGL_BRAKES   ? &_brakesOn
                    : c.code == GEV_LANDING_HOOK ? &_hookDown
                                                 : nullptr;
    if (!position) return;
    *position = c.data0 != 0 ? 1 : 0;
    MotionInput in = input(c.code == GEV_FLAPS          ? MI_FLAPS
                           : c.code == GEV_LANDING_GEAR ? MI_GEAR
                           : c.code == GEV_TGL_BRAKES   ? MI_SPEED_BRAKES
                                                        : MI_HOOK,
                           t);
    in.word1 = *position;
    link->motionInput(*_owner, in);
    return;
  }
  if (c.code == SIM_START) {
    start();
    return;
  }
  if (c.code == SIM_STOP) {
    stop();
    return;
  }
  if (!link->playerControlled(*_owner) && c.flag == 0) return;
  if (controlCommand(c, *_owner, *link, t)) return;
  switch (c.code) {
    case GEV_FIREWPN:
      _triggerHeld = true;
      link->trigger(*_owner, false, true, t);
      return;
    case GEV_STOPFIREWPN:
      _triggerHeld = false;
      link->trigger(*_owner, false, false, t);
      return;
    case kGunTrigger:
      // The gun stays safe while the gear is down.
      if (_gearDown) return;
      _gunHeld = true;
      link->trigger(*_owner, true, true, t);
      return;
    case kGunTriggerReleased:
      _gunHeld = false;
      link->trigger(*_owner, true, false, t);
      return;
    case kStepAirToGround:
    case kStepAirToAir:
      link->selectStation(*_owner, 1, 0);
      return;
    case kSelectStation:
      link->selectStation(*_owner, 0, c.data0);
      return;
    case GEV_EJECT:
      link->ejectPressed(*_owner, t);
      return;
    default:
      return;
  }
}

void MCockpit::receiveCheat(const Command&) {}

void MCockpit::update() {
}

void MCockpit::motionValueForView(float* value, int* applies) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const bool own = link && _owner && playerCockpitPtr == this && link->playerControlled(*_owner);
  if (value) *value = own ? link->motionParameter(*_owner, 0, currentSimTime()) : 0.0f;
  if (applies) *applies = own ? 1 : 0;
}

void MCockpit::onHit(float, const EntityId&) { ++_hits; }

void MCockpit::storeReleased(CEntity* weapon, std::int32_t typeCode, const SimTime& t) {
  if (!weapon || typeCode == kChaff || typeCode == kFlare || typeCode == kGunRound) return;
  _weaponCameraTarget = weapon;
  if (typeCode != kDesignatedA && typeCode != kDesignatedB) return;
  if (CockpitAircraft* link = UpLink<CockpitAircraft>::get()) link->setWeaponView(*weapon, t);
}

ContactList& ContactList::instance() {
  static ContactList list;
  return list;
}
