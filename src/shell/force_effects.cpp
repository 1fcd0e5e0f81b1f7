// The sixteen force-feedback effects of CDirectInput. On the own-effects device each effect
// is built here; on any other force-feedback stick the effects come by name from the
// project file "kovorce.ifr". An effect that was created keeps its parameters while the
// device's copy may be unloaded (device memory freed); a start loads it again.
#include <algorithm>
#include <cstdlib>

#include "platform/text.h"
#include "platform/trace.h"
#include "shell/direct_input.h"
#include "shell/force_project.h"

using kov::platform::ForceEffectParams;
using kov::platform::ForceKind;
using Effect = ForceFeedbackEffect;

namespace {

// firstSlot lays the slots out by ownSlots whatever the stick, while slotCount picks one of the
// two counts. otherSlots must therefore not exceed ownSlots, or an effect would run into the slots
// of the next. The ownSlots add up to 24, which _effects has to hold.
struct EffectInfo {
  Effect effect;
  int ownSlots;
  int otherSlots;
  const char* projectName;
  const char* createName;  // the create operation, for the log
  const char* startName;   // the start operation without "Start", for the log
};

// In slot order; the slots of each effect follow those of the effect before it.
constexpr EffectInfo kEffects[kForceFeedbackEffectCount] = {
    {Effect::kAttack, 1, 1, "Attack", "CreateAttackedForce", "AttackedForce"},
    {Effect::kAttackWeak, 1, 1, "AttackWeak", "CreateAttackedWeakForce", "AttackedWeakForce"},
    {Effect::kStallShake, 1, 1, "StallShake", "CreateStallShake", "StallShake"},
    {Effect::kGEffect, 1, 1, "GEffect", "CreateGEffect", "GEffect"},
    {Effect::kOutRunway, 1, 1, "OutRunway", "CreateOutRunway", "OutRunway"},
    {Effect::kVulcan, 1, 1, "Vulcan", "CreateVulcanGun", "VulcanGun"},
    {Effect::kDefa, 1, 1, "Defa", "CreateDefaGun", "DefaGun"},
    {Effect::kBomb, 1, 1, "Bomb", "CreateBombRelease", "BombRelease"},
    {Effect::kLand, 1, 1, "Land", "CreateLanding", "Landing"},
    {Effect::kInjured, 2, 2, "Injured", "CreateInjured", "Injured"},
    {Effect::kMissile, 1, 1, "Missile", "CreateMissileForce", "MissileForce"},
    {Effect::kEvl, 2, 2, "Evl", "CreateEvlLock", "EvlLock"},
    {Effect::kEil, 2, 2, "Eil", "CreateEilLock", "EilLock"},
    {Effect::kBurner, 1, 1, "Burner", "CreateBurner", "Burner"},
    {Effect::kCrash, 2, 2, "Crash", "CreateCrash", "Crash"},
    {Effect::kSpin, 5, 2, "Spin", "CreateSpin", "Spin"},
};

// The enumerator's value is the row number, with no search, so the rows must stand in the order of
// the enumerators.
const EffectInfo& info(Effect e) { return kEffects[static_cast<std::size_t>(e)]; }

// Played at 10000 us a sample, the 45 values last 450000 us, the duration builtInEffect passes
// with them. A changed count needs a changed duration there, and the assertion below makes that
// noticed.
constexpr std::int16_t kBurnerSamples[] = {0,     3800,  3700,  4700,  4700,  5700,  5700,  6700,  6700,
                                           7800,  7800,  7700,  7700,  7700,  7700,  7700,  7700,  7700,
                                           7500,  7600,  7600,  7700,  7700,  7600,  4800,  0,     -4600,
                                           -7400, -1410, -8600, -7300, -5700, -4500, -4300, -2400, -1600,
                                           -700,  -400,  -200,  0,     0,     100,   200,   300,   0};
static_assert(std::size(kBurnerSamples) == 45);

// One zero, 15 values each way and the 29 listed make 60 samples. At 20000 us each they fill the
// 1200000 us builtInEffect gives the effect.
std::vector<std::int16_t> crashSamples() {
  std::vector<std::int16_t> s{0};
  s.insert(s.end(), 15, 10000);
  s.insert(s.end(), 15, -10000);
  for (std::int16_t v : {10000, 10000, 10000, 9600, 9600, 9600, 9600, 9600, 4800, 0, -4600, -9400, -1410, -8600,
                         -7300, -5900, -4500, -4300, -2400, -1600, -900, -400, -200, 0, 0, 100, 200, 300, 0})
    s.push_back(v);
  return s;
}

// Times are in microseconds and directions in hundredths of a degree, so 4500 is 45 degrees.
// Envelope and phase keep their defaults until the caller sets them.
ForceEffectParams periodic(ForceKind kind, std::int32_t duration, std::int32_t period, std::int32_t direction,
                           std::int32_t magnitude) {
  ForceEffectParams p;
  p.kind = kind;
  p.durationUs = duration;
  p.periodUs = period;
  p.direction = direction;
  p.magnitude = magnitude;
  return p;
}

ForceEffectParams fadingSine(std::int32_t period, std::int32_t magnitude) {
  ForceEffectParams p = periodic(ForceKind::kSine, 2000000, period, 9000, magnitude);
  p.attackLevel = 0;
  // The fade is as long as the whole effect, so the wave weakens from its first moment to nothing
  // at its end. With kAttack's period of 300000 us that is between six and seven swings.
  p.fadeUs = 2000000;
  p.fadeLevel = 0;
  return p;
}

// A wall at an angle as one side of a spring: 0 and 18000 hold the Y axis, 9000 and 27000
// the X axis; the stick moves freely for the wall's distance from the centre.
ForceEffectParams wall(int angle) {
  ForceEffectParams p;
  p.kind = ForceKind::kSpring;
  // Axis 1 is Y and axis 0 is X. wall(27000), for example, sets negativeCoefficient[0] and leaves
  // the positive side of X without a spring.
  const std::size_t axis = angle == 0 || angle == 18000 ? 1 : 0;
  if (angle == 0 || angle == 9000) p.positiveCoefficient[axis] = 10000;
  else p.negativeCoefficient[axis] = 10000;
  p.saturation[axis] = 10000;
  p.deadBand[axis] = 1500;
  return p;
}

ForceEffectParams custom(std::int32_t duration, std::int32_t samplePeriod, std::vector<std::int16_t> samples) {
  ForceEffectParams p;
  p.kind = ForceKind::kCustom;
  p.durationUs = duration;
  p.samplePeriodUs = samplePeriod;
  p.samples = std::move(samples);
  return p;
}

// The device's own short jolts and rumbles, made of the effects every stick has. The
// device's jolts of a millisecond are felt as its own built-in impulses; ours last a
// tenth of a second so that a plain constant force is felt at all.
ForceEffectParams jolt(std::int32_t direction, std::int32_t magnitude) {
  ForceEffectParams p;
  p.kind = ForceKind::kConstant;
  p.durationUs = 100000;
  p.direction = direction;
  p.magnitude = magnitude;
  return p;
}

// The entries fill the effect's slots in this order, and their number matches ownSlots in
// kEffects: createEffect drops entries beyond the slots and leaves slots without an entry empty.
std::vector<ForceEffectParams> builtInEffect(Effect e) {
  switch (e) {
    case Effect::kAttack: return {fadingSine(300000, 10000)};
    case Effect::kAttackWeak: return {fadingSine(200000, 7000)};
    case Effect::kStallShake: {
      ForceEffectParams p = periodic(ForceKind::kSine, -1, 125000, 4500, 10000);
      p.attackUs = 3500000;
      p.attackLevel = 0;
      p.fadeUs = 250000;
      p.fadeLevel = 0;
      return {p};
    }
    case Effect::kGEffect: {
      ForceEffectParams p;
      p.kind = ForceKind::kSpring;
      p.positiveCoefficient[1] = p.negativeCoefficient[1] = 10000;
      p.saturation[1] = 10000;
      return {p};
    }
    case Effect::kOutRunway: return {periodic(ForceKind::kSine, -1, 60000, 0, 5000)};
    case Effect::kVulcan: return {periodic(ForceKind::kSquare, -1, 40000, 0, 6000)};
    case Effect::kDefa: return {periodic(ForceKind::kSquare, -1, 80000, 0, 8000)};
    case Effect::kBomb: return {jolt(0, 8000)};
    case Effect::kLand: return {jolt(18000, 10000)};
    case Effect::kMissile: return {jolt(0, 7000)};
    case Effect::kInjured:
      return {periodic(ForceKind::kSquare, -1, 700000, 9000, 10000), periodic(ForceKind::kSine, -1, 300000, 0, 7000)};
    case Effect::kEvl: return {wall(0), wall(18000)};
    case Effect::kEil: return {wall(9000), wall(27000)};
    case Effect::kBurner: return {custom(450000, 10000, {std::begin(kBurnerSamples), std::end(kBurnerSamples)})};
    case Effect::kCrash: {
      // The rumble outlasts the samples by 0.3 seconds, 1.5 against 1.2, and swells over its first
      // 0.2 seconds while the samples are already playing.
      ForceEffectParams rumble = periodic(ForceKind::kSine, 1500000, 60000, 0, 10000);
      rumble.attackUs = 200000;
      rumble.attackLevel = 0;
      return {custom(1200000, 20000, crashSamples()), rumble};
    }
    case Effect::kSpin: {
      std::vector<ForceEffectParams> spin;
      // Five equal waves, 35 degrees apart from 0 to 140, each begin half a swing in because of
      // the phase of 18000.
      for (int direction : {0, 3500, 7000, 10500, 14000}) {
        ForceEffectParams p = periodic(ForceKind::kTriangle, -1, 300000, direction, 10000);
        p.phase = 18000;
        spin.push_back(p);
      }
      return spin;
    }
  }
  return {};
}

// The effect in a kind the device plays: square and triangle waves become sines, a custom
// force a constant force of its strongest sample; nothing when the device has neither.
std::optional<ForceEffectParams> fitted(ForceEffectParams p, const kov::platform::ForceDevice& device) {
  if (device.supports(p.kind)) return p;
  if (p.kind == ForceKind::kSquare || p.kind == ForceKind::kTriangle) p.kind = ForceKind::kSine;
  if (p.kind == ForceKind::kCustom) {
    // The sign is kept, as it carries the direction of the push, and the first of equals wins:
    // kBurnerSamples gives -8600, while crashSamples gives 10000 because its -10000 comes later
    // and is not stronger.
    std::int16_t strongest = 0;
    for (std::int16_t s : p.samples)
      if (std::abs(s) > std::abs(strongest)) strongest = s;
    p.kind = ForceKind::kConstant;
    p.magnitude = strongest;
    p.samples.clear();
  }
  if (device.supports(p.kind)) return p;
  return std::nullopt;
}

}  // namespace

bool CDirectInput::isOwnEffectsDevice(const std::string& productName) {
  // The first 33 characters of its name, in any letter case.
  static constexpr std::string_view kOwnDevice = "Microsoft SideWinder Force Feedback";
  // The compared part ends in "Feedba", so whatever a product name carries after that does not
  // matter.
  return kov::platform::startsWithNoCase(productName, kOwnDevice.substr(0, 33));
}

kov::platform::ForceDevice* CDirectInput::forceDevice() const {
  return _joystick && _forceFeedback ? _joystick->forceFeedback() : nullptr;
}

int CDirectInput::slotCount(Effect effect) const {
  return _ownEffectsDevice ? info(effect).ownSlots : info(effect).otherSlots;
}

// The sum uses ownSlots even on other sticks, so an effect has the same place for either kind of
// device: kInjured starts at 9, kMissile at 11 and kSpin at 19.
int CDirectInput::firstSlot(Effect effect) const {
  int slot = 0;
  for (const EffectInfo& e : kEffects) {
    if (e.effect == effect) return slot;
    slot += e.ownSlots;
  }
  return slot;
}

// An effect exists as long as one slot keeps parameters, even when no handle is left; startSlot
// can then load it without building it anew.
bool CDirectInput::effectExists(Effect effect) const {
  const int first = firstSlot(effect);
  for (int i = 0; i < slotCount(effect); ++i)
    if (_effects[static_cast<std::size_t>(first + i)].params) return true;
  return false;
}

void CDirectInput::createEffect(Effect effect) {
  kov::platform::ForceDevice* device = forceDevice();
  if (!device) return;
  const EffectInfo& e = info(effect);
  std::vector<ForceEffectParams> made;
  if (_ownEffectsDevice) made = builtInEffect(effect);
  else if (_project) made = _project->effects(e.projectName);
  else return;
  if (made.empty()) {
    kov::platform::traceFormat("%s() -- FAILED : no effect of that name in kovorce.ifr", e.createName);
    return;
  }
  const int first = firstSlot(effect);
  bool any = false;
  for (int i = 0; i < slotCount(effect); ++i) {
    EffectSlot& slot = _effects[static_cast<std::size_t>(first + i)];
    // The old device copy goes first: clearing the slot loses the handle, and with it the way to
    // free that device memory.
    if (slot.handle >= 0) device->destroyEffect(slot.handle);
    slot = EffectSlot{};
    // A project with one effect for two slots leaves the second empty, and start and stop pass
    // over it. Project entries beyond slotCount are ignored.
    if (static_cast<std::size_t>(i) >= made.size()) continue;
    const std::optional<ForceEffectParams> params = fitted(made[static_cast<std::size_t>(i)], *device);
    const int handle = params ? device->createEffect(*params) : -1;
    if (handle < 0) {
      kov::platform::traceFormat("%s() -- FAILED : the device cannot play the effect", e.createName);
      continue;
    }
    // The fitted parameters are kept, so that a reload in startSlot hands the device a kind it has
    // accepted before.
    slot.params = params;
    slot.handle = handle;
    any = true;
  }
  if (!_ownEffectsDevice && any) _downloaded[static_cast<std::size_t>(effect)] = true;
}

void CDirectInput::CreateAttackedForce() { createEffect(Effect::kAttack); }
void CDirectInput::CreateAttackedWeakForce() { createEffect(Effect::kAttackWeak); }
void CDirectInput::CreateStallShake() { createEffect(Effect::kStallShake); }
void CDirectInput::CreateGEffect() { createEffect(Effect::kGEffect); }
void CDirectInput::CreateOutRunway() { createEffect(Effect::kOutRunway); }
void CDirectInput::CreateVulcanGun() { createEffect(Effect::kVulcan); }
void CDirectInput::CreateDefaGun() { createEffect(Effect::kDefa); }
void CDirectInput::CreateBombRelease() { createEffect(Effect::kBomb); }
void CDirectInput::CreateLanding() { createEffect(Effect::kLand); }
void CDirectInput::CreateInjured() { createEffect(Effect::kInjured); }
void CDirectInput::CreateMissileForce() { createEffect(Effect::kMissile); }
void CDirectInput::CreateEvlLock() { createEffect(Effect::kEvl); }
void CDirectInput::CreateEilLock() { createEffect(Effect::kEil); }
void CDirectInput::CreateBurner() { createEffect(Effect::kBurner); }
void CDirectInput::CreateCrash() { createEffect(Effect::kCrash); }
void CDirectInput::CreateSpin() { createEffect(Effect::kSpin); }

int CDirectInput::createAllEffects() {
  _downloaded.fill(false);
  // On other sticks nothing is made ahead; startEffect creates an effect that does not exist yet.
  if (!_ownEffectsDevice || !forceDevice()) return 0;
  // This order differs from the slots and decides who gets device memory first when it is short.
  // An effect that found no room has no parameters, so startEffect creates it later.
  static constexpr Effect kOrder[] = {Effect::kVulcan,  Effect::kMissile,    Effect::kBomb,      Effect::kBurner,
                                      Effect::kStallShake, Effect::kAttack,  Effect::kAttackWeak, Effect::kOutRunway,
                                      Effect::kCrash,   Effect::kSpin,       Effect::kLand,      Effect::kInjured,
                                      Effect::kGEffect, Effect::kDefa,       Effect::kEvl,       Effect::kEil};
  for (Effect e : kOrder) createEffect(e);
  // Only kEil, the last in the order, is looked at, and one of its two walls is enough for 1.
  return effectExists(Effect::kEil) ? 1 : 0;
}

bool CDirectInput::startSlot(int index) {
  kov::platform::ForceDevice* device = forceDevice();
  EffectSlot& slot = _effects[static_cast<std::size_t>(index)];
  if (!device || !slot.params) return false;
  if (slot.handle < 0) slot.handle = device->createEffect(*slot.params);  // load it again
  return slot.handle >= 0 && device->startEffect(slot.handle, 1);
}

void CDirectInput::startEffect(Effect effect) {
  if (!forceDevice()) return;
  // Unloading before creating frees device memory for the new effect. The others lose their
  // handles, which ends their playing, but keep their parameters and load again at their next
  // start.
  if (!effectExists(effect)) {
    unloadAllEffects();
    createEffect(effect);
    // Without a project file (or without the name in it) nothing plays.
    if (!effectExists(effect)) return;
  }
  // Set here because unloadAllEffects clears the flags and startSlot reloads an effect without
  // touching them. For own effects the flag stays false.
  _downloaded[static_cast<std::size_t>(effect)] = !_ownEffectsDevice;
  const int first = firstSlot(effect);
  for (int i = 0; i < slotCount(effect); ++i) {
    const int index = first + i;
    if (!_effects[static_cast<std::size_t>(index)].params) continue;
    if (startSlot(index)) continue;
    // Device memory may be full: free it all and try once more.
    kov::platform::traceFormat("Start %s -- FAILED : the device did not start it", info(effect).startName);
    unloadAllEffects();
    startSlot(index);
  }
}

// Without a device nothing can be playing, so this counts as stopped, as does a slot without a
// handle. After a failure the remaining slots are still tried.
bool CDirectInput::stopEffect(Effect effect) {
  kov::platform::ForceDevice* device = forceDevice();
  if (!device) return true;
  bool stopped = true;
  const int first = firstSlot(effect);
  for (int i = 0; i < slotCount(effect); ++i) {
    const EffectSlot& slot = _effects[static_cast<std::size_t>(first + i)];
    if (slot.handle >= 0 && !device->stopEffect(slot.handle)) stopped = false;
  }
  return stopped;
}

// After the reset come automatic centring, full gain and the built-in effects again. Parameters
// survive an early return, so a later start can still load the effects. On other sticks
// createAllEffects only clears the flags.
int CDirectInput::StopAllEffects() {
  kov::platform::ForceDevice* device = forceDevice();
  if (!device) return 1;
  const bool reset = device->reset();
  if (!reset) kov::platform::traceMessage("StopAllEffects() -- FAILED : the device did not reset");
  // The reset forgot every effect on the device.
  for (EffectSlot& slot : _effects) slot.handle = -1;
  if (!device->setAutoCentre(true)) {
    kov::platform::traceMessage("StopAllEffects() -- FAILED -- SetProperty(DIPROP_AUTOCENTER) FAILED\n");
    return 0;
  }
  if (!device->setGain(10000)) {
    kov::platform::traceMessage("StopAllEffects() -- FAILED -- SetProperty(DIPROP_FFGAIN) FAILED\n");
    return 0;
  }
  createAllEffects();
  return reset ? 1 : 0;
}

// Unlike createEffect this keeps the parameters, which is what lets startSlot load an effect
// again. With a joystick but no force device the handles are forgotten without a call to the
// device.
int CDirectInput::unloadAllEffects() {
  if (!_joystick) return 0;
  _downloaded.fill(false);
  kov::platform::ForceDevice* device = forceDevice();
  for (EffectSlot& slot : _effects) {
    if (slot.handle >= 0 && device) device->destroyEffect(slot.handle);
    slot.handle = -1;
  }
  return 1;
}
