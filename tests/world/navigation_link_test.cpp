#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "autopilot/navigation_links.h"
#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "sound/radio.h"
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

}  // namespace
