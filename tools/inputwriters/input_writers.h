// Writers of the input files for the demo world and for tests: joystick key maps
// ("\Joy\*.JOY"), the force-feedback project file "kovorce.ifr" and input scripts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/input_devices.h"

namespace inputwriters {

// A key map for the sticks whose product names contain nameFragment: line k + 2 holds the
// key-table entry (1..117) of button k, 0 for a button without one.
std::string joystickKeyMap(const std::string& nameFragment, const std::vector<int>& entryOfButton);

// The demo world's key maps: file name and text.
std::vector<std::pair<std::string, std::string>> demoJoystickKeyMaps();

// One effect line of a project file.
std::string forceEffectLine(const std::string& name, const kov::platform::ForceEffectParams& effect);
// A project file of the named effects, one line each, in order.
std::string forceProject(const std::vector<std::pair<std::string, kov::platform::ForceEffectParams>>& effects);
// The demo world's kovorce.ifr: all sixteen effects for any force-feedback stick.
std::string demoForceProject();

// A short input script: a joystick, the throttle forward, a burst of fire and a look
// around with the hat.
std::string demoInputScript();

// The idle passes of one second in the demo flight scripts: they are flown with a clock of
// 20 ms a pass (kovjets --step-ms 20).
inline constexpr int kFlightScriptPassesPerSecond = 50;

// The demo mission's take-off from Alder with a joystick: brakes off, full afterburner,
// rotate, gear up, a burst of the gun, a climb above 500 m, the chase view, a right turn of
// about 90 degrees onto south, the fly-by view, the cockpit view, a screenshot, a pause.
std::string demoTakeoffScript();

// Mission 2's approach to Alder with a joystick: throttle to idle, speed brakes out, gear
// and flaps down, one push into the descent, and the aircraft settles onto the runway and
// brakes to a stop (the speed brakes are the wheel brakes on the ground).
std::string demoLandingScript();

// Mission 1 flown with the keyboard only: brakes off (B), full afterburner (8), a touch of
// rudder (keypad 0 and keypad .), rotate with the down arrow, gear up (G); then the chase
// (F10), fly-by (F9) and cockpit (F1) views, a rocket (Space) followed by the weapon camera
// (F11), a pause and its end (Ctrl+P twice), a screenshot (Print Screen) and the end-of-flight
// question (Ctrl+Q). kKeysScriptPasses names the pass of each step.
std::string keyboardFlightScript();

struct KeysScriptPasses {
  static constexpr int kAirborneBy = 1000;
  static constexpr int kChase = 1020;
  static constexpr int kFlyBy = 1050;
  static constexpr int kCockpit = 1080;
  static constexpr int kRocket = 1100;
  static constexpr int kWeaponCamera = 1120;
  static constexpr int kPause = 1150;
  static constexpr int kResume = 1190;
  static constexpr int kScreenshot = 1220;
  static constexpr int kEndFlight = 1250;
};

// Mission 1's take-off as in the take-off script up to the gear, a climb on, and three
// presses of E half a second apart above 300 m: the pilot ejects and comes down under his
// parachute, and the flight ends when the parachute flight is over.
std::string demoEjectScript();

}  // namespace inputwriters
