#include "entity/crater_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entity/collision_participant.h"
#include "entity/effect_terrain.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/weapon_motion.h"
#include "kernel/motion_types.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "sim_fixture.h"

namespace {

// Height 2 m + x/100; ground of kind 1 west of x = -100, of kind 2 south of y = -100.
struct SlopedTerrain : EffectTerrain {
  float GetHeight(float x, float) override { return 2.0f + x / 100.0f; }
  int IsTerrainOfKind(int x, int y, int kind) override {
    return (kind == 1 && x < -100) || (kind == 2 && y < -100) ? 1 : 0;
  }
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 1; }
  int GetObjectDimensions(ModelHandle, float*, float*, float*) override { return 0; }
  int StartEvent(const EffectEventDesc*) override { return 0; }
};

// A motion that is not stationary, as a crater that was destroyed has.
struct SinkingMotion : ModelMotion {
  using ModelMotion::ModelMotion;
  SixDegFreedom location(const SimTime&) override { return SixDegFreedom{{0.0f, 0.0f, -7.0f}, Orientation(0, 0, 1.0f)}; }
};

class CraterPoolTest : public SimFixture {
 protected:
  CraterPoolTest() {
    for (std::uint32_t i = 1; i <= 3; ++i) {
      craters.push_back(std::make_unique<UnarmedObject>(makeEntityId(31, i)));
      craters.back()->visuals()->hide();
      CraterPool::instance().addCrater(craters.back().get());
    }
  }
  ~CraterPoolTest() override { CraterPool::destroyInstance(); }

  Vector3 at(std::size_t i) { return craters[i]->motion()->position(now()); }

  SlopedTerrain terrain;
  UpLink<EffectTerrain>::Scope terrainLink{&terrain};
  std::vector<std::unique_ptr<UnarmedObject>> craters;
};

TEST_F(CraterPoolTest, PlacesOnTheTerrainAndRefusesNearCratersAndOpenGround) {
  CraterPool& pool = CraterPool::instance();
  EXPECT_FLOAT_EQ(pool.craterHeight(), 0.1f);
  advance(1.0);
  // Reached through the weapon-motion services, as the explosions place craters.
  weaponMotionServices().placeCrater(100.0f, 50.0f);
  EXPECT_TRUE(craters[0]->visuals()->visible());
  EXPECT_FLOAT_EQ(at(0).x, 100.0f);
  EXPECT_FLOAT_EQ(at(0).y, 50.0f);
  EXPECT_NEAR(at(0).z, 3.0f + 0.1f, 1e-5f);  // terrain height + crater height
  EXPECT_TRUE(registry.contains(craters[0].get()));
  EXPECT_EQ(craters[0]->collision()->enabled(), 1);
  EXPECT_EQ(pool.nextIndex(), 1u);

  // 5 m away: the first crater is found near by.
  EXPECT_FALSE(pool.place({105.0f, 50.0f, 0.0f}));
  // Ground kinds 1 and 2 take no crater.
  EXPECT_FALSE(pool.place({-150.0f, 50.0f, 0.0f}));
  EXPECT_FALSE(pool.place({50.0f, -150.0f, 0.0f}));
  EXPECT_FALSE(pool.place({std::nanf(""), 0.0f, 0.0f}));
  EXPECT_FALSE(pool.place({3.0e9f, 0.0f, 0.0f}));
  EXPECT_EQ(pool.nextIndex(), 1u);
  EXPECT_FALSE(craters[1]->visuals()->visible());

  // The reserve is used in turn: the fourth placement takes the first crater away.
  EXPECT_TRUE(pool.place({300.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(pool.place({600.0f, 0.0f, 1.0f}));
  EXPECT_EQ(pool.nextIndex(), 0u);
  EXPECT_TRUE(pool.place({900.0f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(at(0).x, 900.0f);
  EXPECT_FLOAT_EQ(at(1).x, 300.0f);
  // The first crater's old place is free again.
  EXPECT_TRUE(pool.place({105.0f, 50.0f, 1.0f}));
}

TEST_F(CraterPoolTest, DestroyedCraterGetsAStationaryMotionAtThePlace) {
  MMotion& unit = *craters[0]->motion();
  unit.setPendingMotion(std::make_unique<SinkingMotion>(MT_DESTRUCTION, unit.entityKind(), &unit));
  unit.switchToPendingMotion(now());
  advance(1.0);
  ASSERT_TRUE(CraterPool::instance().place({40.0f, 30.0f, 2.5f}));
  EXPECT_EQ(unit.currentMotionType(), MT_STATIONARY);
  advance(1.0);
  EXPECT_FLOAT_EQ(at(0).x, 40.0f);
  EXPECT_FLOAT_EQ(at(0).z, 2.5f);
}

TEST(CraterPoolEmptyTest, EmptyReserveAndGoneCratersPlaceNothing) {
  CraterPool& pool = CraterPool::instance();
  EXPECT_FALSE(pool.place({0.0f, 0.0f, 0.0f}));
  {
    UnarmedObject gone(makeEntityId(31, 9));
    pool.addCrater(&gone);
  }
  EXPECT_FALSE(pool.place({0.0f, 0.0f, 0.0f}));
  CraterPool::destroyInstance();
  EXPECT_EQ(CraterPool::instance().reserveSize(), 0u);
  CraterPool::destroyInstance();
}

}  // namespace
