// The player aircraft's engine sound as the world hears it: the key follows the afterburner
// stage the cockpit's engine gauges hold, and a throttle command refreshes it at once.
#include <gtest/gtest.h>

#include <memory>

#include "../test_folder.h"
#include "cockpit/mcockpit.h"
#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "sound/demo_sound_rig.h"
#include "sound/entity_sound.h"
#include "sound/sim_sound_manager.h"
#include "sound/sound_world.h"
#include "world/world_links.h"

namespace {

// Compared with the top byte of a sound key, which is why the checks shift the key right by 24.
constexpr std::uint32_t kEngineIdle = 6, kAfterburner2 = 9;

// Sets up the sound rig, then the manager, then the world links. The folder and unit are handed to
// the rig and are declared before it, so they outlive it.
class WorldSoundTest : public SimFixture {
 protected:
  void SetUp() override {
    rig = std::make_unique<DemoSoundRig>(folder.path(), unit);
    ASSERT_TRUE(rig->ready());
    manager = std::make_unique<SimSoundManager>();
    simSoundManagerPtr = manager.get();
    manager->loadSpeechData();
    links = std::make_unique<WorldLinks>();
  }
  // Goes backwards through SetUp(): the links go while the manager is still there, and the global
  // pointer is cleared before the manager is freed.
  void TearDown() override {
    links.reset();
    simSoundManagerPtr = nullptr;
    manager.reset();
    rig.reset();
  }

  TestFolder folder{"kov-world-sound"};
  SoundUnit unit{300};
  std::unique_ptr<DemoSoundRig> rig;
  std::unique_ptr<SimSoundManager> manager;
  std::unique_ptr<WorldLinks> links;
};

TEST_F(WorldSoundTest, TheEngineKeyFollowsTheGaugesStageAndAThrottleCommandRefreshesIt) {
  CONTROLLEDAIRCRAFT aircraft(EntityId{});
  ASSERT_NE(aircraft.cockpit(), nullptr);
  ASSERT_NE(aircraft.sound(), nullptr);
  aircraft.motion()->setMotionType(MT_AIRCRAFT);
  aircraft.motion()->commitPendingMotion();
  const SimTime t = currentSimTime();
  EngineGauges& gauges = aircraft.cockpit()->engineGauges();

  // The stage is the gauges', whatever the throttle.
  SoundWorld* world = UpLink<SoundWorld>::get();
  ASSERT_NE(world, nullptr);
  // Starting at -1 makes sure the stage checked below was written by engineState().
  int stage = -1;
  float rpm = -1.0f;
  gauges.setAfterburnerStage(1);
  ASSERT_TRUE(world->engineState(aircraft, t, stage, rpm));
  EXPECT_EQ(stage, 1);
  // Back to stage 0, so that the sound starts with the idle key.
  gauges.setAfterburnerStage(0);

  EntitySound& sound = *aircraft.sound();
  ASSERT_EQ(sound.startSound(), 0);
  ASSERT_NE(sound.playId(0), 0u);
  EXPECT_EQ(sound.key(0) >> 24, kEngineIdle) << "no RPM yet";
  // Changing the gauges does not touch a sound that is playing; the key moves on when
  // refreshEngineSound() reads the stage again.
  gauges.setAfterburnerStage(2);
  EXPECT_EQ(sound.key(0) >> 24, kEngineIdle) << "nothing refreshed it yet";
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  ASSERT_NE(link, nullptr);
  link->refreshEngineSound(aircraft, t);
  EXPECT_EQ(sound.key(0) >> 24, kAfterburner2);
  EXPECT_NE(sound.playId(0), 0u) << "the afterburner plays in its place";
}

}  // namespace
