/*
 * Checks the smoke emitter list: when it takes entries, how it drops them, and what a step sends
 * to the terrain. A step turns each entry into one event, which the terrain double records for the
 * test to read. The list starts disabled, so a test calls enable() before add(). The last test
 * reaches the same list through the installed entity hooks instead of calling it directly.
 */
#include <gtest/gtest.h>

#include "weapon_fixture.h"

namespace {

class SmokeTrailTest : public WeaponWorld {
 protected:
  std::unique_ptr<UnarmedObject> thing(uint32_t seq, const Vector3& at, float yaw = 0.0f) {
    auto e = std::make_unique<UnarmedObject>(makeEntityId(6, seq));
    e->motion()->setInitialPose(now(), at, Orientation(0.0f, 0.0f, yaw));
    return e;
  }
};

TEST_F(SmokeTrailTest, EmittersAreAddedOnlyWhileEnabledAndUpToTheLimit) {
  auto e = thing(1, {});
  smoke.add(e.get(), 2);
  EXPECT_EQ(smoke.count(), 0) << "disabled";
  smoke.enable();
  // One entity may hold many entries. The five adds beyond kCapacity are dropped and leave the
  // first entry as it was.
  for (int i = 0; i < SmokeTrailList::kCapacity + 5; ++i) smoke.add(e.get(), 2);
  EXPECT_EQ(smoke.count(), SmokeTrailList::kCapacity);
  EXPECT_EQ(smoke.at(0).motion, e->motion());
  EXPECT_EQ(smoke.at(0).valid, 1);
  smoke.disable();
  EXPECT_EQ(smoke.count(), 0) << "disabling empties the list";
  smoke.step();
  EXPECT_TRUE(terrain.events.empty());
}

TEST_F(SmokeTrailTest, RemovingAnEntityTakesAllItsEmitters) {
  auto a = thing(1, {});
  auto b = thing(2, {});
  smoke.enable();
  // The two owners alternate, so removing a must take entries from the front, middle and end. The
  // two entries of b then close up to indexes 0 and 1.
  for (CEntity* e : {a.get(), b.get(), a.get(), b.get(), a.get()}) smoke.add(e, 2);
  smoke.remove(a.get());
  ASSERT_EQ(smoke.count(), 2);
  EXPECT_EQ(smoke.at(0).entity, b.get());
  EXPECT_EQ(smoke.at(1).entity, b.get());
}

TEST_F(SmokeTrailTest, EachStepPuffsAtTheTrailPointOfTheModel) {
  auto e = thing(1, {100, 200, 30});
  smoke.enable();
  smoke.add(e.get(), 2);
  smoke.add(e.get(), 3);

  // With yaw 0 the puff lands at 100 - 2 = 98, 200 - 3 = 197 and 30 + 1 = 31.
  terrain.subparts[58] = {2.0f, 3.0f, 1.0f};
  smoke.step();
  ASSERT_EQ(terrain.events.size(), 2u);
  EXPECT_EQ(terrain.askedSubpart, 58) << "without a cockpit in trouble";
  // The sub-part offset with x and y negated, placed at the entity's pose.
  EXPECT_FLOAT_EQ(terrain.events[0].x, 98.0f);
  EXPECT_FLOAT_EQ(terrain.events[0].y, 197.0f);
  EXPECT_FLOAT_EQ(terrain.events[0].z, 31.0f);
  EXPECT_EQ(terrain.events[0].flags, 0x100u);
  EXPECT_EQ(terrain.events[1].flags, 0x500u) << "kind 3 puffs bright";
  EXPECT_FLOAT_EQ(terrain.events[0].duration, 10.0f);

  terrain.subparts.clear();
  smoke.step();
  EXPECT_FLOAT_EQ(terrain.events[2].x, 100.0f) << "a model without the sub-part trails from the origin";
  EXPECT_FLOAT_EQ(terrain.events[2].y, 200.0f);
}

}  // namespace

#include "entity/effect_world_hooks.h"

namespace {

// A destroyed entity's explosion and smoke reach the world managers through the hooks.
TEST_F(SmokeTrailTest, WorldHooksReachTheManagers) {
  EffectWorldHooks effects;
  UpLink<EntityWorldHooks>::install(&effects);
  auto e = thing(1, {});
  smoke.enable();
  entityWorldHooks().addSmokeTrail(e.get(), 2);
  EXPECT_EQ(smoke.count(), 1);
  entityWorldHooks().removeSmokeTrail(e.get());
  EXPECT_EQ(smoke.count(), 0);
  entityWorldHooks().createExplosion(SixDegFreedom{}, makeEntityId(ObjectTypes::Vehicle, 1), 0);
  ASSERT_EQ(terrain.events.size(), 1u);
  EXPECT_EQ(terrain.events[0].flags, 0x188Au);
  // effects is a local, so the link goes back to the fixture's hooks before it is destroyed.
  UpLink<EntityWorldHooks>::install(&hooks);
}

}  // namespace
