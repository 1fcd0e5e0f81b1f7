#include "inputwriters/input_writers.h"

namespace inputwriters {

namespace {

using kov::platform::ForceEffectParams;
using kov::platform::ForceKind;

const char* kindName(ForceKind kind) {
  switch (kind) {
    case ForceKind::kSine: return "sine";
    case ForceKind::kSquare: return "square";
    case ForceKind::kTriangle: return "triangle";
    case ForceKind::kSpring: return "spring";
    case ForceKind::kConstant: return "constant";
    case ForceKind::kCustom: return "custom";
  }
  return "sine";
}

void addKey(std::string* line, const char* key, std::int32_t value, std::int32_t unless) {
  if (value != unless) *line += std::string(" ") + key + "=" + std::to_string(value);
}

// One demo effect: kind, duration, period, direction, magnitude, attack and fade times.
struct DemoEffect {
  const char* name;
  ForceKind kind;
  std::int32_t duration, period, direction, magnitude, attack, fade;
};

// Effects every force-feedback stick plays: waves, constant pushes and springs.
constexpr DemoEffect kDemoEffects[] = {
    {"Attack", ForceKind::kSine, 1500000, 250000, 9000, 9000, 0, 1500000},
    {"AttackWeak", ForceKind::kSine, 1500000, 180000, 9000, 6000, 0, 1500000},
    {"StallShake", ForceKind::kSine, -1, 120000, 4500, 9000, 3000000, 250000},
    {"GEffect", ForceKind::kSpring, -1, 0, 0, 0, 0, 0},
    {"OutRunway", ForceKind::kSine, -1, 70000, 0, 4000, 0, 0},
    {"Vulcan", ForceKind::kSine, -1, 35000, 0, 6000, 0, 0},
    {"Defa", ForceKind::kSine, -1, 70000, 0, 7500, 0, 0},
    {"Bomb", ForceKind::kConstant, 120000, 0, 0, 8000, 0, 60000},
    {"Land", ForceKind::kConstant, 150000, 0, 18000, 10000, 0, 100000},
    {"Injured", ForceKind::kSine, -1, 650000, 9000, 9000, 0, 0},
    {"Injured", ForceKind::kSine, -1, 280000, 0, 6000, 0, 0},
    {"Missile", ForceKind::kConstant, 120000, 0, 0, 7000, 0, 60000},
    {"Evl", ForceKind::kSpring, -1, 0, 0, 0, 0, 0},
    {"Eil", ForceKind::kSpring, -1, 0, 0, 0, 0, 0},
    {"Burner", ForceKind::kConstant, 450000, 0, 0, 7000, 150000, 200000},
    {"Crash", ForceKind::kSine, 1200000, 40000, 0, 10000, 0, 600000},
    {"Crash", ForceKind::kConstant, 1500000, 0, 18000, 9000, 200000, 800000},
    {"Spin", ForceKind::kTriangle, -1, 300000, 0, 9000, 0, 0},
    {"Spin", ForceKind::kTriangle, -1, 300000, 9000, 9000, 0, 0},
};

ForceEffectParams demoParams(const DemoEffect& d) {
  ForceEffectParams p;
  p.kind = d.kind;
  p.durationUs = d.duration;
  if (d.period > 0) p.periodUs = d.period;
  p.direction = d.direction;
  p.magnitude = d.magnitude;
  p.attackUs = d.attack;
  p.attackLevel = d.attack ? 0 : 10000;
  p.fadeUs = d.fade;
  p.fadeLevel = d.fade ? 0 : 10000;
  if (d.kind == ForceKind::kSpring) {
    const std::string name = d.name;
    // GEffect pulls the stick back on Y; the locks hold one axis near the centre.
    const std::size_t axis = name == "Eil" ? 0 : 1;
    p.positiveCoefficient[axis] = p.negativeCoefficient[axis] = 10000;
    p.saturation[axis] = 10000;
    if (name != "GEffect") p.deadBand[axis] = 1500;
  }
  return p;
}

}  // namespace

std::string joystickKeyMap(const std::string& nameFragment, const std::vector<int>& entryOfButton) {
  std::string text = nameFragment + "\r\n";
  for (int entry : entryOfButton) text += std::to_string(entry) + "\r\n";
  return text;
}

std::vector<std::pair<std::string, std::string>> demoJoystickKeyMaps() {
  // Entries: 70 fire, 59 next radar target, 65 Tab, 72 flare, 71 chaff, 63 next radar
  // range, 21 landing gear, 20 flaps, 23 brakes, 19 autopilot, 40 next steerpoint, 74 the
  // cockpit view.
  return {
      {"EXTREME3D.JOY", joystickKeyMap("Extreme 3D", {70, 59, 65, 72, 71, 63, 21, 20, 23, 19, 40, 74})},
      {"XBOXPAD.JOY", joystickKeyMap("Xbox", {70, 59, 65, 72, 71, 63, 74, 19, 23, 21, 20})},
  };
}

std::string forceEffectLine(const std::string& name, const ForceEffectParams& e) {
  const ForceEffectParams d;
  std::string line = "effect " + name + " " + kindName(e.kind);
  addKey(&line, "duration", e.durationUs, d.durationUs);
  addKey(&line, "gain", e.gain, d.gain);
  addKey(&line, "direction", e.direction, d.direction);
  addKey(&line, "magnitude", e.magnitude, d.magnitude);
  addKey(&line, "period", e.periodUs, d.periodUs);
  addKey(&line, "offset", e.offset, d.offset);
  addKey(&line, "phase", e.phase, d.phase);
  addKey(&line, "attack-time", e.attackUs, d.attackUs);
  addKey(&line, "attack-level", e.attackLevel, d.attackLevel);
  addKey(&line, "fade-time", e.fadeUs, d.fadeUs);
  addKey(&line, "fade-level", e.fadeLevel, d.fadeLevel);
  addKey(&line, "sample-period", e.samplePeriodUs, d.samplePeriodUs);
  static const char* const kAxis[] = {"x-", "y-"};
  for (std::size_t a = 0; a < 2; ++a) {
    const std::string axis = kAxis[a];
    addKey(&line, (axis + "positive").c_str(), e.positiveCoefficient[a], 0);
    addKey(&line, (axis + "negative").c_str(), e.negativeCoefficient[a], 0);
    addKey(&line, (axis + "saturation").c_str(), e.saturation[a], 0);
    addKey(&line, (axis + "deadband").c_str(), e.deadBand[a], 0);
  }
  if (!e.samples.empty()) {
    line += " samples=";
    for (std::size_t i = 0; i < e.samples.size(); ++i) {
      if (i) line += ',';
      line += std::to_string(e.samples[i]);
    }
  }
  return line;
}

std::string forceProject(const std::vector<std::pair<std::string, ForceEffectParams>>& effects) {
  std::string text = "# kovorce.ifr: the force-feedback effects by name (written by kovdata)\n";
  for (const auto& [name, effect] : effects) text += forceEffectLine(name, effect) + "\n";
  return text;
}

std::string demoForceProject() {
  std::vector<std::pair<std::string, ForceEffectParams>> effects;
  for (const DemoEffect& d : kDemoEffects) effects.emplace_back(d.name, demoParams(d));
  return forceProject(effects);
}

std::string demoInputScript() {
  return "# a short flight of keys and stick\n"
         "joystick Scripted Extreme 3D\n"
         "force-feedback\n"
         "5 axis z -32768\n"
         "10 key Space down\n"
         "14 key Space up\n"
         "20 axis x 20000\n"
         "20 hat right\n"
         "25 hat centre\n"
         "30 key LShift down\n"
         "31 key B down\n"
         "32 key LShift up\n"
         "40 button 0 down\n"
         "42 button 0 up\n"
         "50 lose-focus\n"
         "60 key #57 repeat\n";
}

namespace {

// Mission 1's take-off from Alder's runway up to the gear: idle, brakes off, full
// afterburner, rotation at about 85 m/s and the gear up in the climb.
std::string alderTakeoff() {
  return "joystick Scripted Stick\n"
         "0 axis z 32767\n"          // throttle at idle
         "50 key B down\n"           // brakes off
         "52 key B up\n"
         "60 axis z -32768\n"        // full afterburner
         "600 axis y 12000\n"        // rotate at about 85 m/s
         "650 axis y 0\n"
         "1000 key G down\n"         // gear up
         "1002 key G up\n";
}

}  // namespace

std::string demoTakeoffScript() {
  return "# kovjets /G1: take off from Alder, climb, fire the gun and turn south\n"
         "# (one pass is 20 ms: run it with --step-ms 20)\n" +
         alderTakeoff() +
         "1100 key Tab down\n"       // a one-second burst of the gun
         "1150 key Tab up\n"
         "1250 key F10 down\n"       // the chase view
         "1252 key F10 up\n"
         "1500 axis x 9600\n"        // roll right...
         "1680 axis x 0\n"
         "1690 axis y 26000\n"       // ...pull through the turn...
         "1900 axis x -9600\n"       // ...and roll out heading south
         "1930 axis y 0\n"
         "2070 axis x 0\n"
         "2200 key F9 down\n"        // a fly-by
         "2202 key F9 up\n"
         "2400 key F1 down\n"        // back in the cockpit
         "2402 key F1 up\n"
         "2450 key PrintScreen down\n"
         "2452 key PrintScreen up\n"
         "2500 key LCtrl down\n"     // pause...
         "2502 key P down\n"
         "2504 key P up\n"
         "2506 key LCtrl up\n"
         "2550 key LCtrl down\n"     // ...and go on
         "2552 key P down\n"
         "2554 key P up\n"
         "2556 key LCtrl up\n";
}

std::string demoLandingScript() {
  return "# kovjets /G2: from the long final, land on Alder's runway and stop\n"
         "# (one pass is 20 ms: run it with --step-ms 20)\n"
         "joystick Scripted Stick\n"
         "0 axis z 0\n"
         "1 key A down\n"           // the autopilot holds the air start: A twice takes over
         "2 key A up\n"
         "3 key A down\n"
         "4 key A up\n"
         "5 axis z 32767\n"         // throttle to idle
         "10 key B down\n"          // speed brakes out
         "12 key B up\n"
         "1500 key G down\n"        // gear down
         "1502 key G up\n"
         "1510 key F down\n"        // flaps down
         "1512 key F up\n"
         "2000 axis y -10000\n"     // a push into the descent...
         "2000 key B down\n"        // ...with the speed brakes in for the glide...
         "2002 key B up\n"
         "2100 axis y 0\n"
         "5500 key B down\n"        // ...and out again: on the runway they are the wheel brakes
         "5502 key B up\n";
}

namespace {

// A key pressed at a pass and released two passes later, with an optional held modifier.
std::string tap(int pass, const char* key, const char* modifier = nullptr) {
  const std::string at = std::to_string(pass), up = std::to_string(pass + 2);
  if (!modifier) return at + " key " + key + " down\n" + up + " key " + key + " up\n";
  const std::string before = std::to_string(pass - 1), after = std::to_string(pass + 3);
  return before + " key " + modifier + " down\n" + at + " key " + key + " down\n" + up + " key " + key + " up\n" +
         after + " key " + modifier + " up\n";
}

}  // namespace

std::string keyboardFlightScript() {
  using P = KeysScriptPasses;
  return "# kovjets /G1 with the keyboard only: take off from Alder, the views, pause, a screenshot\n"
         "# and the end of the flight (one pass is 20 ms: run it with --step-ms 20)\n" +
         tap(50, "B") + tap(60, "8") +
         "200 key KP0 down\n"      // the rudder both ways on the roll
         "210 key KP0 up\n"
         "220 key KPPeriod down\n"
         "230 key KPPeriod up\n"
         "800 key Down down\n"     // rotate at about 85 m/s
         "840 key Down up\n" +
         tap(960, "G") + tap(P::kChase, "F10") + tap(P::kFlyBy, "F9") + tap(P::kCockpit, "F1") +
         // The gun's air-to-ground mode, the step to the rocket pods, then a salvo.
         tap(P::kRocket - 10, "LBracket") + tap(P::kRocket - 5, "LBracket") + tap(P::kRocket, "Space") +
         tap(P::kWeaponCamera, "F11") +
         tap(P::kPause, "P", "LCtrl") +
         tap(P::kResume, "P", "LCtrl") + tap(P::kScreenshot, "PrintScreen") + tap(P::kEndFlight, "Q", "LCtrl");
}

std::string demoEjectScript() {
  return "# kovjets /G1: take off from Alder, climb and eject\n"
         "# (one pass is 20 ms: run it with --step-ms 20)\n" +
         alderTakeoff() +
         "1500 key E down\n"         // eject: three presses within a second
         "1502 key E up\n"
         "1525 key E down\n"
         "1527 key E up\n"
         "1550 key E down\n"
         "1552 key E up\n";
}

}  // namespace inputwriters
