// What the world answers the flight models: the world edge's warning in the player's cockpit
// and sound, and the start pose of a player flight model in the player aircraft's pose cache.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "cockpit/mcockpit.h"
#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "flight/aircraft_services.h"
#include "flight/player_flight_motion.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "sound/recording_sound_manager.h"
#include "world/world_links.h"

namespace {

using FlightLinksTest = SimFixture;

TEST_F(FlightLinksTest, TheWorldEdgeWarningIsHeardAndShownInThePlayersCockpit) {
  auto links = std::make_unique<WorldLinks>();
  AircraftServices* services = UpLink<AircraftServices>::get();
  ASSERT_NE(services, nullptr);
  CEntity aircraft;
  CockpitMessageList messages;
  cockpitMessageListPtr = &messages;
  RecordingSoundManager sound;
  simSoundManagerPtr = &sound;
  {
    MCockpit player(nullptr);
    playerCockpitPtr = &player;
    services->flightEvent(aircraft, FlightEvent::kWorldEdgeWarning);
    EXPECT_EQ(sound.calls(), std::vector<std::string>{"playWavFile EndWorld.wav"});
    // The text, upper-cased and wrapped at 40 columns, ends the message list.
    std::string shown;
    for (int i = CockpitMessageList::kLines - 1; i >= 0; --i) {
      const std::string_view line = messages.line(i);
      if (line.empty()) continue;
      if (!shown.empty()) shown += ' ';
      shown += std::string(line);
      EXPECT_LE(line.size(), 40u);
    }
    std::string expected = endWorldWarningText();
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(shown, expected);
    EXPECT_NE(expected.find("TURN BACK"), std::string::npos);
  }
  playerCockpitPtr = nullptr;
  simSoundManagerPtr = nullptr;
  cockpitMessageListPtr = nullptr;
}

TEST_F(FlightLinksTest, APlayerFlightStartPoseGoesToThePlayerAircraftsCache) {
  auto links = std::make_unique<WorldLinks>();
  PlayerFlightCockpit* cockpit = UpLink<PlayerFlightCockpit>::get();
  ASSERT_NE(cockpit, nullptr);
  const SixDegFreedom pose{Vector3(10.0f, 20.0f, 300.0f), Orientation(0.1f, 0.2f, 0.3f)};
  cockpit->setPlayerPose(12.5, pose);  // no player aircraft: nothing to keep it
  CONTROLLEDAIRCRAFT player(EntityId{});
  playerAircraftPtr = &player;
  cockpit->setPlayerPose(12.5, pose);
  EXPECT_DOUBLE_EQ(player.snapshotTime(), 12.5);
  EXPECT_EQ(player.snapshotPose().linVec, pose.linVec);
  EXPECT_FLOAT_EQ(player.snapshotPose().angVec.yaw.value(), 0.3f);
  playerAircraftPtr = nullptr;
}

}  // namespace
