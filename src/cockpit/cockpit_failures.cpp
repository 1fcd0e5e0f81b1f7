/*
 * Keeps an aircraft's failure bits and turns hits into failures the pilot sees and hears. A hit
 * reaches onHit, which lets pickFailure draw a code from the damage and hands it to applyFailure;
 * that sets bits, disables the systems concerned and raises text, lights and sounds. One failure
 * code serves as both bit number in the flags and row number in the table of consequences. Changed
 * flags reach the display record at the next update(). In a network game only the side with
 * authority over the aircraft draws its failures, and applyFailure then sends them out.
 */
#include "cockpit/cockpit_failures.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "cockpit/cockpit_gauges.h"
#include "cockpit/mcockpit.h"
#include "cockpit/sensor_base.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "platform/random.h"

namespace {

int draw() { return kov::platform::randomNext(); }

bool networked() { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }

// A row's place is its DamageText value, because textIndex() turns that enumerator straight into
// an index here. Inserting or moving a row without the same change in the enumeration shows the
// wrong text.
struct DamageTextRow {
  const char* key;
  const char* text;
};

// The keys as the settings file spells them; the defaults keep their trailing blanks.
constexpr DamageTextRow kDamageTextRows[kDamageTexts] = {
    {"ECMon", "ECM on"},
    {"ECMoff", "ECM off"},
    {"RWRdamage", "RWR damage"},
    {"Radardamage", "Radar damage"},
    {"Gundamage", "Gun damage"},
    {"ECMdamage", "ECM damage"},
    {"WeaponSystemsDamage", "Weapon systems damage"},
    {"MainGeneratorFailure", "Main generator failure "},
    {"TotalGeneratorFailure", "Total generator failure"},
    {"LeftEngineOnFire", "Left engine on fire - use extinguisher "},
    {"EngineOnFire", "Engine on fire - use extinguisher "},
    {"RightEngineOnFire", "Right engine on fire - use extinguisher "},
    {"FlapsDamage", "Flaps damage"},
    {"InstumentsDamage", "Instruments damage"},
    {"HudDamage", "Hud damage"},
    {"AirBrakesDamage", "Air brakes damage"},
    {"GearDamage", "Gear damage"},
    {"LeftAfterBurnerDamage", "Left after burner damage "},
    {"AfterBurnerDamage", "After burner damage"},
    {"RightAfterBurnerDamage", "Right after burner damage"},
    {"FuelLeak", "Fuel leak - reduce throttle  "},
    {"TotalFlightControl", "Total flight control "},
    {"HydraulicControl", "Hydraulic control"},
    {"Leftenginecutout", "Left engine cut out - restart throttle"},
    {"Enginecutout", "Engine cut out - restart throttle"},
    {"Rightenginecutout", "Right engine cut out - restart throttle"},
    {"LeftEnginePermanentDamage", "Left engine permanent damage"},
    {"EnginePermanentDamage", "Engine permanent damage"},
    {"RightEnginePermanentDamage", "Right engine permanent damage"},
    {"RandomMalfunctionsDamage", "Random malfunctions damage"},
    {"SafetyOff", "Safety Off"},
    {"SafetyOn", "Safety On"},
};

struct DamageTexts {
  std::array<std::string, kDamageTexts> values;
  std::array<const char*, kDamageTexts> pointers{};
  void load() {
    for (int i = 0; i < kDamageTexts; ++i) {
      const DamageTextRow& row = kDamageTextRows[i];
      // The reader trims what it returns: a missing key gives the default as it stands,
      // trailing blanks and all.
      constexpr std::string_view kMissing = "\x01";
      // The sentinel tells a missing key from a found one. Without it the default would have to
      // pass through the reader, and "Main generator failure " would lose its last blank.
      std::string value = getProfileStdString("DamageLocalization", row.key, kMissing);
      values[static_cast<std::size_t>(i)] = value == kMissing ? std::string(row.text) : std::move(value);
      pointers[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)].c_str();
    }
  }
};

DamageTexts& damageTexts() {
  static DamageTexts texts = [] {
    DamageTexts t;
    t.load();
    return t;
  }();
  return texts;
}

// What applying a failure does beyond its own bit: the text on a single-engine and on a
// twin-engine aircraft (none: no text), the further bits, and the voice call.
struct FailureRow {
  int single;
  int twin;
  // Further bits to set, filled up with zeros. applyFailure skips a zero, so bit 0 cannot be asked
  // for here.
  std::array<int, 6> bits;
  int voice;
};

// Negative because 0 is a usable index: text 0 is the "ECM on" row.
constexpr int kNoText = -1;
constexpr int kNoVoice = -1;
constexpr int textIndex(DamageText t) { return static_cast<int>(t); }

using DT = DamageText;
// The listed bits are only set; the switch cases of those codes do not run. Row 21, the total
// generator failure, marks radar (15), weapons (20), warning receiver (14), ECM (1), instruments
// (11) and HUD (12), so its own case in applyFailure has to switch off the systems itself. A
// change to a bit list may therefore need a matching change there.
constexpr FailureRow kFailureRows[FailureFlags::kLastCode + 1] = {
    {kNoText, kNoText, {}, kNoVoice},
    {textIndex(DT::kEcmDamage), textIndex(DT::kEcmDamage), {}, kNoVoice},
    {textIndex(DT::kEngineCutout), textIndex(DT::kLeftEngineCutout), {8}, 5},
    {textIndex(DT::kEngineCutout), textIndex(DT::kRightEngineCutout), {9}, 5},
    {textIndex(DT::kFlapsDamage), textIndex(DT::kFlapsDamage), {}, kNoVoice},
    {textIndex(DT::kAirBrakesDamage), textIndex(DT::kAirBrakesDamage), {}, kNoVoice},
    {kNoText, kNoText, {}, kNoVoice},
    {textIndex(DT::kGearDamage), textIndex(DT::kGearDamage), {}, kNoVoice},
    {textIndex(DT::kAfterBurnerDamage), textIndex(DT::kLeftAfterBurnerDamage), {}, kNoVoice},
    {textIndex(DT::kAfterBurnerDamage), textIndex(DT::kRightAfterBurnerDamage), {}, kNoVoice},
    {textIndex(DT::kFuelLeak), textIndex(DT::kFuelLeak), {}, kNoVoice},
    {textIndex(DT::kInstrumentsDamage), textIndex(DT::kInstrumentsDamage), {}, kNoVoice},
    {textIndex(DT::kHudDamage), textIndex(DT::kHudDamage), {}, kNoVoice},
    {textIndex(DT::kGunDamage), textIndex(DT::kGunDamage), {}, kNoVoice},
    {textIndex(DT::kRwrDamage), textIndex(DT::kRwrDamage), {}, kNoVoice},
    {textIndex(DT::kRadarDamage), textIndex(DT::kRadarDamage), {}, kNoVoice},
    {textIndex(DT::kEngineOnFire), textIndex(DT::kLeftEngineOnFire), {8}, 4},
    {textIndex(DT::kEngineOnFire), textIndex(DT::kRightEngineOnFire), {9}, 4},
    {textIndex(DT::kHydraulicControl), textIndex(DT::kHydraulicControl), {}, kNoVoice},
    {textIndex(DT::kMainGeneratorFailure), textIndex(DT::kMainGeneratorFailure), {15, 14}, kNoVoice},
    {textIndex(DT::kWeaponSystemsDamage), textIndex(DT::kWeaponSystemsDamage), {}, kNoVoice},
    {textIndex(DT::kTotalGeneratorFailure), textIndex(DT::kTotalGeneratorFailure), {15, 20, 14, 1, 11, 12}, kNoVoice},
    {textIndex(DT::kEnginePermanentDamage), textIndex(DT::kLeftEnginePermanentDamage), {8}, 5},
    {textIndex(DT::kEnginePermanentDamage), textIndex(DT::kRightEnginePermanentDamage), {9}, 5},
    {textIndex(DT::kTotalFlightControl), textIndex(DT::kTotalFlightControl), {}, kNoVoice},
};

// The sounds: the hit of a weapon and of a gun round, the generator's loss, the failure
// warning and its voice call.
constexpr int kHitSounds = 16;
constexpr int kWeaponHit = 2;
constexpr int kGunHit = 3;
constexpr int kGeneratorSound = 1;
constexpr int kWarnings = 24;
constexpr int kFailureWarning = 1;
constexpr int kVoice = 44;
constexpr int kFailureCall = 6;
// The hitter type code that onHit treats as a gun round: a rate-limited sound and no jolt.
constexpr std::int32_t kGunRound = 565;
constexpr std::int32_t kHitJolt = 13;
// The option word that turns the player's failures off.
constexpr int kNoFailuresOption = 7;

}  // namespace

const char* damageTextKey(int i) { return i >= 0 && i < kDamageTexts ? kDamageTextRows[i].key : nullptr; }

// Gives the address of the table's slot, not the text itself. A reload rewrites the slot in place,
// so a held address leads to the new wording. Null for an index outside the table.
const char* const* damageText(int i) {
  if (i < 0 || i >= kDamageTexts) return nullptr;
  return &damageTexts().pointers[static_cast<std::size_t>(i)];
}

void reloadDamageTexts() { damageTexts().load(); }

// ---- the flags ----

void FailureFlags::reset() {
  _bits.fill(0);
  setState(kReset);
}

// Returns 1 whenever a change was pending, even if there is no display record to receive it. One
// bit is handed over twice, since the record also keeps it in a field of its own.
std::int32_t FailureFlags::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setFailureFlags(_bits.data());
    cockpitDisplayDataPtr->setFailureFlag12(_bits[kDisplayCopied]);
  }
  return 1;
}

// An index out of range changes nothing and gives false. Setting a bit that is already set still
// counts as a change and causes another copy to the display.
bool FailureFlags::set(int bit) {
  if (bit < 0 || bit >= kFlags) return false;
  _bits[static_cast<std::size_t>(bit)] = 1;
  setChanged();
  return true;
}

bool FailureFlags::clear(int bit) {
  if (bit < 0 || bit >= kFlags) return false;
  _bits[static_cast<std::size_t>(bit)] = 0;
  setChanged();
  return true;
}

// Tells whether this aircraft can suffer the failure at all; whether it already has it is mostly
// left to the caller. With no cockpit the aircraft counts as a single-engine one that is not the
// player's, so right-engine, player-only and ECM failures are refused.
bool FailureFlags::isApplicable(int code) const {
  MCockpit* own = cockpit();
  const bool twin = own && own->twinEngine();
  const bool rightEngine = code == kRightAfterburner || code == kRightEngineCutout || code == kRightEngineDamage ||
                           code == kRightEngineFire;
  if (!twin && rightEngine) return false;
  const bool playerOnly = code == kRightEngineCutout || code == kEngineCutout || code == kGear || code == kAirBrakes;
  if (playerOnly && !(own && own->isPlayerAircraft())) return false;
  switch (code) {
    case kEcm: return own && own->sms().hasEcm();
    // Refused even on a twin, so pickFailure can never return it; applyFailure still accepts the
    // code from a caller that names it directly.
    case kRightEngineCutout: return false;
    case kEngineCutout:
      return _engineCutoutDrawn == 0 && !isSet(kRightAfterburner) && !isSet(kRightEngineDamage) &&
             !isSet(kRightEngineFire);
    default: return true;
  }
}

// Draws up to ten times until a code is found and returns 0 for no failure. It sets no failure bit
// itself, that being applyFailure's work. The test is written as a negation so that a NaN damage
// is turned away along with zero and negative values.
int FailureFlags::pickFailure(float damage) {
  if (!(damage > 0.0f)) return 0;
  constexpr int kAttempts = 10;
  constexpr int kBandAttempts = 8;
  constexpr int kLowestMoving = 2;
  constexpr int kHighestMoving = 22;
  int candidate = 0;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // The first eight attempts keep to a band chosen by damage: below 0.33 codes 0 to 5, between
    // 0.33 and 0.66 codes 5 to 13, from 0.66 up codes 13 to 24. A draw of 20 gives 20 % 9 + 5 = 7
    // at damage 0.5 and 20 % 12 + 13 = 21 at 0.8.
    if (attempt <= kBandAttempts) {
      const int r = draw();
      if (damage < 0.33f) candidate = r % 6;
      else if (damage > 0.33f && damage < 0.66f) candidate = r % 9 + 5;
      else candidate = r % 12 + 13;
    } else {
      // The last two attempts ignore the damage and take any code from 0 to 23, for when the band
      // has little left to fail.
      candidate = draw() % kLastCode;
    }
    if (candidate == kEngineCutout || candidate == kRightEngineCutout) _engineCutoutDrawn = 1;
    if (candidate > 0 && (isSet(candidate) || !isApplicable(candidate))) {
      // A code that is already set or not applicable is replaced by a neighbour, walking one way
      // only. On a single-engine aircraft with 15 and 16 set, a draw of 15 stepping up passes 16
      // (set) and 17 (right engine) and stops at 18 if that is free. The walk ends on leaving 2 to
      // 22, so it may finish on 1 or 23; a draw of 1, 23 or 24 does not move.
      const int step = draw() % 2 != 0 ? 1 : -1;
      const auto moving = [&] { return candidate >= kLowestMoving && candidate <= kHighestMoving; };
      if (moving()) {
        candidate += step;
        while (moving() && (!isApplicable(candidate) || isSet(candidate))) candidate += step;
      }
    }
    setChanged();
    // A set code becomes 0 and leads to another attempt. One that is unset but not applicable,
    // such as 1 without an ECM, ends the loop instead, and the return below turns it into no
    // failure.
    if (isSet(candidate)) candidate = 0;
    if (candidate != 0) break;
  }
  return isApplicable(candidate) ? candidate : 0;
}

// ---- the cockpit's hits and failures ----

bool MCockpit::localAuthority() const {
  // With no link or no owner there is nobody else to decide, so the cockpit counts as local.
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return !link || !_owner || link->localAuthority(*_owner);
}

std::uint32_t MCockpit::playSound(int category, int index) {
  // Tested before the casts, which would turn -1 into a huge unsigned key.
  if (category < 0 || index < 0) return 0;
  return playSound(SoundKey{static_cast<std::uint32_t>(category), static_cast<std::uint32_t>(index), 0});
}

void MCockpit::onHit(float damage, std::uint32_t hitterKey, std::int32_t hitterTypeCode) {
  ++_hits;
  const SimTime now = currentSimTime();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  // Jolt and hit sounds are for the player's aircraft and a known hitter; a hit with key 0 skips
  // them but can still cause a failure below.
  if (hitterKey != 0 && isPlayerAircraft()) {
    if (hitterTypeCode != kGunRound) {
      const int r1 = draw();
      // The jolt is the rise in damage since the last hit that was not a gun round, or a random 0
      // to 1 if there was no rise. An even r1 flips its sign, then it is doubled and held to
      // -1..1: from 0.2 to 0.5 gives 0.6 or -0.6, while a rise of 0.7 is cut to 1.
      float jolt = damage > _damageAccumulator ? damage - _damageAccumulator
                                               : static_cast<float>(draw()) / static_cast<float>(kov::platform::kRandMax);
      if (r1 % 2 == 0) jolt = -jolt;
      jolt = std::clamp(2.0f * jolt, -1.0f, 1.0f);
      MotionInput in;
      in.type = kHitJolt;
      in.time = now;
      in.value1 = jolt;
      link->motionInput(*_owner, in);
      _damageAccumulator = damage;
      playSound(kHitSounds, kWeaponHit);
    } else if (_hitTimer.due(now)) {
      playSound(kHitSounds, kGunHit);
    }
  }
  // In a network game the aircraft's owner decides its failures and tells the others.
  if (networked() && !(netGameActive && localAuthority())) return;
  // Damage of 1 or more draws no failure here.
  if (damage > 0.0f && damage < 1.0f)
    if (const int code = _failures.pickFailure(damage)) applyFailure(code);
}

void MCockpit::applyFailure(int code) {
  const bool player = isPlayerAircraft();
  const bool optionsApply = !(networked() && preferencesApply == 0);
  // Leaves before anything is sent or set, so a failure the player has switched off has no trace.
  // In a network session with preferencesApply at 0 the option is ignored.
  if (player && optionsApply && SimPreferences::instance().word(kNoFailuresOption) != 0) return;
  const bool authority = localAuthority();
  const bool showText = player && (!netGameActive || authority);
  if (netGameActive && authority) {
    SensorWorld* world = sensorWorld();
    CockpitFailureMessage message(world && _owner ? world->key(*_owner) : 0, code);
    const SimTime now = currentSimTime();
    sendNetMessage(&message, &now);
  }
  // Guards the table index below.
  if (code < FailureFlags::kFirstCode || code > FailureFlags::kLastCode) return;
  const FailureRow& row = kFailureRows[code];
  for (int bit : row.bits)
    if (bit) _failures.set(bit);
  switch (code) {
    case FailureFlags::kEcm:
      _lights.turnOff(IndicatorLights::kEcm);
      _sms.setEcmFailed();
      break;
    case FailureFlags::kAutopilot:
      // With the autopilot light off there is nothing to disengage, and only the bit and the
      // general warning remain.
      if (_lights.light(IndicatorLights::kAutopilot)) {
        _lights.turnOff(IndicatorLights::kAutopilot);
        _autopilotState = 0;
        if (CockpitAircraft* link = UpLink<CockpitAircraft>::get(); link && _owner) {
          MotionInput in;
          in.type = MI_AUTOPILOT;
          in.time = currentSimTime();
          link->motionInput(*_owner, in);
        }
      }
      break;
    case FailureFlags::kGear:
      // Shows the three gear legs as in transit, neither up nor down.
      for (int leg = 0; leg < 3; ++leg) _specialIndicators.setPosition(leg, SpecialIndicators::kMoving);
      break;
    case FailureFlags::kGun: _sms.setGunFailed(); break;
    case FailureFlags::kRwr:
      _contacts.clearAll();
      _lights.turnOff(IndicatorLights::kWeaponThreat);
      _lights.turnOff(IndicatorLights::kOtherThreat);
      stopMissileWarning();
      break;
    case FailureFlags::kRadar: _sensors.switchOff(); break;
    case FailureFlags::kEngineFire: _lights.turnOn(IndicatorLights::kEngine1Fire, 0.0); break;
    case FailureFlags::kRightEngineFire: _lights.turnOn(IndicatorLights::kEngine2Fire, 0.0); break;
    case FailureFlags::kMainGenerator:
    case FailureFlags::kTotalGenerator:
      _sensors.switchOff();
      // Both generator failures take the radar and the warning receiver; only the total one also
      // takes weapons and ECM.
      if (code == FailureFlags::kTotalGenerator) {
        _sms.setWeaponsFailed();
        _sms.setEcmFailed();
      }
      _contacts.clearAll();
      // The warning receiver is gone with the power: its missile warning stops with it, as
      // no later missile event reaches it any more.
      stopMissileWarning();
      playSound(kHitSounds, kGeneratorSound);
      break;
    case FailureFlags::kWeapons: _sms.setWeaponsFailed(); break;
    default: break;
  }
  if (_bettyCalls && row.voice != kNoVoice) playSound(kVoice, row.voice);
  // Testing the single-engine text is enough, because each row has either both texts or neither.
  if (showText && row.single != kNoText) postCockpitMessage(damageText(_twinEngine ? row.twin : row.single));
  _failures.set(code);
  _lights.turnOnMasterCaution();
  // An engine fire with voice calls on thus asks for two calls, its own (4) and then the general
  // one (6); with calls off the warning sound stands in for both.
  if (_bettyCalls) playSound(kVoice, kFailureCall);
  else playSound(kWarnings, kFailureWarning);
}
