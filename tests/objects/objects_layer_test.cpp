// The object layer's facade (start-up order, the guarded operations, the time-of-day check)
// and its models: every demo model with its parts, variants, flags and shadow, burned
// copies, night colours, removal, and files the layer must refuse.
#include <gtest/gtest.h>

#include <set>

#include "objects/layer/objects_layer.h"
#include "objects/objects_layer_fixture.h"
#include "platform/random.h"

namespace {


TEST(ObjectsLayerFacade, EveryOperationWaitsForInitAndASecondInitIsRefused) {
  ObjectsLayerRig rig({}, 320, 240, false);
  rig.captureTrace();
  ObjectsLayer& layer = rig.layer;
  ObjectsLayerSettings settings;
  int sx = 0, sy = 0;
  float d = 0, x = 0, y = 0, z = 0;
  DeviceInfo info;
  EXPECT_EQ(layer.ProjectPoint(0, 0, 0, &sx, &sy, &d), 0);
  EXPECT_EQ(layer.ApplyRenderSettings(settings), 0);
  EXPECT_EQ(layer.GetDeviceInfo(info), 0);
  EXPECT_EQ(layer.SetCamera(0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(layer.CheckTimeOfDay(1000), 0);
  EXPECT_EQ(layer.DrawObjects(1, 1), 0);
  EXPECT_EQ(layer.LoadObject("", "Buildings\\Tower.x", "", 0, 0, 1.0f, 0, 1), nullptr);
  EXPECT_EQ(layer.LoadAnimation("", "cyan.bmp", 1, 1.0f, 0, 1), nullptr);
  EXPECT_EQ(layer.ScreenToGround(1, 1, &x, &y, &z), 0);
  EXPECT_EQ(layer.RemoveObject(1, &settings), 0);
  EXPECT_TRUE(rig.traced("ObjectsLayer not initialized."));
  EXPECT_EQ(deviceState().device, nullptr);

  ASSERT_EQ(layer.Init(&rig.display, &rig.surface, rig.ini, 0), 1);
  EXPECT_TRUE(layer.initialised());
  EXPECT_EQ(layer.Init(&rig.display, &rig.surface, rig.ini, 0), 0);
  EXPECT_TRUE(layer.initialised());
  // The objects folder came from brix.ini with its separator.
  EXPECT_EQ(layer.objectsFolder().back(), '/');
  // The built-in animations are loaded; the start-up device tests loaded and removed the
  // cyan picture (107) and left the fog on with the alpha-with-fog result.
  EXPECT_NE(Sprite::findAnimation(707), nullptr);
  EXPECT_NE(Sprite::findAnimation(709), nullptr);
  EXPECT_NE(Sprite::findAnimation(711), nullptr);
  EXPECT_EQ(Sprite::findAnimation(107), nullptr);
  EXPECT_EQ(deviceState().alphaWithFog, 1);
  EXPECT_EQ(deviceState().device->renderState(kov::platform::device3d::RenderState::FogEnable), 1u);
  EXPECT_EQ(textureState().firstNonAlphaHandle, 0u);
  EXPECT_FLOAT_EQ(deviceState().projectionScaleFactor, 0.5f / std::tan(40.0f * 3.14159265f / 360.0f));
  EXPECT_EQ(layer.GetDeviceInfo(info), 1);
  EXPECT_EQ(info.hardware, 1);

  EXPECT_EQ(layer.RemoveObject(3, &settings), 0);
  EXPECT_EQ(layer.SetLightVector(0, 0, 0, 1, 1, 1, 1), 0);
  EXPECT_TRUE(rig.traced("Invalid light vector"));

  ModelRecord* tower = layer.LoadObject("", "Buildings\\Tower.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(tower, nullptr);
  layer.Shutdown();
  EXPECT_FALSE(layer.initialised());
  EXPECT_EQ(Clumps::head(), nullptr);
  EXPECT_EQ(deviceState().device, nullptr);
  EXPECT_TRUE(textureState().records.empty());
  EXPECT_TRUE(rig.traced("Clumps leak Buildings\\Tower.x"));
}

TEST(ObjectsLayerFacade, LightsAreRecomputedWhenTheTimeOfDayMovesEitherWayOrAMissionStarts) {
  ObjectsLayerRig rig({}, 160, 120);
  ObjectsLayer& layer = rig.layer;
  const std::uint32_t noon = 12u * 3600000u;
  struct Step {
    const char* what;
    std::uint32_t time;
    int relight;
  };
  const Step steps[] = {
      {"first call", noon, 1},
      {"the same minute", noon + 30000, 0},
      {"a minute on", noon + 61000, 1},
      {"back by two hours", noon - 7200000, 1},
      {"past midnight", 86400000u + 500, 1},
      {"a day later, the same time of day", 2u * 86400000u + 500, 0},
  };
  for (const Step& s : steps) EXPECT_EQ(layer.CheckTimeOfDay(s.time), s.relight) << s.what;
  layer.ForceRelight();
  EXPECT_EQ(layer.CheckTimeOfDay(500), 1);
  EXPECT_EQ(layer.CheckTimeOfDay(500), 0);
  layer.ClearMission();
  EXPECT_EQ(layer.CheckTimeOfDay(500), 1) << "a new mission relights";

  const float nearPlane = deviceState().nearPlane;
  const kov::platform::device3d::Matrix4 before = deviceState().projection;
  EXPECT_EQ(layer.SetClipPlanes(nearPlane, deviceState().farPlane), 1);
  EXPECT_EQ(std::memcmp(&before, &deviceState().projection, sizeof before), 0);
  EXPECT_EQ(layer.SetClipPlanes(1.0f, 22000.0f), 1);
  EXPECT_FLOAT_EQ(deviceState().nearPlane, 1.0f);
  EXPECT_FLOAT_EQ(deviceState().projection.m[2][3], 0.5f);
}

TEST(ObjectsLayerCamera, PointsProjectWhereTheCameraLooks) {
  ObjectsLayerRig rig({}, 640, 480);
  ObjectsLayer& layer = rig.layer;
  ASSERT_EQ(layer.SetViewport({0, 0, 640, 480}), 1);
  // Looking north from the origin: east is right, up is up, behind is not in view.
  layer.SetCamera(0, 0, 0, 0, 0, 0);
  int sx = 0, sy = 0;
  float depth = 0;
  EXPECT_EQ(layer.ProjectPoint(0, 100, 0, &sx, &sy, &depth), 1);
  EXPECT_NEAR(sx, 320, 1);
  EXPECT_NEAR(sy, 240, 1);
  EXPECT_FLOAT_EQ(depth, 100);
  EXPECT_EQ(layer.ProjectPoint(10, 100, 5, &sx, &sy, &depth), 1);
  EXPECT_GT(sx, 320);
  EXPECT_LT(sy, 240);
  EXPECT_EQ(layer.ProjectPoint(0, -100, 0, &sx, &sy, &depth), 0);
  // Behind the camera the clamped projection goes to an edge by height and bearing.
  EXPECT_EQ(layer.ProjectPointClamped(-10, -100, 5, &sx, &sy, &depth), 0);
  EXPECT_EQ(sy, 0);
  EXPECT_FLOAT_EQ(depth, deviceState().nearPlane);
  // Facing east, a point east is ahead; a positive pitch looks down.
  layer.SetCamera(0, 0, 100, 0, 90, 0);
  EXPECT_EQ(layer.ProjectPoint(200, 0, 100, &sx, &sy, &depth), 1);
  EXPECT_NEAR(sx, 320, 1);
  layer.SetCamera(0, 0, 100, 30, 90, 0);
  // 100 m below at 200 m lies 26.6 degrees down: just above the centre of a view 30 degrees down.
  EXPECT_EQ(layer.ProjectPoint(200, 0, 0, &sx, &sy, &depth), 1);
  EXPECT_LT(sy, 240);
  EXPECT_GT(sy, 150);
  float gx = 0, gy = 0, gz = 1;
  ASSERT_EQ(layer.ScreenToGround(320, 240, &gx, &gy, &gz), 1);
  EXPECT_NEAR(gx, 100.0f / std::tan(30.0f * 3.14159265f / 180.0f), 0.5f);
  EXPECT_NEAR(gy, 0, 0.01f);
  EXPECT_EQ(gz, 0);
  layer.SetCamera(0, 0, 100, -10, 90, 0);
  EXPECT_EQ(layer.ScreenToGround(320, 100, &gx, &gy, &gz), 0) << "the ray climbs away from the ground";
}

// The scene's sub-part names (ids 1..59 of the scene's table) for the frame loader.
std::vector<SubpartEntry> sceneTable() {
  const char* names[] = {"x3ds_AilerL", "x3ds_AilerR", "x3ds_CanarL", "x3ds_CanarR", "x3ds_RuddeL", "x3ds_Rudde",
                         "x3ds_FlapL", "x3ds_FlapR", "x3ds_SpdbrU", "x3ds_SpdbrD", "x3ds_ElevaL", "x3ds_ElevaR",
                         "x3ds_ElevoL", "x3ds_ElevoR", "x3ds_LdgL", "x3ds_LdgR", "x3ds_LdgF", "x3ds_LdgDr",
                         "x3ds_Hook", "x3ds_pilot", "x3ds_pilotB", "x3ds_canopy", "x3ds_canopyB", "x3ds_Turret",
                         "x3ds_Radar", "x3ds_Carrier", "x3ds_Launcher", "x3ds_Missile", "x3ds_RotorA",
                         "x3ds_RotorB", "x3ds_RotorC", "x3ds_RotorD", "x3ds_WheelsA", "x3ds_WheelsB",
                         "x3ds_WheelsC", "x3ds_StationA", "x3ds_StationB", "x3ds_StationC", "x3ds_StationD",
                         "x3ds_StationE", "x3ds_StationGun", "x3ds_EndWingL", "x3ds_EndWingR", "x3ds_EngineL",
                         "x3ds_EngineR"};
  std::vector<SubpartEntry> table(std::size(names));
  for (std::size_t i = 0; i < table.size(); ++i) std::snprintf(table[i].name, sizeof table[i].name, "%s", names[i]);
  return table;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }
std::string fileOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

TEST(Models, EveryDemoFrameModelLoadsWithItsPartsVariantsPointsAndShadow) {
  ObjectsLayerRig rig({}, 160, 120);
  for (const modelwriters::DemoFrameModel& demo : modelwriters::demoFrameModels()) {
    SCOPED_TRACE(demo.path);
    std::vector<SubpartEntry> table = sceneTable();
    for (SubpartEntry& e : table) e.model = &e;  // cleared by the load
    ModelRecord* model = rig.layer.LoadFrameObject(folderOf(demo.path).c_str(), fileOf(demo.path).c_str(), "", int(table.size()),
                                                   table.data(), 1.0f);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, Clumps::find(model));
    EXPECT_GE(model->groupCount, 1);
    EXPECT_LE(model->groupCount, kMaxModelGroups);
    EXPECT_GT(model->fragmentCount, 0);
    EXPECT_GT(model->extentX, 0.5f);
    EXPECT_GT(model->extentZ, 0.5f);
    EXPECT_EQ(model->tag, 1);
    EXPECT_EQ(model->flags & (kModelUnlit | kModelLights | kModelMarkedBC), 0);
    std::set<std::string> found;
    for (const SubpartEntry& e : table) {
      if (!e.model) continue;
      found.insert(e.name);
      const ModelRecord* part = Clumps::find(e.model);
      ASSERT_NE(part, nullptr) << e.name;
      EXPECT_EQ(std::string(part->name), std::string(model->name) + "__" + e.name);
    }
    EXPECT_EQ(found, std::set<std::string>(demo.subParts.begin(), demo.subParts.end()));
    // Variants by their suffixes, each pointing back to the main model; the shadow from the medium one.
    ASSERT_NE(model->mediumModel, model);
    ASSERT_NE(model->lowModel, model->mediumModel);
    EXPECT_EQ(model->mediumModel->mainModel, model);
    EXPECT_EQ(model->lowModel->mainModel, model);
    EXPECT_NE(std::string(model->mediumModel->name).find("_m.x"), std::string::npos);
    EXPECT_NE(std::string(model->lowModel->name).find("_l.x"), std::string::npos);
    ASSERT_NE(model->shadow, nullptr);
    EXPECT_EQ(model->shadow->flags, kModelShadow);
    EXPECT_EQ(model->shadow->vertexType, kVertexTypePrelit);
    if (demo.engines) {
      EXPECT_GE(model->engineCount, 1);
      EXPECT_GT(model->rightEngine[0], 0.0f);
      EXPECT_LT(model->leftEngine[0], 0.0f);
      EXPECT_NEAR(model->engineSpacing, 0.42f, 1e-4f);
      EXPECT_LT(model->rightEngine[2], -5.0f) << "behind the tail";
    } else {
      EXPECT_EQ(model->engineCount, 0);
      EXPECT_FLOAT_EQ(model->rightEngine[0], 99999.0f);
    }
    if (demo.gun) {
      EXPECT_NE(model->gunPoint[0] + model->gunPoint[1] + model->gunPoint[2], 0.0f);
    }
  }
  // A sub-part position is the child frame's translation in the world's axes: (-x, -z, y).
  std::vector<SubpartEntry> table = sceneTable();
  ModelRecord* viper = rig.layer.LoadFrameObject("Aircraft\\Viper\\", "Viper_h.xfr", "", int(table.size()), table.data(), 2.0f);
  ASSERT_NE(viper, nullptr);
  for (const SubpartEntry& e : table)
    if (std::string(e.name) == "x3ds_LdgR") {
      EXPECT_FLOAT_EQ(e.position[0], -2.8f);
      EXPECT_FLOAT_EQ(e.position[1], 1.0f);
      EXPECT_FLOAT_EQ(e.position[2], 0.0f);
    }
  EXPECT_FLOAT_EQ(viper->scale, 2.0f);
}

TEST(Models, MeshModelsTakeTheirFlagsFromTheirNames) {
  ObjectsLayerRig rig({}, 160, 120);
  ObjectsLayer& layer = rig.layer;
  struct Case {
    const char* path;
    std::uint8_t flags;
    int fillMode, vertexType;
  };
  const Case cases[] = {
      {"Buildings\\Hangar.x", 0, 3, kVertexTypeLit},
      {"Buildings\\Tower_bc.x", kModelMarkedBC, 3, kVertexTypeLit},
      {"Buildings\\UL_Beacon.x", kModelUnlit, 3, kVertexTypePrelit},
      {"Buildings\\LT_RunwayLights.x", kModelLights, 1, kVertexTypePrelit},
      {"DefaultObject.pfr", 0, 3, kVertexTypeLit},
      {"Pilot\\ejectA\\ejectA.x", 0, 3, kVertexTypeLit},
      {"weapons\\AIM9\\AIM9.x", 0, 3, kVertexTypeLit},
      {"weapons\\Mk82\\Mk82.x", 0, 3, kVertexTypeLit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ModelRecord* m = layer.LoadObject(folderOf(c.path).c_str(), fileOf(c.path).c_str(), "", 0, 0, 1.0f, 0, 7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, c.flags);
    EXPECT_EQ(m->fillMode, c.fillMode);
    EXPECT_EQ(m->vertexType, c.vertexType);
    EXPECT_EQ(m->tag, 7);
    EXPECT_EQ(m->mediumModel, m) << "no _h in the name: no variants";
    EXPECT_EQ(m->lowModel, m);
    float dx = 0, dy = 0, dz = 0;
    EXPECT_EQ(layer.GetObjectDimensions(m, &dx, &dy, &dz), 1);
    EXPECT_GE(std::max({dx, dy, dz}), 0.9f);
  }
  // The pod is a frame model without variants.
  std::vector<SubpartEntry> none;
  ModelRecord* pod = layer.LoadFrameObject("weapons\\Lau61\\", "Lau61_m.xfr", "", 0, nullptr, 4.0f);
  ASSERT_NE(pod, nullptr);
  EXPECT_EQ(pod->shadow, nullptr);
  EXPECT_NEAR(pod->extentZ, 2.44f, 0.01f);  // 0.61 m written, drawn four times as large
  // The textured fighters keep their textures in their own folder.
  ModelRecord* low = layer.LoadObject("Aircraft\\Viper\\", "Viper_l.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(low, nullptr);
  EXPECT_NE(low->groups[0].texture, 0u);
  EXPECT_NE(Sprite::LoadAnimation("", "cyan.bmp", 300, 1.0f, 0, 1), nullptr) << "animations still load from the objects folder";
}

TEST(Models, BadFilesFailTheirLoadWithADiagnosticAndTheLayerGoesOn) {
  ObjectsLayerRig rig({}, 160, 120);
  rig.captureTrace();
  ObjectsLayer& layer = rig.layer;
  rig.write("bad\\cut.x", boxModel(1, 1, 1).substr(0, 200));
  rig.write("bad\\cut.pfr", std::string(70, '\0'));
  modelwriters::Frame a, b;
  a.name = "A", b.name = "B";
  rig.write("bad\\two.x", modelwriters::encodeX({a, b}));
  modelwriters::Mesh many;
  for (int i = 0; i < 26; ++i) {
    const int base = int(many.positions.size());
    many.positions.insert(many.positions.end(), {{float(i), 0, 0}, {float(i) + 1, 0, 0}, {float(i), 1, 0}});
    many.faces.push_back({base, base + 1, base + 2});
    modelwriters::Material m;
    m.r = i / 26.0f;
    many.materials.push_back(m);
    many.faceMaterials.push_back(i);
  }
  rig.write("bad\\many.x", modelwriters::encodeX({}, {many}));
  rig.write("bad\\huge.x", boxModel(20000, 5, 5));
  rig.write("bad\\two.pfr", modelwriters::encodePfr({modelwriters::pfrFromMesh(many), modelwriters::pfrFromMesh(many)}));
  const int before = Clumps::modelCount();
  struct Case {
    const char* file;
    const char* diagnostic;
  } cases[] = {
      {"missing.x", "Mesh load error missing.x"},
      {"missing.pfr", "Can't open"},
      {"cut.x", "Mesh load error cut.x"},
      {"cut.pfr", "Mesh load error cut.pfr"},
      {"many.x", "Can't handle more then 25 groups."},
      {"two.pfr", "NumVisuals = 2"},
      {"model.obj", "Can't deal with extension"},
      {"noextension", "has no extension"},
      {"", "You must specify file name"},
  };
  for (const Case& c : cases) {
    rig.trace.clear();
    EXPECT_EQ(layer.LoadObject("bad\\", c.file, "", 0, 0, 1.0f, 0, 1), nullptr) << c.file;
    EXPECT_TRUE(rig.traced(c.diagnostic)) << c.file << ": " << rig.trace;
  }
  EXPECT_EQ(layer.LoadFrameObject("bad\\", "two.x", "", 0, nullptr, 1.0f), nullptr);
  EXPECT_TRUE(rig.traced("Frame file two.x with 2 root frames."));
  EXPECT_EQ(layer.LoadFrameObject("bad\\", "huge.pfr", "", 0, nullptr, 1.0f), nullptr);
  EXPECT_TRUE(rig.traced("create3DFrame can load only *.X files."));
  EXPECT_EQ(layer.LoadObject("bad\\", "huge.x", "", 0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1), nullptr);
  EXPECT_EQ(Clumps::modelCount(), before);
  ModelRecord* huge = layer.LoadObject("bad\\", "huge.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(huge, nullptr);
  EXPECT_FLOAT_EQ(huge->extentX, 100.0f);
  EXPECT_FLOAT_EQ(huge->extentY, 100.0f);
  EXPECT_FLOAT_EQ(huge->extentZ, 100.0f);
  float dx = 0, dy = 0, dz = 0;
  EXPECT_EQ(layer.GetObjectDimensions(&dx, &dx, &dy, &dz), 0);
  EXPECT_TRUE(rig.traced("Object to getObjectDimensions not found"));
}

TEST(Models, BurnedCopiesNightColoursAndRemoval) {
  ObjectsLayerRig rig({}, 160, 120);
  ObjectsLayer& layer = rig.layer;
  rig.write("test\\skin.bmp", [] {
    texturewriters::IndexedPicture p;
    p.width = p.height = 8;
    p.colourCount = 2;
    p.colours[1] = 0x808080;
    p.indices.assign(64, 1);
    return texturewriters::encodeBmp8(p);
  }());
  rig.write("test\\crate.x", boxModel(4, 2, 6, 0.5f, 0.5f, 0.5f, "skin.bmp"));
  ModelRecord* crate = layer.LoadObject("test\\", "crate.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->groups[0].texture, 0u);
  auto burned = [](const ModelRecord& m) {
    int n = 0, all = 0;
    for (const PrimitiveGroup& g : m.groups)
      for (const kov::platform::device3d::LitVertex& v : g.prelit) n += v.colour == 0xFF141414, ++all;
    return std::pair{n, all};
  };
  kov::platform::randomSeed(7);
  ModelRecord* clean = layer.CreateBurnedCopy(crate, 0.0f);
  ModelRecord* black = layer.CreateBurnedCopy(crate, 1.0f);
  ASSERT_NE(clean, nullptr);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(burned(*clean).first, 0);
  EXPECT_EQ(burned(*black).first, burned(*black).second);
  EXPECT_GT(burned(*black).second, 0);
  EXPECT_EQ(black->flags, kModelBurned);
  EXPECT_EQ(std::string(black->name), "crate.x__BurnedCopy");
  EXPECT_EQ(layer.CreateBurnedCopy(&rig, 0.5f), nullptr);

  // Night recolours the unlit models and the burned copies only.
  ModelRecord* beacon = layer.LoadObject("Buildings\\", "UL_Beacon.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(beacon, nullptr);
  EXPECT_EQ(beacon->groups[0].prelit[0].colour, 0xFFDCDCDCu);
  ObjectsLayerSettings night = layer.settings();
  night.setWord(ObjectsLayerSettings::kNightMode, 1);
  layer.ApplyRenderSettings(night);
  EXPECT_EQ(beacon->groups[0].prelit[0].colour, 0xFF1E1E41u);
  EXPECT_EQ(clean->groups[0].prelit[0].colour, 0xFF1E1E41u);
  EXPECT_TRUE(crate->groups[0].prelit.empty());
  ModelRecord* lateBeacon = layer.LoadObject("Buildings\\", "UL_Beacon.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(lateBeacon, nullptr);
  EXPECT_EQ(lateBeacon->groups[0].prelit[0].colour, 0xFF282850u);

  // Removal takes the variants and the shadow with the model; the texture is released once
  // its last user goes.
  const int before = Clumps::modelCount();
  std::vector<SubpartEntry> none;
  ModelRecord* tank = layer.LoadFrameObject("Vehicles\\Tank\\", "Tank_h.xfr", "", 0, nullptr, 1.0f);
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(Clumps::modelCount(), before + 4);  // the model, two variants, the shadow
  EXPECT_EQ(layer.RemoveObject(1, tank), 1);
  EXPECT_EQ(Clumps::modelCount(), before);
  EXPECT_EQ(layer.RemoveObject(1, tank), 0);
  const std::uint32_t skin = crate->groups[0].textureRecord;
  for (ModelRecord* m : {crate, clean, black}) EXPECT_EQ(layer.RemoveObject(1, m), 1);
  EXPECT_EQ(Texture::recordOf(skin), nullptr);
}

}  // namespace
