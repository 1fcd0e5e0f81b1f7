/*
 * Checks that, while a WorldLinks object exists, the linked ChaseTargets turns an entity's key
 * back into its motion, and gives null once that entity is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "kernel/uplink.h"
#include "motion/chase_targets.h"
#include "world/world_links.h"

namespace {

using ChaseTargetsLinkTest = SimFixture;

TEST_F(ChaseTargetsLinkTest, TheWorldsLinkFindsATargetByIdUntilItIsGone) {
  auto links = std::make_unique<WorldLinks>();
  ChaseTargets* targets = UpLink<ChaseTargets>::get();
  ASSERT_NE(targets, nullptr);
  auto target = std::make_unique<ArmedObject>(makeEntityId(3, 7));
  // The key is a plain number, so it can still be looked up after the target is destroyed, when a
  // pointer would dangle.
  const std::uint32_t key = targets->targetKey(*target);
  ASSERT_NE(target->motion(), nullptr);
  EXPECT_EQ(targets->targetMotion(key), target->motion());
  target.reset();
  EXPECT_EQ(targets->targetMotion(key), nullptr);
  links.reset();
  EXPECT_EQ(UpLink<ChaseTargets>::get(), nullptr);
}

}  // namespace
