// Pictures of the demo models over the demo terrain, drawn by the real terrain engine and
// object layer from fixed cameras at the first airfield: every model shows up, nearer
// models are drawn over farther ones, and the frames are left in the test's folder and in
// build-test/frames/ to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "objects/demo_terrain_engine.h"
#include "objects/objects_layer_fixture.h"
#include "platform/bmp.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"

#ifndef KOV_FRAMES_DIR
#define KOV_FRAMES_DIR "frames"
#endif

namespace {

constexpr std::uint32_t kNoon = 12u * 3600000u;
constexpr std::uint32_t kNight = 1u * 3600000u;
constexpr float kPi = 3.14159265f;

// The streamed demo terrain with the real object layer on a 640 x 480 surface.
struct ModelFrameRig {
  ObjectsLayerRig files{{}, 640, 480, false};
  BXPreference preferences;
  std::unique_ptr<TerrainEngineImpl> engine;
  int initResult = 0;

  ModelFrameRig() { engine = makeDemoTerrainEngine(files, preferences, &initResult); }
  ~ModelFrameRig() {
    engine->Shutdown();
    engine.reset();
    setMachineProbes({});
  }
};

struct Placed {
  const char* path;
  float ahead, right, up, turn;  // metres from the airfield's reference point; degrees off the runway
  float lift;                    // height of the model's origin over its wheels
};

// The demo models parked and flying around the first airfield's runway.
const Placed kScene[] = {
    {"Aircraft\\Viper\\Viper_h.xfr", 70, -12, 0, 0, 1.9f},
    {"Aircraft\\Hornet\\Hornet_h.xfr", 95, 18, 0, -20, 1.9f},
    {"Aircraft\\Hauler\\Hauler_h.xfr", 230, -70, 0, 35, 3.6f},
    {"Helicopters\\Cobra\\Cobra_h.xfr", 130, 40, 18, -60, 1.3f},
    {"Vehicles\\Tank\\Tank_h.xfr", 45, 30, 0, 90, 0},
    {"Vehicles\\Truck\\Truck_h.xfr", 58, 44, 0, 120, 0},
    {"Vehicles\\SamLauncher\\SamLauncher_h.xfr", 150, 75, 0, 200, 0},
    {"Vehicles\\AAA\\AAA_h.xfr", 110, -55, 0, 30, 0},
    {"Buildings\\Hangar.x", 330, 120, 0, 90, 0},
    {"Buildings\\Tower.x", 300, -130, 0, 0, 0},
};

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }
std::string fileOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

struct LoadedScene {
  std::vector<DisplayRecord> roots;
  std::vector<DisplayRecord> parts;
};

// The scene's sub-part names the demo models use.
std::vector<SubpartEntry> subpartTable() {
  const char* names[] = {"x3ds_AilerL", "x3ds_AilerR", "x3ds_Rudde", "x3ds_FlapL", "x3ds_FlapR", "x3ds_ElevaL",
                         "x3ds_ElevaR", "x3ds_LdgL", "x3ds_LdgR", "x3ds_LdgF", "x3ds_canopy", "x3ds_Turret",
                         "x3ds_Radar", "x3ds_Launcher", "x3ds_Missile", "x3ds_RotorA", "x3ds_RotorB",
                         "x3ds_WheelsA", "x3ds_WheelsB", "x3ds_StationA", "x3ds_StationB", "x3ds_StationC",
                         "x3ds_StationD", "x3ds_StationE"};
  std::vector<SubpartEntry> table(std::size(names));
  for (std::size_t i = 0; i < table.size(); ++i) std::snprintf(table[i].name, sizeof table[i].name, "%s", names[i]);
  return table;
}

LoadedScene loadScene(TerrainEngineImpl& engine) {
  const auto& field = demoterrain::airfields()[0];
  const float yaw = static_cast<float>(field.yaw) * kPi / 180.0f;
  const float fx = std::sin(yaw), fy = std::cos(yaw), rx = std::cos(yaw), ry = -std::sin(yaw);
  LoadedScene scene;
  scene.roots.reserve(std::size(kScene));
  int id = 1;
  for (const Placed& p : kScene) {
    std::vector<SubpartEntry> table = subpartTable();
    const std::string path = p.path;
    void* model = path.find(".xfr") != std::string::npos
                      ? engine.LoadFrameObject(folderOf(path).c_str(), fileOf(path).c_str(), "", 0, int(table.size()),
                                               table.data(), 1.0f, 0, 1)
                      : engine.LoadObject(folderOf(path).c_str(), fileOf(path).c_str(), "", 0, 0, 1.0f, 0, 1);
    EXPECT_NE(model, nullptr) << p.path;
    DisplayRecord r;
    r.kind = BX_GO_POLYGON;
    r.handle = model;
    r.x = static_cast<float>(field.x) + fx * p.ahead + rx * p.right;
    r.y = static_cast<float>(field.y) + fy * p.ahead + ry * p.right;
    r.z = engine.GetHeight(r.x, r.y) + p.up + p.lift;
    r.heading = yaw + p.turn * kPi / 180.0f;
    r.root = 1;
    r.uniqueID = id++;
    r.rightAfterburner = r.leftAfterburner = path.find("Viper") != std::string::npos ? 100 : 0;
    for (const SubpartEntry& e : table) {
      if (!e.model) continue;
      r.children = 1;
      DisplayRecord c;
      c.kind = BX_GO_POLYGON;
      c.handle = e.model;
      c.x = e.position[0], c.y = e.position[1], c.z = e.position[2];
      c.uniqueID = 1000 + id * 64 + int(scene.parts.size() % 64);
      c.parentUniqueID = r.uniqueID;
      scene.parts.push_back(c);
    }
    scene.roots.push_back(r);
  }
  return scene;
}

void lookAtTheField(TerrainEngineImpl& engine, float back, float up, float pitch, float turn) {
  const auto& field = demoterrain::airfields()[0];
  const float yaw = static_cast<float>(field.yaw + turn) * kPi / 180.0f;
  engine.SetCamera(static_cast<float>(field.x) - std::sin(yaw) * back, static_cast<float>(field.y) - std::cos(yaw) * back,
                   static_cast<float>(field.z) + up, pitch, static_cast<float>(field.yaw + turn), 0);
}

void keepFrame(const kov::platform::Surface& surface, const std::filesystem::path& folder, const std::string& name) {
  const auto here = folder / (name + ".bmp");
  ASSERT_TRUE(kov::platform::writeBmp(here.string(), kov::platform::surfaceToBmp(surface)));
  std::error_code ec;
  std::filesystem::create_directories(KOV_FRAMES_DIR, ec);
  std::filesystem::copy_file(here, std::filesystem::path(KOV_FRAMES_DIR) / (name + ".bmp"),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

std::vector<std::uint16_t> pixels(const kov::platform::Surface& s) {
  std::vector<std::uint16_t> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(static_cast<std::uint16_t>(s.pixel(x, y)));
  return out;
}

TEST(ModelFrames, DemoModelsOverTheDemoTerrain) {
  ModelFrameRig rig;
  ASSERT_EQ(rig.initResult, 1);
  LoadedScene scene = loadScene(*rig.engine);
  struct Shot {
    const char* name;
    float back, up, pitch, turn;
    std::uint32_t time;
  } shots[] = {{"models_airfield_noon", 60, 14, -6, 0, kNoon},
               {"models_airfield_night", 60, 14, -6, 0, kNight},
               {"models_airfield_high", 160, 120, -30, 15, kNoon},
               {"models_fighters_close", -45, 7, -8, 5, kNoon}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    lookAtTheField(*rig.engine, shot.back, shot.up, shot.pitch, shot.turn);
    rig.engine->RenderObjects(0, nullptr, 0, nullptr);
    ASSERT_EQ(rig.engine->Render(static_cast<int>(shot.time)), 1);
    const std::vector<std::uint16_t> bare = pixels(rig.files.surface);
    std::vector<DisplayRecord> roots = scene.roots;
    rig.engine->RenderObjects(int(roots.size()), roots.data(), int(scene.parts.size()), scene.parts.data());
    ASSERT_EQ(rig.engine->Render(static_cast<int>(shot.time)), 1);
    keepFrame(rig.files.surface, rig.files.folder, shot.name);
    const std::vector<std::uint16_t> drawn = pixels(rig.files.surface);
    // Every model in view changed the pixels around its screen point.
    for (std::size_t i = 0; i < roots.size(); ++i) {
      const DisplayRecord& r = roots[i];
      if (!r.visible || r.screenX < 0 || r.screenX >= 640 || r.screenY < 0 || r.screenY >= 480) continue;
      int changed = 0;
      for (int y = std::max(0, r.screenY - 6); y < std::min(480, r.screenY + 6); ++y)
        for (int x = std::max(0, r.screenX - 6); x < std::min(640, r.screenX + 6); ++x)
          changed += drawn[std::size_t(y * 640 + x)] != bare[std::size_t(y * 640 + x)];
      EXPECT_GT(changed, 10) << kScene[i].path;
    }
    int visible = 0;
    for (const DisplayRecord& r : roots) visible += r.visible;
    EXPECT_GE(visible, 3);
  }

  // Nearer over farther: a tank held on the line from the camera to the middle of the hangar
  // hides the hangar there.
  lookAtTheField(*rig.engine, 60, 14, -6, 0);
  const auto& field = demoterrain::airfields()[0];
  const float yaw = static_cast<float>(field.yaw) * kPi / 180.0f;
  auto placed = [&](int index, float ahead, float height) {
    DisplayRecord r = scene.roots[static_cast<std::size_t>(index)];
    r.x = static_cast<float>(field.x) + std::sin(yaw) * ahead;
    r.y = static_cast<float>(field.y) + std::cos(yaw) * ahead;
    r.z = static_cast<float>(field.z) + height;
    r.children = 0;
    return r;
  };
  const float t = 0.3f, tankAhead = -60 + 260 * t, tankHeight = 14 + (8.5f - 14) * t - 1.0f;
  auto frame = [&](std::vector<DisplayRecord> records) {
    rig.engine->RenderObjects(int(records.size()), records.data(), 0, nullptr);
    EXPECT_EQ(rig.engine->Render(static_cast<int>(kNoon)), 1);
    return std::pair{pixels(rig.files.surface), records.back()};
  };
  rig.engine->RenderObjects(0, nullptr, 0, nullptr);
  ASSERT_EQ(rig.engine->Render(static_cast<int>(kNoon)), 1);
  const std::vector<std::uint16_t> empty = pixels(rig.files.surface);
  const auto hangarOnly = frame({placed(8, 200, 0)}).first;
  const auto tankOnly = frame({placed(4, tankAhead, tankHeight)}).first;
  const auto together = frame({placed(8, 200, 0), placed(4, tankAhead, tankHeight)}).first;
  // Wherever the tank covers the picture, the picture with both is the tank's alone; and
  // the hangar lies under many of those pixels.
  int tankPixels = 0, overHangar = 0, mismatches = 0;
  for (std::size_t i = 0; i < empty.size(); ++i) {
    if (tankOnly[i] == empty[i]) continue;
    ++tankPixels;
    overHangar += hangarOnly[i] != empty[i];
    mismatches += together[i] != tankOnly[i];
  }
  EXPECT_GT(tankPixels, 100);
  EXPECT_GT(overHangar, 50) << "the tank stands in front of the hangar on the screen";
  // Only the tank's translucent shadow, blended over whatever lies behind it, may differ.
  EXPECT_LT(mismatches, tankPixels / 50);
  keepFrame(rig.files.surface, rig.files.folder, "models_near_over_far");
}

}  // namespace
