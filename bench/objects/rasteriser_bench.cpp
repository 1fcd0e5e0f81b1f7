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

enum class Kind { Flat, Textured, Keyed, Blended, Fogged };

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
  for (const Named& n : {Named{"flat", Kind::Flat}, Named{"textured", Kind::Textured}, Named{"keyed", Kind::Keyed},
                         Named{"blended", Kind::Blended}, Named{"fogged", Kind::Fogged}}) {
    benchmark::RegisterBenchmark((std::string("Triangles/") + n.name + "/small30").c_str(),
                                 [kind = n.kind](benchmark::State& s) { drawTriangles(s, kind, 30.0f); });
    benchmark::RegisterBenchmark((std::string("Triangles/") + n.name + "/large").c_str(),
                                 [kind = n.kind](benchmark::State& s) { drawTriangles(s, kind, 480.0f); });
  }
}

const int registered = (registerAll(), 0);

}  // namespace
