/*
 * Passes terrain and 3D object calls on to one installed engine and manages which engine that is.
 * A null engine is put in at construction and again by Shutdown, so the forwarding methods use the
 * engine pointer without testing it. InitScene swaps in a real engine built by the factory, or by
 * the default creator around the shared stream. Views are small indices handed out by AddView; the
 * calls that check theirs return 0 for an index not yet handed out, so AddView has to come before
 * InitScene.
 */
#include "terrain/brix_api.h"

#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/trace.h"
#include "terrain/null_engine.h"
#include "terrain/render_surface.h"
#include "terrain/stream/bx_stream.h"

namespace {
// A static inside the function is built on first use, so a factory can be set even while other
// globals are still being initialised.
BrixAPI::EngineFactory& engineFactory() {
  static BrixAPI::EngineFactory factory;
  return factory;
}
}  // namespace

// The factory is shared by all BrixAPI objects and is consulted at the next InitScene; an engine
// already installed stays.
void BrixAPI::setEngineFactory(EngineFactory factory) { engineFactory() = std::move(factory); }

BrixAPI::BrixAPI() : _stream(std::make_unique<BXStream>()) { installNullEngine(); }

BrixAPI::~BrixAPI() { Shutdown(); }

// Assigning here destroys the previous engine without calling its Shutdown, so callers that still
// hold a running engine shut it down first.
void BrixAPI::installNullEngine() {
  _engine = std::make_unique<NullTerrainEngine>();
  _realEngine = false;
}

// A null engine is ignored and the installed one keeps running, which keeps the engine pointer
// non-null.
void BrixAPI::replaceEngine(std::unique_ptr<TerrainEngine> engine) {
  if (!engine) return;
  _engine->Shutdown();
  _engine = std::move(engine);
  _realEngine = true;
}

int BrixAPI::AddView() {
  // The count never goes down, not even in Shutdown, so indices already handed out stay valid for
  // a later InitScene.
  if (_viewCount >= 2) return -1;
  return _viewCount++;
}

void BrixAPI::Shutdown() {
  _engine->Shutdown();
  installNullEngine();
}

// The checks on view, surface and colour depth come before the old engine is touched, so failing
// one of them leaves the installed engine running.
int BrixAPI::InitScene(int view, kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath,
                       int separateDevice) {
  if (!validView(view)) return 0;
  if (!renderSurface().Attach(surface)) return 0;
  if (surface->bitsPerPixel() != 16) {
    kov::platform::traceMessage("Windows depth must be set to 16 bits color.");
    kov::platform::userNotice("the display is not 16-bit, which the terrain renderer needs");
    return 0;
  }
  _engine->Shutdown();
  // The old engine is destroyed before the new one is created, so the two never coexist. Until the
  // next assignment there is no engine at all, so a factory must not call back into this object's
  // forwarding methods.
  _engine.reset();
  // A factory that is set but returns null counts as failure; the default creator is not tried
  // after it. A factory gets no arguments, while the default is given the stream.
  std::unique_ptr<TerrainEngine> real = engineFactory() ? engineFactory()() : createTerrainEngine(*_stream);
  if (!real) {
    installNullEngine();
    return 0;
  }
  _engine = std::move(real);
  _realEngine = true;
  _engine->SetSurfaceSize(surface->width(), surface->height());
  if (_engine->initialised) return 0;
  if (_engine->Init(dd, surface, iniPath, separateDevice)) return 1;
  // An engine whose Init failed is still shut down before the null engine replaces it.
  _engine->Shutdown();
  installNullEngine();
  return 0;
}

int BrixAPI::SetSurface(int view, kov::platform::Surface* surface) {
  // The index only gates this call: the engine is not told which view is meant. The field of view
  // and projection calls below work the same way.
  return validView(view) ? _engine->SetSurface(surface) : 0;
}

int BrixAPI::SetViewParams(int view, const ViewParams* params) {
  if (!validView(view) || !params) return 0;
  // The parameters are stored under their view first, because ApplyView takes no arguments; its
  // result is what the caller gets.
  _engine->StoreViewParams(view, *params);
  return _engine->ApplyView();
}

void BrixAPI::SetViewRect(int view, const kov::platform::Rect* rect) {
  if (rect) _engine->SetViewRect(view, *rect);
}

void BrixAPI::UpdateClipPlanes(int closeNear) { _engine->UpdateClipPlanes(closeNear); }

int BrixAPI::SetFieldOfView(int view, float degrees) {
  return validView(view) ? _engine->SetFieldOfView(degrees) : 0;
}

int BrixAPI::ScreenToTerrain(int view, int sx, int sy, float* x, float* y, float* z) {
  return validView(view) ? _engine->ScreenToTerrain(sx, sy, x, y, z) : 0;
}

int BrixAPI::ProjectClamped(int view, float x, float y, float z, int* sx, int* sy, float* depth) {
  return validView(view) ? _engine->ProjectClamped(x, y, z, sx, sy, depth) : 0;
}

int BrixAPI::Project(int view, float x, float y, float z, int* sx, int* sy, float* depth) {
  return validView(view) ? _engine->Project(x, y, z, sx, sy, depth) : 0;
}

// The height, sight line and visibility queries take no view, so they can be asked before AddView.
float BrixAPI::GetHeight(float x, float y) { return _engine->GetHeight(x, y); }

int BrixAPI::GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) {
  return _engine->GetHeightAndNormal(x, y, h, nx, ny, nz);
}

int BrixAPI::LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                         float* hz) {
  return _engine->LineOfSight(x1, y1, z1, x2, y2, z2, hx, hy, hz);
}

int BrixAPI::IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz) {
  return _engine->IsPointVisible(x, y, z, tx, ty, tz);
}

int BrixAPI::Invalidate(int view) {
  if (!validView(view)) return 0;
  _engine->Invalidate();
  // 1 says that the index was valid, not that the engine did anything; SetCamera answers the same
  // way.
  return 1;
}

int BrixAPI::RefreshView(int view) {
  if (!validView(view)) return 0;
  // RefreshFrame takes no view, so the view has to be selected first; Render needs the same order.
  _engine->SelectView(view);
  return _engine->RefreshFrame();
}

int BrixAPI::Render(int view, int timeMs) {
  if (!validView(view)) return 0;
  _engine->SelectView(view);
  return _engine->Render(timeMs);
}

int BrixAPI::SetCamera(int view, float x, float y, float z, float pitch, float heading, float roll) {
  if (!validView(view)) return 0;
  _engine->SetCamera(x, y, z, pitch, heading, roll);
  _engine->SelectView(view);
  return 1;
}

int BrixAPI::ClearMission() {
  _engine->ClearMission();
  return 1;
}

int BrixAPI::StartEvent(const EffectEventDesc* desc) { return _engine->StartEvent(desc); }
int BrixAPI::RemoveObject(int kind, void* handle) { return _engine->RemoveObject(kind, handle); }
int BrixAPI::GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) {
  return _engine->GetObjectDimensions(object, dx, dy, dz);
}
int BrixAPI::UpdateBlackout(float value, int enabled) { return _engine->UpdateBlackout(value, enabled); }
int BrixAPI::DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha) {
  return _engine->DrawOverlayRect(rect, r, g, b, alpha);
}
int BrixAPI::RenderObjects(int count, DisplayRecord* records, int childCount, const DisplayRecord* children) {
  return _engine->RenderObjects(count, records, childCount, children);
}
// The answer comes from whichever engine is installed, so it can change after InitScene or
// Shutdown.
int BrixAPI::IsHardware3D() { return _engine->GetDeviceInfo(); }

AnimationHandle BrixAPI::LoadAnimation(const char* folder, const char* file, int id, float size, int frames,
                                       int flag) {
  return _engine->LoadAnimation(folder, file, id, size, frames, flag);
}
// No record of loaded handles is kept here, so nothing reloads the objects when the engine is
// replaced.
ModelHandle BrixAPI::LoadObject(const char* folder, const char* file, const char* name, int id, int tag,
                                float scale, int flag, int variantTag) {
  return _engine->LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
}
ModelHandle BrixAPI::LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                                     void* subPartTable, float scale, int flag, int variantTag) {
  return _engine->LoadFrameObject(folder, file, name, id, kind, subPartTable, scale, flag, variantTag);
}
ModelHandle BrixAPI::CreateBurnedCopy(ModelHandle object, float burnedFraction) {
  return _engine->CreateBurnedCopy(object, burnedFraction);
}
int BrixAPI::AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) {
  return _engine->AssociateAnimation(animation, slot, duration, scale);
}
TrailHandle BrixAPI::CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) {
  return _engine->CreateTrail(slot, x, y, z, flag, word, expansion);
}
int BrixAPI::AddTrailPoint(TrailHandle trail, float x, float y, float z) {
  return _engine->AddTrailPoint(trail, x, y, z);
}

int BrixAPI::GetTerrainType(int x, int y, int* value) {
  // Game position (1000, 1000) is looked up at (1337, 590); IsTerrainOfKind applies the same
  // shift, so callers pass unshifted coordinates to both.
  return _engine->GetTerrainType(x + kTerrainTypeShiftX, y + kTerrainTypeShiftY, value);
}

int BrixAPI::IsTerrainOfKind(int x, int y, int kind) {
  return _engine->IsTerrainOfKind(x + kTerrainTypeShiftX, y + kTerrainTypeShiftY, kind);
}

int BrixAPI::GetViewSettings(ViewParams* params) {
  if (!params) return 0;
  _engine->GetViewSettings(params);
  return 1;
}

// The stream sets its ceiling from the memory tier; it holds whichever engine is installed.
int BrixAPI::GetMaxTerrainDetail() { return _stream->detailCeiling; }

// The choice follows the installed engine, so ask after InitScene to get the list for the real
// device. Each key has its own fallback file, used when the setting is absent.
std::string getMissionListPath(BrixAPI& api, const std::string& kovIbxPath) {
  if (api.IsHardware3D())
    return kov::platform::profileString("Scenario", "MissionsIniFile", "Resource\\missions\\MISSIONLIST.ibx", kovIbxPath, 259);
  return kov::platform::profileString("Scenario", "LowResMissionsIniFile", "Resource\\missions\\MISSIONLIST.low", kovIbxPath,
                             259);
}
