// The pixel engine of the 3D device: points, lines and triangles in screen space with a
// sub-pixel exact top-left fill rule, perspective-correct texturing, nearest and bilinear
// filtering, colour keys, Gouraud or flat colour, specular add, linear fog, 16-bit Z and
// source-alpha blending. Internal to the device; its inputs are already clipped. Each draw
// call picks its span loops once: one-colour spans with and without a depth test, and the
// general loop made per texture format and filter, with depth, blending and varying colour.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/device3d/render_target.h"
#include "platform/surface.h"

namespace kov::platform::device3d {

// A vertex on the screen with its attributes; colours in 0..255, fog 0 (fogged) to 1.
struct RasterVertex {
  float x, y, z, rhw;
  float u, v;
  float colour[4];    // r, g, b, a
  float specular[3];  // r, g, b
  float fog;
};

// A texture's texels as 0xAARRGGBB words, what bilinear filtering weighs, with a border
// of one texel all round that repeats the opposite edge: the two texels of a tap's row,
// wrapping or not, lie side by side, and its two rows one pitch (width + 2) apart. Made on
// first use and made again whenever the texture's revision moves on.
class SpreadTexels {
 public:
  // Texel (0, 0) of picture, valid until the next call; texel (x, y) for x and y from -1
  // to the width and the height lies x + y x (width + 2) on. Null for a format that the
  // spans sample as black.
  const std::uint32_t* of(const Surface& picture);

 private:
  std::vector<std::uint32_t> _lanes;
  const Surface* _source = nullptr;
  std::uint64_t _revision = 0;
};

// Whether the spans may use the AVX2 instruction set where the processor has it (they do
// unless told otherwise); either way they draw the same pixels.
void allowAvx2Spans(bool allow);
// The same for the AVX-512 encodings of those spans (used only where AVX2 is allowed too).
void allowAvx512Spans(bool allow);

struct RasterState {
  bool gouraud = true;
  bool perspective = true;
  bool linearFilter = true;
  bool zTest = true;
  bool zWrite = true;
  std::uint32_t zFunc = 2;  // CompareFunc
  bool colourKey = true;
  bool alphaBlend = false;
  std::uint32_t sourceBlend = 5, destinationBlend = 6;
  bool specular = false;
  bool fog = false;
  std::uint32_t fogColour = 0;
  const Surface* texture = nullptr;  // sampled while the draw call runs
  // The texture's spread texels for bilinear filtering; the rasteriser makes its own
  // when this is null.
  const std::uint32_t* spreadTexels = nullptr;
  Rect scissor;  // pixels outside are never touched
};

// The 16-bit depths of count pixels whose depth starts at z and grows by dz from one pixel
// to the next, each the sum of the one before and dz in float, exactly as a pixel loop
// adding dz would give them; returns the depth after the last pixel.
float depthRun(float z, float dz, int count, std::uint16_t* out);

// The depths along a span as integer steps of their float bit patterns, with the step of
// the last power-of-two interval kept for the next span of a triangle of the same slope.
class DepthSteps {
 public:
  explicit DepthSteps(float dz = 0.0f) : _dz(dz) {}
  // How many of the next count depths from the one with these bits are the bits plus
  // j x delta; 0 when the next sum needs a float addition.
  int run(std::uint32_t bits, int count, std::uint32_t& delta) {
    // The common case inline: the interval of the last span, and a run that stays inside.
    if ((bits >> 23) == _exponent && _usable && !(_tie && (bits & 1) != 0)) {
      const std::int64_t last = std::int64_t{bits} + (count - 1) * _step;
      if ((last > std::int64_t{_exponent} << 23 || _dz == 0.0f) && last < std::int64_t{_exponent + 1} << 23) {
        delta = static_cast<std::uint32_t>(_step);
        return count;
      }
    }
    return newRun(bits, count, delta);
  }
  float slope() const { return _dz; }
  // depthRun with this step; dz equals the slope, or is its zero of the other sign.
  float fill(float z, float dz, int count, std::uint16_t* out);

 private:
  int newRun(std::uint32_t bits, int count, std::uint32_t& delta);

  float _dz;
  std::uint32_t _exponent = 0;  // of the interval _step belongs to; 0 for none
  std::int64_t _step = 0;
  bool _usable = false, _tie = false;
};

class Rasteriser {
 public:
  Rasteriser(const ImageView& target, ZBuffer* zbuffer, const RasterState& state);

  // flat is the vertex whose colours a flat-shaded triangle takes.
  void triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex& flat);
  void line(const RasterVertex& a, const RasterVertex& b);
  void point(const RasterVertex& a);

 private:
  // What a pixel needs of the state, resolved once per primitive: the depth test as a
  // bias on "nearer than", the blend factors as base + slope * alpha, and the colour
  // bytes of a primitive whose colour does not vary.
  struct PixelSetup {
    int zBias = 0;
    bool zWrite = false;
    bool specular = false, fog = false;
    int fogRed = 0, fogGreen = 0, fogBlue = 0;
    int sourceBase = 255, sourceSlope = 0, destinationBase = 0, destinationSlope = 0;
    int red = 0, green = 0, blue = 0, alpha = 0;
    std::uint16_t packed = 0;  // red, green and blue as a target pixel
    bool textureAlpha = false;
    bool blendFitsWord = false;  // the blend factors add up to at most 255 for every alpha
    PixelFormat format = PixelFormat::RGB565;
  };
  using SpanFunction = void (Rasteriser::*)(int y, int xl, int xr, float* values, const float* step,
                                            const PixelSetup& setup);

  // The span loop for this state; with constantColour the colour bytes come from the
  // setup instead of the attributes.
  SpanFunction spanFor(bool constantColour) const;
  template <int... I>
  static SpanFunction spanTable(int index, std::integer_sequence<int, I...>);
  template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture>
  void shadeAs(std::uint16_t* pixel, std::uint16_t* zcell, std::uint16_t depth, const float* attributes,
               const PixelSetup& setup);
  // The pixel after its depth test, with the texel from sample(discard) when it passes.
  template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture, typename Sample>
  void shadeWith(std::uint16_t* pixel, std::uint16_t* zcell, std::uint16_t depth, const float* attributes,
                 const PixelSetup& setup, Sample&& sample);
  // The span of a nearest texture, or a bilinear one without a colour key: its depths,
  // texture coordinates, specular and fog stepped four pixels at a time, and for one
  // colour its pixels shaded four at a time.
  template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture>
  void texturedSpan(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  // One colour, and with kTextured a bilinear texture without a key, eight pixels at a time;
  // eightSpanAvx in the AVX2 encodings, eightSpanAvx512 in AVX-512's.
  template <bool kDepth, bool kBlend, bool kWide, bool kTextured>
  void eightRun(int y, int xl, int xr, const float* values, const float* step, const PixelSetup& setup);
  template <bool kDepth, bool kBlend, bool kTextured>
  void eightSpan(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  template <bool kDepth, bool kBlend, bool kTextured>
  void eightSpanAvx(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  template <bool kDepth, bool kBlend, bool kTextured>
  void eightSpanAvx512(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  template <bool kDepth, bool kBlend, bool kTextured>
  void eightSpanOfTier(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture>
  void spanAs(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  template <int kCompare, bool kWrite>
  void flatDepthSpan(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  void flatSpan(int y, int xl, int xr, float* values, const float* step, const PixelSetup& setup);
  void noSpan(int, int, int, float*, const float*, const PixelSetup&) {}
  void shade(int x, int y, const float* attributes);
  template <PixelFormat F, bool kLinear>
  std::uint32_t sampleAs(float u, float v, bool& discard) const;
  template <PixelFormat F>
  std::uint32_t texel(int x, int y, std::uint16_t& raw) const;
  // The four texels around a point weighted by wx and wy (in 256ths); with keyed, keyed
  // texels count as the nearest one.
  template <PixelFormat F>
  std::uint32_t bilinearTexel(int x0, int x1, int y0, int y1, int wx, int wy, bool keyed, std::uint32_t nearest) const;

  ImageView _target;
  ZBuffer* _zbuffer;
  RasterState _state;
  bool _targetIs565;
  // The texture's layout, read once per draw call.
  const std::uint8_t* _texels = nullptr;
  int _texturePitch = 0, _textureWidth = 0, _textureHeight = 0;
  float _textureWidthF = 0, _textureHeightF = 0;
  PixelFormat _textureFormat = PixelFormat::RGB565;
  const std::uint32_t* _palette = nullptr;
  const std::uint32_t* _spread = nullptr;
  std::ptrdiff_t _spreadPitch = 0;
  bool _bilinearLanes = false;  // eightSpan serves the one-colour bilinear spans
  SpreadTexels _ownSpread;  // when the state brings none
  bool _keyed = false;
  std::uint16_t _key = 0;
  PixelSetup _pixel;
  SpanFunction _varyingSpan = nullptr, _constantSpan = nullptr;
  // The attributes the state reads, in the order of the attribute table; the others are
  // neither set up nor stepped.
  int _used[12] = {};
  int _usedCount = 0;
  bool _depth = false;
  int _rowEnd = 0;  // the scissor's right edge, inside the target and the Z-buffer
  DepthSteps _depthSteps;
};

}  // namespace kov::platform::device3d
