/*
 * Owns the layer's modules and turns the caller's plain calls into calls on them, adding the
 * argument checks and the ordering that span several modules. Init has to succeed first; after
 * that a frame typically sets the light and camera, builds the display list and then calls
 * DrawObjects, which draws what was built. Settings, viewport, planes and the projection scale
 * live in the shared deviceState(), which the camera functions read too, so changes to the scale
 * or planes here are followed by updateObjectProjection. Relighting is a question the caller asks
 * through CheckTimeOfDay, answered from a stored time stamp and a one-shot flag.
 */
#include "objects/layer/objects_layer.h"

#include <cmath>
#include <cstdlib>

#include "objects/layer/atmosphere.h"
#include "objects/layer/event.h"
#include "objects/layer/gun.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/overlay.h"
#include "objects/layer/terrain_ground.h"
#include "objects/layer/trails.h"
#include "platform/ini.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/trace.h"

using kov::platform::traceFormat;
using kov::platform::traceMessage;

namespace {

constexpr std::int32_t kDayMs = 86400000;

// Building a std::string from a null pointer is undefined, so a null name becomes an empty one.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Closes the scene if one is open and begins another, so that later drawing finds a scene open.
// Without a device it does nothing.
void restartScene() {
  if (kov::platform::device3d::Device3D* device = deviceState().device.get()) {
    if (device->inScene()) device->endScene();
    device->beginScene();
  }
}

}  // namespace

// Defined here and not in the header, because the unique_ptr members need the complete types of
// modules that the header only forward-declares.
ObjectsLayer::ObjectsLayer() = default;

// Goes through Shutdown so that the modules die in its explicit order, not in reverse order of
// declaration.
ObjectsLayer::~ObjectsLayer() { Shutdown(); }

bool ObjectsLayer::check() const {
  if (_initialised) return true;
  traceMessage("ObjectsLayer not initialized.");
  return false;
}

int ObjectsLayer::Init(kov::platform::Display* display, kov::platform::Surface* surface, const std::string& iniPath,
                       int separateDevice) {
  if (_initialised) return 0;
  _iniPath = iniPath.substr(0, 259);
  _loadEmulation = kov::platform::profileInt("Render", "LoadEmulation", 0, _iniPath);
  _objectsFolder = kov::platform::profileString("Render", "3DObjectsDir", "NULL", _iniPath, 259);
  // Testing empty() first keeps back() off an empty string, where it is undefined. "data" becomes
  // "data\", while "data/" stays as it is.
  if (_objectsFolder.empty() || (_objectsFolder.back() != '\\' && _objectsFolder.back() != '/')) _objectsFolder += '\\';

  _device.reset();  // a device left by a failed start goes before the fresh state is made
  _device = std::make_unique<InitDevice>(1);
  _device->setObjectsFolder(_objectsFolder);
  // attachSurface runs only if startUp gave 1. On failure _initialised stays 0, so the other
  // operations refuse to run and a later Init may try again.
  if (_device->startUp(display, surface, _loadEmulation, separateDevice) != 1 || _device->attachSurface(surface) != 1) {
    traceMessage("Global fail detection.");
    return 0;
  }
  _clumps = std::make_unique<Clumps>(_objectsFolder);
  _texture = std::make_unique<Texture>(_objectsFolder);
  _sprite = std::make_unique<Sprite>(_objectsFolder);
  _overlay = std::make_unique<Overlay>(_objectsFolder);
  _atmosphere = std::make_unique<Atmosphere>(_objectsFolder);
  _event = std::make_unique<Event>(_objectsFolder);
  _trails = std::make_unique<Trails>(_objectsFolder);
  _terrain = std::make_unique<Terrain>(_objectsFolder);
  _afterBurner = std::make_unique<AfterBurner>(_objectsFolder);
  _gun = std::make_unique<Gun>(_objectsFolder);
  // Built after the five modules whose raw pointers it is given; it does not own them, so moving
  // it up would hand it nulls.
  _displayList = std::make_unique<DisplayList>(
      DisplayListModules{_event.get(), _trails.get(), _afterBurner.get(), _gun.get(), _atmosphere.get()});
  _displayListRender = std::make_unique<DisplayListRender>();

  // Set before the rest of the start-up because SetFieldOfView goes through check() and would
  // otherwise return 0 without setting the projection scale.
  _initialised = 1;
  SetFieldOfView(40.0f);
  setObjectCamera(0, 0, 0, 0, 0, 0);
  DisplayList::setHeightCallback(Terrain::fixedHeight);
  _device->setFrameTime(kov::platform::timeGetTime());

  // A texture that fails to load is traced but does not fail Init; the gun may therefore be handed
  // null animations.
  Animation* flame = Sprite::LoadAnimation("", "afterburn.tga", 707, 1.0f, 0, 1);
  if (!flame || !_afterBurner->setAnimation(flame)) traceMessage("AfterBurner animation - creation failed ");
  Animation* fire = Sprite::LoadAnimation("", "gunFire.tga", 709, 1.0f, 1, 1);
  if (!fire) traceMessage("gun fire texture - creation failed ");
  Animation* bullet = Sprite::LoadAnimation("", "gunBullet.tga", 710, 1.0f, 1, 1);
  if (!bullet) traceMessage("gun bullet texture - creation failed ");
  Animation* haze = Sprite::LoadAnimation("", "gunHaze.tga", 711, 1.0f, 1, 1);
  if (!haze) traceMessage("gun haze texture - creation failed ");
  _gun->setAnimations(fire, bullet, haze);

  runStartUpDeviceTests(*_device);
  Texture::chooseShrinkMode();
  textureState().firstNonAlphaHandle = 0;
  return 1;
}

// Clears the flag first so that operations are refused from here on. The device goes last, after
// the modules. The display list goes after the modules it was given pointers to, so its destructor
// must not reach through them. Calling this twice, or after a failed Init, is harmless because
// resetting an empty unique_ptr does nothing.
void ObjectsLayer::Shutdown() {
  _initialised = 0;
  _sprite.reset();
  _terrain.reset();
  _atmosphere.reset();
  _gun.reset();
  _afterBurner.reset();
  _trails.reset();
  _overlay.reset();
  _event.reset();
  _clumps.reset();
  _displayList.reset();
  _displayListRender.reset();
  _texture.reset();
  _device.reset();
}

namespace {

// The facade's projections take optional out-pointers; the camera's take references.
int projectInto(int (*project)(float, float, float, int&, int&, float&), float x, float y, float z, int* sx, int* sy,
                float* depth) {
  // Zeroed because projectPointStrict leaves its screen outputs unwritten for a point too far off
  // the screen; the caller then receives 0, 0.
  int px = 0, py = 0;
  float d = 0;
  const int r = project(x, y, z, px, py, d);
  if (sx) *sx = px;
  if (sy) *sy = py;
  if (depth) *depth = d;
  return r;
}

}  // namespace

int ObjectsLayer::ProjectPoint(float x, float y, float z, int* sx, int* sy, float* depth) {
  if (!check()) return 0;
  return projectInto(projectPointStrict, x, y, z, sx, sy, depth);
}

int ObjectsLayer::ProjectPointClamped(float x, float y, float z, int* sx, int* sy, float* depth) {
  if (!check()) return 0;
  return projectInto(projectPointClamped, x, y, z, sx, sy, depth);
}

// When the ray misses the ground the result is 0 and the outputs still receive zeros, so the
// return value must be tested. Before Init they are left alone.
int ObjectsLayer::ScreenToGround(int sx, int sy, float* x, float* y, float* z) {
  if (!check()) return 0;
  float gx = 0, gy = 0, gz = 0;
  const int r = screenToGround(sx, sy, gx, gy, gz);
  if (x) *x = gx;
  if (y) *y = gy;
  if (z) *z = gz;
  return r;
}

int ObjectsLayer::ApplyRenderSettings(const ObjectsLayerSettings& settings) {
  if (!check()) return 0;
  const int night = settings.word(ObjectsLayerSettings::kNightMode);
  // Has to come before applySettings: it compares the new night mode with the one still held in
  // the device state, and recolours the models only on a change.
  if (night != deviceState().settings.word(ObjectsLayerSettings::kNightMode)) Clumps::updateUnlitedObjectsColors(night);
  _device->applySettings(settings);
  const auto ambient = static_cast<std::uint32_t>(settings.word(ObjectsLayerSettings::kAmbientColour));
  // Unpacks bits 16-23, 8-15 and 0-7 in that order and drops the top byte: 0x804020 gives 128, 64,
  // 32.
  _terrain->setGroundColour((ambient >> 16) & 0xFF, (ambient >> 8) & 0xFF, ambient & 0xFF);
  _atmosphere->setCloudHeight(settings.floatWord(ObjectsLayerSettings::kCloudHeight));
  _atmosphere->refresh(deviceState().settings);
  return 1;
}

int ObjectsLayer::GetDeviceInfo(DeviceInfo& out) {
  if (!check()) return 0;
  return _device->getDeviceInfo(out);
}

int ObjectsLayer::DrawOverlayRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha) {
  if (!check()) return 0;
  _overlay->drawRect(rect, r, g, b, alpha);
  restartScene();
  return 1;
}

int ObjectsLayer::UpdateBlackout(float value, int enabled) {
  if (!check()) return 0;
  const int r = _overlay->updateBlackout(value, enabled);
  restartScene();
  // Reduces the overlay's answer to 0 or 1. The scene is restarted whichever it was.
  return r ? 1 : 0;
}

int ObjectsLayer::SetCloudCutHeight(float height) {
  if (!check()) return 0;
  _atmosphere->setCloudCutHeight(height);
  return 1;
}

int ObjectsLayer::GetCloudLayer(float* p1, float* p2, float* a, float* b) {
  if (!check()) return 0;
  _atmosphere->getCloudLayer(p1, p2, a, b);
  return 1;
}

int ObjectsLayer::SetViewport(const DeviceRect& rect) {
  if (!check()) return 0;
  const int r = _device->setViewport(rect);
  // A refused viewport leaves the projection alone.
  if (r) updateObjectProjection();
  return r;
}

int ObjectsLayer::SetFieldOfView(float degrees) {
  if (!check()) return 0;
  // Pi / 360 converts degrees to half the angle in radians. 40 degrees gives tan 20 = 0.364 and a
  // scale factor of 1.374; 90 gives 0.5. The test below refuses 0, and also 200, whose half angle
  // has a negative tangent.
  const float t = std::tan(degrees * 3.14159265f / 360.0f);
  if (!std::isfinite(degrees) || !(t > 0) || !std::isfinite(t)) return 0;
  _device->setFieldOfView(degrees);
  // Must be stored before updateObjectProjection, which reads it from the device state.
  deviceState().projectionScaleFactor = 0.5f / t;
  updateObjectProjection();
  return 1;
}

int ObjectsLayer::SetDeviceWord(std::uint32_t word) {
  if (!check()) return 0;
  return _device->setFogColour(word);
}

int ObjectsLayer::SetClipPlanes(float nearPlane, float farPlane) {
  if (!check()) return 0;
  DeviceState& s = deviceState();
  // Unchanged planes count as success and skip the device and the matrix.
  if (nearPlane == s.nearPlane && farPlane == s.farPlane) return 1;
  // Takes the far plane first, the reverse of this method's own parameters.
  _device->setClipPlanes(farPlane, nearPlane);
  updateObjectProjection();
  return 1;
}

void ObjectsLayer::ForceRelight() {
  if (!check()) return;
  // Stays set until the next CheckTimeOfDay that answers 1, so several requests in between cause
  // one relight.
  _forceRelight = 1;
}

int ObjectsLayer::CheckTimeOfDay(std::uint32_t timeMs) {
  if (!check()) return 0;
  _device->setFrameTime(timeMs);
  // The remainder is taken unsigned, so times beyond the int32 range still give 0 to 86399999:
  // 90000000 becomes 3600000, one in the morning.
  const auto t = static_cast<std::int32_t>(timeMs % static_cast<std::uint32_t>(kDayMs));
  // Either way: the time of day also goes back, past midnight or when a mission starts earlier.
  if (std::abs(t - _lastDayMinuteStamp) > 60000) {
    // The stamp moves only here, so the difference is measured from the last relight by time, not
    // from the last call, and small steps add up until they pass a minute. From 86399000 to 1000
    // across midnight the difference is 86398000, which also relights.
    _lastDayMinuteStamp = t;
    _forceRelight = 0;
    return 1;
  }
  // A forced relight uses up the flag but leaves the stamp where it was.
  if (_forceRelight) {
    _forceRelight = 0;
    return 1;
  }
  return 0;
}

int ObjectsLayer::StartEvent(const EffectEventDesc& desc) {
  if (!check()) return 0;
  _event->start(desc);
  return 1;
}

int ObjectsLayer::ClearMission() {
  if (!check()) return 0;
  traceMessage("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=  ObjectsLayer : ClearMission  =-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  // Ends running effects and picks another cloud variant; loaded models and animations are not
  // removed here.
  _event->endAll();
  _atmosphere->loadCloudVariant(kov::platform::randomNext() % 6);
  // A new mission relights at its first frame whatever its time of day.
  _forceRelight = 1;
  return 1;
}

int ObjectsLayer::SetLightVector(float x, float y, float z, float w1, float w2, float w3, float w4) {
  if (!check()) return 0;
  const float length = std::sqrt(x * x + y * y + z * z);
  // Refuses a zero vector, NaN and a length that overflowed, before a module has been given
  // anything.
  if (!(length > 0) || !std::isfinite(length)) {
    traceMessage("Invalid light vector");
    return 0;
  }
  // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The atmosphere, display list and device must
  // share this same unit vector. The result is the device's alone, so on 0 the other two have
  // already changed.
  x /= length, y /= length, z /= length;
  _atmosphere->setLight(x, y, z, w1, w2, w3);
  _displayList->setLight(x, y, z);
  return _device->setLight(x, y, z, w1, w2, w3, w4);
}

int ObjectsLayer::SetCamera(float x, float y, float z, float pitch, float heading, float roll) {
  if (!check()) return 0;
  // One NaN or infinity would spread through the axes and the view matrix, so the whole pose is
  // refused and the previous camera stays.
  for (float v : {x, y, z, pitch, heading, roll})
    if (!std::isfinite(v)) return 0;
  setObjectCamera(x, y, z, pitch, heading, roll);
  // Follows setObjectCamera so that the terrain is updated with the new pose in place.
  _terrain->updateFootprint();
  return 1;
}

int ObjectsLayer::BuildDisplayList(int count, DisplayRecord* records, int childCount, const DisplayRecord* children, int,
                                   int, int collectOccluders) {
  if (!check()) return 0;
  return _displayList->build(count, records, childCount, children, collectOccluders);
}

Occluder* ObjectsLayer::GetOccluderList(int* count) {
  // No early return here: without Init the caller still gets a count of 0 along with the null
  // list.
  int n = 0;
  Occluder* list = nullptr;
  if (check()) list = _displayList->occluders(n);
  if (count) *count = n;
  return list;
}

int ObjectsLayer::FlushScene() {
  if (!check()) return 0;
  restartScene();
  return 1;
}

int ObjectsLayer::ClearViewport() {
  if (!check()) return 0;
  Clumps::clearViewport();
  return 1;
}

int ObjectsLayer::DrawObjects(int drawSky, int drawClouds) {
  if (!check()) return 0;
  // If the surfaces are not ready the drawing is skipped, yet the scene is restarted and the
  // result is still 1. Otherwise the sky goes first as background, then the ground, then the
  // objects from the last BuildDisplayList.
  if (_device->checkSurfaces()) {
    _displayList->drawSky(drawSky, drawClouds);
    _terrain->draw();
    _displayList->draw(_displayListRender.get());
  }
  restartScene();
  return 1;
}

ModelRecord* ObjectsLayer::LoadObject(const char* folder, const char* fileName, const char*, int, int, float scale, int,
                                      int tag) {
  if (!check()) return nullptr;
  return Clumps::loadObject(text(folder), text(fileName), scale, tag);
}

ModelRecord* ObjectsLayer::CreateBurnedCopy(const void* model, float fraction) {
  if (!check()) return nullptr;
  return Clumps::createBurnedCopy(model, fraction);
}

ModelRecord* ObjectsLayer::LoadFrameObject(const char* folder, const char* fileName, const char*, int subpartCount,
                                           SubpartEntry* table, float scale) {
  if (!check()) return nullptr;
  return Clumps::loadFrameObject(text(folder), text(fileName), subpartCount, table, scale);
}

int ObjectsLayer::LoadEventAnimation(const char* folder, const char* fileName, int id, float size) {
  if (!check()) return 0;
  Animation* animation = Sprite::LoadAnimation(text(folder), text(fileName), id, size, 0, 1);
  if (!animation) return 0;
  _atmosphere->setFlareAnimation(animation);
  // The same animation serves both modules, but the event module gets null unless the device is a
  // hardware one. A failed load returns earlier and leaves both as they were.
  _event->setLensFlare(deviceState().hardware ? animation : nullptr);
  return 1;
}

int ObjectsLayer::SetCloudFiles(const char* folder, const char* fileName, int word) {
  if (!check()) return 0;
  _atmosphere->setCloudFiles(text(folder), text(fileName), word);
  return 1;
}

Animation* ObjectsLayer::LoadAnimation(const char* folder, const char* fileName, int id, float size, int frames,
                                       int flag) {
  if (!check()) return nullptr;
  return Sprite::LoadAnimation(text(folder), text(fileName), id, size, frames, flag);
}

int ObjectsLayer::RemoveObject(int kind, const void* handle) {
  if (!check()) return 0;
  if (kind == BX_GO_POLYGON) {
    // Events are ended only once the model was really removed; a refused handle leaves them
    // running.
    if (!Clumps::removeModel(handle)) return 0;
    _event->endEventsOfModel(handle);
    return 1;
  }
  if (kind == BX_GO_ANIMATION) {
    auto* animation = static_cast<Animation*>(const_cast<void*>(handle));
    // An unknown pointer is turned away before removeAnimation sees it.
    if (!Sprite::isAnimation(animation)) return 0;
    return Sprite::removeAnimation(animation) ? 1 : 0;
  }
  return 0;
}

int ObjectsLayer::GetFrameCount(const void* animation) {
  if (!check()) return 0;
  const auto* a = static_cast<const Animation*>(animation);
  // 0 also stands for a handle that is not a known animation.
  return Sprite::isAnimation(a) ? Sprite::frameCount(a) : 0;
}

int ObjectsLayer::GetObjectDimensions(const void* model, float* dx, float* dy, float* dz) {
  if (!check()) return 0;
  float x = 0, y = 0, z = 0;
  // On failure the caller's variables keep their values, unlike in ScreenToGround.
  if (!Clumps::getObjectDimensions(model, x, y, z)) return 0;
  if (dx) *dx = x;
  if (dy) *dy = y;
  if (dz) *dz = z;
  return 1;
}

int ObjectsLayer::AssociateAnimation(void* animation, int slot, float duration, float scale) {
  if (!check()) return 0;
  return Sprite::associate(static_cast<Animation*>(animation), slot, duration, scale);
}

int ObjectsLayer::LoadTerrainBitmaps(const std::string& fileName) {
  if (!check()) return 0;
  return _terrain->loadBitmaps(fileName);
}

int ObjectsLayer::SetHeightCallback(HeightCallback callback) {
  if (!check()) return 0;
  // The callback is static in DisplayList and Init installs Terrain::fixedHeight, so a caller's
  // own has to be set again after another Init.
  DisplayList::setHeightCallback(callback);
  return 1;
}

// The returned pointer is the handle that UpdateTrail expects.
void* ObjectsLayer::CreateTrail(int slot, float x, float y, float z, int flag, int word, float expansion) {
  if (!check()) return nullptr;
  return _trails->create(slot, x, y, z, flag, word, expansion);
}

int ObjectsLayer::UpdateTrail(void* trail, float x, float y, float z) {
  if (!check()) return 0;
  return _trails->addPoint(trail, x, y, z);
}

int ObjectsLayer::RenderStrip(kov::platform::device3d::TransformedVertex* vertices, int count, float oddDepth, float evenDepth) {
  // Calls a free function and dereferences no module pointer, so it needs no check().
  return renderStrip(vertices, count, oddDepth, evenDepth);
}
