// Whole frames of the software 3D device under every kind of render state, each held to
// the hash of the frame the device drew when the table was made: a change of the pixel
// engine that moves a single pixel of any of them shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/device3d/device.h"

namespace {

using namespace kov::platform::device3d;
using kov::platform::PixelFormat;
using kov::platform::Surface;

constexpr int kWidth = 96, kHeight = 80;

struct FrameSetup {
  const char* name;
  bool gouraud;
  std::uint32_t zFunc;  // 0: no depth test
  int texture;          // 0 none, 1 RGB565, 2 keyed palette, 3 ARGB4444
  bool linear;
  bool blend;
  bool fog;
  bool specular;
  bool perspective;
  bool oneDepth;  // each triangle at one depth, as screen-facing sprites are
  std::uint64_t hash;
};

std::uint64_t fnv(const Surface& target, ZBuffer& z) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint32_t v) {
    for (int i = 0; i < 2; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      mix(target.pixel(x, y));
      mix(z.row(y)[x]);
    }
  return h;
}

std::uint64_t drawFrame(const FrameSetup& s) {
  Surface target{kWidth, kHeight, PixelFormat::RGB565, true};
  ZBuffer zbuffer{kWidth, kHeight, true};
  Device3D device{enumerateDevices().back(), target};
  Handle viewport = 0;
  device.attachZBuffer(&zbuffer);
  device.createViewport(viewport);
  device.setViewport(viewport, {0, 0, kWidth, kHeight, kWidth / 2.0f, kHeight / 2.0f, 1, 1});
  device.setCurrentViewport(viewport);
  device.clear(viewport, kClearTarget | kClearZBuffer);
  device.setRenderState(RenderState::ShadeMode, s.gouraud ? kShadeGouraud : kShadeFlat);
  device.setRenderState(RenderState::ZEnable, s.zFunc != 0);
  if (s.zFunc) device.setRenderState(RenderState::ZFunc, s.zFunc);
  device.setRenderState(RenderState::TexturePerspective, s.perspective);
  if (s.texture) {
    const PixelFormat format = s.texture == 1   ? PixelFormat::RGB565
                               : s.texture == 2 ? PixelFormat::Palette8
                                                : PixelFormat::ARGB4444;
    std::shared_ptr<Surface> picture = Surface::create(16, 8, format);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) picture->setPixel(x, y, static_cast<std::uint32_t>((x * 2897 + y * 7901) ^ (x << 9)) & 0xFFFF);
    if (s.texture == 2) {
      for (int x = 0; x < 16; ++x) picture->setPixel(x, (x * 3) % 8, 0);
      for (int i = 0; i < 256; ++i) picture->palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x3B1F27u);
      picture->setColorKey(0);
      device.setRenderState(RenderState::ColourKeyEnable, 1);
    }
    Handle handle = 0;
    device.createTexture(picture, handle);
    device.setRenderState(RenderState::TextureHandle, handle);
    device.setRenderState(RenderState::TextureMag, s.linear ? kFilterLinear : kFilterNearest);
    device.setRenderState(RenderState::TextureMin, s.linear ? kFilterLinear : kFilterNearest);
  }
  if (s.blend) {
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SourceBlend, kBlendSourceAlpha);
    device.setRenderState(RenderState::DestinationBlend, kBlendInverseSourceAlpha);
  }
  if (s.fog) {
    device.setRenderState(RenderState::FogEnable, 1);
    device.setRenderState(RenderState::FogColour, 0x4080C0);
  }
  device.setRenderState(RenderState::SpecularEnable, s.specular);

  // Triangles of every size and slant, some reaching past the target, in a fixed draw.
  std::mt19937 random(20261217);
  std::uniform_real_distribution<float> position(-20.0f, 116.0f), depth(0.05f, 0.95f), rhw(0.2f, 1.0f),
      texture(-1.5f, 2.5f);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFFFFu);
  std::vector<TransformedVertex> vertices;
  for (int t = 0; t < 60; ++t) {
    const float size = t < 30 ? 8.0f : 60.0f;
    const float cx = position(random), cy = position(random) * kHeight / kWidth;
    // The draws of the other setups stay as they were: one more for a one-depth triangle,
    // from four depths so that overlapping triangles meet at equal depths too.
    const float triangleDepth = s.oneDepth ? 0.1f + 0.2f * static_cast<float>(static_cast<int>(depth(random) * 4.0f)) : 0.0f;
    auto depthOf = [&](float drawn) { return s.oneDepth ? triangleDepth : drawn; };
    for (int k = 0; k < 3; ++k) {
      std::uniform_real_distribution<float> offset(-size, size);
      vertices.push_back({cx + offset(random), cy + offset(random), depthOf(depth(random)), rhw(random), colour(random),
                          colour(random), texture(random), texture(random)});
    }
  }
  device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(vertices));
  return fnv(target, zbuffer);
}

TEST(Device3dFrames, EveryRenderStateDrawsTheSamePixelsAsBefore) {
  const FrameSetup setups[] = {
      {"flat", false, 0, 0, false, false, false, false, true, false, 0xc9f7d72236d66ba4ull},
      {"flat z less", false, kCompareLess, 0, false, false, false, false, true, false, 0xaf5aa2b126388d6bull},
      {"gouraud z less-equal", true, kCompareLessEqual, 0, false, false, false, false, true, false, 0x4d04127cda2422e2ull},
      {"gouraud z always", true, kCompareAlways, 0, false, false, false, false, true, false, 0x8353868be2c7d414ull},
      {"gouraud blended", true, kCompareLess, 0, false, true, false, false, true, false, 0x8fae5c435856a792ull},
      {"textured nearest", true, kCompareLess, 1, false, false, false, false, true, false, 0xeefad301a98479ecull},
      {"textured bilinear", true, kCompareLess, 1, true, false, false, false, true, false, 0xdec91a716320e8ebull},
      {"textured affine", false, kCompareLess, 1, true, false, false, false, false, false, 0x48149765c6fb2d6dull},
      {"keyed palette", true, kCompareLess, 2, true, false, false, false, true, false, 0xf6494356e0a66646ull},
      {"alpha texture blended", true, kCompareLess, 3, true, true, false, false, true, false, 0xf33cd02ecbb62496ull},
      {"fogged specular", true, kCompareLess, 0, false, false, true, true, true, false, 0xb2be8a7ec717c07bull},
      {"everything", true, kCompareLessEqual, 3, true, true, true, true, true, false, 0xa0c57f68bd76ce71ull},
      {"flat z never", false, kCompareNever, 1, false, false, false, false, true, false, 0xc81b59664b8faf83ull},
      {"one depth z less", false, kCompareLess, 0, false, false, false, false, true, true, 0x71eebf7fd70cc00bull},
      {"one depth z less-equal", false, kCompareLessEqual, 0, false, false, false, false, true, true, 0xf9f5e35c434f688bull},
      {"one depth z always", false, kCompareAlways, 0, false, false, false, false, true, true, 0x2e98b5cc44b0ecfbull},
      {"one depth gouraud", true, kCompareLess, 0, false, false, false, false, true, true, 0x83de7e80d705e018ull},
  };
  for (const FrameSetup& s : setups) {
    EXPECT_EQ(drawFrame(s), s.hash) << s.name;
  }
}

}  // namespace
