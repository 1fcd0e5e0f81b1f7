// Values the 3D device takes: matrices for row vectors (p' = p x M), the three vertex
// kinds, colours, render and light states, primitives and result codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace kov::platform::device3d {

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static Matrix4 identity() { return {}; }
  static Matrix4 zero() {
    Matrix4 r;
    for (auto& row : r.m)
      for (float& v : row) v = 0;
    return r;
  }
};

Matrix4 operator*(const Matrix4& a, const Matrix4& b);

struct ColourValue {
  float r = 0, g = 0, b = 0, a = 0;
};

// Untransformed, lit by the device from the material, the light and the ambient level.
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Untransformed, coloured by the caller.
struct LitVertex {
  float x, y, z;
  std::uint32_t colour;    // 0xAARRGGBB
  std::uint32_t specular;  // its alpha is the fog factor (255: no fog)
  float u, v;
};

// Already on the screen: pixel x, y, depth 0..1 and the reciprocal of w.
struct TransformedVertex {
  float sx, sy, sz, rhw;
  std::uint32_t colour;
  std::uint32_t specular;  // its alpha is the fog factor
  float u, v;
};

enum class PrimitiveType { PointList, TriangleList, TriangleStrip, TriangleFan };

// Draw flags; the device accepts them, and clips every primitive whatever they say.
enum DrawFlags : std::uint32_t { kDrawWait = 1, kDrawDoNotClip = 4, kDrawDoNotLight = 8 };

enum class RenderState {
  FillMode,           // FillMode values
  ShadeMode,          // ShadeMode values
  TexturePerspective, // 0 / 1
  Dithering,          // accepted; the device draws without dithering so frames stay exact
  SpecularEnable,
  ZFunc,              // CompareFunc values
  ZWriteEnable,
  ZEnable,
  TextureMag,         // Filter values
  TextureMin,
  ColourKeyEnable,
  SourceBlend,        // Blend values
  DestinationBlend,
  AlphaBlendEnable,
  TextureHandle,      // 0: none
  FogEnable,
  FogColour,          // 0x00RRGGBB
  CullMode,           // CullMode values
  Count
};

enum class LightState { Material, Ambient, FogMode, FogStart, FogEnd, Count };

enum FillMode : std::uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum ShadeMode : std::uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum CompareFunc : std::uint32_t { kCompareNever = 1, kCompareLess = 2, kCompareLessEqual = 4, kCompareAlways = 8 };
enum Filter : std::uint32_t { kFilterNearest = 1, kFilterLinear = 2 };
enum Blend : std::uint32_t { kBlendZero = 1, kBlendOne = 2, kBlendSourceAlpha = 5, kBlendInverseSourceAlpha = 6 };
enum CullMode : std::uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum FogMode : std::uint32_t { kFogNone = 0, kFogLinear = 3 };

enum class TransformKind { World, View, Projection };

enum ClearFlags : std::uint32_t { kClearTarget = 1, kClearZBuffer = 2 };

// Result codes of device calls; resultName gives their symbolic names.
enum class Result : std::int32_t {
  Ok = 0,
  InvalidParameters = -2005,
  InvalidHandle = -2010,
  InvalidVertexCount = -2011,
  InvalidIndex = -2012,
  SurfaceLost = -2020,
  SurfaceBusy = -2021,
  Unsupported = -2030,
  NoDevice = -2040,
  NoZBuffer = -2041,
  OutOfMemory = -2050,
};

constexpr bool succeeded(Result r) { return r == Result::Ok; }
// "DEVICE3D_INVALID_HANDLE" and so on; empty for a code that is not one of ours.
std::string_view resultName(Result r);

constexpr std::uint32_t makeColour(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

}  // namespace kov::platform::device3d
