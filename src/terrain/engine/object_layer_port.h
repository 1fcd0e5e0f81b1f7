// What the terrain engine asks of the 3D object layer (models, effects, sky, clouds, the
// fixed terrain's ground plane and the object camera). The base class is the engine without
// a 3D layer: set-up succeeds, drawing draws nothing, nothing loads, the fixed ground plane
// is missing; its camera and projection are kept so that screen points still project.
// createObjectsLayerPort gives the real one: every call reaches the program's ObjectsLayer.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "objects/layer/display_list.h"
#include "objects/layer/objects_layer_settings.h"
#include "platform/surface.h"

namespace kov::platform {
class Display;
}


class TerrainObjectLayer {
 public:
  virtual ~TerrainObjectLayer() = default;

  virtual int Init(kov::platform::Display*, kov::platform::Surface*, const std::string& /*iniPath*/, int /*separateDevice*/) {
    return 1;
  }
  virtual void Shutdown() {}
  virtual int SetClipPlanes(float nearPlane, float farPlane) {
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    return 1;
  }
  virtual int SetHeightCallback(HeightCallback) { return 1; }
  virtual int ApplyRenderSettings(const ObjectsLayerSettings& settings) {
    _settings = settings;
    return 1;
  }
  virtual int SetLightVector(float x, float y, float z, float, float, float, float) { return (x == 0 && y == 0 && z == 0) ? 0 : 1; }
  virtual int LoadEventAnimation(const char*, const char*, int, float) { return 1; }
  virtual int SetCloudFiles(const char*, const char*, int, float) { return 1; }
  virtual int SetViewport(int left, int top, int right, int bottom) {
    _viewport = {left, top, right, bottom};
    return 1;
  }
  virtual int SetFieldOfView(float degrees) {
    _fieldOfView = degrees;
    return 1;
  }
  virtual int SetCamera(float x, float y, float z, float pitch, float heading, float roll);
  virtual int ClearViewport() { return 1; }
  // 1 when the lights should be recomputed: the first time, after ForceRelight, and when
  // the time of day has moved by more than a minute.
  virtual int CheckTimeOfDay(std::uint32_t timeMs);
  virtual void ForceRelight() { _forceRelight = true; }
  virtual int SetDeviceWord(std::uint32_t) { return 1; }
  virtual int GetCloudLayer(float* a, float* b, float* c, float* d);
  virtual int RenderStrip(const void* /*vertices*/, int /*count*/, float /*oddDepth*/, float /*evenDepth*/) { return 1; }
  // The objects the last frame's display list kept after projection (drawn), 0 without a layer.
  virtual int DrawnObjectCount() { return 0; }
  virtual int FlushScene() { return 1; }
  virtual int SetCloudCutHeight(float) { return 1; }
  virtual int DrawObjects(int /*drawSky*/, int /*drawClouds*/) { return 1; }
  // The first word of the device description when it is a hardware device, else 0.
  virtual int GetDeviceInfo() { return 0; }
  virtual int ProjectPoint(float x, float y, float z, int* sx, int* sy, float* depth);
  virtual int ProjectPointClamped(float x, float y, float z, int* sx, int* sy, float* depth);
  virtual int ScreenToGround(int sx, int sy, float* x, float* y, float* z);
  virtual int LoadTerrainBitmaps(const std::string& /*fileName*/) { return 0; }
  virtual int UpdateBlackout(float, int) { return 0; }
  virtual int DrawOverlayRect(const kov::platform::Rect*, int, int, int, int) { return 0; }
  virtual void ClearMission() {}
  // The frame's root records and the sub-part records under them; collectOccluders: 1 in the
  // streamed mode, where the terrain hides objects.
  virtual int BuildDisplayList(int /*count*/, DisplayRecord* /*records*/, int /*childCount*/,
                               const DisplayRecord* /*children*/, int /*collectOccluders*/) {
    return 0;
  }
  // The occluders of the last display list.
  virtual Occluder* Occluders(int* count) {
    *count = 0;
    return nullptr;
  }
  virtual void* LoadAnimation(const char*, const char*, int, float, int, int) { return nullptr; }
  virtual void* LoadObject(const char*, const char*, const char*, int, int, float, int, int) { return nullptr; }
  virtual void* LoadFrameObject(const char*, const char*, const char*, int, int, void*, float, int, int) { return nullptr; }
  virtual void* CreateBurnedCopy(void*, float) { return nullptr; }
  virtual int AssociateAnimation(void*, int, float, float) { return 0; }
  virtual int StartEvent(const void*) { return 0; }
  virtual int RemoveObject(int /*kind*/, void* /*handle*/) { return 0; }
  virtual int GetFrameCount(void*) { return 0; }
  virtual int GetObjectDimensions(void*, float*, float*, float*) { return 0; }
  virtual void* CreateTrail(int, float, float, float, int, int, float) { return nullptr; }
  virtual int AddTrailPoint(void*, float, float, float) { return 0; }

  const ObjectsLayerSettings& settings() const { return _settings; }
  float nearPlane() const { return _nearPlane; }
  float farPlane() const { return _farPlane; }

 private:
  bool project(float x, float y, float z, float* sx, float* sy, float* depth) const;

  ObjectsLayerSettings _settings;
  float _nearPlane = 4.0f, _farPlane = 22000.0f;
  kov::platform::Rect _viewport{0, 0, 640, 480};
  float _fieldOfView = 40.0f;
  float _camera[6] = {};
  std::uint32_t _lastDayStamp = 0;
  bool _forceRelight = true;
};

// The object layer the program runs with: a TerrainObjectLayer whose calls reach a real
// ObjectsLayer.
std::unique_ptr<TerrainObjectLayer> createObjectsLayerPort();

