// The single door of the 3D object layer: models, animations, effects, trails, sky, sun and
// clouds, the fixed terrain's ground and the screen overlay are all reached through it. Init
// starts the device, creates the thirteen modules in their order and runs the start-up
// device tests; Shutdown deletes the modules in theirs. Every operation but RenderStrip
// first checks that the layer is initialised, and otherwise traces
// "ObjectsLayer not initialized." and returns 0 (or a null handle).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objects/effect_event_desc.h"
#include "objects/layer/clumps.h"
#include "objects/layer/display_list.h"
#include "objects/layer/init_device.h"
#include "objects/layer/objects_layer_settings.h"
#include "objects/layer/sprite.h"
#include "platform/surface.h"

namespace kov::platform {
class Display;
class Surface;
}  // namespace kov::platform

class Overlay;
class Atmosphere;
class Event;
class Trails;
class Terrain;
class AfterBurner;
class Gun;

class ObjectsLayer {
 public:
  ObjectsLayer();
  ~ObjectsLayer();
  ObjectsLayer(const ObjectsLayer&) = delete;
  ObjectsLayer& operator=(const ObjectsLayer&) = delete;

  // 1 on success; 0 on failure or when already initialised (then nothing changes).
  int Init(kov::platform::Display* display, kov::platform::Surface* surface, const std::string& iniPath,
           int separateDevice);
  void Shutdown();
  bool initialised() const { return _initialised != 0; }

  int ProjectPoint(float x, float y, float z, int* sx, int* sy, float* depth);
  int ProjectPointClamped(float x, float y, float z, int* sx, int* sy, float* depth);
  int ScreenToGround(int sx, int sy, float* x, float* y, float* z);
  int ApplyRenderSettings(const ObjectsLayerSettings& settings);
  int GetDeviceInfo(DeviceInfo& out);
  int DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha);
  int UpdateBlackout(float value, int enabled);
  int SetCloudCutHeight(float height);
  // p1 and p2 are world points of three floats each; a and b receive the cut distances.
  int GetCloudLayer(float* p1, float* p2, float* a, float* b);
  int SetViewport(const DeviceRect& rect);
  int SetFieldOfView(float degrees);
  int SetDeviceWord(std::uint32_t word);
  int SetClipPlanes(float nearPlane, float farPlane);
  void ForceRelight();
  // 1 when the lights should be recomputed: the first time, after ForceRelight or a mission
  // change, and whenever the time of day has moved by more than a minute either way.
  int CheckTimeOfDay(std::uint32_t timeMs);
  int StartEvent(const EffectEventDesc& desc);
  int ClearMission();
  int SetLightVector(float x, float y, float z, float w1, float w2, float w3, float w4);
  int SetCamera(float x, float y, float z, float pitch, float heading, float roll);
  // Root records and the sub-part records hanging under them (by ParentUniqueID).
  int BuildDisplayList(int count, DisplayRecord* records, int childCount, const DisplayRecord* children, int w5, int w6,
                       int collectOccluders);
  Occluder* GetOccluderList(int* count);
  int FlushScene();
  int ClearViewport();
  int DrawObjects(int drawSky, int drawClouds);
  // Eight words: folder, file name, three ignored words, scale, an ignored word, tag.
  ModelRecord* LoadObject(const char* folder, const char* fileName, const char* name, int id, int word4, float scale,
                          int flag, int tag);
  ModelRecord* CreateBurnedCopy(const void* model, float fraction);
  // Six words: folder, file name, an ignored word, sub-part count, sub-part table, scale.
  ModelRecord* LoadFrameObject(const char* folder, const char* fileName, const char* name, int subpartCount,
                               SubpartEntry* table, float scale);
  int LoadEventAnimation(const char* folder, const char* fileName, int id, float size);
  int SetCloudFiles(const char* folder, const char* fileName, int word);
  Animation* LoadAnimation(const char* folder, const char* fileName, int id, float size, int frames, int flag);
  // Kind 1 a model, kind 2 an animation; 1 when removed.
  int RemoveObject(int kind, const void* handle);
  int GetFrameCount(const void* animation);
  int GetObjectDimensions(const void* model, float* dx, float* dy, float* dz);
  int AssociateAnimation(void* animation, int slot, float duration, float scale);
  int LoadTerrainBitmaps(const std::string& fileName);
  int SetHeightCallback(HeightCallback callback);
  void* CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion);
  int UpdateTrail(void* trail, float x, float y, float z);
  int RenderStrip(kov::platform::device3d::TransformedVertex* vertices, int count, float oddDepth, float evenDepth);

  // The modules, for the layer's tests.
  DisplayList* displayList() { return _displayList.get(); }
  Event* event() { return _event.get(); }
  Trails* trails() { return _trails.get(); }
  Atmosphere* atmosphere() { return _atmosphere.get(); }
  Overlay* overlay() { return _overlay.get(); }
  Terrain* terrain() { return _terrain.get(); }
  const ObjectsLayerSettings& settings() const { return deviceState().settings; }
  const std::string& objectsFolder() const { return _objectsFolder; }

 private:
  bool check() const;

  std::int32_t _initialised = 0;
  std::string _iniPath;
  std::int32_t _loadEmulation = 0;
  std::int32_t _lastDayMinuteStamp = 0;
  std::int32_t _forceRelight = 1;
  std::string _objectsFolder;

  std::unique_ptr<InitDevice> _device;
  std::unique_ptr<Clumps> _clumps;
  std::unique_ptr<Texture> _texture;
  std::unique_ptr<Sprite> _sprite;
  std::unique_ptr<Overlay> _overlay;
  std::unique_ptr<Atmosphere> _atmosphere;
  std::unique_ptr<Event> _event;
  std::unique_ptr<Trails> _trails;
  std::unique_ptr<Terrain> _terrain;
  std::unique_ptr<AfterBurner> _afterBurner;
  std::unique_ptr<Gun> _gun;
  std::unique_ptr<DisplayList> _displayList;
  std::unique_ptr<DisplayListRender> _displayListRender;
};
