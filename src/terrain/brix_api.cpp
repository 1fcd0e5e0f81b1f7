#include "terrain/brix_api.h"

#include "platform/ini.h"
#include "platform/trace.h"
#include "terrain/null_engine.h"
#include "terrain/render_surface.h"
#include "terrain/stream/bx_stream.h"

namespace plat = kov::platform;

namespace {
BrixAPI::EngineFactory& engineFactory() {
  static BrixAPI::EngineFactory factory;
  return factory;
}
}  // namespace

void BrixAPI::setEngineFactory(EngineFactory factory) { engineFactory() = std::move(factory); }

BrixAPI::BrixAPI() { installNullEngine(); }

BrixAPI::~BrixAPI() { Shutdown(); }

void BrixAPI::installNullEngine() {
  engine_ = std::make_unique<NullTerrainEngine>();
  realEngine_ = false;
}

void BrixAPI::replaceEngine(std::unique_ptr<TerrainEngine> engine) {
  if (!engine) return;
  engine_->Shutdown();
  engine_ = std::move(engine);
  realEngine_ = true;
}

int BrixAPI::AddView() {
  if (viewCount_ >= 2) return -1;
  return viewCount_++;
}

void BrixAPI::Shutdown() {
  engine_->Shutdown();
  installNullEngine();
}

int BrixAPI::InitScene(int view, plat::Display* dd, plat::Surface* surface, const std::string& iniPath,
                       int separateDevice) {
  if (!validView(view)) return 0;
  if (!renderSurface().Attach(surface)) return 0;
  if (surface->bitsPerPixel() != 16) {
    plat::traceMessage("Windows depth must be set to 16 bits color.");
    return 0;
  }
  engine_->Shutdown();
  engine_.reset();
  std::unique_ptr<TerrainEngine> real = engineFactory() ? engineFactory()() : createTerrainEngine();
  if (!real) {
    installNullEngine();
    return 0;
  }
  engine_ = std::move(real);
  realEngine_ = true;
  engine_->SetSurfaceSize(surface->width(), surface->height());
  if (engine_->initialised) return 0;
  if (engine_->Init(dd, surface, iniPath, separateDevice)) return 1;
  engine_->Shutdown();
  installNullEngine();
  return 0;
}

int BrixAPI::SetSurface(int view, plat::Surface* surface) {
  return validView(view) ? engine_->SetSurface(surface) : 0;
}

int BrixAPI::SetViewParams(int view, const ViewParams* params) {
  if (!validView(view) || !params) return 0;
  engine_->StoreViewParams(view, *params);
  return engine_->ApplyView();
}

void BrixAPI::SetViewRect(int view, const plat::Rect* rect) {
  if (rect) engine_->SetViewRect(view, *rect);
}

void BrixAPI::UpdateClipPlanes(int closeNear) { engine_->UpdateClipPlanes(closeNear); }

int BrixAPI::SetFieldOfView(int view, float degrees) {
  return validView(view) ? engine_->SetFieldOfView(degrees) : 0;
}

int BrixAPI::ScreenToTerrain(int view, int sx, int sy, float* x, float* y, float* z) {
  return validView(view) ? engine_->ScreenToTerrain(sx, sy, x, y, z) : 0;
}

int BrixAPI::ProjectClamped(int view, float x, float y, float z, int* sx, int* sy, float* depth) {
  return validView(view) ? engine_->ProjectClamped(x, y, z, sx, sy, depth) : 0;
}

int BrixAPI::Project(int view, float x, float y, float z, int* sx, int* sy, float* depth) {
  return validView(view) ? engine_->Project(x, y, z, sx, sy, depth) : 0;
}

float BrixAPI::GetHeight(float x, float y) { return engine_->GetHeight(x, y); }

int BrixAPI::GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) {
  return engine_->GetHeightAndNormal(x, y, h, nx, ny, nz);
}

int BrixAPI::LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                         float* hz) {
  return engine_->LineOfSight(x1, y1, z1, x2, y2, z2, hx, hy, hz);
}

int BrixAPI::IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz) {
  return engine_->IsPointVisible(x, y, z, tx, ty, tz);
}

int BrixAPI::Invalidate(int view) {
  if (!validView(view)) return 0;
  engine_->Invalidate();
  return 1;
}

int BrixAPI::RefreshView(int view) {
  if (!validView(view)) return 0;
  engine_->SelectView(view);
  return engine_->RefreshFrame();
}

int BrixAPI::Render(int view, int timeMs) {
  if (!validView(view)) return 0;
  engine_->SelectView(view);
  return engine_->Render(timeMs);
}

int BrixAPI::SetCamera(int view, float x, float y, float z, float pitch, float heading, float roll) {
  if (!validView(view)) return 0;
  engine_->SetCamera(x, y, z, pitch, heading, roll);
  engine_->SelectView(view);
  return 1;
}

int BrixAPI::ClearMission() {
  engine_->ClearMission();
  return 1;
}

int BrixAPI::StartEvent(const EffectEventDesc* desc) { return engine_->StartEvent(desc); }
int BrixAPI::RemoveObject(int kind, int id) { return engine_->RemoveObject(kind, id); }
int BrixAPI::GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) {
  return engine_->GetObjectDimensions(object, dx, dy, dz);
}
int BrixAPI::UpdateBlackout(float value, int enabled) { return engine_->UpdateBlackout(value, enabled); }
int BrixAPI::DrawOverlayRect(const plat::Rect* rect, int r, int g, int b, int alpha) {
  return engine_->DrawOverlayRect(rect, r, g, b, alpha);
}
int BrixAPI::RenderObjects(int count, const DisplayRecord* records, int word1, int word2) {
  return engine_->RenderObjects(count, records, word1, word2);
}
int BrixAPI::IsHardware3D() { return engine_->GetDeviceInfo(); }

AnimationHandle BrixAPI::LoadAnimation(const char* folder, const char* file, int id, float size, int frames,
                                       int flag) {
  return engine_->LoadAnimation(folder, file, id, size, frames, flag);
}
ModelHandle BrixAPI::LoadObject(const char* folder, const char* file, const char* name, int id, int tag,
                                float scale, int flag, int variantTag) {
  return engine_->LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
}
ModelHandle BrixAPI::LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                                     void* subPartTable, float scale, int flag, int variantTag) {
  return engine_->LoadFrameObject(folder, file, name, id, kind, subPartTable, scale, flag, variantTag);
}
ModelHandle BrixAPI::CreateBurnedCopy(ModelHandle object, float burnedFraction) {
  return engine_->CreateBurnedCopy(object, burnedFraction);
}
int BrixAPI::AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) {
  return engine_->AssociateAnimation(animation, slot, duration, scale);
}
TrailHandle BrixAPI::CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) {
  return engine_->CreateTrail(slot, x, y, z, flag, word, expansion);
}
int BrixAPI::AddTrailPoint(TrailHandle trail, float x, float y, float z) {
  return engine_->AddTrailPoint(trail, x, y, z);
}

int BrixAPI::GetTerrainType(int x, int y, int* value) {
  return engine_->GetTerrainType(x + kTerrainTypeShiftX, y + kTerrainTypeShiftY, value);
}

int BrixAPI::IsTerrainOfKind(int x, int y, int kind) {
  return engine_->IsTerrainOfKind(x + kTerrainTypeShiftX, y + kTerrainTypeShiftY, kind);
}

int BrixAPI::GetViewSettings(ViewParams* params) {
  if (!params) return 0;
  engine_->GetViewSettings(params);
  return 1;
}

// The stream sets its ceiling from the memory tier; it holds whichever engine is installed.
int BrixAPI::GetMaxTerrainDetail() { return bxStream().detailCeiling; }

std::string getMissionListPath(BrixAPI& api, const std::string& kovIbxPath) {
  if (api.IsHardware3D())
    return plat::profileString("Scenario", "MissionsIniFile", "Resource\\missions\\MISSIONLIST.ibx", kovIbxPath, 259);
  return plat::profileString("Scenario", "LowResMissionsIniFile", "Resource\\missions\\MISSIONLIST.low", kovIbxPath,
                             259);
}
