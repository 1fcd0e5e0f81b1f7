/*
 * Implements a 3D device in software: it keeps viewports, lights, materials and textures under
 * handles, holds the transforms and states, and turns draw calls into points, lines and triangles
 * for the Rasteriser. A draw call checks its vertices, handles and surfaces first, gathers the
 * states into a RasterState, locks the target, draws and unlocks. Vertices already in screen space
 * go almost straight to the rasteriser. The other two kinds pass through VertexProcessor into clip
 * space, and then through Impl, which clips, projects and culls them. The device profile and the
 * count of texture bytes are shared by all devices of the process, so a mutex guards the first and
 * the second is atomic.
 */
#include "platform/device3d/device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/device3d/rasteriser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kov::platform::device3d {

// Vectors are rows here, multiplied from the left, so in a * b the transform a is applied first
// and b second. The result has to start at zero because the products are summed into it.
Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r = Matrix4::zero();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// The switch has no default, so a compiler can warn when a new Result lacks its name. A value
// outside the enumeration falls through to the empty view.
std::string_view resultName(Result r) {
  switch (r) {
    case Result::Ok: return "DEVICE3D_OK";
    case Result::InvalidParameters: return "DEVICE3D_INVALID_PARAMETERS";
    case Result::InvalidHandle: return "DEVICE3D_INVALID_HANDLE";
    case Result::InvalidVertexCount: return "DEVICE3D_INVALID_VERTEX_COUNT";
    case Result::InvalidIndex: return "DEVICE3D_INVALID_INDEX";
    case Result::SurfaceLost: return "DEVICE3D_SURFACE_LOST";
    case Result::SurfaceBusy: return "DEVICE3D_SURFACE_BUSY";
    case Result::Unsupported: return "DEVICE3D_UNSUPPORTED";
    case Result::NoDevice: return "DEVICE3D_NO_DEVICE";
    case Result::NoZBuffer: return "DEVICE3D_NO_ZBUFFER";
    case Result::OutOfMemory: return "DEVICE3D_OUT_OF_MEMORY";
  }
  return {};
}

namespace {

// Guards currentProfile, which is reached only through setDeviceProfile and deviceProfile.
std::mutex profileMutex;
DeviceProfile currentProfile;
// The bytes of all textures held by all live devices. createTexture adds to it, and releaseTexture
// and the destructor subtract the same surfaceBytes, so a texture's surface must keep its size
// while the device holds it.
std::atomic<std::uint64_t> textureBytesInUse{0};

constexpr std::uint32_t kSoftwareDeviceId = 1;
constexpr std::uint32_t kRasteriserDeviceId = 2;

// Homogeneous clip-space vertex with the attributes the rasteriser interpolates.
struct ClipVertex {
  // These four must stay adjacent and in this order: the SSE path of VertexProcessor::transform
  // stores four floats at once starting at x.
  float x, y, z, w;
  float u, v;
  // Red, green, blue, alpha in 0..255, not 0..1; the specular colour has the same scale. The fog
  // factor is the exception and runs from 0 to 1.
  float colour[4];
  float specular[3];
  float fog;
};

// A vertex's position in view space, which its shading reads.
struct ViewPosition {
  float p[3];
};

// A light as the vertices of one draw call see it: its direction towards the light in view
// space, unit length, and its colour already weighed by the material's diffuse and specular
// colours. Set up once per draw call; per vertex only the products with the normal remain.
struct ViewLight {
  float direction[3];
  float diffuse[3];
  float specular[3];
};

// Blends every attribute linearly, t = 0 giving a and t = 1 giving b. This is right only before
// the division by w, so clipping has to come before projection.
ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  auto mix = [t](float p, float q) { return p + (q - p) * t; };
  r.x = mix(a.x, b.x);
  r.y = mix(a.y, b.y);
  r.z = mix(a.z, b.z);
  r.w = mix(a.w, b.w);
  r.u = mix(a.u, b.u);
  r.v = mix(a.v, b.v);
  for (int i = 0; i < 4; ++i) r.colour[i] = mix(a.colour[i], b.colour[i]);
  for (int i = 0; i < 3; ++i) r.specular[i] = mix(a.specular[i], b.specular[i]);
  r.fog = mix(a.fog, b.fog);
  return r;
}

// Geometry is clipped at the near and far planes and at a wide guard band around the
// viewport; the rasteriser scissors the rest exactly.
constexpr float kGuardBand = 16.0f;
// Near, far, four sides of the guard band, and a smallest w. It must match the cases of
// planeDistance.
constexpr int kPlaneCount = 7;

// The signed distance from a clip plane, zero or more being inside. Depth runs from 0 to w, and
// the sides lie at gx and gy times w: with gx = 16 and w = 2, x may run from -32 to 32. The last
// plane keeps w at 1e-6 or more, so the 1 / w of projectPosition stays finite.
inline float planeDistance(const ClipVertex& v, int plane, float gx, float gy) {
  switch (plane) {
    case 0: return v.z;
    case 1: return v.w - v.z;
    case 2: return v.x + gx * v.w;
    case 3: return gx * v.w - v.x;
    case 4: return v.y + gy * v.w;
    case 5: return gy * v.w - v.y;
    default: return v.w - 1e-6f;
  }
}

// Sutherland-Hodgman; a triangle clipped by seven planes has at most ten corners.
int clipPolygon(ClipVertex* poly, int count, float gx, float gy) {
  // The result is copied back over poly after each plane, so the caller's array needs the same 16
  // places however few corners it passes in.
  ClipVertex buffer[16];
  for (int plane = 0; plane < kPlaneCount && count > 0; ++plane) {
    int out = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % count];
      const float da = planeDistance(a, plane, gx, gy), db = planeDistance(b, plane, gx, gy);
      if (da >= 0) buffer[out++] = a;
      // The edge crosses the plane, so a corner is added at the crossing: da = 3 and db = -1 give
      // t = 3 / 4. The two distances lie on different sides of zero, so the divisor cannot be
      // zero.
      if ((da >= 0) != (db >= 0) && out < 16) buffer[out++] = lerp(a, b, da / (da - db));
      // One edge adds at most two corners, so stopping at 15 means the next edge starts with 14 or
      // fewer and ends within the 16 places.
      if (out >= 15) break;
    }
    count = out;
    std::copy(buffer, buffer + count, poly);
  }
  return count;
}

// Counts the pitch rather than the visible width, so row padding is included. The widening comes
// before the product, which therefore does not overflow 32 bits.
std::uint64_t surfaceBytes(const Surface& s) { return static_cast<std::uint64_t>(s.pitch()) * s.height(); }

// Locks the whole surface and describes its pixels in view. After Ok the caller owes one unlock;
// after a failure the view is untouched and nothing is to be unlocked. Failures other than a lost
// surface are reported as SurfaceBusy.
Result lockTarget(Surface& target, ImageView& view) {
  LockedRect locked;
  switch (target.lock(nullptr, &locked)) {
    case SurfaceResult::Ok: break;
    case SurfaceResult::SurfaceLost: return Result::SurfaceLost;
    default: return Result::SurfaceBusy;
  }
  view = ImageView{locked.bits, locked.pitch, target.width(), target.height(), target.format()};
  return Result::Ok;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Splits a 0xAARRGGBB word into red, green, blue, alpha as floats in 0..255: 0x80FF4000 gives 255,
// 64, 0, 128. It writes four floats, so a caller that wants only three still has to provide room
// for four.
void colourWordTo(std::uint32_t word, float* rgba) {
#if defined(__SSE2__)
  // The four bytes widened to 32-bit lanes (blue first), converted, and put in r, g, b, a order.
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
  const __m128 lanes = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
  // Picks lanes 2, 1, 0, 3 in turn, which swaps blue and red and leaves green and alpha where they
  // were.
  _mm_storeu_ps(rgba, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 0, 1, 2)));
#else
  rgba[0] = float((word >> 16) & 0xFF);
  rgba[1] = float((word >> 8) & 0xFF);
  rgba[2] = float(word & 0xFF);
  rgba[3] = float(word >> 24);
#endif
}

// Checks the states that have a closed set of values. Flags, colours and handles reach the default
// and pass; setRenderState checks the texture handle itself.
bool validEnum(RenderState state, std::uint32_t v) {
  switch (state) {
    case RenderState::FillMode: return v >= 1 && v <= 3;
    case RenderState::ShadeMode: return v == 1 || v == 2;
    case RenderState::ZFunc: return v == 1 || v == 2 || v == 4 || v == 8;
    case RenderState::TextureMag:
    case RenderState::TextureMin: return v == 1 || v == 2;
    case RenderState::SourceBlend:
    case RenderState::DestinationBlend: return v == 1 || v == 2 || v == 5 || v == 6;
    case RenderState::CullMode: return v >= 1 && v <= 3;
    default: return true;
  }
}

}  // namespace

void setDeviceProfile(const DeviceProfile& profile) {
  std::lock_guard lock(profileMutex);
  currentProfile = profile;
}

// Returns a copy made under the lock, so a caller works on one consistent profile even if another
// thread sets a new one meanwhile.
DeviceProfile deviceProfile() {
  std::lock_guard lock(profileMutex);
  return currentProfile;
}

// The software emulation is listed first and is there whatever the profile says; the second device
// follows only when the profile reports hardware. Each one fills just the capability set of its
// own kind, software or hardware.
std::vector<DeviceIdentity> enumerateDevices() {
  const DeviceProfile profile = deviceProfile();
  std::vector<DeviceIdentity> devices;
  DeviceIdentity emulation;
  emulation.id = kSoftwareDeviceId;
  emulation.description = "Software RGB emulation";
  emulation.name = "RGB Emulation";
  emulation.software = {kColourModelRgb, depthFlag(16), depthFlag(16), false};
  devices.push_back(emulation);
  if (profile.reportHardware) {
    DeviceIdentity rasteriser;
    rasteriser.id = kRasteriserDeviceId;
    rasteriser.description = "KOV software rasteriser";
    rasteriser.name = "KOV Rasteriser";
    rasteriser.hardware = {kColourModelRgb, depthFlag(16), depthFlag(16), true};
    devices.push_back(rasteriser);
  }
  return devices;
}

VideoMemory queryVideoMemory(bool nonLocal) {
  const DeviceProfile profile = deviceProfile();
  VideoMemory m;
  m.total = nonLocal ? profile.nonLocalVideoMemory : profile.localVideoMemory;
  // Textures are charged to local memory alone, so the non-local pool is reported as wholly free.
  const std::uint64_t used = nonLocal ? 0 : textureBytesInUse.load();
  // Usage can exceed the total, because createTexture also counts the textures of software devices
  // without holding them to the limit. The test then gives 0 free bytes, where the unsigned
  // subtraction would wrap to a huge number.
  m.free = used >= m.total ? 0 : static_cast<std::uint32_t>(m.total - used);
  return m;
}

// Lists the four 16-bit formats, with masks taken from pixelFormatInfo, and puts the 8-bit palette
// format last when the profile offers it. A caller that takes the first acceptable entry depends
// on this order.
std::vector<TextureFormatDescription> enumerateTextureFormats() {
  std::vector<TextureFormatDescription> formats;
  for (PixelFormat f : {PixelFormat::RGB565, PixelFormat::RGB555, PixelFormat::ARGB1555, PixelFormat::ARGB4444}) {
    TextureFormatDescription d;
    d.format = f;
    const PixelFormatInfo info = pixelFormatInfo(f);
    d.masks = {info.redMask, info.greenMask, info.blueMask, info.alphaMask};
    d.alphaPixels = hasAlphaChannel(f);
    formats.push_back(d);
  }
  if (deviceProfile().offerPaletteTextures) {
    TextureFormatDescription d;
    d.format = PixelFormat::Palette8;
    d.palette = true;
    d.paletteBits = 8;
    d.rgbBitCount = 8;
    formats.push_back(d);
  }
  return formats;
}

// Working memory kept between draw calls so that each call need not allocate again. The vertex
// arrays are indexed by vertex number, not by position in the index list. Their contents are left
// over from earlier calls until vertexState marks an entry as filled in the current one.
struct Device3D::DrawScratch {
  std::vector<ClipVertex> processed;
  std::vector<RasterVertex> projected;
  std::vector<ViewPosition> viewPositions;
  std::vector<std::uint8_t> vertexState;
  std::vector<ViewLight> lights;
  // Each bilinear-filtered texture's widened texels, kept with it until it is released.
  std::map<Handle, SpreadTexels> spreadTexels;
};

// The target is borrowed, not owned: the device keeps its address, so the surface must outlive it.
Device3D::Device3D(const DeviceIdentity& identity, Surface& target)
    : _identity(identity), _target(&target), _scratch(std::make_unique<DrawScratch>()) {
  // Writes the table directly, without the checks of setRenderState, so the defaults below must
  // themselves be valid values.
  auto set = [this](RenderState s, std::uint32_t v) { _renderStates[static_cast<int>(s)] = v; };
  set(RenderState::FillMode, kFillSolid);
  set(RenderState::ShadeMode, kShadeGouraud);
  set(RenderState::ZFunc, kCompareLess);
  set(RenderState::ZWriteEnable, 1);
  set(RenderState::TextureMag, kFilterNearest);
  set(RenderState::TextureMin, kFilterNearest);
  set(RenderState::SourceBlend, kBlendOne);
  set(RenderState::DestinationBlend, kBlendZero);
  set(RenderState::CullMode, kCullNone);
  _lightFloats[static_cast<int>(LightState::FogEnd)] = 1.0f;
}

// Gives back the bytes of textures that were never released. Without this the shared count would
// stay too high and later devices would see less free memory.
Device3D::~Device3D() {
  for (auto& [handle, picture] : _textures) textureBytesInUse -= surfaceBytes(*picture);
}

// The new viewport is not made current. draw answers InvalidHandle until setCurrentViewport has
// been given a live handle.
Result Device3D::createViewport(Handle& out) {
  out = nextHandle();
  _viewports[out] = Viewport{};
  return Result::Ok;
}

Result Device3D::releaseViewport(Handle viewport) {
  if (!_viewports.erase(viewport)) return Result::InvalidHandle;
  // Handle 0 stands for none. Drawing fails with InvalidHandle after this until another viewport
  // is made current.
  if (_currentViewport == viewport) _currentViewport = 0;
  return Result::Ok;
}

Result Device3D::setViewport(Handle viewport, const ViewportData& data) {
  auto it = _viewports.find(viewport);
  if (it == _viewports.end()) return Result::InvalidHandle;
  // The comparisons on maxX and maxY are negated so that a NaN, for which every comparison is
  // false, is refused too. Positions of zero or more matter to clear, which uses them as the first
  // row and column to fill. A refused call leaves the old data in place.
  if (data.width <= 0 || data.height <= 0 || data.x < 0 || data.y < 0 || !(data.maxX > 0) || !(data.maxY > 0))
    return Result::InvalidParameters;
  it->second.data = data;
  return Result::Ok;
}

Result Device3D::getViewport(Handle viewport, ViewportData& out) const {
  auto it = _viewports.find(viewport);
  if (it == _viewports.end()) return Result::InvalidHandle;
  out = it->second.data;
  return Result::Ok;
}

Result Device3D::setCurrentViewport(Handle viewport) {
  if (!_viewports.count(viewport)) return Result::InvalidHandle;
  _currentViewport = viewport;
  return Result::Ok;
}

Result Device3D::setBackground(Handle viewport, Handle material) {
  auto it = _viewports.find(viewport);
  if (it == _viewports.end() || !_materials.count(material)) return Result::InvalidHandle;
  it->second.background = material;
  return Result::Ok;
}

Result Device3D::addLight(Handle viewport, Handle light) {
  auto it = _viewports.find(viewport);
  if (it == _viewports.end() || !_lights.count(light)) return Result::InvalidHandle;
  // Adding a light twice succeeds but keeps one entry; a second entry would make shade sum the
  // same light twice.
  if (std::find(it->second.lights.begin(), it->second.lights.end(), light) == it->second.lights.end())
    it->second.lights.push_back(light);
  return Result::Ok;
}

// Clears the viewport's rectangle, cut to the size of each surface, in the depth buffer, the
// target or both. Asking for the depth buffer when none is attached is not an error.
Result Device3D::clear(Handle viewport, std::uint32_t clearFlags) {
  auto it = _viewports.find(viewport);
  if (it == _viewports.end()) return Result::InvalidHandle;
  const Viewport& vp = it->second;
  // setViewport refuses such a width, so only a viewport whose data was never set can have it.
  if (vp.data.width <= 0) return Result::InvalidParameters;
  if ((clearFlags & kClearZBuffer) && _zbuffer) {
    if (_zbuffer->isLost()) return Result::SurfaceLost;
    // The rectangle may reach past the surface. With x = 700 and width = 100 on a surface 640
    // wide, right becomes 640, left of the start, and the test inside the loop keeps std::fill
    // from getting a reversed range.
    const int right = std::min(vp.data.x + vp.data.width, _zbuffer->width());
    const int bottom = std::min(vp.data.y + vp.data.height, _zbuffer->height());
    for (int y = vp.data.y; y < bottom; ++y)
      if (vp.data.x < right) std::fill(_zbuffer->row(y) + vp.data.x, _zbuffer->row(y) + right, 0xFFFF);
  }
  if (clearFlags & kClearTarget) {
    // Opaque black is the colour of a viewport without a background material.
    std::uint32_t colour = 0xFF000000;
    if (vp.background) {
      auto m = _materials.find(vp.background);
      if (m == _materials.end()) return Result::InvalidHandle;
      const ColourValue& d = m->second.diffuse;
      // Each channel is held to 0..1 and rounded to the nearest step: 0.5 * 255 + 0.5 = 128.
      colour = makeColour(255, std::uint32_t(clamp01(d.r) * 255 + 0.5f), std::uint32_t(clamp01(d.g) * 255 + 0.5f),
                          std::uint32_t(clamp01(d.b) * 255 + 0.5f));
    }
    ImageView view;
    const Result locked = lockTarget(*_target, view);
    if (!succeeded(locked)) return locked;
    if (view.format == PixelFormat::RGB565 || view.format == PixelFormat::RGB555) {
      // The colour is packed once for the whole fill, as all its pixels are the same.
      const std::uint16_t packed = packPixel(view.format, colour);
      const int right = std::min(vp.data.x + vp.data.width, view.width);
      const int bottom = std::min(vp.data.y + vp.data.height, view.height);
      for (int y = vp.data.y; y < bottom; ++y)
        if (vp.data.x < right) std::fill(view.row16(y) + vp.data.x, view.row16(y) + right, packed);
    }
    _target->unlock();
  }
  return Result::Ok;
}

Result Device3D::createLight(Handle& out) {
  out = nextHandle();
  _lights[out] = LightData{};
  return Result::Ok;
}

Result Device3D::releaseLight(Handle light) {
  if (!_lights.erase(light)) return Result::InvalidHandle;
  // Viewports keep lights by handle and draw looks them up with at, which throws for a missing
  // one, so a released light has to leave every viewport's list.
  for (auto& [h, vp] : _viewports) std::erase(vp.lights, light);
  return Result::Ok;
}

Result Device3D::setLight(Handle light, const LightData& data) {
  auto it = _lights.find(light);
  if (it == _lights.end()) return Result::InvalidHandle;
  it->second = data;
  return Result::Ok;
}

Result Device3D::createMaterial(Handle& out) {
  out = nextHandle();
  _materials[out] = MaterialData{};
  return Result::Ok;
}

// Clears every place where draw and clear look this handle up: the material light state and the
// viewports' backgrounds. A handle left behind there would make them fail with InvalidHandle.
Result Device3D::releaseMaterial(Handle material) {
  if (!_materials.erase(material)) return Result::InvalidHandle;
  if (_lightWords[static_cast<int>(LightState::Material)] == material)
    _lightWords[static_cast<int>(LightState::Material)] = 0;
  for (auto& [h, vp] : _viewports)
    if (vp.background == material) vp.background = 0;
  return Result::Ok;
}

Result Device3D::setMaterial(Handle material, const MaterialData& data) {
  auto it = _materials.find(material);
  if (it == _materials.end()) return Result::InvalidHandle;
  // A texture of 0 means none and is accepted. The texture that draw samples comes from the
  // TextureHandle render state, not from this field.
  if (data.texture && !_textures.count(data.texture)) return Result::InvalidHandle;
  it->second = data;
  return Result::Ok;
}

Result Device3D::getMaterial(Handle material, MaterialData& out) const {
  auto it = _materials.find(material);
  if (it == _materials.end()) return Result::InvalidHandle;
  out = it->second;
  return Result::Ok;
}

// The device shares ownership of the picture, so it lives at least until releaseTexture or the
// destructor. Only a hardware device is refused for lack of memory, but the bytes are counted for
// both kinds. On failure the handle is 0.
Result Device3D::createTexture(std::shared_ptr<Surface> picture, Handle& out) {
  out = 0;
  if (!picture || picture->format() == PixelFormat::XRGB8888) return Result::InvalidParameters;
  const VideoMemory memory = queryVideoMemory(false);
  if (isHardware() && surfaceBytes(*picture) > memory.free) return Result::OutOfMemory;
  // The size has to be read before picture is moved into the table below, since the pointer is
  // empty afterwards.
  textureBytesInUse += surfaceBytes(*picture);
  out = nextHandle();
  _textures[out] = std::move(picture);
  return Result::Ok;
}

Result Device3D::releaseTexture(Handle texture) {
  auto it = _textures.find(texture);
  if (it == _textures.end()) return Result::InvalidHandle;
  // Reads the surface through the entry, so it has to come before the erase.
  textureBytesInUse -= surfaceBytes(*it->second);
  _textures.erase(it);
  _scratch->spreadTexels.erase(texture);
  // Unbinds the texture if it is the selected one. Later draws then go on untextured, where a
  // leftover handle would make them fail.
  if (_renderStates[static_cast<int>(RenderState::TextureHandle)] == texture)
    _renderStates[static_cast<int>(RenderState::TextureHandle)] = 0;
  return Result::Ok;
}

// Checks all sixteen values before storing any, so a refused matrix leaves the earlier one whole.
Result Device3D::setTransform(TransformKind kind, const Matrix4& matrix) {
  for (const auto& row : matrix.m)
    for (float v : row)
      if (!std::isfinite(v)) return Result::InvalidParameters;
  switch (kind) {
    case TransformKind::World: _world = matrix; break;
    case TransformKind::View: _view = matrix; break;
    case TransformKind::Projection: _projection = matrix; break;
  }
  return Result::Ok;
}

Result Device3D::getTransform(TransformKind kind, Matrix4& out) const {
  switch (kind) {
    case TransformKind::World: out = _world; break;
    case TransformKind::View: out = _view; break;
    case TransformKind::Projection: out = _projection; break;
  }
  return Result::Ok;
}

Result Device3D::setRenderState(RenderState state, std::uint32_t value) {
  // Count is the number of states, not a state; as an index it would lie one past the last of
  // them.
  if (state == RenderState::Count) return Result::InvalidParameters;
  if (state == RenderState::TextureHandle && value != 0 && !_textures.count(value)) return Result::InvalidHandle;
  if (!validEnum(state, value)) return Result::InvalidParameters;
  _renderStates[static_cast<int>(state)] = value;
  return Result::Ok;
}

// Sets the light states held as whole words. The fog distances belong to the float overload and
// are refused here.
Result Device3D::setLightState(LightState state, std::uint32_t value) {
  switch (state) {
    case LightState::Material:
      if (value != 0 && !_materials.count(value)) return Result::InvalidHandle;
      break;
    case LightState::FogMode:
      // draw compares the mode with kFogLinear alone. With any other accepted mode the fog factor
      // is not computed from distance.
      if (value != kFogNone && value != kFogLinear && value != 1 && value != 2) return Result::InvalidParameters;
      break;
    case LightState::Ambient: break;
    default: return Result::InvalidParameters;
  }
  _lightWords[static_cast<int>(state)] = value;
  return Result::Ok;
}

// Accepts only the two fog distances. They live in a separate array indexed by the same
// enumeration, so a float never lands among the words.
Result Device3D::setLightState(LightState state, float value) {
  if (state != LightState::FogStart && state != LightState::FogEnd) return Result::InvalidParameters;
  if (!std::isfinite(value)) return Result::InvalidParameters;
  _lightFloats[static_cast<int>(state)] = value;
  return Result::Ok;
}

std::uint32_t Device3D::lightStateWord(LightState state) const { return _lightWords[static_cast<int>(state)]; }
float Device3D::lightStateFloat(LightState state) const { return _lightFloats[static_cast<int>(state)]; }

Result Device3D::beginScene() {
  _inScene = true;
  return Result::Ok;
}

Result Device3D::endScene() {
  _inScene = false;
  return Result::Ok;
}

// The per-call pipeline: vertex processing, primitive assembly, clipping, projection and
// the rasteriser over the locked target.
struct Device3D::Impl {
  // Holds references to the device, the viewport's stored data and draw's local Rasteriser, so it
  // must not outlive the draw call that built it.
  Device3D& device;
  const ViewportData& viewport;
  Rasteriser& rasteriser;
  std::uint32_t fillMode;
  std::uint32_t cullMode;
  bool gouraud;

  // Does both halves at once for corners made by clipping. For vertices inside the guard band draw
  // calls the halves separately, because the position is needed early and the shading perhaps
  // never.
  RasterVertex project(const ClipVertex& c) const {
    RasterVertex r;
    projectPosition(c, r);
    copyShading(c, r);
    return r;
  }

  // The screen position and texture coordinates of project.
  void projectPosition(const ClipVertex& c, RasterVertex& r) const {
    // Needs w above zero, which insideGuardBand, clipPolygon and clipPoint each ensure beforehand.
    const float rhw = 1.0f / c.w;
    // The origin of clip space falls on the middle of the viewport. With x = 0, width = 640 and
    // scaleX = 320, a clip x of 1 at w = 2 lands at 320 + 0.5 * 320 = 480. The y line subtracts
    // because clip space grows upwards and the screen downwards.
    r.x = float(viewport.x) + float(viewport.width) * 0.5f + c.x * rhw * viewport.scaleX;
    r.y = float(viewport.y) + float(viewport.height) * 0.5f - c.y * rhw * viewport.scaleY;
    r.z = c.z * rhw;
    r.rhw = rhw;
    r.u = c.u;
    r.v = c.v;
  }

  // The colours, specular colour and fog of project.
  static void copyShading(const ClipVertex& c, RasterVertex& r) {
    std::copy(c.colour, c.colour + 4, r.colour);
    std::copy(c.specular, c.specular + 3, r.specular);
    r.fog = c.fog;
  }

  // Whether a filled triangle with these corners certainly covers no pixel: no pixel centre
  // lies within a quarter pixel of its corners' bounding box, and the rasteriser moves a
  // corner far less than that when it snaps it to its grid.
  static bool coversNoPixelCentre(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    constexpr float kMargin = 0.25f;
    // One axis without a centre is enough, so long thin slivers are caught too. Corners between x
    // = 10.8 and 11.2 widen to 10.55..11.45, which lies between the centres 10.5 and 11.5.
    return noCentreBetween(std::min({a.x, b.x, c.x}) - kMargin, std::max({a.x, b.x, c.x}) + kMargin) ||
           noCentreBetween(std::min({a.y, b.y, c.y}) - kMargin, std::max({a.y, b.y, c.y}) + kMargin);
  }

  // Whether no pixel centre k + 0.5 lies in [low, high]; false when either is far out or not
  // a number.
  static bool noCentreBetween(float low, float high) {
    constexpr float kFar = 4e6f;  // k + 0.5 is exact up to here
    // False is the cautious answer, as the triangle then goes to the rasteriser as usual. The
    // bounds also keep the cast below within the range of an int.
    if (!(low >= -kFar && high <= kFar)) return false;
    const float below = high - 0.5f;
    int k = static_cast<int>(below);  // the last centre at or before high
    // The cast cuts toward zero, so a negative value may need one step down: -1.3 becomes -1 and
    // then -2.
    if (static_cast<float>(k) > below) --k;
    // For 10.55..11.45, below is 10.95 and k is 10. The last centre is 10.5, which is under low,
    // so the range holds none.
    return static_cast<float>(k) + 0.5f < low;
  }

  bool culled(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) const {
    if (cullMode == kCullNone) return false;
    // Twice the signed area. The corners (0,0), (10,0), (0,10) give 100, a clockwise turn on the
    // screen. An area of exactly 0 is not culled in either mode.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // With y growing downwards a positive area is a clockwise turn on the screen.
    return cullMode == kCullClockwise ? area > 0 : area < 0;
  }

  void screenTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const RasterVertex& flat) {
    if (culled(a, b, c)) return;
    // Counts after culling, in every fill mode. A triangle that clipping splits counts once for
    // each piece that is not culled.
    ++device._trianglesDrawn;
    switch (fillMode) {
      case kFillPoint:
        rasteriser.point(a);
        rasteriser.point(b);
        rasteriser.point(c);
        break;
      case kFillWireframe:
        rasteriser.line(a, b);
        rasteriser.line(b, c);
        rasteriser.line(c, a);
        break;
      // Only filled triangles take the flat vertex; points and lines are given just the corners
      // with their own colours.
      default: rasteriser.triangle(a, b, c, flat); break;
    }
  }

  // Whether the vertex is on the inner side of every clip plane.
  bool insideGuardBand(const ClipVertex& v) const {
    // Must use the same planes and limits as clipPolygon. The region they enclose is convex, so a
    // triangle with all three corners inside lies wholly inside and needs no clipping.
    const float gx = kGuardBand * viewport.maxX, gy = kGuardBand * viewport.maxY;
    return planeDistance(v, 0, gx, gy) >= 0 && planeDistance(v, 1, gx, gy) >= 0 && planeDistance(v, 2, gx, gy) >= 0 &&
           planeDistance(v, 3, gx, gy) >= 0 && planeDistance(v, 4, gx, gy) >= 0 && planeDistance(v, 5, gx, gy) >= 0 &&
           planeDistance(v, 6, gx, gy) >= 0;
  }

  // What a flat-shaded triangle takes of its flat vertex.
  static RasterVertex flatColours(const ClipVertex& flat) {
    // Position, texture coordinates and fog stay zero.
    RasterVertex flatScreen{};
    std::copy(flat.colour, flat.colour + 4, flatScreen.colour);
    std::copy(flat.specular, flat.specular + 3, flatScreen.specular);
    return flatScreen;
  }

  // The flat vertex is passed beside the corners because clipping may cut its corner away or blend
  // it, while the colour of a flat triangle must stay the same over all its pieces.
  void clipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat) {
    const RasterVertex flatScreen = flatColours(flat);
    if (insideGuardBand(a) && insideGuardBand(b) && insideGuardBand(c)) {
      screenTriangle(project(a), project(b), project(c), flatScreen);
      return;
    }
    const float gx = kGuardBand * viewport.maxX, gy = kGuardBand * viewport.maxY;
    // Starts with three corners but has the 16 places clipPolygon may write to.
    ClipVertex poly[16] = {a, b, c};
    const int count = clipPolygon(poly, 3, gx, gy);
    if (count < 3) return;
    RasterVertex screen[16];
    for (int i = 0; i < count; ++i) screen[i] = project(poly[i]);
    // A clipped triangle is convex, so a fan around its first corner covers it in the same turning
    // direction: five corners make three triangles.
    for (int i = 1; i + 1 < count; ++i) screenTriangle(screen[0], screen[i], screen[i + 1], flatScreen);
  }

  void clipPoint(const ClipVertex& a) {
    // Tests depth only; a point off to the side is left to the scissor. The test on w is still
    // needed, since z = 0 and w = 0 passes the first two and would divide by zero.
    if (a.z < 0 || a.z > a.w || a.w <= 0) return;
    rasteriser.point(project(a));
  }
};

namespace {

// Vertex processing into clip space for the two untransformed kinds.
struct VertexProcessor {
  Matrix4 worldView, projection;
  bool fogLinear;
  float fogStart, fogEnd;
  // lighting
  float power = 0;        // the material's specular power; 0: no specular term
  // Set by setMaterial, which draw calls for Vertex alone; the LitVertex shading does not read it.
  // It is on a scale of 0 to 1 and not clamped yet.
  float baseColour[3];    // emissive plus ambient, before any light
  float alpha = 0;        // the material's diffuse alpha in 0..255
  // Views the scratch list of lights, which therefore must not change while vertices are being
  // processed.
  std::span<const ViewLight> lights;

  // Adds the light as the draw call's vertices see it; a light without a direction adds none.
  static void addViewLight(const LightData& light, const Matrix4& view, const MaterialData& material,
                           std::vector<ViewLight>& out) {
    const auto& vm = view.m;
    ViewLight v;
    float* l = v.direction;
    const Vector3& d = light.direction;
    // A light's direction says where it shines, so it is negated to point back towards it: (0, -1,
    // 0) under an identity view becomes (0, 1, 0). Only the view matrix is applied, not the world
    // matrix, and its translation row is left out because a direction has no position.
    for (int j = 0; j < 3; ++j) l[j] = -(d.x * vm[0][j] + d.y * vm[1][j] + d.z * vm[2][j]);
    const float ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    if (ll <= 0) return;
    for (int j = 0; j < 3; ++j) l[j] /= ll;
    v.diffuse[0] = light.colour.r * material.diffuse.r;
    v.diffuse[1] = light.colour.g * material.diffuse.g;
    v.diffuse[2] = light.colour.b * material.diffuse.b;
    v.specular[0] = light.colour.r * material.specular.r;
    v.specular[1] = light.colour.g * material.specular.g;
    v.specular[2] = light.colour.b * material.specular.b;
    out.push_back(v);
  }

  // The ambient level is expected in 0..1 per channel. The base colour is what an unlit vertex
  // shows: emissive 0.1 plus ambient 0.5 * 0.4 gives 0.3.
  void setMaterial(const MaterialData& material, const float ambient[3]) {
    power = material.power;
    baseColour[0] = material.emissive.r + ambient[0] * material.ambient.r;
    baseColour[1] = material.emissive.g + ambient[1] * material.ambient.g;
    baseColour[2] = material.emissive.b + ambient[2] * material.ambient.b;
    alpha = clamp01(material.diffuse.a) * 255.0f;
  }

  // The view position (x, y, z and the homogeneous w) and the clip position. The four
  // columns go side by side, each summed in the same order as one at a time would be.
  void transform(float x, float y, float z, float* viewPos, ClipVertex& out) const {
#if defined(__SSE2__)
    const auto row = [](const float* r) { return _mm_loadu_ps(r); };
    const auto& m = worldView.m;
    // Each coordinate scales one matrix row and the rows are added up. The last row enters
    // unscaled, as the position's own w is 1.
    const __m128 view = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), row(m[0])), _mm_mul_ps(_mm_set1_ps(y), row(m[1]))),
                                              _mm_mul_ps(_mm_set1_ps(z), row(m[2]))),
                                   row(m[3]));
    alignas(16) float in[4];
    _mm_store_ps(in, view);
    const auto& p = projection.m;
    const __m128 clip = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(in[0]), row(p[0])), _mm_mul_ps(_mm_set1_ps(in[1]), row(p[1]))),
                                              _mm_mul_ps(_mm_set1_ps(in[2]), row(p[2]))),
                                   _mm_mul_ps(_mm_set1_ps(in[3]), row(p[3])));
    // The unaligned store is needed because a ClipVertex is only guaranteed the alignment of a
    // float.
    _mm_storeu_ps(&out.x, clip);
    viewPos[0] = in[0], viewPos[1] = in[1], viewPos[2] = in[2];
#else
    const auto& m = worldView.m;
    for (int j = 0; j < 3; ++j) viewPos[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
    // The fourth component is carried into the projection rather than taken as 1, so a world or
    // view matrix with a fourth column of its own still counts.
    const float w4 = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    const auto& p = projection.m;
    const float in[4] = {viewPos[0], viewPos[1], viewPos[2], w4};
    float c[4];
    for (int j = 0; j < 4; ++j) c[j] = in[0] * p[0][j] + in[1] * p[1][j] + in[2] * p[2][j] + in[3] * p[3][j];
    out.x = c[0];
    out.y = c[1];
    out.z = c[2];
    out.w = c[3];
#endif
  }

  // Gives 1 at fogStart and 0 at fogEnd: with 10 and 50, a depth of 20 gives 30 / 40 = 0.75. Equal
  // distances would divide by zero, so they make a hard step instead.
  float fogOf(float viewZ) const {
    if (fogEnd == fogStart) return viewZ < fogEnd ? 1.0f : 0.0f;
    return clamp01((fogEnd - viewZ) / (fogEnd - fogStart));
  }

  // A vertex in two steps: place gives its clip position and texture coordinates (and its
  // view position, which shading reads), shade its colours, specular colour and fog; a
  // vertex only in triangles that cover no pixel is never shaded.
  template <class V>
  void place(const V& v, ClipVertex& out, float* viewPos) const {
    transform(v.x, v.y, v.z, viewPos, out);
    out.u = v.u;
    out.v = v.v;
  }

  // Lights the vertex in view space with a diffuse term and a highlight from the half vector
  // between light and eye. It reads the view position stored by place, so place must have run for
  // this vertex first.
  void shade(const Vertex& v, const float* p, ClipVertex& out) const {
    const auto& m = worldView.m;
    float n[3];
#if defined(__SSE2__)
    alignas(16) float turned[4];
    _mm_store_ps(turned, _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.nx), _mm_loadu_ps(m[0])),
                                               _mm_mul_ps(_mm_set1_ps(v.ny), _mm_loadu_ps(m[1]))),
                                    _mm_mul_ps(_mm_set1_ps(v.nz), _mm_loadu_ps(m[2]))));
    n[0] = turned[0], n[1] = turned[1], n[2] = turned[2];
#else
    for (int j = 0; j < 3; ++j) n[j] = v.nx * m[0][j] + v.ny * m[1][j] + v.nz * m[2][j];
#endif
    // The world matrix may scale, so the turned normal is brought back to unit length. A zero
    // normal stays zero, gets nothing from the lights and keeps the base colour.
    const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0)
      for (float& c : n) c /= nl;
    float diffuse[3] = {baseColour[0], baseColour[1], baseColour[2]};
    float specularSum[3] = {0, 0, 0};
    // The direction to the eye only once a light's highlight needs it.
    float eye[3];
    bool eyeKnown = false;
    for (const ViewLight& light : lights) {
      const float* l = light.direction;
      const float ndotl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
      // A light behind the surface adds neither diffuse light nor a highlight.
      if (ndotl <= 0) continue;
      diffuse[0] += light.diffuse[0] * ndotl;
      diffuse[1] += light.diffuse[1] * ndotl;
      diffuse[2] += light.diffuse[2] * ndotl;
      if (power > 0) {
        if (!eyeKnown) {
          // The eye is at the origin of view space, so the direction to it is the negated
          // position. It is the same for all lights and is worked out once.
          eye[0] = -p[0], eye[1] = -p[1], eye[2] = -p[2];
          const float el = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
          if (el > 0)
            for (float& c : eye) c /= el;
          eyeKnown = true;
        }
        float h[3] = {l[0] + eye[0], l[1] + eye[1], l[2] + eye[2]};
        const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        // The half vector vanishes when the light lies exactly opposite the eye; the division
        // below would then be by zero. The diffuse part has already been added.
        if (hl <= 0) continue;
        const float ndoth = (n[0] * h[0] + n[1] * h[1] + n[2] * h[2]) / hl;
        if (ndoth <= 0) continue;
        // A higher power narrows the highlight: 0.9 to the power of 20 is about 0.12.
        const float s = std::pow(ndoth, power);
        specularSum[0] += light.specular[0] * s;
        specularSum[1] += light.specular[1] * s;
        specularSum[2] += light.specular[2] * s;
      }
    }
    for (int j = 0; j < 3; ++j) {
      // Clamped only after all lights are summed, so a base of 0.3 plus 0.9 of light saturates at
      // 255.
      out.colour[j] = clamp01(diffuse[j]) * 255.0f;
      out.specular[j] = clamp01(specularSum[j]) * 255.0f;
    }
    // Alpha comes from the material alone; lights do not change it.
    out.colour[3] = alpha;
    out.fog = fogLinear ? fogOf(p[2]) : 1.0f;
  }

  // The colours arrive finished and are only unpacked. Without linear fog the top byte of the
  // specular word is the fog factor, so 128 gives about 0.5.
  void shade(const LitVertex& v, const float* p, ClipVertex& out) const {
    colourWordTo(v.colour, out.colour);
    float specularSum[4];
    colourWordTo(v.specular, specularSum);
    std::copy(specularSum, specularSum + 3, out.specular);
    out.fog = fogLinear ? fogOf(p[2]) : specularSum[3] / 255.0f;
  }
};

// The specular colour and the fog factor are left 0 when the state reads neither.
RasterVertex screenVertex(const TransformedVertex& v, bool specularOrFog = true) {
  RasterVertex r{};
  r.x = v.sx;
  r.y = v.sy;
  r.z = v.sz;
  r.rhw = v.rhw;
  r.u = v.u;
  r.v = v.v;
  colourWordTo(v.colour, r.colour);
  if (specularOrFog) {
    float specularSum[4];
    colourWordTo(v.specular, specularSum);
    std::copy(specularSum, specularSum + 3, r.specular);
    r.fog = specularSum[3] / 255.0f;
  }
  return r;
}

// The corner indices of triangle t of a primitive and its flat-shading vertex.
void triangleCorners(PrimitiveType type, std::size_t t, std::size_t corner[3], std::size_t& flat) {
  switch (type) {
    case PrimitiveType::TriangleList:
      // Triangle 2 of a list uses positions 6, 7 and 8.
      corner[0] = 3 * t, corner[1] = 3 * t + 1, corner[2] = 3 * t + 2;
      flat = corner[0];
      break;
    case PrimitiveType::TriangleStrip:
      // Every second triangle of a strip turns the other way, so its first two corners are
      // swapped: triangle 1 is 2, 1, 3. Without the swap, culling would drop every other triangle.
      if (t % 2 == 0) corner[0] = t, corner[1] = t + 1;
      else corner[0] = t + 1, corner[1] = t;
      corner[2] = t + 2;
      flat = t;
      break;
    default:  // fan
      // All triangles of a fan share position 0, so triangle 1 is 0, 2, 3. The flat colour comes
      // from the second corner, since the shared one would colour the whole fan alike.
      corner[0] = 0, corner[1] = t + 1, corner[2] = t + 2;
      flat = t + 1;
      break;
  }
}

// Leftover vertices are ignored: seven in a list make two triangles, and five in a strip or fan
// make three. Points are drawn by a loop of their own.
std::size_t triangleCount(PrimitiveType type, std::size_t count) {
  switch (type) {
    case PrimitiveType::TriangleList: return count / 3;
    case PrimitiveType::PointList: return 0;
    default: return count >= 3 ? count - 2 : 0;
  }
}

}  // namespace

// The one path behind all the draw overloads; null indices mean the vertices are taken in order.
// Everything that can be refused is checked before the target is locked, so those error returns
// owe no unlock.
template <class V>
Result Device3D::draw(PrimitiveType type, std::span<const V> vertices, const std::uint16_t* indices,
                      std::size_t indexCount) {
  const std::size_t count = indices ? indexCount : vertices.size();
  if (count == 0 || (type != PrimitiveType::PointList && count < 3)) return Result::InvalidVertexCount;
  if (indices) {
    // The largest index decides; a loop without an early way out runs eight indices at a time.
    std::uint16_t largest = 0;
    for (std::size_t i = 0; i < indexCount; ++i) largest = std::max(largest, indices[i]);
    // After this test the indices are used without further checks. An empty vertex span is refused
    // here as well, since even index 0 is not below 0.
    if (largest >= vertices.size()) return Result::InvalidIndex;
  }
  auto vp = _viewports.find(_currentViewport);
  // Screen-space vertices need a current viewport too, because the scissor rectangle comes from
  // it.
  if (vp == _viewports.end()) return Result::InvalidHandle;
  const std::uint32_t textureHandle = _renderStates[static_cast<int>(RenderState::TextureHandle)];
  const Surface* texture = nullptr;
  if (textureHandle) {
    auto t = _textures.find(textureHandle);
    if (t == _textures.end()) return Result::InvalidHandle;
    texture = t->second.get();
  }
  const std::uint32_t materialHandle = _lightWords[static_cast<int>(LightState::Material)];
  // Without a material handle the default MaterialData is used.
  MaterialData material{};
  if (materialHandle) {
    auto m = _materials.find(materialHandle);
    if (m == _materials.end()) return Result::InvalidHandle;
    material = m->second;
  }
  if (_target->format() != PixelFormat::RGB565 && _target->format() != PixelFormat::RGB555) return Result::Unsupported;
  if (_zbuffer && _zbuffer->isLost()) return Result::SurfaceLost;

  auto rs = [this](RenderState s) { return _renderStates[static_cast<int>(s)]; };
  RasterState state;
  state.gouraud = rs(RenderState::ShadeMode) != kShadeFlat;
  state.perspective = rs(RenderState::TexturePerspective) != 0;
  state.linearFilter = rs(RenderState::TextureMag) == kFilterLinear;
  state.zTest = rs(RenderState::ZEnable) != 0;
  state.zWrite = rs(RenderState::ZWriteEnable) != 0;
  state.zFunc = rs(RenderState::ZFunc);
  state.colourKey = rs(RenderState::ColourKeyEnable) != 0;
  state.alphaBlend = rs(RenderState::AlphaBlendEnable) != 0;
  state.sourceBlend = rs(RenderState::SourceBlend);
  state.destinationBlend = rs(RenderState::DestinationBlend);
  state.specular = rs(RenderState::SpecularEnable) != 0;
  state.fog = rs(RenderState::FogEnable) != 0;
  // The top byte of the fog colour is dropped, leaving 0xRRGGBB.
  state.fogColour = rs(RenderState::FogColour) & 0xFFFFFF;
  state.texture = texture;
  // The entry is created at the texture's first filtered draw and found again later under the same
  // handle, until releaseTexture removes it.
  if (texture && state.linearFilter) state.spreadTexels = _scratch->spreadTexels[textureHandle].of(*texture);
  const ViewportData& vd = vp->second.data;
  // The guard band lets geometry reach far outside the viewport, so this rectangle is what keeps
  // pixels within it.
  state.scissor = Rect{vd.x, vd.y, vd.x + vd.width, vd.y + vd.height};

  ImageView view;
  // Once this succeeds there must be no return before the unlock at the end, or the target would
  // stay locked.
  const Result locked = lockTarget(*_target, view);
  if (!succeeded(locked)) return locked;
  Rasteriser rasteriser(view, _zbuffer, state);
  Impl impl{*this, vd, rasteriser, rs(RenderState::FillMode), rs(RenderState::CullMode), state.gouraud};

  if constexpr (std::is_same_v<V, TransformedVertex>) {
    const bool specularOrFog = state.specular || state.fog;
    auto at = [&](std::size_t i) -> const V& { return vertices[indices ? indices[i] : i]; };
    if (type == PrimitiveType::PointList) {
      for (std::size_t i = 0; i < count; ++i) rasteriser.point(screenVertex(at(i), specularOrFog));
    } else {
      const std::size_t triangles = triangleCount(type, count);
      for (std::size_t t = 0; t < triangles; ++t) {
        std::size_t c[3], flat;
        triangleCorners(type, t, c, flat);
        // Only flat shading reads the flat vertex's colours.
        impl.screenTriangle(screenVertex(at(c[0]), specularOrFog), screenVertex(at(c[1]), specularOrFog),
                            screenVertex(at(c[2]), specularOrFog),
                            state.gouraud ? RasterVertex{} : screenVertex(at(flat), specularOrFog));
      }
    }
  } else {
    VertexProcessor processor;
    // World first, then view, in the order row vectors need.
    processor.worldView = _world * _view;
    processor.projection = _projection;
    processor.fogLinear = _lightWords[static_cast<int>(LightState::FogMode)] == kFogLinear;
    processor.fogStart = _lightFloats[static_cast<int>(LightState::FogStart)];
    processor.fogEnd = _lightFloats[static_cast<int>(LightState::FogEnd)];
    DrawScratch& scratch = *_scratch;
    if constexpr (std::is_same_v<V, Vertex>) {
      const std::uint32_t ambient = _lightWords[static_cast<int>(LightState::Ambient)];
      const float level[3] = {float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                              float(ambient & 0xFF) / 255.0f};
      processor.setMaterial(material, level);
      // Drops the previous call's lights but keeps the memory.
      scratch.lights.clear();
      for (Handle h : vp->second.lights) VertexProcessor::addViewLight(_lights.at(h), _view, material, scratch.lights);
      processor.lights = scratch.lights;
    }
    // A vertex is placed (transformed, tested against the clip planes and, when inside them
    // all, projected) once and shaded once, however many triangles of a strip, a fan or an
    // index list share it; it is shaded only when a triangle that may cover pixels needs it.
    enum VertexState : std::uint8_t { kPlaced = 1, kInside = 2, kShaded = 4 };
    std::vector<ClipVertex>& processed = scratch.processed;
    std::vector<RasterVertex>& projected = scratch.projected;
    std::vector<ViewPosition>& viewPositions = scratch.viewPositions;
    std::vector<std::uint8_t>& vertexState = scratch.vertexState;
    // The arrays only grow, and they do so before any references to their elements are taken
    // below. Old contents need no clearing, because the zeroed vertexState marks every entry as
    // not yet filled.
    if (processed.size() < vertices.size()) processed.resize(vertices.size());
    if (projected.size() < vertices.size()) projected.resize(vertices.size());
    if (viewPositions.size() < vertices.size()) viewPositions.resize(vertices.size());
    vertexState.assign(vertices.size(), 0);
    // Takes a position in the primitive and returns the vertex number. The shade step below takes
    // that vertex number, so the two must not be mixed up when there is an index list.
    auto place = [&](std::size_t i) -> std::size_t {
      const std::size_t k = indices ? indices[i] : i;
      if (!vertexState[k]) {
        processor.place(vertices[k], processed[k], viewPositions[k].p);
        std::uint8_t placed = kPlaced;
        // Only a vertex inside all planes has a w that can be divided by, so the others get no
        // projected entry and are handled by clipTriangle.
        if (impl.insideGuardBand(processed[k])) {
          impl.projectPosition(processed[k], projected[k]);
          placed |= kInside;
        }
        vertexState[k] = placed;
      }
      return k;
    };
    auto shade = [&](std::size_t k) {
      if (vertexState[k] & kShaded) return;
      // The colours go into the clip-space vertex even when it is inside, since a triangle with
      // another corner outside is clipped from these. The projected copy follows only where one
      // exists.
      processor.shade(vertices[k], viewPositions[k].p, processed[k]);
      if (vertexState[k] & kInside) Impl::copyShading(processed[k], projected[k]);
      vertexState[k] |= kShaded;
    };
    if (type == PrimitiveType::PointList) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = place(i);
        shade(k);
        impl.clipPoint(processed[k]);
      }
    } else {
      // Points and lines of a triangle show however small it is.
      const bool filled = impl.fillMode != kFillPoint && impl.fillMode != kFillWireframe;
      const RasterVertex noFlat{};
      const std::size_t triangles = triangleCount(type, count);
      for (std::size_t t = 0; t < triangles; ++t) {
        std::size_t c[3], flat;
        triangleCorners(type, t, c, flat);
        const std::size_t a = place(c[0]), b = place(c[1]), d = place(c[2]);
        // The bit survives only if all three corners have it: states 7, 3 and 1 give 7 & 3 & 1 & 2
        // = 0, and the triangle goes to clipTriangle.
        if (vertexState[a] & vertexState[b] & vertexState[d] & kInside) {
          const RasterVertex &pa = projected[a], &pb = projected[b], &pd = projected[d];
          // A corner given twice makes a triangle of no area: filled, it draws nothing.
          if (filled && (a == b || b == d || a == d || Impl::coversNoPixelCentre(pa, pb, pd))) {
            // A skipped triangle still counts, just as screenTriangle would have counted it, so
            // the total does not depend on this shortcut.
            if (!impl.culled(pa, pb, pd)) ++_trianglesDrawn;
            continue;
          }
          // pa, pb and pd refer to the projected entries, so the colours copied here are seen by
          // the drawing below.
          shade(a), shade(b), shade(d);
          if (state.gouraud) {
            impl.screenTriangle(pa, pb, pd, noFlat);
          } else {
            // The flat vertex is one of the corners, so this finds it already placed and shaded
            // and merely looks up its number.
            const std::size_t f = place(flat);
            shade(f);
            impl.screenTriangle(pa, pb, pd, Impl::flatColours(processed[f]));
          }
        } else {
          const std::size_t f = place(flat);
          shade(a), shade(b), shade(d), shade(f);
          impl.clipTriangle(processed[a], processed[b], processed[d], processed[f]);
        }
      }
    }
  }
  _target->unlock();
  return Result::Ok;
}

Result Device3D::drawPrimitive(PrimitiveType type, std::span<const Vertex> vertices, std::uint32_t) {
  return draw(type, vertices, nullptr, 0);
}
Result Device3D::drawPrimitive(PrimitiveType type, std::span<const LitVertex> vertices, std::uint32_t) {
  return draw(type, vertices, nullptr, 0);
}
Result Device3D::drawPrimitive(PrimitiveType type, std::span<const TransformedVertex> vertices, std::uint32_t) {
  return draw(type, vertices, nullptr, 0);
}
Result Device3D::drawIndexedPrimitive(PrimitiveType type, std::span<const Vertex> vertices,
                                      std::span<const std::uint16_t> indices, std::uint32_t) {
  // Must be caught here: an empty span may have a null data pointer, which draw would read as no
  // index list and so draw the vertices in order.
  if (indices.empty()) return Result::InvalidVertexCount;
  return draw(type, vertices, indices.data(), indices.size());
}
Result Device3D::drawIndexedPrimitive(PrimitiveType type, std::span<const LitVertex> vertices,
                                      std::span<const std::uint16_t> indices, std::uint32_t) {
  if (indices.empty()) return Result::InvalidVertexCount;
  return draw(type, vertices, indices.data(), indices.size());
}
Result Device3D::drawIndexedPrimitive(PrimitiveType type, std::span<const TransformedVertex> vertices,
                                      std::span<const std::uint16_t> indices, std::uint32_t) {
  if (indices.empty()) return Result::InvalidVertexCount;
  return draw(type, vertices, indices.data(), indices.size());
}

}  // namespace kov::platform::device3d
