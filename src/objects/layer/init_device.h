// The object layer's link to the 3D device: device choice, Z-buffer, the two viewports, the
// directional light, the initial render states, and afterwards the viewport, clip planes,
// field of view, fog, light and render settings the engine sends. All of its state is
// process-wide; an InitDevice object only counts references to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objects/layer/objects_layer_settings.h"
#include "platform/device3d/device.h"
#include "platform/display.h"
#include "platform/surface.h"

// What getDeviceInfo gives out.
struct DeviceInfo {
  std::int32_t hardware = 0;
  std::int32_t agp = 0;
  std::uint32_t totalVideoMemory = 0;
};

struct DeviceRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The process-wide device state.
struct DeviceState {
  int referenceCount = 0;
  bool ready = false;
  bool chosen = false;

  kov::platform::Display* display = nullptr;
  kov::platform::Surface* target = nullptr;
  std::unique_ptr<kov::platform::device3d::Device3D> device;
  std::unique_ptr<kov::platform::device3d::ZBuffer> zbuffer;
  kov::platform::device3d::Handle mainViewport = 0, secondViewport = 0, light = 0, background = 0;

  kov::platform::device3d::DeviceIdentity chosenDevice;
  std::uint32_t wantedDepthFlag = 0;
  int softwareOnly = 0;
  int separateDevice = 0;
  int hardware = 0, agp = 0;
  std::uint32_t totalVideoMemory = 0;
  int redBits = 0, greenBits = 0, blueBits = 0;

  DeviceRect viewport;
  int surfaceWidth = 0, surfaceHeight = 0;
  kov::platform::device3d::Matrix4 world, view, projection;

  float farPlane = 30000.0f, nearPlane = 4.0f;
  float depthScale = 30000.0f / (30000.0f - 4.0f);  // far / (far - near)
  float projectionScale = 0;
  // 0.5 / tan(horizontal field of view / 2): the object camera's scale factor (40 degrees).
  float projectionScaleFactor = 1.3737387f;
  float frameStep = 0;
  std::uint32_t lastTime = 0;

  int alphaWithFog = 1;
  int powerVR = 0;

  std::uint32_t lightColour = 0;
  kov::platform::device3d::Vector3 lightDirection;
  float lightIntensity = 0;

  ObjectsLayerSettings settings;
  std::uint32_t depthSetting = 1;  // depth test and writes for object draws (settings word 5)
  int lodLowThreshold = 25, lodMediumThreshold = 40;
  float windX = 0, windY = 0;
  std::string objectsFolder;
};

DeviceState& deviceState();

class InitDevice {
 public:
  // reset non-zero: a fresh device state with one reference; zero: one more reference.
  explicit InitDevice(int reset);
  virtual ~InitDevice();
  InitDevice(const InitDevice&) = delete;
  InitDevice& operator=(const InitDevice&) = delete;

  int setObjectsFolder(const std::string& folder);
  int startUp(kov::platform::Display* display, kov::platform::Surface* surface, int loadEmulation, int separateDevice);
  int attachSurface(kov::platform::Surface* surface);
  int setViewport(const DeviceRect& rect);
  int setLight(float x, float y, float z, float red, float green, float blue, float intensity);
  void setClipPlanes(float farPlane, float nearPlane);
  void setFieldOfView(float degrees);
  void setFrameTime(std::uint32_t milliseconds);
  int setFogColour(std::uint32_t colour);
  int setFog(int enable, std::uint32_t mode, std::uint32_t colour, float fogValue);
  int applySettings(const ObjectsLayerSettings& settings);
  int checkSurfaces();
  int getDeviceInfo(DeviceInfo& out) const;

  // The device tests run at start-up (device_checks.cpp).
  int testPowerVR(kov::platform::device3d::Handle material, kov::platform::device3d::Handle texture);
  std::uint32_t testColourKey(kov::platform::device3d::Handle material, kov::platform::device3d::Handle texture);
  int testAlphaWithFog();

 private:
  bool chooseDevice();
  int setUpScene();
  void releaseAll();
};

// The start-up sequence of the device tests over the loaded texture modules: with fog off
// the cyan picture (animation 107) is loaded, the PowerVR probe and the colour-key test run
// (a failed key switches textures to 1555), the picture is removed; with linear fog on, the
// alpha-with-fog test runs unless the device is a PowerVR one. 0 without a ready device.
int runStartUpDeviceTests(InitDevice& device);

// The bit-depth flag for a surface's bits per pixel.
std::uint32_t bitDepthFlag(int bitsPerPixel);
