/*
 * Paints the sky background, the sun with its flare and glare, and the cloud dome with its haze,
 * reading the shared device state, settings and camera at each call. For the sun, updateSun
 * projects the position kept by setSun and stores a pixel offset from the viewport centre,
 * beginSky draws the disc, and drawSunAndFlare adds the rest once the disc has been drawn. For the
 * clouds, setFiles and loadVariant supply the texture, cut works out the height at which the dome
 * stops, and draw builds the rings down to that height. Screen-space quads share one helper that
 * switches depth testing off, so the order of the calls decides what covers what.
 */
#include "objects/layer/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "objects/layer/device_errors.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/render_state_cache.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::device3d::LitVertex;
using kov::platform::device3d::Matrix4;
using kov::platform::device3d::PrimitiveType;
using kov::platform::device3d::Result;
using kov::platform::device3d::TransformedVertex;
using kov::platform::device3d::succeeded;

// Element 0 is the sun disc that beginSky draws; the other twelve belong to drawSunAndFlare. With
// the sun 200 pixels right of the centre, position 0.5 lands 100 pixels right of it and position
// -1.5 lands 300 pixels left. The elements of frame 2 use one quarter of the texture apiece,
// chosen by their corner coordinates.
const std::array<FlareElement, 13> kFlareElements = {{
    {1.0f, 2.5f, 0, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    {0.1f, 4.0f, 1, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    {0.5f, 0.8f, 2, {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}}},
    {-0.6f, 1.7f, 2, {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}}},
    {-0.8f, 1.7f, 2, {{0.5f, 0.5f}, {1, 0.5f}, {1, 0}, {0.5f, 0}}},
    {-1.5f, 1.1f, 2, {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}}},
    {0.7f, 0.7f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {0.6f, 0.5f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {1.4f, 0.4f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-1.0f, 1.3f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-1.25f, 0.4f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-1.35f, 0.4f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-0.2f, 0.5f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
}};

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// Depth test and writes off, solid fill, and the given texture (and material).
Result screenStates(std::uint32_t texture, std::uint32_t material) {
  // The first failure stays in r and skips the remaining states. Depth testing and writes stay off
  // afterwards, so later drawing that needs them must set them again, as the cloud dome does.
  RenderStateCache& cache = renderStateCache();
  const DeviceState& s = deviceState();
  Result r = cache.setDepthTest(0);
  if (succeeded(r)) r = cache.setDepthWrites(0);
  if (succeeded(r)) r = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (succeeded(r) && !s.hardware) r = cache.setMaterial(material);
  if (succeeded(r)) r = cache.setTexture(texture);
  return r;
}

// The screen depth and reciprocal w of a point at the given camera distance.
void depthAt(float distance, float& z, float& rhw) {
  // Gives 0 at the near plane and rises towards depthScale with distance: with a near plane of 1,
  // a distance of 10 gives 0.9 * depthScale. The distance must not be zero.
  const DeviceState& s = deviceState();
  z = (1.0f - s.nearPlane / distance) * s.depthScale;
  rhw = 1.0f / distance;
}

// The corners must run round the outline, since a fan joins them all to the first vertex. The
// device is not tested here, so callers check it beforehand.
Result fan(std::span<const TransformedVertex> vertices) {
  return deviceState().device->drawPrimitive(PrimitiveType::TriangleFan, vertices);
}

// Moves each colour channel a sixteenth of the way to the target and forces full alpha. The
// division drops the remainder: from 255 towards 100 the step is -155 / 16 = -9, giving 246, and a
// difference below 16 no longer moves.
std::uint32_t towards(std::uint32_t from, std::uint32_t to) {
  std::uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int a = int(from >> shift & 0xFF), b = int(to >> shift & 0xFF);
    out |= static_cast<std::uint32_t>(std::clamp(a + (b - a) / 16, 0, 255)) << shift;
  }
  return out;
}

}  // namespace

Atmosphere::Atmosphere(const std::string& folder) : Sprite(folder) {
  if (!deviceState().device) kov::platform::traceMessage("Device not initialized.");
  // The hardware flag is read once, here, so the device state has to be filled in before
  // construction. The doubled size reaches both the drawn elements and the sun's rectangle.
  if (deviceState().hardware) _flareSize *= 2;
}

void Atmosphere::updateColours(const ObjectsLayerSettings& settings) {
  // Set before the cloud colours because the fog colour is also the horizon colour that the cloud
  // rings fade to.
  _fogColour = 0xFF000000u | (settings[ObjectsLayerSettings::kFogColour] & 0xFFFFFFu);
  _clouds.setColours(0xFF000000u | (settings[ObjectsLayerSettings::kCloudColour] & 0xFFFFFFu), _fogColour);
  const std::uint32_t sky = 0xFF000000u | (settings[ObjectsLayerSettings::kSkyColour] & 0xFFFFFFu);
  // An unchanged sky needs no repacking, but a zero pixel forces it, which covers the first call
  // even when the setting equals the initial colour.
  if (sky == _skyColour && _skyPixel) return;
  _skyColour = sky;
  const DeviceState& s = deviceState();
  const std::uint32_t r = sky >> 16 & 0xFF, g = sky >> 8 & 0xFF, b = sky & 0xFF;
  // Packs the colour for the software fill, with five or six bits of green to suit the surface.
  // For 0x4646FF that gives 0x211F with five green bits and 0x423F with six.
  _skyPixel = s.greenBits == 5 ? static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                               : static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

int Atmosphere::setSun(float x, float y, float z) {
  _sun[0] = x * -1.5e9f, _sun[1] = y * -1.5e9f, _sun[2] = z * -1.5e9f;
  // Either order of setSun and setFlareAnimation works, because attaching an animation also
  // enables the sun. Night mode is tested again in updateSun, so a later change of the setting
  // takes effect there.
  _sunEnabled = _flare != nullptr && deviceState().settings.word(ObjectsLayerSettings::kNightMode) == 0;
  _sunColour[0] = _sunColour[1] = _sunColour[2] = 255;
  return 1;
}

void Atmosphere::setFlareAnimation(Animation* animation) {
  _flare = animation;
  if (_flare) _sunEnabled = true;
}

int Atmosphere::updateSun() {
  const DeviceState& s = deviceState();
  if (!isAnimation(_flare) || !_sunEnabled || s.settings.word(ObjectsLayerSettings::kNightMode) != 0) {
    // A disabled sun returns 1 here while one out of view returns 0 below, so the result does not
    // tell whether the sun is visible; callers read _sunVisible for that.
    _sunVisible = false;
    return 1;
  }
  // Cleared for the new frame so that the flare and glare wait until beginSky has drawn the disc
  // again.
  _sunDrawn = false;
  _sunVisible = true;
  float sx, sy, depth;
  projectToScreen(_sun[0], _sun[1], _sun[2], sx, sy, depth);
  const DeviceRect& v = s.viewport;
  // Screen pixels throughout: the viewport's edges and centre are in the same pixels.
  if (!(depth >= s.nearPlane) || !std::isfinite(sx) || !std::isfinite(sy) || sy - 80 > float(v.bottom) ||
      sx - 80 > float(v.right) || sy + 80 < float(v.top) || sx + 80 < float(v.left)) {
    // The depth test is written as a negation so that a NaN depth also ends here. Rejecting
    // non-finite and distant positions first keeps the integer conversions below in range.
    _sunVisible = false;
    return 0;
  }
  // The offset is kept in whole pixels from the centre, so _cx + _dx gives back the sun's column.
  // A viewport from 0 to 640 with the sun at 500.7 gives a centre of 320 and an offset of 180.
  _cx = v.left + (v.right - v.left) / 2;
  _cy = v.top + (v.bottom - v.top) / 2;
  _dx = static_cast<int>(sx) - _cx;
  _dy = static_cast<int>(sy) - _cy;
  return 1;
}

int Atmosphere::sunRectangle(ScreenRect& rect) const {
  if (!_sunVisible || !isAnimation(_flare)) return 0;
  // The factor is a quarter of the disc's own half size, 0.5 * 2.5 = 1.25, so the rectangle spans
  // the middle quarter of the sprite each way. If the other factors multiply to 0.25, a frame 256
  // wide is drawn 80 pixels to either side, while the rectangle reaches 20. Camera roll is not
  // applied.
  const float scale = 0.3125f * _flareSize * _flare->size * deviceState().projectionScale;
  const int hw = static_cast<int>(scale * float(_flare->frameWidth));
  const int hh = static_cast<int>(scale * float(_flare->frameHeight));
  const int x = _cx + _dx, y = _cy + _dy;
  rect = {x - hw, y - hh, x + hw, y + hh};
  return 1;
}

int Atmosphere::drawElement(int i) {
  const FlareElement& e = kFlareElements[static_cast<std::size_t>(i)];
  const DeviceState& s = deviceState();
  if (!s.device || !isAnimation(_flare)) return 0;
  // An animation with fewer than three frames still works: higher frame numbers fall back to its
  // last frame, and a count of zero gives index 0.
  const int frame = std::clamp(e.frame, 0, std::max(0, _flare->frameCount - 1));
  const float ex = std::trunc(float(_dx) * e.position + float(_cx)), ey = std::trunc(float(_dy) * e.position + float(_cy));
  const float size = e.size * _flareSize * _flare->size * s.projectionScale;
  const float w = float(_flare->frameWidth), h = float(_flare->frameHeight);
  const float p0 = std::trunc(-0.5f * w * size), p1 = std::trunc(0.5f * w * size);
  const float q0 = std::trunc(-0.5f * h * size), q1 = std::trunc(0.5f * h * size);
  const float corners[4][2] = {{p0, q0}, {p1, q0}, {p1, q1}, {p0, q1}};
  const ObjectCamera& c = objectCamera();
  float z, rhw;
  depthAt(0.9f * s.farPlane, z, rhw);
  const std::uint32_t colour = 0xFF000000u | std::uint32_t(_sunColour[0]) << 16 | std::uint32_t(_sunColour[1]) << 8 | _sunColour[2];
  TransformedVertex quad[4];
  for (int k = 0; k < 4; ++k) {
    const float p = corners[k][0], q = corners[k][1];
    // Turns the corner about the element's centre by the camera roll, with screen y pointing down.
    // At a roll of 90 degrees the corner (-10, -10) goes to (-10, 10), from top left to bottom
    // left.
    quad[k] = {ex + c.cosRoll * p + c.sinRoll * q, ey - c.sinRoll * p + c.cosRoll * q, z, rhw, colour, 0xFF000000u,
               e.uv[k][0], e.uv[k][1]};
  }
  Result r = screenStates(_flare->frameTexture[static_cast<std::size_t>(frame)],
                          _flare->frameMaterial[static_cast<std::size_t>(frame)]);
  if (succeeded(r)) r = fan(quad);
  return KOV_D3D_OK(r) ? 1 : 0;
}

int Atmosphere::beginSky() {
  if (!_sunVisible) return 1;
  // Call this after updateSun, which clears _sunDrawn, and before drawSunAndFlare, which needs it
  // set. Leaving the call out for a frame therefore drops the flare and glare as well.
  drawElement(0);
  _sunDrawn = true;
  return 1;
}

int Atmosphere::glareAlpha(int dx, int dy) {
  // A zero offset has no distance to divide by and gives 0. Otherwise the glare weakens with
  // distance: 100 pixels give 50, 20 pixels give 250, and closer offsets soon reach the limit of
  // 255.
  if (dx == 0 && dy == 0) return 0;
  const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
  return std::clamp(static_cast<int>(5000.0 / d), 0, 255);
}

int Atmosphere::drawSunAndFlare() {
  const DeviceState& s = deviceState();
  if (!_sunVisible || !_sunDrawn || s.settings.word(ObjectsLayerSettings::kDaylight) == 0 || !s.hardware || !s.device)
    return 1;
  // Starts at 1 because beginSky has already drawn element 0. The results of these draws are
  // dropped; the return value reports the glare quad, which is drawn last and covers the whole
  // viewport.
  for (int i = 1; i < 13; ++i) drawElement(i);
  const std::uint32_t alpha = static_cast<std::uint32_t>(glareAlpha(_dx, _dy));
  const DeviceRect& v = s.viewport;
  float z, rhw;
  depthAt(s.nearPlane + 1, z, rhw);
  const std::uint32_t colour =
      alpha << 24 | std::uint32_t(_sunColour[0]) << 16 | std::uint32_t(_sunColour[1]) << 8 | _sunColour[2];
  const TransformedVertex quad[4] = {{float(v.left), float(v.top), z, rhw, colour, 0xFF000000u, 0, 0},
                                     {float(v.right), float(v.top), z, rhw, colour, 0xFF000000u, 0, 0},
                                     {float(v.right), float(v.bottom), z, rhw, colour, 0xFF000000u, 0, 0},
                                     {float(v.left), float(v.bottom), z, rhw, colour, 0xFF000000u, 0, 0}};
  Result r = screenStates(0, 0);
  if (succeeded(r)) r = fan(quad);
  return KOV_D3D_OK(r) ? 1 : 0;
}

// Must come before the sun and the rest of the scene, because it paints with the depth test off
// and covers what is already there.
int Atmosphere::drawSky() {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  const DeviceRect& v = s.viewport;
  if (!s.hardware) {
    const kov::platform::Rect rect{v.left, v.top, v.right, v.bottom};
    const kov::platform::SurfaceResult r = s.device->target().fill(&rect, _skyPixel);
    if (r != kov::platform::SurfaceResult::Ok) {
      KOV_REPORT_DD(r);
      return 0;
    }
    return 1;
  }
  const float z = 0.999999f, rhw = 1.0f / s.farPlane;
  const auto vertex = [&](float x, float y, std::uint32_t colour) {
    return TransformedVertex{x, y, z, rhw, colour, 0xFF000000u, 0, 0};
  };
  Result r = screenStates(0, 0);
  const ObjectCamera& c = objectCamera();
  // When the camera looks down by more than 30 degrees, a forward z below -0.5, no horizon is
  // worked out and the whole viewport takes the sky colour.
  if (succeeded(r) && c.forward.z < -std::sin(30.0f * kDegrees)) {
    const TransformedVertex quad[4] = {vertex(float(v.left), float(v.top), _skyColour),
                                       vertex(float(v.right), float(v.top), _skyColour),
                                       vertex(float(v.right), float(v.bottom), _skyColour),
                                       vertex(float(v.left), float(v.bottom), _skyColour)};
    r = fan(quad);
  } else if (succeeded(r)) {
    const float fogDistance = s.settings.floatWord(ObjectsLayerSettings::kFogDistance);
    float hx, hy, depth;
    // The horizon point is found by projecting a spot at the fog distance ahead of the camera, at
    // height -100. If it has no finite screen position, nothing is painted and the call still
    // returns 1.
    projectToScreen(c.x + fogDistance * c.forward.x, c.y + fogDistance * c.forward.y, -100.0f, hx, hy, depth);
    if (!std::isfinite(hx) || !std::isfinite(hy)) return 1;
    hx = std::clamp(hx, -1e5f, 1e5f), hy = std::clamp(hy, -1e5f, 1e5f);
    // (dx, dy) runs along the horizon and (ux, uy) at right angles to it, upwards on the screen.
    // With no roll and the horizon at (320, 240), the strips run from x = -480 to 1120: the fade
    // from fog to sky covers y = 240 up to 40, plain sky goes on to -1960, and fog fills down to
    // 2440.
    const float dx = c.cosRoll, dy = -c.sinRoll, ux = -c.sinRoll, uy = -c.cosRoll;
    const float ax = hx + 800 * dx, ay = hy + 800 * dy, bx = hx - 800 * dx, by = hy - 800 * dy;
    const TransformedVertex band[4] = {vertex(ax, ay, _fogColour), vertex(bx, by, _fogColour),
                                       vertex(bx + 200 * ux, by + 200 * uy, _skyColour),
                                       vertex(ax + 200 * ux, ay + 200 * uy, _skyColour)};
    const TransformedVertex above[4] = {vertex(bx + 2200 * ux, by + 2200 * uy, _skyColour),
                                        vertex(ax + 2200 * ux, ay + 2200 * uy, _skyColour),
                                        vertex(ax + 200 * ux, ay + 200 * uy, _skyColour),
                                        vertex(bx + 200 * ux, by + 200 * uy, _skyColour)};
    // Below the horizon line the fog colour, so that no cleared background shows between
    // the far plane's edge of the ground and the horizon.
    const TransformedVertex below[4] = {vertex(ax, ay, _fogColour), vertex(bx, by, _fogColour),
                                        vertex(bx - 2200 * ux, by - 2200 * uy, _fogColour),
                                        vertex(ax - 2200 * ux, ay - 2200 * uy, _fogColour)};
    r = fan(band);
    if (succeeded(r)) r = fan(above);
    if (succeeded(r)) r = fan(below);
  }
  return KOV_D3D_OK(r) ? 1 : 0;
}

void Atmosphere::getCloudLayer(float* p1, float* p2, float* a, float* b) {
  float ca = 0, cb = 0;
  // This also updates the cut height used by the next cloud drawing. If either point is null, the
  // height stays as it was and both results are 0.
  if (p1 && p2) _clouds.cut(p1, p2, ca, cb);
  if (a) *a = ca;
  if (b) *b = cb;
}

// The cloud layer.

bool AtmosphereClouds::active() {
  const DeviceState& s = deviceState();
  return s.device && s.hardware && s.settings.word(ObjectsLayerSettings::kCloudsOn) != 0;
}

void AtmosphereClouds::setFiles(const std::string& folder, const std::string& name, int id) {
  // The names keep the lengths the layer has always given them.
  if (!folder.empty()) _cloudFolder = folder.substr(0, 127);
  // Splits at the first dot, so "a.b.c" gives base "a" and extension "b.c". Nothing is loaded
  // until loadVariant is called.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    _cloudBase = name.substr(0, 127);
    _cloudExtension = "pal";
  } else {
    _cloudBase = name.substr(0, std::min<std::size_t>(dot, 127));
    _cloudExtension = name.substr(dot + 1, 11);
  }
  _cloudId = id;
}

void AtmosphereClouds::loadVariant(int n) {
  if (_cloudAnimation && Sprite::isAnimation(_cloudAnimation)) Sprite::removeAnimation(_cloudAnimation);
  // Cleared before loading so that an empty base name leaves no stale pointer; draw and drawHaze
  // then do nothing. With base "sky", extension "pal" and n = 3, the file asked for is
  // "sky_3.pal".
  _cloudAnimation = nullptr;
  if (_cloudBase.empty()) return;
  const std::string file = _cloudBase + "_" + std::to_string(n) + "." + _cloudExtension;
  _cloudAnimation = Sprite::LoadAnimation(_cloudFolder, file, _cloudId, 1.0f, 0, 1);
}

bool AtmosphereClouds::ringShape(int k, bool above, float& innerRadius, float& outerRadius, float& innerHeight,
                                 float& outerHeight) const {
  const DeviceState& s = deviceState();
  const float f = s.farPlane, h = s.settings.floatWord(ObjectsLayerSettings::kCloudHeight);
  // The dome's profile is an arc of a circle that starts at height h over the middle and sinks to
  // about zero at radius r. (cx, cz) is the circle's centre, rho its radius, and range the angle
  // that is shared out among the rings. With a far plane of 40000 and h = 7000, r is 29200 and the
  // fifteenth ring ends near radius 28900 at a height of about 200.
  const float r = 0.73f * f;
  const float a = std::atan2(h, r);
  const float half = std::sqrt(h * h + r * r) / 2;
  const float cx = r / 2 - f * std::sin(a), cz = h / 2 - f * std::cos(a);
  const float rho = std::sqrt(f * f + half * half);
  const float range = 2 * std::atan2(half, f);
  const float start = std::acos(std::clamp(cx / f, -1.0f, 1.0f));
  const float from = start + range * float(k - 1) / kRings, to = start + range * float(k) / kRings;
  // The first ring starts exactly at the middle so that the dome has no hole at its top. Seen from
  // above the clouds, the heights are all h and the dome becomes a flat sheet.
  innerRadius = k == 1 ? 0.0f : cx - rho * std::cos(from);
  outerRadius = cx - rho * std::cos(to);
  innerHeight = k == 1 || above ? h : cz + rho * std::sin(from);
  outerHeight = above ? h : cz + rho * std::sin(to);
  if (innerHeight < _cutHeight) return false;
  // A ring that crosses the cut height is drawn with its outer edge lifted to it, so the dome ends
  // at that height instead of sinking below.
  outerHeight = std::max(outerHeight, _cutHeight);
  return true;
}

void AtmosphereClouds::draw(bool cameraAboveClouds) {
  if (!_cloudAnimation || !Sprite::isAnimation(_cloudAnimation) || !active()) return;
  DeviceState& s = deviceState();
  const float step = s.frameStep;
  // The drift advances here, so it stands still in frames where the clouds are not drawn.
  _scrollU += step * s.windX * 15;
  _scrollV += step * s.windY * 15;
  if (!std::isfinite(_scrollU) || !std::isfinite(_scrollV)) _scrollU = _scrollV = 0;
  // The drift repeats with the texture; keeping it small keeps the float exact.
  const float period = 1.2f * s.farPlane;
  if (period > 0) _scrollU = std::fmod(_scrollU, period), _scrollV = std::fmod(_scrollV, period);
  RenderStateCache& cache = renderStateCache();
  const bool wire = s.settings.word(ObjectsLayerSettings::kWireframe) != 0;
  Result r = s.device->setTransform(kov::platform::device3d::TransformKind::World, Matrix4::identity());
  if (succeeded(r)) r = cache.setFillMode(wire ? kov::platform::device3d::kFillWireframe : kov::platform::device3d::kFillSolid);
  if (succeeded(r)) r = cache.setDepthTest(s.depthSetting);
  if (succeeded(r)) r = cache.setDepthWrites(s.depthSetting);
  if (succeeded(r)) r = cache.setTexture(_cloudAnimation->frameTexture[0]);
  if (!KOV_D3D_OK(r)) return;
  const ObjectCamera& c = objectCamera();
  // Built once and shared by all rings. The strip alternates inner and outer vertices, and the
  // final 0 and 1 repeat the first pair to close the ring.
  static const std::array<std::uint16_t, 2 * kRingSegments + 2> indices = [] {
    std::array<std::uint16_t, 2 * kRingSegments + 2> out{};
    for (int i = 0; i < 2 * kRingSegments; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
    out[2 * kRingSegments] = 0, out[2 * kRingSegments + 1] = 1;
    return out;
  }();
  std::array<LitVertex, 2 * kRingSegments> ring{};
  // Each frame fades from the ring colour overhead to the horizon colour.
  std::uint32_t colour = _ringColour;
  const float texel = 1.2f * s.farPlane;
  for (int k = 1; k <= kRings; ++k) {
    float radius[2], height[2];
    if (!ringShape(k, cameraAboveClouds, radius[0], radius[1], height[0], height[1])) break;
    for (int i = 0; i < 2 * kRingSegments; ++i) {
      const int edge = i % 2;
      // Both vertices of a pair get the same angle: i = 4 and i = 5 both give 4 / 128 of a turn,
      // or 11.25 degrees.
      const float t = float(i - edge) * 2.0f * 3.14159265f / float(2 * kRingSegments);
      const float ct = std::cos(t), st = std::sin(t);
      ring[static_cast<std::size_t>(i)] = {ct * radius[edge] - c.x, height[edge], st * radius[edge] - c.y, colour,
                                           0xFF000000u,
                                           (0.25f * float(k) * ct * radius[edge] + _scrollU - c.x) / texel,
                                           (0.25f * float(k) * st * radius[edge] + _scrollV - c.y) / texel};
    }
    r = s.device->drawIndexedPrimitive(PrimitiveType::TriangleStrip, std::span<const LitVertex>(ring),
                                       std::span<const std::uint16_t>(indices), kov::platform::device3d::kDrawWait);
    if (!KOV_D3D_OK(r)) return;
    // The steps shrink as the colours approach each other. After the fourteen steps before the
    // last ring, about 40 percent of the original difference is still left.
    colour = towards(colour, _horizonColour);
  }
}

void AtmosphereClouds::drawHaze() {
  if (!_cloudAnimation || !Sprite::isAnimation(_cloudAnimation) || !active()) return;
  const DeviceState& s = deviceState();
  const float d = std::fabs(s.settings.floatWord(ObjectsLayerSettings::kCloudHeight) - objectCamera().z);
  // Written as a negation so that a NaN distance also resets the haze. The random walk then starts
  // from zero on the next approach to the layer.
  if (!(d < 1000.0f)) {
    _hazeWalk = _hazeAlpha = 0;
    return;
  }
  _hazeWalk = std::clamp(_hazeWalk + kov::platform::randomNext() % 9 - 4, -255, 255);
  // The haze is strongest at the cloud height and thins out over 1000 units, with the walk making
  // it flicker. At a distance of 500 with the walk at -40, the alpha is -40 - 127 + 255 = 88.
  _hazeAlpha = std::clamp(_hazeWalk - static_cast<int>(d * 0.255f) + 255, 0, 255);
  if (_hazeAlpha == 0) return;
  const DeviceRect& v = s.viewport;
  const std::uint32_t colour = std::uint32_t(_hazeAlpha) << 24 | (_ringColour & 0xFFFFFFu);
  const TransformedVertex quad[4] = {{float(v.left), float(v.top), 0.01f, 1 / 30.0f, colour, 0xFF000000u, 0, 0},
                                     {float(v.right), float(v.top), 0.01f, 1 / 30.0f, colour, 0xFF000000u, 0, 0},
                                     {float(v.right), float(v.bottom), 0.01f, 1 / 30.0f, colour, 0xFF000000u, 0, 0},
                                     {float(v.left), float(v.bottom), 0.01f, 1 / 30.0f, colour, 0xFF000000u, 0, 0}};
  Result r = screenStates(0, 0);
  if (succeeded(r)) r = fan(quad);
  KOV_D3D_OK(r);
}

void AtmosphereClouds::cut(const float p1[3], const float p2[3], float& a, float& b) {
  const DeviceState& s = deviceState();
  const ObjectCamera& c = objectCamera();
  const float h = s.settings.floatWord(ObjectsLayerSettings::kCloudHeight);
  const float r = 0.73f * s.farPlane;
  // For the cut the layer is treated as a cone, h high over the camera and down to zero at
  // distance r.
  const float slope = r > 0 ? h / r : 0.0f;
  float cutAt[2] = {r, r}, lineAtR = c.z, coneAtCut = h;
  const float* points[2] = {p1, p2};
  float out[2] = {r, r};
  for (int i = 0; i < 2; ++i) {
    const float* p = points[i];
    const float dx = p[0] - c.x, dy = p[1] - c.y, dz = p[2] - c.z;
    const float horizontal = std::sqrt(dx * dx + dy * dy);
    const float rise = horizontal > 1e-3f ? dz / horizontal : 0.0f;
    // A sight line that never meets the cone (level with it, or a point straight above or
    // below) is cut at the layer's edge.
    const float denominator = rise + slope;
    // Solves c.z + rise * d = h - slope * d for the horizontal distance d. With r and h both 7300
    // the slope is 1, so a level line from a camera at 300 meets the cone at 7000.
    const float distance = horizontal > 1e-3f && std::fabs(denominator) > 1e-6f ? (h - c.z) / denominator : r;
    // A descending line meets the sinking cone beyond the layer's edge, and is cut there.
    cutAt[i] = std::isfinite(distance) && distance > 0 ? distance : r;
    const float up = h - cutAt[i] * slope - c.z;
    const float slant = std::sqrt(cutAt[i] * cutAt[i] + up * up);
    // Along the sight line's unit direction, then onto the camera's forward axis.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float forward = length > 1e-3f ? (dx * c.forward.x + dy * c.forward.y + dz * c.forward.z) / length : 1.0f;
    // Turns the distance along the sight line into depth along the view axis: 7000 at 60 degrees
    // from the forward direction becomes 3500.
    out[i] = slant * forward;
    if (i == 1) {
      lineAtR = c.z + rise * r;
      coneAtCut = h - cutAt[i] * slope;
    }
  }
  a = out[0];
  b = out[1];
  // Takes the higher of the second sight line's height at the layer's edge and the cone's height
  // where that line is cut. In the level example both are 300. ringShape reads this value, so call
  // cut before drawing the clouds.
  _cutHeight = std::max(lineAtR, coneAtCut);
}
