// The software 3D device: immediate-mode drawing of lit, pre-lit and pre-transformed
// vertices into a 16-bit surface (5-6-5 or 5-5-5) with a 16-bit Z-buffer. It offers what the object
// layer draws with: device enumeration with hardware and software descriptions, video
// memory figures, texture formats, viewports with Clear, one directional light and an
// ambient level, materials, world/view/projection transforms with near- and far-plane
// clipping, points and triangle lists, strips and fans (indexed with 16-bit indices or
// not), and the render states listed in types.h. Every handle is checked on every use, and
// the same calls always give the same pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/device3d/pixel_codec.h"
#include "platform/device3d/render_target.h"
#include "platform/device3d/types.h"
#include "platform/surface.h"

namespace kov::platform::device3d {

// What the machine's 3D device reports about itself. The default is a hardware device with
// ample video memory; reportHardware = false makes it report a software device only, so the
// software branches of the object layer can be exercised.
struct DeviceProfile {
  bool reportHardware = true;
  std::uint32_t localVideoMemory = 32u * 1024 * 1024;
  std::uint32_t nonLocalVideoMemory = 64u * 1024 * 1024;
  bool offerPaletteTextures = true;
};

void setDeviceProfile(const DeviceProfile& profile);
DeviceProfile deviceProfile();
// Installs a profile for the lifetime of the guard (tests).
class ScopedDeviceProfile {
 public:
  explicit ScopedDeviceProfile(const DeviceProfile& profile) : _saved(deviceProfile()) { setDeviceProfile(profile); }
  ~ScopedDeviceProfile() { setDeviceProfile(_saved); }
  ScopedDeviceProfile(const ScopedDeviceProfile&) = delete;
  ScopedDeviceProfile& operator=(const ScopedDeviceProfile&) = delete;

 private:
  DeviceProfile _saved;
};

// Bit-depth flags of device descriptions and surfaces (8 → 0x800, 16 → 0x400, ...).
constexpr std::uint32_t depthFlag(int bits) {
  switch (bits) {
    case 1: return 0x4000;
    case 2: return 0x2000;
    case 4: return 0x1000;
    case 8: return 0x800;
    case 16: return 0x400;
    case 24: return 0x200;
    case 32: return 0x100;
    default: return 0;
  }
}

enum ColourModel : std::uint32_t { kColourModelNone = 0, kColourModelRamp = 1, kColourModelRgb = 2 };

struct DeviceDescription {
  std::uint32_t colourModel = kColourModelNone;  // none: this side of the device does not exist
  std::uint32_t renderDepths = 0;                // depthFlag bits
  std::uint32_t zBufferDepths = 0;
  bool hardwareFog = false;
};

struct DeviceIdentity {
  std::uint32_t id = 0;  // stands for the device GUID
  std::string description;
  std::string name;
  DeviceDescription hardware;
  DeviceDescription software;
};

// The 3D devices in enumeration order: the software emulation first, then the rasteriser
// as a hardware device unless the profile reports software only.
std::vector<DeviceIdentity> enumerateDevices();

struct VideoMemory {
  std::uint32_t total = 0, free = 0;
};
VideoMemory queryVideoMemory(bool nonLocal);

struct TextureFormatDescription {
  PixelFormat format = PixelFormat::RGB565;
  bool palette = false;
  int paletteBits = 0;  // 8 for palette formats
  int rgbBitCount = 16;
  ChannelMasks masks;
  bool alphaPixels = false;
};
// The texture formats in report order: 565, 555, 1555, 4444, then 8-bit palette.
std::vector<TextureFormatDescription> enumerateTextureFormats();

struct ViewportData {
  int x = 0, y = 0, width = 0, height = 0;
  float scaleX = 0, scaleY = 0;
  float maxX = 1, maxY = 1;  // clip extents of homogeneous x / w and y / w
};

struct LightData {
  ColourValue colour;
  Vector3 direction{0, 0, 1};
  float attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
};

struct MaterialData {
  ColourValue diffuse, ambient, specular, emissive;
  float power = 0;
  std::uint32_t texture = 0;
  int rampSize = 1;
};

using Handle = std::uint32_t;

class Device3D {
 public:
  // A device on the target surface with the given identity; a Z-buffer is attached later.
  Device3D(const DeviceIdentity& identity, Surface& target);
  ~Device3D();
  Device3D(const Device3D&) = delete;
  Device3D& operator=(const Device3D&) = delete;

  const DeviceIdentity& identity() const { return _identity; }
  bool isHardware() const { return _identity.hardware.colourModel != kColourModelNone; }
  Surface& target() { return *_target; }
  // Draws into another surface from now on; textures, materials and viewports stay.
  void setTarget(Surface& target) { _target = &target; }
  void attachZBuffer(ZBuffer* zbuffer) { _zbuffer = zbuffer; }
  ZBuffer* zbuffer() const { return _zbuffer; }

  // Viewports.
  Result createViewport(Handle& out);
  Result releaseViewport(Handle viewport);
  Result setViewport(Handle viewport, const ViewportData& data);
  Result getViewport(Handle viewport, ViewportData& out) const;
  Result setCurrentViewport(Handle viewport);
  Result setBackground(Handle viewport, Handle material);
  Result addLight(Handle viewport, Handle light);
  Result clear(Handle viewport, std::uint32_t clearFlags);

  // Lights and materials.
  Result createLight(Handle& out);
  Result releaseLight(Handle light);
  Result setLight(Handle light, const LightData& data);
  Result createMaterial(Handle& out);
  Result releaseMaterial(Handle material);
  Result setMaterial(Handle material, const MaterialData& data);
  Result getMaterial(Handle material, MaterialData& out) const;

  // Textures: the device samples the surface it is given, which stays shared with the caller.
  // A colour key on the surface marks its transparent texel value (an index for Palette8).
  Result createTexture(std::shared_ptr<Surface> picture, Handle& out);
  Result releaseTexture(Handle texture);
  bool isTexture(Handle texture) const { return _textures.count(texture) != 0; }

  Result setTransform(TransformKind kind, const Matrix4& matrix);
  Result getTransform(TransformKind kind, Matrix4& out) const;
  Result setRenderState(RenderState state, std::uint32_t value);
  std::uint32_t renderState(RenderState state) const { return _renderStates[static_cast<int>(state)]; }
  Result setLightState(LightState state, std::uint32_t value);
  Result setLightState(LightState state, float value);
  std::uint32_t lightStateWord(LightState state) const;
  float lightStateFloat(LightState state) const;

  Result beginScene();
  Result endScene();
  bool inScene() const { return _inScene; }

  Result drawPrimitive(PrimitiveType type, std::span<const Vertex> vertices, std::uint32_t flags = 0);
  Result drawPrimitive(PrimitiveType type, std::span<const LitVertex> vertices, std::uint32_t flags = 0);
  Result drawPrimitive(PrimitiveType type, std::span<const TransformedVertex> vertices, std::uint32_t flags = 0);
  Result drawIndexedPrimitive(PrimitiveType type, std::span<const Vertex> vertices,
                              std::span<const std::uint16_t> indices, std::uint32_t flags = 0);
  Result drawIndexedPrimitive(PrimitiveType type, std::span<const LitVertex> vertices,
                              std::span<const std::uint16_t> indices, std::uint32_t flags = 0);
  Result drawIndexedPrimitive(PrimitiveType type, std::span<const TransformedVertex> vertices,
                              std::span<const std::uint16_t> indices, std::uint32_t flags = 0);

  // Counters of what was drawn (benchmarks and tests).
  std::uint64_t trianglesDrawn() const { return _trianglesDrawn; }

  struct Impl;
  // Buffers the draw calls reuse, so that drawing allocates only while they grow.
  struct DrawScratch;

 private:
  struct Viewport {
    ViewportData data;
    Handle background = 0;
    std::vector<Handle> lights;
  };

  template <class V>
  Result draw(PrimitiveType type, std::span<const V> vertices, const std::uint16_t* indices, std::size_t indexCount);

  Handle nextHandle() { return ++_lastHandle; }

  DeviceIdentity _identity;
  Surface* _target;
  ZBuffer* _zbuffer = nullptr;
  Handle _lastHandle = 0;
  std::map<Handle, Viewport> _viewports;
  std::map<Handle, LightData> _lights;
  std::map<Handle, MaterialData> _materials;
  std::map<Handle, std::shared_ptr<Surface>> _textures;
  Handle _currentViewport = 0;
  Matrix4 _world, _view, _projection;
  std::uint32_t _renderStates[static_cast<int>(RenderState::Count)] = {};
  std::uint32_t _lightWords[static_cast<int>(LightState::Count)] = {};
  float _lightFloats[static_cast<int>(LightState::Count)] = {};
  bool _inScene = false;
  std::uint64_t _trianglesDrawn = 0;
  std::unique_ptr<DrawScratch> _scratch;
};

}  // namespace kov::platform::device3d
