// The rasteriser's specialised spans against the general pixel path: depths stepped as
// integer steps of their bit patterns against float additions, and one-colour spans
// against the same triangles drawn through the general path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/device3d/device.h"
#include "platform/device3d/rasteriser.h"

namespace {

using namespace kov::platform::device3d;
using kov::platform::PixelFormat;
using kov::platform::Surface;

// What a pixel loop adding dz in float gives.
float depthsByAddition(float z, float dz, int count, std::vector<std::uint16_t>& out) {
  out.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i, z += dz) {
    const float clamped = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(clamped * 65535.0f + 0.5f);
  }
  return z;
}

void expectSameDepths(float z, float dz, int count) {
  std::vector<std::uint16_t> expected, actual(static_cast<std::size_t>(count), 0xABCD);
  const float expectedEnd = depthsByAddition(z, dz, count, expected);
  const float actualEnd = depthRun(z, dz, count, actual.data());
  const bool sameEnd = std::bit_cast<std::uint32_t>(expectedEnd) == std::bit_cast<std::uint32_t>(actualEnd) ||
                       (std::isnan(expectedEnd) && std::isnan(actualEnd));
  EXPECT_TRUE(sameEnd) << "z " << z << " dz " << dz << " count " << count << ": ends at " << actualEnd << " instead of "
                       << expectedEnd;
  for (int i = 0; i < count; ++i)
    if (actual[static_cast<std::size_t>(i)] != expected[static_cast<std::size_t>(i)]) {
      ADD_FAILURE() << "z " << z << " dz " << dz << " count " << count << ": pixel " << i << " has depth "
                    << actual[static_cast<std::size_t>(i)] << " instead of " << expected[static_cast<std::size_t>(i)];
      return;
    }
}

TEST(Device3dSpans, DepthRunsMatchFloatAddition) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float grid = std::ldexp(1.0f, -24);  // the float grid on [0.5, 1)
  struct Case {
    float z, dz;
    int count;
  };
  const Case cases[] = {
      {0.5f, 0.0f, 300},         // constant
      {0.999f, 1e-5f, 400},      // past 1, where depths clamp
      {0.26f, -1e-4f, 300},      // down through 0.25, 0.125, ...
      {0.5f, -1e-6f, 50},        // starting on a power of two, going down
      {0.25f, 1e-6f, 50},        // starting on a power of two, going up
      {0.5f, -0.3f * grid, 20},  // under half a unit, yet down from a power of two it moves z
      {0.5f, -0.7f * grid, 20},
      {0.5f, 0.3f * grid, 20},
      {0.5f, -0.0f, 20},
      {std::ldexp(1.0f, -20), -1e-7f, 60},  // down through zero into negative depths
      {-0.01f, 3e-4f, 100},                 // up from negative through zero
      {1e-40f, 1e-41f, 20},                 // subnormal
      {0.75f, 1.5f * grid, 500},            // half a grid unit over: rounds to even
      {0.75f + grid, 1.5f * grid, 500},     // the same from an odd pattern
      {0.75f, -2.5f * grid, 500},
      {0.75f + grid, -0.5f * grid, 500},
      {0.75f, 0.5f * grid, 300},  // too small to move an even pattern
      {0.6f, 0.25f * grid, 300},
      {0.3f, 1e10f, 10},  // steps far larger than the interval
      {1e30f, -1e29f, 30},
      {0.5f, nan, 10},
      {nan, 0.1f, 10},
      {inf, -1.0f, 10},
      {0.1f, inf, 10},
      {0.9f, 1e-3f, 1},
      {0.9f, 1e-3f, 7},
      {0.9f, 1e-3f, 9},
  };
  for (const Case& c : cases) expectSameDepths(c.z, c.dz, c.count);

  std::mt19937 random(20261217);
  std::uniform_real_distribution<float> start(-0.1f, 1.2f), scale(-30.0f, -2.0f);
  std::uniform_int_distribution<int> length(1, 700), sign(0, 1), units(0, 40);
  for (int t = 0; t < 3000; ++t) {
    const float z = start(random);
    float dz = std::exp2(scale(random)) * (sign(random) ? 1.0f : -1.0f);
    // One case in four lies exactly half way between two steps of z's interval, and one in
    // four starts on a power of two with a step of a few units of its grid.
    float from = z;
    if (t % 4 == 0 && z > 0) {
      const float unit = std::ldexp(1.0f, std::ilogb(z) - 23);
      dz = (float(units(random)) + 0.5f) * unit * (sign(random) ? 1.0f : -1.0f);
    } else if (t % 4 == 1) {
      from = std::ldexp(1.0f, -units(random) / 4);
      dz = std::ldexp(1.0f, std::ilogb(from) - 23) * (float(units(random)) / 16.0f - 1.25f);
    }
    expectSameDepths(from, dz, length(random));
  }
}

constexpr int kWidth = 64, kHeight = 48;

struct Frame {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint16_t> depths;
  bool operator==(const Frame&) const = default;
};

struct SpanCase {
  const char* name;
  bool zEnable;
  std::uint32_t zFunc;
  bool zWrite;
};

// Random triangles over a Z-buffer of random depths; with zeroSpecular the specular add is
// on with a specular colour of 0, which changes no pixel but takes the general path. The
// viewport ends short of the target's right edge, at a width that is no multiple of eight.
Frame drawFlat(const SpanCase& c, bool gouraud, bool zeroSpecular) {
  Surface target{kWidth, kHeight, PixelFormat::RGB565, true};
  ZBuffer zbuffer{kWidth, kHeight, true};
  Device3D device{enumerateDevices().back(), target};
  Handle viewport = 0;
  device.attachZBuffer(&zbuffer);
  device.createViewport(viewport);
  device.setViewport(viewport, {0, 0, kWidth - 3, kHeight, kWidth / 2.0f, kHeight / 2.0f, 1, 1});
  device.setCurrentViewport(viewport);
  device.clear(viewport, kClearTarget | kClearZBuffer);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> cell(0, 0xFFFF);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) zbuffer.row(y)[x] = static_cast<std::uint16_t>(cell(random));
  device.setRenderState(RenderState::ShadeMode, gouraud ? kShadeGouraud : kShadeFlat);
  device.setRenderState(RenderState::ZEnable, c.zEnable);
  device.setRenderState(RenderState::ZFunc, c.zFunc);
  device.setRenderState(RenderState::ZWriteEnable, c.zWrite);
  device.setRenderState(RenderState::SpecularEnable, zeroSpecular);

  std::uniform_real_distribution<float> position(-10.0f, 74.0f), depth(-0.05f, 1.05f), rhw(0.2f, 1.0f);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFFFFu);
  std::vector<TransformedVertex> vertices;
  for (int t = 0; t < 80; ++t) {
    // Some triangles of one depth, some whose depth crosses powers of two or runs past 0 and 1.
    const float flatDepth = depth(random);
    const std::uint32_t shade = colour(random);
    for (int k = 0; k < 3; ++k) {
      const float z = t % 3 == 0 ? flatDepth : depth(random);
      // Gouraud triangles of one colour take the one-colour spans too.
      const std::uint32_t corner = gouraud && t % 2 == 0 ? shade : colour(random);
      vertices.push_back(
          {position(random), position(random) * kHeight / kWidth, z, rhw(random), corner, 0xFF000000u, 0, 0});
    }
  }
  device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(vertices));
  Frame frame;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      frame.pixels.push_back(target.pixel(x, y));
      frame.depths.push_back(zbuffer.row(y)[x]);
    }
  return frame;
}

TEST(Device3dSpans, OneColourSpansDrawLikeTheGeneralPath) {
  const SpanCase cases[] = {
      {"no depth test", false, kCompareLess, true},
      {"less", true, kCompareLess, true},
      {"less, no writes", true, kCompareLess, false},
      {"less-equal", true, kCompareLessEqual, true},
      {"less-equal, no writes", true, kCompareLessEqual, false},
      {"always", true, kCompareAlways, true},
      {"always, no writes", true, kCompareAlways, false},
      {"never", true, kCompareNever, true},
  };
  for (const SpanCase& c : cases)
    for (bool gouraud : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (gouraud ? ", Gouraud" : ", flat"));
      const Frame general = drawFlat(c, gouraud, true);
      const Frame special = drawFlat(c, gouraud, false);
      EXPECT_EQ(special.pixels, general.pixels);
      EXPECT_EQ(special.depths, general.depths);
    }
}

// A viewport over the whole target, made current.
Handle wholeViewport(Device3D& device) {
  Handle viewport = 0;
  device.createViewport(viewport);
  device.setViewport(viewport, {0, 0, kWidth, kHeight, kWidth / 2.0f, kHeight / 2.0f, 1, 1});
  device.setCurrentViewport(viewport);
  return viewport;
}

// The texture over the whole target in perspective, nearest or bilinear: the frame's pixels.
std::vector<std::uint32_t> drawQuad(Device3D& device, const Surface& target, Handle texture, bool linear) {
  device.setRenderState(RenderState::TextureHandle, texture);
  device.setRenderState(RenderState::TextureMag, linear ? kFilterLinear : kFilterNearest);
  device.setRenderState(RenderState::TexturePerspective, 1);
  const TransformedVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, -0.2f, 0},
                                  {kWidth, 0, 0.5f, 0.4f, 0xFFFFFFFF, 0, 1.3f, 0},
                                  {kWidth, kHeight, 0.5f, 0.4f, 0xFFFFFFFF, 0, 1.3f, 1},
                                  {0, kHeight, 0.5f, 1, 0xFFFFFFFF, 0, -0.2f, 1}};
  device.drawPrimitive(PrimitiveType::TriangleFan, std::span<const TransformedVertex>(v));
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels.push_back(target.pixel(x, y));
  return pixels;
}

// A two-texel texture, black and white, over the whole target with nearest or bilinear
// filtering: every format decodes both to the same bytes, so every format draws the frame
// of the 565 texture, whose pixels the golden tests hold.
std::vector<std::uint32_t> drawBlackAndWhite(PixelFormat format, bool linear, bool keyed) {
  Surface target{kWidth, kHeight, PixelFormat::RGB565, true};
  ZBuffer zbuffer{kWidth, kHeight, true};
  Device3D device{enumerateDevices().back(), target};
  device.attachZBuffer(&zbuffer);
  device.clear(wholeViewport(device), kClearTarget | kClearZBuffer);
  device.setRenderState(RenderState::ZEnable, 1);
  std::shared_ptr<Surface> picture = Surface::create(3, 1, format);
  std::uint32_t black = 0, white = 0, third = 0;
  switch (format) {
    case PixelFormat::RGB565: black = 0x0000, white = 0xFFFF, third = 0x001F; break;
    case PixelFormat::RGB555: black = 0x0000, white = 0x7FFF, third = 0x001F; break;
    case PixelFormat::ARGB4444: black = 0xF000, white = 0xFFFF, third = 0xF00F; break;
    case PixelFormat::ARGB1555: black = 0x8000, white = 0xFFFF, third = 0x801F; break;
    default:
      black = 1, white = 2, third = 3;
      picture->palette()[1] = 0xFF000000u;
      picture->palette()[2] = 0xFFFFFFFFu;
      picture->palette()[3] = 0xFF0000FFu;
      break;
  }
  picture->setPixel(0, 0, black);
  picture->setPixel(1, 0, white);
  // The third texel, blue, is the colour key when keyed.
  picture->setPixel(2, 0, third);
  if (keyed) {
    picture->setColorKey(third);
    device.setRenderState(RenderState::ColourKeyEnable, 1);
  }
  Handle handle = 0;
  device.createTexture(picture, handle);
  return drawQuad(device, target, handle, linear);
}

TEST(Device3dSpans, EveryTextureFormatSamplesLike565) {
  for (bool linear : {false, true})
    for (bool keyed : {false, true}) {
      const std::vector<std::uint32_t> reference = drawBlackAndWhite(PixelFormat::RGB565, linear, keyed);
      for (PixelFormat format :
           {PixelFormat::RGB555, PixelFormat::ARGB4444, PixelFormat::ARGB1555, PixelFormat::Palette8}) {
        SCOPED_TRACE(std::string(linear ? "bilinear" : "nearest") + (keyed ? ", keyed" : "") + ", format " +
                     std::to_string(static_cast<int>(format)));
        EXPECT_EQ(drawBlackAndWhite(format, linear, keyed), reference);
      }
    }
}

}  // namespace

namespace {

struct LaneCase {
  const char* name;
  PixelFormat texture;
  PixelFormat target;
  bool blend, fog, specular, perspective;
  std::uint32_t zFunc;
  bool zWrite;
  bool linear = true;
  bool keyed = false;
  bool mostlyClear = false;  // alpha 0 but in a stripe of three columns
  bool rhwThroughZero = false;  // corners' rhw down to below 0, where coordinates are taken undivided
  bool untextured = false;
  std::uint32_t sourceBlend = 5, destinationBlend = 6;  // source alpha and its inverse
};

// Random textured (or untextured) triangles straight into the rasteriser, each of one colour;
// with nudged, the third corner's colour is larger by 0.01, which rounds to the same bytes
// at every pixel but makes the colour vary, so the pixels are shaded one at a time.
std::pair<std::vector<std::uint16_t>, std::vector<std::uint16_t>> drawTextured(const LaneCase& c, bool nudged) {
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  ZBuffer zbuffer{kWidth, kHeight, true};
  std::mt19937 random(43);
  std::uniform_int_distribution<int> cell(0, 0xFFFF);
  for (auto& p : pixels) p = static_cast<std::uint16_t>(cell(random));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) zbuffer.row(y)[x] = static_cast<std::uint16_t>(cell(random));
  std::shared_ptr<Surface> picture = Surface::create(13, 7, c.texture);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const std::uint32_t mask = c.texture == PixelFormat::Palette8 ? 0xFF : c.mostlyClear && x >= 3 ? 0x0FFF : 0xFFFF;
      picture->setPixel(x, y, static_cast<std::uint32_t>(cell(random)) & mask);
    }
  for (int i = 0; i < 256; ++i) picture->palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x3B1F27u);
  if (c.keyed) picture->setColorKey(picture->pixel(3, 2));
  ImageView view{reinterpret_cast<std::uint8_t*>(pixels.data()), kWidth * 2, kWidth, kHeight, c.target};
  RasterState state;
  state.texture = c.untextured ? nullptr : picture.get();
  state.linearFilter = c.linear;
  state.colourKey = c.keyed;
  state.perspective = c.perspective;
  state.alphaBlend = c.blend;
  state.sourceBlend = c.sourceBlend;
  state.destinationBlend = c.destinationBlend;
  state.fog = c.fog;
  state.fogColour = 0x4080C0;
  state.specular = c.specular;
  state.zFunc = c.zFunc;
  state.zWrite = c.zWrite;
  // The scissor ends short of the right edge, at a width that is no multiple of four.
  state.scissor = kov::platform::Rect{1, 0, kWidth - 3, kHeight};
  Rasteriser rasteriser(view, &zbuffer, state);
  std::uniform_real_distribution<float> position(-10.0f, 74.0f), depth(-0.05f, 1.05f),
      rhw(c.rhwThroughZero ? -0.6f : 0.2f, 1.0f),
      coordinate(-1.5f, 2.5f), byte(0.0f, 255.0f), fog(-0.2f, 1.2f), specular(0.0f, 300.0f);
  for (int t = 0; t < 60; ++t) {
    float shade[4];
    for (float& s : shade) s = std::floor(byte(random));
    RasterVertex v[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = {position(random), position(random) * kHeight / kWidth, depth(random), rhw(random), coordinate(random),
              coordinate(random), {}, {specular(random), specular(random), specular(random)}, fog(random)};
      for (int i = 0; i < 4; ++i) v[k].colour[i] = shade[i] + (nudged && k == 2 ? 0.01f : 0.0f);
    }
    rasteriser.triangle(v[0], v[1], v[2], v[0]);
  }
  std::vector<std::uint16_t> depths;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) depths.push_back(zbuffer.row(y)[x]);
  return {pixels, depths};
}

}  // namespace

TEST(Device3dSpans, OneColourTexturedPixelsFourAtATimeDrawLikeOneAtATime) {
  const LaneCase cases[] = {
      {"4444 blended, fogged, specular", PixelFormat::ARGB4444, PixelFormat::RGB565, true, true, true, true, kCompareLess, true},
      {"4444 blended into 555", PixelFormat::ARGB4444, PixelFormat::RGB555, true, false, false, true, kCompareLessEqual, true},
      {"4444 blended, no depth writes", PixelFormat::ARGB4444, PixelFormat::RGB565, true, true, false, true, kCompareLess, false},
      {"4444 blended, affine, always", PixelFormat::ARGB4444, PixelFormat::RGB565, true, false, true, false, kCompareAlways, true},
      {"565 opaque, fogged", PixelFormat::RGB565, PixelFormat::RGB565, false, true, false, true, kCompareLess, true},
      {"555 blended", PixelFormat::RGB555, PixelFormat::RGB555, true, false, false, true, kCompareLess, true},
      {"1555 blended, specular", PixelFormat::ARGB1555, PixelFormat::RGB565, true, false, true, true, kCompareLess, true},
      {"palette blended, fogged", PixelFormat::Palette8, PixelFormat::RGB565, true, true, false, true, kCompareLess, true},
      {"4444 nearest, blended, fogged", PixelFormat::ARGB4444, PixelFormat::RGB565, true, true, true, true, kCompareLess, true, false},
      {"palette nearest, keyed, blended", PixelFormat::Palette8, PixelFormat::RGB565, true, false, false, true, kCompareLessEqual, true, false, true},
      {"1555 nearest, keyed, opaque", PixelFormat::ARGB1555, PixelFormat::RGB555, false, true, false, false, kCompareLess, true, false, true},
      {"4444 mostly clear, blended into 555", PixelFormat::ARGB4444, PixelFormat::RGB555, true, false, false, true, kCompareLessEqual, true, true, false, true},
      {"4444 mostly clear, blended, fogged", PixelFormat::ARGB4444, PixelFormat::RGB565, true, true, false, true, kCompareLess, true, true, false, true},
      {"4444 blended, fogged, rhw through 0", PixelFormat::ARGB4444, PixelFormat::RGB565, true, true, false, true, kCompareLess, true, true, false, false, true},
      {"untextured blended, fogged, specular", PixelFormat::RGB565, PixelFormat::RGB565, true, true, true, true, kCompareLess, true, true, false, false, false, true},
      {"untextured blended into 555, no depth writes", PixelFormat::RGB565, PixelFormat::RGB555, true, false, true, true, kCompareLessEqual, false, true, false, false, false, true},
      {"untextured blended, always", PixelFormat::RGB565, PixelFormat::RGB565, true, false, false, false, kCompareAlways, true, true, false, false, false, true},
      {"untextured opaque, fogged", PixelFormat::RGB565, PixelFormat::RGB555, false, true, false, true, kCompareLess, true, true, false, false, false, true},
      // Blend factors of a fixed 0 or 255 beside one of alpha.
      {"4444 by alpha over nothing, fogged", PixelFormat::ARGB4444, PixelFormat::RGB565, true, true, false, true, kCompareLess, true, true, false, false, false, false, 5, 1},
      {"4444 nothing over inverse alpha, specular", PixelFormat::ARGB4444, PixelFormat::RGB555, true, false, true, true, kCompareLess, true, true, false, false, false, false, 1, 6},
      {"565 whole over nothing", PixelFormat::RGB565, PixelFormat::RGB565, true, true, true, true, kCompareLess, true, true, false, false, false, false, 2, 1},
  };
  // The spans in SSE2, in the AVX2 and in the AVX-512 encodings (each where the processor
  // has it, else the one below): the same pixels as one at a time.
  struct Tier {
    const char* name;
    bool avx2, avx512;
  };
  for (const Tier& tier : {Tier{"SSE2", false, false}, Tier{"AVX2", true, false}, Tier{"AVX-512", true, true}}) {
    allowAvx2Spans(tier.avx2);
    allowAvx512Spans(tier.avx512);
    for (const LaneCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + tier.name);
      const auto lanes = drawTextured(c, false);
      const auto single = drawTextured(c, true);
      EXPECT_TRUE(lanes.first == single.first);
      EXPECT_TRUE(lanes.second == single.second);
    }
  }
  allowAvx2Spans(true);
  allowAvx512Spans(true);
}

// A triangle whose specular is 0 at every corner, or whose fog is one value that keeps the
// whole colour (its byte 255), draws as with the specular or the fog off; a fog a little
// lower mixes some fog colour in.
TEST(Device3dSpans, SpecularAndFogThatChangeNothingAreLeftOut) {
  struct Quiet {
    const char* name;
    float specular, fog;
    bool sameAsOff;
  };
  const Quiet cases[] = {
      {"no specular, fog 1", 0.0f, 1.0f, true},
      {"fog 0.999 rounds to a byte of 255", 0.0f, 0.999f, true},
      {"fog 0.997 rounds to 254", 0.0f, 0.997f, false},
      {"a specular of 1", 1.0f, 1.0f, false},
  };
  for (const Quiet& q : cases) {
    SCOPED_TRACE(q.name);
    auto draw = [&](bool on) {
      std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0x1234);
      ZBuffer zbuffer{kWidth, kHeight, true};
      std::shared_ptr<Surface> picture = Surface::create(4, 4, PixelFormat::ARGB4444);
      for (int i = 0; i < 16; ++i) picture->setPixel(i % 4, i / 4, static_cast<std::uint32_t>(i * 0x1111 + 0x0F37) & 0xFFFF);
      ImageView view{reinterpret_cast<std::uint8_t*>(pixels.data()), kWidth * 2, kWidth, kHeight, PixelFormat::RGB565};
      RasterState state;
      state.texture = picture.get();
      state.alphaBlend = true;
      state.specular = state.fog = on;
      state.fogColour = 0x4080C0;
      state.scissor = kov::platform::Rect{0, 0, kWidth, kHeight};
      Rasteriser rasteriser(view, &zbuffer, state);
      const RasterVertex a{2, 3, 0.5f, 1, 0, 0, {200, 180, 160, 255}, {q.specular, q.specular, q.specular}, q.fog};
      RasterVertex b = a, c = a;
      b.x = 60, b.u = 3, b.rhw = 0.5f;
      c.y = 40, c.v = 2, c.rhw = 0.7f;
      rasteriser.triangle(a, b, c, a);
      return pixels;
    };
    EXPECT_EQ(draw(true) == draw(false), q.sameAsOff);
  }
}

// The device keeps each bilinear texture's texels widened between draws: every way of
// changing the texture's pixels or palette must show in the next frame, as a device that
// never saw the old pixels draws it.
TEST(Device3dSpans, BilinearTexturesDrawTheirPixelsAfterEveryChange) {
  struct Change {
    const char* name;
    PixelFormat format;
    void (*apply)(Surface&);
  };
  const Change changes[] = {
      {"setPixel", PixelFormat::ARGB4444, [](Surface& s) { s.setPixel(1, 2, 0x8F20); }},
      {"fill", PixelFormat::RGB565, [](Surface& s) {
         const kov::platform::Rect r{0, 1, 3, 3};
         s.fill(&r, 0x07E0);
       }},
      {"lock", PixelFormat::ARGB1555, [](Surface& s) {
         kov::platform::LockedRect locked;
         ASSERT_EQ(s.lock(nullptr, &locked), kov::platform::SurfaceResult::Ok);
         locked.bits[2] = 0x1F;
         locked.bits[3] = 0x80;
         s.unlock();
       }},
      {"row", PixelFormat::RGB555, [](Surface& s) { s.row(3)[0] = 0x55; }},
      {"palette", PixelFormat::Palette8, [](Surface& s) { s.palette()[5] = 0xFF10E0A0u; }},
      {"blit", PixelFormat::ARGB4444, [](Surface& s) {
         Surface source{2, 2, PixelFormat::ARGB4444};
         source.fill(nullptr, 0xF0F0);
         s.bltFast(1, 1, source, nullptr);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    auto makeTexture = [&] {
      std::shared_ptr<Surface> picture = Surface::create(4, 4, c.format);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture->setPixel(x, y, static_cast<std::uint32_t>(x * 0x1357 + y * 0x2469 + 5) & (c.format == PixelFormat::Palette8 ? 0xFF : 0xFFFF));
      for (int i = 0; i < 256; ++i) picture->palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010305u;
      return picture;
    };
    Surface target{kWidth, kHeight, PixelFormat::RGB565, true};
    Device3D device{enumerateDevices().back(), target};
    std::shared_ptr<Surface> picture = makeTexture();
    Handle handle = 0;
    ASSERT_EQ(device.createTexture(picture, handle), Result::Ok);
    wholeViewport(device);
    const std::vector<std::uint32_t> before = drawQuad(device, target, handle, true);
    c.apply(*picture);
    const std::vector<std::uint32_t> after = drawQuad(device, target, handle, true);

    Surface freshTarget{kWidth, kHeight, PixelFormat::RGB565, true};
    Device3D fresh{enumerateDevices().back(), freshTarget};
    std::shared_ptr<Surface> changed = makeTexture();
    c.apply(*changed);
    Handle freshHandle = 0;
    ASSERT_EQ(fresh.createTexture(changed, freshHandle), Result::Ok);
    EXPECT_NE(before, after);
    wholeViewport(fresh);
    EXPECT_TRUE(after == drawQuad(fresh, freshTarget, freshHandle, true));
  }
}
