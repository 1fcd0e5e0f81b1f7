/*
 * Implements the object layer twice behind one interface. The base class does its own pinhole
 * projection and relight timing; the port passes calls to an ObjectsLayer it holds, and also gives
 * the base the clip planes, settings, viewport, field of view and camera. In the base, those
 * stored values feed project, on which both point projections rest, so they must be up to date
 * before a point is projected.
 */
#include "terrain/engine/object_layer_port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "objects/layer/objects_layer.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

}  // namespace

int TerrainObjectLayer::SetCamera(float x, float y, float z, float pitch, float heading, float roll) {
  const float values[6] = {x, y, z, pitch, heading, roll};
  // project reads these by index: 0 to 2 are the position, 3 the pitch, 4 the heading and 5 the
  // roll, with the angles in degrees.
  std::copy(values, values + 6, _camera);
  return 1;
}

int TerrainObjectLayer::CheckTimeOfDay(std::uint32_t timeMs) {
  const std::uint32_t t = timeMs % 86400000u;
  // A minute either way: the time of day also moves back, past midnight or by a new mission.
  if (std::llabs(static_cast<std::int64_t>(t) - static_cast<std::int64_t>(_lastDayStamp)) > 60000) {
    // The stamp moves only when a jump is reported, so small steps add up: with calls 20 seconds
    // apart, the fourth step after a report is 80 seconds away and reports again.
    _lastDayStamp = t;
    return 1;
  }
  // This is reached only without a time jump. A jump leaves a pending force in place, so the call
  // after it returns 1 as well.
  if (_forceRelight) {
    _forceRelight = false;
    return 1;
  }
  return 0;
}

int TerrainObjectLayer::GetCloudLayer(float* a, float* b, float* c, float* d) {
  (void)a, (void)b;
  for (float* p : {c, d}) {  // a and b are the two points the caller gives
    if (p) *p = 0.0f;
  }
  return 1;
}

// A pinhole camera at the object camera: the heading turns from north toward east, the
// pitch (given negated, as the object layer takes it) raises the view, the roll turns the
// picture; the focal length follows the field of view across the viewport's width.
bool TerrainObjectLayer::project(float x, float y, float z, float* sx, float* sy, float* depth) const {
  const float pitch = -_camera[3] * kDegrees, heading = _camera[4] * kDegrees, roll = _camera[5] * kDegrees;
  const float dx = x - _camera[0], dy = y - _camera[1], dz = z - _camera[2];
  const float sh = std::sin(heading), ch = std::cos(heading), sp = std::sin(pitch), cp = std::cos(pitch);
  // Forward, right and up axes of the unrolled camera in world coordinates.
  const float fx = cp * sh, fy = cp * ch, fz = sp;
  // The right axis stays level whatever the pitch. At heading 0 forward is north and right is
  // east; at heading 90 forward is east and right is south.
  const float rx = ch, ry = -sh, rz = 0.0f;
  const float ux = -sp * sh, uy = -sp * ch, uz = cp;
  // This is the depth along the view axis, not the straight-line distance, and it is what the clip
  // planes are compared with.
  const float d = dx * fx + dy * fy + dz * fz;
  const float right = dx * rx + dy * ry + dz * rz;
  const float up = dx * ux + dy * uy + dz * uz;
  *depth = d;
  // Stops the division by a zero or negative depth below. The depth is already stored by then, but
  // sx and sy are left as the caller set them.
  if (d < 1e-3f) return false;
  const int width = _viewport.width();
  // Focal length in pixels: a 640 wide viewport at 90 degrees gives 0.5 / 1 * 640 = 320, so a
  // point 45 degrees to the right lands 320 pixels from the centre, on the edge. The same length
  // serves the vertical, which makes the pixels square.
  const float focal = 0.5f / std::tan(_fieldOfView * kDegrees / 2.0f) * static_cast<float>(width);
  // The up offset is negated because screen rows grow downward.
  const float ux2 = right / d * focal, uy2 = -up / d * focal;
  // The terrain frame turns a view offset (dx, dy) by the roll; undo it here.
  const float cr = std::cos(roll), sr = std::sin(roll);
  const float vx = ux2 * cr + uy2 * sr, vy = -ux2 * sr + uy2 * cr;
  *sx = _viewport.left + static_cast<float>(width) / 2.0f + vx;
  *sy = _viewport.top + static_cast<float>(_viewport.height()) / 2.0f + vy;
  return true;
}

int TerrainObjectLayer::ProjectPoint(float x, float y, float z, int* sx, int* sy, float* depth) {
  float fx = 0, fy = 0, d = 0;
  const bool inFront = project(x, y, z, &fx, &fy, &d);
  if (depth) *depth = d;
  // A point behind the camera or outside the clip planes leaves sx and sy unwritten, though the
  // depth is given. One that only misses the viewport gets its position written and still returns
  // 0.
  if (!inFront || d < _nearPlane || d > _farPlane) return 0;
  const int ix = static_cast<int>(std::lround(fx)), iy = static_cast<int>(std::lround(fy));
  if (sx) *sx = ix;
  if (sy) *sy = iy;
  // The right and bottom edges are exclusive: in a viewport from 0 to 640, column 639 is inside
  // and 640 is not.
  return ix >= _viewport.left && ix < _viewport.right && iy >= _viewport.top && iy < _viewport.bottom ? 1 : 0;
}

int TerrainObjectLayer::ProjectPointClamped(float x, float y, float z, int* sx, int* sy, float* depth) {
  float fx = 0, fy = 0, d = 0;
  const bool inFront = project(x, y, z, &fx, &fy, &d);
  if (depth) *depth = d;
  if (!inFront) fx = fx < _viewport.left + _viewport.width() / 2.0f ? _viewport.left : _viewport.right - 1;
  // The last column and row are one short of the exclusive edges. std::clamp needs its lower bound
  // not above its upper one, so the viewport must be at least one pixel wide and high.
  const int ix = std::clamp(static_cast<int>(std::lround(fx)), _viewport.left, _viewport.right - 1);
  const int iy = std::clamp(static_cast<int>(std::lround(fy)), _viewport.top, _viewport.bottom - 1);
  if (sx) *sx = ix;
  if (sy) *sy = iy;
  // Unlike in ProjectPoint, a position is written whatever the depth, and 1 means only that the
  // depth is within the clip planes. It does not tell whether the point had to be moved to the
  // viewport's edge.
  return inFront && d >= _nearPlane && d <= _farPlane ? 1 : 0;
}

int TerrainObjectLayer::ScreenToGround(int, int, float* x, float* y, float* z) {
  // There is no ground to hit here, so the outputs are cleared, null ones are skipped, and 0
  // reports no hit.
  for (float* p : {x, y, z}) {
    if (p) *p = 0.0f;
  }
  return 0;
}


namespace {

// Forwards every call to the program's ObjectsLayer; the base keeps what the engine's own
// code and tests read back (settings, clip planes).
class ObjectsLayerPort final : public TerrainObjectLayer {
 public:
  int Init(kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath,
           int separateDevice) override {
    return _layer.Init(dd, surface, iniPath, separateDevice);
  }
  void Shutdown() override { _layer.Shutdown(); }
  int SetClipPlanes(float nearPlane, float farPlane) override {
    // The base copy is what nearPlane and farPlane return. It is updated even if the layer reports
    // failure, since the caller gets only the layer's result.
    TerrainObjectLayer::SetClipPlanes(nearPlane, farPlane);
    return _layer.SetClipPlanes(nearPlane, farPlane);
  }
  int SetHeightCallback(HeightCallback callback) override { return _layer.SetHeightCallback(callback); }
  int ApplyRenderSettings(const ObjectsLayerSettings& settings) override {
    TerrainObjectLayer::ApplyRenderSettings(settings);
    return _layer.ApplyRenderSettings(settings);
  }
  int SetLightVector(float x, float y, float z, float a, float b, float c, float d) override {
    return _layer.SetLightVector(x, y, z, a, b, c, d);
  }
  int LoadEventAnimation(const char* folder, const char* file, int id, float size) override {
    return _layer.LoadEventAnimation(folder, file, id, size);
  }
  // The trailing float is not passed on; the layer's call takes only the folder, file and word.
  int SetCloudFiles(const char* folder, const char* file, int word, float) override {
    return _layer.SetCloudFiles(folder, file, word);
  }
  int SetViewport(int left, int top, int right, int bottom) override {
    TerrainObjectLayer::SetViewport(left, top, right, bottom);
    return _layer.SetViewport({left, top, right, bottom});
  }
  int SetFieldOfView(float degrees) override {
    TerrainObjectLayer::SetFieldOfView(degrees);
    return _layer.SetFieldOfView(degrees);
  }
  int SetCamera(float x, float y, float z, float pitch, float heading, float roll) override {
    TerrainObjectLayer::SetCamera(x, y, z, pitch, heading, roll);
    return _layer.SetCamera(x, y, z, pitch, heading, roll);
  }
  int ClearViewport() override { return _layer.ClearViewport(); }
  // This and ForceRelight both go to the layer, so the base's time stamp and force flag play no
  // part here. The two must stay paired: forwarding only one would set a flag that the other never
  // reads.
  int CheckTimeOfDay(std::uint32_t timeMs) override { return _layer.CheckTimeOfDay(timeMs); }
  void ForceRelight() override { _layer.ForceRelight(); }
  int SetDeviceWord(std::uint32_t word) override { return _layer.SetDeviceWord(word); }
  int GetCloudLayer(float* a, float* b, float* c, float* d) override { return _layer.GetCloudLayer(a, b, c, d); }
  int RenderStrip(const void* vertices, int count, float oddDepth, float evenDepth) override {
    // The terrain's silhouette vertices have the layout of pre-transformed device vertices.
    if (!vertices || count < 0 || count > 100) return _layer.RenderStrip(nullptr, count, oddDepth, evenDepth);
    kov::platform::device3d::TransformedVertex strip[100];
    // The copy gives the layer properly typed and aligned vertices from an untyped pointer. The
    // caller must supply count whole vertices; the check above keeps count within the local array,
    // and otherwise the layer gets a null pointer with the count unchanged.
    std::memcpy(strip, vertices, sizeof(strip[0]) * static_cast<std::size_t>(count));
    return _layer.RenderStrip(strip, count, oddDepth, evenDepth);
  }
  int FlushScene() override { return _layer.FlushScene(); }
  int SetCloudCutHeight(float height) override { return _layer.SetCloudCutHeight(height); }
  int DrawObjects(int drawSky, int drawClouds) override { return _layer.DrawObjects(drawSky, drawClouds); }
  int GetDeviceInfo() override {
    DeviceInfo info;
    // The description is read only after the layer's call succeeds.
    return _layer.GetDeviceInfo(info) ? info.hardware : 0;
  }
  // Projection comes from the layer, so the base's pinhole camera is kept up to date but not
  // consulted here.
  int ProjectPoint(float x, float y, float z, int* sx, int* sy, float* depth) override {
    return _layer.ProjectPoint(x, y, z, sx, sy, depth);
  }
  int ProjectPointClamped(float x, float y, float z, int* sx, int* sy, float* depth) override {
    return _layer.ProjectPointClamped(x, y, z, sx, sy, depth);
  }
  int ScreenToGround(int sx, int sy, float* x, float* y, float* z) override { return _layer.ScreenToGround(sx, sy, x, y, z); }
  int LoadTerrainBitmaps(const std::string& fileName) override { return _layer.LoadTerrainBitmaps(fileName); }
  int UpdateBlackout(float value, int enabled) override { return _layer.UpdateBlackout(value, enabled); }
  int DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha) override {
    return _layer.DrawOverlayRect(rect, r, g, b, alpha);
  }
  void ClearMission() override { _layer.ClearMission(); }
  int BuildDisplayList(int count, DisplayRecord* records, int childCount, const DisplayRecord* children,
                       int collectOccluders) override {
    // The two zeros fill parameters of the layer's call that this interface does not offer.
    return _layer.BuildDisplayList(count, records, childCount, children, 0, 0, collectOccluders);
  }
  Occluder* Occluders(int* count) override { return _layer.GetOccluderList(count); }
  void* LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int flag) override {
    return _layer.LoadAnimation(folder, file, id, size, frames, flag);
  }
  void* LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale, int flag,
                   int variantTag) override {
    return _layer.LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
  }
  void* LoadFrameObject(const char* folder, const char* file, const char* name, int, int subpartCount, void* table,
                        float scale, int, int) override {
    // The table must really point to SubpartEntry records, as the cast checks nothing. The unnamed
    // integers are dropped.
    return _layer.LoadFrameObject(folder, file, name, subpartCount, static_cast<SubpartEntry*>(table), scale);
  }
  void* CreateBurnedCopy(void* object, float fraction) override { return _layer.CreateBurnedCopy(object, fraction); }
  int AssociateAnimation(void* animation, int slot, float duration, float scale) override {
    return _layer.AssociateAnimation(animation, slot, duration, scale);
  }
  int StartEvent(const void* desc) override {
    // The descriptor is passed by reference, so null has to be caught first; any other pointer
    // must be to an EffectEventDesc.
    return desc ? _layer.StartEvent(*static_cast<const EffectEventDesc*>(desc)) : 0;
  }
  int RemoveObject(int kind, void* handle) override { return _layer.RemoveObject(kind, handle); }
  int GetFrameCount(void* animation) override { return _layer.GetFrameCount(animation); }
  int GetObjectDimensions(void* object, float* dx, float* dy, float* dz) override {
    return _layer.GetObjectDimensions(object, dx, dy, dz);
  }
  void* CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) override {
    return _layer.CreateTrail(slot, x, y, z, flag, word, expansion);
  }
  int AddTrailPoint(void* trail, float x, float y, float z) override { return _layer.UpdateTrail(trail, x, y, z); }
  int DrawnObjectCount() override {
    const DisplayList* list = _layer.displayList();
    // The layer may have no display list to give, which counts as nothing drawn.
    return list ? list->sortedCount() : 0;
  }

 private:
  // Held by value, so the layer is created and destroyed together with the port.
  ObjectsLayer _layer;
};

}  // namespace

std::unique_ptr<TerrainObjectLayer> createObjectsLayerPort() { return std::make_unique<ObjectsLayerPort>(); }
