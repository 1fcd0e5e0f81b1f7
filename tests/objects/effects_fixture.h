// A started layer with the built-in effect animations in their association slots, and a
// frame step of our choosing: a frame is the camera, the display list and the draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objects/layer/atmosphere.h"
#include "objects/layer/event.h"
#include "objects/layer/objects_layer.h"
#include "objects/layer/overlay.h"
#include "objects/layer/terrain_ground.h"
#include "objects/layer/trails.h"
#include "objects/objects_layer_fixture.h"
#include "platform/bmp.h"
#include "terrainwriters/terrain_bitmap_writer.h"

// An effect request at a point, with the scale and speed factor of ordinary requests.
inline EffectEventDesc effectRequest(std::uint32_t flags, float duration = 0, float x = 0, float y = 0, float z = 0) {
  EffectEventDesc d;
  d.flags = flags;
  d.x = x, d.y = y, d.z = z;
  d.duration = duration;
  d.scale = 12.0f;
  d.speedFactor = 4.0f;
  return d;
}

// A small terrain bitmap of the demo land.
inline std::string terrainBitmapForTests() { return terrainwriters::encodeTerrainBitmap(64); }

struct EffectsRig {
  ObjectsLayerRig rig;
  float camera[6] = {0, -60, 8, 0, 0, 0};

  explicit EffectsRig(bool hardware = true, int width = 320, int height = 240, bool slots = true)
      : rig(profile(hardware), width, height) {
    ObjectsLayerSettings s;
    s.setWord(ObjectsLayerSettings::kDepthTest, 1);
    s.setWord(ObjectsLayerSettings::kSmoothShading, 1);
    s.setWord(ObjectsLayerSettings::kDaylight, 1);
    s.setWord(ObjectsLayerSettings::kDeviceLevel, 3);
    s.setWord(ObjectsLayerSettings::kCloudsOn, 1);
    s.setFloatWord(ObjectsLayerSettings::kCloudHeight, 7000.0f);
    s.setWord(ObjectsLayerSettings::kCloudColour, static_cast<std::int32_t>(0xFFF0F0F0u));
    s.setWord(ObjectsLayerSettings::kSkyColour, static_cast<std::int32_t>(0xFF5A7AD0u));
    s.setWord(ObjectsLayerSettings::kFogColour, static_cast<std::int32_t>(0xFFB4C4D8u));
    s.setWord(ObjectsLayerSettings::kAmbientColour, static_cast<std::int32_t>(0xFFFFFFFFu));
    s.setFloatWord(ObjectsLayerSettings::kFogDistance, 90000.0f);
    settings = s;
    rig.layer.ApplyRenderSettings(s);
    rig.layer.SetViewport({0, 0, width, height});
    if (slots) associateSlots();
    place();
  }
  static kov::platform::device3d::DeviceProfile profile(bool hardware) {
    kov::platform::device3d::DeviceProfile p;
    p.reportHardware = hardware;
    return p;
  }
  // Slot: file, id, size, duration.
  void associateSlots() {
    struct Slot {
      int slot;
      const char* file;
      float size, duration;
    };
    const Slot slots[] = {{0, "AirExp1.pal", 2.0f, 1.0f},   {1, "AirExp1.pal", 6.0f, 1.5f}, {2, "smokeseg.pal", 4.0f, 2.0f},
                          {3, "smoke3.pal", 2.0f, 2.0f},    {4, "smokeseg.pal", 2.0f, 1.0f}, {5, "trail.tga", 1.5f, 3.0f},
                          {6, "trail.tga", 2.0f, 4.0f},     {7, "smoke3.pal", 1.0f, 1.0f}, {8, "missFLR.tga", 1.0f, 1.0f},
                          {9, "chaff.bmp", 1.0f, 1.0f},     {10, "w_splash.TGA", 1.0f, 2.0f}, {11, "w_circle.TGA", 1.0f, 2.0f}};
    for (const Slot& s : slots) {
      Animation* a = rig.layer.LoadAnimation("", s.file, 300 + s.slot, 1.0f, 0, 1);
      ASSERT_NE(a, nullptr) << s.file;
      ASSERT_EQ(rig.layer.AssociateAnimation(a, s.slot, s.duration, s.size), 1);
    }
  }
  void place() { rig.layer.SetCamera(camera[0], camera[1], camera[2], camera[3], camera[4], camera[5]); }
  // One frame of the given step: the list is built, the view cleared and everything drawn.
  void frame(float step = 0.05f, int drawSky = 1) {
    deviceState().frameStep = step;
    place();
    rig.layer.BuildDisplayList(0, nullptr, 0, nullptr, 0, 0, 0);
    rig.layer.ClearViewport();
    rig.layer.DrawObjects(drawSky, 1);
  }
  Event& event() { return *rig.layer.event(); }
  Trails& trails() { return *rig.layer.trails(); }
  Atmosphere& atmosphere() { return *rig.layer.atmosphere(); }
  Overlay& overlay() { return *rig.layer.overlay(); }
  Terrain& terrain() { return *rig.layer.terrain(); }
  int changedPixels(std::uint16_t background) const {
    int n = 0;
    for (int y = 0; y < rig.surface.height(); ++y)
      for (int x = 0; x < rig.surface.width(); ++x) n += rig.surface.pixel(x, y) != background ? 1 : 0;
    return n;
  }
  void savePicture(const std::string& file) const {
    ASSERT_TRUE(kov::platform::writeBmp(file, kov::platform::surfaceToBmp(rig.surface)));
  }

  // Two contrails from wing tips curving across the view and a climbing missile trail with
  // its flare, one point each a frame, seen from behind and above.
  void flyContrailsAndAMissile(int frames, float step, int drawSky) {
    camera[0] = -40, camera[1] = -40, camera[2] = 105, camera[3] = 6, camera[4] = 30;
    void* left = nullptr;
    void* right = nullptr;
    void* missile = nullptr;
    for (int i = 0; i < frames; ++i) {
      const float a = float(i) * 0.03f;
      const float x = 60 * std::sin(a), y = 60 * (1 - std::cos(a)) + float(i) * 2;
      const float wx = 6 * std::cos(a), wy = -6 * std::sin(a);
      if (!left) {
        left = rig.layer.CreateTrail(6, x - wx, y - wy, 100, 0, 0, 0.01f);
        right = rig.layer.CreateTrail(6, x + wx, y + wy, 100, 0, 0, 0.01f);
        missile = rig.layer.CreateTrail(5, -30, 0, 95, 1, 0, 0.02f);
      } else {
        rig.layer.UpdateTrail(left, x - wx, y - wy, 100);
        rig.layer.UpdateTrail(right, x + wx, y + wy, 100);
        rig.layer.UpdateTrail(missile, -30 + float(i) * 0.4f, float(i) * 3, 95 + float(i) * 0.3f);
      }
      frame(step, drawSky);
    }
  }

  ObjectsLayerSettings settings;
};
