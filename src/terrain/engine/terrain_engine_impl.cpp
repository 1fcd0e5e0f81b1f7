#include "terrain/engine/terrain_engine_impl.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/paths.h"
#include "platform/trace.h"
#include "terrain/engine/stream_block_source.h"
#include "terrain/render_surface.h"
#include "terrain/stream/bx_stream.h"

namespace plat = kov::platform;
using namespace terrain;

namespace {

// The engine whose heights the object layer's height callback answers with.
TerrainEngineImpl* heightEngine = nullptr;

float streamedHeightCallback(float x, float y) { return heightEngine ? heightEngine->GetHeight(x, y) : 0.0f; }

std::uint32_t colourWordOf(const Rgb8& c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) | (static_cast<std::uint32_t>(c.b) << 16);
}

ViewRecord recordOf(const ViewParams& params) {
  ViewRecord r{};
  for (int i = 0; i < ViewParams::kWordCount; ++i) r[static_cast<std::size_t>(i)] = params[i];
  return r;
}

}  // namespace

float terrain::followFarDistance(float current, float target) {
  const float diff = current - target;
  if (std::abs(static_cast<long>(diff)) >= 400 || (diff >= -200.0f && diff <= 200.0f)) return target;
  return diff > 200.0f ? current - 200.0f : current + 200.0f;
}

TerrainEngineImpl::TerrainEngineImpl() : TerrainEngineImpl(TerrainEngineOptions{}) {}

TerrainEngineImpl::TerrainEngineImpl(TerrainEngineOptions options)
    : prefs_(options.preferences ? *options.preferences : terrainPreferences()),
      ownedSource_(options.blockSource ? nullptr : std::make_unique<StreamBlockSource>(lod_)),
      source_(options.blockSource ? options.blockSource : ownedSource_.get()),
      usesStream_(options.blockSource == nullptr),
      objects_(options.objectLayer ? std::move(options.objectLayer) : std::make_unique<TerrainObjectLayer>()),
      terrainTypePath_(options.terrainTypePath.empty() ? plat::resolvePath("TerrainType.dat") : options.terrainTypePath),
      raycaster_(*source_, lod_, camera_, eyeOffset_, projection_) {
  colorSet_.Load(options.colorSetPath.empty() ? plat::resolvePath("DefColorSet.tcs") : options.colorSetPath);
  prefs_.renderSizeChanged = [this](int w, int h) { projection_.Setup(w, h); };
  projection_.Setup(prefs_.renderWidth, prefs_.renderHeight);
  raycaster_.SetDetail(prefs_.raycasterDetail);
  raycaster_.SetParameter(prefs_.raycasterParameter);
}

TerrainEngineImpl::~TerrainEngineImpl() {
  prefs_.renderSizeChanged = nullptr;
  if (heightEngine == this) heightEngine = nullptr;
}

void TerrainEngineImpl::Shutdown() {
  frameRenderer_ = false;
  occluderList_ = nullptr;
  occluderCount_ = 0;
  typeMap_.Free();
  objects_->Shutdown();
  if (streamOpen_) {
    bxStream().closeStream();
    streamOpen_ = false;
  }
  if (heightEngine == this) heightEngine = nullptr;
  initialised = 0;
}

int TerrainEngineImpl::Init(plat::Display* dd, plat::Surface* surface, const std::string& iniPath, int separateDevice) {
  resource_.Read(iniPath);
  xShift = prefs_.xShift;
  yShift = prefs_.yShift;
  SetDirectDraw(dd);
  targetSurface = surface;
  if (!renderSurface().SetDirectDraw(dd)) return 0;
  if (!InitObjectsLayer(dd, surface, iniPath, separateDevice)) return 0;
  if (resource_.terrainType() == 2) {
    int r = 0, g = 0, b = 0;
    renderSurface().GetBitCounts(&r, &g, &b);
    compose_.SetFormat565(!(r == 5 && g == 5 && b == 5));
    streamFlag_ = 1;
    SetFieldOfView(50.0f);
  }
  if (prefs_.bitsPerPixel != 16) return 0;
  frameRenderer_ = true;
  if (!LoadPalettes()) return 0;
  if (streamFlag_) {
    eyeOffset_.setEnabled(true);
    if (SetupStreamDetail(prefs_.streamDetail, 1) <= 0) return 0;
    if (usesStream_) {
      bxStream().setHeightScale(prefs_.heightStretch);
      if (!bxStream().openStream(iniPath)) return 0;
      streamOpen_ = true;
    }
  } else {
    eyeOffset_.setEnabled(false);
    if (!objects_->LoadTerrainBitmaps(resource_.fixTerrainFile)) return 0;
  }
  typeMap_.Load(terrainTypePath_);
  planeScale = prefs_.planeScale;
  heightScale = prefs_.planeScale2;
  heightBase = static_cast<std::int32_t>(prefs_.seaLevelBase);
  heightEngine = this;
  initialised = 1;
  ReapplyFieldOfView();
  return 1;
}

int TerrainEngineImpl::SetSurface(plat::Surface* surface) {
  targetSurface = surface;
  return renderSurface().Attach(surface);
}

int TerrainEngineImpl::SetDirectDraw(plat::Display* dd) {
  directDraw = dd;
  return 1;
}

int TerrainEngineImpl::ApplyView() {
  SetFieldOfView(prefs_.fieldOfView);
  raycaster_.SetDetail(prefs_.raycasterDetail);
  ApplyViewport();
  if (streamFlag_) {
    raycaster_.SetParameter(prefs_.raycasterParameter);
    SetupStreamDetail(prefs_.streamDetail, 0);
  }
  ApplyObjectViewSettings();
  return 1;
}

void TerrainEngineImpl::GetViewSettings(ViewParams* params) {
  if (!params) return;
  ViewRecord r = recordOf(*params);
  prefs_.FillMachineDefaults(r, GetDeviceInfo());
  for (int i = 0; i < ViewParams::kWordCount; ++i) (*params)[i] = r[static_cast<std::size_t>(i)];
}

void TerrainEngineImpl::SetPlaneScale(float scale) { planeScale = scale; }
void TerrainEngineImpl::SetHeightBase(int base) { heightBase = base; }

int TerrainEngineImpl::PickTerrainPointAt(int sx, int sy, float* x, float* y, float* z) { return ScreenToTerrain(sx, sy, x, y, z); }

ViewGeometry TerrainEngineImpl::viewGeometry() const {
  return {prefs_.viewWidth, prefs_.viewHeight, prefs_.viewLeft, prefs_.viewTop, prefs_.renderWidth, prefs_.renderHeight};
}

RaycasterSettings TerrainEngineImpl::raycasterSettings() const {
  RaycasterSettings s;
  s.farDistance = prefs_.farDistance;
  s.planeScale = prefs_.planeScale;
  s.heightPlaneScale = prefs_.planeScale2;
  s.seaLevelBase = prefs_.seaLevelBase;
  s.heightStretch = prefs_.heightStretch;
  s.hazeWord = prefs_.viewWord3;
  s.skyColour = {prefs_.skyColor[0], prefs_.skyColor[1], prefs_.skyColor[2]};
  s.hazeColour = {prefs_.fogColor[0], prefs_.fogColor[1], prefs_.fogColor[2]};
  s.hazeAmount = prefs_.hazeByte;
  return s;
}

int TerrainEngineImpl::ScreenToTerrain(int sx, int sy, float* x, float* y, float* z) {
  if (!streamFlag_) return objects_->ScreenToGround(sx, sy, x, y, z) > 0 ? 1 : 0;
  const FramePoint p = viewPixelToFrame(viewGeometry(), camera_.roll, sx, sy);
  const RayResult r = raycaster_.CastRay(static_cast<float>(p.x - kCentreX), static_cast<float>(kCentreY - p.y), raycasterSettings());
  if (!r.hit) {
    for (float* out : {x, y, z}) {
      if (out) *out = 0.0f;
    }
    return 0;
  }
  float wx, wy, wz;
  prefs_.gridTransform().toWorld({r.column, r.height, r.row}, wx, wy, wz);
  if (x) *x = wx;
  if (y) *y = wy;
  if (z) *z = wz;
  return 1;
}

HeightQueryContext TerrainEngineImpl::heightContext() const {
  HeightQueryContext c;
  c.source = streamFlag_ ? source_ : nullptr;
  c.grid = prefs_.gridTransform();
  c.seaLevelBase = prefs_.seaLevelBase;
  c.farDistance = prefs_.farDistance;
  const Vec3 p = camera_.position();
  c.cameraColumn = p.x;
  c.cameraRow = p.z;
  return c;
}

int TerrainEngineImpl::LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy, float* hz) {
  return terrainLineOfSight(heightContext(), x1, y1, z1, x2, y2, z2, hx, hy, hz);
}

int TerrainEngineImpl::IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz) {
  if (!streamFlag_) return 1;
  int sx = 0, sy = 0;
  float depth = 0;
  Project(x, y, z, &sx, &sy, &depth);
  float px = 0, py = 0, pz = 0;
  // The projection answers in surface pixels, picking takes pixels of the view.
  if (depth <= 0.0f || !ScreenToTerrain(sx - prefs_.viewLeft, sy - prefs_.viewTop, &px, &py, &pz)) {
    if (tx) *tx = x;
    if (ty) *ty = y;
    if (tz) *tz = z;
    return 1;
  }
  if (tx) *tx = px;
  if (ty) *ty = py;
  if (tz) *tz = pz;
  return std::fabs(px - x) <= 10.0f && std::fabs(py - y) <= 10.0f && std::fabs(pz - z) <= 10.0f ? 1 : 0;
}

int TerrainEngineImpl::GetTerrainType(int x, int y, int* value) { return typeMap_.TerrainType(x, y, value); }
int TerrainEngineImpl::IsTerrainOfKind(int x, int y, int kind) { return typeMap_.IsOfKind(kind, x, y); }

int TerrainEngineImpl::ProjectClamped(float x, float y, float z, int* sx, int* sy, float* depth) {
  return objects_->ProjectPointClamped(x, y, z, sx, sy, depth);
}

int TerrainEngineImpl::Project(float x, float y, float z, int* sx, int* sy, float* depth) {
  return objects_->ProjectPoint(x, y, z, sx, sy, depth);
}

float TerrainEngineImpl::CameraHeightAboveSea() const {
  return (camera_.position().y - static_cast<float>(static_cast<int>(prefs_.seaLevelBase))) * prefs_.planeScale;
}

void TerrainEngineImpl::UpdateClipPlanes(int closeNear) {
  const float nearPlane = closeNear ? 1.0f : 4.0f;
  const float farPlane = CameraHeightAboveSea() <= settings_.getFloat(20) ? 22000.0f : 60000.0f;
  objects_->SetClipPlanes(nearPlane, farPlane);
}

float TerrainEngineImpl::GetHeight(float x, float y) { return terrainHeight(heightContext(), x, y); }
float TerrainEngineImpl::GetHeightNow(float x, float y) { return terrainHeightNow(heightContext(), x, y); }

int TerrainEngineImpl::GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) {
  return terrainHeightAndNormal(heightContext(), x, y, h, nx, ny, nz);
}

int TerrainEngineImpl::ReapplyFieldOfView() { return SetFieldOfView(prefs_.fieldOfView); }

int TerrainEngineImpl::SetFieldOfView(float degrees) {
  projection_.SetEffectiveFieldOfView(prefs_.SetFieldOfView(degrees));
  objects_->SetFieldOfView(degrees);
  return 1;
}

int TerrainEngineImpl::ApplyViewport() {
  return objects_->SetViewport(prefs_.viewLeft, prefs_.viewTop, prefs_.viewLeft + prefs_.viewWidth,
                               prefs_.viewTop + prefs_.viewHeight);
}

void TerrainEngineImpl::ClearMission() {
  occluderList_ = nullptr;
  occluderCount_ = 0;
  objects_->ClearMission();
}

void TerrainEngineImpl::SetCamera(float x, float y, float z, float pitch, float heading, float roll) {
  if (!streamFlag_) {
    objects_->SetCamera(x, y, z, -pitch, heading, roll);
    return;
  }
  const GridTransform grid = prefs_.gridTransform();
  CameraAngles angles;
  {
    plat::CriticalSectionGuard guard(camera_.lock());
    const GridPoint g = grid.toGrid(x, y, z);
    angles = camera_.Set({g.X, g.H, g.Z}, {pitch, GridTransform::flipHeading(heading), roll});
  }
  const Vec3 p = camera_.position();
  grid.toWorld({p.x, p.y, p.z}, x, y, z);
  objects_->SetCamera(x, y, z, -angles.pitch, GridTransform::flipHeading(angles.heading), angles.roll);
}

int TerrainEngineImpl::SetupStreamDetail(int level, int resize) {
  if (resize && usesStream_) bxStream().applyMemorySettings(static_cast<int>(prefs_.physicalMemoryMB));
  return lod_.Fill(level, prefs_.planeScale);
}

int TerrainEngineImpl::InitObjectsLayer(plat::Display* dd, plat::Surface* surface, const std::string& iniPath, int separateDevice) {
  if (!objects_->Init(dd, surface, iniPath, separateDevice)) return 0;
  ApplyObjectSettings();
  return 1;
}

int TerrainEngineImpl::ApplyObjectViewSettings() {
  const ViewRecord& v = prefs_.views[static_cast<std::size_t>(prefs_.currentView)];
  settings_[1] = v[9] > 1 ? 1 : 0;
  settings_[3] = v[9] > 2 ? 1 : 0;
  settings_[11] = static_cast<std::uint32_t>(v[9]);
  settings_[12] = static_cast<std::uint32_t>(v[10]);
  settings_[19] = static_cast<std::uint32_t>(v[1]);
  settings_[10] = settings_[7] ? 0 : static_cast<std::uint32_t>(v[13]);
  return objects_->ApplyRenderSettings(settings_);
}

int TerrainEngineImpl::ApplyObjectSettings() {
  const ViewRecord& v = prefs_.views[static_cast<std::size_t>(prefs_.currentView)];
  objects_->SetClipPlanes(4.0f, streamFlag_ ? 22000.0f : 100000.0f);
  objects_->SetHeightCallback(streamedHeightCallback);
  settings_ = {};
  settings_[0] = 1;
  settings_[1] = v[9] > 1 ? 1 : 0;
  settings_[2] = 1;
  settings_[3] = v[9] > 2 ? 1 : 0;
  settings_[4] = 1;
  settings_[5] = 1;
  settings_[6] = 1;
  settings_[8] = streamFlag_ ? 0 : 1;
  settings_[9] = 0;
  settings_[11] = static_cast<std::uint32_t>(v[9]);
  settings_[12] = static_cast<std::uint32_t>(v[10]);
  settings_[13] = 1;
  settings_[14] = 0xFFB4F4FFu;
  settings_.setFloat(15, 6.0f);
  settings_[16] = 0xFFFFFFFFu;
  settings_[17] = 8;
  settings_.setFloat(18, 90000.0f);
  settings_[19] = static_cast<std::uint32_t>(v[1]);
  settings_.setFloat(20, 7000.0f);
  settings_[21] = 0xFFFFFFFFu;
  settings_[22] = 0xFF5A5AFFu;
  settings_.setFloat(23, 90.0f);
  settings_.setFloat(24, 6.0f);
  return objects_->ApplyRenderSettings(settings_);
}

int TerrainEngineImpl::RenderObjects(int count, const DisplayRecord* records, int word1, int word2) {
  objects_->BuildDisplayList(count, records, word1, word2, streamFlag_);
  int n = 0;
  occluderList_ = objects_->Occluders(&n);
  occluderCount_ = occluderList_ ? std::clamp(n, 0, 300) : 0;
  std::stable_sort(occluderList_, occluderList_ + occluderCount_,
                   [](const Occluder& a, const Occluder& b) { return static_cast<int>(a.key - b.key) < 0; });
  return 1;
}

int TerrainEngineImpl::UpdateBlackout(float value, int enabled) { return objects_->UpdateBlackout(value, enabled); }

int TerrainEngineImpl::DrawOverlayRect(const plat::Rect* rect, int r, int g, int b, int alpha) {
  return objects_->DrawOverlayRect(rect, r, g, b, alpha);
}

int TerrainEngineImpl::LoadPalettes() {
  objects_->SetLightVector(0.0f, 1.0f, -0.5f, 1.0f, 1.0f, 1.0f, 0.6f);
  objects_->LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
  objects_->SetCloudFiles(nullptr, "Cloud256.pal", 251, 1.0f);
  return 1;
}

int TerrainEngineImpl::WorldToTerrain(float* x, float* y, float* z, float* heading) {
  const GridPoint g = prefs_.gridTransform().toGrid(*x, *y, *z);
  *x = g.X;
  *y = g.H;
  *z = g.Z;
  if (heading) *heading = GridTransform::flipHeading(*heading);
  return 1;
}

int TerrainEngineImpl::TerrainToWorld(float* x, float* y, float* z, float* heading) {
  const GridPoint g{*x, *y, *z};
  prefs_.gridTransform().toWorld(g, *x, *y, *z);
  if (heading) *heading = GridTransform::flipHeading(*heading);
  return 1;
}

AnimationHandle TerrainEngineImpl::LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int flag) {
  return objects_->LoadAnimation(folder, file, id, size, frames, flag);
}

ModelHandle TerrainEngineImpl::LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale,
                                          int flag, int variantTag) {
  return objects_->LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
}

ModelHandle TerrainEngineImpl::LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                                               void* subPartTable, float scale, int flag, int variantTag) {
  return objects_->LoadFrameObject(folder, file, name, id, kind, subPartTable, scale, flag, variantTag);
}

ModelHandle TerrainEngineImpl::CreateBurnedCopy(ModelHandle object, float fraction) { return objects_->CreateBurnedCopy(object, fraction); }

int TerrainEngineImpl::AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) {
  return objects_->AssociateAnimation(animation, slot, duration, scale);
}

int TerrainEngineImpl::StartEvent(const EffectEventDesc* desc) { return objects_->StartEvent(desc); }
int TerrainEngineImpl::RemoveObject(int kind, int id) { return objects_->RemoveObject(kind, id); }
int TerrainEngineImpl::GetFrameCount(AnimationHandle animation) { return objects_->GetFrameCount(animation); }

int TerrainEngineImpl::GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) {
  return objects_->GetObjectDimensions(object, dx, dy, dz);
}

int TerrainEngineImpl::GetDeviceInfo() {
  const int info = objects_->GetDeviceInfo();
  return info > 0 ? info : 0;
}

TrailHandle TerrainEngineImpl::CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) {
  return objects_->CreateTrail(slot, x, y, z, flag, word, expansion);
}

int TerrainEngineImpl::AddTrailPoint(TrailHandle trail, float x, float y, float z) { return objects_->AddTrailPoint(trail, x, y, z); }

int TerrainEngineImpl::Invalidate() {
  source_->invalidate();
  return 1;
}

int TerrainEngineImpl::SelectView(int view) {
  if (view == prefs_.currentView || view < 0 || view > 1) return 0;
  prefs_.SelectView(view);
  ViewRectangleApplied(view);
  if (streamFlag_) {
    const Vec3 eye = camera_.position();
    eyeOffset_.Apply(camera_, source_->streamedHeight(static_cast<int>(eye.x), static_cast<int>(eye.z)));
  }
  raycaster_.SetupView();
  eyeOffset_.Remove(camera_);
  ApplyView();
  return 1;
}

void TerrainEngineImpl::ViewRectangleApplied(int view) {
  if (!prefs_.TakeViewRectangleChange()) return;
  prefs_.objectsFlag = ApplyViewport();
  if (view == 0) prefs_.objectsFlag = 1;
  SetFieldOfView(prefs_.fieldOfView);
}

void TerrainEngineImpl::StoreViewParams(int view, const ViewParams& params) {
  if (view < 0 || view > 1) return;
  prefs_.views[static_cast<std::size_t>(view)] = recordOf(params);
  prefs_.SelectView(view);
  ViewRectangleApplied(view);
}

void TerrainEngineImpl::SetViewRect(int view, const plat::Rect& rect) {
  if (view < 0 || view > 1) return;
  if (view != prefs_.currentView) SelectView(view);
  if (!prefs_.SetViewRectangle({rect.left, rect.top, rect.right, rect.bottom})) return;
  prefs_.TakeViewRectangleChange();
  prefs_.objectsFlag = ApplyViewport();
  if (view == 0) prefs_.objectsFlag = 1;
  SetFieldOfView(prefs_.fieldOfView);
}

void TerrainEngineImpl::SetSurfaceSize(int width, int height) { prefs_.SetSurfaceSize(width, height); }

int TerrainEngineImpl::GetMaxTerrainDetail() { return bxStream().detailCeiling; }

float TerrainEngineImpl::RunSunAndLight(std::uint32_t timeMs, std::uint32_t colourWord, float hazeFraction) {
  const ViewRecord& v = prefs_.views[static_cast<std::size_t>(prefs_.currentView)];
  const SunLight light = computeSunLight(timeMs, colourWord, hazeFraction, v[13]);
  settings_[7] = light.night ? 1 : 0;
  settings_[6] = light.daylight ? 1 : 0;
  settings_[10] = static_cast<std::uint32_t>(light.shadows);
  settings_[16] = light.ambientWord;
  settings_[21] = light.ambientWord;
  objects_->SetLightVector(light.direction[0], light.direction[1], light.direction[2], light.colour.r / 255.0f,
                           light.colour.g / 255.0f, light.colour.b / 255.0f, light.intensity);
  objects_->ApplyRenderSettings(settings_);
  return light.azimuth;
}

int TerrainEngineImpl::Render(int timeOfDayMs) {
  if (++frameCounter > 10000) frameCounter = 0;
  const auto time = static_cast<std::uint32_t>(timeOfDayMs);
  return streamFlag_ ? RenderStreamed(time) : RenderFixed(time);
}

int TerrainEngineImpl::RenderFixed(std::uint32_t timeMs) {
  objects_->ClearViewport();
  objects_->CheckTimeOfDay(timeMs);
  const ColorSetOutput colours = colorSet_.Compute(timeMs, static_cast<int>(camera_.heading));
  settings_[22] = packColourWord(colours.zenith);
  settings_[14] = packColourWord(colours.horizon);
  colorSet_.sunAzimuth = RunSunAndLight(timeMs, colourWordOf(colours.haze), colours.hazeAmount / 255.0f);
  return objects_->DrawObjects(1, 1);
}

int TerrainEngineImpl::RenderStreamed(std::uint32_t timeMs) {
  const Vec3 eye = camera_.position();
  source_->updateViewer(eye.x, eye.z, eye.y);
  objects_->ClearViewport();

  // The far distance follows the camera height, in steps of at most 200 for small changes.
  const float ground = static_cast<float>(source_->streamedHeight(static_cast<int>(eye.x), static_cast<int>(eye.z)));
  const float target = std::min(((eye.y - ground) * 0.0001f + 0.7f) * prefs_.farDistanceGrid, 100000.0f);
  prefs_.farDistance = followFarDistance(prefs_.farDistance, target);

  const ColorSetOutput colours = colorSet_.Compute(timeMs, static_cast<int>(camera_.heading));
  if (objects_->CheckTimeOfDay(timeMs) == 1) {
    settings_[22] = packColourWord(colours.zenith);
    colorSet_.sunAzimuth = RunSunAndLight(timeMs, colourWordOf(colours.haze), colours.hazeAmount / 255.0f);
  }
  prefs_.skyColor = {colours.horizon.r, colours.horizon.g, colours.horizon.b};
  prefs_.fogColor = {colours.haze.r, colours.haze.g, colours.haze.b};
  prefs_.hazeByte = static_cast<std::uint8_t>(colours.hazeAmount & 0xFF);
  settings_[14] = packColourWord(colours.horizon);
  objects_->SetDeviceWord(settings_[14]);

  raycaster_.BuildFrame(raycasterSettings());

  int horizonRow = 0, extra = 0;
  raycaster_.SkyLine(&horizonRow, &extra);
  compose_.FillSky(horizonRow, extra, colours.horizon, colours.zenith, raycaster_.rectangle());

  int cloudFlag = 1;
  if (prefs_.viewWord1 && CameraHeightAboveSea() < settings_.getFloat(20)) {
    std::vector<SilhouetteVertex> vertices;
    Vec3 low, high;
    cloudFlag = raycaster_.Silhouette(CameraHeightAboveSea(), vertices, &low, &high);
    if (!vertices.empty()) {
      frameVerticesToView(viewGeometry(), camera_.roll, &vertices[0].x, static_cast<int>(vertices.size()));
      float a = 0, b = 0, c = 0, d = 0;
      objects_->GetCloudLayer(&a, &b, &c, &d);
      objects_->RenderStrip(vertices.data(), static_cast<int>(vertices.size()), a, b);
      objects_->FlushScene();
    } else {
      objects_->SetCloudCutHeight(0.0f);
    }
  }

  compose_.SetupRoll(camera_.roll);
  compose_.ResetYBuffer(raycaster_.rectangle());
  compose_.RasteriseRows(raycaster_);

  std::uint8_t* bits = renderSurface().Lock();
  if (!bits) {
    plat::traceMessage("Screen surface is lost !!!");
    return 0;
  }
  SurfaceView16 view{reinterpret_cast<std::uint16_t*>(bits), renderSurface().pitch() / 2, renderSurface().width(),
                     renderSurface().height()};
  compose_.CopyRotated(view, viewGeometry());
  renderSurface().Unlock();

  TestOccluders();
  if (prefs_.objectsFlag && !objects_->DrawObjects(0, cloudFlag)) return 0;
  return 1;
}

void TerrainEngineImpl::TestOccluders() {
  const Vec3 eye = camera_.position();
  const RaycasterSettings settings = raycasterSettings();
  for (Occluder& o : std::span<Occluder>(occluderList_, static_cast<std::size_t>(occluderCount_))) {
    const int cx = (o.left + o.right) / 2 - prefs_.viewLeft, cy = (o.top + o.bottom) / 2 - prefs_.viewTop;
    const FramePoint p = viewPixelToFrame(viewGeometry(), camera_.roll, cx, cy);
    float gx = o.x, gy = o.y, gz = o.z;
    WorldToTerrain(&gx, &gy, &gz, nullptr);  // column, height, row
    const float ox = eye.x - gx, oh = eye.y - gy, oz = eye.z - gz;
    const float objectDistance = ox * ox + oh * oh + oz * oz;
    const RayResult r = raycaster_.CastRay(static_cast<float>(p.x - kCentreX), static_cast<float>(kCentreY - p.y), settings);
    if (!r.hit) {
      o.state = 1;
      continue;
    }
    const float tx = std::fabs(eye.x - r.column) + 140.0f, th = std::fabs(eye.y - r.height) + 140.0f,
                tz = std::fabs(eye.z - r.row) + 140.0f;
    o.state = objectDistance <= tx * tx + th * th + tz * tz ? 1 : 0;
  }
}

int TerrainEngineImpl::RefreshFrame() {
  objects_->ClearViewport();
  objects_->SetClipPlanes(4.0f, 22000.0f);
  const std::uint32_t elevenHundred = 39600000u;
  const ColorSetOutput colours = colorSet_.Compute(elevenHundred, static_cast<int>(camera_.heading));
  colorSet_.sunAzimuth = RunSunAndLight(elevenHundred, colourWordOf(colours.haze), colours.hazeAmount / 255.0f);
  objects_->ForceRelight();
  const plat::Rect rect{prefs_.viewLeft, prefs_.viewTop, prefs_.viewLeft + prefs_.viewWidth, prefs_.viewTop + prefs_.viewHeight};
  renderSurface().Fill(&rect, 201, 228, 228);
  return objects_->DrawObjects(0, 0) > 0 ? 1 : 0;
}
