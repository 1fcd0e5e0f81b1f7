// Device set-up and render settings of the object layer.
#include <gtest/gtest.h>

#include "objects/layer/init_device.h"
#include "objects/layer_fixture.h"

namespace {

using kov::platform::PixelFormat;

// The other profile fields keep their defaults, so profiles made here differ only in memory size
// and in whether hardware is reported.
kov::platform::device3d::DeviceProfile withMemory(std::uint32_t bytes, bool hardware = true) {
  kov::platform::device3d::DeviceProfile p;
  p.localVideoMemory = bytes;
  p.reportHardware = hardware;
  return p;
}

// Each row starts a new device and reads the choice back through getDeviceInfo. Small memory or
// loadEmulation leads to software. The fourth row sets both and still expects hardware, so a
// separate device overrides either one. The last row shows that ample memory does not help a
// device that reports no hardware.
TEST(InitDevice, DeviceChoiceFollowsVideoMemoryAndSeparateDevice) {
  struct Row {
    const char* what;
    kov::platform::device3d::DeviceProfile profile;
    int loadEmulation, separateDevice;
    int hardware;
  };
  const Row rows[] = {
      {"ample memory takes the hardware device", withMemory(32u << 20), 0, 0, 1},
      {"loadEmulation asks for software", withMemory(32u << 20), 1, 0, 0},
      {"2,000,000 bytes: software only", withMemory(2000000), 0, 0, 0},
      {"2,000,000 bytes, separate device: hardware allowed", withMemory(2000000), 1, 1, 1},
      {"a device that reports software only", withMemory(32u << 20, false), 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fixture per row is needed because the device state is global and startUp refuses a device
    // that is already ready.
    LayerFixture f(row.profile);
    ASSERT_TRUE(f.start(row.loadEmulation, row.separateDevice));
    DeviceInfo info;
    ASSERT_EQ(f.device->getDeviceInfo(info), 1);
    EXPECT_EQ(info.hardware, row.hardware);
    EXPECT_EQ(info.agp, 1);
    EXPECT_EQ(info.totalVideoMemory, row.profile.localVideoMemory);
  }
}

TEST(InitDevice, SurfaceLayoutAndRefusals) {
  LayerFixture f({}, 64, 48, PixelFormat::RGB555);
  DeviceInfo info;
  EXPECT_EQ(f.device->getDeviceInfo(info), 0);  // not ready yet
  ASSERT_TRUE(f.start());
  const DeviceState& s = deviceState();
  EXPECT_EQ(s.redBits, 5);
  EXPECT_EQ(s.greenBits, 5);
  EXPECT_EQ(s.blueBits, 5);
  EXPECT_EQ(s.viewport.right, 64);
  EXPECT_EQ(f.device->startUp(&f.display, &f.surface, 0, 0), 0);  // already ready
  // Rectangles are left, top, right, bottom, the last two exclusive: 65 is one past the 64-pixel
  // surface and -1 lies before it. A refused rectangle leaves the old viewport in force, so the
  // right edge stays 64.
  EXPECT_EQ(f.device->setViewport({0, 0, 65, 48}), 0);
  EXPECT_EQ(f.device->setViewport({-1, 0, 32, 48}), 0);
  EXPECT_EQ(deviceState().viewport.right, 64);
  EXPECT_EQ(f.device->setViewport({8, 4, 40, 44}), 1);
  kov::platform::device3d::ViewportData vp;
  s.device->getViewport(s.mainViewport, vp);
  EXPECT_EQ(vp.x, 8);
  EXPECT_EQ(vp.width, 32);
  // The width is 40 - 8 = 32, and the scale is half the width, 16.
  EXPECT_FLOAT_EQ(vp.scaleX, 16.0f);
}

TEST(InitDevice, FrameTimeLightAndClipPlanes) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  DeviceState& s = deviceState();
  // Times are in milliseconds and frameStep is the seconds between two calls, so the first call
  // only sets the starting point: (1040 - 1000) / 1000 = 0.04.
  f.device->setFrameTime(1000);
  f.device->setFrameTime(1040);
  EXPECT_FLOAT_EQ(s.frameStep, 0.04f);
  // An overlong gap is not handed on as a 250 s step; the step falls back to 0.001 s.
  f.device->setFrameTime(1040 + 250000);  // a pause of 250 s
  EXPECT_FLOAT_EQ(s.frameStep, 0.001f);
  f.device->setFrameTime(5);  // the timer wrapped: the unsigned difference is huge
  EXPECT_FLOAT_EQ(s.frameStep, 0.001f);

  // The stored direction swaps axes: its y is the given z (-0.5) and its z is the negated given y
  // (-1). It is not scaled to unit length.
  ASSERT_EQ(f.device->setLight(0.0f, 1.0f, -0.5f, 1.0f, 0.5f, 0.25f, 0.6f), 1);
  EXPECT_FLOAT_EQ(s.lightDirection.x, -0.0f);
  EXPECT_FLOAT_EQ(s.lightDirection.y, -0.5f);
  EXPECT_FLOAT_EQ(s.lightDirection.z, -1.0f);
  // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.25 * 255 = 63.75 gives 3F.
  EXPECT_EQ(s.lightColour, 0xFFFF7F3Fu);
  // The ambient word is the colour times the last argument: red 0.6 * 255 = 153 (99), green 0.3 *
  // 255 = 76.5 (4C), blue 0.15 * 255 = 38.25 (26). Its alpha byte carries the 0.6 too.
  EXPECT_EQ(s.device->lightStateWord(kov::platform::device3d::LightState::Ambient), 0x99994C26u);
  // Out-of-range colours stay inside their bytes.
  ASSERT_EQ(f.device->setLight(1, 0, 0, 3.0f, -1.0f, 0.5f, 2.0f), 1);
  // Blue is 0.5 * 2.0 = 1.0, hence FF; cutting the factor 2.0 to 1 before multiplying would give
  // 7F. Green is negative and ends at 0.
  EXPECT_EQ(s.device->lightStateWord(kov::platform::device3d::LightState::Ambient), 0xFFFF00FFu);

  f.device->setClipPlanes(22000.0f, 4.0f);
  // The far plane was given first, and the scale is far / (far - near) = 22000 / (22000 - 4).
  EXPECT_FLOAT_EQ(s.depthScale, 22000.0f / 21996.0f);
  f.device->setClipPlanes(4.0f, 4.0f);  // would divide by zero: ignored
  EXPECT_FLOAT_EQ(s.farPlane, 22000.0f);
}

// The first block feeds out-of-range words to a default device: 7 comes back as 3 and -2 as 0. The
// second checks what a software-only device takes away.
TEST(InitDevice, SettingsAreCheckedClampedAndApplied) {
  {
    LayerFixture f;
    ASSERT_TRUE(f.start());
    ObjectsLayerSettings settings;
    settings.setWord(ObjectsLayerSettings::kLevelOfDetail, 7);
    settings.setWord(ObjectsLayerSettings::kDeviceLevel, -2);
    settings.setWord(ObjectsLayerSettings::kTextureFiltering, 0);
    settings.setWord(ObjectsLayerSettings::kFogOn, 1);
    settings.setFloatWord(ObjectsLayerSettings::kFogValue, 10.0f);
    settings.setFloatWord(ObjectsLayerSettings::kWindDirection, 90.0f);
    settings.setFloatWord(ObjectsLayerSettings::kWindSpeed, 6.0f);
    ASSERT_EQ(f.device->applySettings(settings), 1);
    const DeviceState& s = deviceState();
    EXPECT_EQ(s.settings.word(ObjectsLayerSettings::kLevelOfDetail), 3);
    EXPECT_EQ(s.settings.word(ObjectsLayerSettings::kDeviceLevel), 0);
    EXPECT_EQ(s.lodLowThreshold, 25);
    EXPECT_EQ(s.lodMediumThreshold, 40);
    // A direction of 90 degrees puts the whole speed on x. The tolerance allows for the float
    // cosine of 90 degrees not being exactly zero.
    EXPECT_NEAR(s.windX, 6.0f, 1e-4);
    EXPECT_NEAR(s.windY, 0.0f, 1e-4);
    EXPECT_EQ(s.device->renderState(kov::platform::device3d::RenderState::TextureMag), kov::platform::device3d::kFilterNearest);
    EXPECT_EQ(s.device->renderState(kov::platform::device3d::RenderState::FogEnable), 1u);
    EXPECT_FLOAT_EQ(s.device->lightStateFloat(kov::platform::device3d::LightState::FogEnd), 3000.0f);
  }
  {
    LayerFixture f(withMemory(32u << 20, false));
    ASSERT_TRUE(f.start());
    ObjectsLayerSettings settings;
    // Each word is set to 1 first, so a 0 afterwards shows that applySettings cleared it. Smooth
    // shading must survive.
    for (int w : {3, 4, 6, 10, 11, 12, 13, 19}) settings.setWord(w, 1);
    settings.setWord(ObjectsLayerSettings::kSmoothShading, 1);
    ASSERT_EQ(f.device->applySettings(settings), 1);
    for (int w : {3, 4, 6, 10, 11, 12, 13, 19}) EXPECT_EQ(deviceState().settings.word(w), 0) << "word " << w;
    EXPECT_EQ(deviceState().settings.word(ObjectsLayerSettings::kSmoothShading), 1);
    EXPECT_EQ(deviceState().device->renderState(kov::platform::device3d::RenderState::FogEnable), 0u);
  }
}

TEST(InitDevice, AttachingAnotherSurfaceKeepsTheTextures) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  kov::platform::device3d::Handle texture = 0;
  ASSERT_EQ(deviceState().device->createTexture(kov::platform::Surface::create(4, 4, PixelFormat::RGB565), texture),
            kov::platform::device3d::Result::Ok);
  kov::platform::Surface bigger(320, 200, PixelFormat::RGB565, true);
  // The fixture's surface is 256 by 256, so the new sizes show that z-buffer and viewport follow
  // the target. The device itself must stay, since the texture handle belongs to it.
  ASSERT_EQ(f.device->attachSurface(&bigger), 1);
  EXPECT_TRUE(deviceState().device->isTexture(texture));
  EXPECT_EQ(&deviceState().device->target(), &bigger);
  EXPECT_EQ(deviceState().zbuffer->width(), 320);
  kov::platform::device3d::ViewportData vp;
  ASSERT_EQ(deviceState().device->getViewport(deviceState().mainViewport, vp), kov::platform::device3d::Result::Ok);
  EXPECT_EQ(vp.width, 320);
  EXPECT_EQ(vp.height, 200);
}

TEST(InitDevice, LostSurfacesAreNoticed) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  EXPECT_EQ(f.device->checkSurfaces(), 1);
  deviceState().zbuffer->setLost(true);
  EXPECT_EQ(f.device->checkSurfaces(), 0);
  // The z-buffer is restored first, so the next failure can come only from the surface.
  deviceState().zbuffer->setLost(false);
  f.surface.markLost();
  EXPECT_EQ(f.device->checkSurfaces(), 0);
}

TEST(InitDevice, ReferencesKeepTheDeviceUntilTheLast) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  {
    // The second object shares the global state and only raises the count; its end must not shut
    // down the device the fixture still uses.
    InitDevice second(0);
    EXPECT_EQ(deviceState().referenceCount, 2);
  }
  EXPECT_TRUE(deviceState().ready);
  f.device.reset();
  EXPECT_FALSE(deviceState().ready);
  EXPECT_EQ(deviceState().device, nullptr);
}

}  // namespace
