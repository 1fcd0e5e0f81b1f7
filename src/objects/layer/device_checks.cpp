// The device tests run once at start-up: does the colour key mask, does the device answer
// like a PowerVR card (which reads back zero), and can it draw alpha with fog.
#include <algorithm>
#include <cstring>

#include "objects/layer/device_errors.h"
#include "objects/layer/init_device.h"
#include "objects/layer/render_state_cache.h"
#include "objects/layer/sprite.h"
#include "platform/trace.h"

using kov::platform::LockedRect;
using kov::platform::SurfaceResult;

namespace {

constexpr float kQuadSide = 200.0f;
constexpr int kCyanAnimationId = 107;

// Wipes colour and depth of the main viewport, both before a test draws and after its pixel has
// been read, so no test sees the quad of the one before it.
bool clearMain() {
  DeviceState& s = deviceState();
  return kov::platform::device3d::succeeded(s.device->clear(s.mainViewport, kov::platform::device3d::kClearTarget | kov::platform::device3d::kClearZBuffer));
}

// Draws a square from pixel (0, 0) to (200, 200) through either draw call. The vertices are
// already in screen space, so no world matrix is involved, and the caller must set material,
// texture and render states beforehand. The fan 0, 1, 2, 3 gives the same two triangles in the
// indexed form as in the plain one.
kov::platform::device3d::Result drawQuad(float depth, float rhw, std::uint32_t colour, bool indexed) {
  const kov::platform::device3d::TransformedVertex quad[4] = {{0, 0, depth, rhw, colour, 0xFF000000, 0, 0},
                                          {kQuadSide, 0, depth, rhw, colour, 0xFF000000, 1, 0},
                                          {kQuadSide, kQuadSide, depth, rhw, colour, 0xFF000000, 1, 1},
                                          {0, kQuadSide, depth, rhw, colour, 0xFF000000, 0, 1}};
  kov::platform::device3d::Device3D& dev = *deviceState().device;
  if (indexed) {
    static constexpr std::uint16_t kFan[4] = {0, 1, 2, 3};
    return dev.drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleFan, std::span<const kov::platform::device3d::TransformedVertex>(quad),
                                    std::span<const std::uint16_t>(kFan), kov::platform::device3d::kDrawWait);
  }
  return dev.drawPrimitive(kov::platform::device3d::PrimitiveType::TriangleFan, std::span<const kov::platform::device3d::TransformedVertex>(quad),
                           kov::platform::device3d::kDrawWait);
}

// Ends the scene, begins the next, and reads one pixel of the 3-D surface.
bool readPixel(int x, int y, std::uint16_t& pixel, bool retryWhileDrawing) {
  // Ending the scene hands over the drawing before the surface is locked. The new scene is left
  // open for whatever the caller draws next, so callers must already be inside a scene.
  DeviceState& s = deviceState();
  s.device->endScene();
  s.device->beginScene();
  LockedRect locked;
  SurfaceResult r = s.target->lock(nullptr, &locked);
  // A busy surface is asked again at most 1000 times, without a pause, and only when the caller
  // wants it; other results end the loop at once.
  for (int tries = 0; retryWhileDrawing && r == SurfaceResult::WasStillDrawing && tries < 1000; ++tries)
    r = s.target->lock(nullptr, &locked);
  if (r != SurfaceResult::Ok) {
    if (retryWhileDrawing) kov::platform::traceMessage("Lock failed");
    KOV_REPORT_DD(r);
    return false;
  }
  // A position outside the surface still counts as a successful read and gives 0.
  pixel = 0;
  if (x < s.target->width() && y < s.target->height())
    std::memcpy(&pixel, locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch + x * 2, 2);
  s.target->unlock();
  return true;
}

// The tests copy two-byte pixels, so a surface of another depth is refused here and every test
// then returns 0 without drawing.
bool ready() {
  const DeviceState& s = deviceState();
  return s.ready && s.device && s.target && s.target->bitsPerPixel() == 16;
}

}  // namespace

// Fills the corner of the surface through a lock, draws a textured quad over it and reads pixel
// (0, 0) back; a zero there sets powerVR. A failed step also returns 0 but leaves the stored flag
// as it was.
int InitDevice::testPowerVR(kov::platform::device3d::Handle material, kov::platform::device3d::Handle texture) {
  DeviceState& s = deviceState();
  if (!ready()) return 0;
  clearMain();
  LockedRect locked;
  const SurfaceResult lr = s.target->lock(nullptr, &locked);
  if (lr != SurfaceResult::Ok) {
    KOV_REPORT_DD(lr);
    return 0;
  }
  // Bounded by the surface so that a small target is not overrun; 200 pixels make 400 bytes in
  // each row.
  const int w = std::min(200, s.target->width()), h = std::min(200, s.target->height());
  for (int y = 0; y < h; ++y) std::memset(locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch, 0x05, w * 2);
  s.target->unlock();

  RenderStateCache& cache = renderStateCache();
  kov::platform::device3d::Result r = cache.setMaterial(material);
  if (kov::platform::device3d::succeeded(r)) r = cache.setTexture(texture);
  if (kov::platform::device3d::succeeded(r)) r = s.device->setRenderState(kov::platform::device3d::RenderState::FogEnable, 0);
  if (kov::platform::device3d::succeeded(r)) r = drawQuad(0.5f, 1.0f / (2.0f * s.nearPlane), 0xFFC8C8C8, false);
  // Fog returns to its configured setting even when a step above failed; r still holds the result
  // of those steps for the check that follows.
  s.device->setRenderState(kov::platform::device3d::RenderState::FogEnable, s.settings.word(ObjectsLayerSettings::kFogOn) ? 1 : 0);
  if (!KOV_D3D_OK(r)) return 0;
  std::uint16_t pixel = 0;
  if (!readPixel(0, 0, pixel, false)) return 0;
  clearMain();
  s.powerVR = pixel == 0 ? 1 : 0;
  return s.powerVR;
}

// Returns the raw pixel found inside the quad: 0 when the key masked the texel, but also when the
// test could not run, so only a pixel really read as non-zero reports trouble.
std::uint32_t InitDevice::testColourKey(kov::platform::device3d::Handle material, kov::platform::device3d::Handle texture) {
  DeviceState& s = deviceState();
  if (!ready()) return 0;
  clearMain();
  const float distance = s.nearPlane + 0.1f;
  // The perspective depth for a point just beyond the near plane. With near 1 and far 1001 the
  // distance is 1.1 and the depth 1.001 * (1 - 1 / 1.1), about 0.091.
  const float depth = (s.farPlane / (s.farPlane - s.nearPlane)) * (1.0f - s.nearPlane / distance);
  RenderStateCache& cache = renderStateCache();
  kov::platform::device3d::Result r = cache.setMaterial(material);
  if (kov::platform::device3d::succeeded(r)) r = cache.setTexture(texture);
  if (kov::platform::device3d::succeeded(r)) r = drawQuad(depth, 1.0f / distance, 0xFFC8C8C8, true);
  if (!KOV_D3D_OK(r)) return 0;
  std::uint16_t pixel = 0;
  if (!readPixel(20, 0, pixel, false)) return 0;
  clearMain();
  return pixel;
}

// Draws an untextured white quad whose alpha is 0. If the pixel comes back white, the alpha had no
// effect and the result is 0; a different value gives 1.
int InitDevice::testAlphaWithFog() {
  DeviceState& s = deviceState();
  if (!ready()) return 0;
  clearMain();
  RenderStateCache& cache = renderStateCache();
  kov::platform::device3d::Result r = cache.setDepthTest(0);
  if (kov::platform::device3d::succeeded(r)) r = cache.setDepthWrites(0);
  if (kov::platform::device3d::succeeded(r)) r = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (kov::platform::device3d::succeeded(r)) r = cache.setMaterial(0);
  if (kov::platform::device3d::succeeded(r)) r = cache.setTexture(0);
  const float distance = 2.0f * s.nearPlane;
  // The same projection at twice the near distance, where 1 - near / distance is exactly one half.
  if (kov::platform::device3d::succeeded(r)) r = drawQuad(0.5f * s.farPlane / (s.farPlane - s.nearPlane), 1.0f / distance, 0x00FFFFFF, false);
  if (!KOV_D3D_OK(r)) return 0;
  std::uint16_t pixel = 0;
  if (!readPixel(0, 0, pixel, true)) return 0;
  clearMain();
  // White in a 16-bit pixel, with the top bit clear or set.
  s.alphaWithFog = (pixel == 0x7FFF || pixel == 0xFFFF) ? 0 : 1;
  if (pixel) kov::platform::traceFormat("AlphaChannelWithFog test=%X", pixel);
  return s.alphaWithFog;
}

// Runs the tests in a fixed order: fog is off for the two tests that use the cyan picture and on
// for the alpha test. Returns 0 only when the device is not ready; the findings themselves go to
// the device state and the trace.
int runStartUpDeviceTests(InitDevice& device) {
  DeviceState& s = deviceState();
  if (!ready()) return 0;
  device.setFog(0, kov::platform::device3d::kFogNone, 0, 10.0f);
  Animation* cyan = Sprite::LoadAnimation("", "cyan.bmp", kCyanAnimationId, 1.0f, 0, 1);
  if (cyan) {
    const int powerVR = device.testPowerVR(cyan->frameMaterial[0], cyan->frameTexture[0]);
    if (device.testColourKey(cyan->frameMaterial[0], cyan->frameTexture[0]) != 0) {
      kov::platform::traceMessage("masking bug - switch to 1555 texture format");
      // The picture is dropped and loaded again after the format switch, because the texture
      // already made keeps its old format. The second test shows whether the switch helped.
      Sprite::removeAnimation(cyan);
      cyan = nullptr;
      if (Texture::useFormat1555()) cyan = Sprite::LoadAnimation("", "cyan.bmp", kCyanAnimationId, 1.0f, 0, 1);
      if (!cyan || device.testColourKey(cyan->frameMaterial[0], cyan->frameTexture[0]) != 0)
        kov::platform::traceMessage("masking bug not solved!");
    }
    if (cyan) Sprite::removeAnimation(cyan);
    // A PowerVR test that failed counts as 0 from here on, whatever the state held before.
    s.powerVR = powerVR;
  }
  device.setFog(1, kov::platform::device3d::kFogLinear, 0xDCDCDC, 10.0f);
  if (s.powerVR) {
    kov::platform::traceMessage("PowerVR detected - no fog-alpha test");
  } else if (!device.testAlphaWithFog()) {
    kov::platform::traceMessage("device can't use alpha-channel with fog! (fog disable)");
  }
  return 1;
}
