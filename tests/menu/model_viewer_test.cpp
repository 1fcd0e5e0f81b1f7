// The 3D model view: the ".cp" camera file and its checks, the model's placement and orbit
// distances, the orbit keys with their limits, the camera modes that ignore them, and what
// is handed to the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kernel/uplink.h"

#include "menu/model_viewer.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "test_folder.h"

namespace {

namespace pf = kov::platform;

TEST(ModelCameraFile, TakesTwoFiniteNumbersWithAPositiveDistance) {
  struct Case {
    const char* text;
    bool read;
    float distance, height;
  };
  // Any white space separates the numbers and text after the second is ignored. The height may be
  // negative, but the distance must be above zero, and 1e9 is refused although it is finite.
  const Case cases[] = {
      {"50 3", true, 50.0f, 3.0f}, {" 12.5\r\n-2 and more", true, 12.5f, -2.0f},
      {"50", false, 0, 0},         {"", false, 0, 0},
      {"0 3", false, 0, 0},        {"-5 3", false, 0, 0},
      {"nan 3", false, 0, 0},      {"50 inf", false, 0, 0},
      {"1e9 1", false, 0, 0},      {"fifty 3", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto read = parseModelCameraFile(c.text);
    ASSERT_EQ(read.has_value(), c.read) << c.text;
    // A refused text has no values to compare; the assertion above has already checked that
    // refusal was expected.
    if (!read) continue;
    EXPECT_FLOAT_EQ(read->distance, c.distance) << c.text;
    EXPECT_FLOAT_EQ(read->height, c.height) << c.text;
  }
}

// Loads any file it is asked for; records the camera and the objects it is handed.
class RecordingEngine final : public NullTerrainEngine {
 public:
  ModelHandle LoadObject(const char*, const char* file, const char*, int, int, float scale, int, int) override {
    lastFile = file;
    lastScale = scale;
    // The address of a member serves as a handle that is not null and that RemoveObject can
    // recognise as its own.
    return &token;
  }
  // Extents of 30 by 40 make a diagonal of exactly 50, the distance expected when the camera file
  // is unusable.
  int GetObjectDimensions(ModelHandle, float* dx, float* dy, float* dz) override {
    *dx = 30.0f;
    *dy = 40.0f;
    *dz = 0.0f;
    return 1;
  }
  int RemoveObject(int, void* handle) override {
    removed += handle == &token ? 1 : 0;
    return 1;
  }
  void SetCamera(float x, float y, float z, float pitch, float heading, float roll) override {
    camera = {x, y, z, pitch, heading, roll};
  }
  int RenderObjects(int count, DisplayRecord* records, int, const DisplayRecord*) override {
    objects = count;
    // The record is read only when there is one, as a frame may be drawn with no objects.
    if (count > 0) objectZ = records[0].z;
    return 1;
  }
  int RefreshFrame() override { return ++refreshes; }
  int token = 0;
  std::string lastFile;
  float lastScale = 0.0f;
  // The object count starts at -1, so "never drawn" differs from "drawn with nothing".
  int removed = 0, objects = -1, refreshes = 0;
  float objectZ = 0.0f;
  std::array<float, 6> camera{};
};

class ModelViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::windowSystem().reset();
    // Model and camera files are looked up below this root, which keeps the tests inside their own
    // temporary folder.
    pf::PathService::instance().setRoot(folder.path());
    ASSERT_TRUE(parent.create("KOV", "KOVJets", pf::WS_POPUP | pf::WS_VISIBLE, {0, 0, 640, 480}, nullptr));
    terrain.AddView();
    auto owned = std::make_unique<RecordingEngine>();
    // The terrain takes ownership below, so a plain pointer is kept for reading the recordings. It
    // is valid only while the terrain keeps this engine.
    engine = owned.get();
    terrain.replaceEngine(std::move(owned));
    // These limits are static and outlive a view, so they are set again here or one test's camera
    // file would affect the next. 80 and 300 also differ from the 50 and 200 that the tests
    // expect.
    CModelView::minDistance = 80.0f;
    CModelView::maxDistance = 300.0f;
  }
  void TearDown() override {
    // The view goes before its parent window, and both go before the window system is reset.
    view.reset();
    parent.destroy();
    pf::PathService::instance().setRoot(".");
    pf::windowSystem().reset();
  }
  std::unique_ptr<CModelView> make(const char* file, int mode = CModelView::kOrbit) {
    return std::make_unique<CModelView>(&parent, nullptr, pf::Rect{0, 0, 200, 150}, &terrain, nullptr, file, nullptr,
                                        mode);
  }
  void press(int key, int times = 1) {
    // Sent straight to the view, so the key has been handled when the call returns and the pose
    // can be checked at once.
    for (int k = 0; k < times; ++k) view->sendMessage(pf::WM_KEYDOWN, static_cast<pf::WPARAM>(key), 0);
  }

  TestFolder folder{"kov-model-view"};
  pf::Window parent;
  BrixAPI terrain;
  RecordingEngine* engine = nullptr;
  std::unique_ptr<CModelView> view;
};

TEST_F(ModelViewTest, TheCameraFileSetsTheOrbitAndTheModelHeight) {
  ASSERT_TRUE(pf::writeFileBytes(folder / "Objects3D" / "Jet.cp", std::string("50 3\r\n"), pf::MakeFolders::Yes));
  view = make("Objects3D\\Jet.x");
  ASSERT_TRUE(view->hasModel());
  // The engine is given the file name without its folder.
  EXPECT_EQ(engine->lastFile, "Jet.x");
  EXPECT_FLOAT_EQ(engine->lastScale, 10.0f);
  EXPECT_FLOAT_EQ(CModelView::minDistance, 50.0f);
  EXPECT_FLOAT_EQ(CModelView::maxDistance, 200.0f);
  EXPECT_FLOAT_EQ(view->distance(), 60.0f);
  EXPECT_FLOAT_EQ(view->modelRecord().z, CModelView::kModelZ + 3.0f);
  // The eye: pitch -10, yaw 120, 60 m from the model, and the model alone drawn.
  const CModelView::Pose& eye = view->cameraPose();
  EXPECT_FLOAT_EQ(eye.pitch, -10.0f);
  EXPECT_FLOAT_EQ(eye.yaw, 120.0f);
  const float c = std::cos(-10.0f * 3.14159265f / 180.0f), s = std::sin(120.0f * 3.14159265f / 180.0f);
  // cos(-10) times sin(120) is about 0.853, so at 60 m the eye stands some 51.2 m from the model
  // along x.
  EXPECT_NEAR(eye.x, CModelView::kModelX - c * s * 60.0f, 0.05f);
  // A negative pitch looks down, so the eye is above the model: sin(10) times 60 adds about 10.4 m
  // to the model's raised height.
  EXPECT_NEAR(eye.z, CModelView::kModelZ + 3.0f + std::sin(10.0f * 3.14159265f / 180.0f) * 60.0f, 0.01f);
  EXPECT_NEAR(engine->camera[0], eye.x, 0.01f);
  EXPECT_EQ(engine->objects, 1);
  EXPECT_GE(engine->refreshes, 1);
}

TEST_F(ModelViewTest, ABadCameraFileFallsBackToTheModelsExtents) {
  // A zero distance, values that are not numbers, and a missing height are each rejected as a
  // whole; the 7 is not used as a distance.
  for (const char* text : {"0 3", "nan nan", "7"}) {
    ASSERT_TRUE(pf::writeFileBytes(folder / "Objects3D" / "Jet.cp", std::string(text), pf::MakeFolders::Yes));
    view = make("Objects3D\\Jet.x");
    // sqrt(30^2 + 40^2) = 50, height 0.
    EXPECT_FLOAT_EQ(CModelView::minDistance, 50.0f) << text;
    EXPECT_FLOAT_EQ(view->distance(), 60.0f) << text;
    EXPECT_FLOAT_EQ(view->modelRecord().z, CModelView::kModelZ) << text;
  }
  // Only ".x" files are models here; the old model leaves the engine.
  EXPECT_EQ(view->setContent("Objects3D\\Jet.pfr", nullptr), 0);
  EXPECT_FALSE(view->hasModel());
  // At least one, because the views replaced in the loop may have removed their models too.
  EXPECT_GE(engine->removed, 1);
}

TEST_F(ModelViewTest, OrbitKeysStopAtThePitchAndDistanceLimits) {
  ASSERT_TRUE(pf::writeFileBytes(folder / "Objects3D" / "Jet.cp", std::string("50 3"), pf::MakeFolders::Yes));
  view = make("Objects3D\\Jet.x");
  press(pf::kVkDown);  // -10 is the lowest the eye goes
  EXPECT_FLOAT_EQ(view->cameraPose().pitch, -10.0f);
  // Each press tilts by 2 degrees: 34 presses take -10 to -78.
  press(pf::kVkUp, 34);
  EXPECT_FLOAT_EQ(view->cameraPose().pitch, -78.0f);
  // The first press reaches -80 and the other two change nothing; without the limit the pitch
  // would be -84.
  press(pf::kVkUp, 3);
  EXPECT_FLOAT_EQ(view->cameraPose().pitch, -80.0f);
  press(pf::kVkLeft, 2);
  EXPECT_FLOAT_EQ(view->cameraPose().yaw, 124.0f);
  // From 60 in steps of 2 while above the minimum 50, then no nearer.
  press(pf::kVkAdd, 10);
  // Five presses take 60 down to 50 and the rest are spare. The range allows one step of 2 past
  // the limit, since the distance is tested before the step and rounding may leave it just above
  // 50.
  const float nearest = view->distance();
  EXPECT_GE(nearest, 48.0f);
  EXPECT_LE(nearest, 50.0f);
  press(pf::kVkAdd);
  EXPECT_FLOAT_EQ(view->distance(), nearest);
  // Going from 50 to 200 takes 75 steps, so 100 is enough to reach the limit and press against it.
  press(pf::kVkSubtract, 100);  // out to the maximum 200 the same way
  EXPECT_GE(view->distance(), 200.0f);
  EXPECT_LE(view->distance(), 202.0f);
  // Counted just before the key, so even a redraw with an unchanged pose would be noticed.
  const int renders = view->renders();
  press(pf::kVkF1 + 3);  // F4 does nothing at all
  EXPECT_EQ(view->renders(), renders);
}

TEST_F(ModelViewTest, FollowAndStaticModesIgnoreTheArrows) {
  view = make("Objects3D\\Jet.x");
  for (int mode : {CModelView::kFollow, CModelView::kStaticFar}) {
    view->setCameraMode(mode);
    // Pose and count are taken after the mode switch, so whatever the switch itself changes or
    // draws is left out.
    const CModelView::Pose before = view->cameraPose();
    const int renders = view->renders();
    press(pf::kVkLeft);
    press(pf::kVkUp);
    EXPECT_FLOAT_EQ(view->cameraPose().yaw, before.yaw) << mode;
    EXPECT_FLOAT_EQ(view->cameraPose().pitch, before.pitch) << mode;
    // The follow view draws again on a key; the static views do not.
    EXPECT_EQ(view->renders(), renders + (mode == CModelView::kFollow ? 2 : 0)) << mode;
  }
}

// Records what the view asks of the program's cameras.
class RecordingCameras final : public ModelViewCameras {
 public:
  void setStaticView(CEntity* entity, float distance) override { calls.push_back({"static", entity, distance}); }
  void setFollowView(CEntity* entity, float distance) override { calls.push_back({"follow", entity, distance}); }
  bool renderFirstCamera(BrixAPI&, int view) override {
    ++renders;
    renderedView = view;
    return true;
  }
  // Counts only switching on, so a switch off before a picture does not disturb the total.
  void setFirstCameraActive(bool active) override { activeSwitches += active ? 1 : 0; }
  struct Call {
    std::string kind;
    CEntity* entity;
    float distance;
  };
  std::vector<Call> calls;
  int renders = 0, renderedView = -1, activeSwitches = 0;
};

TEST_F(ModelViewTest, AFollowedEntityIsShownThroughTheProgramsCameras) {
  RecordingCameras cameras;
  UpLink<ModelViewCameras>::Scope scope(&cameras);
  auto* entity = reinterpret_cast<CEntity*>(&cameras);  // only passed on, never used
  view = make(nullptr, CModelView::kStaticFar);
  // Creating the view may already switch the camera on, so the later check uses the difference.
  const int switchesBefore = cameras.activeSwitches;
  EXPECT_EQ(view->setContent(nullptr, entity), 1);
  EXPECT_EQ(view->followedEntity(), entity);
  view->setCameraMode(CModelView::kStaticNear);
  view->setCameraMode(CModelView::kFollow);
  ASSERT_EQ(cameras.calls.size(), 3u);
  // In order: setContent in the far static mode, then the near static mode, then follow. Each
  // passes its own distance along with the same entity.
  const std::pair<const char*, float> expected[] = {{"static", 7000.0f}, {"static", 2500.0f}, {"follow", 300.0f}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(cameras.calls[k].kind, expected[k].first);
    EXPECT_EQ(cameras.calls[k].entity, entity);
    EXPECT_FLOAT_EQ(cameras.calls[k].distance, expected[k].second);
  }
  // One picture for setContent and one for each of the two mode changes; creating the view without
  // an entity drew none through these cameras.
  EXPECT_EQ(cameras.renders, 3);
  EXPECT_EQ(cameras.renderedView, 0);
  EXPECT_EQ(cameras.activeSwitches - switchesBefore, 3);  // the camera is active again after each picture
  EXPECT_EQ(engine->refreshes, 0);       // the orbit camera took no part
}

}  // namespace
