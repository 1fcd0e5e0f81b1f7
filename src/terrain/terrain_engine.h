// The terrain engine interface that BrixAPI forwards to. Two implementations exist: the
// real engine (streamed heightfield or fixed ground plane, plus the 3D object layer) and
// the null engine, which answers every call with a constant while no real engine runs.
// Every operation returns 1 for success and 0 for failure, or the value asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"

namespace kov::platform {
class Display;
}

// Defined by the 3D object layer: the effect request record and the per-frame display
// record of the object lists.
struct EffectEventDesc;
struct DisplayRecord;

// Opaque handles of the object layer (the address of its record; checked on every use).
using ModelHandle = void*;
using AnimationHandle = void*;
using TrailHandle = void*;

// The per-view record of fourteen 32-bit words that callers fill (usually from
// BrixAPI::GetViewSettings) and hand to the facade for each of the two views.
struct ViewParams {
  enum Word : int {
    kStored = 0,
    kHardware3D = 1,
    kUnused2 = 2,
    kHaze = 3,
    kWidth = 4,
    kHeight = 5,
    kLeft = 6,
    kTop = 7,
    kTerrainDetail = 8,
    kObjectDetail1 = 9,
    kObjectDetail2 = 10,
    kUnused11 = 11,
    kUnused12 = 12,
    kDaylightEffect = 13,
    kWordCount = 14,
  };
  std::int32_t words[kWordCount] = {};
  std::int32_t& operator[](int i) { return words[i]; }
  std::int32_t operator[](int i) const { return words[i]; }
};
static_assert(sizeof(ViewParams) == 56);

// The terrain conversion constants and the state every engine carries.
class TerrainEngine {
 public:
  TerrainEngine() = default;
  virtual ~TerrainEngine() = default;
  TerrainEngine(const TerrainEngine&) = delete;
  TerrainEngine& operator=(const TerrainEngine&) = delete;

  // In slot order.
  virtual void Shutdown() = 0;
  virtual int Init(kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath,
                   int separateDevice) = 0;
  virtual int SetSurface(kov::platform::Surface* surface) = 0;
  virtual int SetDirectDraw(kov::platform::Display* dd) = 0;
  virtual int ApplyView() = 0;
  virtual void GetViewSettings(ViewParams* params) = 0;
  virtual void SetPlaneScale(float scale) = 0;
  virtual void SetHeightBase(int base) = 0;
  virtual int PickTerrainPointAt(int sx, int sy, float* x, float* y, float* z) = 0;
  virtual int ScreenToTerrain(int sx, int sy, float* x, float* y, float* z) = 0;
  virtual int LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                          float* hz) = 0;
  virtual int IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz) = 0;
  virtual int GetTerrainType(int x, int y, int* value) = 0;
  virtual int IsTerrainOfKind(int x, int y, int kind) = 0;
  virtual int ProjectClamped(float x, float y, float z, int* sx, int* sy, float* depth) = 0;
  virtual int Project(float x, float y, float z, int* sx, int* sy, float* depth) = 0;
  virtual void UpdateClipPlanes(int closeNear) = 0;
  virtual float GetHeight(float x, float y) = 0;
  virtual float GetHeightNow(float x, float y) = 0;
  virtual int GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) = 0;
  virtual int ReapplyFieldOfView() = 0;
  virtual int SetFieldOfView(float degrees) = 0;
  virtual int ApplyViewport() = 0;
  virtual void ClearMission() = 0;
  virtual void SetCamera(float x, float y, float z, float pitch, float heading, float roll) = 0;
  virtual int Render(int timeOfDayMs) = 0;
  virtual int SetupStreamDetail(int detailLevel, int resizeCache) = 0;
  virtual int InitObjectsLayer(kov::platform::Display* dd, kov::platform::Surface* surface,
                               const std::string& iniPath, int separateDevice) = 0;
  virtual int ApplyObjectViewSettings() = 0;
  virtual int ApplyObjectSettings() = 0;
  // The frame's root records (the layer writes their screen points and visible flags back)
  // and the sub-part records drawn under them.
  virtual int RenderObjects(int count, DisplayRecord* records, int childCount, const DisplayRecord* children) = 0;
  virtual int UpdateBlackout(float value, int enabled) = 0;
  virtual int DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha) = 0;
  virtual int LoadPalettes() = 0;
  virtual int WorldToTerrain(float* x, float* y, float* z, float* heading) = 0;
  virtual int TerrainToWorld(float* x, float* y, float* z, float* heading) = 0;
  virtual AnimationHandle LoadAnimation(const char* folder, const char* file, int id, float size, int frames,
                                        int flag) = 0;
  virtual ModelHandle LoadObject(const char* folder, const char* file, const char* name, int id, int tag,
                                 float scale, int flag, int variantTag) = 0;
  virtual ModelHandle LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                                      void* subPartTable, float scale, int flag, int variantTag) = 0;
  virtual ModelHandle CreateBurnedCopy(ModelHandle object, float burnedFraction) = 0;
  virtual int AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) = 0;
  virtual int StartEvent(const EffectEventDesc* desc) = 0;
  virtual int RemoveObject(int kind, void* handle) = 0;
  virtual int GetFrameCount(AnimationHandle animation) = 0;
  virtual int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) = 0;
  virtual int GetDeviceInfo() = 0;
  virtual TrailHandle CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) = 0;
  virtual int AddTrailPoint(TrailHandle trail, float x, float y, float z) = 0;
  virtual int Invalidate() = 0;
  virtual int SelectView(int view) = 0;

  // The frame renderer's refresh of the current view (BrixAPI::RefreshView); 0 without one.
  virtual int RefreshFrame() { return 0; }
  // Stores a view record and makes that view current (BrixAPI::SetViewParams).
  virtual void StoreViewParams(int /*view*/, const ViewParams& /*params*/) {}
  // Sets the rectangle of a view (BrixAPI::SetViewRect).
  virtual void SetViewRect(int /*view*/, const kov::platform::Rect& /*rect*/) {}
  // Hands the surface size to the engine's preferences before Init.
  virtual void SetSurfaceSize(int /*width*/, int /*height*/) {}
  // The memory-based terrain detail ceiling of the stream (BrixAPI::GetMaxTerrainDetail).
  virtual int GetMaxTerrainDetail() { return 0; }

  // Counted by every Render; wraps to 0 past 10000.
  int frameCounter = 0;
  // Set by a successful Init.
  int initialised = 0;
  int constructorWord = 1;
  kov::platform::Display* directDraw = nullptr;
  kov::platform::Surface* targetSurface = nullptr;
  float planeScale = 0.0f;
  float heightScale = 0.0f;
  std::int32_t heightBase = 0;
  std::int32_t xShift = 0;
  std::int32_t yShift = 0;
};

// Creates the real engine (not yet initialised); nullptr while the program is built without
// one, in which case BrixAPI::InitScene fails and the null engine stays installed. The
// engine draws from the given stream, which outlives it.
class BXStream;
std::unique_ptr<TerrainEngine> createTerrainEngine(BXStream& stream);
