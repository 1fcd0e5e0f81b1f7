/*
 * Draws the ground as one textured triangle fan that covers just the part of the plane z = 0 the
 * camera sees. updateFootprint sends rays through the viewport corners and stores the outline in
 * one static footprint shared by all Terrain objects, and draw turns that outline into vertices
 * and indices. The footprint has to be recomputed after the camera or the viewport changes,
 * because draw uses whatever was stored last. loadBitmaps must have succeeded before draw puts
 * anything on the screen, and its tiles stay until the next load or the destructor releases them.
 */
#include "objects/layer/terrain_ground.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "objects/layer/device_errors.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/render_state_cache.h"
#include "platform/trace.h"

using kov::platform::Surface;
using kov::platform::traceFormat;
using kov::platform::traceMessage;
using kov::platform::device3d::LitVertex;
using kov::platform::device3d::Result;
using kov::platform::device3d::succeeded;

namespace {

GroundFootprint& footprintState() {
  static GroundFootprint f;
  return f;
}

// x and y are world coordinates and mean something only while hit is true.
struct Hit {
  bool hit = false;
  double x = 0, y = 0;
};

// Where the ray through a pixel meets the plane z = height in front of the camera, within
// the far plane (a ray grazing the horizon would meet it at no sensible distance).
Hit cutPlane(float px, float py, float height) {
  const ObjectCamera& c = objectCamera();
  const DeviceState& s = deviceState();
  // Both axes are divided by this one width-based scale, so pixels count as square. With a
  // viewport 640 wide and a factor of 1, a pixel 320 right of the centre gives a = 0.5.
  const float scale = float(s.viewport.right - s.viewport.left) * s.projectionScaleFactor;
  Hit h;
  if (!(scale > 0)) return h;
  const float centreX = (s.viewport.left + s.viewport.right) * 0.5f, centreY = (s.viewport.top + s.viewport.bottom) * 0.5f;
  const float a = (px - centreX) / scale, b = (centreY - py) / scale;
  const double rx = c.forward.x + a * c.right.x + b * c.up.x, ry = c.forward.y + a * c.right.y + b * c.up.y,
               rz = c.forward.z + a * c.right.z + b * c.up.z;
  if (std::fabs(rz) < 1e-12) {
    traceMessage("Suspicious terrain mesurment");
    return h;
  }
  // The ray is measured in multiples of its direction. From a camera at z = 100 to height 0, rz =
  // -0.5 gives t = 200, while an upward ray with rz = 0.5 gives -200 and is rejected as lying
  // behind the camera.
  const double t = (double(height) - c.z) / rz;
  if (!(t > 0)) return h;
  const double x = rx * t, y = ry * t;
  if (x * x + y * y > double(s.farPlane) * s.farPlane) return h;
  h.hit = true;
  h.x = c.x + x, h.y = c.y + y;
  return h;
}

// The last point along the side from a (hit) to b (miss) whose ray still meets the plane.
Hit horizonOnSide(const float a[2], const float b[2], float height) {
  Hit best = cutPlane(a[0], a[1], height);
  float lo = 0, hi = 1;
  // Bisection: lo stays on the side that hits and hi on the side that misses. Twenty halvings
  // narrow a side of 1000 pixels to under a thousandth of a pixel.
  for (int i = 0; i < 20; ++i) {
    const float mid = (lo + hi) / 2;
    const Hit h = cutPlane(a[0] + (b[0] - a[0]) * mid, a[1] + (b[1] - a[1]) * mid, height);
    if (h.hit) best = h, lo = mid;
    else hi = mid;
  }
  return best;
}

}  // namespace

const GroundFootprint& Terrain::footprint() { return footprintState(); }

Terrain::Terrain(const std::string& folder) : Texture(folder) {}

// Runs before the base destructor, so the tiles leave the texture list before the last Texture
// object reports the remaining records as leaks.
Terrain::~Terrain() { releaseTiles(); }

void Terrain::releaseTiles() {
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  for (TerrainTile& t : _levels) {
    // A borrowed level holds copies of another level's handles. Releasing those too would free the
    // same texture and material twice, so it is only cleared.
    if (t.owned) {
      if (t.material && device) device->releaseMaterial(t.material);
      // A registered texture goes back through the texture module, which counts its users; one
      // without a record is known to this tile alone and is released on the device directly.
      if (t.texture && t.record) Texture::releaseByImmediateHandle(t.texture);
      else if (t.texture && device) device->releaseTexture(t.texture);
    }
    t = TerrainTile{};
  }
  renderStateCache().forgetTextureAndMaterial();
  _bitmapLoaded = 0;
}

int Terrain::setColour(int r, int g, int b) {
  // Packs opaque ARGB after clamping, so no channel can carry into its neighbour: 220, 220, 220
  // gives 0xFFDCDCDC, the default colour.
  _groundColour = 0xFF000000u + static_cast<std::uint32_t>(std::clamp(r, 0, 255)) * 65536u +
                  static_cast<std::uint32_t>(std::clamp(g, 0, 255)) * 256u + static_cast<std::uint32_t>(std::clamp(b, 0, 255));
  return 1;
}

int Terrain::loadBitmaps(const std::string& fileName) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  // The old tiles go before the new file is opened, so a load that fails leaves the terrain with
  // no bitmap and draw does nothing.
  releaseTiles();
  std::string path = textureState().folder + fileName;
  int width = 0, height = 0, hasAlpha = 0;
  std::shared_ptr<Surface> bitmap = loadImageSurface(path, width, height, hasAlpha);
  if (!bitmap) return 0;
  if (bitmap->width() != bitmap->height()) {
    traceFormat("Terrain texture %s must be square.", fileName.c_str());
    return 0;
  }
  // Images loaded with alpha run the other way in v; draw reads this flag when it computes texture
  // coordinates.
  _yMirror = hasAlpha;
  _levelCount = kLevels;
  _tilesPerSide = 1;
  // The size of the loaded surface, which shrink mode has already halved. A surface of 1024 gives
  // levels of 1024, 512, 256 and 128.
  const int size = bitmap->width();
  // Goes from the smallest level to the largest, so that a level that fails finds the next smaller
  // one already filled in and can borrow it.
  for (int level = kLevels - 1; level >= 0; --level) {
    TerrainTile& tile = _levels[static_cast<std::size_t>(level)];
    const int side = std::max(1, size >> level);
    std::shared_ptr<Surface> scaled = Surface::create(side, side, bitmap->format(), false);
    bool made = false;
    if (scaled) {
      scaled->palette() = bitmap->palette();
      if (bitmap->colorKey()) scaled->setColorKey(*bitmap->colorKey());
      made = scaled->blit(nullptr, *bitmap, nullptr) == kov::platform::SurfaceResult::Ok;
    }
    std::shared_ptr<Surface> texture = made ? copyOfSurface(*scaled, s.hardware != 0) : nullptr;
    kov::platform::device3d::Handle handle = 0;
    made = texture && succeeded(s.device->createTexture(texture, handle));
    if (!made) {
      if (level + 1 < kLevels) {
        tile = _levels[static_cast<std::size_t>(level + 1)];
        tile.owned = false;
      }
      continue;
    }
    kov::platform::device3d::MaterialData material;
    material.diffuse = material.ambient = {1, 1, 1, 1};
    material.emissive = {0.1f, 0.1f, 0.1f, 0};
    material.power = 15.0f;
    material.texture = handle;
    material.rampSize = 8;
    Result r = s.device->createMaterial(tile.material);
    if (succeeded(r)) r = s.device->setMaterial(tile.material, material);
    if (!KOV_D3D_OK(r)) {
      // The tile is cleared after its own handles are released, so that releaseTiles frees the
      // smaller levels without touching these again.
      s.device->releaseTexture(handle);
      if (tile.material) s.device->releaseMaterial(tile.material);
      tile = TerrainTile{};
      releaseTiles();
      return 0;
    }
    char name[300];
    // Level 2 of ground.bmp is named ground.bmp_200mipmap. Cutting the file name to 255 characters
    // keeps the whole within the buffer.
    std::snprintf(name, sizeof name, "%s_%d%d%dmipmap", fileName.substr(0, 255).c_str(), level, 0, 0);
    const std::uint32_t id = Texture::freeRandomHandle();
    if (Texture::findByName(name)) traceFormat("Texture %s is already in list", name);
    if (id && Texture::registerTexture(id, name, texture, handle, 0)) {
      tile.record = id;
    } else {
      // Kept by the tile alone; released with it.
      tile.record = 0;
    }
    tile.texture = handle;
    tile.owned = true;
    textureState().textureMemory += static_cast<long>(side) * side * 2;
  }
  // Level 0 is empty only if no level could be made, because failures pass the borrowed tile
  // upwards.
  _bitmapLoaded = _levels[0].texture ? 1 : 0;
  return _bitmapLoaded;
}

void Terrain::updateFootprint() {
  GroundFootprint& f = footprintState();
  const ObjectCamera& c = objectCamera();
  const DeviceState& s = deviceState();
  f = GroundFootprint{};
  f.height = 0;
  // With the camera practically in the plane the ground is seen edge on, so the footprint stays
  // invalid and draw skips it.
  if (std::fabs(c.z - f.height) < 0.01f) return;
  // Two pixels of margin on each side keep the polygon's edge outside the visible picture.
  const float l = float(s.viewport.left) - 2, t = float(s.viewport.top) - 2, r = float(s.viewport.right) + 2,
              b = float(s.viewport.bottom) + 2;
  const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
  Hit hits[4];
  for (int i = 0; i < 4; ++i) hits[i] = cutPlane(corners[i][0], corners[i][1], f.height);
  // Walks the sides in order, so the points come out in sequence round the outline, as the fan
  // needs. With the horizon across the picture, the top corners miss and the order is right
  // horizon, bottom right, bottom left, left horizon.
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    if (hits[i].hit && f.count < GroundFootprint::kMaxPoints)
      f.points[static_cast<std::size_t>(f.count++)] = {hits[i].x, hits[i].y};
    if (hits[i].hit == hits[j].hit) continue;
    // From the hit corner towards the other, starting 3 pixels inside the corner.
    const int from = hits[i].hit ? i : j, to = hits[i].hit ? j : i;
    const float dx = corners[to][0] - corners[from][0], dy = corners[to][1] - corners[from][1];
    const float length = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
    const float start[2] = {corners[from][0] + 3 * dx / length, corners[from][1] + 3 * dy / length};
    const Hit h = horizonOnSide(start, corners[to], f.height);
    // If the horizon lies within 3 pixels of the corner, the start itself may miss; h can then
    // report no hit and the side adds no point.
    if (h.hit && f.count < GroundFootprint::kMaxPoints) f.points[static_cast<std::size_t>(f.count++)] = {h.x, h.y};
  }
  f.centre = {c.x, c.y};
  f.valid = true;
}

int Terrain::draw() {
  const GroundFootprint& f = footprintState();
  DeviceState& s = deviceState();
  // Having nothing to draw counts as success; 0 is kept for device errors.
  if (!_bitmapLoaded || !f.valid || !s.device) return 1;
  Result r = s.device->setTransform(kov::platform::device3d::TransformKind::World,
                                    kov::platform::device3d::Matrix4::identity());
  std::array<LitVertex, GroundFootprint::kMaxPoints + 1> vertices{};
  const auto vertex = [&](const GroundFootprint::Point& p) {
    // One bitmap spans 10000 units, so y = 0 maps to v = 30 in both directions. The sum is made in
    // double and only then narrowed to float.
    const float v = float(_yMirror ? (p.y + 300000.0) * 0.0001 : (300000.0 - p.y) * 0.0001);
    // World x and y are negated and the height becomes the device's second axis.
    return LitVertex{float(-p.x), f.height, float(-p.y), _groundColour, 0xFF000000u,
                     float((300000.0 - p.x) * 0.0001), v};
  };
  vertices[0] = vertex(f.centre);
  for (int i = 0; i < f.count; ++i) vertices[static_cast<std::size_t>(i + 1)] = vertex(f.points[static_cast<std::size_t>(i)]);
  if (f.count < 2) return 1;
  std::array<std::uint16_t, GroundFootprint::kMaxPoints + 2> indices{};
  for (int i = 0; i <= f.count; ++i) indices[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
  // Repeating the first outline point closes the fan round the centre: four points give the
  // indices 0 1 2 3 4 1, which make four triangles.
  indices[static_cast<std::size_t>(f.count + 1)] = 1;
  RenderStateCache& cache = renderStateCache();
  // Without hardware the ground is drawn with neither depth test nor depth writes, so it has to be
  // drawn before whatever should appear on top of it.
  const std::uint32_t depth = s.hardware ? 1u : 0u;
  const bool wire = s.settings.word(ObjectsLayerSettings::kWireframe) != 0;
  if (succeeded(r)) r = cache.setDepthTest(depth);
  if (succeeded(r)) r = cache.setDepthWrites(depth);
  if (succeeded(r)) r = cache.setFillMode(wire ? kov::platform::device3d::kFillWireframe : kov::platform::device3d::kFillSolid);
  if (succeeded(r) && !s.hardware) r = cache.setMaterial(_levels[0].material);
  if (succeeded(r)) r = cache.setTexture(_levels[0].texture);
  if (succeeded(r))
    r = s.device->drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleFan,
                                       std::span<const LitVertex>(vertices.data(), static_cast<std::size_t>(f.count + 1)),
                                       std::span<const std::uint16_t>(indices.data(), static_cast<std::size_t>(f.count + 2)),
                                       kov::platform::device3d::kDrawWait);
  return KOV_D3D_OK(r) ? 1 : 0;
}
