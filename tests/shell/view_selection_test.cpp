#include "shell/view_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entity/entity_id.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/entity_name.h"
#include "entity/shape_registry.h"
#include "entity/subpart_animation.h"
#include "entity/subpart_motion.h"
#include "kernel/uplink.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/view_modes.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "scripted_flight.h"

namespace {

// Fake model handles: the records only carry them.
ModelHandle handle(int n) { return reinterpret_cast<ModelHandle>(static_cast<std::uintptr_t>(0x1000 + 16 * n)); }

// Scripted entities at fixed poses, a Scene, the cameras and a shape registry of their own.
// The default camera stands at (100, 100, 250) and looks north (+y).
class ViewSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shapeRegistryPtr = &registry;
    cameraSetPtr = &cameras;
    model = std::make_unique<AircraftGraphicObject>(handle(1), GraphicKind::kPolygon, 1, 0, nullptr);
    cockpitModel = std::make_unique<AircraftGraphicObject>(handle(2), GraphicKind::kPolygon, 2, 0, nullptr);
    rotorModel = std::make_unique<AircraftGraphicObject>(handle(3), GraphicKind::kPolygon, 3, 0, nullptr);
    rotorModel->addSubpart(std::make_unique<SubpartGraphicObject>(*rotorModel, 5, handle(4)), Vector3(0, 2, 1), 1);
    rotorModel->addSubpart(std::make_unique<SubpartGraphicObject>(*rotorModel, 6, handle(5)), Vector3(0, -3, 0), 1);
  }
  void TearDown() override {
    entities.clear();
    player.reset();
    playerAircraftPtr = nullptr;
    shapeRegistryPtr = nullptr;
    cameraSetPtr = nullptr;
  }

  CEntity& entityAt(const Vector3& position, const GraphicObject* object = nullptr, float radius = 10.0f) {
    auto e = std::make_unique<UnarmedObject>(makeEntityId(5, static_cast<std::uint32_t>(entities.size() + 1)));
    e->motion()->setInitialPose(0.0, position, Orientation());
    e->visuals()->setSlot(1, object ? object : model.get());
    ShapeRegistryRecord& record = registry.recordFor(e.get());
    record.entity = e.get();
    record.shape.radius = radius;
    record.shape.location = position;
    entities.push_back(std::move(e));
    return *entities.back();
  }

  bool prepare(float* cameraOut = nullptr) {
    return selection.prepareTerrainData(0, 0, 50.0f, cameraOut);
  }
  ViewBlock& block() { return scene.viewBlock(0); }
  // The list-A record at that position, or null.
  const DisplayRecord* recordAt(const Vector3& p) {
    for (int i = 0; i < block().countA; ++i) {
      const DisplayRecord& r = block().listA[static_cast<std::size_t>(i)];
      if (std::fabs(r.x - p.x) < 0.01f && std::fabs(r.y - p.y) < 0.01f && std::fabs(r.z - p.z) < 0.01f) return &r;
    }
    return nullptr;
  }

  Scene scene;
  CameraSet cameras;
  ShapeRegistry registry;
  ViewSelection selection;
  std::unique_ptr<AircraftGraphicObject> model, cockpitModel, rotorModel;
  std::vector<std::unique_ptr<CEntity>> entities;
  std::unique_ptr<CONTROLLEDAIRCRAFT> player;
};

TEST_F(ViewSelectionTest, TheConeAndTheDistanceLimitsChooseTheEntities) {
  // The apex stands 200 m behind the camera: (100, -100, 250).
  const Vector3 apex(100.0f, -100.0f, 250.0f);
  struct Case {
    Vector3 position;
    float radius;
    bool drawn;
  };
  const float off20 = std::tan(20.0f * kPiF / 180.0f) * 1000.0f;
  const float off40 = std::tan(40.0f * kPiF / 180.0f) * 1000.0f;
  const Case cases[] = {
      {Vector3(100, 1100, 250), 10.0f, true},                    // ahead
      {Vector3(100, -900, 250), 10.0f, false},                   // behind
      {Vector3(100, -1900, 250), 2000.0f, true},                 // a large structure behind
      {apex + Vector3(0, 16999.0f, 0), 10.0f, true},             // inside 17,000 m
      {apex + Vector3(0, 17002.0f, 0), 10.0f, false},            // just beyond
      {apex + Vector3(off20, 1000.0f, 0), 10.0f, true},          // 20 degrees off the axis
      {apex + Vector3(off40, 1000.0f, 0), 10.0f, false},         // 40 degrees: outside the cone
      {apex + Vector3(0.0f, 0.5f, 0), 10.0f, false},             // nearer than 1 m to the apex
  };
  for (const Case& c : cases) entityAt(c.position, nullptr, c.radius);
  float camera[6] = {};
  ASSERT_TRUE(prepare(camera));
  for (const Case& c : cases)
    EXPECT_EQ(recordAt(c.position) != nullptr, c.drawn) << c.position.x << " " << c.position.y;
  EXPECT_EQ(block().countA, 4);
  EXPECT_FLOAT_EQ(camera[0], 100.0f);
  EXPECT_FLOAT_EQ(camera[1], 100.0f);
  EXPECT_FLOAT_EQ(camera[2], 250.0f);
  // Roots: parentless, root flag set, heading turned by pi, identified 1..n.
  for (int i = 0; i < block().countA; ++i) {
    const DisplayRecord& r = block().listA[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.uniqueID, i + 1);
    EXPECT_EQ(r.parentUniqueID, 0);
    EXPECT_EQ(r.root, 1);
    EXPECT_NEAR(r.heading, kPiF, 1e-5f);
    EXPECT_EQ(r.handle, handle(1));
  }
}

TEST_F(ViewSelectionTest, AFullListKeepsTheNearestAndWritesNothingPastIt) {
  // 320 entities ahead, the farther the later they are registered, plus 5 near ones last.
  for (int i = 0; i < 320; ++i) entityAt(Vector3(100.0f, 1000.0f + 20.0f * static_cast<float>(i), 250.0f));
  for (int i = 0; i < 5; ++i) entityAt(Vector3(100.0f + static_cast<float>(i), 300.0f, 250.0f));
  ASSERT_TRUE(prepare());
  EXPECT_EQ(block().countA, ViewBlock::kRecords);
  EXPECT_EQ(selection.counts().leftOutA, 25);
  for (int i = 0; i < 5; ++i) EXPECT_NE(recordAt(Vector3(100.0f + static_cast<float>(i), 300.0f, 250.0f)), nullptr) << i;
  EXPECT_NE(recordAt(Vector3(100.0f, 1000.0f + 20.0f * 294.0f, 250.0f)), nullptr);
  EXPECT_EQ(recordAt(Vector3(100.0f, 1000.0f + 20.0f * 295.0f, 250.0f)), nullptr);
  EXPECT_EQ(recordAt(Vector3(100.0f, 1000.0f + 20.0f * 319.0f, 250.0f)), nullptr);
}

TEST_F(ViewSelectionTest, SubpartsHangUnderTheirOwnEntitysRecordByDistance) {
  struct Case {
    float distance;
    int subparts;
  };
  // Near: all sub-parts; between the sub-part distances: still; far: none.
  const Case cases[] = {{1000.0f, 2}, {7000.0f, 2}, {9500.0f, 0}};
  for (const Case& c : cases) entityAt(Vector3(100.0f, 100.0f + c.distance, 250.0f), rotorModel.get());
  entityAt(Vector3(100.0f, 600.0f, 250.0f));  // a plain model first in distance, without sub-parts
  ASSERT_TRUE(prepare());
  EXPECT_EQ(block().countB, 4);
  for (const Case& c : cases) {
    const DisplayRecord* root = recordAt(Vector3(100.0f, 100.0f + c.distance, 250.0f));
    ASSERT_NE(root, nullptr);
    int children = 0;
    for (int i = 0; i < block().countB; ++i) {
      const DisplayRecord& sub = block().listB[static_cast<std::size_t>(i)];
      EXPECT_NE(sub.parentUniqueID, 0);
      EXPECT_EQ(sub.root, 0);
      EXPECT_EQ(sub.visible, 1);
      if (sub.parentUniqueID == root->uniqueID) ++children;
    }
    EXPECT_EQ(children, c.subparts) << c.distance;
    EXPECT_EQ(root->children, c.subparts > 0 ? 1 : 0) << c.distance;
  }
  EXPECT_EQ(recordAt(Vector3(100.0f, 600.0f, 250.0f))->children, 0);
}

TEST_F(ViewSelectionTest, TheHiddenEntityIsNoRootAndTheTrackedOneIsAlwaysDrawn) {
  CEntity& ahead = entityAt(Vector3(100, 1100, 250));
  CEntity& behind = entityAt(Vector3(100, -2000, 250));
  ASSERT_TRUE(prepare());
  ASSERT_EQ(block().countA, 1);
  selection.insertTrackedEntity(&ahead, &behind, scene.drawSet(0), &cameras.current());
  ASSERT_EQ(block().countA, 2);
  EXPECT_EQ(recordAt(Vector3(100, 1100, 250))->root, 0);
  EXPECT_NE(recordAt(Vector3(100, -2000, 250)), nullptr);
  // A tracked entity already drawn is not drawn twice.
  selection.insertTrackedEntity(nullptr, &behind, scene.drawSet(0), &cameras.current());
  EXPECT_EQ(block().countA, 2);
  EXPECT_EQ(scene.drawSet(0).camera, nullptr);
}

TEST_F(ViewSelectionTest, FromTheCockpitTheOwnAircraftIsDrawnWithItsCockpitModelAtTheEye) {
  player = std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 1));
  player->motion()->setInitialPose(0.0, Vector3(1000.0f, 2000.0f, 500.0f), Orientation());
  playerAircraftPtr = player.get();
  player->visuals()->setSlot(1, model.get());
  player->visuals()->setSlot(4, cockpitModel.get());
  ShapeRegistryRecord& record = registry.recordFor(player.get());
  record.entity = player.get();
  record.shape.radius = 10.0f;
  record.shape.location = Vector3(1000.0f, 2000.0f, 500.0f);
  entityAt(Vector3(1000.0f, 3000.0f, 500.0f));
  const SimTime t = 0.0;
  cameras.current().setViewMode(&t, VIEW_COCKPIT, player.get());

  float camera[6] = {};
  ASSERT_TRUE(prepare(camera));
  // The outside model's camera point (0, 0, 5 by default) is the eye: the model is drawn
  // 5 m below the camera, level, so that its eye point sits on the camera.
  ASSERT_FLOAT_EQ(model->pylonOffset().z, 5.0f);
  int own = 0;
  for (int i = 0; i < block().countA; ++i) {
    const DisplayRecord& r = block().listA[static_cast<std::size_t>(i)];
    if (r.handle != handle(2)) continue;
    ++own;
    EXPECT_EQ(r.visible, 1);
    EXPECT_FLOAT_EQ(r.x, camera[0]);
    EXPECT_FLOAT_EQ(r.y, camera[1]);
    EXPECT_FLOAT_EQ(r.z + 5.0f, camera[2]);
  }
  EXPECT_EQ(own, 1);
  EXPECT_EQ(block().countA, 2);  // the own aircraft once, never its outside model
  EXPECT_EQ(player->visuals()->displayState(), 1);
}

// One store on pylon 1 of every aircraft with a cockpit.
struct OnePylon final : WeaponStations {
  explicit OnePylon(const GraphicObject* m) : model(m) {}
  bool station(const CEntity&, int index, WeaponStation* out) override {
    if (index != 1) return false;
    out->model = model;
    out->shown = 1;
    out->mounts[0] = Vector3(2.0f, 0.5f, -1.0f);
    return true;
  }
  bool stationOfWeapon(const CEntity&, const EntityId&, Vector3*, int*) override { return false; }
  const GraphicObject* model;
};

TEST_F(ViewSelectionTest, ThrownSeatsAndPylonStoresHangUnderTheirAircraftsRecord) {
  player = std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 1));
  ASSERT_NE(player->cockpit(), nullptr);
  ASSERT_NE(player->subpartMotion(), nullptr);
  const Vector3 at(100.0f, 1100.0f, 250.0f);
  player->motion()->setInitialPose(0.0, at, Orientation());
  player->visuals()->setSlot(1, model.get());
  ShapeRegistryRecord& record = registry.recordFor(player.get());
  record.entity = player.get();
  record.shape.radius = 10.0f;
  record.shape.location = at;
  entityAt(Vector3(100.0f, 1200.0f, 250.0f));  // an aircraft without a cockpit shows no stores
  auto seat = std::make_unique<AttachedObject>();
  seat->object = cockpitModel.get();
  seat->offset = Vector3(0.5f, -1.0f, 3.0f);
  seat->orientation = Orientation(0.1f, 0.2f, 0.3f);
  player->subpartMotion()->addAttached(std::move(seat));
  OnePylon pylons(rotorModel.get());
  UpLink<WeaponStations>::Scope pylonLink(&pylons);
  const std::int32_t detail = sceneObjectDetail;

  for (const std::int32_t pylonDetail : {1, 0}) {
    SCOPED_TRACE(pylonDetail);
    sceneObjectDetail = pylonDetail;
    ASSERT_TRUE(prepare());
    const DisplayRecord* main = recordAt(at);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->children, 1);
    const DisplayRecord* seatRecord = nullptr;
    const DisplayRecord* store = nullptr;
    for (int i = 0; i < block().countB; ++i) {
      const DisplayRecord& r = block().listB[static_cast<std::size_t>(i)];
      EXPECT_EQ(r.parentUniqueID, main->uniqueID) << "only the aircraft's own records";
      if (r.handle == handle(2)) seatRecord = &r;
      if (r.handle == handle(3)) store = &r;
    }
    ASSERT_NE(seatRecord, nullptr);
    EXPECT_FLOAT_EQ(seatRecord->x, 0.5f);
    EXPECT_FLOAT_EQ(seatRecord->y, -1.0f);
    EXPECT_FLOAT_EQ(seatRecord->z, 3.0f);
    EXPECT_FLOAT_EQ(seatRecord->pitch, 0.1f);
    EXPECT_FLOAT_EQ(seatRecord->heading, 0.3f);
    EXPECT_FLOAT_EQ(seatRecord->roll, -0.2f);
    EXPECT_EQ(seatRecord->visible, 1);
    if (pylonDetail == 1) {
      ASSERT_NE(store, nullptr);
      EXPECT_FLOAT_EQ(store->x, 2.0f);
      EXPECT_FLOAT_EQ(store->y, 0.5f);
      EXPECT_FLOAT_EQ(store->z, -1.0f);
      EXPECT_EQ(block().countB, 2);
    } else {
      EXPECT_EQ(store, nullptr) << "the object detail leaves the pylons out";
      EXPECT_EQ(block().countB, 1);
    }
  }
  sceneObjectDetail = detail;
}

TEST(RotateAroundAxisTest, RodriguesTurnsAboutTheAxisAndTheRecordAnglesFollow) {
  Vector3 out;
  rotateAroundAxis(&out, Vector3(0, 1, 0), Vector3(0, 0, 1), kPiF / 2.0f);
  EXPECT_NEAR(out.x, -1.0f, 1e-6f);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  rotateAroundAxis(&out, Vector3(0, 0, 5), Vector3(0, 0, 1), 1.0f);  // along the axis: unchanged
  EXPECT_NEAR(out.z, 5.0f, 1e-6f);
  // A gear leg turning about the x axis raises its forward vector: the pitch follows.
  const Orientation a = subpartRecordAngles(Vector3(1, 0, 0), 0.5f, Orientation());
  EXPECT_NEAR(a.pitch.value(), 0.5f, 1e-5f);
  EXPECT_NEAR(a.yaw.value(), 0.0f, 1e-5f);
  // No axis: the angles given directly.
  const Orientation d = subpartRecordAngles(Vector3(), 0.5f, Orientation(0.1f, 0.2f, 0.3f));
  EXPECT_FLOAT_EQ(d.roll.value(), 0.2f);
}

// The trails the object layer was asked for, with their points.
class TrailEngine final : public NullTerrainEngine {
 public:
  struct Made {
    int slot = 0, flag = 0;
    float expansion = 0.0f;
    std::vector<Vector3> points;
  };
  TrailHandle CreateTrail(int slot, float x, float y, float z, int flag, int, float expansion) override {
    auto t = std::make_unique<Made>();
    t->slot = slot, t->flag = flag, t->expansion = expansion;
    t->points.emplace_back(x, y, z);
    trails.push_back(std::move(t));
    return trails.back().get();
  }
  int AddTrailPoint(TrailHandle handle, float x, float y, float z) override {
    for (auto& t : trails)
      if (t.get() == handle && static_cast<int>(t->points.size()) < capacity) return t->points.emplace_back(x, y, z), 1;
    return 0;
  }
  int GetObjectDimensions(ModelHandle, float* dx, float* dy, float* dz) override {
    *dx = 1.0f, *dy = 1.0f, *dz = 4.0f;  // a 4 m long body
    return 1;
  }
  int Render(int) override {
    if (++frameCounter > 10000) frameCounter = 0;
    return 1;
  }
  std::vector<std::unique_ptr<Made>> trails;
  int capacity = 256;
};

// Flights on the scheduler: every frame the clock moves on 50 ms, the scheduler steps,
// the main view is prepared and the engine renders (which counts the frames).
class ViewFlightTest : public ViewSelectionTest {
 protected:
  void SetUp() override {
    ViewSelectionTest::SetUp();
    auto owned = std::make_unique<TrailEngine>();
    engine = owned.get();
    terrain.replaceEngine(std::move(owned));
    terrain.AddView();
    setMotionTerrain(&terrain);
    realTimeSourcePtr = &realTime;
    realTime.start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    sim->run();
    sim->step();
    SimPreferences::instance().setWord(18, 1);
    saved = visualsTunables();
  }
  void TearDown() override {
    visualsTunables() = saved;
    SimPreferences::instance().reset();
    entities.clear();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
    setMotionTerrain(nullptr);
    ViewSelectionTest::TearDown();
  }
  // An entity flying north ahead of the camera, always in view (a large shape).
  CEntity& flier(const Vector3& start, const GraphicObject* object = nullptr, std::int32_t typeCode = 0) {
    CEntity& e = entityAt(start, object, 2000.0f);
    e.motion()->setPendingMotion(std::make_unique<ScriptedFlight>(e.motion(), start, Vector3(0, 100, 0), 0.0f));
    e.motion()->commitPendingMotion();
    e.entityName()->setTypeCode(typeCode);
    return e;
  }
  ScriptedFlight& flight(CEntity& e) { return *static_cast<ScriptedFlight*>(e.motion()->currentMotion()); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.advanceMilliseconds(50);
      sim->step();
      ASSERT_TRUE(prepare());
      terrain.Render(0, 0);
    }
  }
  std::size_t points(int trail) const { return engine->trails[static_cast<std::size_t>(trail)]->points.size(); }

  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  RealTimeSource realTime;
  std::unique_ptr<SimUnit> sim;
  BrixAPI terrain;
  TrailEngine* engine = nullptr;
  VisualsTunables saved;
};

TEST_F(ViewFlightTest, AMissileLeavesASmokeTrailThatGrowsAndRestartsAfterThreeFramesOutOfView) {
  visualsTunables().missileFlareDistance = 2.0f;
  visualsTunables().missileTrailExpansion = 0.3f;
  CEntity& missile = flier(Vector3(100, 1000, 250), nullptr, 570);
  frames(5);
  ASSERT_EQ(engine->trails.size(), 1u);
  const TrailEngine::Made& smoke = *engine->trails[0];
  EXPECT_EQ(smoke.slot, 5);
  EXPECT_EQ(smoke.flag, 1);
  EXPECT_FLOAT_EQ(smoke.expansion, 0.3f);
  EXPECT_EQ(points(0), 5u);
  // Each point lies behind the tail: flare distance 2 m plus half the 4 m body.
  const SixDegFreedom now = missile.motion()->location(currentSimTime());
  EXPECT_NEAR(smoke.points.back().x, 100.0f, 1e-3f);
  EXPECT_NEAR(smoke.points.back().y, now.linVec.y - 4.0f, 1e-2f);
  EXPECT_NEAR(smoke.points.back().y - smoke.points[3].y, 5.0f, 1e-2f);  // 100 m/s over 50 ms
  // The second view of the same frame adds no second point.
  clock.advanceMilliseconds(50);
  sim->step();
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(selection.prepareTerrainData(1, 1, 50.0f, nullptr));
  terrain.Render(0, 0);
  EXPECT_EQ(points(0), 6u);

  // Out of view for two frames: the same trail goes on.
  missile.visuals()->hide();
  frames(2);
  missile.visuals()->show();
  frames(1);
  ASSERT_EQ(engine->trails.size(), 1u);
  EXPECT_EQ(points(0), 7u);
  // Out of view for three frames: it is dropped and a new one starts.
  missile.visuals()->hide();
  frames(3);
  missile.visuals()->show();
  frames(2);
  ASSERT_EQ(engine->trails.size(), 2u);
  EXPECT_EQ(points(0), 7u);
  EXPECT_EQ(points(1), 2u);

  // Without the trails option no trail is fed.
  SimPreferences::instance().setWord(18, 0);
  frames(2);
  EXPECT_EQ(points(1), 2u);
}

TEST_F(ViewFlightTest, SmokeTrailsFollowRocketsAndMissilesOnly) {
  struct Case {
    std::int32_t type;
    bool trail;
  };
  const Case cases[] = {{560, true}, {565, false}, {570, true}, {600, true}, {635, true}, {636, false}, {500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CEntity& e = flier(Vector3(100, 1000, 250), nullptr, c.type);
    frames(2);
    EXPECT_EQ(engine->trails.size(), c.trail ? 1u : 0u);
    EXPECT_EQ(e.visuals()->hasTrail(), c.trail);
    entities.clear();
    registry.clear();
    engine->trails.clear();
  }
}

TEST_F(ViewFlightTest, AnAircraftLeavesContrailsFromItsWingTipsWhileItsMotionSaysSo) {
  // A model whose wing tips stand 5 m to each side (the table's y is negated).
  std::vector<SubpartEntry> table(SubpartId::kTableSize);
  table[SubpartId::kEndWingL].model = handle(20);
  table[SubpartId::kEndWingL].position[0] = -5.0f;
  table[SubpartId::kEndWingL].position[1] = 1.0f;
  table[SubpartId::kEndWingR].model = handle(21);
  table[SubpartId::kEndWingR].position[0] = 5.0f;
  table[SubpartId::kEndWingR].position[1] = 1.0f;
  AircraftGraphicObject jet(handle(22), GraphicKind::kPolygon, 22, 0, table.data());
  ASSERT_TRUE(jet.hasContrails());
  CEntity& aircraft = flier(Vector3(100, 1000, 3000), &jet);

  frames(3);  // low and warm: no contrails
  EXPECT_TRUE(engine->trails.empty());
  flight(aircraft).contrails = 1.0f;
  frames(4);
  ASSERT_EQ(engine->trails.size(), 2u);
  for (int tip = 0; tip < 2; ++tip) {
    const TrailEngine::Made& c = *engine->trails[static_cast<std::size_t>(tip)];
    EXPECT_EQ(c.slot, 6);
    EXPECT_EQ(c.flag, 0);
    EXPECT_FLOAT_EQ(c.expansion, 0.01f);
    EXPECT_EQ(c.points.size(), 4u);
    const float y = aircraft.motion()->location(currentSimTime()).linVec.y - 1.0f;
    EXPECT_NEAR(c.points.back().x, tip == 0 ? 95.0f : 105.0f, 1e-3f);
    EXPECT_NEAR(c.points.back().y, y, 1e-2f);
    EXPECT_NEAR(c.points.back().z, 3000.0f, 1e-3f);
  }
  // Conditions gone: the contrails end, and come back as a new pair.
  flight(aircraft).contrails = 0.0f;
  frames(1);
  EXPECT_FALSE(aircraft.visuals()->hasTrail());
  flight(aircraft).contrails = 1.0f;
  frames(1);
  EXPECT_EQ(engine->trails.size(), 4u);

  // A full contrail does not freeze at its head: a new one takes the next point.
  engine->capacity = 3;
  frames(3);
  EXPECT_EQ(engine->trails.size(), 6u);
  EXPECT_EQ(engine->trails[4]->points.size(), 1u);
}

TEST_F(ViewFlightTest, SubpartRecordsTakeTheAnglesAndVisibilityOfTheEntitysAnimator) {
  // Parts: 24 a turret turning about the vertical axis, 26 a part without an axis, 28 a
  // launcher shown by the animator's flag, 29 a fast rotor about the vertical axis.
  std::vector<SubpartEntry> table(SubpartId::kTableSize);
  for (int id : {24, 26, 28, 29}) {
    table[static_cast<std::size_t>(id)].model = handle(30 + id);
    table[static_cast<std::size_t>(id)].position[2] = static_cast<float>(id);
  }
  for (int id : {24, 29}) {
    table[static_cast<std::size_t>(id + 63)].model = handle(100 + id);
    table[static_cast<std::size_t>(id + 103)].model = handle(150 + id);
    table[static_cast<std::size_t>(id + 103)].position[2] = 1.0f;
  }
  AircraftGraphicObject site(handle(23), GraphicKind::kPolygon, 23, 0, table.data());
  ASSERT_FLOAT_EQ(site.axis(24).z, 1.0f);
  CEntity& e = flier(Vector3(100, 1000, 250), &site);
  auto* animator = dynamic_cast<SubpartAnimMotion*>(e.subpartMotion());
  ASSERT_NE(animator, nullptr);
  animator->setAngleA(30.0f);
  animator->setAngleB(45.0f);

  auto recordOf = [&](int id) -> const DisplayRecord* {
    for (int i = 0; i < block().countB; ++i)
      if (block().listB[static_cast<std::size_t>(i)].handle == handle(30 + id)) return &block().listB[static_cast<std::size_t>(i)];
    return nullptr;
  };
  frames(1);
  ASSERT_EQ(block().countB, 4);
  const float deg = kPiF / 180.0f;
  // About the vertical axis the forward vector turns left: the heading is minus the angle.
  EXPECT_NEAR(recordOf(24)->heading, -30.0f * deg, 1e-5f);
  EXPECT_NEAR(recordOf(24)->pitch, 0.0f, 1e-5f);
  // Without an axis the animator's angles are taken as they are (the roll negated).
  EXPECT_NEAR(recordOf(26)->roll, -45.0f * deg, 1e-5f);
  EXPECT_FLOAT_EQ(recordOf(26)->z, 26.0f);
  const float rotor = recordOf(29)->heading;
  frames(1);
  EXPECT_NEAR(recordOf(29)->heading - rotor, -10.0f * deg, 1e-4f);  // 10 degrees a frame

  // The animator hides the launcher: no record for it.
  animator->setFlag(0);
  frames(1);
  EXPECT_EQ(block().countB, 3);
  EXPECT_EQ(recordOf(28), nullptr);
}

}  // namespace
