/*
 * Checks how a blast turns into damage on an unarmed object: fall-off with distance, the object's
 * size and toughness, difficulty, side and immunity. The tests revive an object, which stands at
 * the origin, and most send the blast through the fixture's assess helper, which seeds the damage
 * from the object's status and hands back the verdict together with the new damage. The difficulty
 * factors, the session pointer and the player pointer are globals, so a test sets them before the
 * assessment that depends on them.
 */
#include <gtest/gtest.h>

#include "entity/damage_assessment.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/shape.h"
#include "entity/status.h"
#include "kernel/settings.h"
#include "net/net_game.h"
#include "sim_fixture.h"
#include "weapon_fixture.h"

namespace {

class DamageTest : public SimFixture {
 protected:
  struct Blast {
    float x;
    float power;
    float radius;
  };
  // Assesses a blast on the x axis against an object of the given size and side.
  int assess(UnarmedObject& e, const Blast& b, float& damage) {
    SixDegFreedom pose;
    pose.linVec = Vector3(b.x, 0.0f, 0.0f);
    // The damage goes in as well as out: a blast that misses leaves this preset alone, and a hit
    // adds its share to it.
    damage = e.status()->damage();
    return e.damageAssessment()->assess(0, pose, now(), b.power, b.radius, damage);
  }
};

TEST_F(DamageTest, FallOffSizeAndToughness) {
  struct Case {
    const char* what;
    float size;
    float current;
    Blast blast;
    int destroyed;
    float damage;
  };
  // The share is power / toughness * (1 - miss / radius), added to the current damage and capped
  // at 1, where miss is the distance less the size and not below 0. With toughness 10, a blast of
  // 5 at distance 11 against size 2 misses by 9, so 0.5 * (1 - 0.9) = 0.05.
  const Case cases[] = {
      {"at the centre", 0.0f, 0.0f, {0.0f, 5.0f, 10.0f}, 0, 0.5f},
      {"power reaches toughness", 0.0f, 0.0f, {0.0f, 10.0f, 10.0f}, 1, 1.0f},
      {"adds to the damage", 0.0f, 0.3f, {0.0f, 5.0f, 10.0f}, 0, 0.8f},
      {"sum reaches one", 0.0f, 0.6f, {0.0f, 5.0f, 10.0f}, 1, 1.0f},
      {"half the radius away", 0.0f, 0.0f, {5.0f, 5.0f, 10.0f}, 0, 0.25f},
      {"size shortens the miss", 2.0f, 0.0f, {11.0f, 5.0f, 10.0f}, 0, 0.05f},
      {"larger than the miss", 12.0f, 0.0f, {11.0f, 5.0f, 10.0f}, 0, 0.5f},
      {"out of reach keeps the preset", 0.0f, 0.2f, {11.0f, 5.0f, 10.0f}, 0, 0.2f},
      {"no radius reaches nothing", 0.0f, 0.2f, {0.0f, 5.0f, 0.0f}, 0, 0.2f},
  };
  for (const Case& c : cases) {
    UnarmedObject e(makeEntityId(6, 1));
    e.status()->revive(0, nullptr);
    e.status()->setDamage(c.current);
    if (c.size > 0.0f) e.shape()->setSpheres(EntitySphereSet(c.size, zeroSixDegFreedom()));
    ASSERT_FLOAT_EQ(e.damageAssessment()->toughness(), 10.0f);
    float damage = 0.0f;
    EXPECT_EQ(assess(e, c.blast, damage), c.destroyed) << c.what;
    EXPECT_NEAR(damage, c.damage, 1e-5f) << c.what;
  }
}

TEST_F(DamageTest, DifficultyScalesHostilesInSinglePlayerOnly) {
  MultiplayerSession session;
  multiplayerSessionPtr = &session;
  struct Case {
    int side;
    int level;
    bool networked;
    float damage;
  };
  // Unscaled, the blast gives 5 / 10 = 0.5. Level 0 multiplies a hostile's share by 0.8 and level
  // 1 by 0.9, hence 0.4 and 0.45; level 2 and a networked session leave it whole.
  const Case cases[] = {
      {2, 0, false, 0.4f}, {3, 1, false, 0.45f}, {2, 2, false, 0.5f},
      {1, 0, false, 0.5f},  // no player and side 1: not hostile
      {2, 0, true, 0.5f},
  };
  for (const Case& c : cases) {
    session._networked = c.networked ? 1 : 0;
    SimPreferences::instance().setWord(20, c.level);
    UnarmedObject e(makeEntityId(6, 1));
    e.entityName()->setSide(c.side);
    e.status()->revive(0, nullptr);
    float damage = 0.0f;
    assess(e, {0.0f, 5.0f, 10.0f}, damage);
    EXPECT_NEAR(damage, c.damage, 1e-5f) << "side " << c.side << " level " << c.level;
  }
  // The session is a local object, so the global pointer must not outlast it.
  multiplayerSessionPtr = nullptr;
}

TEST_F(DamageTest, DifficultyFactorsComeFromTheSettingsAtEveryConstruction) {
  {
    ScopedSettingsFile settings("kov_damage_factors",
                                "[DifficultyLevel]\nRookieDamagePercent=0.5\nRegularDamagePercent=0.7\n");
    SimPreferences::instance().setWord(20, 0);
    UnarmedObject e(makeEntityId(6, 1));
    EXPECT_FLOAT_EQ(rookieDamagePercent, 0.5f);
    EXPECT_FLOAT_EQ(regularDamagePercent, 0.7f);
    e.entityName()->setSide(2);
    e.status()->revive(0, nullptr);
    float damage = 0.0f;
    assess(e, {0.0f, 5.0f, 10.0f}, damage);
    // Half of the unscaled 0.5, by the rookie factor just read from the file.
    EXPECT_NEAR(damage, 0.25f, 1e-5f);

    // Keys that are missing leave the values read before.
    settings.write("[DifficultyLevel]\nRegularDamagePercent=0.6\n");
    UnarmedObject next(makeEntityId(6, 2));
    EXPECT_FLOAT_EQ(rookieDamagePercent, 0.5f);
    EXPECT_FLOAT_EQ(regularDamagePercent, 0.6f);
  }
  // The factors are globals that keep what the file gave them, so the values the other tests
  // expect are put back by hand.
  rookieDamagePercent = 0.8f;
  regularDamagePercent = 0.9f;
}

TEST_F(DamageTest, ThePlayerSideDecidesWhoIsHostile) {
  UnarmedObject player(makeEntityId(3, 9));
  player.entityName()->setSide(1);
  playerEntityPtr = &player;
  SimPreferences::instance().setWord(20, 0);
  UnarmedObject enemy(makeEntityId(6, 1));
  enemy.entityName()->setSide(4);
  enemy.status()->revive(0, nullptr);
  UnarmedObject wingman(makeEntityId(6, 2));
  wingman.entityName()->setSide(1);
  wingman.status()->revive(0, nullptr);
  float damage = 0.0f;
  assess(enemy, {0.0f, 5.0f, 10.0f}, damage);
  EXPECT_NEAR(damage, 0.4f, 1e-5f);
  assess(wingman, {0.0f, 5.0f, 10.0f}, damage);
  EXPECT_NEAR(damage, 0.5f, 1e-5f);
}

TEST_F(DamageTest, ImmuneEntitiesShedTheirDamage) {
  UnarmedObject e(makeEntityId(6, 1));
  e.status()->revive(0, nullptr);
  e.status()->setDamage(0.3f);
  e.damageAssessment()->setImmune(true);
  // Differs from the stored 0.3, so the zeros below show that both the passed and the stored
  // damage are cleared, even by a blast of ten times the toughness.
  float damage = 0.7f;
  SixDegFreedom pose;
  EXPECT_EQ(e.damageAssessment()->assess(0, pose, now(), 100.0f, 10.0f, damage), 0);
  EXPECT_FLOAT_EQ(damage, 0.0f);
  EXPECT_FLOAT_EQ(e.status()->damage(), 0.0f);
}

}  // namespace
