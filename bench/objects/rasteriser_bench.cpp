// Triangles per second and fill rate of the software 3D device at 640 x 480, for the kinds
// of triangle the object layer draws, small (30-pixel sides) and large (half the screen).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/device3d/device.h"
#include "platform/surface.h"

namespace {

using kov::platform::PixelFormat;
using kov::platform::Surface;

enum class Kind { Flat, ZTested, Textured, Keyed, Blended, Fogged };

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
    // The z-tested kind compares and writes each pixel's depth; at equal depths every one passes.
    if (kind == Kind::ZTested)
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
    if (kind == Kind::Blended) {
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

void drawTriangles(benchmark::State& state, Kind kind, float side) {
  Bench bench(kind);
  // A grid of right triangles with the given side, covering the screen again and again.
  std::vector<kov::platform::device3d::TransformedVertex> vertices;
  const int across = std::max(1, static_cast<int>(640 / side)), down = std::max(1, static_cast<int>(480 / side));
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const float x = i * side, y = j * side;
      const std::uint32_t colour = 0x80000000u | static_cast<std::uint32_t>((i * 37 + j * 91) & 0xFFFFFF);
      vertices.push_back({x, y, 0.5f, 1.0f, colour, 0x80000000, 0, 0});
      vertices.push_back({x + side, y, 0.5f, 0.5f, colour, 0x40000000, 4, 0});
      vertices.push_back({x, y + side, 0.5f, 0.8f, colour, 0xFF000000, 0, 4});
    }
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
  for (const Named& n : {Named{"flat", Kind::Flat}, Named{"ztested", Kind::ZTested}, Named{"textured", Kind::Textured}, Named{"keyed", Kind::Keyed},
                         Named{"blended", Kind::Blended}, Named{"fogged", Kind::Fogged}}) {
    benchmark::RegisterBenchmark((std::string("Triangles/") + n.name + "/small30").c_str(),
                                 [kind = n.kind](benchmark::State& s) { drawTriangles(s, kind, 30.0f); });
    benchmark::RegisterBenchmark((std::string("Triangles/") + n.name + "/large").c_str(),
                                 [kind = n.kind](benchmark::State& s) { drawTriangles(s, kind, 480.0f); });
  }
}

const int registered = (registerAll(), 0);

}  // namespace

namespace {

// The least a triangle filler can do: the same grid of right triangles filled as plain
// scan lines of one colour into the same 640 x 480 16-bit target (and, for the z-tested
// figure, with a 16-bit depth test and write per pixel), with no attributes at all.
void referenceFill(benchmark::State& state, float side, bool depth) {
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
          if (depth) {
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

void BM_ReferenceFill_small30(benchmark::State& state) { referenceFill(state, 30.0f, false); }
void BM_ReferenceFill_large(benchmark::State& state) { referenceFill(state, 480.0f, false); }
void BM_ReferenceFillZ_small30(benchmark::State& state) { referenceFill(state, 30.0f, true); }
void BM_ReferenceFillZ_large(benchmark::State& state) { referenceFill(state, 480.0f, true); }
BENCHMARK(BM_ReferenceFill_small30);
BENCHMARK(BM_ReferenceFill_large);
BENCHMARK(BM_ReferenceFillZ_small30);
BENCHMARK(BM_ReferenceFillZ_large);

}  // namespace
