// Triangles per second and fill rate of the software 3D device at 640 x 480, for the kinds
// of triangle the object layer draws, small (30-pixel sides) and large (half the screen).
// "flat" is one colour without a depth buffer, "ztested" one colour tested against and
// written to the depth buffer at one depth per triangle (screen-facing sprites, the sky and
// the overlay), "zsloped" the same with depths sloping across the screen as a model's
// faces do. Each kind has two references below: a plain scan-line filler of the same
// triangles from their corners (the measure of the rasteriser's set-up and spans), and the
// fill loops alone, which know the triangles' shape and compute no edge (the floor under any
// filler).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "layer_bench_world.h"
#include "platform/device3d/device.h"
#include "platform/surface.h"
#include "texturewriters/builtin_art.h"

namespace {

using kov::platform::PixelFormat;
using kov::platform::Surface;

enum class Kind { Flat, ZTested, ZSloped, Textured, Keyed, Blended, Fogged, Clouds };

struct Bench {
  Surface target{640, 480, PixelFormat::RGB565, true};
  kov::platform::device3d::ZBuffer zbuffer{640, 480, true};
  kov::platform::device3d::Device3D device{kov::platform::device3d::enumerateDevices().back(), target};
  kov::platform::device3d::Handle viewport = 0;

  explicit Bench(Kind kind) {
    device.attachZBuffer(&zbuffer);
    device.createViewport(viewport);
    device.setViewport(viewport, {0, 0, 640, 480, 320, 320, 1, 1});
    device.setCurrentViewport(viewport);
    device.setRenderState(kov::platform::device3d::RenderState::ZEnable, 1);
    // Every triangle lies in front of the last, so each pixel passes the depth test.
    device.setRenderState(kov::platform::device3d::RenderState::ZFunc, kov::platform::device3d::kCompareAlways);
    if (kind == Kind::Flat) device.setRenderState(kov::platform::device3d::RenderState::ZEnable, 0);
    // The z-tested kinds compare and write each pixel's depth; at equal depths every one passes.
    if (kind == Kind::ZTested || kind == Kind::ZSloped || kind == Kind::Clouds)
      device.setRenderState(kov::platform::device3d::RenderState::ZFunc, kov::platform::device3d::kCompareLessEqual);
    if (kind == Kind::Textured || kind == Kind::Keyed) {
      const PixelFormat format = kind == Kind::Keyed ? PixelFormat::Palette8 : PixelFormat::RGB565;
      std::shared_ptr<Surface> texture = Surface::create(64, 64, format);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texture->setPixel(x, y, static_cast<std::uint32_t>((x ^ y) & 0xFF) * 0x0101u);
      for (int i = 0; i < 256; ++i) texture->palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010203u;
      if (kind == Kind::Keyed) {
        texture->setColorKey(0);
        device.setRenderState(kov::platform::device3d::RenderState::ColourKeyEnable, 1);
      }
      kov::platform::device3d::Handle handle = 0;
      device.createTexture(texture, handle);
      device.setRenderState(kov::platform::device3d::RenderState::TextureHandle, handle);
      device.setRenderState(kov::platform::device3d::RenderState::TexturePerspective, 1);
      device.setRenderState(kov::platform::device3d::RenderState::TextureMag, kov::platform::device3d::kFilterLinear);
    }
    // The cloud rings' kind: a bilinear 4444 texture in perspective, blended by its alpha
    // over what is there, depth-tested and written.
    if (kind == Kind::Clouds) {
      std::shared_ptr<Surface> texture = Surface::create(64, 64, PixelFormat::ARGB4444);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texture->setPixel(x, y, static_cast<std::uint32_t>((x * 7 ^ y * 3) & 0xFF) * 0x01010101u);
      kov::platform::device3d::Handle handle = 0;
      device.createTexture(texture, handle);
      device.setRenderState(kov::platform::device3d::RenderState::TextureHandle, handle);
      device.setRenderState(kov::platform::device3d::RenderState::TexturePerspective, 1);
      device.setRenderState(kov::platform::device3d::RenderState::TextureMag, kov::platform::device3d::kFilterLinear);
    }
    if (kind == Kind::Blended || kind == Kind::Clouds) {
      device.setRenderState(kov::platform::device3d::RenderState::AlphaBlendEnable, 1);
      device.setRenderState(kov::platform::device3d::RenderState::SourceBlend, kov::platform::device3d::kBlendSourceAlpha);
      device.setRenderState(kov::platform::device3d::RenderState::DestinationBlend, kov::platform::device3d::kBlendInverseSourceAlpha);
    }
    if (kind == Kind::Fogged) {
      device.setRenderState(kov::platform::device3d::RenderState::FogEnable, 1);
      device.setRenderState(kov::platform::device3d::RenderState::FogColour, 0xDCDCDC);
    }
  }
};

// The depth of the sloped kind at a screen position: the same at a corner that triangles share.
float slopedDepth(float x, float y) { return 0.3f + 0.4f * x / 640.0f + 0.2f * y / 480.0f; }

// A grid of right triangles with the given side, covering the screen again and again.
std::vector<kov::platform::device3d::TransformedVertex> gridVertices(Kind kind, float side) {
  std::vector<kov::platform::device3d::TransformedVertex> vertices;
  const int across = std::max(1, static_cast<int>(640 / side)), down = std::max(1, static_cast<int>(480 / side));
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const float x = i * side, y = j * side;
      const std::uint32_t colour = 0x80000000u | static_cast<std::uint32_t>((i * 37 + j * 91) & 0xFFFFFF);
      const bool sloped = kind == Kind::ZSloped || kind == Kind::Clouds;
      auto z = [&](float px, float py) { return sloped ? slopedDepth(px, py) : 0.5f; };
      vertices.push_back({x, y, z(x, y), 1.0f, colour, 0x80000000, 0, 0});
      vertices.push_back({x + side, y, z(x + side, y), 0.5f, colour, 0x40000000, 4, 0});
      vertices.push_back({x, y + side, z(x, y + side), 0.8f, colour, 0xFF000000, 0, 4});
    }
  return vertices;
}

void drawTriangles(benchmark::State& state, Kind kind, float side) {
  Bench bench(kind);
  const std::vector<kov::platform::device3d::TransformedVertex> vertices = gridVertices(kind, side);
  const std::int64_t triangles = static_cast<std::int64_t>(vertices.size() / 3);
  const double pixelsPerTriangle = side * side * 0.5;
  for (auto _ : state) {
    bench.device.drawPrimitive(kov::platform::device3d::PrimitiveType::TriangleList, std::span<const kov::platform::device3d::TransformedVertex>(vertices));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * triangles) * pixelsPerTriangle,
                         benchmark::Counter::kIsRate);
}

void registerAll() {
  struct Named {
    const char* name;
    Kind kind;
  };
  for (const Named& n : {Named{"flat", Kind::Flat}, Named{"ztested", Kind::ZTested}, Named{"zsloped", Kind::ZSloped}, Named{"textured", Kind::Textured}, Named{"keyed", Kind::Keyed},
                         Named{"blended", Kind::Blended}, Named{"fogged", Kind::Fogged}, Named{"clouds", Kind::Clouds}}) {
    benchmark::RegisterBenchmark((std::string("Triangles/") + n.name + "/small30").c_str(),
                                 [kind = n.kind](benchmark::State& s) { drawTriangles(s, kind, 30.0f); });
    benchmark::RegisterBenchmark((std::string("Triangles/") + n.name + "/large").c_str(),
                                 [kind = n.kind](benchmark::State& s) { drawTriangles(s, kind, 480.0f); });
  }
}

const int registered = (registerAll(), 0);

}  // namespace

namespace {

// The fill loops alone: the same grid of right triangles filled as plain scan lines of one
// colour into the same 640 x 480 16-bit target (and, for the z-tested figure, with a 16-bit
// depth test and write per pixel; for the sloped one the depth is a 16.16 fixed-point value
// stepped along each row), each row's span known from the grid, with no edge computed.
enum class RefDepth { None, One, Sloped };
void referenceFill(benchmark::State& state, float side, RefDepth depthKind) {
  const bool depth = depthKind != RefDepth::None;
  std::vector<std::uint16_t> target(640 * 480), zbuffer(640 * 480, 0xFFFF);
  const int across = std::max(1, static_cast<int>(640 / side)), down = std::max(1, static_cast<int>(480 / side));
  const int n = static_cast<int>(side);
  // One depth for every pass, as in the z-tested triangles: each pixel passes and is written.
  const std::uint16_t z = 0x8000;
  for (auto _ : state) {
    for (int j = 0; j < down; ++j)
      for (int i = 0; i < across; ++i) {
        const std::uint16_t colour = static_cast<std::uint16_t>(i * 37 + j * 91);
        const int left = i * n, top = j * n;
        // Rows of the right triangle shrink by one pixel per row.
        for (int r = 0; r < n && top + r < 480; ++r) {
          const int width = std::min(n - r, 640 - left);
          std::uint16_t* row = target.data() + (top + r) * 640 + left;
          if (depthKind == RefDepth::Sloped) {
            std::uint16_t* zrow = zbuffer.data() + (top + r) * 640 + left;
            const float fz = slopedDepth(static_cast<float>(left), static_cast<float>(top + r)) * 65535.0f;
            std::uint32_t zf = static_cast<std::uint32_t>(fz * 65536.0f);
            const std::uint32_t dz = static_cast<std::uint32_t>(0.4f / 640.0f * 65535.0f * 65536.0f);
            for (int x = 0; x < width; ++x, zf += dz) {
              const auto zx = static_cast<std::uint16_t>(zf >> 16);
              if (zx <= zrow[x]) {
                zrow[x] = zx;
                row[x] = colour;
              }
            }
          } else if (depth) {
            std::uint16_t* zrow = zbuffer.data() + (top + r) * 640 + left;
            for (int x = 0; x < width; ++x)
              if (z <= zrow[x]) {
                zrow[x] = z;
                row[x] = colour;
              }
          } else {
            for (int x = 0; x < width; ++x) row[x] = colour;
          }
        }
      }
    benchmark::DoNotOptimize(target.data());
    benchmark::DoNotOptimize(zbuffer.data());
    benchmark::ClobberMemory();
  }
  const std::int64_t triangles = static_cast<std::int64_t>(across) * down;
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations() * triangles) * side * side * 0.5,
                                                  benchmark::Counter::kIsRate);
}

void BM_ReferenceFill_small30(benchmark::State& state) { referenceFill(state, 30.0f, RefDepth::None); }
void BM_ReferenceFill_large(benchmark::State& state) { referenceFill(state, 480.0f, RefDepth::None); }
void BM_ReferenceFillZ_small30(benchmark::State& state) { referenceFill(state, 30.0f, RefDepth::One); }
void BM_ReferenceFillZ_large(benchmark::State& state) { referenceFill(state, 480.0f, RefDepth::One); }
void BM_ReferenceFillZSloped_small30(benchmark::State& state) { referenceFill(state, 30.0f, RefDepth::Sloped); }
void BM_ReferenceFillZSloped_large(benchmark::State& state) { referenceFill(state, 480.0f, RefDepth::Sloped); }
BENCHMARK(BM_ReferenceFill_small30);
BENCHMARK(BM_ReferenceFill_large);
BENCHMARK(BM_ReferenceFillZ_small30);
BENCHMARK(BM_ReferenceFillZ_large);
BENCHMARK(BM_ReferenceFillZSloped_small30);
BENCHMARK(BM_ReferenceFillZSloped_large);

}  // namespace

namespace {

using kov::platform::device3d::TransformedVertex;

// A plain scan-line filler of triangles from their three corners, as a first triangle filler
// is written: the corners sorted by y, one slope per edge stepped from row to row in 16.16
// fixed point, the span ends rounded at the pixel centres and a plain loop over each span.
// It draws one colour, with no depth, with a depth test at the first corner's depth, or
// with a depth taken from the corners' plane and stepped along each row in 16.16 fixed
// point. It has no sub-pixel exact fill rule, no clipping but to the screen and no other
// attributes.
class PlainScanlineFiller {
 public:
  template <RefDepth kDepth>
  void triangle(const TransformedVertex* v) {
    const TransformedVertex *a = v, *b = v + 1, *c = v + 2;
    if (b->sy < a->sy) std::swap(a, b);
    if (c->sy < a->sy) std::swap(a, c);
    if (c->sy < b->sy) std::swap(b, c);
    const float height = c->sy - a->sy;
    if (!(height > 0)) return;
    const std::uint32_t word = v[0].colour;
    const auto colour = static_cast<std::uint16_t>((word >> 8 & 0xF800) | (word >> 5 & 0x07E0) | (word >> 3 & 0x001F));
    const auto oneDepth = static_cast<std::uint16_t>(v[0].sz * 65535.0f + 0.5f);
    // The depth plane z = z0 + dzdx (x - x0) + dzdy (y - y0) through the corners.
    float dzdx = 0, dzdy = 0;
    if constexpr (kDepth == RefDepth::Sloped) {
      const float e1x = v[1].sx - v[0].sx, e1y = v[1].sy - v[0].sy, e2x = v[2].sx - v[0].sx, e2y = v[2].sy - v[0].sy;
      const float d1 = v[1].sz - v[0].sz, d2 = v[2].sz - v[0].sz, det = e1x * e2y - e2x * e1y;
      dzdx = (d1 * e2y - d2 * e1y) / det;
      dzdy = (d2 * e1x - d1 * e2x) / det;
    }
    const float longSlope = (c->sx - a->sx) / height;
    const bool longOnLeft = a->sx + longSlope * (b->sy - a->sy) < b->sx;
    // The rows above the middle corner, then those below it.
    auto half = [&](const TransformedVertex* from, const TransformedVertex* to) {
      const int top = std::max(0, firstCentre(from->sy)), bottom = std::min(480, firstCentre(to->sy));
      if (top >= bottom) return;
      const float slope = (to->sx - from->sx) / (to->sy - from->sy), centre = static_cast<float>(top) + 0.5f;
      const float xShort = from->sx + slope * (centre - from->sy), xLong = a->sx + longSlope * (centre - a->sy);
      // The ends in 16.16 fixed point from the first row's centre on.
      std::int32_t xl = fixed(longOnLeft ? xLong : xShort), xr = fixed(longOnLeft ? xShort : xLong);
      const std::int32_t dxl = fixed(longOnLeft ? longSlope : slope), dxr = fixed(longOnLeft ? slope : longSlope);
      for (int y = top; y < bottom; ++y, xl += dxl, xr += dxr) {
        // The first pixel whose centre lies at or past an end: ceil(x - 0.5).
        const int left = std::max(0, (xl + 0x7FFF) >> 16), right = std::min(640, (xr + 0x7FFF) >> 16);
        std::uint16_t* row = _target.data() + y * 640;
        std::uint16_t* zrow = _zbuffer.data() + y * 640;
        if constexpr (kDepth == RefDepth::None) {
          for (int x = left; x < right; ++x) row[x] = colour;
        } else if constexpr (kDepth == RefDepth::One) {
          for (int x = left; x < right; ++x)
            if (oneDepth <= zrow[x]) {
              zrow[x] = oneDepth;
              row[x] = colour;
            }
        } else {
          // The depths of this benchmark are positive, as the conversion to fixed point needs.
          const float z = v[0].sz + dzdx * (static_cast<float>(left) + 0.5f - v[0].sx) +
                          dzdy * (static_cast<float>(y) + 0.5f - v[0].sy);
          std::uint32_t zf = static_cast<std::uint32_t>(z * 65535.0f * 65536.0f);
          const auto dz = static_cast<std::uint32_t>(dzdx * 65535.0f * 65536.0f);
          for (int x = left; x < right; ++x, zf += dz) {
            const auto zx = static_cast<std::uint16_t>(zf >> 16);
            if (zx <= zrow[x]) {
              zrow[x] = zx;
              row[x] = colour;
            }
          }
        }
      }
    };
    half(a, b);
    half(b, c);
  }

  void clobber() {
    benchmark::DoNotOptimize(_target.data());
    benchmark::DoNotOptimize(_zbuffer.data());
    benchmark::ClobberMemory();
  }

 private:
  static int floorInt(float f) {
    const int whole = static_cast<int>(f);
    return static_cast<float>(whole) > f ? whole - 1 : whole;
  }
  // The first pixel whose centre lies at or past f: ceil(f - 0.5).
  static int firstCentre(float f) { return -floorInt(0.5f - f); }
  static std::int32_t fixed(float f) { return static_cast<std::int32_t>(std::lround(f * 65536.0f)); }

  std::vector<std::uint16_t> _target = std::vector<std::uint16_t>(640 * 480);
  std::vector<std::uint16_t> _zbuffer = std::vector<std::uint16_t>(640 * 480, 0xFFFF);
};

template <RefDepth kDepth>
void referenceScanline(benchmark::State& state, float side) {
  const Kind kind = kDepth == RefDepth::None ? Kind::Flat : kDepth == RefDepth::One ? Kind::ZTested : Kind::ZSloped;
  const std::vector<TransformedVertex> vertices = gridVertices(kind, side);
  PlainScanlineFiller filler;
  for (auto _ : state) {
    for (std::size_t i = 0; i + 3 <= vertices.size(); i += 3) filler.triangle<kDepth>(vertices.data() + i);
    filler.clobber();
  }
  const std::int64_t triangles = static_cast<std::int64_t>(vertices.size() / 3);
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations() * triangles) * side * side * 0.5,
                                                  benchmark::Counter::kIsRate);
}

void BM_ReferenceScanline_small30(benchmark::State& state) { referenceScanline<RefDepth::None>(state, 30.0f); }
void BM_ReferenceScanline_large(benchmark::State& state) { referenceScanline<RefDepth::None>(state, 480.0f); }
void BM_ReferenceScanlineZ_small30(benchmark::State& state) { referenceScanline<RefDepth::One>(state, 30.0f); }
void BM_ReferenceScanlineZ_large(benchmark::State& state) { referenceScanline<RefDepth::One>(state, 480.0f); }
void BM_ReferenceScanlineZSloped_small30(benchmark::State& state) { referenceScanline<RefDepth::Sloped>(state, 30.0f); }
void BM_ReferenceScanlineZSloped_large(benchmark::State& state) { referenceScanline<RefDepth::Sloped>(state, 480.0f); }
BENCHMARK(BM_ReferenceScanline_small30);
BENCHMARK(BM_ReferenceScanline_large);
BENCHMARK(BM_ReferenceScanlineZ_small30);
BENCHMARK(BM_ReferenceScanlineZ_large);
BENCHMARK(BM_ReferenceScanlineZSloped_small30);
BENCHMARK(BM_ReferenceScanlineZSloped_large);

}  // namespace

namespace {

// A plain loop of the clouds kind over the same large triangle, as a first textured filler
// is written: for each pixel its rhw, u and v from the corners' planes, the perspective
// divide, the four 4444 texels unpacked and weighed in float, the depth test and write, and
// the blend by the texel's alpha into the 565 pixel. No fill rule, no wrap of negative
// coordinates, no fog.
void BM_ReferenceBilinearBlend_large(benchmark::State& state) {
  constexpr int kSide = 480, kTexture = 64;
  std::vector<std::uint16_t> target(640 * 480, 0x4208), zbuffer(640 * 480, 0xFFFF), texels(kTexture * kTexture);
  for (int y = 0; y < kTexture; ++y)
    for (int x = 0; x < kTexture; ++x) {
      const auto byte = static_cast<std::uint32_t>((x * 7 ^ y * 3) & 0xFF);
      texels[static_cast<std::size_t>(y * kTexture + x)] = static_cast<std::uint16_t>((byte >> 4) * 0x1111u);
    }
  // The corners of the clouds kind's triangle: (x, y, rhw, u, v).
  const float rhw0 = 1.0f, rhwX = (0.5f - 1.0f) / kSide, rhwY = (0.8f - 1.0f) / kSide;
  const float uX = 4.0f * 0.5f / kSide, vY = 4.0f * 0.8f / kSide;
  auto channel = [](std::uint16_t t, int shift) { return static_cast<float>((t >> shift & 0xF) * 17); };
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) {
      std::uint16_t* row = target.data() + y * 640;
      std::uint16_t* zrow = zbuffer.data() + y * 640;
      for (int x = 0; x < kSide - y; ++x) {
        const auto depth = static_cast<std::uint16_t>(slopedDepth(float(x), float(y)) * 65535.0f);
        if (depth > zrow[x]) continue;
        zrow[x] = depth;
        const float rhw = rhw0 + rhwX * float(x) + rhwY * float(y);
        const float u = (uX * float(x)) / rhw * kTexture - 0.5f, v = (vY * float(y)) / rhw * kTexture - 0.5f;
        const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
        const float fx = u - float(x0), fy = v - float(y0);
        auto at = [&](int tx, int ty) { return texels[static_cast<std::size_t>((ty & 63) * kTexture + (tx & 63))]; };
        const std::uint16_t t00 = at(x0, y0), t10 = at(x0 + 1, y0), t01 = at(x0, y0 + 1), t11 = at(x0 + 1, y0 + 1);
        float c[4];
        for (int k = 0; k < 4; ++k) {
          const float top = channel(t00, 4 * k) * (1 - fx) + channel(t10, 4 * k) * fx;
          const float bottom = channel(t01, 4 * k) * (1 - fx) + channel(t11, 4 * k) * fx;
          c[k] = top * (1 - fy) + bottom * fy;
        }
        const float a = c[3] / 255.0f;
        const std::uint16_t under = row[x];
        const float r = c[2] * a + float((under >> 11) << 3) * (1 - a), g = c[1] * a + float((under >> 5 & 0x3F) << 2) * (1 - a),
                    b = c[0] * a + float((under & 0x1F) << 3) * (1 - a);
        row[x] = static_cast<std::uint16_t>((static_cast<int>(r) >> 3) << 11 | (static_cast<int>(g) >> 2) << 5 |
                                            static_cast<int>(b) >> 3);
      }
    }
    // Each pass starts from the same depths, as the triangles do at equal depths.
    std::fill(zbuffer.begin(), zbuffer.end(), 0xFFFF);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide * 0.5, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceBilinearBlend_large);

// The cloud rings of the object layer at 640 x 480 as the flight draws them (bilinear,
// fogged, specular on), seen level from 1000 m with the layer at 3000 m over the cleared
// view; beside the same frame with the clouds off (the clear alone).
struct CloudSky : LayerBenchWorld {
  explicit CloudSky(bool clouds) : LayerBenchWorld("kov_cloud_bench") {
    for (const auto& file : texturewriters::cloudTextureFiles(256)) write(file.name, file.bytes);
    ObjectsLayerSettings s = sharedSettings();
    s.setWord(ObjectsLayerSettings::kTextureFiltering, 1);
    s.setWord(ObjectsLayerSettings::kSpecular, 1);
    s.setWord(ObjectsLayerSettings::kFogOn, 1);
    s.setWord(ObjectsLayerSettings::kCloudsOn, clouds ? 1 : 0);
    s.setFloatWord(ObjectsLayerSettings::kFogDistance, 20000.0f);
    s.setFloatWord(ObjectsLayerSettings::kFogValue, 0.6f);
    start(s);
    layer.SetCloudFiles(nullptr, "Cloud256.pal", 251);
    layer.ClearMission();
  }
  void frame() {
    deviceState().frameStep = 0.0f;  // the same frame every time
    layer.SetCamera(0, 0, 1000, 0, 0, 0);
    layer.BuildDisplayList(0, nullptr, 0, nullptr, 0, 0, 0);
    layer.ClearViewport();
    layer.DrawObjects(0, 1);
  }
};

void cloudFrame(benchmark::State& state, bool clouds) {
  CloudSky sky(clouds);
  for (auto _ : state) sky.frame();
}
void BM_CloudRings(benchmark::State& state) { cloudFrame(state, true); }
void BM_CloudRingsOff(benchmark::State& state) { cloudFrame(state, false); }
BENCHMARK(BM_CloudRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudRingsOff)->Unit(benchmark::kMillisecond);

}  // namespace
