#include "shell/view_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entity/entity_id.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/shape_registry.h"
#include "kernel/view_modes.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "view/camera_manager.h"
#include "view/scene.h"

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
  int own = 0;
  for (int i = 0; i < block().countA; ++i) {
    const DisplayRecord& r = block().listA[static_cast<std::size_t>(i)];
    if (r.handle != handle(2)) continue;
    ++own;
    EXPECT_EQ(r.visible, 1);
    EXPECT_FLOAT_EQ(r.x, camera[0]);
    EXPECT_FLOAT_EQ(r.y, camera[1]);
    EXPECT_FLOAT_EQ(r.z, camera[2]);
  }
  EXPECT_EQ(own, 1);
  EXPECT_EQ(block().countA, 2);  // the own aircraft once, never its outside model
  EXPECT_EQ(player->visuals()->displayState(), 1);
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

}  // namespace
