/*
 * Draws flat coloured shapes over the finished view and keeps the two levels that decide the
 * black-out and red-out. updateBlackout moves both levels by the load and the frame step, then
 * picks nothing, a red rectangle, a black rectangle with the tunnel, or plain black. It selects
 * the second viewport around that drawing and puts the main one back afterwards. Device calls are
 * chained on one result, so the first failure skips the later drawing steps while the clean-up
 * still runs.
 */
#include "objects/layer/overlay.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "objects/layer/device_errors.h"
#include "objects/layer/render_state_cache.h"
#include "platform/trace.h"

using kov::platform::device3d::PrimitiveType;
using kov::platform::device3d::Result;
using kov::platform::device3d::TransformedVertex;
using kov::platform::device3d::succeeded;

namespace {

// Depth test and writes are off so the shape covers whatever depths the scene left and leaves none
// of its own. With texture 0 no picture left from earlier drawing shows in it.
Result overlayStates() {
  RenderStateCache& cache = renderStateCache();
  Result r = cache.setDepthTest(0);
  if (succeeded(r)) r = cache.setDepthWrites(0);
  if (succeeded(r)) r = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (succeeded(r)) r = cache.setTexture(0);
  return r;
}

Result useViewport(bool second) {
  const DeviceState& s = deviceState();
  return s.device->setCurrentViewport(second ? s.secondViewport : s.mainViewport);
}

}  // namespace

Overlay::Overlay(const std::string& folder) : Sprite(folder) {
  for (int i = 0; i < kRingEntries; ++i) {
    const float a = float(i) * 15.0f * 3.14159265f / 180.0f;
    _ring[static_cast<std::size_t>(2 * i)] = std::sin(a);
    _ring[static_cast<std::size_t>(2 * i + 1)] = std::cos(a);
  }
  std::size_t n = 0;
  // The strip joins vertex 2i on the outer circle to 2i + 1 on the inner one and ends on the first
  // pair to close the ring. That makes 2 + 48 + 2 = 52 indices, the exact size of _ringIndices, so
  // a change of kRingEntries must change that array too.
  _ringIndices[n++] = 0, _ringIndices[n++] = 1;
  for (int i = 0; i < kRingEntries; ++i) {
    _ringIndices[n++] = static_cast<std::uint16_t>(2 * i + 1);
    _ringIndices[n++] = static_cast<std::uint16_t>(2 * i);
  }
  _ringIndices[n++] = 1, _ringIndices[n++] = 0;
  DeviceState& s = deviceState();
  if (!s.device) {
    kov::platform::traceMessage("Device not initialized.");
    return;
  }
  kov::platform::device3d::MaterialData black;
  black.diffuse = black.ambient = {0, 0, 0, 1};
  black.rampSize = 1;
  if (succeeded(s.device->createMaterial(_blackMaterial))) s.device->setMaterial(_blackMaterial, black);
}

Overlay::~Overlay() {
  if (_blackMaterial && deviceState().device) deviceState().device->releaseMaterial(_blackMaterial);
}

int Overlay::drawRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha, int secondView) {
  DeviceState& s = deviceState();
  if (!s.device || !rect) return 0;
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255), alpha = std::clamp(alpha, 0, 255);
  Result res = Result::Ok;
  if (secondView) res = useViewport(true);
  kov::platform::device3d::Handle material = 0;
  // Without hardware the colour also goes into a material made for this one call.
  if (succeeded(res) && !s.hardware) {
    kov::platform::device3d::MaterialData data;
    data.diffuse = data.ambient = {r / 255.0f, g / 255.0f, b / 255.0f, alpha / 255.0f};
    data.rampSize = 1;
    res = s.device->createMaterial(material);
    if (succeeded(res)) res = s.device->setMaterial(material, data);
    if (succeeded(res)) res = renderStateCache().setMaterial(material);
  }
  // Both values stand for a depth of twice the near plane: 1 - near / (2 * near) = 0.5.
  const float z = 0.5f * s.depthScale, rhw = 1.0f / (2.0f * s.nearPlane);
  const std::uint32_t colour = kov::platform::device3d::makeColour(std::uint32_t(alpha), std::uint32_t(r),
                                                                   std::uint32_t(g), std::uint32_t(b));
  const float left = float(rect->left), top = float(rect->top), right = float(rect->right), bottom = float(rect->bottom);
  const TransformedVertex quad[4] = {{left, top, z, rhw, colour, 0xFF000000u, 0, 0},
                                     {right, top, z, rhw, colour, 0xFF000000u, 0, 0},
                                     {right, bottom, z, rhw, colour, 0xFF000000u, 0, 0},
                                     {left, bottom, z, rhw, colour, 0xFF000000u, 0, 0}};
  if (succeeded(res)) res = overlayStates();
  if (succeeded(res)) res = s.device->drawPrimitive(PrimitiveType::TriangleFan, std::span<const TransformedVertex>(quad));
  if (material) {
    // The cache leaves the material before its release, so it does not go on naming a dead handle.
    renderStateCache().setMaterial(0);
    s.device->releaseMaterial(material);
  }
  // The main viewport comes back even after a failed draw, and the first error is the one
  // reported.
  if (secondView) {
    const Result back = useViewport(false);
    if (succeeded(res)) res = back;
  }
  return KOV_D3D_OK(res) ? 1 : 0;
}

int Overlay::drawTunnel(float b) {
  DeviceState& s = deviceState();
  const float width = float(s.surfaceWidth), height = float(s.surfaceHeight);
  const float cx = width / 2, cy = height / 2;
  // On a 640 by 480 surface the corners lie 400 pixels from the centre; b = 0.75 gives an inner
  // radius of 320 and alpha 206, so the corners darken first.
  float radius = (2 - 2 * b) * width;
  int a = std::min(static_cast<int>(275 * b), 275);
  Result res = overlayStates();
  _tunnelPasses = 0;
  std::array<TransformedVertex, 2 * kRingEntries> ring{};
  // Every pass starts at the same outer circle, but its hole is 3 pixels smaller and its alpha 20
  // lower than the last, which softens the edge. A negative radius ends the loop early.
  for (int pass = 0; pass < 7 && radius >= 0 && succeeded(res); ++pass) {
    const std::uint32_t colour = static_cast<std::uint32_t>(std::clamp(a, 0, 255)) << 24;
    for (int i = 0; i < kRingEntries; ++i) {
      const float sn = _ring[static_cast<std::size_t>(2 * i)], cs = _ring[static_cast<std::size_t>(2 * i + 1)];
      const float z = (1 - s.nearPlane * 0.0002f) * s.depthScale;
      ring[static_cast<std::size_t>(2 * i)] = {cx + width * sn, cy - width * cs, z, 0.0002f, colour, 0xFF000000u, 0, 0};
      ring[static_cast<std::size_t>(2 * i + 1)] = {cx + radius * sn, cy - radius * cs, z, 0.0002f, colour, 0xFF000000u, 0, 0};
    }
    res = s.device->drawIndexedPrimitive(PrimitiveType::TriangleStrip, std::span<const TransformedVertex>(ring),
                                         std::span<const std::uint16_t>(_ringIndices));
    ++_tunnelPasses;
    radius -= 3.0f;
    a -= 20;
  }
  return KOV_D3D_OK(res) ? 1 : 0;
}

int Overlay::updateBlackout(float v, int enabled) {
  DeviceState& s = deviceState();
  if (!s.hardware || !s.device) return 0;
  // A NaN would pass through min, max and clamp and stay in both levels for good.
  if (!std::isfinite(v)) v = 0;
  const float dt = s.frameStep;
  // Gain and decay compete: _black rises only for loads above about 5.8 (2.5 / 0.43), and _red
  // falls only for loads below -1.25 (0.25 / 0.2).
  _black = std::min(_black + v * dt * 0.43f, 24.0f);
  _red = std::clamp(std::min(_red + v * dt * 0.2f, 0.0f), -3.0f, 0.0f);
  _black = std::max(_black - dt * 2.5f, 0.0f);
  if (_red < 0) _red = std::min(_red + dt * 0.25f, 0.0f);
  // Drawing starts well after the levels do: _black 15 gives b = 0 and 23 gives 1, while _red -1
  // gives r = 0 and -3 gives -1.
  const float b = (_black - 15) * 0.125f;
  const float r = _red < 0 ? (_red + 1) * 0.5f : 0.0f;
  _tunnelPasses = 0;
  // The levels have already moved by now, so they stay current while drawing is disabled.
  if (!enabled) return 0;
  const kov::platform::Rect whole{0, 0, s.surfaceWidth, s.surfaceHeight};
  if (b < 0.01f) {
    if (r > 0.01f) return 0;
    // _red = -2 gives r = -0.5 and alpha 127. This branch is reached only while the black-out is
    // too weak to draw.
    const int alpha = std::min(static_cast<int>(-255 * r), 255);
    if (alpha < 1) return 0;
    if (!KOV_D3D_OK(useViewport(true))) return 0;
    const int drawn = drawRect(&whole, 127, 0, 0, alpha);
    return KOV_D3D_OK(useViewport(false)) && drawn ? 1 : 0;
  }
  if (!KOV_D3D_OK(useViewport(true))) return 0;
  int drawn;
  if (b > 0.95f) {
    drawn = drawRect(&whole, 0, 0, 0, 255);
  } else {
    const int a = std::min(static_cast<int>(275 * b), 275);
    drawn = drawRect(&whole, 0, 0, 0, std::min(a, 255));
    if (drawn) drawn = drawTunnel(b);
  }
  return KOV_D3D_OK(useViewport(false)) && drawn ? 1 : 0;
}
