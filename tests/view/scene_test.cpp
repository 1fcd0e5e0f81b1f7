// The Scene: zoom to field of view, the camera-change stamp, the viewport records and view
// blocks, the node-name table, loading objects by file kind, the default-object fallback,
// unloading objects registered under several ids and the built-in object set.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "entity/animation_component.h"
#include "entity/entity.h"
#include "entity/entity_visuals.h"
#include "entity/entity_visuals_fixture.h"
#include "kernel/settings.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "test_folder.h"
#include "view/scene.h"
#include "world/world_links.h"

namespace {

// Checks the Scene first by itself, through its views, stamps and name table, and then over a
// recording engine that stands behind the terrain facade. The engine logs load calls as text and
// removals as pairs of kind and handle, so the tests can check what was asked, in which order and
// how often. Settings come from a KOV.ibx written before the Scene needs it. Several tests end by
// unloading the built-in objects, which also clears the global default object.
constexpr double kPi = 3.14159265358979323846;

float degrees(float radians) { return static_cast<float>(radians * 180.0 / kPi); }

// KOV.ibx of the given text in a root folder of the test's own.
class SettingsScope {
 public:
  // The old root is saved before it is replaced. The temporary stream closes at the end of its
  // statement, so the file is complete before the profile table is released; after that, settings
  // are read from the new file and not from values already loaded.
  explicit SettingsScope(const std::string& text) : _previous(kov::platform::PathService::instance().root()) {
    kov::platform::PathService::instance().setRoot(_folder.path());
    std::ofstream(_folder.path() / "KOV.ibx") << text;
    releaseProfileTable();
  }
  // The table is released so that no setting of this test reaches the next one. The root is put
  // back before the members are destroyed, so the path service does not point at the test folder
  // when that goes away.
  ~SettingsScope() {
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(_previous);
  }

 private:
  TestFolder _folder{"kov-scene"};
  std::filesystem::path _previous;
};

TEST(SceneView, ZoomBecomesTheViewsFieldOfView) {
  Scene scene;
  EXPECT_NEAR(degrees(scene.fieldOfViewRadians(0)), 50.0f, 1e-4f);
  EXPECT_FLOAT_EQ(scene.viewport(1).viewParameter, 10.0f);
  struct Case {
    float zoom;
    int view;
    float degrees;
    bool wide;
  };
  // The field of view is 50 / zoom degrees, held between 5 and 100: zoom 20 would give 2.5 and
  // becomes 5, zoom 0.25 would give 200 and becomes 100. The wide flag changes between 0.51 and
  // 0.52, that is between about 98 and 96 degrees, before the upper limit is reached.
  const Case cases[] = {{20.0f, 0, 5.0f, false}, {0.25f, 1, 100.0f, true}, {1.0f, 0, 50.0f, false},
                        {0.51f, 1, 50.0f / 0.51f, true}, {0.52f, 0, 50.0f / 0.52f, false}, {10.0f, 1, 5.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    scene.setZoom(c.zoom, c.view);
    EXPECT_NEAR(degrees(scene.fieldOfViewRadians(c.view)), c.degrees, 1e-3f);
    // Setting a zoom replaces the starting value of 10 with this constant, whatever the zoom is.
    EXPECT_FLOAT_EQ(scene.viewport(c.view).viewParameter, 0.46875f);
    EXPECT_EQ(scene.wideView(), c.wide);
  }
  // Another view's zoom leaves this one's field of view.
  scene.setZoom(2.0f, 0);
  // View 0 keeps 50 / 2 = 25 degrees while view 1 goes to 10.
  scene.setZoom(5.0f, 1);
  EXPECT_NEAR(degrees(scene.fieldOfViewRadians(0)), 25.0f, 1e-3f);
  // A view that does not exist changes only the wide flag.
  scene.setZoom(0.3f, 2);
  // The wide flag belongs to the Scene and not to a view, so the last zoom decides it even when
  // the view index is out of range. Asking for the field of view of such an index gives 0.
  EXPECT_TRUE(scene.wideView());
  EXPECT_EQ(scene.fieldOfViewRadians(2), 0.0f);
}

TEST(SceneView, TheCameraStampRunsThroughZeroTo257) {
  Scene scene;
  // The stamp is a global that other tests may have moved, so it is set to a known start. It runs
  // through the 258 values 0 to 257 and then begins again at 0.
  cameraChangeStamp = 0;
  for (int i = 0; i < 257; ++i) scene.bumpCameraStamp();
  EXPECT_EQ(cameraChangeStamp, 257);
  scene.bumpCameraStamp();
  EXPECT_EQ(cameraChangeStamp, 0) << "258 bumps from 0";

  ViewportRecord& record = scene.viewport(0);
  // setStamp compares the new stamp with the stored one: a different stamp sets changed to 1, the
  // same stamp again sets it back to 0.
  record.setStamp(5);
  EXPECT_EQ(record.changed, 1);
  record.setStamp(5);
  EXPECT_EQ(record.changed, 0);
  record.setStamp(6);
  EXPECT_EQ(record.changed, 1);
  EXPECT_EQ(record.stamp, 6);
}

TEST(SceneView, ViewportRecordsViewBlocksAndDrawSets) {
  // The settings are in place before the Scene is built, so the distance is found however early
  // the Scene reads it.
  SettingsScope settings("[Camera]\nBackCockpitDistance=33.5\n");
  Scene scene;
  EXPECT_EQ(scenePtr, &scene);
  EXPECT_FLOAT_EQ(scene.backCockpitDistance(), 33.5f);
  // Only view 0 starts with a drawing block in its viewport record; view 1 has none, although the
  // draw sets below connect both views to their blocks.
  EXPECT_EQ(scene.viewport(0).drawingBlock, &scene.viewBlock(0));
  EXPECT_EQ(scene.viewport(1).drawingBlock, nullptr);
  for (int v = 0; v < Scene::kViews; ++v) {
    EXPECT_EQ(scene.drawSet(v).block, &scene.viewBlock(v));
    EXPECT_EQ(scene.drawSet(v).viewport, &scene.viewport(v));
    EXPECT_EQ(scene.drawSet(v).camera, nullptr);
    const ViewBlock& block = scene.viewBlock(v);
    EXPECT_EQ(block.countA, 0);
    EXPECT_EQ(block.countB, 0);
    EXPECT_EQ(block.params.enabled, 1);
    // The block's parameters start with width 0 while the viewport record already says 640 x 480;
    // the size reaches the parameters through setCamera.
    EXPECT_EQ(block.params.width, 0);
    EXPECT_EQ(scene.viewport(v).width, 640);
    EXPECT_EQ(scene.viewport(v).height, 480);
  }
  for (int i = 0; i < 3; ++i) EXPECT_NE(scene.boundingSet(i), nullptr);

  ViewportRecord& record = scene.viewport(1);
  record.pose.linVec = {1, 2, 3};
  record.secondPose.linVec = {4, 5, 6};
  record.time = 12.5;
  // The 7 is there to show that this field is not carried over: the parameters read 1 after
  // setCamera.
  record.enabled = 7;
  record.width = 320;
  record.height = 200;
  // A new stamp sets the record's changed flag to 1, which is the value expected in the parameters
  // below.
  record.setStamp(9);
  DrawingParams& params = scene.getDrawingParams(1);
  params.setCamera(record);
  EXPECT_EQ(params.cameraPose.linVec, Vector3(1, 2, 3));
  EXPECT_EQ(params.secondPose.linVec, Vector3(4, 5, 6));
  EXPECT_DOUBLE_EQ(params.time, 12.5);
  EXPECT_EQ(params.enabled, 1);
  EXPECT_EQ(params.width, 320);
  EXPECT_EQ(params.height, 200);
  EXPECT_EQ(params.changed, 1);
  EXPECT_FLOAT_EQ(params.fieldOfView, record.fieldOfView);
}

TEST(SceneView, TheSubpartTableNamesMovablePartsPointsAndTheirAxisMarkers) {
  Scene scene;
  const SubpartEntry* table = scene.subpartTable();
  struct Case {
    int id;
    const char* name;
  };
  // Movable parts have ids 1 to 39, and their two axis markers follow at id + 63 and id + 103:
  // part 1 has markers 64 and 104, part 39 has 102 and 142. The empty names check gaps between the
  // ranges.
  const Case cases[] = {{1, "x3ds_AilerL"},  {6, "x3ds_Rudde"},      {39, "x3ds_Parach"},   {41, "x3ds_StationA"},
                        {49, "x3ds_StationI"}, {50, "x3ds_StationGun"}, {59, "x3ds_EngineR"}, {64, "x3ds_AilerL1"},
                        {102, "x3ds_Parach1"}, {104, "x3ds_AilerL2"}, {142, "x3ds_Parach2"}, {60, "x3ds_top02"},
                        {0, ""},               {40, ""},             {61, ""},              {63, ""},
                        {103, ""}};
  for (const Case& c : cases) {
    EXPECT_STREQ(table[c.id].name, c.name) << c.id;
    EXPECT_EQ(table[c.id].model, nullptr);
  }
  // lookup keeps the name it found, and result returns it, so the two calls belong together in
  // this order.
  EXPECT_TRUE(scene.nodeNames().lookup(104));
  EXPECT_EQ(scene.nodeNames().result(), "x3ds_AilerL2");
  EXPECT_FALSE(scene.nodeNames().lookup(60)) << "the top part is in the table only";
  // The 58 are ids 1 to 39 and 41 to 59, 39 + 19; the 39 movable parts add two markers each, which
  // makes 136 names.
  EXPECT_EQ(scene.nodeNames().count(), 58 + 2 * 39);
}

// A scene over the recording facade, with the default object loaded as the program does.
class SceneObjects : public ::testing::Test {
 protected:
  RecordingObjectEngine& engine() { return terrain.engine(); }
  // Declared before the scene, so it is built first and destroyed last; the engine is still there
  // while the scene is taken down.
  GraphicsTerrainScope terrain;
  Scene scene;
};

TEST_F(SceneObjects, TheFileKindChoosesTheLoadAndTheObject) {
  struct Case {
    const char* file;
    const char* call;  // the layer call it makes
    int kind;
  };
  // The extension decides, in upper or lower case: xfr is a frame model, x and pfr are mesh
  // models, pal and bmp are animations. The recorded text shows folder and file split by a bar,
  // with a dash for no folder, and then the scale.
  const Case cases[] = {
      {"Aircraft\\Viper\\Viper_h.xfr", "LoadFrameObject Aircraft\\Viper\\|Viper_h.xfr 1.5", GraphicKind::kPolygon},
      {"Aircraft\\Viper\\Viper_h.XFR", "LoadFrameObject Aircraft\\Viper\\|Viper_h.XFR 1.5", GraphicKind::kPolygon},
      {"Buildings\\Tower.x", "LoadObject Buildings\\|Tower.x 1.5", GraphicKind::kPolygon},
      {"DefaultObject.pfr", "LoadObject -|DefaultObject.pfr 1.5", GraphicKind::kPolygon},
      {"fx\\smoke3.pal", "LoadAnimation fx\\|smoke3.pal 1.5", GraphicKind::kSprite},
      {"chaff.BMP", "LoadAnimation -|chaff.BMP 1.5", GraphicKind::kSprite},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The log is emptied for each file, so the size check proves that one load makes exactly one
    // engine call.
    engine().calls.clear();
    AircraftGraphicObject* object = scene.loadObject(c.file, "name", id, 0, 1.5f, 0);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(engine().calls.size(), 1u);
    EXPECT_EQ(engine().calls[0], c.call);
    EXPECT_EQ(object->kind(), c.kind);
    EXPECT_EQ(object->objectId(), id);
    EXPECT_EQ(object->frameCount(), 1);
    EXPECT_NE(object->modelHandle(), nullptr);
    EXPECT_FLOAT_EQ(object->farDistance(), 5000.0f);
    if (c.kind == GraphicKind::kPolygon) {
      EXPECT_EQ(object->name(), c.file) << "models are named after their file";
    }
    EXPECT_EQ(scene.findObject(id), object);
    ++id;
  }
  // The two xfr files each pass 142 as the count, the same number as the highest id in the
  // sub-part table.
  EXPECT_EQ(engine().frameCounts, (std::vector<int>{142, 142}));
  // The _bc in the file name marks the object. Object 3 is the plain Tower.x from the loop, which
  // stays unmarked.
  EXPECT_TRUE(scene.loadObject("Buildings\\Tower_bc.x", "ruin", 50, 0, 1.0f, 0)->marked());
  EXPECT_FALSE(scene.findObject(3)->marked());
}

TEST_F(SceneObjects, AFrameModelGetsItsSubpartsAndALargeModelItsFlag) {
  // The hook plays the part of the frame loader, which fills the scene's table in place. Entry 29
  // then has to appear as a sub-part with its offset, and the z of entry 57 as the model size.
  engine().fillFrame = [](SubpartEntry* table, RecordingObjectEngine& e) {
    table[29].model = e.newHandle();  // RotorA
    table[29].position[2] = 2.0f;
    table[57].model = e.newHandle();  // Height
    table[57].position[2] = 4.5f;
  };
  AircraftGraphicObject* heli = scene.loadObject("Helicopters\\Cobra\\Cobra_h.xfr", "Cobra", 10, 0, 1.0f, 0);
  ASSERT_NE(heli->findSubpart(29), nullptr);
  EXPECT_EQ(heli->findSubpart(29)->offset(), Vector3(0, 0, 2.0f));
  EXPECT_FLOAT_EQ(heli->modelSize(), 4.5f);
  EXPECT_FALSE(static_cast<SceneModelObject*>(heli)->large());
  // A mesh model's object builds no sub-parts from the table the frame load left behind.
  AircraftGraphicObject* mesh = scene.loadObject("Buildings\\Hangar.x", "Hangar", 11, 0, 1.0f, 0);
  EXPECT_TRUE(mesh->subparts().empty());

  engine().fillFrame = nullptr;
  // Large: 100 m or more along x or y.
  for (const auto& [dx, dy, large] : std::vector<std::tuple<float, float, bool>>{{99.9f, 99.9f, false}, {100.0f, 1.0f, true},
                                                                                  {1.0f, 150.0f, true}}) {
    AircraftGraphicObject* o = scene.loadObject("Ships\\Hull.x", "Hull", 12, 0, 1.0f, 0);
    // Dimensions are kept by handle, and the handle is known only after the load, so the large
    // flag has to be worked out later than the load. The first case is 99.9 m both ways, a
    // diagonal of about 141 m, and is still not large: the sides count one by one.
    engine().dimensions[o->modelHandle()] = {dx, dy, 1.0f};
    o->clearLinks();
    EXPECT_EQ(static_cast<SceneModelObject*>(o)->large(), large) << dx << " x " << dy;
  }
}

TEST_F(SceneObjects, AFailedLoadBorrowsTheDefaultModelAndNeverReleasesIt) {
  AircraftGraphicObject* fallback =
      scene.loadObject("DefaultObject.pfr", "Default object", 30002, 0, 2.0f, 0, &scene.builtInObjects());
  setDefaultGraphicObject(fallback);
  // A file named here fails to load. With tag 0 the object then takes the default object's handle,
  // with tag 2 it gets none.
  engine().failing = {"Missing.x"};
  AircraftGraphicObject* missing = scene.loadObject("Vehicles\\Missing.x", "gone", 5, 0, 1.0f, 0);
  EXPECT_EQ(missing->modelHandle(), fallback->modelHandle());
  AircraftGraphicObject* none = scene.loadObject("Vehicles\\Missing.x", "gone", 6, 2, 1.0f, 0);
  EXPECT_EQ(none->modelHandle(), nullptr) << "tag 2: no model";
  // The borrowed model stays, even when the default object went first.
  const void* defaultModel = fallback->modelHandle();
  // The default object is removed before its borrower. The handle was copied above because the
  // object no longer exists here, and neither step may ask the engine to remove the shared model.
  scene.unloadBuiltInObjects();
  EXPECT_EQ(defaultGraphicObject(), nullptr);
  scene.removeAllObjects();
  EXPECT_EQ(engine().removals(1, defaultModel), 0);
}

TEST_F(SceneObjects, ObjectsUnderSeveralIdsAreDeletedOnceInIdOrder) {
  AircraftGraphicObject* b = scene.loadObject("B.x", "b", 20, 0, 1.0f, 0);
  AircraftGraphicObject* a = scene.loadObject("A.x", "a", 30, 0, 1.0f, 0);
  // Now a is known as 10 and 30, b as 20 and 40. Removal goes by id: 10 deletes a, 20 deletes b,
  // and 30 and 40 must not delete them again. That is the reverse of the load order, so the test
  // can tell the two apart.
  scene.missionObjects().alias(10, a);
  scene.missionObjects().alias(40, b);
  const void* handleA = a->modelHandle();
  const void* handleB = b->modelHandle();
  // A mission object hides a built-in one of the same id.
  AircraftGraphicObject* builtIn = scene.loadObject("C.x", "c", 30, 0, 1.0f, 0, &scene.builtInObjects());
  EXPECT_EQ(scene.findObject(30), a);
  EXPECT_EQ(scene.findObject(10), a);
  scene.removeAllObjects();
  EXPECT_TRUE(scene.missionObjects().empty());
  ASSERT_EQ(engine().removed.size(), 2u);
  EXPECT_EQ(engine().removed[0].second, handleA) << "id 10 is the smallest";
  EXPECT_EQ(engine().removed[1].second, handleB);
  // With the mission object gone, the built-in object of the same id is found again.
  EXPECT_EQ(scene.findObject(30), builtIn);
}

TEST_F(SceneObjects, TheBuiltInSetLoadsAndUnloadsInItsOrder) {
  // Values unlike the defaults show that the settings are used: 3 becomes the scale of
  // DefaultObject.pfr and 12 that of AirExp1.pal and its association.
  SettingsScope settings("[Cull]\nDefaultObjectSize=3.0\n[Animations]\nAirExp1=12.0\ntrail=0.7\n");
  scene.loadBuiltInObjects();
  EXPECT_TRUE(scene.builtInLoaded());
  const std::vector<std::string> expected = {
      "LoadObject -|DefaultObject.pfr 3",
      "LoadObject Pilot\\ejectA\\|ejectA.x 2",
      "LoadFrameObject weapons\\Lau61\\|Lau61_m.xfr 4",
      "LoadAnimation -|AirExp1.pal 12",
      "Associate 1 1.2 12",
      "LoadAnimation -|smoke3.pal 1",
      "Associate 3 2.5 1",
      "Associate 7 0.3 0.25",
      "LoadAnimation -|smokeseg.pal 1",
      "Associate 2 0.7 1",
      "LoadAnimation -|trail.tga 0.1",
      "Associate 6 1 0.1",
      "Associate 5 3.5 0.7",
      "LoadAnimation -|missFLR.tga 0.5",
      "Associate 8 1 0.5",
      "LoadAnimation -|chaff.bmp 0.3",
      "Associate 9 1 0.3",
      "LoadAnimation -|w_splash.TGA 1",
      "Associate 10 1.2 1",
      "LoadAnimation -|w_circle.TGA 1",
      "Associate 11 2.4 1",
  };
  EXPECT_EQ(engine().calls, expected);
  EXPECT_EQ(engine().animationCalls[3], (std::pair<int, int>{204, 4}));
  // The entries come in ascending id order, not in load order. Eleven loads serve sixteen ids
  // because some ids share an object or a handle, such as 30004 with the default object and 30046
  // with 30047.
  std::vector<int> ids;
  for (const auto& [id, object] : scene.builtInObjects().entries()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{30002, 30003, 30004, 30005, 30007, 30013, 30014, 30015, 30030, 30031, 30032, 30039,
                                   30040, 30043, 30046, 30047}));
  AircraftGraphicObject* fallback = scene.findObject(30002);
  EXPECT_EQ(defaultGraphicObject(), fallback);
  EXPECT_EQ(scene.findObject(30004), fallback);
  EXPECT_EQ(scene.findObject(30007)->kind(), GraphicKind::kEmpty);
  EXPECT_EQ(scene.findObject(30014)->kind(), GraphicKind::kFlare);
  EXPECT_EQ(scene.findObject(30015)->kind(), GraphicKind::kChaff);
  EXPECT_EQ(scene.findObject(30030)->kind(), GraphicKind::kAnimation);
  EXPECT_EQ(scene.findObject(30046)->modelHandle(), scene.findObject(30047)->modelHandle());

  // The rocket box carries the object detail.
  scene.setObjectDetail(3);
  // The detail goes both to this one object and to the global value.
  EXPECT_EQ(scene.findObject(Scene::kDetailObjectId)->detail(), 3);
  EXPECT_EQ(sceneObjectDetail, 3);

  // Unloading: each object once, in id order; the default object keeps its model, the
  // shared trail animation is released by one of its two objects.
  const void* pilot = scene.findObject(30043)->modelHandle();
  const void* rockets = scene.findObject(30013)->modelHandle();
  const void* trail = scene.findObject(30046)->modelHandle();
  const void* defaultModel = fallback->modelHandle();
  scene.unloadBuiltInObjects();
  EXPECT_FALSE(scene.builtInLoaded());
  EXPECT_TRUE(scene.builtInObjects().empty());
  EXPECT_EQ(defaultGraphicObject(), nullptr);
  EXPECT_EQ(engine().removals(1, defaultModel), 0);
  EXPECT_EQ(engine().removals(1, pilot), 1);
  EXPECT_EQ(engine().removals(1, rockets), 1);
  EXPECT_EQ(engine().removals(2, trail), 1);
  // The pilot is loaded before the rocket box but has the higher id, 30043 against 30013, so
  // rockets first proves that unloading goes by id.
  std::vector<const void*> order;
  for (const auto& [kind, handle] : engine().removed)
    if (handle == rockets || handle == pilot) order.push_back(handle);
  EXPECT_EQ(order, (std::vector<const void*>{rockets, pilot}));
}

TEST_F(SceneObjects, AMissingBuiltInFileIsReportedOnceAndLeftOut) {
  std::vector<std::string> lines;
  // The sink writes into a local vector, so it is taken out again before the vector ends.
  kov::platform::setNoticeSink([&](std::string_view line) { lines.emplace_back(line); });
  engine().failing = {"ejectA.x", "chaff.bmp"};
  scene.loadBuiltInObjects();
  scene.unloadBuiltInObjects();
  // The second load meets the same two failures, yet the list must hold two lines and not four.
  scene.loadBuiltInObjects();
  kov::platform::setNoticeSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("ejectA.x"), std::string::npos);
  EXPECT_NE(lines[1].find("chaff.bmp"), std::string::npos);
  EXPECT_EQ(scene.findObject(30015), nullptr) << "an animation that did not load is not registered";
  EXPECT_EQ(scene.findObject(30043)->modelHandle(), scene.findObject(30002)->modelHandle());
  scene.unloadBuiltInObjects();
}

TEST_F(SceneObjects, TheWorldLinksLetEntitiesAndEffectsFindTheScenesObjects) {
  // The links are set up before the entity is made, because a new entity takes the default object
  // into its slots while it is being constructed.
  WorldLinks links;
  scene.loadBuiltInObjects();
  AircraftGraphicObject* truck = scene.loadObject("Vehicles\\Truck\\Truck_h.xfr", "Truck", 120, 0, 1.0f, 0);
  CEntity entity;
  EXPECT_EQ(entity.visuals()->slot(1), scene.findObject(30002));
  entity.visuals()->setModel(0, 120, 1);
  EXPECT_EQ(entity.visuals()->slot(1), truck);
  std::int32_t resource = 0;
  ASSERT_NE(animationObjectLibrary(), nullptr);
  EXPECT_TRUE(animationObjectLibrary()->find(30030, &resource));
  EXPECT_EQ(resource, 30030);
  EXPECT_FALSE(animationObjectLibrary()->find(39999, &resource));
  scene.unloadBuiltInObjects();
}

TEST(SceneWithoutTerrain, BuiltInObjectsNeedTheTerrainFacade) {
  Scene scene;
  // With no facade the load registers nothing, and unloading the empty set afterwards must do no
  // harm.
  scene.loadBuiltInObjects();
  EXPECT_TRUE(scene.builtInObjects().empty());
  scene.unloadBuiltInObjects();
}

TEST(ScenePaths, DirectoryAndFileName) {
  // The starting text shows that the folder is overwritten in both cases: with the path up to and
  // including the last backslash, or with nothing when there is none and the result is false.
  std::string folder = "x";
  EXPECT_TRUE(directoryOf("a\\b\\c.x", &folder));
  EXPECT_EQ(folder, "a\\b\\");
  EXPECT_FALSE(directoryOf("c.x", &folder));
  EXPECT_EQ(folder, "");
  EXPECT_EQ(fileNameOf("a\\b\\c.x"), "c.x");
  EXPECT_EQ(fileNameOf("c.x"), "c.x");
  EXPECT_EQ(fileNameOf("a\\"), "");
}

}  // namespace
