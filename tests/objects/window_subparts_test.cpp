// A frame model's sub-parts in the picture the program draws: the object layer started on
// the display manager's back surface, in a window and full screen, with the terrain engine's
// plain-texture setting and a keyed sprite loaded first (as the program loads its effect
// animations before the models), draws the untextured root model and the sub-part hung under
// it, in its place below the root.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "objects/direct2d/direct2d_mng.h"
#include "objects/objects_layer_fixture.h"
#include "platform/window.h"

namespace {

// A 6 m red body with a green 2 m block hung 4 m below it as its sub-part "x3ds_LdgF".
std::string bodyWithGear() {
  modelwriters::Frame root;
  root.name = "Body";
  modelwriters::Mesh body = [] {
    modelwriters::Mesh m;
    const float h = 3;
    m.positions = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
    m.faces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    m.materials = {modelwriters::Material{}};
    m.materials[0].r = 0.9f, m.materials[0].g = 0.1f, m.materials[0].b = 0.1f;
    m.faceMaterials.assign(6, 0);
    return m;
  }();
  root.meshes = {body};
  modelwriters::Frame gear;
  gear.name = "x3ds_LdgF";
  gear.matrix = modelwriters::translationMatrix(0, -4, 0);
  modelwriters::Mesh part = body;
  for (modelwriters::Vec3& p : part.positions) p.x /= 3, p.y /= 3, p.z /= 3;
  part.materials[0].r = 0.1f, part.materials[0].g = 0.9f, part.materials[0].b = 0.1f;
  gear.meshes = {part};
  root.children = {gear};
  return modelwriters::encodeX({root});
}

struct Counts {
  int body = 0, gear = 0, gearAboveRoot = 0;
};

// Red-dominant and green-dominant pixels of the 565 surface; green ones above the root's
// screen point would be a sub-part out of its place.
Counts countColours(const kov::platform::Surface& s, int rootScreenY) {
  Counts c;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const std::uint32_t p = s.pixel(x, y);
      const int r = int((p >> 11) & 31) * 2, g = int((p >> 5) & 63), b = int(p & 31) * 2;
      if (r > g + 12 && r > b + 12) ++c.body;
      if (g > r + 12 && g > b + 12) {
        ++c.gear;
        if (y < rootScreenY) ++c.gearAboveRoot;
      }
    }
  return c;
}

TEST(WindowSubparts, TheLayerOnTheDisplaysBackSurfaceDrawsSubparts) {
  for (const int fullScreen : {0, 1}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "window");
    kov::platform::windowSystem().reset();
    // Declared before the layer's rig: the layer lets go of the back surface first.
    kov::platform::HeadlessDisplay screen;
    kov::platform::Window window;
    ASSERT_TRUE(window.create("KOV", "KOVJets", kov::platform::WS_POPUP | kov::platform::WS_VISIBLE, {0, 0, 640, 480},
                              nullptr));
    Direct2DMng display(0, &screen);
    ASSERT_EQ(display.init(&window), 1);
    ASSERT_EQ(display.switchScreenMode(640, 480, 16, fullScreen), 1);
    kov::platform::Surface& back = *display.backSurface();
    ObjectsLayerRig rig({}, 640, 480, false);
    ASSERT_EQ(rig.layer.Init(&screen, &back, rig.ini, 0), 1);

    // A sprite frame is the first texture registered without alpha: chaff on its cyan ground.
    ASSERT_NE(rig.layer.LoadAnimation("", "chaff.bmp", 4321, 1.0f, 0, 1), nullptr);
    rig.write("test/gear.xfr", bodyWithGear());
    SubpartEntry table[1];
    std::snprintf(table[0].name, sizeof table[0].name, "x3ds_LdgF");
    ModelRecord* model = rig.layer.LoadFrameObject("test/", "gear.xfr", "", 1, table, 1.0f);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(table[0].model, nullptr);

    // The program's plain-texture setting and highest level of detail; shadows off so that
    // only the two models draw.
    ObjectsLayerSettings settings;
    settings.setWord(ObjectsLayerSettings::kPlainTexture, 1);
    settings.setWord(ObjectsLayerSettings::kLevelOfDetail, 3);
    settings.setWord(ObjectsLayerSettings::kDepthTest, 1);
    rig.layer.ApplyRenderSettings(settings);
    rig.layer.SetViewport({0, 0, 640, 480});
    rig.layer.SetCamera(0, 0, 10, 0, 0, 0);

    DisplayRecord root;
    root.kind = BX_GO_POLYGON;
    root.handle = model;
    root.x = 0, root.y = 40, root.z = 10;
    root.root = 1;
    root.uniqueID = 1;
    root.children = 1;
    DisplayRecord gear;
    gear.kind = BX_GO_POLYGON;
    gear.handle = table[0].model;
    gear.x = table[0].position[0], gear.y = table[0].position[1], gear.z = table[0].position[2];
    gear.uniqueID = 1;
    gear.parentUniqueID = 1;
    gear.visible = 1;

    back.fill(nullptr, 0);
    ASSERT_EQ(rig.layer.BuildDisplayList(1, &root, 1, &gear, 0, 0, 0), 1);
    ASSERT_EQ(rig.layer.DrawObjects(0, 0), 1);
    const Counts c = countColours(back, root.screenY);
    EXPECT_GT(c.body, 1000);
    EXPECT_GT(c.gear, 100) << "the sub-part is drawn";
    EXPECT_EQ(c.gearAboveRoot, 0) << "the sub-part hangs below its root";
  }
  kov::platform::windowSystem().reset();
}

}  // namespace
