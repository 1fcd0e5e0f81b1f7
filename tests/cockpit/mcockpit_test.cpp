#include "cockpit/mcockpit.h"
#include "fake_store_weapons.h"

#include <gtest/gtest.h>

#include <string>

#include "cockpit/recording_cockpit.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "kernel/game_events.h"
#include "kernel/uplink.h"

namespace {

TEST(CockpitMessageListTest, NewLinesReuseTheOldestSlot) {
  CockpitMessageList list;
  for (int i = 0; i < CockpitMessageList::kLines + 2; ++i) list.addLine("line " + std::to_string(i));
  EXPECT_EQ(list.line(0), "line 41");
  EXPECT_EQ(list.line(1), "line 40");
  EXPECT_EQ(list.line(CockpitMessageList::kLines - 1), "line 2");  // lines 0 and 1 are gone
  // Outside the list: an empty line, never a read past it.
  EXPECT_EQ(list.line(-1), "");
  EXPECT_EQ(list.line(CockpitMessageList::kLines), "");
}

TEST(CockpitMessageListTest, LongLinesAreCutToTheLineLength) {
  CockpitMessageList list;
  list.addLine(std::string(300, 'x'));
  EXPECT_EQ(list.line(0).size(), static_cast<std::size_t>(CockpitMessageList::kLineLength - 1));
}

TEST(CockpitMessageListTest, WrappedTextBreaksAtBlanks) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;  // oldest first
  };
  const Case cases[] = {
      {"short", 40, {"short"}},
      {"enemy aircraft destroyed", 10, {"enemy", "aircraft", "destroyed"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},  // no blank: cut at the width
      {"one two", 4, {"one", "two"}},                 // the blank at a break is dropped
      {"a b", 0, {"a", "b"}},                         // a width below 1 counts as 1
  };
  for (const Case& c : cases) {
    CockpitMessageList list;
    list.addWrapped(c.text, c.width);
    const int n = static_cast<int>(c.lines.size());
    for (int i = 0; i < n; ++i) EXPECT_EQ(list.line(n - 1 - i), c.lines[static_cast<std::size_t>(i)]) << c.text;
    EXPECT_EQ(list.line(n), "") << c.text;
  }
}

TEST(MCockpitTest, HandlersPassCommandsToTheCockpitAndIgnoreANullOne) {
  EXPECT_EQ(MCockpit::handleCommand(nullptr, 5, nullptr, 0), 0);
  EXPECT_EQ(MCockpit::cheatCommands(nullptr, nullptr), 0);

  RecordingCockpit cockpit(nullptr);
  const std::int32_t data[2] = {3, 4};
  EXPECT_EQ(MCockpit::handleCommand(&cockpit, 12, data, 1), 0);
  EXPECT_EQ(MCockpit::handleCommand(&cockpit, 13, nullptr, 0), 0);
  EXPECT_EQ(MCockpit::cheatCommands(&cockpit, data), 0);
  ASSERT_EQ(cockpit.commands().size(), 2u);
  EXPECT_EQ(cockpit.commands()[0].code, 12);
  EXPECT_EQ(cockpit.commands()[0].data0, 3);
  EXPECT_EQ(cockpit.commands()[0].data1, 4);
  EXPECT_EQ(cockpit.commands()[0].flag, 1);
  EXPECT_EQ(cockpit.commands()[1].data0, 0);  // no data: zeros
  ASSERT_EQ(cockpit.cheats().size(), 1u);
  EXPECT_EQ(cockpit.cheats()[0].code, 110);
  EXPECT_EQ(cockpit.cheats()[0].data1, 4);
}

TEST(MCockpitTest, ScoresHitsAndThePlayerPointer) {
  {
    MCockpit cockpit(nullptr);
    playerCockpitPtr = &cockpit;
    cockpit.addScoreKills(2);
    cockpit.addScoreKills(1);
    cockpit.addScoreDeaths(1);
    cockpit.onHit(0.5f, 0, 0);
    EXPECT_EQ(cockpit.kills(), 3);
    EXPECT_EQ(cockpit.deaths(), 1);
    EXPECT_EQ(cockpit.hits(), 1);
    float value = 7.0f;
    int applies = 7;
    cockpit.motionValueForView(&value, &applies);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(applies, 0);
  }
  EXPECT_EQ(playerCockpitPtr, nullptr);  // the player's cockpit unregisters as it goes
}

}  // namespace

namespace {

// Records what the cockpit hands its aircraft.
class RecordingAircraft final : public CockpitAircraft {
 public:
  bool playerControlled(const CEntity&) override { return player; }
  void motionInput(CEntity&, const MotionInput& input) override { inputs.push_back(input); }
  float motionParameter(CEntity&, int parameter, const SimTime&) override { return parameter == 26 ? onGround : 0.5f; }
  void rackWeapons(CEntity&) override {
    calls.push_back("rack");
    if (!cockpit) return;
    cockpit->sms().armStation(storesRecord(565, "Gun", 100), 9);
    cockpit->sms().armStation(storesRecord(560, "Rocket", 19), 1);
    cockpit->sms().armStation(storesRecord(560, "Rocket", 19), 3);
  }
  void ejectPressed(CEntity&, const SimTime&) override { calls.push_back("eject"); }
  int viewMode(int camera) override { return camera == 0 ? mainMode : 0; }
  void panView(int camera, int second, int first, const SimTime&) override {
    calls.push_back("pan " + std::to_string(camera) + " " + std::to_string(second) + " " + std::to_string(first));
  }
  void setWeaponView(CEntity& weapon, const SimTime&) override { weaponViews.push_back(&weapon); }

  MCockpit* cockpit = nullptr;
  bool player = true;
  int mainMode = 1;
  std::vector<CEntity*> weaponViews;
  float onGround = 1.0f;
  std::vector<MotionInput> inputs;
  std::vector<std::string> calls;
};

class CockpitCommandTest : public ::testing::Test {
 protected:
  int send(int code, std::int32_t d0 = 0, std::int32_t d1 = 0, int forced = 0) {
    const std::int32_t data[2] = {d0, d1};
    return MCockpit::handleCommand(&cockpit, code, data, forced);
  }
  void SetUp() override { aircraft.cockpit = &cockpit; }
  RecordingAircraft aircraft;
  UpLink<CockpitAircraft>::Scope scope{&aircraft};
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  CEntity owner;
  MCockpit cockpit{&owner};
};

TEST_F(CockpitCommandTest, ControlsBecomeFlightModelInputs) {
  struct Case {
    const char* what;
    int code;
    std::int32_t d0, d1;
    std::int32_t type;
    float value1, value2;
    std::int32_t word1;
  };
  const Case cases[] = {
      {"stick: pitch from the second word, roll from the first", 1, 40, -100, MI_JOYSTICK, -1.0f, 0.4f, 0},
      {"stick beyond full deflection", 1, 500, 0, MI_JOYSTICK, 0.0f, 1.0f, 0},
      {"throttle position", 9, 74, 0, MI_THROTTLE, 0.74f, 0.0f, 0},
      {"throttle step up", 5, 0, 0, MI_THROTTLE_UP, 0.0f, 0.0f, 0},
      {"throttle step down", 6, 0, 0, MI_THROTTLE_DOWN, 0.0f, 0.0f, 0},
      {"rudder", 10, -100, 0, MI_PEDALS, -1.0f, 0.0f, 0},
      {"flaps down", 12, 0, 0, MI_FLAPS, 0.0f, 0.0f, 1},
      {"brakes on", 17, 0, 0, MI_SPEED_BRAKES, 0.0f, 0.0f, 1},
      {"hook down", 13, 0, 0, MI_HOOK, 0.0f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    aircraft.inputs.clear();
    send(c.code, c.d0, c.d1);
    ASSERT_EQ(aircraft.inputs.size(), 1u) << c.what;
    const MotionInput& in = aircraft.inputs[0];
    EXPECT_EQ(in.type, c.type) << c.what;
    EXPECT_FLOAT_EQ(in.value1, c.value1) << c.what;
    EXPECT_FLOAT_EQ(in.value2, c.value2) << c.what;
    EXPECT_EQ(in.word1, c.word1) << c.what;
  }
  // A second press flips the switch back.
  aircraft.inputs.clear();
  send(12);
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].word1, 0);
  EXPECT_EQ(cockpit.flapsDown(), 0);
}

TEST_F(CockpitCommandTest, TheGearRisesOnlyInTheAirAndTheGunIsSafeWhileItIsDown) {
  aircraft.rackWeapons(owner);
  aircraft.calls.clear();
  send(14);
  send(66);
  EXPECT_TRUE(aircraft.inputs.empty());
  EXPECT_TRUE(weapons.launches.empty());
  EXPECT_EQ(cockpit.gearDown(), 1);
  aircraft.onGround = 0.0f;
  send(14);
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, MI_GEAR);
  EXPECT_EQ(aircraft.inputs[0].word1, 0);
  send(66);
  EXPECT_TRUE(cockpit.sms().gunFiring());
  EXPECT_EQ(weapons.launches.size(), 1u) << "the first round leaves at once";
  send(14);  // not while the gun fires
  send(67);
  EXPECT_FALSE(cockpit.sms().gunFiring());
  send(60);
  EXPECT_EQ(cockpit.sms().currentWeaponModel(), 560) << "the air-to-ground step finds the rockets";
  send(76, 3);
  EXPECT_EQ(cockpit.sms().stations().current(), 3);
  send(76, 12);
  EXPECT_EQ(cockpit.sms().stations().current(), 3) << "no such station";
  send(18);
  EXPECT_EQ(aircraft.inputs.size(), 1u);
  const std::vector<std::string> calls = {"eject"};
  EXPECT_EQ(aircraft.calls, calls);
}

TEST_F(CockpitCommandTest, CountermeasureJammerRippleAndJettisonKeysReachTheStores) {
  SmsSubsystem& sms = cockpit.sms();
  sms.armStation(storesRecord(540, "Chaff", 10), 10);
  sms.armStation(storesRecord(550, "Flare", 10), 11);
  sms.armStation(storesRecord(500, "370 LB Tank", 1), 3);
  sms.armStation(storesRecord(500, "Mk82", 2), 5);
  send(68);
  send(69);
  EXPECT_EQ(weapons.launches.size(), 2u);
  EXPECT_EQ(sms.stations().station(10)->rounds(), 9);
  EXPECT_EQ(sms.stations().station(11)->rounds(), 9);
  // The jammer needs an ECM: type 100 has one built in.
  send(70);
  EXPECT_FALSE(cockpit.lights().isOn(6));
  weapons.ownerTypeCode = 100;
  send(70);
  EXPECT_TRUE(cockpit.lights().isOn(6));
  EXPECT_TRUE(sms.ecmActive());
  send(70);
  EXPECT_FALSE(cockpit.lights().isOn(6));
  EXPECT_FALSE(sms.ecmActive());
  // The ripple programme keys step the quantity by 1 and the spacing by 10 m, clamped.
  send(74, 1);
  send(75, 0);
  EXPECT_EQ(sms.rippleQuantity(), 3);
  EXPECT_EQ(sms.rippleSpacing(), 10);
  send(75, 1);
  EXPECT_EQ(sms.rippleSpacing(), 20);
  // Panic: the tank, then the bombs; nothing with the gear-down lamp on.
  cockpit.lights().set(IndicatorLights::kGearDown, true);
  send(72);
  EXPECT_EQ(sms.stations().station(3)->rounds(), 1);
  cockpit.lights().set(IndicatorLights::kGearDown, false);
  send(72);
  EXPECT_EQ(sms.stations().station(3)->rounds(), 0);
  EXPECT_EQ(sms.stations().station(5)->rounds(), 2);
  send(72);
  EXPECT_EQ(sms.stations().station(5)->rounds(), 0);
}

TEST_F(CockpitCommandTest, TheAutopilotKeyStepsItsModesAndIsOffOnTheGround) {
  send(16);
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, MI_AUTOPILOT);
  EXPECT_EQ(aircraft.inputs[0].word1, 0) << "on the ground";
  aircraft.onGround = 0.0f;
  for (int expected : {1, 2, 0, 1}) {
    aircraft.inputs.clear();
    send(16);
    ASSERT_EQ(aircraft.inputs.size(), 1u);
    EXPECT_EQ(aircraft.inputs[0].word1, expected);
    EXPECT_EQ(cockpit.autopilotMode(), expected);
  }
  aircraft.onGround = 1.0f;
  aircraft.inputs.clear();
  send(16);
  EXPECT_EQ(aircraft.inputs[0].word1, 0);
}

TEST_F(CockpitCommandTest, ForcedCommandsSetTheSwitchesAndOthersNeedThePlayer) {
  // The flight model's start on the ground: gear down, flaps down, brakes on.
  send(14, 1, 0, 1);
  send(12, 1, 0, 1);
  send(17, 1, 0, 1);
  EXPECT_EQ(cockpit.gearDown(), 1);
  EXPECT_EQ(cockpit.flapsDown(), 1);
  EXPECT_EQ(cockpit.brakesOn(), 1);
  ASSERT_EQ(aircraft.inputs.size(), 3u);
  EXPECT_EQ(aircraft.inputs[1].type, MI_FLAPS);
  EXPECT_EQ(aircraft.inputs[1].word1, 1);
  // An aircraft the player does not fly takes no commands.
  aircraft.player = false;
  aircraft.inputs.clear();
  send(1, 50, 50);
  send(64);
  EXPECT_TRUE(aircraft.inputs.empty());
  EXPECT_TRUE(aircraft.calls.empty());
}

TEST_F(CockpitCommandTest, StartRacksTheWeaponsAndStopReleasesAHeldTrigger) {
  send(SIM_START);
  aircraft.onGround = 0.0f;
  send(14);
  send(66);
  EXPECT_TRUE(cockpit.sms().gunFiring());
  send(SIM_STOP);
  EXPECT_FALSE(cockpit.sms().gunFiring());
  EXPECT_EQ(cockpit.sms().gunEvent(), 0u);
  send(SIM_START);
  const std::vector<std::string> calls = {"rack"};
  EXPECT_EQ(aircraft.calls, calls) << "armed once: a restart keeps the stations";
}

}  // namespace

namespace {

TEST_F(CockpitCommandTest, TheStickPansTheMainViewUnlessItIsAWeaponCamera) {
  struct Case {
    int mode;
    bool handedOn;
  };
  for (const Case c : {Case{1, true}, Case{6, true}, Case{10, false}, Case{11, false}}) {
    aircraft.mainMode = c.mode;
    aircraft.calls.clear();
    aircraft.inputs.clear();
    send(1, 40, -60);
    if (c.handedOn) {
      ASSERT_EQ(aircraft.calls.size(), 1u) << c.mode;
      EXPECT_EQ(aircraft.calls[0], "pan 0 -60 40") << "the second word first";
      EXPECT_EQ(aircraft.inputs.size(), 1u) << c.mode;
    } else {
      EXPECT_TRUE(aircraft.calls.empty()) << c.mode;
      EXPECT_TRUE(aircraft.inputs.empty()) << "a weapon camera keeps the stick from the flight model";
    }
  }
}

TEST_F(CockpitCommandTest, ReleasedStoresBecomeTheWeaponCameraTargetAndDesignatedOnesTheSecondView) {
  struct Case {
    std::int32_t typeCode;
    bool target;
    bool secondView;
  };
  const Case cases[] = {{560, true, false}, {600, true, false}, {640, true, true}, {635, true, true},
                        {565, false, false}, {540, false, false}, {550, false, false}};
  for (const Case& c : cases) {
    CEntity weapon;
    cockpit.setWeaponCameraTarget(nullptr);
    aircraft.weaponViews.clear();
    cockpit.storeReleased(&weapon, c.typeCode, 1.0);
    EXPECT_EQ(cockpit.weaponCameraTarget() == &weapon, c.target) << c.typeCode;
    EXPECT_EQ(aircraft.weaponViews.size(), c.secondView ? 1u : 0u) << c.typeCode;
    cockpit.setWeaponCameraTarget(nullptr);
  }
}

}  // namespace
