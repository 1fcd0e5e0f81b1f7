// BrixAPI: the one door to the terrain engine and the 3D object layer. Every method
// forwards to the installed engine; until InitScene succeeds (and again after Shutdown) the
// null engine answers, so callers never test which engine runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "terrain/terrain_engine.h"

class BXStream;

class BrixAPI {
 public:
  BrixAPI();
  ~BrixAPI();
  BrixAPI(const BrixAPI&) = delete;
  BrixAPI& operator=(const BrixAPI&) = delete;

  // The next view index (0, then 1); -1 once two views exist.
  int AddView();
  int viewCount() const { return _viewCount; }
  void Shutdown();
  int InitScene(int view, kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath,
                int separateDevice);

  int SetSurface(int view, kov::platform::Surface* surface);
  int SetViewParams(int view, const ViewParams* params);
  void SetViewRect(int view, const kov::platform::Rect* rect);
  void UpdateClipPlanes(int closeNear);
  int SetFieldOfView(int view, float degrees);
  int ScreenToTerrain(int view, int sx, int sy, float* x, float* y, float* z);
  int ProjectClamped(int view, float x, float y, float z, int* sx, int* sy, float* depth);
  int Project(int view, float x, float y, float z, int* sx, int* sy, float* depth);
  float GetHeight(float x, float y);
  int GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz);
  int LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy, float* hz);
  int IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz);
  int Invalidate(int view);
  int RefreshView(int view);
  int Render(int view, int timeMs);
  int SetCamera(int view, float x, float y, float z, float pitch, float heading, float roll);
  int ClearMission();
  int StartEvent(const EffectEventDesc* desc);
  int RemoveObject(int kind, void* handle);
  int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz);
  int UpdateBlackout(float value, int enabled);
  int DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha);
  int RenderObjects(int count, DisplayRecord* records, int childCount, const DisplayRecord* children);
  int IsHardware3D();
  AnimationHandle LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int flag);
  ModelHandle LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale,
                         int flag, int variantTag);
  ModelHandle LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                              void* subPartTable, float scale, int flag, int variantTag);
  ModelHandle CreateBurnedCopy(ModelHandle object, float burnedFraction);
  int AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale);
  TrailHandle CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion);
  int AddTrailPoint(TrailHandle trail, float x, float y, float z);
  int GetTerrainType(int x, int y, int* value);
  int IsTerrainOfKind(int x, int y, int kind);
  int GetViewSettings(ViewParams* params);
  int GetMaxTerrainDetail();

  // The installed engine (never null).
  TerrainEngine& engine() { return *_engine; }
  // The terrain stream the real engine draws from; its detail ceiling answers
  // GetMaxTerrainDetail whichever engine is installed.
  BXStream& stream() { return *_stream; }
  bool realEngineInstalled() const { return _realEngine; }
  // Where InitScene gets its engine (default: createTerrainEngine); an empty function
  // restores the default. For programs and tests that bring their own engine.
  using EngineFactory = std::function<std::unique_ptr<TerrainEngine>()>;
  static void setEngineFactory(EngineFactory factory);

  // Puts a caller's engine in place of the installed one (the old one is shut down first).
  void replaceEngine(std::unique_ptr<TerrainEngine> engine);

 private:
  bool validView(int view) const { return view >= 0 && view < _viewCount; }
  void installNullEngine();

  int _viewCount = 0;
  // Declared before the engine that reads it, so it outlives the engine.
  std::unique_ptr<BXStream> _stream;
  std::unique_ptr<TerrainEngine> _engine;
  bool _realEngine = false;
};

// The mission list file for the device class: KOV.ibx [Scenario] "MissionsIniFile" with
// hardware 3D, else "LowResMissionsIniFile".
std::string getMissionListPath(BrixAPI& api, const std::string& kovIbxPath);

// The terrain-type lookups work in a frame shifted from the game's coordinates.
inline constexpr int kTerrainTypeShiftX = 337;
inline constexpr int kTerrainTypeShiftY = -410;
