/*
 * Checks that an entity key leads to its object's motion while both the object and the WorldLinks
 * exist, and to null afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "kernel/uplink.h"
#include "motion/motion_targets.h"
#include "world/world_links.h"

namespace {

using MotionTargetsLinkTest = SimFixture;

TEST_F(MotionTargetsLinkTest, TheWorldsLinkFindsATargetByItsKeyUntilItIsGone) {
  auto links = std::make_unique<WorldLinks>();
  ASSERT_NE(UpLink<MotionTargets>::get(), nullptr);
  auto target = std::make_unique<ArmedObject>(makeEntityId(3, 7));
  const std::uint32_t key = entityKeyOf(target.get());
  ASSERT_NE(key, 0u);
  ASSERT_NE(target->motion(), nullptr);
  EXPECT_EQ(motionOfKey(key), target->motion());
  EXPECT_FALSE(isPlayerAircraftKey(key));
  // The link is still up here, so the null below comes from the destroyed target alone.
  target.reset();
  EXPECT_EQ(motionOfKey(key), nullptr);
  links.reset();
  EXPECT_EQ(UpLink<MotionTargets>::get(), nullptr);
  // Even with no link registered, the lookup must return null.
  EXPECT_EQ(motionOfKey(key), nullptr);
}

}  // namespace
