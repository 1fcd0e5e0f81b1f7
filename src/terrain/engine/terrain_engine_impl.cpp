/*
 * Runs the terrain view in one of two modes, chosen in Init through _streamFlag: streamed, where a
 * raycaster draws the ground in software and the object layer draws over it, or fixed, where the
 * object layer draws everything. RenderObjects builds the display list and its occluders; Render
 * then lights the scene, draws the ground, marks those occluders and draws the objects. The
 * preferences hold the view geometry, scales and colours these steps share. Camera and raycaster
 * work in grid units, so world positions are converted on the way in and out.
 */
#include "terrain/engine/terrain_engine_impl.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/checked_number.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "terrain/render_surface.h"

namespace {

// The engine whose heights the object layer's height callback answers with.
TerrainEngineImpl* heightEngine = nullptr;

// A plain function, since the callback carries no engine pointer. It answers 0 until an Init has
// run to its end, and again after that engine's Shutdown.
float streamedHeightCallback(float x, float y) { return heightEngine ? heightEngine->GetHeight(x, y) : 0.0f; }

// Red goes in the lowest byte: r=1, g=2, b=3 gives 0x030201.
std::uint32_t colourWordOf(const Rgb8& c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) | (static_cast<std::uint32_t>(c.b) << 16);
}

ViewRecord recordOf(const ViewParams& params) {
  ViewRecord r{};
  for (int i = 0; i < ViewParams::kWordCount; ++i) r[static_cast<std::size_t>(i)] = params[i];
  return r;
}

}  // namespace

// From 1000 towards 1300 the difference is -300, so the first call gives 1200 and the next, now
// only 100 away, gives 1300. Towards 1400 the difference is 400 and the target is taken at once.
// The difference is cut to a whole number before the test against 400, so 399.9 still moves in
// steps.
float followFarDistance(float current, float target) {
  const float diff = current - target;
  if (std::abs(static_cast<long>(diff)) >= 400 || (diff >= -200.0f && diff <= 200.0f)) return target;
  return diff > 200.0f ? current - 200.0f : current + 200.0f;
}

TerrainEngineImpl::TerrainEngineImpl() : TerrainEngineImpl(TerrainEngineOptions{}) {}

// A given block source wins over a given stream, and an own stream is made only when neither is
// given. Members are initialised in the order the class declares them: _stream reads _ownedStream,
// _source reads _stream, and the raycaster takes references to the source, level table, camera,
// eye offset and projection, so it has to stay declared after them.
TerrainEngineImpl::TerrainEngineImpl(TerrainEngineOptions options)
    : _prefs(options.preferences ? *options.preferences : terrainPreferences()),
      _ownedStream(options.blockSource || options.stream ? nullptr : std::make_unique<BXStream>()),
      _stream(options.blockSource ? nullptr : (options.stream ? options.stream : _ownedStream.get())),
      _source(options.blockSource ? options.blockSource : _stream),
      _objects(options.objectLayer ? std::move(options.objectLayer) : std::make_unique<TerrainObjectLayer>()),
      _terrainTypePath(options.terrainTypePath.empty() ? kov::platform::resolvePath("TerrainType.dat") : options.terrainTypePath),
      _raycaster(*_source, _lod, _camera, _eyeOffset, _projection) {
  _colorSet.Load(options.colorSetPath.empty() ? kov::platform::resolvePath("DefColorSet.tcs") : options.colorSetPath);
  // The callback captures this engine but lives in preferences the engine does not own, so the
  // destructor has to clear it.
  _prefs.renderSizeChanged = [this](int w, int h) { _projection.Setup(w, h); };
  _projection.Setup(_prefs.renderWidth, _prefs.renderHeight);
  _raycaster.SetDetail(_prefs.raycasterDetail);
  _raycaster.SetParameter(_prefs.raycasterParameter);
}

TerrainEngineImpl::~TerrainEngineImpl() {
  _prefs.renderSizeChanged = nullptr;
  if (heightEngine == this) heightEngine = nullptr;
}

// The occluder pointers are dropped before the object layer shuts down, because the list they
// point to belongs to that layer.
void TerrainEngineImpl::Shutdown() {
  _frameRenderer = false;
  _occluderList = nullptr;
  _occluderCount = 0;
  _typeMap.Free();
  _objects->Shutdown();
  // A stream that Init did not open is left alone, and clearing the flag keeps a second Shutdown
  // from closing it twice.
  if (_streamOpen) {
    _stream->closeStream();
    _streamOpen = false;
  }
  if (heightEngine == this) heightEngine = nullptr;
  initialised = 0;
}

// Returns 0 at the first step that fails and leaves the earlier steps in place; initialised and
// the height callback's engine are set only once everything has succeeded. The resource file is
// read first because it decides the terrain mode, and the surface gets its display before its bit
// counts are asked for.
int TerrainEngineImpl::Init(kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath, int separateDevice) {
  if (!_prefs.refusal().empty()) {
    kov::platform::userNotice("terrain engine not started: " + _prefs.refusal());
    return 0;
  }
  _resource.Read(iniPath);
  xShift = _prefs.xShift;
  yShift = _prefs.yShift;
  SetDirectDraw(dd);
  targetSurface = surface;
  if (!renderSurface().SetDirectDraw(dd)) return 0;
  if (!InitObjectsLayer(dd, surface, iniPath, separateDevice)) return 0;
  if (_resource.terrainType() == 2) {
    int r = 0, g = 0, b = 0;
    renderSurface().GetBitCounts(&r, &g, &b);
    // Only the counts 5, 5, 5 choose the 555 pixel format; any other answer, such as 5, 6, 5, is
    // treated as 565.
    _compose.SetFormat565(!(r == 5 && g == 5 && b == 5));
    _streamFlag = 1;
    SetFieldOfView(50.0f);
  }
  if (_prefs.bitsPerPixel != 16) {
    kov::platform::userNotice("the display is not 16-bit, which the terrain renderer needs");
    return 0;
  }
  _frameRenderer = true;
  if (!LoadPalettes()) return 0;
  if (_streamFlag) {
    _eyeOffset.setEnabled(true);
    // The 1 also sizes the stream's memory, which has to happen before openStream below. A result
    // of 0 or less means the table got no levels.
    if (SetupStreamDetail(_prefs.streamDetail, 1) <= 0) {
      kov::platform::reportFileProblem(iniPath, "the terrain detail table is empty");
      return 0;
    }
    // With a block source given there is no stream to set up, and Init goes on without opening
    // one.
    if (_stream) {
      _stream->setHeightScale(_prefs.heightStretch);
      if (!_stream->openStream(iniPath)) return 0;
      _streamOpen = true;
    }
  } else {
    _eyeOffset.setEnabled(false);
    if (!_objects->LoadTerrainBitmaps(_resource.fixTerrainFile)) {
      // The fixed terrain is what brix.ini chooses when it names no terrain mode at all.
      const bool named = !kov::platform::profileString("Render", "TerrainType", "", iniPath, 255).empty();
      kov::platform::reportFileProblem(
          iniPath, (named ? "[RENDER] TerrainType=" + _resource.terrainMode : std::string("no [RENDER] TerrainType")) +
                       ": the fixed terrain (" + _resource.fixTerrainFile +
                       ") cannot be loaded from the 3D objects folder; run kovdata or set TerrainType=Stream");
      return 0;
    }
  }
  _typeMap.Load(_terrainTypePath);
  planeScale = _prefs.planeScale;
  heightScale = _prefs.planeScale2;
  // A sea level that has no 32-bit integer form becomes 0.
  heightBase = kov::platform::floatToInt<std::int32_t>(_prefs.seaLevelBase).value_or(0);
  // From here on the object layer's height callback gets real heights; a later Init of another
  // engine would take the callback over.
  heightEngine = this;
  initialised = 1;
  ReapplyFieldOfView();
  return 1;
}

int TerrainEngineImpl::SetSurface(kov::platform::Surface* surface) {
  targetSurface = surface;
  return renderSurface().Attach(surface);
}

int TerrainEngineImpl::SetDirectDraw(kov::platform::Display* dd) {
  directDraw = dd;
  return 1;
}

// Brings the projection, raycaster and object layer in line with the current preferences. The 0
// passed to SetupStreamDetail refills the level table but leaves the stream's memory settings as
// they are, so this can run on a view change while the stream is open.
int TerrainEngineImpl::ApplyView() {
  SetFieldOfView(_prefs.fieldOfView);
  _raycaster.SetDetail(_prefs.raycasterDetail);
  ApplyViewport();
  if (_streamFlag) {
    _raycaster.SetParameter(_prefs.raycasterParameter);
    SetupStreamDetail(_prefs.streamDetail, 0);
  }
  ApplyObjectViewSettings();
  return 1;
}

// The caller's words go in as well as out: they are copied to a record, the defaults for this
// device are filled in, and the record is copied back over them.
void TerrainEngineImpl::GetViewSettings(ViewParams* params) {
  if (!params) return;
  ViewRecord r = recordOf(*params);
  _prefs.FillMachineDefaults(r, GetDeviceInfo());
  for (int i = 0; i < ViewParams::kWordCount; ++i) (*params)[i] = r[static_cast<std::size_t>(i)];
}

// Changes the member alone. CameraHeightAboveSea and SetupStreamDetail take their scale from the
// preferences and do not follow it.
void TerrainEngineImpl::SetPlaneScale(float scale) { planeScale = scale; }
void TerrainEngineImpl::SetHeightBase(int base) { heightBase = base; }

int TerrainEngineImpl::PickTerrainPointAt(int sx, int sy, float* x, float* y, float* z) { return ScreenToTerrain(sx, sy, x, y, z); }

ViewGeometry TerrainEngineImpl::viewGeometry() const {
  return {_prefs.viewWidth, _prefs.viewHeight, _prefs.viewLeft, _prefs.viewTop, _prefs.renderWidth, _prefs.renderHeight};
}

// Copies the values, so a change to the preferences reaches the raycaster only with the next call.
// RenderStreamed therefore stores the frame's far distance and colours before it asks for the
// settings.
RaycasterSettings raycasterSettingsOf(const BXPreference& p) {
  RaycasterSettings s;
  s.farDistance = p.farDistance;
  s.planeScale = p.planeScale;
  s.heightPlaneScale = p.planeScale2;
  s.seaLevelBase = p.seaLevelBase;
  s.heightStretch = p.heightStretch;
  s.hazeWord = p.viewWord3;
  s.skyColour = {p.skyColor[0], p.skyColor[1], p.skyColor[2]};
  s.hazeColour = {p.fogColor[0], p.fogColor[1], p.fogColor[2]};
  s.hazeAmount = p.hazeByte;
  return s;
}

RaycasterSettings TerrainEngineImpl::raycasterSettings() const { return raycasterSettingsOf(_prefs); }

// Takes a pixel of the view, not of the surface. In streamed mode the pixel is mapped through the
// camera roll to the unrotated frame, and a ray is cast at its offset from the frame centre. Each
// output may be null in that mode, and a miss sets the outputs to 0 and returns 0.
int TerrainEngineImpl::ScreenToTerrain(int sx, int sy, float* x, float* y, float* z) {
  if (!_streamFlag) return _objects->ScreenToGround(sx, sy, x, y, z) > 0 ? 1 : 0;
  const FramePoint p = viewPixelToFrame(viewGeometry(), _camera.roll, sx, sy);
  // Frame rows count downwards while the ray's second value counts upwards, hence kCentreY - p.y:
  // a point 10 rows above the centre gives +10.
  const RayResult r = _raycaster.CastRay(static_cast<float>(p.x - kCentreX), static_cast<float>(kCentreY - p.y), raycasterSettings());
  if (!r.hit) {
    for (float* out : {x, y, z}) {
      if (out) *out = 0.0f;
    }
    return 0;
  }
  float wx, wy, wz;
  _prefs.gridTransform().toWorld({r.column, r.height, r.row}, wx, wy, wz);
  if (x) *x = wx;
  if (y) *y = wy;
  if (z) *z = wz;
  return 1;
}

// Built afresh for each query, so heights follow the latest camera and preferences. Fixed mode
// passes a null source. The camera position is in grid units, with x as the column, z as the row
// and y as the height.
HeightQueryContext TerrainEngineImpl::heightContext() const {
  HeightQueryContext c;
  c.source = _streamFlag ? _source : nullptr;
  c.grid = _prefs.gridTransform();
  c.seaLevelBase = _prefs.seaLevelBase;
  c.farDistance = _prefs.farDistance;
  const Vec3 p = _camera.position();
  c.cameraColumn = p.x;
  c.cameraRow = p.z;
  return c;
}

int TerrainEngineImpl::LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy, float* hz) {
  return terrainLineOfSight(heightContext(), x1, y1, z1, x2, y2, z2, hx, hy, hz);
}

// Projects the point to the screen, picks the terrain at that pixel and compares the two
// positions. A point behind the camera, or one whose ray meets no terrain, counts as visible and
// is itself handed back in the outputs. Fixed mode answers 1 and leaves the outputs untouched.
int TerrainEngineImpl::IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz) {
  if (!_streamFlag) return 1;
  int sx = 0, sy = 0;
  float depth = 0;
  Project(x, y, z, &sx, &sy, &depth);
  float px = 0, py = 0, pz = 0;
  // The projection answers in surface pixels, picking takes pixels of the view.
  if (depth <= 0.0f || !ScreenToTerrain(sx - _prefs.viewLeft, sy - _prefs.viewTop, &px, &py, &pz)) {
    if (tx) *tx = x;
    if (ty) *ty = y;
    if (tz) *tz = z;
    return 1;
  }
  if (tx) *tx = px;
  if (ty) *ty = py;
  if (tz) *tz = pz;
  // The tolerance holds per axis, not for the distance: 9 units off on all three axes passes, 11
  // units off on one axis fails.
  return std::fabs(px - x) <= 10.0f && std::fabs(py - y) <= 10.0f && std::fabs(pz - z) <= 10.0f ? 1 : 0;
}

int TerrainEngineImpl::GetTerrainType(int x, int y, int* value) { return _typeMap.TerrainType(x, y, value); }
int TerrainEngineImpl::IsTerrainOfKind(int x, int y, int kind) { return _typeMap.IsOfKind(kind, x, y); }

int TerrainEngineImpl::ProjectClamped(float x, float y, float z, int* sx, int* sy, float* depth) {
  return _objects->ProjectPointClamped(x, y, z, sx, sy, depth);
}

int TerrainEngineImpl::Project(float x, float y, float z, int* sx, int* sy, float* depth) {
  return _objects->ProjectPoint(x, y, z, sx, sy, depth);
}

// The camera and the sea level are both in grid height units, so the difference is taken first and
// then scaled. At a scale of 2, a camera at 500 over a sea level of 100 is 800 up.
float TerrainEngineImpl::CameraHeightAboveSea() const {
  return (_camera.position().y - static_cast<float>(kov::platform::floatToInt<int>(_prefs.seaLevelBase).value_or(0))) *
         _prefs.planeScale;
}

void TerrainEngineImpl::UpdateClipPlanes(int closeNear) {
  const float nearPlane = closeNear ? 1.0f : 4.0f;
  // Word 20 is the height limit that ApplyObjectSettings sets to 7000: at 7000 or below the far
  // plane is 22000, above it 60000. RenderStreamed compares with the same word to decide on the
  // cloud silhouette.
  const float farPlane = CameraHeightAboveSea() <= _settings.floatWord(20) ? 22000.0f : 60000.0f;
  _objects->SetClipPlanes(nearPlane, farPlane);
}

float TerrainEngineImpl::GetHeight(float x, float y) { return terrainHeight(heightContext(), x, y); }
float TerrainEngineImpl::GetHeightNow(float x, float y) { return terrainHeightNow(heightContext(), x, y); }

int TerrainEngineImpl::GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) {
  return terrainHeightAndNormal(heightContext(), x, y, h, nx, ny, nz);
}

int TerrainEngineImpl::ReapplyFieldOfView() { return SetFieldOfView(_prefs.fieldOfView); }

// The raycaster's projection gets the angle the preferences return, while the object layer gets
// the angle that was asked for.
int TerrainEngineImpl::SetFieldOfView(float degrees) {
  _projection.SetEffectiveFieldOfView(_prefs.SetFieldOfView(degrees));
  _objects->SetFieldOfView(degrees);
  return 1;
}

// The layer takes edges, not sizes: left 100 and width 640 give a right edge of 740. The view
// changes below store the result as the objects flag.
int TerrainEngineImpl::ApplyViewport() {
  return _objects->SetViewport(_prefs.viewLeft, _prefs.viewTop, _prefs.viewLeft + _prefs.viewWidth,
                               _prefs.viewTop + _prefs.viewHeight);
}

// Lets go of the occluder list before the layer clears its mission, so TestOccluders walks an
// empty list until the next RenderObjects.
void TerrainEngineImpl::ClearMission() {
  _occluderList = nullptr;
  _occluderCount = 0;
  _objects->ClearMission();
}

// In streamed mode the position goes to grid units and into the camera, then is read back and
// converted again. The object layer thus gets the position and angles the camera actually holds,
// and its objects line up with the raycast ground. The layer takes pitch with the opposite sign in
// both modes.
void TerrainEngineImpl::SetCamera(float x, float y, float z, float pitch, float heading, float roll) {
  if (!_streamFlag) {
    _objects->SetCamera(x, y, z, -pitch, heading, roll);
    return;
  }
  const GridTransform grid = _prefs.gridTransform();
  CameraAngles angles;
  {
    // The lock covers the conversion and the write to the camera; it is released before the
    // position is read back and the object layer is called.
    kov::platform::CriticalSectionGuard guard(_camera.lock());
    const GridPoint g = grid.toGrid(x, y, z);
    angles = _camera.Set({g.X, g.H, g.Z}, {pitch, GridTransform::flipHeading(heading), roll});
  }
  const Vec3 p = _camera.position();
  grid.toWorld({p.x, p.y, p.z}, x, y, z);
  _objects->SetCamera(x, y, z, -angles.pitch, GridTransform::flipHeading(angles.heading), angles.roll);
}

// Returns what the table fill reports. Init gives up on 0 or less, ApplyView ignores it.
int TerrainEngineImpl::SetupStreamDetail(int level, int resize) {
  if (resize && _stream) _stream->applyMemorySettings(static_cast<int>(_prefs.physicalMemoryMB));
  return _lod.Fill(level, _prefs.planeScale);
}

int TerrainEngineImpl::InitObjectsLayer(kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath, int separateDevice) {
  if (!_objects->Init(dd, surface, iniPath, separateDevice)) return 0;
  ApplyObjectSettings();
  return 1;
}

// Refreshes the words that depend on the current view and keeps the rest from ApplyObjectSettings.
// If v[9] is 2, word 1 becomes 1, word 3 becomes 0 and word 11 becomes 2.
int TerrainEngineImpl::ApplyObjectViewSettings() {
  const ViewRecord& v = _prefs.views[static_cast<std::size_t>(_prefs.currentView)];
  _settings[1] = v[9] > 1 ? 1 : 0;
  _settings[3] = v[9] > 2 ? 1 : 0;
  _settings[11] = static_cast<std::uint32_t>(v[9]);
  _settings[12] = static_cast<std::uint32_t>(v[10]);
  _settings[19] = static_cast<std::uint32_t>(v[1]);
  // Word 7 is the night flag from RunSunAndLight; while it is set, the view's shadow word is held
  // at 0.
  _settings[10] = _settings[7] ? 0 : static_cast<std::uint32_t>(v[13]);
  return _objects->ApplyRenderSettings(_settings);
}

// Starts the settings over, so whatever lighting had written is lost until the next
// RunSunAndLight. Words 7 and 10 are not set here because that method supplies them; it also
// replaces words 6, 16 and 21, and the render methods replace 14 and 22.
int TerrainEngineImpl::ApplyObjectSettings() {
  const ViewRecord& v = _prefs.views[static_cast<std::size_t>(_prefs.currentView)];
  _objects->SetClipPlanes(4.0f, _streamFlag ? 22000.0f : 100000.0f);
  _objects->SetHeightCallback(streamedHeightCallback);
  _settings = {};
  _settings[0] = 1;
  _settings[1] = v[9] > 1 ? 1 : 0;
  _settings[2] = 1;
  _settings[3] = v[9] > 2 ? 1 : 0;
  _settings[4] = 1;
  _settings[5] = 1;
  _settings[6] = 1;
  _settings[8] = _streamFlag ? 0 : 1;
  _settings[9] = 0;
  _settings[11] = static_cast<std::uint32_t>(v[9]);
  _settings[12] = static_cast<std::uint32_t>(v[10]);
  _settings[13] = 1;
  _settings[14] = 0xFFB4F4FFu;
  _settings.setFloatWord(15, 6.0f);
  _settings[16] = 0xFFFFFFFFu;
  _settings[17] = 8;
  _settings.setFloatWord(18, 90000.0f);
  _settings[19] = static_cast<std::uint32_t>(v[1]);
  _settings.setFloatWord(20, 7000.0f);
  _settings[21] = 0xFFFFFFFFu;
  _settings[22] = 0xFF5A5AFFu;
  _settings.setFloatWord(23, 90.0f);
  _settings.setFloatWord(24, 6.0f);
  return _objects->ApplyRenderSettings(_settings);
}

// The occluders belong to the display list just built, so they are fetched after it. At most 300
// are used, and a null list counts as empty. Render tests this list, so it has to be built before
// the frame is drawn.
int TerrainEngineImpl::RenderObjects(int count, DisplayRecord* records, int childCount, const DisplayRecord* children) {
  _objects->BuildDisplayList(count, records, childCount, children, _streamFlag);
  int n = 0;
  _occluderList = _objects->Occluders(&n);
  _occluderCount = _occluderList ? std::clamp(n, 0, 300) : 0;
  // Sorts by the sign of the key difference: for keys 5 and 9 it is -4, so 5 comes first. Equal
  // keys keep the layer's order.
  std::stable_sort(_occluderList, _occluderList + _occluderCount,
                   [](const Occluder& a, const Occluder& b) { return static_cast<int>(a.key - b.key) < 0; });
  return 1;
}

int TerrainEngineImpl::UpdateBlackout(float value, int enabled) { return _objects->UpdateBlackout(value, enabled); }

int TerrainEngineImpl::DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha) {
  return _objects->DrawOverlayRect(rect, r, g, b, alpha);
}

int TerrainEngineImpl::LoadPalettes() {
  // A starting light, which RunSunAndLight replaces as soon as a frame is lit.
  _objects->SetLightVector(0.0f, 1.0f, -0.5f, 1.0f, 1.0f, 1.0f, 0.6f);
  _objects->LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
  _objects->SetCloudFiles(nullptr, "Cloud256.pal", 251, 1.0f);
  return 1;
}

// Converts in place, so x, y and z must not be null; the heading may be. The results are column,
// height and row, which puts the height in the middle.
int TerrainEngineImpl::WorldToTerrain(float* x, float* y, float* z, float* heading) {
  const GridPoint g = _prefs.gridTransform().toGrid(*x, *y, *z);
  *x = g.X;
  *y = g.H;
  *z = g.Z;
  if (heading) *heading = GridTransform::flipHeading(*heading);
  return 1;
}

int TerrainEngineImpl::TerrainToWorld(float* x, float* y, float* z, float* heading) {
  // The inputs are copied first because the conversion writes its results over them.
  const GridPoint g{*x, *y, *z};
  _prefs.gridTransform().toWorld(g, *x, *y, *z);
  if (heading) *heading = GridTransform::flipHeading(*heading);
  return 1;
}

AnimationHandle TerrainEngineImpl::LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int flag) {
  return _objects->LoadAnimation(folder, file, id, size, frames, flag);
}

ModelHandle TerrainEngineImpl::LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale,
                                          int flag, int variantTag) {
  return _objects->LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
}

ModelHandle TerrainEngineImpl::LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                                               void* subPartTable, float scale, int flag, int variantTag) {
  return _objects->LoadFrameObject(folder, file, name, id, kind, subPartTable, scale, flag, variantTag);
}

ModelHandle TerrainEngineImpl::CreateBurnedCopy(ModelHandle object, float fraction) { return _objects->CreateBurnedCopy(object, fraction); }

int TerrainEngineImpl::AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) {
  return _objects->AssociateAnimation(animation, slot, duration, scale);
}

int TerrainEngineImpl::StartEvent(const EffectEventDesc* desc) { return _objects->StartEvent(desc); }
int TerrainEngineImpl::RemoveObject(int kind, void* handle) { return _objects->RemoveObject(kind, handle); }
int TerrainEngineImpl::GetFrameCount(AnimationHandle animation) { return _objects->GetFrameCount(animation); }

int TerrainEngineImpl::GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) {
  return _objects->GetObjectDimensions(object, dx, dy, dz);
}

// A negative answer from the layer is turned into 0, so callers such as GetViewSettings never see
// an error code.
int TerrainEngineImpl::GetDeviceInfo() {
  const int info = _objects->GetDeviceInfo();
  return info > 0 ? info : 0;
}

TrailHandle TerrainEngineImpl::CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) {
  return _objects->CreateTrail(slot, x, y, z, flag, word, expansion);
}

int TerrainEngineImpl::AddTrailPoint(TrailHandle trail, float x, float y, float z) { return _objects->AddTrailPoint(trail, x, y, z); }

int TerrainEngineImpl::Invalidate() {
  _source->invalidate();
  return 1;
}

// Returns 0 and changes nothing if the view is already current or is not 0 or 1.
int TerrainEngineImpl::SelectView(int view) {
  if (view == _prefs.currentView || view < 0 || view > 1) return 0;
  _prefs.SelectView(view);
  ViewRectangleApplied(view);
  if (_streamFlag) {
    const Vec3 eye = _camera.position();
    // The offset depends on the ground height under the eye. It is put on the camera just for
    // SetupView and removed right after, before ApplyView runs.
    _eyeOffset.Apply(_camera, _source->streamedHeight(static_cast<int>(eye.x), static_cast<int>(eye.z)));
  }
  _raycaster.SetupView();
  _eyeOffset.Remove(_camera);
  ApplyView();
  return 1;
}

// Does nothing unless the preferences report a changed rectangle. View 0 has its objects drawn
// whatever the layer says of the viewport; for view 1 the layer's answer decides.
void TerrainEngineImpl::ViewRectangleApplied(int view) {
  if (!_prefs.TakeViewRectangleChange()) return;
  _prefs.objectsFlag = ApplyViewport();
  if (view == 0) _prefs.objectsFlag = 1;
  SetFieldOfView(_prefs.fieldOfView);
}

// Makes the stored view the current one. It goes through the preferences' SelectView because the
// engine's own returns early for the current view, and a new record for that view would then not
// be applied.
void TerrainEngineImpl::StoreViewParams(int view, const ViewParams& params) {
  if (view < 0 || view > 1) return;
  _prefs.views[static_cast<std::size_t>(view)] = recordOf(params);
  _prefs.SelectView(view);
  ViewRectangleApplied(view);
}

void TerrainEngineImpl::SetViewRect(int view, const kov::platform::Rect& rect) {
  if (view < 0 || view > 1) return;
  // The rectangle is set on the current view, so the wanted view has to be selected first.
  if (view != _prefs.currentView) SelectView(view);
  if (!_prefs.SetViewRectangle({rect.left, rect.top, rect.right, rect.bottom})) return;
  // The new rectangle is applied right below, so the pending change is taken here and its answer
  // is not needed.
  _prefs.TakeViewRectangleChange();
  _prefs.objectsFlag = ApplyViewport();
  if (view == 0) _prefs.objectsFlag = 1;
  SetFieldOfView(_prefs.fieldOfView);
}

void TerrainEngineImpl::SetSurfaceSize(int width, int height) { _prefs.SetSurfaceSize(width, height); }

int TerrainEngineImpl::GetMaxTerrainDetail() { return _stream ? _stream->detailCeiling : 0; }

// Works out the sun and passes all settings to the object layer, so callers must write their own
// colour words before the call. Light colours go from 0..255 to 0..1. The returned azimuth is
// stored in the colour set after Compute has run, so it is there for the next frame's Compute.
float TerrainEngineImpl::RunSunAndLight(std::uint32_t timeMs, std::uint32_t colourWord, float hazeFraction) {
  const ViewRecord& v = _prefs.views[static_cast<std::size_t>(_prefs.currentView)];
  const SunLight light = computeSunLight(timeMs, colourWord, hazeFraction, v[13]);
  _settings[7] = light.night ? 1 : 0;
  _settings[6] = light.daylight ? 1 : 0;
  _settings[10] = static_cast<std::uint32_t>(light.shadows);
  _settings[16] = light.ambientWord;
  _settings[21] = light.ambientWord;
  _objects->SetLightVector(light.direction[0], light.direction[1], light.direction[2], light.colour.r / 255.0f,
                           light.colour.g / 255.0f, light.colour.b / 255.0f, light.intensity);
  _objects->ApplyRenderSettings(_settings);
  return light.azimuth;
}

int TerrainEngineImpl::Render(int timeOfDayMs) {
  // The counter runs from 0 to 10000 and then starts again at 0.
  if (++frameCounter > 10000) frameCounter = 0;
  const auto time = static_cast<std::uint32_t>(timeOfDayMs);
  return _streamFlag ? RenderStreamed(time) : RenderFixed(time);
}

// Lights the scene on each frame, whatever CheckTimeOfDay answers; streamed mode does so only when
// the answer is 1.
int TerrainEngineImpl::RenderFixed(std::uint32_t timeMs) {
  _objects->ClearViewport();
  _objects->CheckTimeOfDay(timeMs);
  const ColorSetOutput colours = _colorSet.Compute(timeMs, static_cast<int>(_camera.heading));
  _settings[22] = packColourWord(colours.zenith);
  _settings[14] = packColourWord(colours.horizon);
  _colorSet.sunAzimuth = RunSunAndLight(timeMs, colourWordOf(colours.haze), colours.hazeAmount / 255.0f);
  return _objects->DrawObjects(1, 1);
}

int TerrainEngineImpl::RenderStreamed(std::uint32_t timeMs) {
  const Vec3 eye = _camera.position();
  // The source learns the new eye position before the frame asks it for heights and blocks.
  _source->updateViewer(eye.x, eye.z, eye.y, _lod.Lookup(0.0f));
  _objects->ClearViewport();

  // The far distance follows the camera height, in steps of at most 200 for small changes.
  const float ground = static_cast<float>(_source->streamedHeight(static_cast<int>(eye.x), static_cast<int>(eye.z)));
  // The factor is 0.7 at ground level and grows with height: 3000 units up gives 0.3 + 0.7 = 1.0,
  // which is farDistanceGrid itself. The result is capped at 100000.
  const float target = std::min(((eye.y - ground) * 0.0001f + 0.7f) * _prefs.farDistanceGrid, 100000.0f);
  _prefs.farDistance = followFarDistance(_prefs.farDistance, target);

  const ColorSetOutput colours = _colorSet.Compute(timeMs, static_cast<int>(_camera.heading));
  if (_objects->CheckTimeOfDay(timeMs) == 1) {
    _settings[22] = packColourWord(colours.zenith);
    _colorSet.sunAzimuth = RunSunAndLight(timeMs, colourWordOf(colours.haze), colours.hazeAmount / 255.0f);
  }
  // These go into the preferences because raycasterSettings() below copies them from there. The
  // haze amount keeps its low 8 bits, so 255 is the highest value that survives whole.
  _prefs.skyColor = {colours.horizon.r, colours.horizon.g, colours.horizon.b};
  _prefs.fogColor = {colours.haze.r, colours.haze.g, colours.haze.b};
  _prefs.hazeByte = static_cast<std::uint8_t>(colours.hazeAmount & 0xFF);
  _settings[14] = packColourWord(colours.horizon);
  _objects->SetDeviceWord(_settings[14]);

  _raycaster.BuildFrame(raycasterSettings());

  int horizonRow = 0, extra = 0;
  _raycaster.SkyLine(&horizonRow, &extra);
  _compose.FillSky(horizonRow, extra, colours.horizon, colours.zenith, _raycaster.rectangle());

  // Stays 1 unless the silhouette runs, and is handed to DrawObjects at the end. The silhouette is
  // built only when viewWord1 is set and the camera is below the height limit in word 20.
  int cloudFlag = 1;
  if (_prefs.viewWord1 && CameraHeightAboveSea() < _settings.floatWord(20)) {
    std::vector<SilhouetteVertex>& vertices = _silhouette;
    Vec3 low, high;
    cloudFlag = _raycaster.Silhouette(CameraHeightAboveSea(), vertices, &low, &high);
    // The conversion reads from the first vertex, so it needs at least one. It moves the vertices
    // from the unrotated frame to the rolled view before the strip is drawn.
    if (!vertices.empty()) {
      frameVerticesToView(viewGeometry(), _camera.roll, &vertices[0].x, static_cast<int>(vertices.size()));
      // The cloud layer's cut of the sight lines through the silhouette's low and high points.
      float p1[3] = {low.x, low.y, low.z}, p2[3] = {high.x, high.y, high.z};
      TerrainToWorld(&p1[0], &p1[1], &p1[2], nullptr);
      TerrainToWorld(&p2[0], &p2[1], &p2[2], nullptr);
      float a = 0, b = 0;
      _objects->GetCloudLayer(p1, p2, &a, &b);
      _objects->RenderStrip(vertices.data(), static_cast<int>(vertices.size()), a, b);
      _objects->FlushScene();
    } else {
      _objects->SetCloudCutHeight(0.0f);
    }
  }

  _compose.SetupRoll(_camera.roll);
  _compose.ResetYBuffer(_raycaster.rectangle());
  _compose.RasteriseRows(_raycaster);

  // The ground is composed in memory first, so the surface is locked just for the copy. If the
  // lock fails the frame ends here, with no occluders tested and no objects drawn.
  std::uint8_t* bits = renderSurface().Lock();
  if (!bits) {
    kov::platform::traceMessage("Screen surface is lost !!!");
    return 0;
  }
  // The pitch is in bytes and a pixel takes two, so a pitch of 1280 becomes 640 pixels per row.
  SurfaceView16 view{reinterpret_cast<std::uint16_t*>(bits), renderSurface().pitch() / 2, renderSurface().width(),
                     renderSurface().height()};
  _compose.CopyRotated(view, viewGeometry());
  renderSurface().Unlock();

  // Has to come before DrawObjects, which can then leave out what the terrain hides.
  TestOccluders();
  if (_prefs.objectsFlag && !_objects->DrawObjects(0, cloudFlag)) return 0;
  return 1;
}

// Casts a ray through the centre of each occluder's screen box and compares squared distances from
// the eye in grid units. State 0 means the terrain is clearly nearer than the object; a ray that
// hits nothing gives 1.
void TerrainEngineImpl::TestOccluders() {
  const Vec3 eye = _camera.position();
  const RaycasterSettings settings = raycasterSettings();
  for (Occluder& o : std::span<Occluder>(_occluderList, static_cast<std::size_t>(_occluderCount))) {
    const int cx = (o.left + o.right) / 2 - _prefs.viewLeft, cy = (o.top + o.bottom) / 2 - _prefs.viewTop;
    const FramePoint p = viewPixelToFrame(viewGeometry(), _camera.roll, cx, cy);
    // Copies, because WorldToTerrain converts in place and the occluder must keep its world
    // position.
    float gx = o.x, gy = o.y, gz = o.z;
    WorldToTerrain(&gx, &gy, &gz, nullptr);  // column, height, row
    const float ox = eye.x - gx, oh = eye.y - gy, oz = eye.z - gz;
    const float objectDistance = ox * ox + oh * oh + oz * oz;
    const RayResult r = _raycaster.CastRay(static_cast<float>(p.x - kCentreX), static_cast<float>(kCentreY - p.y), settings);
    if (!r.hit) {
      o.state = 1;
      continue;
    }
    // The 140 units of slack per axis keep objects on the ground from being hidden by the terrain
    // they stand on. For a hit 1000 away along one axis the limit is 1140² + 140² + 140² =
    // 1338800: an object at 1100 (1210000) stays visible, one at 1200 (1440000) is hidden.
    const float tx = std::fabs(eye.x - r.column) + 140.0f, th = std::fabs(eye.y - r.height) + 140.0f,
                tz = std::fabs(eye.z - r.row) + 140.0f;
    o.state = objectDistance <= tx * tx + th * th + tz * tz ? 1 : 0;
  }
}

// Draws the objects over a plain background with no terrain, lit for a fixed time of day: 11 ×
// 3600 × 1000 = 39600000 ms. The relight is forced after the sun is set, and the rectangle is
// filled before the objects are drawn, as it would otherwise cover them.
int TerrainEngineImpl::RefreshFrame() {
  _objects->ClearViewport();
  _objects->SetClipPlanes(4.0f, 22000.0f);
  const std::uint32_t elevenHundred = 39600000u;
  const ColorSetOutput colours = _colorSet.Compute(elevenHundred, static_cast<int>(_camera.heading));
  _colorSet.sunAzimuth = RunSunAndLight(elevenHundred, colourWordOf(colours.haze), colours.hazeAmount / 255.0f);
  _objects->ForceRelight();
  const kov::platform::Rect rect{_prefs.viewLeft, _prefs.viewTop, _prefs.viewLeft + _prefs.viewWidth, _prefs.viewTop + _prefs.viewHeight};
  renderSurface().Fill(&rect, 201, 228, 228);
  return _objects->DrawObjects(0, 0) > 0 ? 1 : 0;
}
