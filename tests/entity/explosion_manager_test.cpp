/*
 * Checks what an explosion sets off: a terrain event, a sound and sometimes a crater. Explosions
 * come in by two ways, directly through createExplosion or as queued records through add(), which
 * fires a record already due and keeps the rest until the simulation clock reaches them. The tests
 * set the ground height and water on the fake terrain first, then move time with advance() and
 * read the recorded events, sounds and craters. The last test covers emptying the queue when the
 * simulation stops or clear() is called.
 */
#include <gtest/gtest.h>

#include "weapon_fixture.h"

namespace {

class ExplosionTest : public WeaponWorld {
 protected:
  // An immediate explosion of an object of that kind and type code, at a height above
  // the ground (the terrain's height is 100 m).
  void explode(uint32_t kind, int32_t code, float height) {
    terrain.height = 100.0f;
    SixDegFreedom pose;
    pose.linVec = {10.0f, 20.0f, 100.0f + height};
    ExplosionInfo info;
    info.id = makeEntityId(kind, 1);
    info.typeCode = code;
    explosions.createExplosion(pose, info);
  }
  // Null until an event is recorded, and good only until the event list changes, so callers fetch
  // it again after each explosion.
  const EffectEventDesc* lastEvent() const { return terrain.events.empty() ? nullptr : &terrain.events.back(); }
  std::string lastSound() const { return sound.calls().empty() ? "" : sound.calls().back(); }
  // The x coordinate serves as a tag by which the tests recognise a record among the events. The
  // height is fixed at z = 50, so the ground height set by a test decides how near the ground it
  // is.
  QueuedExplosion queued(SimTime t, float x, uint32_t key = 0x1000, int32_t effect = 0) const {
    QueuedExplosion q;
    q.time = t;
    q.pose.linVec = {x, 0.0f, 50.0f};
    q.soundKey = key;
    q.effectCode = effect;
    return q;
  }
};

TEST_F(ExplosionTest, EffectSoundAndCraterByKindTypeHeightAndWater) {
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t code;
    float height;
    bool water;
    bool explodes;
    uint32_t flags;
    float word7;
    uint32_t soundKey;
    bool crater;
  };
  // Kind alone does not settle the result: the kind 23 rows differ by type code, from rocket 560
  // to flare 540, which makes no explosion at all. Height matters as well, with an aircraft
  // leaving a crater at 5 m but not at 12 m, and none over water.
  const Case cases[] = {
      {"aircraft high", 3, 100, 12.0f, false, true, 0x407A, 4.0f, 0x11000000, false},
      {"aircraft low", 3, 100, 5.0f, false, true, 0x58BA, 4.0f, 0x11000000, true},
      {"aircraft low over water", 28, 100, 5.0f, true, true, 0x640BA, 4.0f, 0x11000000, false},
      {"aircraft high over water", 2, 100, 12.0f, true, true, 0x407A, 4.0f, 0x11000000, false},
      {"armed vehicle", 5, 100, 0.0f, false, true, 0x58BA, 4.0f, 0x11000000, false},
      {"SAM site", 8, 100, 0.0f, false, true, 0x188A, 4.0f, 0x11000000, false},
      {"building 410", 12, 410, 0.0f, false, true, 0x4810, 4.0f, 0x11000000, false},
      {"building 420", 13, 420, 0.0f, false, true, 0x1892, 2.0f, 0x11000000, false},
      {"other building", 12, 430, 0.0f, false, true, 0x800, 4.0f, 0x11000000, false},
      {"boat", 15, 100, 0.0f, false, true, 0x640BA, 1.5f, 0x11000000, false},
      {"bomb", 22, 500, 1.0f, false, true, 0x4008, 4.0f, makeSoundKey(10, 500), true},
      {"cluster bomb", 22, 510, 1.0f, false, true, 0x2000, 4.0f, makeSoundKey(10, 510), false},
      {"guided bomb in water", 25, 600, 1.0f, true, true, 0x60000, 3.0f, 0x0D000000, false},
      {"rocket near", 23, 560, 1.0f, false, true, 0x98, 4.0f, makeSoundKey(10, 560), false},
      {"rocket high", 23, 560, 50.0f, false, true, 0x10, 4.0f, makeSoundKey(10, 560), false},
      {"gun", 23, 565, 1.0f, false, true, 0x10000000, 1.0f, makeSoundKey(10, 565), false},
      {"gun in water", 23, 565, 1.0f, true, true, 0x60000, 1.0f, 0x0D000000, false},
      {"other fixed", 23, 570, 1.0f, false, true, 0x2, 4.0f, makeSoundKey(10, 570), false},
      {"flare", 23, 540, 1.0f, false, false, 0, 0, 0, false},
      {"missile over water", 24, 590, 1.0f, true, true, 0x60000, 3.0f, 0x0D000000, false},
      {"missile", 24, 590, 1.0f, false, true, 0x10, 4.0f, makeSoundKey(10, 590), false},
      {"tree", 14, 0, 0.0f, false, false, 0, 0, 0, false},
      {"mine", 26, 620, 0.0f, false, false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    terrain.water = c.water;
    // The rows share one world, so events and craters are emptied for each. Sounds need no
    // clearing because only the last one is read.
    terrain.events.clear();
    motions.craters.clear();
    explode(c.kind, c.code, c.height);
    if (!c.explodes) {
      EXPECT_TRUE(terrain.events.empty());
      continue;
    }
    // Stops the test before lastEvent() could be used as a null pointer.
    ASSERT_EQ(terrain.events.size(), 1u);
    EXPECT_EQ(lastEvent()->flags, c.flags);
    EXPECT_FLOAT_EQ(lastEvent()->speedFactor, c.word7);
    char expected[32];
    std::snprintf(expected, sizeof expected, "playSound 0x%08X", c.soundKey);
    EXPECT_EQ(lastSound(), expected);
    // The two steps add up to 1.01 s, just past the one-second delay. This also lets a row's
    // crater arrive before the next row clears the list.
    advance(0.9);
    EXPECT_TRUE(motions.craters.empty()) << "no crater before a second has passed";
    advance(0.11);
    EXPECT_EQ(motions.craters.size(), c.crater ? 1u : 0u) << "a crater one second later";
  }
}

TEST_F(ExplosionTest, BlastBelowTheSurfaceIsRaisedAndClusterGetsItsSize) {
  // At 3 m below the ground z would be 97; the event is expected at the surface, 100.
  explode(3, 100, -3.0f);
  EXPECT_FLOAT_EQ(lastEvent()->z, 100.0f);
  EXPECT_FLOAT_EQ(lastEvent()->duration, 95.0f);
  explode(22, 510, 1.0f);
  EXPECT_FLOAT_EQ(lastEvent()->scale, 100.0f);
  EXPECT_FLOAT_EQ(lastEvent()->duration, 3.0f);
}

// Records are added out of order on purpose, and the x tags show the order in which they go off.
TEST_F(ExplosionTest, QueueGoesOffInTimeOrderWithTheQueueSound) {
  explosions.add(queued(now() + 2.0, 2.0f));
  explosions.add(queued(now() + 1.0, 1.0f));
  explosions.add(queued(now() + 2.0, 3.0f));  // same time as the first: behind it
  EXPECT_EQ(explosions.size(), 3u);
  explosions.add(queued(now() - 1.0, 9.0f, 0x5000));  // already due: at once, its own sound
  EXPECT_EQ(explosions.size(), 3u);
  ASSERT_EQ(terrain.events.size(), 1u);
  EXPECT_EQ(terrain.events[0].x, 9.0f);
  EXPECT_EQ(terrain.events[0].flags, 0x10u);
  EXPECT_FLOAT_EQ(terrain.events[0].duration, 0.8f);
  // A record that is due when added keeps its own key, whereas those that waited play 0x0C000000
  // in place of their 0x1000.
  EXPECT_EQ(lastSound(), "playSound 0x00005000");

  advance(1.0);
  ASSERT_EQ(terrain.events.size(), 2u);
  EXPECT_EQ(terrain.events[1].x, 1.0f);
  EXPECT_EQ(lastSound(), "playSound 0x0C000000");
  advance(1.0);
  ASSERT_EQ(terrain.events.size(), 4u);
  // Records with equal times keep the order in which they were added, so tag 2 comes before tag 3.
  EXPECT_EQ(terrain.events[2].x, 2.0f);
  EXPECT_EQ(terrain.events[3].x, 3.0f);
  EXPECT_EQ(explosions.size(), 0u);
  // With the queue empty no check event is left scheduled, which id 0 stands for.
  EXPECT_EQ(explosions.checkEventId(), 0u);
}

TEST_F(ExplosionTest, LargeEffectSoundsAndCratersNearTheGround) {
  // The records lie at z = 50, so this ground puts them 2 m up. They are due now and go off inside
  // add(), and their craters are there without any advance.
  terrain.height = 48.0f;
  explosions.add(queued(now(), 1.0f, 0x1000, 38));
  EXPECT_EQ(lastSound(), "playSound 0x0D000000");
  EXPECT_EQ(motions.craters.size(), 1u) << "2 m above the ground";
  // Effect 38 replaces a sound key, but only one that is not 0. The crater does not depend on the
  // sound, so this record still makes the second one.
  explosions.add(queued(now(), 1.0f, 0, 38));
  EXPECT_EQ(lastSound(), "playSound 0x00000000") << "a silent record stays silent";
  terrain.height = 0.0f;
  explosions.add(queued(now(), 1.0f));
  EXPECT_EQ(motions.craters.size(), 2u) << "no crater 50 m up";
}

// Queued explosions belong to the flight that queued them.
TEST_F(ExplosionTest, StoppingTheSimulationEmptiesTheQueue) {
  explosions.add(queued(now() + 5.0, 1.0f));
  explosions.add(queued(now() + 6.0, 2.0f));
  ASSERT_NE(explosions.checkEventId(), 0u);
  // Stopping has to drop both the records and the scheduled check.
  _unit->stop();
  EXPECT_EQ(explosions.size(), 0u);
  EXPECT_EQ(explosions.checkEventId(), 0u);

  _unit->run();
  explosions.add(queued(now() + 1.0, 3.0f));
  // Ten seconds would be long enough for the first two records, set for 5 and 6 s, to show up if
  // they had survived the stop.
  advance(10.0);
  ASSERT_EQ(terrain.events.size(), 1u) << "only the new flight's explosion";
  EXPECT_EQ(terrain.events[0].x, 3.0f);

  explosions.add(queued(now() + 1.0, 4.0f));
  // Clearing by hand has the same effect as a stop, while the simulation keeps running.
  explosions.clear();
  EXPECT_EQ(explosions.size(), 0u);
  EXPECT_EQ(explosions.checkEventId(), 0u);
}

}  // namespace
