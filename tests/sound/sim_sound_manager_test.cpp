#include "sound/sim_sound_manager.h"

#include <gtest/gtest.h>

#include "kernel/game_events.h"
#include "kernel/view_modes.h"
#include "sound/entity_sound.h"
#include "sound/recording_sound_manager.h"

namespace {

TEST(SoundKeyTest, CategoryAndIndexArePackedIntoTheirFields) {
  EXPECT_EQ(makeSoundKey(1, 0), 0x01000000u);
  EXPECT_EQ(makeSoundKey(2, 24), 0x02018000u);
  EXPECT_EQ(makeSoundKey(1, 0xFFF), 0x01FFF000u);
}

TEST(SimSoundManagerTest, KeepsTheStateItIsTold) {
  SimSoundManager sound;
  struct VolumeCase {
    int category, volume;
    int kept;
  };
  // Only the three categories 1 to 3 hold a volume; others are ignored and read as 0.
  for (const VolumeCase& c : {VolumeCase{1, 80, 80}, VolumeCase{3, 20, 20}, VolumeCase{0, 50, 0},
                              VolumeCase{4, 50, 0}}) {
    sound.setCategoryVolume(c.category, c.volume);
    EXPECT_EQ(sound.categoryVolume(c.category), c.kept) << c.category;
  }
  EXPECT_EQ(sound.categoryVolume(1), 80);

  EXPECT_FALSE(sound.inFlight());
  sound.beginFlightSound();
  sound.pauseAll();
  EXPECT_TRUE(sound.inFlight());
  EXPECT_TRUE(sound.paused());
  sound.resumeAll();
  sound.endFlightSound();
  EXPECT_FALSE(sound.inFlight());
  EXPECT_FALSE(sound.paused());
}

TEST(SimSoundManagerTest, ViewModeEventKeepsTheNewMode) {
  SimSoundManager sound;
  const std::int32_t cockpit[2] = {VIEW_COCKPIT, 0};
  const std::int32_t flyBy[2] = {VIEW_FLY_BY, 0};
  sound.handleGameEvent(GEV_SET_VIEW_MODE, cockpit);
  EXPECT_EQ(sound.lastViewMode(), VIEW_COCKPIT);
  sound.handleGameEvent(GEV_DEC_CAM_HEIGHT, flyBy);  // another code leaves the mode alone
  sound.handleGameEvent(GEV_SET_VIEW_MODE, nullptr);
  EXPECT_EQ(sound.lastViewMode(), VIEW_COCKPIT);
  sound.handleGameEvent(GEV_SET_VIEW_MODE, flyBy);
  EXPECT_EQ(sound.lastViewMode(), VIEW_FLY_BY);
}

TEST(SimSoundManagerTest, TheProgramPointerIsClearedWhenItsManagerGoes) {
  {
    SimSoundManager sound;
    simSoundManagerPtr = &sound;
  }
  EXPECT_EQ(simSoundManagerPtr, nullptr);
  SimSoundManager kept;
  simSoundManagerPtr = &kept;
  { SimSoundManager other; }
  EXPECT_EQ(simSoundManagerPtr, &kept);
  simSoundManagerPtr = nullptr;
}

TEST(SimSoundManagerTest, TheRecordingDoubleSeesCallsThroughTheManagerInterface) {
  RecordingSoundManager recording;
  SimSoundManager& sound = recording;
  sound.playSound(makeSoundKey(1, 2), nullptr);
  sound.pauseAll();
  ASSERT_EQ(recording.calls().size(), 2u);
  EXPECT_EQ(recording.calls()[0], "playSound 0x01002000");
  EXPECT_EQ(recording.calls()[1], "pauseAll");
  EXPECT_TRUE(sound.paused());  // the real state is kept as well
}

TEST(EntitySoundTest, WeaponsShareOneEngineSoundPerKindOthersGoByTypeCode) {
  struct Case {
    int typeCode, objectType;
    std::uint32_t key;
  };
  const Case cases[] = {
      {565, 22, makeSoundKey(2, 22)},    // a ballistic weapon: its kind, not its code
      {601, 26, makeSoundKey(2, 26)},
      {0x1234, 3, makeSoundKey(1, 0x234)},  // an aircraft: its type code, 12 bits of it
      {42, 21, makeSoundKey(1, 42)},
      {42, 27, makeSoundKey(1, 42)},
  };
  for (const Case& c : cases) {
    EntitySound sound(nullptr);
    sound.initEngineSoundKey(c.typeCode, c.objectType);
    EXPECT_EQ(sound.engineSoundKey(), c.key) << c.typeCode << " " << c.objectType;
  }
}

TEST(EntitySoundTest, OnlySlotZeroOrStopAllEndTheEngineSound) {
  EntitySound sound(nullptr);
  sound.startSound();
  EXPECT_TRUE(sound.enginePlaying());
  sound.stopSlot(1);
  EXPECT_TRUE(sound.enginePlaying());
  sound.stopSlot(0);
  EXPECT_FALSE(sound.enginePlaying());
  sound.startSound();
  sound.stopAll();
  EXPECT_FALSE(sound.enginePlaying());
}

}  // namespace
