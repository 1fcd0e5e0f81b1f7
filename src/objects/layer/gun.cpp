/*
 * Draws muzzle flashes and afterburner flames as small textured triangle lists built anew for each
 * call. The animations sit in shared statics, so a single setAnimations or setAnimation call
 * serves the static drawFire and the free function renderAfterBurn, and the destructors remove the
 * animations and empty the statics. Both drawing paths check their animation and the device first,
 * then set the render states through flameStates and submit the vertices.
 */
#include "objects/layer/gun.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "objects/layer/device_errors.h"
#include "objects/layer/render_state_cache.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::randomNext;
using kov::platform::traceMessage;

namespace {

Animation* afterBurnerFlame = nullptr;

// Two quads, each drawn with both windings.
constexpr std::uint16_t kFlashIndices[24] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2,
                                             4, 5, 6, 4, 6, 7, 4, 6, 5, 4, 7, 6};

// Twelve segments of 30 degrees need thirteen points: the last lies on the first but carries its
// own texture coordinate, so the texture can close round the ring.
constexpr int kRingPoints = 13;

// Joins the outer ring (points 0 to 12) to the inner ring (13 to 25) with two triangles per
// segment, each in both windings so the flame shows from either side. Segment 0 uses points 0, 1,
// 13 and 14; 12 segments of 12 indices make 144.
std::array<std::uint16_t, 144> flameIndices() {
  std::array<std::uint16_t, 144> indices{};
  int n = 0;
  for (int s = 0; s < 12; ++s) {
    const auto o0 = static_cast<std::uint16_t>(s), o1 = static_cast<std::uint16_t>(s + 1);
    const auto i0 = static_cast<std::uint16_t>(kRingPoints + s), i1 = static_cast<std::uint16_t>(kRingPoints + s + 1);
    for (std::uint16_t v : {o0, o1, i0, o1, i1, i0, o0, i0, o1, o1, i0, i1}) indices[n++] = v;
  }
  return indices;
}

struct AngleTable {
  float sine[kRingPoints], cosine[kRingPoints];
  AngleTable() {
    for (int i = 0; i < kRingPoints; ++i) {
      const float a = -30.0f * i * 3.14159265f / 180.0f;
      sine[i] = std::sin(a);
      cosine[i] = std::cos(a);
    }
  }
};

// Stops at the first state that fails and returns its result. Depth is tested as applySettings
// left it but not written, so a flame does not hide what is drawn after it.
kov::platform::device3d::Result flameStates(const Animation& animation) {
  RenderStateCache& cache = renderStateCache();
  kov::platform::device3d::Result r = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (kov::platform::device3d::succeeded(r)) r = cache.setDepthTest(deviceState().depthSetting);
  if (kov::platform::device3d::succeeded(r)) r = cache.setDepthWrites(0);
  if (kov::platform::device3d::succeeded(r)) r = cache.setTexture(animation.frameTexture[0]);
  return r;
}

}  // namespace

GunAnimations& gunAnimations() {
  static GunAnimations animations;
  return animations;
}

Gun::Gun(const std::string& folder) : Sprite(folder) {}

// The slots are shared between Gun objects, so destroying one empties them for the others too.
Gun::~Gun() {
  GunAnimations& g = gunAnimations();
  for (Animation* a : {g.fire, g.bullet, g.haze})
    if (isAnimation(a)) removeAnimation(a);
  g = GunAnimations{};
}

int Gun::setAnimations(Animation* fire, Animation* bullet, Animation* haze) {
  GunAnimations& g = gunAnimations();
  int ok = 1;
  // A refused handle leaves its slot as it was and turns the result to 0, while the other slots
  // are still filled.
  auto take = [&ok](Animation*& slot, Animation* a, const char* complaint) {
    if (isAnimation(a)) {
      slot = a;
    } else {
      traceMessage(complaint);
      ok = 0;
    }
  };
  take(g.fire, fire, "gunFire OLI corrupt");
  take(g.bullet, bullet, "gunBullet OLI corrupt");
  take(g.haze, haze, "gunHaze OLI corrupt");
  return ok;
}

int Gun::drawFire(float x, float y, float z, float scale) {
  const GunAnimations& g = gunAnimations();
  DeviceState& s = deviceState();
  if (!isAnimation(g.fire) || !s.device) return 0;
  const float w = 0.3f * scale;
  // A remainder of 0 to 30 gives a length of 0.85 to 1.15 times scale, so the flash flickers from
  // call to call.
  const float length = (0.85f + static_cast<float>(randomNext() % 31) * 0.01f) * scale;
  const float v0 = g.fire->vFlip ? 1.0f : 0.0f, v1 = 1.0f - v0;
  // Two quads crossing along the z axis, one lying flat in x and one upright in y, so the flash
  // has width from the side as well as from above.
  const kov::platform::device3d::LitVertex flash[8] = {
      {x - w, y, z, 0xFFFFFFFF, 0xFF000000, 0, v0},          {x + w, y, z, 0xFFFFFFFF, 0xFF000000, 1, v0},
      {x + w, y, z + length, 0xFFFFFFFF, 0xFF000000, 1, v1}, {x - w, y, z + length, 0xFFFFFFFF, 0xFF000000, 0, v1},
      {x, y - w, z, 0xFFFFFFFF, 0xFF000000, 0, v0},          {x, y + w, z, 0xFFFFFFFF, 0xFF000000, 1, v0},
      {x, y + w, z + length, 0xFFFFFFFF, 0xFF000000, 1, v1}, {x, y - w, z + length, 0xFFFFFFFF, 0xFF000000, 0, v1},
  };
  kov::platform::device3d::Result r = flameStates(*g.fire);
  if (kov::platform::device3d::succeeded(r))
    r = s.device->drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleList, std::span<const kov::platform::device3d::LitVertex>(flash),
                                       std::span<const std::uint16_t>(kFlashIndices));
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

AfterBurner::AfterBurner(const std::string& folder) : Sprite(folder) {}

AfterBurner::~AfterBurner() {
  if (isAnimation(afterBurnerFlame)) removeAnimation(afterBurnerFlame);
  afterBurnerFlame = nullptr;
}

// A refused handle leaves the earlier flame in place.
int AfterBurner::setAnimation(Animation* flame) {
  if (!isAnimation(flame)) {
    traceMessage("afterBurner OLI corrupt");
    return 0;
  }
  afterBurnerFlame = flame;
  return 1;
}

Animation* AfterBurner::flame() { return afterBurnerFlame; }

int renderAfterBurn(int throttle, float x, float y, float z, float radius, float scale) {
  Animation* flame = afterBurnerFlame;
  DeviceState& s = deviceState();
  if (!Sprite::isAnimation(flame) || !s.device) {
    traceMessage("renderAfterBurn AfterBurn not valid");
    return 0;
  }
  throttle = std::clamp(throttle, 0, 100);
  // Up to 74 there is no flame to draw, which counts as success.
  if (throttle <= 74) return 1;
  // Throttle 75 to 99 gives stage 0; at 100 the product 25 * 0.04f rounds to 1 in single precision
  // and gives stage 1.
  const int stage = static_cast<int>((throttle - 75) * 0.04f);
  static const AngleTable angles;
  static const std::array<std::uint16_t, 144> indices = flameIndices();
  const bool hardware = s.hardware != 0;
  // Hardware draws two nested flames, of 0.7 and 1.0 times the radius; software draws just the
  // full-sized one.
  const int firstLayer = hardware ? 2 : 3;
  const float jitter = static_cast<float>(randomNext() % 21 - 10) * 0.01f;
  float r = hardware ? radius * 0.7f : radius;
  kov::platform::device3d::Result result = flameStates(*flame);
  for (int layer = firstLayer; layer <= 3 && kov::platform::device3d::succeeded(result); ++layer, r += 0.3f * radius) {
    // The flame runs towards negative z. With stage 1, scale 1, no jitter and layer 3 it is 3.5 +
    // 4.5 = 8 units long; at stage 0 only the 4.5 remains, whatever the scale.
    const float farEnd = z - ((3.5f + jitter) * stage * scale + 1.5f * layer);
    kov::platform::device3d::LitVertex ring[2 * kRingPoints];
    float u = static_cast<float>(randomNext()) / 32767.0f;
    const float vOuter = flame->vFlip ? 0.0f : 0.9999f, vInner = flame->vFlip ? 0.9999f : 0.0f;
    // Twelve steps of 1/12 carry the texture exactly once round the ring from its random start.
    for (int i = 0; i < kRingPoints; ++i, u += 1.0f / 12.0f) {
      const float c = angles.cosine[i], sn = angles.sine[i];
      ring[i] = {x + r * c, y + r * sn, z, 0xFFFFFFFF, 0xFF000000, u, vOuter};
      ring[kRingPoints + i] = {x + r * (0.25f + jitter) * c, y + r * (0.25f + jitter) * sn, farEnd, 0xFFFFFFFF,
                               0xFF000000, u, vInner};
    }
    result = s.device->drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleList, std::span<const kov::platform::device3d::LitVertex>(ring),
                                            std::span<const std::uint16_t>(indices));
  }
  if (!kov::platform::device3d::succeeded(result)) {
    traceMessage("afterburner DrawIndexedPrimitive failed");
    KOV_REPORT_D3D(result);
    return 0;
  }
  return 1;
}
