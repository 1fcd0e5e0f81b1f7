/*
 * Tests the cockpit model as a whole: choosing the type, resetting, starting, updating, stopping
 * and restarting, and the posting of text messages. A scripted aircraft, fake weapons and a fixed
 * description stand behind the up-links, and a manual clock drives the scheduler, so a test
 * decides what the cockpit sees and when. The usual order is selectType(), reset(), start(), then
 * update(), which fills the shared display record. The message tests need no cockpit, because
 * posting is static and uses only global state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "fake_store_weapons.h"
#include "entity/entity.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/time.h"

namespace {

// An aircraft flown by a script: its model number, pose, flight-model values and stores
// are what the test sets.
class ScriptedAircraft final : public CockpitAircraft {
 public:
  bool playerControlled(const CEntity&) override { return true; }
  // Inputs are kept in order of arrival, so a test can clear the list and then look at what one
  // step sent.
  void motionInput(CEntity&, const MotionInput& input) override { inputs.push_back(input); }
  // Parameter 26 is answered from onGround and not from the array, so setting values[26] has no
  // effect in this file. Numbers outside 0 to 31 read as zero.
  float motionParameter(CEntity&, int parameter, const SimTime&) override {
    if (parameter == 26) return onGround;
    if (parameter >= 0 && parameter < 32) return values[static_cast<std::size_t>(parameter)];
    return 0.0f;
  }
  // Arming goes through the back pointer that make() sets after construction. Without it the call
  // is only logged and the stations stay empty.
  void rackWeapons(CEntity&) override {
    calls.push_back("rack");
    if (cockpit)
      for (const auto& [index, record] : load) cockpit->sms().armStation(record, index);
  }
  void ejectPressed(CEntity&, const SimTime&) override {}
  int viewMode(int) override { return 1; }
  void setCockpitView(CEntity&, const SimTime&) override { calls.push_back("cockpit view"); }
  std::int32_t modelNumber(const CEntity&) override { return model; }
  bool pose(CEntity&, const SimTime&, SixDegFreedom* out) override {
    *out = flightPose;
    return true;
  }
  float terrainHeight(float, float) override { return terrain; }
  float modelSize(const CEntity&) override { return size; }

  // Model 100 gives cockpit type 1 with one engine, the starting point for tests that set no
  // model.
  std::int32_t model = 100;
  float onGround = 1.0f;
  std::array<float, 32> values{};
  SixDegFreedom flightPose;
  float terrain = 0.0f;
  float size = 1.9f;
  // Not owned; the fixture holds the cockpit and points this at the newest one.
  MCockpit* cockpit = nullptr;
  // The stations the aircraft is armed with: missiles, rockets, the gun and flares.
  std::vector<std::pair<int, StoresRecord>> load = {{0, storesRecord(600, "AIM-7", 2)},
                                                    {1, storesRecord(560, "Rocket", 10)},
                                                    {9, storesRecord(565, "Gun", 100)},
                                                    {11, storesRecord(550, "Flare", 30)}};
  std::vector<MotionInput> inputs;
  std::vector<std::string> calls;
};

class FixedDescriptions final : public CockpitDescriptions {
 public:
  // The same description is returned whatever model is asked for, so the display layout can be
  // varied apart from the cockpit type.
  bool describe(std::int32_t, CockpitDescription* out) override {
    *out = description;
    return true;
  }
  CockpitDescription description;
};

class CockpitModelTest : public ::testing::Test {
 protected:
  // The real time source is installed and started before the simulation unit is created. The
  // display record is global, so it is saved and cleared to keep values from other tests out of
  // the checks.
  void SetUp() override {
    realTime = std::make_unique<RealTimeSource>();
    realTimeSourcePtr = realTime.get();
    realTime->start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    savedRecord = *cockpitDisplayDataPtr;
    *cockpitDisplayDataPtr = CockpitDisplayData{};
  }
  // The cockpit goes first, while the simulation unit that holds its periodic events and the
  // global pointer to it are still valid.
  void TearDown() override {
    cockpit.reset();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
    *cockpitDisplayDataPtr = savedRecord;
  }
  // Each call builds a new cockpit with its construction values and drops the previous one, so
  // references from an earlier call must not be used afterwards.
  MCockpit& make() {
    cockpit = std::make_unique<MCockpit>(&owner);
    aircraft.cockpit = cockpit.get();
    return *cockpit;
  }

  // Member order matters from here on. Each scope follows the object it installs, so it is
  // destroyed before that object, and the clock is in place before SetUp() starts the real time
  // source.
  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  std::unique_ptr<RealTimeSource> realTime;
  std::unique_ptr<SimUnit> sim;
  ScriptedAircraft aircraft;
  UpLink<CockpitAircraft>::Scope scope{&aircraft};
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  FixedDescriptions descriptions;
  UpLink<CockpitDescriptions>::Scope descriptionScope{&descriptions};
  CEntity owner;
  std::unique_ptr<MCockpit> cockpit;
  CockpitDisplayData savedRecord;
};

TEST_F(CockpitModelTest, TheCockpitTypeComesFromTheModelNumber) {
  struct Case {
    std::int32_t model;
    std::int32_t type;
    bool twin;
    bool betty;
  };
  // The columns are model, type, twin engine and voice calls. The type alone does not settle the
  // rest: 140 and 150 are both type 3, but only 140 has voice calls.
  const Case cases[] = {
      {100, 1, false, true}, {110, 0, true, true},   {120, 5, true, false},  {130, 4, false, false},
      {140, 3, false, true}, {150, 3, false, false}, {160, 8, false, false}, {170, 3, false, false},
      {180, 7, true, true},  {190, 6, false, false}, {200, 2, true, true},   {210, 3, false, false},
      {220, 3, false, false}, {225, 3, false, false},
  };
  for (const Case& c : cases) {
    aircraft.model = c.model;
    MCockpit& cp = make();
    cp.selectType();
    EXPECT_EQ(cp.cockpitType(), c.type) << c.model;
    EXPECT_EQ(cp.twinEngine(), c.twin) << c.model;
    EXPECT_EQ(cp.bettyCalls(), c.betty) << c.model;
    EXPECT_EQ(cp.state(), CockpitSubsystem::kReset);
    // Another model number afterwards leaves the choice as it was.
    aircraft.model = 101;
    // 101 is not in the table, so selectType() must keep the type and engine count it chose
    // before.
    cp.selectType();
    EXPECT_EQ(cp.cockpitType(), c.type) << "101 after " << c.model;
    EXPECT_EQ(cp.twinEngine(), c.twin) << "101 after " << c.model;
  }
  // A model outside the table from the start keeps the construction values.
  MCockpit& other = make();
  // The loop left the model at 101, so this new cockpit has had no known model and still shows
  // type 1 with one engine.
  other.selectType();
  EXPECT_EQ(other.cockpitType(), 1);
  EXPECT_FALSE(other.twinEngine());
}

TEST_F(CockpitModelTest, MfdPagesFollowTheMfdCountAtResetAndAtTheFirstStart) {
  struct Case {
    std::int32_t mfds;
    std::int32_t second;
    std::array<std::int32_t, 3> atReset;
    std::array<std::int32_t, 3> atStart;
  };
  // The pages settle in two steps. With three displays, reset gives 2, 7, 3 and the first start
  // turns the 7 into 0. With two, the second value of the description decides whether page 3 is
  // there at reset or comes with the start. With one, the start changes the first page from 2 to
  // 3.
  const Case cases[] = {
      {3, 1, {2, 7, 3}, {2, 0, 3}},
      {2, 0, {2, 7, 9}, {2, 3, 9}},
      {2, 1, {2, 3, 9}, {2, 3, 9}},
      {1, 1, {2, 3, 9}, {3, 3, 9}},
  };
  for (const Case& c : cases) {
    descriptions.description = {c.mfds, c.second, 1};
    MCockpit& cp = make();
    cp.selectType();
    cp.reset();
    EXPECT_EQ(cp.mfdCount(), c.mfds);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cp.mfdPage(i), c.atReset[static_cast<std::size_t>(i)]) << c.mfds << " MFD " << i;
    cp.start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cp.mfdPage(i), c.atStart[static_cast<std::size_t>(i)]) << c.mfds << " MFD " << i;
  }
  // A description the cockpit cannot lay out keeps the count it has.
  descriptions.description = {7, 1, 1};
  MCockpit& cp = make();
  // This cockpit is new, so the 3 is its construction count and not the 1 left by the last row. A
  // count of 7 is rejected.
  cp.reset();
  EXPECT_EQ(cp.mfdCount(), 3);
}

TEST_F(CockpitModelTest, AFirstStartSelectsTheGunAndARestartKeepsThePages) {
  MCockpit& cp = make();
  // The record was cleared in SetUp(), so a frame time of zero shows that the refused update wrote
  // nothing.
  EXPECT_EQ(cp.update(), 0) << "no update before the start";
  EXPECT_EQ(cockpitDisplayDataPtr->_frameTime, 0.0);
  cp.selectType();
  cp.reset();
  cp.start();
  EXPECT_EQ(cp.state(), CockpitSubsystem::kStarted);
  EXPECT_EQ(cp.sms().stations().current(), StoreStations::kGunStation);
  EXPECT_EQ(cp.sms().currentWeaponModel(), 565);
  EXPECT_EQ(cp.autopilotMode(), 0) << "on the ground";
  EXPECT_EQ(cockpitDisplayDataPtr->_cockpitType, 1);
  EXPECT_EQ(cockpitDisplayDataPtr->_engineCount, 1);
  EXPECT_EQ(cockpitDisplayDataPtr->_viewMode, 1);
  EXPECT_TRUE(sim->isScheduled(cp.quickEventId()));
  EXPECT_TRUE(sim->isScheduled(cp.slowEventId()));
  // start() runs both updates once itself, before the scheduler has taken a step.
  EXPECT_EQ(cp.quickUpdates(), 1);
  EXPECT_EQ(cp.slowUpdates(), 1);

  // The id is copied because stop() sets the cockpit's own to 0, and the scheduler is then asked
  // about the old event.
  const std::uint32_t quick = cp.quickEventId();
  cp.stop();
  EXPECT_EQ(cp.state(), CockpitSubsystem::kStopped);
  EXPECT_FALSE(sim->isScheduled(quick));
  EXPECT_EQ(cp.quickEventId(), 0u);
  EXPECT_EQ(cockpitDisplayDataPtr->_viewMode, 25);
  EXPECT_EQ(cp.update(), 0) << "no update after the stop";
  cp.stop();
  const std::vector<std::string> calls = {"rack", "cockpit view"};
  EXPECT_EQ(aircraft.calls, calls) << "a second stop does nothing";

  // A restart in the air: the autopilot holds the aircraft, the pages stay and the gun is
  // not looked for again.
  ASSERT_EQ(cp.sms().stations().selectStation(1), 1);
  // Clearing the list makes inputs[0] the first input sent by the restart.
  aircraft.inputs.clear();
  aircraft.onGround = 0.0f;
  cp.start();
  EXPECT_EQ(cp.sms().stations().current(), 1);
  EXPECT_EQ(cp.mfdPage(1), 0);
  EXPECT_EQ(cp.autopilotMode(), 1);
  EXPECT_TRUE(cp.lights().isOn(IndicatorLights::kAutopilot));
  ASSERT_FALSE(aircraft.inputs.empty());
  EXPECT_EQ(aircraft.inputs[0].type, MI_AUTOPILOT);
  EXPECT_EQ(aircraft.inputs[0].word1, 1);
  // A second start over a running one keeps one pair of periodic events.
  const std::uint32_t first = cp.quickEventId();
  cp.start();
  EXPECT_FALSE(sim->isScheduled(first));
  EXPECT_TRUE(sim->isScheduled(cp.quickEventId()));
}

TEST_F(CockpitModelTest, AStopKeepsTheSensorModeForTheRestart) {
  aircraft.onGround = 0.0f;
  MCockpit& cp = make();
  cp.selectType();
  cp.reset();
  cp.start();
  SensorSuite& sensors = cp.sensors();
  EXPECT_TRUE(sensors.inAirBand());
  EXPECT_EQ(sensors.mode(), 4) << "a first start in the air wakes the suite in its first air mode";
  // The suite wakes in mode 4 of the air band; changing band takes it to mode 7, a mode that
  // differs from the default and can be recognised after the restart.
  sensors.toggleBand();
  EXPECT_FALSE(sensors.inAirBand());
  EXPECT_EQ(sensors.mode(), 7);
  cp.stop();
  // The cockpit holds the 7 itself, since the stopped suite falls back to mode 0 and the air band
  // and could not supply it.
  EXPECT_EQ(cp.savedSensorMode(), 7);
  EXPECT_EQ(sensors.mode(), 0);
  EXPECT_TRUE(sensors.inAirBand()) << "a stopped suite is back in its air band";
  // The restart switches to the ground band and its saved mode.
  cp.start();
  EXPECT_FALSE(sensors.inAirBand());
  EXPECT_EQ(sensors.mode(), 7);

  // Cockpit type 4 has no track-while-scan mode: stepping skips it.
  aircraft.model = 130;
  MCockpit& light = make();
  light.selectType();
  light.reset();
  light.start();
  std::vector<std::int32_t> modes;
  // Starting from mode 4, the steps give 6, 4, 6, 4, so the cycle has just two modes here.
  for (int i = 0; i < 4; ++i) {
    light.sensors().nextMode();
    modes.push_back(light.sensors().mode());
  }
  EXPECT_EQ(modes, (std::vector<std::int32_t>{6, 4, 6, 4})) << "from mode 4";
}

// With only a rocket loaded, the search must give up after trying the stations. The start then
// completes with the rocket selected instead of looping.
TEST_F(CockpitModelTest, TheGunSearchIsBoundedWithoutAGun) {
  aircraft.load = {{1, storesRecord(560, "Rocket", 10)}};
  MCockpit& cp = make();
  cp.selectType();
  cp.start();
  EXPECT_EQ(cp.sms().currentWeaponModel(), 560);
  EXPECT_EQ(cp.state(), CockpitSubsystem::kStarted);
}

TEST_F(CockpitModelTest, UpdatePublishesAScriptedFlightIntoTheRecord) {
  MCockpit& cp = make();
  cp.selectType();
  cp.reset();
  cp.setAircraftName("Viper 1");
  aircraft.onGround = 0.0f;
  cp.start();
  // The height of 1524 m less 300 m of terrain and the model size of 1.5 leaves 1222.5 m, or about
  // 4011 feet of radar altitude. A negative size is taken by its amount; adding it back would give
  // 1225.5 m.
  aircraft.flightPose = SixDegFreedom{Vector3(1000.0f, 2000.0f, 1524.0f), Orientation(0.05f, -0.2f, 1.25f)};
  aircraft.terrain = 300.0f;
  aircraft.size = -1.5f;
  aircraft.values[5] = 154.4f;  // true airspeed, m/s
  aircraft.values[6] = 150.0f;
  aircraft.values[7] = 2.5f;
  aircraft.values[16] = 140.0f;
  aircraft.values[0] = 1.2f;
  aircraft.values[17] = 85.0f;
  cp.engineGauges().setFuel(6200.0f);
  // The second value must be dropped and not stored, so the 6200 set just before it is what the
  // record shows.
  cp.engineGauges().setFuel(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(cp.update(), 1);
  EXPECT_EQ(cp.state(), CockpitSubsystem::kPublished);
  const CockpitDisplayData& r = *cockpitDisplayDataPtr;
  // 154.4 m/s times 1.9427955 is about 299.97 knots, hence the tolerance. In the same way 2.5 m/s
  // of climb becomes about 492.12 feet per minute, and an engine speed of 85 becomes 0.85.
  EXPECT_NEAR(r._trueAirspeedKt, 300.0f, 0.05f);
  EXPECT_NEAR(r._radarAltitude, (1524.0f - 300.0f - 1.5f) * 3.281f, 0.1f) << "the model size counts by its amount";
  EXPECT_FLOAT_EQ(r._position[2], 1524.0f);
  EXPECT_FLOAT_EQ(r._attitude[2], 1.25f);
  EXPECT_NEAR(r._verticalSpeedFpm, 492.12f, 0.01f);
  EXPECT_FLOAT_EQ(r._loadFactor, 1.2f);
  EXPECT_EQ(r._engine1.fuelLb, 6200.0f) << "a fuel value that is not a number is ignored";
  EXPECT_FLOAT_EQ(r._engine1.rpm, 0.85f);
  EXPECT_EQ(r._currentWeaponModel, 565);
  EXPECT_STREQ(r._currentWeaponName.data(), "Gun");
  EXPECT_EQ(r._stations[1].count, 10);
  // The gun was loaded with 100, which the record shows as 200, while the 10 rockets and 30 flares
  // are published as loaded.
  EXPECT_EQ(r._stations[9].count, 200) << "two shells a round";
  EXPECT_EQ(r._flareCount, 30);
  EXPECT_EQ(r._currentStationIndex, 9);
  EXPECT_EQ(r._autopilotState, 1);
  EXPECT_EQ(r._lights[IndicatorLights::kAutopilot], 1);
  EXPECT_EQ(r._mfdPages[0], 2);
  EXPECT_STREQ(r._aircraftName.data(), "Viper 1");
  EXPECT_EQ(r._frameTime, currentSimTime());
}

TEST_F(CockpitModelTest, TheQuickAndSlowEventsRunWithTheScheduler) {
  MCockpit& cp = make();
  cp.selectType();
  // Unlike the other tests here, this one runs the scheduler, so the events fire with the clock
  // and are not merely scheduled.
  sim->run();
  cp.start();
  for (int i = 0; i < 9; ++i) {
    clock.advanceMicroseconds(250'000);
    sim->step();
  }
  // Nine steps of 0.25 seconds make 2.25 seconds. The counts include the run made by start() and
  // are lower bounds, so the test does not hang on which step an event falls in.
  EXPECT_GE(cp.quickUpdates(), 8);
  EXPECT_GE(cp.slowUpdates(), 2);
  cp.stop();
  // A further second would bring more quick updates if stop() had left the event scheduled.
  const int quick = cp.quickUpdates();
  clock.advanceMicroseconds(1'000'000);
  sim->step();
  EXPECT_EQ(cp.quickUpdates(), quick) << "stopped events do not run";
}

class CockpitMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { cockpitMessageListPtr = &messages; }
  void TearDown() override {
    cockpitMessageListPtr = nullptr;
    textMessagesOn = 1;
  }
  // postCockpitMessage() takes the address of a text pointer, so the address of the parameter is
  // passed.
  void post(const char* text) { MCockpit::postCockpitMessage(&text); }
  CockpitMessageList messages;
};

TEST_F(CockpitMessageTest, TheFirstLetterIsCapitalisedInACopy) {
  char text[] = "gear up";
  const char* pointer = text;
  MCockpit::postCockpitMessage(&pointer);
  EXPECT_STREQ(text, "gear up") << "the caller's text is left alone";
  EXPECT_EQ(messages.line(0), "Gear up");
  MCockpit::postCockpitMessage(nullptr);
  const char* none = nullptr;
  MCockpit::postCockpitMessage(&none);
  EXPECT_EQ(messages.line(1), "");
}

TEST_F(CockpitMessageTest, LongMessagesAreCutAtABlankAndWrapped) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // oldest first
  };
  // A line holds up to 40 characters. Without a blank, 45 letters split into 40 and 5. In the last
  // row "land" would run past 40, so the cut falls after the blank behind "and", which stays on
  // the first line, 38 characters long.
  const Case cases[] = {
      {std::string(39, 'a'), {"A" + std::string(38, 'a')}},
      {std::string(40, 'b'), {"B" + std::string(39, 'b')}},  // no blank: the cut after the 40th
      {std::string(45, 'c'), {"C" + std::string(39, 'c'), "ccccc"}},
      {"fuel state low return to base now and land at the nearest field",
       {"Fuel state low return to base now and ", "land at the nearest field"}},
  };
  for (const Case& c : cases) {
    // A fresh list for each row lets the check on line n show that nothing more than the expected
    // lines was added.
    CockpitMessageList list;
    cockpitMessageListPtr = &list;
    post(c.text.c_str());
    const int n = static_cast<int>(c.lines.size());
    for (int i = 0; i < n; ++i) EXPECT_EQ(list.line(n - 1 - i), c.lines[static_cast<std::size_t>(i)]) << c.text;
    EXPECT_EQ(list.line(n), "") << c.text;
  }
}

TEST_F(CockpitMessageTest, NothingIsPostedWhileMessagesAreOff) {
  textMessagesOn = 0;
  post("hidden");
  EXPECT_EQ(messages.line(0), "");
}

}  // namespace
