// The input files of the demo world: joystick key maps for two common sticks under the
// menu data root's Joy folder, the force-feedback project file kovorce.ifr beside brix.ini,
// so that every force-feedback stick has the sixteen effects, and the demo flight script
// Scripts/takeoff.kis that a headless make run flies, Scripts/landing.kis for mission 2 and
// Scripts/eject.kis, a take-off ending in an ejection.
#include "inputwriters/input_writers.h"
#include "kovdata/generator.h"

namespace {

bool writeInputFiles(const kovdata::WorldContext& world) {
  for (const auto& [name, text] : inputwriters::demoJoystickKeyMaps())
    if (!kovdata::writeFile(world.out / "Menu" / "Joy" / name, text)) return false;
  if (!kovdata::writeFile(world.out / "Scripts" / "takeoff.kis", inputwriters::demoTakeoffScript())) return false;
  if (!kovdata::writeFile(world.out / "Scripts" / "landing.kis", inputwriters::demoLandingScript())) return false;
  if (!kovdata::writeFile(world.out / "Scripts" / "eject.kis", inputwriters::demoEjectScript())) return false;
  return kovdata::writeFile(world.out / "kovorce.ifr", inputwriters::demoForceProject());
}

}  // namespace

KOVDATA_GENERATOR("input", 11, writeInputFiles);
