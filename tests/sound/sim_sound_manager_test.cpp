// The simulation's sound manager, the entities' sounds and the sound region, over a real
// sound unit on the capture path with the demo world's sound files, and a small world of
// scripted entities in place of the one above.
#include "sound/sim_sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "../test_folder.h"
#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "platform/paths.h"
#include "sound/demo_sound_rig.h"
#include "sound/entity_sound.h"
#include "sound/recording_sound_manager.h"
#include "sound/sound_region.h"
#include "sound/sound_unit.h"
#include "sound/sound_world.h"

namespace {

// Entities of the scripted world. The sound code only passes its owner back to the world,
// so an owner is any distinct address.
struct ScriptedEntity {
  int ownIndex = 28;
  int motionType = 30;
  SoundPose pose;
  float radius = 10.0f;
  // While this is false engineState fails and leaves its outputs alone, whatever stage and rpm
  // hold.
  bool engine = false;
  int stage = 0;
  float rpm = 0.0f;
  std::unique_ptr<EntitySound> sound;
};

class ScriptedSoundWorld final : public SoundWorld {
 public:
  SimTime now() override { return time; }
  // An owner this world does not know gets index 0 here and motion type -1 below, so neither
  // lookup can dereference null.
  int ownSoundIndex(const CEntity& owner) override { return find(owner) ? find(owner)->ownIndex : 0; }
  int motionModelType(const CEntity& owner) override { return find(owner) ? find(owner)->motionType : -1; }
  bool location(CEntity& owner, const SimTime&, SoundPose& pose) override {
    if (!find(owner)) return false;
    pose = find(owner)->pose;
    return true;
  }
  bool engineState(CEntity& owner, const SimTime&, int& stage, float& rpm) override {
    ScriptedEntity* e = find(owner);
    if (!e || !e->engine) return false;
    stage = e->stage;
    rpm = e->rpm;
    return true;
  }
  bool listenerPose(const SimTime&, SoundPose& pose) override {
    pose = listener;
    return true;
  }
  // The squared distance may reach three times the squared sum of both radii, so the sphere is
  // wider than the radius suggests: an entity of radius 10 and a search of 100 give 3 x 110^2 =
  // 36,300, about 190 m. Radius 0 skips the distance test and collects every entity.
  void collectSounds(const Vector3& centre, float radius, std::vector<EntitySound*>& out) override {
    out.clear();
    for (auto& e : entities) {
      const float dx = e->pose.position.x - centre.x, dy = e->pose.position.y - centre.y,
                  dz = e->pose.position.z - centre.z;
      const float reach = e->radius + radius;
      if (radius == 0.0f || dx * dx + dy * dy + dz * dz <= 3.0f * reach * reach) out.push_back(e->sound.get());
    }
  }

  // The entity is listed, with its index and position set, before its EntitySound is built, so a
  // lookup of the owner during construction already succeeds. Each entity has its own allocation,
  // which keeps the returned reference and the owner address valid when the vector grows.
  ScriptedEntity& add(int ownIndex, Vector3 position) {
    entities.push_back(std::make_unique<ScriptedEntity>());
    ScriptedEntity& e = *entities.back();
    e.ownIndex = ownIndex;
    e.pose.position = position;
    e.sound = std::make_unique<EntitySound>(owner(e));
    return e;
  }
  // The address serves only as an identity. No CEntity lives there, so nothing may read or call
  // through this pointer.
  static CEntity* owner(ScriptedEntity& e) { return reinterpret_cast<CEntity*>(&e); }
  // Compares addresses without touching the owner, and returns null for one that was not added
  // here.
  ScriptedEntity* find(const CEntity& owner) {
    for (auto& e : entities)
      if (reinterpret_cast<const CEntity*>(e.get()) == &owner) return e.get();
    return nullptr;
  }

  SimTime time = 1.0;
  SoundPose listener;
  std::vector<std::unique_ptr<ScriptedEntity>> entities;
};

class SimSoundTest : public ::testing::Test {
 protected:
  // The rig prepares the sound unit and its files before the manager loads anything from them; if
  // it is not ready, the fatal assertion ends the set-up and the test body does not run. The
  // program pointer is set by hand, since constructing a manager does not set it.
  void SetUp() override {
    rig = std::make_unique<DemoSoundRig>(folder.path(), unit);
    ASSERT_TRUE(rig->ready());
    manager = std::make_unique<RecordingSoundManager>();
    simSoundManagerPtr = manager.get();
    manager->loadSpeechData();
  }
  // Undoes SetUp in reverse: the entities' sounds go while the manager still exists, and the
  // manager goes while the rig still does. Destroying the manager also clears simSoundManagerPtr.
  void TearDown() override {
    world.entities.clear();
    manager.reset();
    rig.reset();
  }

  // Searches by play id rather than by channel number, so a sound that was stopped or has ended
  // gives null. Id 0 means that nothing was played and matches no channel. Tests that dereference
  // the result need an id that is still held.
  const SoundChannel* channelOf(std::uint32_t playId) const {
    for (int i = 0; i < unit.channelCount(); ++i)
      if (playId != 0 && unit.channel(i)->playId == playId) return unit.channel(i);
    return nullptr;
  }
  // Volumes are 0 at full loudness and negative below it, so 1 cannot be mistaken for the volume
  // of a playing sound.
  int volumeOf(std::uint32_t playId) const { return channelOf(playId) ? channelOf(playId)->volume.load() : 1; }
  // A record of the demo table, changed for a test.
  SoundProperty& record(int category, int index = 0) {
    // This is the manager's own record, not a copy, so a change affects later plays within the
    // same test. The manager is built anew for each test, which keeps changes from leaking.
    SoundProperty* p = manager->properties().findMutable(
        SoundId(static_cast<std::uint32_t>(category), static_cast<std::uint32_t>(index), 0));
    EXPECT_NE(p, nullptr) << category;
    return *p;
  }

  TestFolder folder{"kov-simsound"};
  SoundUnit unit{300};
  std::unique_ptr<DemoSoundRig> rig;
  std::unique_ptr<RecordingSoundManager> manager;
  ScriptedSoundWorld world;
  // Declared after world so that it is destroyed first, while the world it points to still exists.
  UpLink<SoundWorld>::Scope worldScope{&world};
};

constexpr int kEngineIdle = 6, kEngineRunning = 7, kAfterburner1 = 8, kAfterburner2 = 9, kObjectSound = 14;

TEST_F(SimSoundTest, KeysPlayAtTheirCategoryAndViewVolumes) {
  // SFX_LANDING (engine class): inside 0.6, outside 1.0, 3D.
  EXPECT_EQ(manager->speechLoaded(), true);
  const std::uint32_t outside = manager->playSoundCode(kEngineIdle, nullptr);
  ASSERT_NE(outside, 0u);
  // The expected volumes follow (factor - 1) x 5500, so the outside factor 1.0 gives 0.
  EXPECT_EQ(volumeOf(outside), 0);
  EXPECT_FALSE(channelOf(outside)->is3D) << "without params nothing is placed";
  // The first value of the event data is the view mode, and mode 1 is an inside view. The record's
  // inside factor 0.6 then gives -0.4 x 5500 = -2200.
  const std::int32_t cockpit[2] = {1, 0};
  manager->handleGameEvent(GEV_SET_VIEW_MODE, cockpit);
  const std::uint32_t inside = manager->playSoundCode(kEngineIdle, nullptr);
  EXPECT_NEAR(volumeOf(inside), (0.6 - 1.0) * 5500.0, 1.0);

  // Outside volume 0.8 x category volume 0.5 x volume factor 0.5 = 0.2.
  manager->setViewMode(2);
  SoundProperty& p = record(kEngineIdle);
  p.outsideVolume = 0.8f;
  // The 1 is a volume class, here the engine class, and not a sound category such as kEngineIdle.
  manager->setCategoryVolume(1, 0.5f);
  SoundParams params;
  params.setPose(100.0f, 200.0f, 30.0f, 0, 0, 0);
  params.setVolumeFactor(0.5f);
  params.setFrequencyFactor(1.5f);
  const std::uint32_t placed = manager->playSound(SoundId(kEngineIdle, 0, 0).key(), &params);
  ASSERT_NE(placed, 0u);
  // The three factors multiply to 0.2, and -0.8 x 5500 = -4400. The tolerance of 1 allows for
  // conversion to a whole number.
  EXPECT_NEAR(volumeOf(placed), (0.2 - 1.0) * 5500.0, 1.0);
  const SoundChannel& c = *channelOf(placed);
  EXPECT_TRUE(c.is3D);
  EXPECT_FLOAT_EQ(c.position.x, 100.0f);  // the listener's axes: y up
  EXPECT_FLOAT_EQ(c.position.y, 30.0f);
  EXPECT_FLOAT_EQ(c.minimumDistance, p.minimumDistance);
  EXPECT_FLOAT_EQ(c.frequencyFactor, 1.5f);
  EXPECT_FALSE(c.once) << "C loops";

  EXPECT_EQ(manager->playSound(SoundId(99, 1, 0).key(), nullptr), 0u) << "a key the table lacks";
  // Id 0, which a failed play returns, can be handed to stopSound and updateSound: both report 0
  // and do nothing.
  EXPECT_EQ(manager->stopSound(0), 0);
  EXPECT_EQ(manager->updateSound(0, params), 0);
  EXPECT_EQ(manager->stopSound(placed), 1);
  EXPECT_FALSE(manager->isPlaying(placed));
}

TEST_F(SimSoundTest, VariantsAreDrawnAmongTheirHandles) {
  // SFX_WEAPON_EXPLODED OST_BOMB has three variants.
  const SoundId bomb = makeSoundId(soundCategoryFromName("SFX_WEAPON_EXPLODED"), "OST_BOMB");
  const SoundProperty* p = manager->properties().findMutable(bomb);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->variantCount, 3);
  std::set<std::string> heard;
  // The draw is random, so the loop has to be long enough to meet all three files. If each were
  // equally likely, 40 draws would miss one of them about once in four million runs.
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t id = manager->playSound(bomb.key(), nullptr);
    ASSERT_NE(id, 0u);
    // The file name has to be read before the stop, because channelOf finds a sound only while its
    // channel holds the play id.
    heard.insert(channelOf(id)->currentEntry()->fileName);
    manager->stopSound(id);
  }
  EXPECT_EQ(heard.size(), 3u);
  heard.clear();
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t id = manager->playSoundCode(kEngineRunning, nullptr);
    heard.insert(channelOf(id)->currentEntry()->fileName);
    manager->stopSound(id);
  }
  EXPECT_EQ(heard.size(), 1u) << "no variants: always the first handle";
}

TEST_F(SimSoundTest, FilesByNameAndTheSpeechChannel) {
  // Name completion: folder and extension only where the name lacks them.
  const std::uint32_t byName = manager->playWavFile("EndWorld", 0);
  ASSERT_NE(byName, 0u);
  EXPECT_EQ(channelOf(byName)->currentEntry()->fileName, (folder / "Wav" / "EndWorld.wav").string());
  // A name that already has folder and extension gets neither a second time, and its backslashes
  // and leading dot still lead to the file in the test folder.
  const std::uint32_t whole = manager->playWavFile(".\\Wav\\Hit.wav", 0);
  ASSERT_NE(whole, 0u);
  EXPECT_EQ(channelOf(whole)->currentEntry()->fileName, (folder / "Wav" / "Hit.wav").string());
  EXPECT_EQ(manager->playWavFile("NoSuchFile", 0), 0u);

  // The world-edge warning is a file of the speech group: silent until the flight opens
  // the speech channel, then queued there at the speech volume.
  const std::uint32_t edge = makeSoundId(soundCategoryFromName("SND_WARNING"), "WORLD_EDGE").key();
  // The same key returns 0 here and a play id after beginFlightSound, so a 0 for a speech sound
  // need not mean that the table lacks it.
  EXPECT_EQ(manager->playSound(edge, nullptr), 0u);
  manager->beginFlightSound();
  ASSERT_TRUE(manager->speechChannelOpen());
  const std::uint32_t said = manager->playSound(edge, nullptr);
  ASSERT_NE(said, 0u);
  EXPECT_EQ(manager->speechPlayId(), said);
  EXPECT_EQ(unit.channel(manager->speechChannel())->playId, said);
  // Volume class 3 is speech. The sound is already playing, and its channel must move to -0.75 x
  // 5500 = -4125 without being played again.
  manager->setCategoryVolume(3, 0.25f);
  EXPECT_NEAR(volumeOf(said), (0.25 - 1.0) * 5500.0, 1.0) << "the speech changes at once";
  manager->endFlightSound();
  EXPECT_FALSE(manager->speechChannelOpen());
  // speechChannel() still gives the channel's number after the close, which lets the test see that
  // its reservation was given up.
  EXPECT_EQ(unit.channel(manager->speechChannel())->reservation, 0);
}

TEST_F(SimSoundTest, MutePauseAndResumeReachTheSoundUnit) {
  const std::uint32_t id = manager->playSoundCode(kEngineIdle, nullptr);
  manager->setMuted(1);
  EXPECT_TRUE(unit.muted());
  manager->setMuted(0);
  EXPECT_FALSE(unit.muted());
  manager->pauseAll();
  // State 2 is a paused channel and state 1 a playing one. The play id survives the pause, so
  // channelOf still finds the channel here.
  EXPECT_EQ(channelOf(id)->state, 2);
  EXPECT_TRUE(manager->isPlaying(id)) << "a paused sound still holds its play id";
  manager->resumeAll();
  EXPECT_EQ(channelOf(id)->state, 1);
}

TEST_F(SimSoundTest, ViewChangesSetTheInsideFlagAndRefreshEveryEntity) {
  ScriptedEntity& jet = world.add(28, {0, 0, 0});
  // The change flag stays set until someone clears it, so the test clears it by hand before it
  // looks at the next view change.
  manager->setViewMode(1);  // no flight: nothing is refreshed, the flag still follows
  EXPECT_TRUE(manager->inside());
  EXPECT_TRUE(manager->changed());
  manager->clearChanged();
  manager->beginFlightSound();
  // The test never started this sound itself: beginFlightSound did, in slot 0.
  ASSERT_NE(jet.sound->playId(0), 0u);
  jet.pose.position = {300.0f, 0.0f, 0.0f};
  // The sound still has its old position at this point. Modes 1 and 18 are both inside views, so
  // only the refresh, and not a changed flag, can bring x to 300.
  manager->setViewMode(18);  // inside to inside: no change, but every sound is refreshed
  EXPECT_TRUE(manager->inside());
  EXPECT_FALSE(manager->changed());
  EXPECT_FLOAT_EQ(channelOf(jet.sound->playId(0))->position.x, 300.0f);
  manager->setViewMode(2);
  EXPECT_FALSE(manager->inside());
  EXPECT_TRUE(manager->changed());
  manager->endFlightSound();
}

TEST_F(SimSoundTest, OwnSoundKeysComeFromTheObjectTypeOrWeaponKind) {
  ScriptedEntity& harm = world.add(590, {});
  // An entity's own key has the object category, its own index and variant 0.
  EXPECT_EQ(harm.sound->engineSoundKey(), SoundId(kObjectSound, 590, 0).key());
  ScriptedEntity& jet = world.add(28, {});
  EXPECT_EQ(jet.sound->engineSoundKey(), SoundId(kObjectSound, 28, 0).key());
  EXPECT_FLOAT_EQ(jet.sound->pitchState(), 0.01f);
}

TEST_F(SimSoundTest, ThePlayersEngineFollowsRpmAndAfterburner) {
  ScriptedEntity& jet = world.add(28, {});
  jet.engine = true;
  EntitySound& s = *jet.sound;
  // Key 0 asks for the entity's own sound, which goes to slot 0; the return value is the slot.
  ASSERT_EQ(s.startSound(0), 0);
  EXPECT_EQ(s.key(0), SoundId(kEngineIdle, 0, 0).key()) << "no RPM: the idle key";
  // One engine reading and what must follow from it. A restart means a new play id, which is due
  // exactly when the category changes.
  struct Step {
    int stage;
    float rpm;
    int category;
    float frequencyFactor;  // 0: the channel keeps its factor
    bool restarted;
  };
  // The order matters, as each row starts from the state the row before it left. Without
  // afterburner the factor follows the RPM: 0.5 gives (0.5 + 0.5) x 0.25 + 1.0 = 1.25. Stages 1
  // and 2 set 0.8 and 1.2 on entry and ignore later RPM changes.
  const Step steps[] = {
      {0, 1.0f, kEngineRunning, 1.375f, true},  // (1.0 + 0.5) x 0.25 + 1.0
      {0, 1.0f, kEngineRunning, 0.0f, false},   // RPM unchanged: nothing new is sent
      {0, 0.5f, kEngineRunning, 1.25f, false},
      {1, 0.9f, kAfterburner1, 0.8f, true},
      {1, 0.95f, kAfterburner1, 0.0f, false},  // staying in stage 1 changes nothing
      {2, 1.0f, kAfterburner2, 1.2f, true},
      {3, 1.0f, kAfterburner2, 0.0f, false},  // no stage above 2: the key stays
      {0, 0.0f, kEngineIdle, 0.0f, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.stage) + " " + std::to_string(step.rpm));
    // Both values are taken before the update, because a restart stops the old sound and its
    // channel can then no longer be found by id.
    const std::uint32_t before = s.playId(0);
    const float factorBefore = channelOf(before)->frequencyFactor;
    jet.stage = step.stage;
    jet.rpm = step.rpm;
    s.updateAll(world.time);
    EXPECT_EQ(s.key(0), SoundId(static_cast<std::uint32_t>(step.category), 0, 0).key());
    EXPECT_EQ(s.playId(0) != before, step.restarted);
    // Without a restart this asks about id 0, which is never playing, so the check only bites when
    // the old sound had to stop.
    EXPECT_FALSE(manager->isPlaying(step.restarted ? before : 0)) << "the old engine sound is stopped";
    ASSERT_NE(channelOf(s.playId(0)), nullptr);
    // A 0 in the table has two meanings: a restarted sound begins at 1.0, as in the last row,
    // while a continuing one keeps its factor, such as 1.375 in the second row.
    EXPECT_FLOAT_EQ(channelOf(s.playId(0))->frequencyFactor,
                    step.frequencyFactor == 0.0f ? (step.restarted ? 1.0f : factorBefore) : step.frequencyFactor);
    EXPECT_EQ(s.activeCount(), 1);
  }
  // Another motion model than the flight model keeps the key.
  jet.motionType = 20;
  // With motion type 30 this stage would switch to the second afterburner key.
  jet.stage = 2;
  s.updateAll(world.time);
  EXPECT_EQ(s.key(0), SoundId(kEngineIdle, 0, 0).key());
}

TEST_F(SimSoundTest, SlotsOfOneOffSounds) {
  ScriptedEntity& jet = world.add(28, {});
  EntitySound& s = *jet.sound;
  ASSERT_EQ(s.startSound(0), 0);
  // Kept aside because the restart below puts a new play id into slot 0.
  const std::uint32_t own = s.playId(0);
  ASSERT_EQ(s.startSound(0), 0) << "restarting the own sound stops the old one first";
  EXPECT_FALSE(manager->isPlaying(own));
  const std::uint32_t shot = makeSoundId(soundCategoryFromName("SFX_EXPLOSION"), "EXPLOSION").key();  // 2.5 s, once
  const std::uint32_t lock = makeSoundId(soundCategoryFromName("SFX_RADAR_LOCK"), "LOCK").key();      // 0.4 s
  // One-off sounds take the lowest free slot from 1 upwards, and the same key may occupy several
  // slots at once.
  EXPECT_EQ(s.startSound(shot), 1);
  EXPECT_EQ(s.startSound(shot), 2);
  EXPECT_EQ(s.startSound(lock), 3);
  EXPECT_EQ(s.activeCount(), 4);
  EXPECT_EQ(s.startSound(shot), -1) << "all one-off slots taken";
  // The lock tone ends by itself: its slot is free again.
  unit.advance(22050 / 2);
  // Half a second has passed at 22,050 samples a second: longer than the 0.4 s tone, shorter than
  // the 2.5 s explosions. Only slot 3 is therefore free for the next start.
  EXPECT_FALSE(manager->isPlaying(s.playId(3)));
  EXPECT_EQ(s.startSound(lock), 3);
  EXPECT_EQ(s.activeCount(), 4);
  EXPECT_EQ(s.stopSlot(2), 1);
  // The first stop set the slot free, so a second one has nothing to do and reports 0.
  EXPECT_EQ(s.stopSlot(2), 0) << "a free slot";
  EXPECT_EQ(s.key(2), shot) << "a stopped slot keeps its key";
  s.stopAll();
  EXPECT_EQ(s.activeCount(), 0);
  for (int slot = 0; slot < EntitySound::kSlots; ++slot) EXPECT_EQ(s.playId(slot), 0u);
}

TEST_F(SimSoundTest, EntitiesOfStillMotionModelsAreNeverRefreshed) {
  // The sound starts at x = 0 while the motion type is still 30. Only then do type and position
  // change, so an x that stays 0 shows that updateAll skipped the entity.
  for (const int type : {0, 1, -1}) {
    SCOPED_TRACE(type);
    ScriptedEntity& e = world.add(28, {});
    ASSERT_EQ(e.sound->startSound(0), 0);
    e.motionType = type;
    e.pose.position = {500.0f, 0, 0};
    e.sound->updateAll(world.time);
    EXPECT_FLOAT_EQ(channelOf(e.sound->playId(0))->position.x, 0.0f);
  }
}

TEST_F(SimSoundTest, TheRegionRefreshesOnlyWhatLiesNearTheListener) {
  // SearchCube 3500: radius 10 at 6,000 m is in (6000^2 <= 3 x 3510^2), 6,100 m is out.
  ScriptedEntity& near = world.add(28, {6000.0f, 0, 0});
  ScriptedEntity& far = world.add(28, {0, 6100.0f, 0});
  SoundRegion& region = manager->region();
  EXPECT_FLOAT_EQ(region.radius(), 3500.0f);
  region.stop();  // without start: nothing
  EXPECT_FALSE(region.active());
  // The region has not been started yet, so the update must not start the sound of an entity, even
  // one within reach.
  region.update(world.time);
  EXPECT_EQ(near.sound->playId(0), 0u);
  manager->beginFlightSound();
  const std::uint32_t first = near.sound->playId(0);
  ASSERT_NE(first, 0u);
  // A second start that was not ignored would replace the play id, which is why the id is compared
  // and not just the presence of a sound.
  region.start();  // a second start starts nothing again
  EXPECT_EQ(near.sound->playId(0), first);
  near.pose.position.z = 40.0f;
  far.pose.position.z = 40.0f;
  region.update(world.time);
  // Simulation height z is the listener's y. Both entities rose to 40, but only the near one is
  // refreshed. The far one does have a sound: starting the flight is not limited by distance, only
  // the refresh is.
  EXPECT_FLOAT_EQ(channelOf(near.sound->playId(0))->position.y, 40.0f);
  EXPECT_FLOAT_EQ(channelOf(far.sound->playId(0))->position.y, 0.0f);
  // A view change marks the volumes for exactly one update step.
  manager->setViewMode(1);
  EXPECT_TRUE(manager->changed());
  region.update(world.time);
  EXPECT_FALSE(manager->changed());
  manager->endFlightSound();
  EXPECT_EQ(near.sound->playId(0), 0u);
  EXPECT_EQ(far.sound->playId(0), 0u);
}

// A gun firing to the left of the camera is louder in the left channel; the listener
// turned round hears it on the right.
TEST_F(SimSoundTest, AGunToTheCamerasLeftIsHeardOnTheLeft) {
  const std::uint32_t gun = makeSoundId(soundCategoryFromName("SFX_AIRCRAFT_FIRED_WEAPON"), "OST_GUNBULLET").key();
  // Plays the gun 40 m along negative x from a listener at the origin and returns left minus right
  // loudness, so a positive result means louder on the left. The listener is turned before the
  // sound starts.
  auto balance = [&](float yaw) {
    SoundPose listener;
    listener.yaw = yaw;
    EXPECT_EQ(manager->setListenerPose(listener), 1);
    SoundParams params;
    params.setPose(-40.0f, 0.0f, 0.0f, 0, 0, 0);
    const std::uint32_t id = manager->playSound(gun, &params);
    EXPECT_NE(id, 0u);
    // Drops what was captured earlier, so that only the next 2,205 samples, a tenth of a second,
    // are measured.
    unit.output()->clearCapture();
    unit.advance(2205);
    double left = 0, right = 0;
    const auto& c = unit.output()->captured();
    // The capture interleaves left and right samples. Summing absolute values keeps the positive
    // and negative halves of the wave from cancelling out.
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
      left += std::abs(c[i]);
      right += std::abs(c[i + 1]);
    }
    manager->stopSound(id);
    return left - right;
  };
  EXPECT_GT(balance(0.0f), 0.0);
  EXPECT_LT(balance(3.14159265f), 0.0);
}

TEST(SimSoundManagerTest, TheProgramPointerIsClearedWhenItsManagerGoes) {
  {
    // The inner scope destroys the manager while the pointer still refers to it.
    SimSoundManager sound;
    simSoundManagerPtr = &sound;
  }
  EXPECT_EQ(simSoundManagerPtr, nullptr);
  SimSoundManager kept;
  simSoundManagerPtr = &kept;
  { SimSoundManager other; }
  // A manager that goes away clears the pointer only if it is the one pointed to, so a temporary
  // second manager leaves the program's own in place.
  EXPECT_EQ(simSoundManagerPtr, &kept);
  simSoundManagerPtr = nullptr;
}

// No rig is built here, so the manager finds no sound unit. Its calls must still be harmless:
// plays return id 0, the listener call returns 0, and a flight can begin and end without a speech
// channel.
TEST(SimSoundManagerTest, WithoutASoundUnitEverythingIsSilent) {
  SimSoundManager sound;
  sound.loadSpeechData();
  EXPECT_EQ(sound.playSoundCode(kEngineIdle, nullptr), 0u);
  EXPECT_EQ(sound.playWavFile("EndWorld", 0), 0u);
  sound.beginFlightSound();
  EXPECT_FALSE(sound.speechChannelOpen());
  EXPECT_EQ(sound.setListenerPose(SoundPose{}), 0);
  sound.endFlightSound();
  EXPECT_TRUE(SimSoundManager::isInsideViewMode(5));
  // A number that is no known view mode counts as outside.
  EXPECT_FALSE(SimSoundManager::isInsideViewMode(-1234));
}

}  // namespace
