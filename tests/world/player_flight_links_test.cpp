/*
 * Checks that building WorldLinks publishes the MotionStateReplicator and PlayerFlightCockpit
 * links and that destroying it withdraws them; in between, a message posted through the cockpit
 * link reaches the message list, in capitals, once a player cockpit is set.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cockpit/mcockpit.h"
#include "entity/sim_fixture.h"
#include "flight/player_flight_motion.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "world/world_links.h"

namespace {

using PlayerFlightLinksTest = SimFixture;

TEST_F(PlayerFlightLinksTest, TheWorldReplicatesFlightStatesAndShowsLandingInThePlayersCockpit) {
  auto links = std::make_unique<WorldLinks>();
  EXPECT_NE(UpLink<MotionStateReplicator>::get(), nullptr);
  PlayerFlightCockpit* cockpit = UpLink<PlayerFlightCockpit>::get();
  ASSERT_NE(cockpit, nullptr);
  CockpitMessageList messages;
  cockpitMessageListPtr = &messages;
  cockpit->postCockpitMessage("Landing");  // no player cockpit: nothing shown
  EXPECT_EQ(messages.line(0), "");
  {
    MCockpit player(nullptr);
    playerCockpitPtr = &player;
    cockpit->postCockpitMessage("Landing");
    EXPECT_EQ(messages.line(0), "LANDING");
  }
  playerCockpitPtr = nullptr;
  // The list is a local of this test, so the global must let go of it before the test returns.
  cockpitMessageListPtr = nullptr;
  links.reset();
  EXPECT_EQ(UpLink<PlayerFlightCockpit>::get(), nullptr);
  EXPECT_EQ(UpLink<MotionStateReplicator>::get(), nullptr);
}

}  // namespace
