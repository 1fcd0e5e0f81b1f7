/*
 * Tests the score list, cheats, spoken cues and the values a flying cockpit publishes. The score
 * list is tried alone first; the later tests drive a cockpit through a scripted aircraft and look
 * at the message list, the recorded sounds and motion inputs, or the display record. Several of
 * them swap global pointers for local objects and must put the old ones back before those objects
 * go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cockpit/cockpit_messages.h"
#include "fake_store_weapons.h"
#include "flying_cockpit.h"
#include "net/multiplayer_session.h"

namespace {

// Changing a score moves the entry to its new place, and setPlayerKills() returns the resulting
// index. The last change leaves the order 1 (score 1), 3 (score 0), 2 (score -2), with the name
// travelling along with its entry.
TEST(ScoreListTest, EntriesKeepTheirOrderOfKillsMinusDeaths) {
  CockpitDisplayData d;
  d.addPlayer("one", 1);
  d.addPlayer("two", 2);
  d.addPlayer("three", 3);
  EXPECT_EQ(d.setPlayerKills(1, 1), 0);
  EXPECT_EQ(d.setPlayerKills(2, 3), 0) << "3 - 0 passes 1 - 0";
  EXPECT_EQ(d._players[1].playerId, 1);
  d.setPlayerDeaths(2, 1);  // 3 - 1 still above 1 - 0
  EXPECT_EQ(d._players[0].playerId, 2);
  d.setPlayerDeaths(2, 5);  // -2 drops below 1 and 0
  EXPECT_EQ(d._players[2].playerId, 2);
  EXPECT_EQ(d._players[0].playerId, 1);
  EXPECT_STREQ(d._players[2].name.data(), "two");
}

TEST(ScoreListTest, TheListHoldsTenAndAnUnknownIdChangesNothing) {
  CockpitDisplayData d;
  // Ids 11 and 12 come after the list is full and are dropped, which leaves id 10 in the last
  // place, index 9.
  for (int i = 1; i <= 12; ++i) d.addPlayer(std::string("p").append(std::to_string(i)).c_str(), i);
  EXPECT_EQ(d._playerCount, CockpitDisplayData::kPlayers);
  EXPECT_EQ(d.findPlayer(11), -1);
  EXPECT_EQ(d.findPlayer(10), 9);
  // An id not in the list must not update the first entry.
  EXPECT_EQ(d.setPlayerKills(42, 7), -1);
  // A failed search gives -1, which must not be used as an index; the first entry is checked
  // because it is the likeliest to be hit by mistake.
  d.setPlayerDeaths(42, 7);
  EXPECT_EQ(d._players[0].kills, 0);
  EXPECT_EQ(d._players[0].deaths, 0);
  d.addPlayer("a name far longer than twenty characters", 99);  // full: not kept
  d.clearPlayers();
  d.addPlayer("a name far longer than twenty characters", 99);
  // The stored name is cut to 19 characters, leaving room for the terminating zero.
  EXPECT_EQ(std::string(d._players[0].name.data()).size(), 19u);
}

class CockpitEventsTest : public FlyingCockpitTest {
 protected:
  // The base fixture has to be set up first, since its scripted aircraft receives the airborne
  // value here.
  void SetUp() override {
    FlyingCockpitTest::SetUp();
    cockpitMessageListPtr = &messages;
    textMessagesOn = 1;
    aircraft.values[26] = 0.0f;  // airborne
  }
  // The global pointer is cleared while the list still exists, and the message switch goes back to
  // 1 because a cheat can leave it off for the next test.
  void TearDown() override {
    cockpitMessageListPtr = nullptr;
    textMessagesOn = 1;
    FlyingCockpitTest::TearDown();
  }
  CockpitMessageList messages;
};

TEST_F(CockpitEventsTest, CheatsToggleSafetyAndTextMessagesAndReloadOnlyWhenParked) {
  cockpit->start();
  cockpit->cheat(CheatCode::kSafety);
  EXPECT_TRUE(cockpit->safetyOverride());
  EXPECT_EQ(messages.line(0), "Safety Off");
  cockpit->cheat(CheatCode::kSafety);
  EXPECT_EQ(messages.line(0), "Safety On");
  cockpit->cheat(CheatCode::kTextMessages);
  // This line still arrives although the switch is 0 afterwards, and postCockpitMessage() drops
  // text while it is 0.
  EXPECT_EQ(messages.line(0), "Cheat: Text messages off");
  EXPECT_EQ(textMessagesOn, 0);
  cockpit->cheat(CheatCode::kTextMessages);
  EXPECT_EQ(messages.line(0), "Cheat: Text messages on");
  // The reload wants the brakes out, the sensors in mode 1 and the gun pipper: refused here.
  cockpit->cheat(CheatCode::kReloadWeapons);
  // The refusal posts nothing, so the newest line is still the one from the previous cheat.
  EXPECT_EQ(messages.line(0), "Cheat: Text messages on");
  // Only the player's own aircraft takes cheats.
  aircraft.player = false;
  cockpit->cheat(CheatCode::kSafety);
  EXPECT_FALSE(cockpit->safetyOverride());
}

TEST_F(CockpitEventsTest, KillsAndDeathsGoToTheScoreEntryOfThePlayerInTheAircraftsSeat) {
  CockpitDisplayData scores;
  CockpitDisplayData* savedRecord = cockpitDisplayDataPtr;
  cockpitDisplayDataPtr = &scores;
  scores.addPlayer("host", 1);
  scores.addPlayer("pilot", 3);
  MultiplayerSession session;
  MultiplayerSession* saved = multiplayerSessionPtr;
  multiplayerSessionPtr = &session;
  session._host = 1;
  session.setLocalPlayer(3);
  ASSERT_TRUE(session.requestSeat(2));
  session.bindSeatEntity(2, 55);
  // Scoring goes from the aircraft's key 55 to seat 2, from the seat to player 3, and from the
  // player to the score entry with that id. If one link is missing, as with key 56 below, no entry
  // changes.
  aircraft.keys[&owner] = 55;
  cockpit->addScoreKills(2);
  EXPECT_EQ(scores._players[0].playerId, 3) << "2 - 0 passes the host's 0 - 0";
  EXPECT_EQ(scores._players[0].kills, 2);
  cockpit->addScoreDeaths(4);
  // Four deaths against two kills make -2, which puts the pilot back below the host's 0.
  EXPECT_EQ(scores._players[1].playerId, 3);
  EXPECT_EQ(scores._players[1].deaths, 4);
  // An aircraft in no seat scores for nobody.
  aircraft.keys[&owner] = 56;
  cockpit->addScoreKills(9);
  EXPECT_EQ(scores._players[0].kills, 0);
  EXPECT_EQ(scores._players[1].kills, 2);
  // The session and the score record are locals of this test, so both global pointers must be
  // restored before it returns.
  session.setLocalPlayer(0);
  multiplayerSessionPtr = saved;
  cockpitDisplayDataPtr = savedRecord;
}

TEST_F(CockpitEventsTest, TheRefuelCheatFillsTheInternalTankOnlyInvertedOrUnderNegativeG) {
  FakeStoreWeapons weapons;
  weapons.internalFuel = 3000.0f;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  fly(0.0f, 0.0f, 1000.0f, 200.0f);
  cockpit->start();
  // A refill is recognised by its motion input: type 24 carrying the full internal load of 3000.
  const auto refuels = [&] {
    return std::count_if(aircraft.inputs.begin(), aircraft.inputs.end(), [](const MotionInput& in) {
      return in.type == 24 && in.value1 == 3000.0f;
    });
  };
  cockpit->engineGauges().setFuel(1000.0f);
  cockpit->cheat(CheatCode::kRefuel);
  EXPECT_EQ(refuels(), 0) << "upright: nothing";
  EXPECT_NE(messages.line(0), "Cheat: Refuel internal tank");
  struct Case {
    const char* what;
    float roll, loadFactor, fuelLb;
    int fills;
  };
  // The roll of 3.0 is in radians, about 172 degrees. The last row converts the 3000 kg load to
  // pounds, the unit setFuel() takes; with a full tank the cheat is accepted and announced, but
  // sends no input.
  const Case cases[] = {
      {"inverted", 3.0f, 1.0f, 1000.0f, 1},
      {"negative g", 0.0f, -0.5f, 1000.0f, 1},
      {"inverted with the tank full", 3.0f, 1.0f, 3000.0f * 2.20463f, 0},
  };
  for (const Case& c : cases) {
    aircraft.inputs.clear();
    // The filler line pushes the previous announcement down, so the check below cannot pass on an
    // old message.
    messages.addLine("-");
    aircraft.at.angVec.roll = Angle(c.roll);
    aircraft.values[0] = c.loadFactor;
    cockpit->engineGauges().setFuel(c.fuelLb);
    cockpit->cheat(CheatCode::kRefuel);
    EXPECT_EQ(refuels(), c.fills) << c.what;
    EXPECT_EQ(messages.line(0), "Cheat: Refuel internal tank") << c.what;
  }
}

TEST_F(CockpitEventsTest, TheLowAltitudeCallRepeatsEveryFourSecondsUntilTheGearGoesDown) {
  // The pose is 80 feet up, given in metres.
  SixDegFreedom pose{Vector3(0.0f, 0.0f, 80.0f / 3.281f), Orientation(0.0f, 0.0f, 0.0f)};
  MCockpit& c = *cockpit;
  c.selectType();
  c.start();
  ASSERT_TRUE(c.bettyCalls());
  int enable = 1;
  EXPECT_EQ(c.updateCues(pose, 0.0f, currentSimTime(), &enable), 0);
  // The first call has come within 0.01 seconds. Two waits of 4 seconds add two more, which makes
  // three.
  advance(0.01);
  const int first = sounds.count(44, 1);
  advance(4.0);
  advance(4.0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(sounds.count(44, 1), 3);
  // With the gear down the call ends.
  enable = 0;
  c.updateCues(pose, 0.0f, currentSimTime(), &enable);
  const int ended = sounds.count(44, 1);
  // Eight seconds would have brought two more calls if the repeating event were still running.
  advance(8.0);
  EXPECT_EQ(sounds.count(44, 1), ended);
}

TEST_F(CockpitEventsTest, ADiveInTheAttackModesRaisesTheCue) {
  cockpit->start();
  cockpit->setCurrentMode(4);
  int enable = 1;
  // 2000 ft up and 30 degrees nose down: steeper than 20 degrees.
  SixDegFreedom dive{Vector3(0.0f, 0.0f, 2000.0f / 3.281f), Orientation(-0.5236f, 0.0f, 0.0f)};
  EXPECT_EQ(cockpit->updateCues(dive, 0.0f, currentSimTime(), &enable), 1);
  // A pitch of -0.1 radians is about 5.7 degrees, well below the 20 degree limit, at the same
  // height as the dive. The call also writes to enable, which is 0 afterwards though the test set
  // it to 1.
  SixDegFreedom shallow{Vector3(0.0f, 0.0f, 2000.0f / 3.281f), Orientation(-0.1f, 0.0f, 0.0f)};
  EXPECT_EQ(cockpit->updateCues(shallow, 0.0f, currentSimTime(), &enable), 0);
  EXPECT_EQ(enable, 0);
}

class PublicationTest : public CockpitEventsTest {
 protected:
  // Time moves before the update, so events that fall due in this step have run by the time the
  // record is filled.
  void frame(double dt = 0.02) {
    advance(dt);
    cockpit->update();
  }
};

TEST_F(PublicationTest, GearOverspeedDamagesTheGearOnceAbove450Knots) {
  fly(0.0f, 0.0f, 1000.0f, 450.0f / 1.9427955f);
  cockpit->start();
  const std::int32_t down[2] = {1, 0};
  MCockpit::handleCommand(cockpit.get(), 14, down, 1);  // the flight model's gear-down configuration
  frame();
  EXPECT_FALSE(cockpit->failures().isSet(7)) << "exactly 450 kt";
  // The limit itself is allowed; 460 knots is past it, and a single frame is enough to set the
  // failure.
  aircraft.values[5] = 460.0f / 1.9427955f;
  frame();
  EXPECT_TRUE(cockpit->failures().isSet(7));
}

TEST_F(PublicationTest, TheFlightPathMarkerLiesAlongTheNoseWithoutVelocity) {
  fly(0.0f, 100.0f, 0.0f, 0.0f);
  cockpit->start();
  frame();
  // 200 m along the nose (+y) from the base point: the pinhole puts it at the screen centre.
  EXPECT_EQ(record()._flightPathMarker[0], 320);
  EXPECT_EQ(record()._flightPathMarker[1], 240);
  // No sensor target is set in this test, and both target values then read zero.
  EXPECT_FLOAT_EQ(record()._targetBearing, 0.0f);
  EXPECT_FLOAT_EQ(record()._closureRate, 0.0f);
}

TEST_F(PublicationTest, TheRecordNamesThePilotWhoseSeatFliesTheTarget) {
  CEntity target;
  aircraft.keys[&target] = 77;
  MultiplayerSession session;
  MultiplayerSession* saved = multiplayerSessionPtr;
  multiplayerSessionPtr = &session;
  session._host = 1;
  session.setLocalPlayer(1);
  session.setLocalPlayerName("Major Tom of the Twelfth Wing");
  EXPECT_TRUE(session.requestSeat(0));
  session.bindSeatEntity(0, 77);
  fly(0.0f, 0.0f, 1000.0f, 150.0f);
  cockpit->start();
  struct Case {
    const char* what;
    bool networked;
    CEntity* target;
    const char* name;
  };
  CEntity stranger;
  // The named target comes first on purpose: the later rows then also show that an old name is
  // wiped from the record. The name is cut after 20 characters.
  const Case cases[] = {
      {"the seated target's pilot, cut to 20", true, &target, "Major Tom of the Twe"},
      {"outside a network game", false, &target, ""},
      {"no target", true, nullptr, ""},
      {"a target no seat flies", true, &stranger, ""},
  };
  // The stranger has a key of its own, so the lookup fails at the seats and not for lack of a key.
  aircraft.keys[&stranger] = 78;
  for (const Case& c : cases) {
    session._networked = c.networked ? 1 : 0;
    cockpit->setSensorTarget(c.target);
    frame();
    EXPECT_STREQ(record()._targetPilotName.data(), c.name) << c.what;
  }
  session._networked = 0;
  session.setLocalPlayer(0);
  multiplayerSessionPtr = saved;
}

TEST_F(PublicationTest, TheWarningToneStopsOnTouchdownAndTheOverGCallRepeats) {
  fly(0.0f, 0.0f, 1000.0f, 150.0f);
  aircraft.values[18] = 1.0f;
  cockpit->start();
  frame();
  EXPECT_EQ(sounds.count(24, 17), 1);
  frame();
  EXPECT_EQ(sounds.count(24, 17), 1) << "started once";
  aircraft.values[26] = 1.0f;  // on the ground
  frame();
  EXPECT_EQ(sounds.stopped.size(), 1u);
  aircraft.values[26] = 0.0f;
  aircraft.values[0] = 9.0f;   // past the limit (value 27) and past 6 g
  aircraft.values[27] = 7.5f;
  // 450 frames of 0.02 seconds make 9 seconds. The 4 second call sounds at about 0, 4 and 8, three
  // times, while the 17 second one sounds only at the beginning.
  for (int i = 0; i < 450; ++i) frame();  // 9 s
  EXPECT_EQ(sounds.count(44, 9), 3) << "every 4 s";
  EXPECT_EQ(sounds.count(19, 0), 1) << "every 17 s";
}

}  // namespace
