// The real terrain engine: streamed heightfield mode with the software renderer, or fixed
// mode with the object layer's ground plane; preferences and views, camera, heights, line
// of sight, terrain types, and the 3D object layer behind it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "terrain/engine/bx_preference.h"
#include "terrain/engine/lod_table.h"
#include "terrain/engine/object_layer_port.h"
#include "terrain/engine/terrain_heights.h"
#include "terrain/engine/terrain_type_map.h"
#include "terrain/render/color_set.h"
#include "terrain/render/compose.h"
#include "terrain/render/projection_frame.h"
#include "terrain/render/terrain_camera.h"
#include "terrain/render/terrain_raycaster.h"
#include "terrain/stream/bx_stream.h"
#include "terrain/terrain_engine.h"


// What a raycaster frame takes from the preferences.
RaycasterSettings raycasterSettingsOf(const BXPreference& preferences);

struct TerrainEngineOptions {
  BXPreference* preferences = nullptr;       // the program's preferences when null
  TerrainBlockSource* blockSource = nullptr;  // the terrain stream when null (then opened at Init)
  BXStream* stream = nullptr;                 // the stream drawn from: an own one when null
  std::unique_ptr<TerrainObjectLayer> objectLayer;  // the engine without a 3D layer when null
  std::string colorSetPath;     // "DefColorSet.tcs" in the root folder when empty
  std::string terrainTypePath;  // "TerrainType.dat" in the root folder when empty
};

// The far distance of the next streamed frame: a change of less than 400 beyond the first
// 200 moves it by 200 per frame, anything else is taken at once.
float followFarDistance(float current, float target);


class TerrainEngineImpl final : public TerrainEngine {
 public:
  TerrainEngineImpl();
  explicit TerrainEngineImpl(TerrainEngineOptions options);
  ~TerrainEngineImpl() override;

  void Shutdown() override;
  int Init(kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath,
           int separateDevice) override;
  int SetSurface(kov::platform::Surface* surface) override;
  int SetDirectDraw(kov::platform::Display* dd) override;
  int ApplyView() override;
  void GetViewSettings(ViewParams* params) override;
  void SetPlaneScale(float scale) override;
  void SetHeightBase(int base) override;
  int PickTerrainPointAt(int sx, int sy, float* x, float* y, float* z) override;
  int ScreenToTerrain(int sx, int sy, float* x, float* y, float* z) override;
  int LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy, float* hz) override;
  int IsPointVisible(float x, float y, float z, float* tx, float* ty, float* tz) override;
  int GetTerrainType(int x, int y, int* value) override;
  int IsTerrainOfKind(int x, int y, int kind) override;
  int ProjectClamped(float x, float y, float z, int* sx, int* sy, float* depth) override;
  int Project(float x, float y, float z, int* sx, int* sy, float* depth) override;
  void UpdateClipPlanes(int closeNear) override;
  float GetHeight(float x, float y) override;
  float GetHeightNow(float x, float y) override;
  int GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) override;
  int ReapplyFieldOfView() override;
  int SetFieldOfView(float degrees) override;
  int ApplyViewport() override;
  void ClearMission() override;
  void SetCamera(float x, float y, float z, float pitch, float heading, float roll) override;
  int Render(int timeOfDayMs) override;
  int SetupStreamDetail(int detailLevel, int resizeCache) override;
  int InitObjectsLayer(kov::platform::Display* dd, kov::platform::Surface* surface, const std::string& iniPath,
                       int separateDevice) override;
  int ApplyObjectViewSettings() override;
  int ApplyObjectSettings() override;
  int RenderObjects(int count, DisplayRecord* records, int childCount, const DisplayRecord* children) override;
  int UpdateBlackout(float value, int enabled) override;
  int DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha) override;
  int LoadPalettes() override;
  int WorldToTerrain(float* x, float* y, float* z, float* heading) override;
  int TerrainToWorld(float* x, float* y, float* z, float* heading) override;
  AnimationHandle LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int flag) override;
  ModelHandle LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale, int flag,
                         int variantTag) override;
  ModelHandle LoadFrameObject(const char* folder, const char* file, const char* name, int id, int kind,
                              void* subPartTable, float scale, int flag, int variantTag) override;
  ModelHandle CreateBurnedCopy(ModelHandle object, float burnedFraction) override;
  int AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) override;
  int StartEvent(const EffectEventDesc* desc) override;
  int RemoveObject(int kind, void* handle) override;
  int GetFrameCount(AnimationHandle animation) override;
  int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) override;
  int GetDeviceInfo() override;
  TrailHandle CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) override;
  int AddTrailPoint(TrailHandle trail, float x, float y, float z) override;
  int Invalidate() override;
  int SelectView(int view) override;

  int RefreshFrame() override;
  void StoreViewParams(int view, const ViewParams& params) override;
  void SetViewRect(int view, const kov::platform::Rect& rect) override;
  void SetSurfaceSize(int width, int height) override;
  int GetMaxTerrainDetail() override;

  // Inside views for tests and benchmarks.
  bool streamed() const { return _streamFlag != 0; }
  BXPreference& preferences() { return _prefs; }
  const TerrainRaycaster& raycaster() const { return _raycaster; }
  const Compose& compose() const { return _compose; }
  const TerrainCamera& camera() const { return _camera; }
  TerrainObjectLayer& objectLayer() { return *_objects; }
  ColorSet& colorSet() { return _colorSet; }
  const ::TerrainTypeMap& terrainTypes() const { return _typeMap; }
  std::span<const Occluder> occluders() const { return {_occluderList, static_cast<std::size_t>(_occluderCount)}; }
  ViewGeometry viewGeometry() const;

 private:
  HeightQueryContext heightContext() const;
  RaycasterSettings raycasterSettings() const;
  float RunSunAndLight(std::uint32_t timeMs, std::uint32_t colourWord, float hazeFraction);
  int RenderStreamed(std::uint32_t timeMs);
  int RenderFixed(std::uint32_t timeMs);
  void TestOccluders();
  // After a view record moved the view: the object layer's viewport and the objects flag.
  void ViewRectangleApplied(int view);
  float CameraHeightAboveSea() const;

  BXPreference& _prefs;
  std::unique_ptr<BXStream> _ownedStream;
  BXStream* _stream;  // null when a block source was given
  TerrainBlockSource* _source;
  std::unique_ptr<TerrainObjectLayer> _objects;
  std::string _terrainTypePath;
  BxResource _resource;
  ::LodTable _lod;
  TerrainCamera _camera;
  EyeHeightOffset _eyeOffset;
  ProjectionFrame _projection;
  TerrainRaycaster _raycaster;
  // The silhouette's vertices, kept from frame to frame so a frame allocates nothing.
  std::vector<SilhouetteVertex> _silhouette;
  Compose _compose;
  ColorSet _colorSet;
  ::TerrainTypeMap _typeMap;
  ObjectsLayerSettings _settings;
  // The object layer's occluder list of the last display list: sorted and marked in place,
  // so the layer sees which objects the terrain hides.
  Occluder* _occluderList = nullptr;
  int _occluderCount = 0;
  int _streamFlag = 0;
  bool _frameRenderer = false;
  bool _streamOpen = false;
};
