/*
 * Follows a cockpit failure from its cause to its effects. A hit goes through onHit, which jolts
 * the aircraft and has a failure drawn by damage; applyFailure then sets the failure's bit with
 * those that depend on it, lights lamps, shows a text, plays sounds and disables the system
 * concerned. The tests drive this through an MCockpit from start() and read the results from the
 * fixture's recorded inputs, sounds, texts and network messages. Random draws are scripted, so the
 * order in which the code consumes them matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "net/aircraft_messages.h"
#include "panel_fixture.h"

namespace {

using FF = FailureFlags;
// Aircraft models: single engine without voice warnings, twin engine with them.
constexpr std::int32_t kSingle = 130;
constexpr std::int32_t kTwin = 110;

using FailureTest = PanelTest;

TEST_F(FailureTest, BitsAndTextsOutsideTheirRangesAreRefused) {
  FailureFlags flags;
  EXPECT_TRUE(flags.set(24));
  EXPECT_TRUE(flags.isSet(24));
  EXPECT_TRUE(flags.clear(24));
  // Bits run from 0 to 24, so 25 is the first one refused. A bad index is reported by the return
  // value and changes nothing.
  for (int bad : {-1, 25, 1000}) {
    EXPECT_FALSE(flags.set(bad)) << bad;
    EXPECT_FALSE(flags.clear(bad)) << bad;
    EXPECT_FALSE(flags.isSet(bad)) << bad;
  }
  EXPECT_EQ(damageText(-1), nullptr);
  EXPECT_EQ(damageText(kDamageTexts), nullptr);
  EXPECT_EQ(damageTextKey(kDamageTexts), nullptr);
  // damageText returns a pointer to the text pointer, so the ASSERT must end the test before the
  // next line dereferences a null.
  ASSERT_NE(damageText(DamageText::kFuelLeak), nullptr);
  EXPECT_STREQ(*damageText(DamageText::kFuelLeak), "Fuel leak - reduce throttle  ") << "trailing blanks stay";
  EXPECT_STREQ(damageTextKey(static_cast<int>(DamageText::kInstrumentsDamage)), "InstumentsDamage");
  EXPECT_STREQ(*damageText(DamageText::kSafetyOn), "Safety On");

  MCockpit& cp = start();
  // Here 0 is refused as well, although it lies inside the bit range: as a failure code it means
  // that there is none, as in the result of pickFailure.
  for (int code : {0, 25, -3}) cp.applyFailure(code);
  for (int bit = 0; bit < FF::kFlags; ++bit) EXPECT_FALSE(cp.failures().isSet(bit)) << bit;
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kMasterCaution));
}

TEST_F(FailureTest, Applicability) {
  struct Case {
    const char* what;
    int code;
    std::int32_t model;
    bool player;
    bool ecm;
    int presetBit;
    bool applicable;
  };
  // A presetBit of 0 means that no failure is set beforehand. The rows pair up to isolate one
  // condition each: code 17 is refused on the single engine and accepted on the twin, and code 2
  // is accepted on the twin until bit 17 or 23 is set.
  const Case cases[] = {
      {"right engine fire, single engine", 17, kSingle, true, false, 0, false},
      {"right engine fire, twin", 17, kTwin, true, false, 0, true},
      {"right afterburner, single", 9, kSingle, true, false, 0, false},
      {"gear of an AI aircraft", 7, kSingle, false, false, 0, false},
      {"air brakes of an AI aircraft", 5, kSingle, false, false, 0, false},
      {"gear of the player", 7, kSingle, true, false, 0, true},
      {"ECM without a pod", 1, kSingle, true, false, 0, false},
      {"ECM with a pod", 1, kSingle, true, true, 0, true},
      {"right engine cut-out, never", 3, kTwin, true, false, 0, false},
      {"engine cut-out", 2, kTwin, true, false, 0, true},
      {"engine cut-out while the right engine burns", 2, kTwin, true, false, 17, false},
      {"engine cut-out with right engine damage", 2, kTwin, true, false, 23, false},
      {"hydraulics of an AI aircraft", 18, kSingle, false, false, 0, true},
  };
  for (const Case& c : cases) {
    aircraft.player = c.player;
    MCockpit& cp = start(c.model);
    // The pod has to be on a station before the question is asked, because code 1 depends on what
    // the aircraft carries.
    if (c.ecm) {
      ASSERT_TRUE(cp.sms().armStation(storesRecord(700, "ECM POD", 1), 3));
    }
    if (c.presetBit) cp.failures().set(c.presetBit);
    EXPECT_EQ(cp.failures().isApplicable(c.code), c.applicable) << c.what;
  }
}

// A draw is added to the start of its band, and a second draw gives the direction when that code
// cannot be used: odd moves up, even moves down. At damage 0.7 the draws 4 and 1 give 13 + 4 = 17,
// which a single engine rules out, and then 18. At 0.1 with flaps already failed, 4 and 0 move
// down past 3, which is never applicable, and end on 2. Running out of codes at the bottom gives
// 0, no failure.
TEST_F(FailureTest, RandomPicksFollowTheDamageBandAndMoveOffUnusableCodes) {
  struct Case {
    const char* what;
    float damage;
    std::vector<int> draws;
    std::int32_t model;
    bool player;
    std::vector<int> preset;
    int picked;
  };
  const Case cases[] = {
      {"no damage", 0.0f, {4}, kSingle, true, {}, 0},
      {"low band: 4 is flaps", 0.1f, {4}, kSingle, true, {}, 4},
      {"middle band starts at 5", 0.5f, {0}, kSingle, true, {}, 5},
      {"middle band, AI: air brakes move up on an odd draw", 0.5f, {0, 1}, kSingle, false, {}, 6},
      {"0.33 itself belongs to the high band", 0.33f, {0}, kSingle, true, {}, 13},
      {"high band: 17 on a single engine moves up to 18", 0.7f, {4, 1}, kSingle, true, {}, 18},
      {"a drawn 2 is never used: moving down ends on 1 (no ECM)", 0.1f, {2, 0}, kTwin, true, {}, 0},
      {"flaps already failed: moving down through 3 onto 2", 0.1f, {4, 0}, kTwin, true, {4}, 2},
      {"but not onto 2 while the right engine burns", 0.1f, {4, 0}, kTwin, true, {4, 17}, 0},
      {"a set candidate that cannot move tries again", 0.7f, {11, 0, 12, 0}, kSingle, true, {24}, 13},
  };
  for (const Case& c : cases) {
    aircraft.player = c.player;
    MCockpit& cp = start(c.model);
    // Preset bits go in before the pick, since a failure that is already set is not picked again.
    for (int bit : c.preset) cp.failures().set(bit);
    kov::platform::ScriptedRandom random(c.draws);
    kov::platform::setRandomSource(&random);
    EXPECT_EQ(cp.failures().pickFailure(c.damage), c.picked) << c.what;
    // The scripted source lives for one pass of the loop only, so the global pointer is cleared
    // before the object is destroyed.
    kov::platform::setRandomSource(nullptr);
  }
}

TEST_F(FailureTest, AppliedFailuresSetTheirBitsLampsAndTexts) {
  struct Case {
    const char* what;
    int code;
    std::int32_t model;
    std::vector<int> bits;
    std::vector<int> lamps;
    const char* text;
  };
  // The first bit is the failure itself and the rest follow from it. Main generator failure 19
  // brings 15 and 14; total failure 21 brings both of these and also 20, 1, 11 and 12, but not 19.
  // Lamp 0, the master caution, is lit in each row, and a null text means that no message may
  // appear.
  const Case cases[] = {
      {"right engine fire on a single engine", 17, kSingle, {17, 9}, {0, 2}, "Engine on fire - use extinguisher"},
      {"left engine fire on a twin", 16, kTwin, {16, 8}, {0, 1}, "Left engine on fire - use extinguisher"},
      {"right engine cut-out on a twin", 3, kTwin, {3, 9}, {0}, "Right engine cut out - restart throttle"},
      {"total generator", 21, kSingle, {21, 15, 20, 14, 1, 11, 12}, {0}, "Total generator failure"},
      {"main generator", 19, kSingle, {19, 15, 14}, {0}, "Main generator failure"},
      {"autopilot: no text", 6, kSingle, {6}, {0}, nullptr},
  };
  for (const Case& c : cases) {
    MCockpit& cp = start(c.model);
    // Messages from the start or from the previous row would spoil the count of exactly one text.
    messages = CockpitMessageList{};
    // The lamps the start lit (in the air: the autopilot; the gear is down).
    cp.lights().turnOff(IndicatorLights::kAutopilot);
    cp.lights().turnOff(IndicatorLights::kGearDown);
    cp.applyFailure(c.code);
    // Every bit is compared both ways, so a bit set without being listed fails the test as much as
    // a missing one. The lamps are checked in the same manner.
    for (int bit = 0; bit < FF::kFlags; ++bit)
      EXPECT_EQ(cp.failures().isSet(bit), std::count(c.bits.begin(), c.bits.end(), bit) != 0) << c.what << " " << bit;
    for (int lamp = 0; lamp < IndicatorLights::kLamps; ++lamp)
      EXPECT_EQ(cp.lights().isOn(lamp), std::count(c.lamps.begin(), c.lamps.end(), lamp) != 0) << c.what << " " << lamp;
    const std::vector<std::string> shown = texts();
    if (c.text) {
      ASSERT_EQ(shown.size(), 1u) << c.what;
      // rfind from position 0 tests for a prefix, so blanks at the end of the stored text do not
      // matter.
      EXPECT_EQ(shown[0].rfind(c.text, 0), 0u) << c.what << ": " << shown[0];
    } else {
      EXPECT_TRUE(shown.empty()) << c.what;
    }
    // The flags and lamps reach the display record through update(), so it must run before the
    // record is read.
    cp.update();
    EXPECT_EQ(cockpitDisplayDataPtr->_failureFlags[static_cast<std::size_t>(c.code)], 1) << c.what;
    EXPECT_EQ(cockpitDisplayDataPtr->_lights[0], 1) << c.what;
  }
}

TEST_F(FailureTest, FailuresReachTheWeaponsSensorsAndFlightModel) {
  MCockpit& cp = start();
  ASSERT_TRUE(cp.sms().armStation(storesRecord(565, "20 MM", 100), 9));
  ASSERT_TRUE(cp.sms().armStation(storesRecord(700, "ECM POD", 1), 3));
  // The jammer is made active and its lamp lit first; otherwise the checks for off after the
  // failure would prove nothing.
  cp.sms().pulseEcm();
  cp.lights().turnOn(IndicatorLights::kEcm, 0.0);
  ASSERT_TRUE(cp.sms().ecmActive());
  cp.applyFailure(FF::kEcm);
  EXPECT_FALSE(cp.sms().ecmActive());
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kEcm));
  cp.sms().pulseEcm();
  EXPECT_FALSE(cp.sms().ecmActive()) << "a broken pod does not jam again";

  EXPECT_EQ(cp.sms().startGun(nullptr, true), 1);
  // The gun fires once and is stopped before it fails, so the later 0 is the refusal of a new
  // start and not the effect of a burst still running.
  cp.sms().stopGun();
  cp.applyFailure(FF::kGun);
  EXPECT_EQ(cp.sms().startGun(nullptr, true), 0);

  // The autopilot's failure switches it off in the flight model when it was on.
  cp.lights().turnOn(IndicatorLights::kAutopilot, 0.0);
  // Earlier inputs are cleared so that the one input expected is the command that switches the
  // autopilot off, with word1 at 0.
  aircraft.inputs.clear();
  cp.applyFailure(FF::kAutopilot);
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, MI_AUTOPILOT);
  EXPECT_EQ(aircraft.inputs[0].word1, 0);
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kAutopilot));
  EXPECT_EQ(cp.autopilotMode(), 0);

  // Damaged gear hangs half way and no longer moves.
  cp.applyFailure(FF::kGear);
  // Positions 0 to 2 are the three gear legs. They are left at kMoving, and the move requested
  // next returns 0.
  for (int leg = 0; leg < 3; ++leg) EXPECT_EQ(cp.specialIndicators().position(leg), SpecialIndicators::kMoving);
  EXPECT_EQ(cp.moveLandingGear(false, 1, true), 0);

  cp.applyFailure(FF::kWeapons);
  EXPECT_EQ(cp.sms().startGun(nullptr, true), 0);
}

TEST_F(FailureTest, FailureSoundsAndVoiceCalls) {
  MCockpit& single = start(kSingle);
  single.applyFailure(FF::kEngineFire);
  EXPECT_EQ(sounds.count(24, 1), 1);
  EXPECT_EQ(sounds.count(44, 4), 0) << "no voice on this type";
  MCockpit& twin = start(kTwin);
  twin.applyFailure(FF::kEngineFire);
  EXPECT_EQ(sounds.count(44, 4), 1);
  EXPECT_EQ(sounds.count(44, 6), 1);
  // The count is back at 0 although the single engine played this sound once, so start() begins
  // with an empty sound record. With voice calls the twin uses sound 44 in its place.
  EXPECT_EQ(sounds.count(24, 1), 0);
  twin.applyFailure(FF::kMainGenerator);
  EXPECT_EQ(sounds.count(16, 1), 1);
}

TEST_F(FailureTest, ThePlayersNoFailuresOptionHoldsUnlessANetworkGameOverridesIt) {
  SimPreferences::instance().setWord(7, 1);
  MCockpit& cp = start();
  cp.applyFailure(FF::kFlaps);
  EXPECT_FALSE(cp.failures().isSet(FF::kFlaps));
  joinNetworkGame();
  const std::int32_t saved = preferencesApply;
  // With preferencesApply at 0 in a network game the player's own option is ignored, so the
  // failure refused above now takes effect. The global is restored before the check so that later
  // tests are not affected.
  preferencesApply = 0;
  cp.applyFailure(FF::kFlaps);
  preferencesApply = saved;
  EXPECT_TRUE(cp.failures().isSet(FF::kFlaps));
}

TEST_F(FailureTest, HitsJoltThePlayerAndPickFailuresOnlyForPartialDamage) {
  MCockpit& cp = start();
  // The first draw decides the sign of the jolt, the second picks the failure: 0.2 lies in the low
  // band, where 4 is flaps.
  kov::platform::ScriptedRandom random({1, 4, 0});
  kov::platform::setRandomSource(&random);
  cp.onHit(0.2f, 77, 600);
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, 13);
  EXPECT_FLOAT_EQ(aircraft.inputs[0].value1, 0.4f) << "twice the new damage, an odd draw keeps the sign";
  EXPECT_EQ(sounds.count(16, 2), 1);
  EXPECT_TRUE(cp.failures().isSet(FF::kFlaps)) << "the draw of 4 in the low band";

  // Gun rounds: a sound at most every 2 s and no jolt.
  aircraft.inputs.clear();
  cp.onHit(1.0f, 77, 565);
  advance(1.0);
  cp.onHit(1.0f, 77, 565);
  EXPECT_EQ(sounds.count(16, 3), 1);
  // This hit comes 2.5 s after the first, which sounded, and 1.5 s after the second, which did
  // not. It sounds, so the interval runs from the last sound played and not from the last hit.
  advance(1.5);
  cp.onHit(1.0f, 77, 565);
  EXPECT_EQ(sounds.count(16, 3), 2);
  EXPECT_TRUE(aircraft.inputs.empty());

  // A destroying hit applies nothing; a jolt is at most 1.
  cp.failures().reset();
  kov::platform::ScriptedRandom even({0, 0});
  kov::platform::setRandomSource(&even);
  cp.onHit(1.0f, 77, 600);
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  // Twice the damage would be 2, which is limited to 1, and the even draw turns the sign.
  EXPECT_FLOAT_EQ(aircraft.inputs[0].value1, -1.0f);
  for (int bit = 0; bit < FF::kFlags; ++bit) EXPECT_FALSE(cp.failures().isSet(bit)) << bit;
}

TEST_F(FailureTest, InANetworkGameTheOwnerSendsItsFailuresAndACopyOnlyApplies) {
  joinNetworkGame();
  MCockpit& cp = start();
  cp.applyFailure(FF::kHydraulics);
  ASSERT_EQ(peers.messages.size(), 1u);
  // The sent bytes are unpacked again, so the check covers the message as a receiver would read
  // it, including the key that names the aircraft.
  NetBitStream stream;
  stream.load(peers.messages[0].data(), peers.messages[0].size());
  CockpitFailureMessage message;
  ASSERT_TRUE(message.unpack(stream));
  EXPECT_EQ(message.type(), NetMsg::kCockpitFailure);
  EXPECT_EQ(message.entityKey(), kOwnKey);
  EXPECT_EQ(message.failure(), FF::kHydraulics);
  EXPECT_EQ(texts().size(), 1u);

  // The copy of an aircraft owned elsewhere: a hit picks nothing, a received failure is
  // applied without a text and not sent again.
  aircraft.authority = false;
  messages = CockpitMessageList{};
  // The draws 1 and 4 at damage 0.2 broke the flaps in the test above, so flaps staying intact
  // here comes from the missing authority and not from the draw.
  kov::platform::ScriptedRandom random({1, 4});
  kov::platform::setRandomSource(&random);
  cp.onHit(0.2f, 77, 600);
  EXPECT_FALSE(cp.failures().isSet(FF::kFlaps));
  cp.applyFailure(FF::kFuelLeak);
  EXPECT_TRUE(cp.failures().isSet(FF::kFuelLeak));
  EXPECT_TRUE(texts().empty());
  // The count is still the one message from the owner's failure. If a copy sent on what it
  // applies, peers would pass the same failure back and forth.
  EXPECT_EQ(peers.messages.size(), 1u);
}

}  // namespace
