/*
 * Exercises the fuel calls, engine gauges, gear legs, timed lamps and extinguisher of a started
 * cockpit. A test sets flight values on the scripted aircraft, gives an order or a failure, and
 * then either asks the subsystem directly or calls update() and reads the shared display record.
 * The record is filled by update(), so checks on it come after that call. Leg travel and lamp
 * timeouts run on simulated time, which advance() moves.
 */
#include <gtest/gtest.h>

#include "panel_fixture.h"

namespace {

using FF = FailureFlags;
// These index aircraft.values. The speed there is in metres per second, so the gear tests divide
// knots by 1.9427955.
constexpr int kSpeed = 5;
constexpr int kEngineSpeed = 17;
constexpr int kFuelFlow = 28;

using PanelGaugeTest = PanelTest;

TEST_F(PanelGaugeTest, FuelCallsComeOnceAt1000AndOnceAt500Pounds) {
  struct Case {
    const char* what;
    std::vector<float> fuel;
    int calls;
  };
  // In the first row 800 crosses 1000 and 450 crosses 500, giving two calls, while 700 and 300
  // cross nothing new. A drop from 1200 to 450 passes both marks but gives one call, and climbing
  // back to 800 does not arm the other again. Exactly 1000 is not yet below the mark.
  const Case cases[] = {
      {"1200, 800, 450, 300", {1200.0f, 800.0f, 700.0f, 450.0f, 300.0f}, 2},
      {"straight from 1200 to 450", {1200.0f, 450.0f, 800.0f, 300.0f}, 1},
      {"never below 1000", {5000.0f, 1000.0f}, 0},
  };
  for (const Case& c : cases) {
    MCockpit& cp = start();
    for (float pounds : c.fuel) cp.engineGauges().setFuel(pounds);
    EXPECT_EQ(sounds.count(44, 3), c.calls) << c.what;
  }
  // Only for the local player; the calls are spent either way.
  aircraft.player = false;
  MCockpit& ai = start();
  ai.engineGauges().setFuel(800.0f);
  aircraft.player = true;
  // The drop to 800 was silent but used up the 1000 pound call, so the single sound counted here
  // comes from passing 500 at 450.
  ai.engineGauges().setFuel(450.0f);
  ai.engineGauges().setFuel(300.0f);
  EXPECT_EQ(sounds.count(44, 3), 1);
  ai.engineGauges().reset();
  ai.start();
  ai.engineGauges().setFuel(800.0f);
  EXPECT_EQ(sounds.count(44, 3), 2) << "a reset arms the calls again";
}

TEST_F(PanelGaugeTest, EngineBlocksShowTheFailures) {
  weapons.internalFuel = 2000.0f;
  MCockpit& cp = start(110);
  aircraft.values[kEngineSpeed] = 90.0f;
  aircraft.values[kFuelFlow] = 1.0f;
  // 2204.63 lb is 1000 kg, half of the 2000 kg tank. At a fuel flow of 1.0 that lasts 1000
  // seconds, and the fuel fraction reads 0.5.
  cp.engineGauges().setFuel(2204.63f);
  cp.engineGauges().setAfterburnerStage(2);
  EXPECT_NEAR(cp.engineGauges().capacityLb(), 4409.26f, 0.01f);
  EXPECT_NEAR(cp.engineGauges().endurance(), 1000.0, 0.01);
  cp.failures().set(FF::kEngineDamage);
  cp.failures().set(FF::kRightEngineFire);
  cp.update();
  // These refer to the shared record itself, so the second update() below shows through them
  // without fetching them again.
  const EngineDisplayBlock& one = cockpitDisplayDataPtr->_engine1;
  const EngineDisplayBlock& two = cockpitDisplayDataPtr->_engine2;
  EXPECT_EQ(one.rpm, 0.0f);
  EXPECT_EQ(one.gaugeA, 0.0f);
  EXPECT_EQ(one.afterburnerStage, 0);
  EXPECT_FLOAT_EQ(one.gaugeB, 0.8f) << "still follows the engine speed";
  EXPECT_FLOAT_EQ(two.rpm, 0.9f);
  EXPECT_FLOAT_EQ(two.gaugeA, 0.9f);
  EXPECT_FLOAT_EQ(two.gaugeB, 0.9f) << "the fire";
  EXPECT_EQ(two.afterburnerStage, 2);
  EXPECT_NEAR(one.fuelFraction, 0.5f, 1e-5f);
  // Less engine speed takes gaugeA of the second engine from 0.9 to 0.6, but its gaugeB stays at
  // 0.9 because the fire holds it there.
  aircraft.values[kEngineSpeed] = 30.0f;
  cp.failures().set(FF::kEngineCutout);
  cp.update();
  EXPECT_FLOAT_EQ(two.gaugeA, 0.6f);
  EXPECT_FLOAT_EQ(two.gaugeB, 0.9f);
}

// The flight model's configuration sets the gear down at once (a forced gear command).
void configureGearDown(MCockpit& cp) {
  // A last argument of 1 puts the legs straight into position. The gear key sends 0 there and
  // starts a timed move instead.
  const std::int32_t down[2] = {1, 0};
  MCockpit::handleCommand(&cp, 14, down, 1);
}

TEST_F(PanelGaugeTest, GearLegsTakeTwoSecondsAndNotAbove300Knots) {
  MCockpit& cp = start();
  SpecialIndicators& legs = cp.specialIndicators();
  EXPECT_EQ(legs.position(0), SpecialIndicators::kRetracted) << "retracted until the flight model sets them";
  configureGearDown(cp);
  ASSERT_EQ(legs.position(0), SpecialIndicators::kExtended);
  // Orders number the legs from 1 and position() counts from 0, so leg 2 is read as position(1).
  // The return value tells whether the order was taken.
  EXPECT_EQ(cp.moveLandingGear(true, 2, false), 1);
  EXPECT_EQ(legs.position(1), SpecialIndicators::kMoving);
  EXPECT_EQ(cp.moveLandingGear(true, 2, false), 0) << "a moving leg does not take another order";
  advance(1.9);
  EXPECT_EQ(legs.position(1), SpecialIndicators::kMoving);
  advance(0.2);
  EXPECT_EQ(legs.position(1), SpecialIndicators::kRetracted);

  // Extending is refused at 320 knots and accepted at 250, with the leg fully retracted both
  // times, so speed alone decides.
  aircraft.values[kSpeed] = 320.0f / 1.9427955f;
  EXPECT_EQ(cp.moveLandingGear(false, 2, false), 0);
  aircraft.values[kSpeed] = 250.0f / 1.9427955f;
  EXPECT_EQ(cp.moveLandingGear(false, 2, false), 1);
  advance(2.1);
  EXPECT_EQ(legs.position(1), SpecialIndicators::kExtended);
  EXPECT_EQ(cp.moveLandingGear(false, 0, false), 0) << "legs are 1 to 3";

  // With legs 2 and 3 up the first leg is shown up whatever it holds.
  cp.moveLandingGear(true, 2, true);
  cp.moveLandingGear(true, 3, true);
  cp.update();
  // The first leg was extended at the start and had no order since; its retracted reading comes
  // from the display rule, not from its own state.
  EXPECT_EQ(cockpitDisplayDataPtr->_specialIndicators[0], SpecialIndicators::kRetracted);
  EXPECT_EQ(cockpitDisplayDataPtr->_specialIndicators[1], SpecialIndicators::kRetracted);
}

TEST_F(PanelGaugeTest, TheGearKeyMovesTheLegsAndTheLamp) {
  MCockpit& cp = start();
  configureGearDown(cp);
  ASSERT_TRUE(cp.lights().isOn(IndicatorLights::kGearDown));
  const std::int32_t none[2] = {0, 0};
  MCockpit::handleCommand(&cp, 14, none, 0);
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kGearDown));
  EXPECT_EQ(cp.specialIndicators().position(2), SpecialIndicators::kMoving);
  MCockpit::handleCommand(&cp, 14, none, 0);
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kGearDown)) << "the legs are still moving";
  // The legs need this time to finish, otherwise the next key press would be refused for moving
  // legs and the gear failure would go untested.
  advance(2.5);
  cp.applyFailure(FF::kGear);
  MCockpit::handleCommand(&cp, 14, none, 0);
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kGearDown)) << "damaged gear stays where it is";
  // The flight model's own setting moves the legs at once.
  cp.failures().reset();
  const std::int32_t down[2] = {1, 0};
  MCockpit::handleCommand(&cp, 14, down, 1);
  // No time passes between the command and this check, so a timed move would still read as moving
  // here.
  for (int leg = 0; leg < 3; ++leg) EXPECT_EQ(cp.specialIndicators().position(leg), SpecialIndicators::kExtended);
  EXPECT_TRUE(cp.lights().isOn(IndicatorLights::kGearDown));
}

TEST_F(PanelGaugeTest, TimedLampsGoOutOnTheirOwnAndAnEarlyTurnOffCancelsTheEvent) {
  MCockpit& cp = start();
  IndicatorLights& lights = cp.lights();
  lights.turnOn(5, 5.0);
  advance(4.9);
  EXPECT_TRUE(lights.isOn(5));
  advance(0.2);
  EXPECT_FALSE(lights.isOn(5));
  cp.update();
  EXPECT_EQ(cockpitDisplayDataPtr->_lights[5], 0);

  // The first turn-on would end at 5 seconds. Being lit after 11 seconds shows that turnOff()
  // cancelled that event along with the lamp.
  lights.turnOn(7, 5.0);
  advance(1.0);
  lights.turnOff(7);
  lights.turnOn(7, 0.0);  // now for good
  advance(10.0);
  EXPECT_TRUE(lights.isOn(7));

  // A reset keeps a pending turn-off, which still runs.
  lights.turnOn(3, 2.0);
  lights.reset();
  lights.turnOn(3, 0.0);
  // The second turn-on has no time limit, so only the event left from before the reset, due at 2
  // seconds, can put the lamp out.
  advance(2.5);
  EXPECT_FALSE(lights.isOn(3));
}

TEST_F(PanelGaugeTest, TheExtinguisherPutsOutTheFiresOnce) {
  MCockpit& cp = start(110);
  // A refused use costs nothing: the extinguisher still works once there is a fire.
  EXPECT_FALSE(cp.useExtinguisher()) << "no fire";
  cp.applyFailure(FF::kEngineFire);
  cp.applyFailure(FF::kRightEngineCutout);
  ASSERT_TRUE(cp.useExtinguisher());
  // One use clears the fire and cutout flags of both engines, here a fire on one and a cutout on
  // the other.
  for (int code : {FF::kEngineFire, FF::kRightEngineFire, FF::kEngineCutout, FF::kRightEngineCutout})
    EXPECT_FALSE(cp.failures().isSet(code)) << code;
  EXPECT_FALSE(cp.lights().isOn(IndicatorLights::kEngine1Fire));
  EXPECT_EQ(sounds.codes, std::vector<int>{39});
  cp.applyFailure(FF::kRightEngineFire);
  EXPECT_FALSE(cp.useExtinguisher()) << "spent";
  EXPECT_TRUE(cp.failures().isSet(FF::kRightEngineFire));
}

}  // namespace
