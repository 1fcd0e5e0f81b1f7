#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "autopilot/airfield_loops.h"
#include "autopilot/navigation_links.h"
#include "cockpit/navigation.h"
#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "flight/aircraft_services.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "sound/radio.h"
#include "sound/recording_sound_manager.h"
#include "sound/scripted_radio_world.h"
#include "soundwriters/radio_writers.h"
#include "world/world_links.h"

namespace {

using NavigationLinkTest = SimFixture;

// The navigation loops read the routes of the mission's formations through the world: a
// point that is no place is refused, the waypoint index lives in the brain, and the radio
// hears of passed points only while the aircraft exists.
TEST_F(NavigationLinkTest, RoutesIndicesAndCallsComeFromTheMissionSide) {
  auto leader = std::make_unique<ArmedObject>(makeEntityId(3, 7));
  auto wingman = std::make_unique<ArmedObject>(makeEntityId(3, 8));
  auto stranger = std::make_unique<ArmedObject>(makeEntityId(3, 9));
  FormationManager formations;
  FormationManager* before = frmtnMngrPtr;
  frmtnMngrPtr = &formations;
  FlightController controller;
  FlightController* controllerBefore = flightControllerPtr;
  flightControllerPtr = &controller;
  {
    WorldLinks links;
    AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
    ASSERT_NE(navigation, nullptr);
    formations.createFormation(4, 2, RecordEntityId::make(3, 7), {}, RecordEntityId::make(3, 8), {});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    formations.addWaypoint(4, 10.0f, 20.0f, 3000.0f, 55.0, 7, "home");
    formations.addWaypoint(4, nan, 20.0f, 3000.0f, 60.0, 0, "bad");
    formations.addWaypoint(4, 30.0f, 40.0f, 2000.0f, std::numeric_limits<double>::infinity(), 0, "late");
    EXPECT_EQ(navigation->routePointCount(*wingman), 3);
    EXPECT_EQ(navigation->routePointCount(*stranger), 0);
    RoutePoint p;
    ASSERT_TRUE(navigation->routePoint(*leader, 0, p));
    EXPECT_EQ(p.position, Vector3(10.0f, 20.0f, 3000.0f));
    EXPECT_DOUBLE_EQ(p.arrival, 55.0);
    EXPECT_EQ(p.type, 7);
    EXPECT_FALSE(navigation->routePoint(*leader, 1, p)) << "no place";
    ASSERT_TRUE(navigation->routePoint(*leader, 2, p));
    EXPECT_DOUBLE_EQ(p.arrival, 0.0) << "an infinite time is none";
    EXPECT_FALSE(navigation->routePoint(*leader, 3, p));
    EXPECT_FALSE(navigation->routePoint(*leader, -1, p));

    // The index lives in the brain; an aircraft without one is always at the first point.
    UnarmedObject brainless(makeEntityId(3, 10));
    brainless.setBrain(nullptr);
    navigation->setWaypointIndex(brainless, 2);
    EXPECT_EQ(navigation->waypointIndex(brainless), 0);
    leader->setBrain(std::make_unique<MBrain>(leader.get()));
    EXPECT_EQ(navigation->waypointIndex(*leader), 0);
    navigation->setWaypointIndex(*leader, 2);
    EXPECT_EQ(navigation->waypointIndex(*leader), 2);
    EXPECT_EQ(leader->brain()->waypointIndex(), 2);

    const std::uint32_t key = stranger->id().pack();
    navigation->sayPassWaypoint(key, 1);
    EXPECT_EQ(controller.waypointCalls(), 1);
    EXPECT_EQ(controller.lastWaypointCalled(), 1);
    stranger.reset();
    navigation->sayPassWaypoint(key, 2);
    EXPECT_EQ(controller.waypointCalls(), 1) << "the aircraft is gone";
  }
  EXPECT_EQ(UpLink<AutopilotNavigation>::get(), nullptr);
  flightControllerPtr = controllerBefore;
  frmtnMngrPtr = before;
}

// The world's formations and radio for one mission: flight Alpha (formation 1) is the
// player's, led by aircraft 28/1 with the wingman 3/2, over three route points.
class AlphaFlightTest : public SimFixture {
 protected:
  AlphaFlightTest() {
    _formationsBefore = frmtnMngrPtr;
    frmtnMngrPtr = &formations;
    _controllerBefore = flightControllerPtr;
    flightControllerPtr = &controller;
    links = std::make_unique<WorldLinks>();
    formations.createFormation(1, 1, RecordEntityId::make(28, 1), {}, RecordEntityId::make(3, 2), {});
    for (int i = 0; i < 3; ++i)
      formations.addWaypoint(1, 1000.0f * static_cast<float>(i), 20000.0f * static_cast<float>(i), 3000.0f, 0.0, 0,
                             "point");
    leader.setBrain(std::make_unique<MBrain>(&leader));
    wingman.setBrain(std::make_unique<MBrain>(&wingman));
  }
  ~AlphaFlightTest() override {
    links.reset();
    flightControllerPtr = _controllerBefore;
    frmtnMngrPtr = _formationsBefore;
  }

  FormationManager formations;
  FlightController controller;
  CONTROLLEDAIRCRAFT leader{makeEntityId(28, 1)};
  ArmedObject wingman{makeEntityId(3, 2)};
  std::unique_ptr<WorldLinks> links;

 private:
  FormationManager* _formationsBefore = nullptr;
  FlightController* _controllerBefore = nullptr;
};

// The take-off and stop loops' reports reach the controller's voice; the flight model's
// touchdown and lift-off only move the brain's landed flag, and the first landing brings
// the wingman's waypoint index to the formation's last point (the player's brain, never
// started, finds its wingman then).
TEST_F(AlphaFlightTest, ReportsReachTheControllerAndTouchdownsTheLandedFlag) {
  clearPhraseTables();
  parsePhraseTemplates(soundwriters::phraseTemplatesText());
  parsePhraseParticles(soundwriters::phraseParticlesText(soundwriters::radioParticles()));
  ScriptedRadioWorld radio;
  UpLink<RadioWorld>::Scope radioScope(&radio);
  radio.player = 1;
  RadioEntity& alpha = radio.add(1, 28, 1, {0.0f, 0.0f, 3000.0f});
  alpha.flightNumber = 1, alpha.callSign = "Alpha", alpha.isLeader = true, alpha.leaderKey = 1;

  FlightControllerAirborneReport(1).execute();
  FlightControllerLandedReport(1).execute();
  FlightControllerLandedReport(2).execute();  // no such aircraft: nothing
  EXPECT_EQ(radio.messages, (std::vector<std::string>{"Alpha leader is airborne", "Alpha leader has landed"}));

  AircraftServices* services = UpLink<AircraftServices>::get();
  ASSERT_NE(services, nullptr);
  radio.messages.clear();
  services->flightEvent(leader, FlightEvent::kLanded);
  EXPECT_TRUE(radio.messages.empty()) << "a touchdown is not a radio call";
  EXPECT_TRUE(leader.brain()->landed());
  EXPECT_EQ(wingman.brain()->waypointIndex(), 2);

  // Landed again before a lift-off: the wingman is not re-formed a second time.
  wingman.brain()->setWaypointIndex(0);
  services->flightEvent(leader, FlightEvent::kLanded);
  EXPECT_EQ(wingman.brain()->waypointIndex(), 0);
  services->flightEvent(leader, FlightEvent::kAirborne);
  EXPECT_FALSE(leader.brain()->landed());
  services->flightEvent(leader, FlightEvent::kLanded);
  EXPECT_EQ(wingman.brain()->waypointIndex(), 2) << "a new landing after a lift-off";

  // An aircraft without a brain has no flag to move.
  UnarmedObject brainless(makeEntityId(3, 9));
  brainless.setBrain(nullptr);
  services->flightEvent(brainless, FlightEvent::kLanded);
  services->flightEvent(brainless, FlightEvent::kAirborne);
  clearPhraseTables();
}

// The brain's waypoint index and the cockpit's steerpoint follow each other both ways;
// an index beyond the route moves the brain but leaves the steerpoint where it is.
TEST_F(AlphaFlightTest, TheBrainsWaypointIndexMovesTheCockpitSteerpoint) {
  ASSERT_NE(leader.cockpit(), nullptr);
  NavigationSubsystem& navigation = leader.cockpit()->navigation();
  MBrain& brain = *leader.brain();
  brain.setWaypointIndex(2);
  EXPECT_EQ(navigation.steerpointIndex(), 2);
  EXPECT_EQ(navigation.route().size(), 3u) << "the formation's route";
  brain.setWaypointIndex(5);
  EXPECT_EQ(brain.waypointIndex(), 5);
  EXPECT_EQ(navigation.steerpointIndex(), 2);
  navigation.nextSteerpoint();
  EXPECT_EQ(navigation.steerpointIndex(), 0) << "past the last point the route starts over";
  EXPECT_EQ(brain.waypointIndex(), 0);
}

// The player's wingman command goes out on the radio and into the cockpit messages; one the
// wingman cannot obey (protect me, with no threat about) is answered "negative" 3 s later.
TEST_F(AlphaFlightTest, ARefusedWingmanCommandIsAnsweredOnTheRadio) {
  clearPhraseTables();
  parsePhraseTemplates(soundwriters::phraseTemplatesText());
  parsePhraseParticles(soundwriters::phraseParticlesText(soundwriters::radioParticles()));
  CockpitMessageList messages;
  cockpitMessageListPtr = &messages;
  playerCockpitPtr = leader.cockpit();
  RecordingSoundManager sound;
  simSoundManagerPtr = &sound;
  wingman.status()->switchControlStatus(BRAIN_CONTROLLED);

  MBrain::issueWingmanCommand(leader.brain(), 1);
  EXPECT_EQ(messages.line(0), "PROTECT ME");
  EXPECT_EQ(sound.calls().back(), "sayPhrase r_wingman_protectme");
  advance(2.9);
  EXPECT_EQ(messages.line(0), "PROTECT ME");
  advance(0.2);
  EXPECT_EQ(messages.line(0), "NEGATIVE");
  EXPECT_EQ(sound.calls().back(), "sayPhrase r_negative");
  EXPECT_EQ(wingman.brain()->wingmanCommand(), 0) << "refused: not delivered";

  // Bug out needs no target: the wingman takes it and nothing answers.
  advance(1.5);
  MBrain::issueWingmanCommand(leader.brain(), 2);
  EXPECT_EQ(messages.line(0), "BUG OUT");
  EXPECT_EQ(wingman.brain()->wingmanCommand(), 2);
  advance(3.5);
  EXPECT_EQ(messages.line(0), "BUG OUT");

  simSoundManagerPtr = nullptr;
  playerCockpitPtr = nullptr;
  cockpitMessageListPtr = nullptr;
  clearPhraseTables();
}

}  // namespace
