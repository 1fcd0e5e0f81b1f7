// Golden pixels of the software 3D device on a 32 x 32 target.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/device3d/device.h"

namespace {

using namespace kov::platform::device3d;
using kov::platform::PixelFormat;
using kov::platform::Surface;

constexpr int kSide = 32;

// A 32 x 32 target, its depth buffer and a device drawing into them, set up alike for each test.
// Member order matters: the device is built on the target, and being declared after both buffers
// it is destroyed before them.
struct Scene {
  kov::platform::Surface target{kSide, kSide, kov::platform::PixelFormat::RGB565, true};
  ZBuffer zbuffer{kSide, kSide, true};
  Device3D device{enumerateDevices().back(), target};
  Handle viewport = 0;

  Scene() {
    device.attachZBuffer(&zbuffer);
    device.createViewport(viewport);
    // Scales of 16 put x = -1 at column 0 and x = 1 at column 32; y = 1 is the top row because
    // screen y grows downwards.
    device.setViewport(viewport, {0, 0, kSide, kSide, kSide / 2.0f, kSide / 2.0f, 1, 1});
    device.setCurrentViewport(viewport);
    device.clear(viewport, kClearTarget | kClearZBuffer);
    device.setRenderState(RenderState::ZEnable, 1);
  }

  // Makes a w x h texture from texels given row by row; the vector must hold w * h of them, as it
  // is indexed unchecked. For Palette8 they are palette indices, and key is an index too. The
  // handle returned belongs to this scene's device.
  Handle texture(int w, int h, PixelFormat format, const std::vector<std::uint16_t>& texels,
                 std::optional<std::uint32_t> key = {}, const std::array<std::uint32_t, 256>* palette = nullptr) {
    std::shared_ptr<Surface> picture = Surface::create(w, h, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) picture->setPixel(x, y, texels[y * w + x]);
    if (palette) picture->palette() = *palette;
    if (key) picture->setColorKey(*key);
    Handle handle = 0;
    // EXPECT, because ASSERT returns from the function and cannot be used in one that returns a
    // value.
    EXPECT_EQ(device.createTexture(picture, handle), Result::Ok);
    return handle;
  }

  // A screen rectangle as a fan of two pre-transformed triangles.
  Result quad(float x0, float y0, float x1, float y1, float z, std::uint32_t colour,
              std::uint32_t specular = 0xFF000000, float rhwLeft = 1, float rhwRight = 1) {
    // Texture coordinates run from 0 to 1 across and down the rectangle. Unequal rhw values (1 /
    // w) on the two sides make it recede: 1 and 0.25 put the right edge four times as far away.
    const TransformedVertex v[4] = {{x0, y0, z, rhwLeft, colour, specular, 0, 0},
                                    {x1, y0, z, rhwRight, colour, specular, 1, 0},
                                    {x1, y1, z, rhwRight, colour, specular, 1, 1},
                                    {x0, y1, z, rhwLeft, colour, specular, 0, 1}};
    return device.drawPrimitive(PrimitiveType::TriangleFan, std::span<const TransformedVertex>(v));
  }
};

// Packs the expected colour the way the target stores it, so a probe compares 5-6-5 codes rather
// than 8-bit levels: 120 and 123 give the same pixel.
std::uint16_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return packPixel(PixelFormat::RGB565, makeColour(255, r, g, b));
}

struct Probe {
  int x, y;
  std::uint16_t pixel;
};

struct Case {
  std::string name;
  std::function<void(Scene&)> draw;
  std::vector<Probe> probes;
};

const std::uint16_t kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255), kBlack = 0;

std::vector<Case> goldenCases() {
  std::vector<Case> cases;
  // Pixels are sampled at their centres. For (15, 15) the centre sums to 31, inside the diagonal x
  // + y = 32; for (16, 15) and (31, 0) it lies exactly on it, and such a right-hand edge does not
  // own its pixels. Flat shading takes the first corner's colour, red.
  cases.push_back({"flat triangle, top-left rule on the diagonal",
                   [](Scene& s) {
                     s.device.setRenderState(RenderState::ShadeMode, kShadeFlat);
                     const TransformedVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                                     {32, 0, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                                                     {0, 32, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
                     s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(v));
                   },
                   {{0, 0, kRed}, {15, 15, kRed}, {16, 15, kBlack}, {0, 31, kBlack}, {31, 0, kBlack}, {30, 0, kRed}}});
  cases.push_back({"Gouraud ramp from black to white",
                   [](Scene& s) {
                     // No shade mode is set: the ramp depends on Gouraud being the default.
                     const TransformedVertex v[4] = {{0, 0, 0.5f, 1, 0xFF000000, 0, 0, 0},
                                                     {32, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                                     {32, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                                     {0, 32, 0.5f, 1, 0xFF000000, 0, 0, 0}};
                     s.device.drawPrimitive(PrimitiveType::TriangleFan, std::span<const TransformedVertex>(v));
                   },
                   // 255 x (x + 0.5) / 32, rounded: 4, 124, 251
                   {{0, 5, rgb(4, 4, 4)}, {15, 20, rgb(124, 124, 124)}, {31, 31, rgb(251, 251, 251)}}});
  // A two-texel texture over a quad whose right edge is four times as far: the perspective
  // boundary u = 0.5 lies at x = 25.6, the affine one at x = 16.
  auto receding = [](bool perspective) {
    return [perspective](Scene& s) {
      const Handle t = s.texture(2, 1, PixelFormat::RGB565, {rgb(255, 0, 0), rgb(0, 0, 255)});
      s.device.setRenderState(RenderState::TextureHandle, t);
      s.device.setRenderState(RenderState::TexturePerspective, perspective ? 1 : 0);
      // At fraction t across, u = 0.25t / (1 - 0.75t). Setting u = 0.5 gives t = 0.8, hence 25.6:
      // the centre 25.5 of column 25 is still red and 26.5 is blue. Without perspective u = t, and
      // the colours meet between columns 15 and 16.
      s.quad(0, 0, 32, 32, 0.5f, 0xFFFFFFFF, 0xFF000000, 1.0f, 0.25f);
    };
  };
  cases.push_back({"textured with perspective", receding(true),
                   {{16, 8, kRed}, {25, 8, kRed}, {26, 8, kBlue}, {31, 30, kBlue}}});
  cases.push_back({"textured without perspective", receding(false), {{15, 8, kRed}, {16, 8, kBlue}}});
  cases.push_back({"bilinear filter blends neighbouring texels",
                   [](Scene& s) {
                     const Handle t = s.texture(2, 1, PixelFormat::RGB565, {rgb(0, 0, 0), rgb(255, 255, 255)});
                     s.device.setRenderState(RenderState::TextureHandle, t);
                     s.device.setRenderState(RenderState::TextureMag, kFilterLinear);
                     // Column 8 has u = 8.5 / 32 = 0.265625, a white weight of 0.03125 or 8 / 256,
                     // hence 8. Column 16 has weight 136 / 256, hence 135. Column 0 lies left of
                     // the first texel centre and wraps to the white one with weight 120 / 256,
                     // about 120, which packs like 123.
                     s.quad(0, 0, 32, 32, 0.5f, 0xFFFFFFFF);
                   },
                   // Between the texel centres u = 0.25 and 0.75 the weight of the white one
                   // is (u - 0.25) x 2 in 1/256 steps; wrapping blends the outer columns.
                   {{8, 0, rgb(8, 8, 8)}, {16, 0, rgb(135, 135, 135)}, {23, 0, rgb(247, 247, 247)},
                    {0, 0, rgb(123, 123, 123)}}});
  cases.push_back({"colour-keyed palette texture",
                   [](Scene& s) {
                     std::array<std::uint32_t, 256> palette{};
                     palette[0] = 0xFF00FFFF;
                     palette[1] = 0xFFFF0000;
                     const Handle t = s.texture(2, 1, PixelFormat::Palette8, {0, 1}, 0u, &palette);
                     // Green beneath tells a keyed pixel from one that was drawn black.
                     s.target.fill(nullptr, kGreen);
                     s.device.setRenderState(RenderState::ColourKeyEnable, 1);
                     s.device.setRenderState(RenderState::TextureHandle, t);
                     s.quad(0, 0, 32, 32, 0.5f, 0xFFFFFFFF);
                   },
                   {{3, 3, kGreen}, {15, 31, kGreen}, {16, 0, kRed}, {31, 31, kRed}}});
  cases.push_back({"alpha-blended over white",
                   [](Scene& s) {
                     s.target.fill(nullptr, 0xFFFF);
                     s.device.setRenderState(RenderState::AlphaBlendEnable, 1);
                     s.device.setRenderState(RenderState::SourceBlend, kBlendSourceAlpha);
                     s.device.setRenderState(RenderState::DestinationBlend, kBlendInverseSourceAlpha);
                     // Black at alpha 128 leaves the white below with 255 - 128 = 127.
                     s.quad(0, 0, 16, 32, 0.5f, 0x80000000);
                   },
                   {{0, 0, rgb(127, 127, 127)}, {15, 31, rgb(127, 127, 127)}, {16, 0, 0xFFFF}}});
  cases.push_back({"fog from the specular alpha",
                   [](Scene& s) {
                     s.device.setRenderState(RenderState::FogEnable, 1);
                     s.device.setRenderState(RenderState::FogColour, 0x0000FF);
                     // The specular alpha says how much of the pixel's own colour stays: 128 keeps
                     // 128 in red and green while the blue fog fills blue up to 255. Alpha 0 is
                     // all fog.
                     s.quad(0, 0, 16, 32, 0.5f, 0xFFFFFFFF, 0x80000000);
                     s.quad(16, 0, 32, 32, 0.5f, 0xFFFFFFFF, 0x00000000);
                   },
                   {{0, 0, rgb(128, 128, 255)}, {31, 31, kBlue}}});
  cases.push_back({"specular added only while enabled",
                   [](Scene& s) {
                     // Drawn while specular is still off, so its green 0xC0 must not show. The
                     // second quad adds channel by channel to (64, 192, 255).
                     s.quad(0, 0, 16, 32, 0.5f, 0xFF400000, 0xFF00C000);
                     s.device.setRenderState(RenderState::SpecularEnable, 1);
                     s.quad(16, 0, 32, 32, 0.5f, 0xFF400000, 0xFF00C0FF);
                   },
                   {{2, 2, rgb(64, 0, 0)}, {20, 4, rgb(64, 192, 255)}}});
  cases.push_back({"Z test LESS with and without Z writes",
                   [](Scene& s) {
                     s.quad(0, 0, 32, 32, 0.5f, 0xFFFF0000);
                     s.quad(0, 0, 16, 32, 0.7f, 0xFF00FF00);   // behind: hidden
                     s.quad(16, 0, 32, 16, 0.5f, 0xFF00FF00);  // equal depth: LESS fails
                     // With writes off the white passes at 0.3 but the buffer keeps 0.5. That is
                     // why the blue at 0.4 passes afterwards; had 0.3 been stored, (28, 20) would
                     // stay white.
                     s.device.setRenderState(RenderState::ZWriteEnable, 0);
                     s.quad(16, 16, 32, 32, 0.3f, 0xFFFFFFFF);  // in front, leaves no depth
                     s.device.setRenderState(RenderState::ZWriteEnable, 1);
                     s.quad(24, 16, 32, 32, 0.4f, 0xFF0000FF);  // behind the white, in front of the red
                   },
                   {{2, 2, kRed}, {20, 4, kRed}, {18, 20, 0xFFFF}, {28, 20, kBlue}}});
  cases.push_back({"clipped at the near plane",
                   [](Scene& s) {
                     // w = view z, near plane at 1: one corner lies behind the eye.
                     Matrix4 projection = Matrix4::zero();
                     projection.m[0][0] = 1;
                     projection.m[1][1] = 1;
                     // Depth is 100 / 99 x (1 - 1 / z), 0 at the near plane z = 1 and 1 at z =
                     // 100.
                     projection.m[2][2] = 100.0f / 99.0f;
                     projection.m[2][3] = 1;
                     projection.m[3][2] = -100.0f / 99.0f;
                     s.device.setTransform(TransformKind::Projection, projection);
                     // All corners lie on the floor y = -1. At z = 5 that is -0.2 after division,
                     // row 16 + 0.2 x 16 = 19.2. The third corner has negative w, so dividing
                     // before the cut at z = 1 would throw it above the horizon; the cut itself
                     // lands at row 32.
                     const LitVertex v[3] = {{-2, -1, 5, 0xFF00FF00, 0xFF000000, 0, 0},
                                             {2, -1, 5, 0xFF00FF00, 0xFF000000, 0, 0},
                                             {0, -1, -5, 0xFF00FF00, 0xFF000000, 0, 0}};
                     s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(v));
                   },
                   // The ground meets the far edge at row 19.2; above it nothing may show.
                   {{16, 25, kGreen}, {16, 20, kGreen}, {16, 18, kBlack}, {16, 13, kBlack}, {2, 31, kGreen}}});
  cases.push_back({"lit vertices: diffuse from the light, no light from behind",
                   [](Scene& s) {
                     Handle light = 0, material = 0;
                     s.device.createLight(light);
                     LightData data;
                     // Half the light on a red material facing it gives 0.5 x 255, which becomes
                     // 128. The light travels along +z, so a normal of -z faces it and one of +z
                     // gets nothing.
                     data.colour = {0.5f, 0.5f, 0.5f, 1};
                     data.direction = {0, 0, 1};
                     s.device.setLight(light, data);
                     s.device.addLight(s.viewport, light);
                     s.device.createMaterial(material);
                     MaterialData m;
                     m.diffuse = {1, 0, 0, 1};
                     s.device.setMaterial(material, m);
                     s.device.setLightState(LightState::Material, material);
                     const Vertex front[3] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0}, {0, 1, 0.5f, 0, 0, -1, 0, 0},
                                              {-1, -1, 0.5f, 0, 0, -1, 0, 0}};
                     const Vertex back[3] = {{0, 1, 0.5f, 0, 0, 1, 0, 0}, {1, 1, 0.5f, 0, 0, 1, 0, 0},
                                             {1, -1, 0.5f, 0, 0, 1, 0, 0}};
                     // Blue beneath tells an unlit triangle, drawn black, from a place where
                     // nothing was drawn, such as (30, 30).
                     s.target.fill(nullptr, kBlue);
                     s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const Vertex>(front));
                     s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const Vertex>(back));
                   },
                   {{2, 4, rgb(128, 0, 0)}, {30, 4, kBlack}, {30, 30, kBlue}}});
  cases.push_back({"strip, wireframe and point fill",
                   [](Scene& s) {
                     s.device.setRenderState(RenderState::FillMode, kFillWireframe);
                     // The half coordinates sit on pixel centres. The outline includes the fan's
                     // diagonal, so (8, 8) is red while (6, 8) between the lines stays empty.
                     s.quad(4.5f, 4.5f, 12.5f, 12.5f, 0.5f, 0xFFFF0000);
                     // Edges reaching far outside are stepped only where they cross the target.
                     const TransformedVertex far[3] = {{-100000, 30.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                                       {100000, 30.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                                       {0, -100000, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
                     // Only the edge along y = 30.5 meets the target; the other two pass it by
                     // tens of thousands of pixels.
                     s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(far));
                     s.device.setRenderState(RenderState::FillMode, kFillPoint);
                     s.quad(20.5f, 20.5f, 28.5f, 28.5f, 0.5f, 0xFF00FF00);
                   },
                   {{4, 4, kRed}, {8, 4, kRed}, {8, 8, kRed}, {6, 8, kBlack}, {20, 20, kGreen}, {24, 20, kBlack},
                    {0, 30, kRed}, {31, 30, kRed}, {16, 29, kBlack}}});
  return cases;
}

TEST(Device3dRaster, GoldenPixels) {
  for (const Case& c : goldenCases()) {
    SCOPED_TRACE(c.name);
    // A new scene for each case keeps states, textures and depths from leaking into the next.
    Scene s;
    c.draw(s);
    for (const Probe& p : c.probes)
      EXPECT_EQ(s.target.pixel(p.x, p.y), std::uint32_t{p.pixel}) << "at (" << p.x << ", " << p.y << ")";
  }
}

TEST(Device3dRaster, FillRuleCoversEachPixelOnce) {
  Scene s;
  // Half of the target as one triangle: pixels with x + y <= 30, i.e. 496 of them.
  s.device.setRenderState(RenderState::AlphaBlendEnable, 1);
  s.device.setRenderState(RenderState::SourceBlend, kBlendOne);
  s.device.setRenderState(RenderState::DestinationBlend, kBlendOne);
  // Depth testing must be off: at equal depth a pixel covered twice would be rejected the second
  // time, hiding what the additive blend is meant to reveal.
  s.device.setRenderState(RenderState::ZEnable, 0);
  const TransformedVertex v[6] = {{0, 0, 0.5f, 1, 0xFF400000, 0, 0, 0},  {32, 0, 0.5f, 1, 0xFF400000, 0, 0, 0},
                                  {0, 32, 0.5f, 1, 0xFF400000, 0, 0, 0}, {32, 0, 0.5f, 1, 0xFF400000, 0, 0, 0},
                                  {32, 32, 0.5f, 1, 0xFF400000, 0, 0, 0}, {0, 32, 0.5f, 1, 0xFF400000, 0, 0, 0}};
  ASSERT_EQ(s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(v, 3)), Result::Ok);
  int covered = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) covered += s.target.pixel(x, y) != 0;
  // Rows hold 31, 30 and so on down to 0 pixels, which adds up to 31 x 32 / 2 = 496.
  EXPECT_EQ(covered, 496);
  // The second half adds up to the full square with no pixel drawn twice (which would
  // show as a doubled red).
  ASSERT_EQ(s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(v + 3, 3)),
            Result::Ok);
  // A gap would read 0 and a double hit 0x80, so one equality covers both.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(s.target.pixel(x, y), std::uint32_t{rgb(0x40, 0, 0)}) << x << "," << y;
}

// Two scenes built from nothing must agree, which catches results that depend on leftover state.
// Fractional corners, bilinear filtering, perspective and blending are combined; no golden value
// is held, so a consistent change of the drawing passes.
TEST(Device3dRaster, SameCallsGiveSamePixels) {
  auto render = [] {
    Scene s;
    const Handle t = s.texture(2, 2, PixelFormat::ARGB4444, {0xF00F, 0x8F00, 0x80F0, 0xFFFF});
    s.device.setRenderState(RenderState::TextureHandle, t);
    s.device.setRenderState(RenderState::TextureMag, kFilterLinear);
    s.device.setRenderState(RenderState::TexturePerspective, 1);
    s.device.setRenderState(RenderState::AlphaBlendEnable, 1);
    s.device.setRenderState(RenderState::SourceBlend, kBlendSourceAlpha);
    s.device.setRenderState(RenderState::DestinationBlend, kBlendInverseSourceAlpha);
    s.quad(1.3f, 2.7f, 30.1f, 29.9f, 0.4f, 0xC0FFA040, 0x60000000, 0.9f, 0.3f);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) pixels.push_back(s.target.pixel(x, y));
    return pixels;
  };
  EXPECT_EQ(render(), render());
}

TEST(Device3dRaster, HandlesAreCheckedOnEveryUse) {
  Scene s;
  EXPECT_EQ(s.device.setRenderState(RenderState::TextureHandle, 999), Result::InvalidHandle);
  EXPECT_EQ(s.device.setLightState(LightState::Material, 999u), Result::InvalidHandle);
  EXPECT_EQ(s.device.setCurrentViewport(999), Result::InvalidHandle);
  const Handle t = s.texture(1, 1, PixelFormat::RGB565, {0xFFFF});
  EXPECT_EQ(s.device.setRenderState(RenderState::TextureHandle, t), Result::Ok);
  EXPECT_EQ(s.device.releaseTexture(t), Result::Ok);
  // Releasing a texture in use also clears the render state that names it, so no stale handle
  // stays bound.
  EXPECT_EQ(s.device.renderState(RenderState::TextureHandle), 0u);
  EXPECT_EQ(s.device.releaseTexture(t), Result::InvalidHandle);
  Handle material = 0;
  s.device.createMaterial(material);
  MaterialData m;
  m.texture = t;  // released: refused
  EXPECT_EQ(s.device.setMaterial(material, m), Result::InvalidHandle);
  const TransformedVertex v[3] = {};
  // Index 3 is one past the last of three vertices.
  const std::uint16_t bad[3] = {0, 1, 3};
  EXPECT_EQ(s.device.drawIndexedPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(v),
                                          std::span<const std::uint16_t>(bad)),
            Result::InvalidIndex);
  EXPECT_EQ(s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(v, 2)),
            Result::InvalidVertexCount);
  EXPECT_EQ(s.device.setRenderState(RenderState::FillMode, 7), Result::InvalidParameters);
  EXPECT_EQ(resultName(Result::InvalidHandle), "DEVICE3D_INVALID_HANDLE");
  // A depth that is not a number draws at the near plane rather than into undefined values.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TransformedVertex odd[3] = {{0, 0, nan, 1, 0xFFFF0000, 0, 0, 0}, {32, 0, nan, 1, 0xFFFF0000, 0, 0, 0},
                                    {0, 32, nan, 1, 0xFFFF0000, 0, 0, 0}};
  EXPECT_EQ(s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(odd)), Result::Ok);
  // Zero is the near end of the depth range; pixel (2, 2) is well inside the triangle.
  EXPECT_EQ(s.zbuffer.at(2, 2), 0u);
  // Kept last, as the scene cannot draw once its target is lost.
  s.target.markLost();
  EXPECT_EQ(s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(v)),
            Result::SurfaceLost);
}

TEST(Device3dRaster, CullingOnlyWhenAsked) {
  Scene s;
  // Clockwise on the screen (y grows downwards).
  const TransformedVertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {32, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                   {0, 32, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
  // The culled draw must come first: red left by an unculled one would hide whether culling
  // worked.
  s.device.setRenderState(RenderState::CullMode, kCullClockwise);
  s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(cw));
  EXPECT_EQ(s.target.pixel(2, 2), std::uint32_t{kBlack});
  s.device.setRenderState(RenderState::CullMode, kCullNone);
  s.device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(cw));
  EXPECT_EQ(s.target.pixel(2, 2), std::uint32_t{kRed});
}

TEST(Device3dRaster, FogComputedForUntransformedVerticesByViewDepth) {
  Scene s;
  s.device.setLightState(LightState::FogMode, std::uint32_t{kFogLinear});
  s.device.setLightState(LightState::FogStart, 0.25f);
  s.device.setLightState(LightState::FogEnd, 0.75f);
  s.device.setRenderState(RenderState::FogEnable, 1);
  s.device.setRenderState(RenderState::FogColour, 0x000000);
  // Identity transforms: view z 0.5 lies half way into the fog.
  const LitVertex v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                          {1, 1, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                          {1, -1, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                          {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0, 0}};
  // A share of (0.75 - 0.5) / (0.75 - 0.25) = 0.5 of the white stays over black fog, so 128. The
  // vertices' own specular alpha is 0, which would mean full fog; the depth has to replace it.
  s.device.drawPrimitive(PrimitiveType::TriangleFan, std::span<const LitVertex>(v));
  EXPECT_EQ(s.target.pixel(10, 10), std::uint32_t{rgb(128, 128, 128)});
}

TEST(Device3dRaster, SharedUntransformedVerticesDrawLikeSeparateOnes) {
  // Corners of different colours: a shared corner taken for the wrong one shows in the pixels.
  const LitVertex corners[4] = {{-1, 1, 0.5f, 0xFFFF0000, 0xFF000000, 0, 0},
                                {1, 1, 0.3f, 0xFF00FF00, 0xFF000000, 1, 0},
                                {1, -1, 0.7f, 0xFF0000FF, 0xFF000000, 1, 1},
                                {-1, -1, 0.4f, 0xFFFFFFFF, 0xFF000000, 0, 1}};
  // Runs one way of drawing in its own scene and returns all pixels row by row, so (x, y) is at y
  // * 32 + x.
  auto pixels = [](const std::function<void(Device3D&)>& draw) {
    Scene s;
    draw(s.device);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(s.target.pixel(x, y));
    return out;
  };
  const std::vector<std::uint32_t> fan = pixels([&](Device3D& d) {
    d.drawPrimitive(PrimitiveType::TriangleFan, std::span<const LitVertex>(corners));
  });
  const std::vector<std::uint32_t> list = pixels([&](Device3D& d) {
    // Spells out the fan's triangles, 0 1 2 and 0 2 3, in the same corner order, so that
    // interpolation starts from the same vertices.
    const LitVertex separate[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    d.drawPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(separate));
  });
  const std::vector<std::uint32_t> indexed = pixels([&](Device3D& d) {
    const LitVertex shuffled[4] = {corners[1], corners[3], corners[0], corners[2]};
    // Through the shuffled array these indices name corners 0 1 2 and 0 2 3 again: 2 finds corner
    // 0, 0 finds 1, 3 finds 2 and 1 finds 3.
    const std::uint16_t indices[6] = {2, 0, 3, 2, 3, 1};
    d.drawIndexedPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(shuffled),
                           std::span<const std::uint16_t>(indices));
  });
  // Three empty targets would also be equal; this proves the fan drew something.
  EXPECT_NE(fan[10 * kSide + 10], std::uint32_t{kBlack});
  EXPECT_EQ(list, fan);
  EXPECT_EQ(indexed, fan);
}

}  // namespace
