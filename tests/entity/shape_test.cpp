#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "entity/bounding_sphere_set.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "motion/mmotion.h"
#include "platform/trace.h"
#include "sim_fixture.h"

namespace {

SixDegFreedom poseAt(float x, float y, float z, float yaw = 0.0f) {
  SixDegFreedom pose;
  pose.linVec = Vector3(x, y, z);
  pose.angVec = Orientation(0.0f, 0.0f, yaw);
  return pose;
}

TEST(BoundingSphereSetTest, OverlapNeedsCentresCloserThanRootThreeTimesTheRadii) {
  struct Case {
    float distance;
    bool overlaps;
  };
  for (const Case& c : {Case{3.4f, true}, Case{3.5f, false}, Case{0.0f, true}}) {
    EntitySphereSet a(1.0f, poseAt(0, 0, 0));
    EntitySphereSet b(1.0f, poseAt(c.distance, 0, 0));
    EXPECT_EQ(a.overlapsSet(b, true), c.overlaps) << c.distance;
    EXPECT_EQ(a.overlapsSet(b, false), c.overlaps) << c.distance;
  }
}

TEST(BoundingSphereSetTest, PlacesSpheresByThePoseAndEnclosesTheirOffsets) {
  SphereRecord spheres[2];
  spheres[0].radius = 1.0f;
  spheres[0].offset = Vector3(0.0f, 10.0f, 0.0f);
  spheres[1].radius = 3.0f;
  spheres[1].offset = Vector3(-2.0f, 0.0f, 0.0f);
  BoundingSphereSet set(spheres, 2, poseAt(100.0f, 200.0f, 5.0f));
  EXPECT_FLOAT_EQ(set.enclosingRadius(), 11.0f);  // y: 10 + 1 beats |-2 - 3|
  EXPECT_EQ(set.centre(), Vector3(100.0f, 200.0f, 5.0f));
  EXPECT_FLOAT_EQ(set.spheres()[0].world.y, 210.0f);

  // A copy owns its spheres: moving it leaves the original in place.
  BoundingSphereSet copy = set;
  copy.update(poseAt(0, 0, 0, kPiF / 2));
  EXPECT_FLOAT_EQ(set.spheres()[0].world.y, 210.0f);
  EXPECT_NEAR(std::fabs(copy.spheres()[0].world.x), 10.0f, 1e-4f);  // a quarter turn swings y onto x
  EXPECT_NEAR(copy.spheres()[0].world.y, 0.0f, 1e-4f);
}

TEST(BoundingSphereSetTest, DeepTestsLookAtTheSingleSpheres) {
  SphereRecord spheres[2];
  spheres[0].radius = 1.0f;
  spheres[1].radius = 1.0f;
  spheres[1].offset = Vector3(0.0f, 40.0f, 0.0f);
  BoundingSphereSet set(spheres, 2, poseAt(0, 0, 0));
  SphereRecord probe;
  probe.radius = 1.0f;
  probe.world = Vector3(0.0f, 20.0f, 0.0f);  // inside the enclosing sphere, between the two
  EXPECT_TRUE(set.overlapsSphere(probe, false));
  EXPECT_FALSE(set.overlapsSphere(probe, true));
  probe.world = Vector3(0.0f, 42.0f, 0.0f);
  EXPECT_TRUE(set.overlapsSphere(probe, true));
}

TEST(SphereShapesTest, ViewConeWidensAlongYAndDegenerateAnglesGiveNoChain) {
  ModelSphereSet cone(50.0f, 100.0f, 17000.0f, 1.25f, zeroSixDegFreedom());
  ASSERT_GE(cone.count(), 2);
  EXPECT_FLOAT_EQ(cone.spheres()[0].radius, 100.0f);
  EXPECT_EQ(cone.spheres()[0].offset, Vector3());
  for (int i = 1; i < cone.count(); ++i) {
    EXPECT_GT(cone.spheres()[i].radius, cone.spheres()[i - 1].radius);
    EXPECT_GT(cone.spheres()[i].offset.y, cone.spheres()[i - 1].offset.y);
    EXPECT_LE(cone.spheres()[i].offset.y, 17000.0f);
  }
}

// Parameters whose chain would not widen ahead of the camera (the growth ratio w / p at or
// below 1, undefined, or a start behind the camera) give no spheres at all.
TEST(SphereShapesTest, ViewConesThatCannotReachTheirLengthAreRefused) {
  struct Case {
    float angle, r0, length, k;
    bool built;
  };
  const Case cases[] = {
      {50, 100, 17000, 1.25f, true},   {20, 100, 17000, 1.25f, true},  {60, 100, 17000, 2, false},
      {50, 100, 17000, 3, false},      {-50, 100, 17000, 1.25f, false}, {0, 100, 17000, 1.25f, false},
      {50, 100, 17000, 0.5f, false},   {50, 0, 17000, 1.25f, false},   {0.5f, 100, 1e6f, 1.0001f, false},
      {120, 100, 17000, 1.25f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << " " << c.r0 << " " << c.length << " " << c.k);
    std::vector<std::string> traced;
    kov::platform::setTraceSink([&](std::string_view text) { traced.emplace_back(text); });
    ModelSphereSet cone(c.angle, c.r0, c.length, c.k, zeroSixDegFreedom());
    kov::platform::setTraceSink({});
    if (c.built) {
      EXPECT_GE(cone.count(), 2);
      EXPECT_TRUE(traced.empty());
    } else {
      EXPECT_EQ(cone.count(), 0);
      EXPECT_EQ(traced.size(), 1u);
    }
  }
}

TEST(SphereShapesTest, SizedSetIsABoxOfSpheresInIndexOrder) {
  SizedSphereSet box(1.0f, 2, 1, 3, zeroSixDegFreedom());
  ASSERT_EQ(box.count(), 6);
  EXPECT_EQ(box.spheres()[0].offset, Vector3(-1.0f, 0.0f, -2.0f));
  EXPECT_EQ(box.spheres()[1].offset, Vector3(1.0f, 0.0f, -2.0f));
  EXPECT_EQ(box.spheres()[5].offset, Vector3(1.0f, 0.0f, 2.0f));
}

// An entity with a motion and a shape of radius r at (x, y, z).
class ShapedEntity : public CEntity {
 public:
  ShapedEntity(uint32_t seq, float x, float y, float z, float radius = 1.0f) {
    setEntityName(std::make_unique<EntityName>(this, makeEntityId(6, seq)));
    setMotion(std::make_unique<MMotion>(this, EK_HELICOPTER));
    setShape(std::make_unique<MShape>(this, 2.0, 100.0f));
    moveTo(x, y, z);
    shape()->setSpheres(EntitySphereSet(radius, poseAt(x, y, z)));
  }
  void moveTo(float x, float y, float z) {
    motion()->setInitialPose(currentSimTime(), Vector3(x, y, z), zeroOrientation());
    shape()->update(currentSimTime(), 0);
  }
};

using ShapeRegistryTest = SimFixture;

TEST_F(ShapeRegistryTest, NearQueryIsStrictAndTheFirstRecordStays) {
  ShapedEntity centre(1, 0, 0, 0, 1.0f);
  const float edge = std::sqrt(3.0f) * 2.0f;
  ShapedEntity onEdge(2, edge, 0, 0, 1.0f);
  ShapedEntity inside(3, edge - 0.01f, 0, 0, 1.0f);
  ShapedEntity far(4, 0, 500, 0, 1.0f);
  for (ShapedEntity* e : {&centre, &onEdge, &inside, &far}) registry.add(now(), e);
  ASSERT_EQ(registry.size(), 4u);

  centre.moveTo(300, 0, 0);
  registry.add(now(), &centre);  // already there: the first record is kept
  ShapeRegistryRecord record;
  ASSERT_TRUE(registry.lookup(&centre, record));
  EXPECT_EQ(record.shape.location, Vector3());

  ShapeRecord query;
  query.radius = 1.0f;
  EntityList near;
  registry.forEachNear(query, near);
  EXPECT_TRUE(near.contains(&centre));
  EXPECT_TRUE(near.contains(&inside));
  EXPECT_FALSE(near.contains(&onEdge));
  EXPECT_FALSE(near.contains(&far));

  registry.remove(&inside);
  registry.forEachNear(query, near);  // the collector is emptied first
  EXPECT_EQ(near.entities(), std::vector<CEntity*>{&centre});
  EXPECT_FALSE(registry.lookup(&inside, record));
}

TEST_F(ShapeRegistryTest, RegionQueryUsesTheDeepSphereTest) {
  ShapedEntity ahead(1, 0, 2500, 0, 10.0f);
  ShapedEntity behind(2, 0, -5000, 0, 10.0f);
  ShapedEntity beside(3, 9000, 100, 0, 10.0f);
  for (ShapedEntity* e : {&ahead, &behind, &beside}) registry.add(now(), e);
  ModelSphereSet view(50.0f, 100.0f, 17000.0f, 1.25f, zeroSixDegFreedom());
  EntityList seen;
  registry.forEachInRegion(view, seen);
  EXPECT_TRUE(seen.contains(&ahead));
  EXPECT_FALSE(seen.contains(&behind));
  EXPECT_FALSE(seen.contains(&beside));
}

TEST_F(ShapeRegistryTest, ShapeKeepsItsRecordWhileActiveAndTakesItAlongWhenDestroyed) {
  auto entity = std::make_unique<ShapedEntity>(1, 10, 20, 30);
  MShape& shape = *entity->shape();
  shape.update(now(), 0);  // inactive: no record
  EXPECT_FALSE(registry.contains(entity.get()));

  shape.activate();
  ASSERT_TRUE(registry.contains(entity.get()));
  entity->moveTo(10.5f, 20, 30);  // a small move, no refresh pending: written anyway
  shape.update(now(), 0);
  ShapeRegistryRecord record;
  ASSERT_TRUE(registry.lookup(entity.get(), record));
  EXPECT_FLOAT_EQ(record.shape.location.x, 10.5f);
  EXPECT_FLOAT_EQ(record.shape.radius, 1.0f);
  EXPECT_EQ(shape.updateEventId(), 0u);  // a standing entity schedules nothing

  shape.place(now(), poseAt(40, 20, 30));  // a received pose under 50 m away is ignored
  registry.lookup(entity.get(), record);
  EXPECT_FLOAT_EQ(record.shape.location.x, 10.5f);
  shape.place(now(), poseAt(60.5f, 20, 30));
  registry.lookup(entity.get(), record);
  EXPECT_FLOAT_EQ(record.shape.location.x, 60.5f);

  shape.deactivate();
  EXPECT_FALSE(registry.contains(entity.get()));
  shape.activate();
  entity.reset();
  EXPECT_EQ(registry.size(), 0u);
}

// Flies along +x at a fixed speed from its start; tells the shape how long a distance takes.
class ScriptedLineMotion : public ModelMotion {
 public:
  ScriptedLineMotion(float speed, SimTime start)
      : ModelMotion(99, EK_HELICOPTER, nullptr), _speed(speed), _start(start) {}
  SixDegFreedom location(const SimTime& t) override { return poseAt(_speed * static_cast<float>(t - _start), 0, 0); }
  int inMotion(const SimTime&) override { return _speed != 0.0f; }
  SimTime timeToPass(const SimTime&, float distance) override { return distance / _speed; }

 private:
  float _speed;
  SimTime _start;
};

TEST_F(ShapeRegistryTest, MovingEntityRefreshesOnTheScheduleItsMotionPredicts) {
  struct Case {
    float speed;            // m/s along +x
    SimTime expectedDelay;  // 100 m update distance / speed, at least the 2 s minimum
  } cases[] = {{10.0f, 10.0}, {100.0f, 2.0}, {1000.0f, 2.0}};
  for (const Case& c : cases) {
    auto entity = std::make_unique<ShapedEntity>(1, 0, 0, 0);
    MShape& shape = *entity->shape();
    shape.activate();
    entity->motion()->setPendingMotion(std::make_unique<ScriptedLineMotion>(c.speed, now()));
    entity->motion()->commitPendingMotion();
    const SimTime start = now();
    shape.update(start, 0);
    ASSERT_NE(shape.updateEventId(), 0u) << c.speed;

    // Nothing is written before the refresh comes due.
    advance(c.expectedDelay - 0.5);
    ShapeRegistryRecord record;
    ASSERT_TRUE(registry.lookup(entity.get(), record));
    EXPECT_FLOAT_EQ(record.shape.location.x, 0.0f) << c.speed;

    // The scheduled refresh writes the position the motion has reached by the step that runs
    // it (half a second after it came due) and schedules the next.
    advance(1.0);
    ASSERT_TRUE(registry.lookup(entity.get(), record));
    EXPECT_NEAR(record.shape.location.x, c.speed * (c.expectedDelay + 0.5), c.speed * 0.01) << c.speed;
    EXPECT_NE(shape.updateEventId(), 0u) << c.speed;

    // Destroying the entity cancels the pending refresh: stepping on runs nothing on freed memory.
    entity.reset();
    EXPECT_EQ(registry.size(), 0u);
    advance(c.expectedDelay * 2);
  }
}

// Stands where it is put and predicts a fixed time to pass any distance.
class PlacedMotion : public ModelMotion {
 public:
  explicit PlacedMotion(SimTime passTime) : ModelMotion(99, EK_HELICOPTER, nullptr), _passTime(passTime) {}
  SixDegFreedom location(const SimTime&) override { return poseAt(x, 0, 0); }
  int inMotion(const SimTime&) override { return 1; }
  SimTime timeToPass(const SimTime&, float) override { return _passTime; }
  float x = 0.0f;

 private:
  SimTime _passTime;
};

// An active shape at the origin whose motion is a PlacedMotion.
struct PlacedEntity : ShapedEntity {
  explicit PlacedEntity(SimTime passTime) : ShapedEntity(1, 0, 0, 0) {
    auto model = std::make_unique<PlacedMotion>(passTime);
    placed = model.get();
    motion()->setPendingMotion(std::move(model));
    motion()->commitPendingMotion();
  }
  PlacedMotion* placed;
};

TEST_F(ShapeRegistryTest, ADirectRefreshWhileOneIsPendingNeedsAFiftyMetreMove) {
  struct Case {
    float move;
    bool written;
  } cases[] = {{49.9f, false}, {50.0f, true}};
  for (const Case& c : cases) {
    PlacedEntity entity(10.0);
    MShape& shape = *entity.shape();
    shape.activate();
    advance(0.1);
    shape.update(now(), 0);
    const uint32_t pending = shape.updateEventId();
    ASSERT_NE(pending, 0u);

    entity.placed->x = c.move;
    advance(0.5);  // well before the pending refresh
    shape.update(now(), 0);
    ShapeRegistryRecord record;
    ASSERT_TRUE(registry.lookup(&entity, record));
    EXPECT_FLOAT_EQ(record.shape.location.x, c.written ? c.move : 0.0f) << c.move;
    if (c.written) {
      EXPECT_NE(shape.updateEventId(), pending);  // the old refresh went, a new one waits
      EXPECT_NE(shape.updateEventId(), 0u);
    } else {
      EXPECT_EQ(shape.updateEventId(), pending);
    }
    EXPECT_EQ(_unit->pendingCount(), 1u) << c.move;
  }
}

TEST_F(ShapeRegistryTest, PredictedDelaysAreRaisedToTheMinimumAndEndAtTheHorizon) {
  struct Case {
    bool active;
    SimTime passTime;
    bool scheduled;
  } cases[] = {{true, 0.1, true}, {true, 3599.0, true}, {true, 3601.0, false}, {false, 5.0, false}};
  for (const Case& c : cases) {
    PlacedEntity entity(c.passTime);
    MShape& shape = *entity.shape();
    if (c.active) shape.activate();
    advance(0.1);
    const SimTime start = now();
    shape.update(start, 0);
    EXPECT_EQ(shape.updateEventId() != 0, c.scheduled) << c.passTime;
    EXPECT_EQ(_unit->pendingCount(), c.scheduled ? 1u : 0u) << c.passTime;
    if (c.passTime == 0.1) {
      // 0.1 s is raised to the shape's 2 s minimum interval.
      advance(1.9);
      EXPECT_DOUBLE_EQ(shape.lastUpdateTime(), start);
      advance(0.2);
      EXPECT_GT(shape.lastUpdateTime(), start);
    }
  }
}

TEST_F(ShapeRegistryTest, AChangeOfMotionRefreshesTheRecordAtOnce) {
  ShapedEntity entity(1, 0, 0, 0);
  entity.shape()->activate();
  entity.moveTo(500, 0, 0);  // a new stationary pose is a change of the current motion
  ShapeRegistryRecord record;
  ASSERT_TRUE(registry.lookup(&entity, record));
  EXPECT_FLOAT_EQ(record.shape.location.x, 500.0f);
  entity.motion()->setPendingMotion(std::make_unique<ScriptedLineMotion>(100.0f, now()));
  entity.motion()->switchToPendingMotionAt(now(), poseAt(500, 0, 0), Vector3(100, 0, 0));
  EXPECT_NE(entity.shape()->updateEventId(), 0u);  // the moving motion's refresh is scheduled
}

}  // namespace
