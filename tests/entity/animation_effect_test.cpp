/*
 * Tests how animation requests are carried out. A request that follows nothing becomes one terrain
 * effect event and leaves no object behind, while a request with a motion to follow becomes an
 * object in the animation list, its graphic looked up through the library. The tests add requests
 * and read back the recorded events and that list. They also cover the frame counts, the effect
 * record's flags, the timed debug run and the removal of objects whose leader is destroyed.
 */
#include <gtest/gtest.h>

#include <map>

#include "entity/animation_component.h"
#include "weapon_fixture.h"

namespace {

struct Library : AnimationObjectLibrary {
  bool find(int key, int32_t* resourceId) override {
    auto it = ids.find(key);
    // A miss leaves the output untouched, so callers must go by the return value.
    if (it == ids.end()) return false;
    *resourceId = it->second;
    return true;
  }
  // Keys are 30000 plus the animation kind, so kind 27 is looked up as 30027.
  std::map<int, int32_t> ids;
};

class AnimationTest : public WeaponWorld {
 protected:
  AnimationTest() { setAnimationObjectLibrary(&library); }
  // The registration is a raw pointer to a member, so it is withdrawn here, before the member is
  // destroyed.
  ~AnimationTest() override { setAnimationObjectLibrary(nullptr); }
  Library library;
};

TEST_F(AnimationTest, FrameCountsByKind) {
  // Kinds without a frame count give -1.
  const std::pair<int, int> table[] = {{14, 9}, {46, 9}, {15, 7}, {24, 10}, {26, 10}, {27, 15}, {29, 15},
                                       {30, 16}, {31, 16}, {32, 19}, {38, 5}, {0, -1}, {33, -1}, {99, -1}};
  for (const auto& [kind, frames] : table) EXPECT_EQ(animationFrameCount(kind), frames) << kind;
}

TEST_F(AnimationTest, PlainRequestsBecomeEffectEvents) {
  // A duration of 0 is replaced by 3 seconds, and 0.8 is kept as given.
  for (const auto& [duration, expected] : {std::pair{0.0, 3.0f}, std::pair{0.8, 0.8f}}) {
    AnimationRequest request;
    request.kind = 27;
    request.pose.linVec = {1, 2, 3};
    request.duration = duration;
    animations.add(request);
    ASSERT_FALSE(terrain.events.empty());
    EXPECT_EQ(terrain.events.back().flags, 0x10u);
    EXPECT_FLOAT_EQ(terrain.events.back().duration, expected);
    EXPECT_FLOAT_EQ(terrain.events.back().z, 3.0f);
  }
  EXPECT_EQ(animations.size(), 0u);
}

TEST_F(AnimationTest, FollowingRequestsBecomeAnimatedObjects) {
  library.ids[30027] = 4711;
  UnarmedObject leader(makeEntityId(6, 1));
  AnimationRequest request;
  request.kind = 27;
  request.follow = leader.motion();
  request.vector = {0, 4, 0};
  request.linked = 1;
  advance(1.0);
  animations.add(request);
  ASSERT_EQ(animations.size(), 1u);
  const AnimationComponent* c = animations.at(0)->animation();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->graphic().empty);
  EXPECT_EQ(c->graphic().resourceId, 4711);
  EXPECT_EQ(c->graphic().mode, 2);
  EXPECT_EQ(c->frameCount(), 15);
  EXPECT_EQ(c->follow(), leader.motion());
  // The request sets no duration, and the 15 frames last 1.5 s, or 0.1 s each.
  EXPECT_DOUBLE_EQ(c->endTime() - c->startTime(), 1.5);
  EXPECT_EQ(animations.at(0)->asWeapon(), nullptr);

  request.kind = 77;  // not in the library
  request.size1 = 2.0f;
  animations.add(request);
  ASSERT_EQ(animations.size(), 2u);
  EXPECT_TRUE(animations.at(1)->animation()->graphic().empty);
  EXPECT_EQ(animations.at(1)->animation()->frameCount(), -1);

  // The request still carries the size of 2 and the leader from the steps above, so this object is
  // sized, unlike the first one of the same kind.
  request.kind = 27;
  animations.add(request);
  EXPECT_TRUE(animations.at(2)->animation()->graphic().sized);
  // Two objects follow the leader: removeFor takes only the first.
  animations.removeFor(leader.motion());
  ASSERT_EQ(animations.size(), 2u);
  EXPECT_EQ(animations.at(1)->animation()->follow(), leader.motion());
  animations.remove(animations.at(0));
  EXPECT_EQ(animations.size(), 1u);
  animations.clear();
  EXPECT_EQ(animations.size(), 0u);
}

TEST_F(AnimationTest, EffectRecordFlagsFromMovingAndScale) {
  SixDegFreedom pose;
  pose.linVec = {1, 2, 3};
  pose.angVec = Orientation(0.1f, 0.2f, 0.3f);
  const EffectEventDesc still = makeEffectEventDesc(pose, nullEntityId(), 4.0f, 30.0f, {5, 6, 7}, 0, 0.1f);
  EXPECT_EQ(still.flags, 0x2u) << "a scale of exactly 0.1 is not set";
  // Orientation takes pitch, roll and heading in that order, so 0.2 comes back as roll and 0.3 as
  // heading.
  EXPECT_FLOAT_EQ(still.pitch, 0.1f);
  EXPECT_FLOAT_EQ(still.heading, 0.3f);
  EXPECT_FLOAT_EQ(still.roll, 0.2f);
  EXPECT_FLOAT_EQ(still.offsetZ, 7.0f);
  EXPECT_FLOAT_EQ(still.speedFactor, 4.0f);
  // Moving and scale change together here: bit 0x2 gives way to 0x1 and 0x4.
  const EffectEventDesc moving = makeEffectEventDesc(pose, nullEntityId(), 4.0f, 30.0f, {}, 1, 0.2f);
  EXPECT_EQ(moving.flags, 0x5u);
  EXPECT_FLOAT_EQ(moving.scale, 0.2f);
}

TEST_F(AnimationTest, DebugAnimationsSpawnInFrontOfThePlayer) {
  ScopedSettingsFile settings("kov_animation_debug",
                              "[Animation]\nDebugMode=1\nDistance=-50\nMotionAnimation=27\nStaticAnimation=30\n");

  library.ids[30030] = 5;
  UnarmedObject plane(makeEntityId(3, 1));
  plane.motion()->setInitialPose(now(), {0, 0, 1000}, Orientation());
  playerAircraftPtr = &plane;
  animations.setupDebug();
  EXPECT_NE(animations.debugEventId(), 0u);
  // The first debug run has happened by 0.01 s: kind 27 went to the terrain as an event, and kind
  // 30 became an object.
  advance(0.01);
  ASSERT_EQ(terrain.events.size(), 1u);
  EXPECT_FLOAT_EQ(terrain.events[0].y, -50.0f) << "50 m behind along the forward axis";
  EXPECT_FLOAT_EQ(terrain.events[0].z, 1000.0f);
  ASSERT_EQ(animations.size(), 1u) << "the static animation follows the player";
  EXPECT_EQ(animations.at(0)->animation()->follow(), plane.motion());
  EXPECT_EQ(animations.at(0)->animation()->vector().y, 4.0f);
  // The run repeats within the next second and adds an event, but no second object.
  advance(1.0);
  EXPECT_EQ(terrain.events.size(), 2u);
  EXPECT_EQ(animations.size(), 1u) << "only on the first run";

  animations.clear();
}

TEST_F(AnimationTest, EffectsFollowingADestroyedEntityGoWithIt) {
  library.ids[30027] = 4711;
  auto leader = std::make_unique<UnarmedObject>(makeEntityId(6, 1));
  UnarmedObject other(makeEntityId(6, 2));
  AnimationRequest request;
  request.kind = 27;
  // The leader's two objects lie on either side of the other's, so the removal has to cope with
  // entries that are not adjacent.
  for (MMotion* follow : {leader->motion(), other.motion(), leader->motion()}) {
    request.follow = follow;
    animations.add(request);
  }
  ASSERT_EQ(animations.size(), 3u);
  // Unlike removeFor, which takes one object per call, destroying the leader takes both of its
  // objects.
  leader.reset();
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(animations.at(0)->animation()->follow(), other.motion());
  animations.clear();  // animated objects dying inside the list's own erase
  EXPECT_EQ(animations.size(), 0u);
}

}  // namespace
