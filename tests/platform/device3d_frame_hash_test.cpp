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

// One row of the table: the states drawFrame sets and the hash it must reach. The table fills it
// by position, so a field added or moved shifts every row.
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

// Colour and depth are mixed pixel by pixel in row order, so a change that touches only the depth
// buffer still alters the hash.
std::uint64_t fnv(const Surface& target, ZBuffer& z) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint32_t v) {
    // Takes the low 16 bits, low byte first: 0x1234 mixes 0x34, then 0x12. Xor before multiply
    // makes the result depend on order; changing either step invalidates the stored hashes.
    for (int i = 0; i < 2; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      mix(target.pixel(x, y));
      mix(z.row(y)[x]);
    }
  return h;
}

// Builds a fresh target, depth buffer and device for each setup, so no render state carries over
// from one row to the next. After the clear it sets the states, makes the texture if one is asked
// for, draws 60 random triangles in one call and hashes the result.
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
      // Puts index 0 into one texel of every column, at rows 0, 3, 6, 1 and so on, so the key has
      // texels to hide.
      for (int x = 0; x < 16; ++x) picture->setPixel(x, (x * 3) % 8, 0);
      for (int i = 0; i < 256; ++i) picture->palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x3B1F27u);
      // The key is the palette index 0, not a colour.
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
  // The seed fixes the engine's sequence, but the standard leaves the distributions' mapping to
  // each library, so the stored hashes depend on that too.
  std::uniform_real_distribution<float> position(-20.0f, 116.0f), depth(0.05f, 0.95f), rhw(0.2f, 1.0f),
      texture(-1.5f, 2.5f);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFFFFu);
  std::vector<TransformedVertex> vertices;
  for (int t = 0; t < 60; ++t) {
    // Thirty small triangles with corners within 8 of the centre, then thirty large ones within
    // 60.
    const float size = t < 30 ? 8.0f : 60.0f;
    // Scaling by 80 / 96 turns the range -20 to 116 into about -17 to 97, which overshoots the
    // height as the width is overshot.
    const float cx = position(random), cy = position(random) * kHeight / kWidth;
    // The draws of the other setups stay as they were: one more for a one-depth triangle,
    // from four depths so that overlapping triangles meet at equal depths too.
    const float triangleDepth = s.oneDepth ? 0.1f + 0.2f * static_cast<float>(static_cast<int>(depth(random) * 4.0f)) : 0.0f;
    // The caller has already drawn a depth when this runs, so a one-depth triangle uses up the
    // same numbers per vertex and just discards them. Its own depth is one of 0.1, 0.3, 0.5 and
    // 0.7: a draw of 0.6 gives 2.4, cut to 2, hence 0.5.
    auto depthOf = [&](float drawn) { return s.oneDepth ? triangleDepth : drawn; };
    for (int k = 0; k < 3; ++k) {
      std::uniform_real_distribution<float> offset(-size, size);
      // A braced list is evaluated left to right, which fixes the order of the draws; as function
      // arguments their order would be open.
      vertices.push_back({cx + offset(random), cy + offset(random), depthOf(depth(random)), rhw(random), colour(random),
                          colour(random), texture(random), texture(random)});
    }
  }
  device.drawPrimitive(PrimitiveType::TriangleList, std::span<const TransformedVertex>(vertices));
  return fnv(target, zbuffer);
}

TEST(Device3dFrames, EveryRenderStateDrawsTheSamePixelsAsBefore) {
  // Rows such as "flat z less" and "one depth z less" differ in a single state, so the set of
  // failing names narrows down the stage that changed. A deliberate change of the drawing needs
  // new hashes here.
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


// Meshes of lit and pre-lit vertices through the device's transforms, lighting and clipping:
// one random mesh with shared corners and corners given twice, drawn as index lists, strips
// and fans at many distances (large, a few pixels, below a pixel, across the near plane and
// past the sides), filled, as wires and as points, in both shadings, blended and fogged.
std::uint64_t drawMeshes() {
  Surface target{kWidth, kHeight, PixelFormat::RGB565, true};
  ZBuffer zbuffer{kWidth, kHeight, true};
  Device3D device{enumerateDevices().back(), target};
  Handle viewport = 0, light = 0, material = 0;
  device.attachZBuffer(&zbuffer);
  device.createViewport(viewport);
  device.setViewport(viewport, {0, 0, kWidth, kHeight, kWidth / 2.0f, kHeight / 2.0f, 1, 1});
  device.setCurrentViewport(viewport);
  device.clear(viewport, kClearTarget | kClearZBuffer);
  device.createLight(light);
  device.setLight(light, {{0.9f, 0.8f, 0.7f, 1}, {0.3f, -0.8f, 0.5f}});
  device.addLight(viewport, light);
  device.createMaterial(material);
  MaterialData m;
  m.diffuse = {0.8f, 0.6f, 0.4f, 0.7f};
  m.ambient = {0.3f, 0.3f, 0.35f, 1};
  m.specular = {0.9f, 0.9f, 0.9f, 1};
  m.emissive = {0.05f, 0, 0.02f, 0};
  m.power = 12;
  device.setMaterial(material, m);
  device.setLightState(LightState::Material, material);
  device.setLightState(LightState::Ambient, 0x303840u);
  device.setLightState(LightState::FogMode, static_cast<std::uint32_t>(kFogLinear));
  device.setLightState(LightState::FogStart, 20.0f);
  // Linear fog runs from view depth 20 to 300: at 90 a vertex keeps (300 - 90) / 280 = 0.75 of its
  // colour, and the meshes at 400 and beyond are fogged fully.
  device.setLightState(LightState::FogEnd, 300.0f);
  device.setRenderState(RenderState::FogColour, 0x8090A0);
  device.setRenderState(RenderState::ZEnable, 1);
  device.setRenderState(RenderState::SpecularEnable, 1);
  Matrix4 projection = Matrix4::zero();
  const float zn = 1.0f, zf = 1000.0f;
  // The target is wider than high, so y is scaled by 1.92 against 1.6 for x. Both then give 76.8
  // pixels per unit at depth 1, and shapes keep their proportions.
  projection.m[0][0] = 1.6f, projection.m[1][1] = 1.6f * kWidth / kHeight;
  // Copies view z into w and maps depth 1 to 0 and 1000 to 1.
  projection.m[2][2] = zf / (zf - zn), projection.m[2][3] = 1, projection.m[3][2] = -zn * zf / (zf - zn);
  device.setTransform(TransformKind::Projection, projection);
  Matrix4 view;
  // A turn of about 0.02 radians around the y axis; with row vectors, a mesh at x = 140, z = 8
  // moves to view depth 10.8.
  view.m[0][0] = 0.9998f, view.m[0][2] = 0.02f, view.m[2][0] = -0.02f, view.m[2][2] = 0.9998f;
  device.setTransform(TransformKind::View, view);

  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFFFFu);
  std::vector<Vertex> lit;
  std::vector<LitVertex> prelit;
  for (int i = 0; i < 40; ++i) {
    const float x = unit(random), y = unit(random), z = unit(random);
    lit.push_back({x, y, z, unit(random), unit(random), unit(random), unit(random), unit(random)});
    // The pre-lit mesh is flattened to a tenth in y, and its random colours carry random alphas
    // for the blended pass.
    prelit.push_back({x, y * 0.1f, z, colour(random), colour(random), 0, 0});
  }
  std::uniform_int_distribution<int> corner(0, 39);
  std::vector<std::uint16_t> indices;
  // Seventy triangles over 40 corners are bound to share some. Those that repeat a corner by rule
  // have no area and take one draw fewer, so changing the rule shifts all later indices.
  for (int t = 0; t < 70; ++t) {
    const auto a = static_cast<std::uint16_t>(corner(random)), b = static_cast<std::uint16_t>(corner(random));
    // Every fifth triangle names a corner twice.
    const auto c = t % 5 == 0 ? a : static_cast<std::uint16_t>(corner(random));
    indices.insert(indices.end(), {a, b, c});
  }
  // Where the meshes stand (x, y, z in view space before the view's turn) and their size.
  const float places[][4] = {{-4, 1.5f, 8, 1.2f},  {3, 2, 12, 1.5f},     {2, -8, 40, 1},        {-8, -20, 90, 1},
                             {15, -50, 200, 1.2f}, {-60, -120, 400, 0.8f}, {-30, -200, 600, 1},  {-2.5f, -1.5f, 1.8f, 1.2f},
                             {140, 0, 8, 20},      {-2, -60, 250, 0.3f},  {100, -250, 700, 2},   {0, -10, 30, 0.05f},
                             {25, -30, 60, 0.4f}};
  // Counts across all places: with 13 places of 3 passes it runs from 0 to 38, and draw % 3 equals
  // pass.
  int draw = 0;
  for (const auto& p : places) {
    Matrix4 world;
    world.m[0][0] = world.m[1][1] = world.m[2][2] = p[3];
    world.m[3][0] = p[0], world.m[3][1] = p[1], world.m[3][2] = p[2];
    device.setTransform(TransformKind::World, world);
    for (int pass = 0; pass < 3; ++pass, ++draw) {
      device.setRenderState(RenderState::ShadeMode, draw % 3 == 1 ? kShadeFlat : kShadeGouraud);
      // Since 7 and 3 share no factor, the wireframe draws 3, 10 and 17 fall on passes 0, 1 and 2,
      // and the point draws wander likewise.
      device.setRenderState(RenderState::FillMode, draw % 7 == 3 ? kFillWireframe : draw % 7 == 5 ? kFillPoint : kFillSolid);
      device.setRenderState(RenderState::FogEnable, draw % 2);
      const bool blend = pass == 2;
      device.setRenderState(RenderState::AlphaBlendEnable, blend);
      device.setRenderState(RenderState::SourceBlend, blend ? kBlendSourceAlpha : kBlendOne);
      device.setRenderState(RenderState::DestinationBlend, blend ? kBlendInverseSourceAlpha : kBlendZero);
      // Blended triangles are tested against depth but leave none.
      device.setRenderState(RenderState::ZWriteEnable, !blend);
      // In pass 1 the kind alternates by place, counted from 0: strips for even places, fans for
      // odd ones.
      const PrimitiveType kind = pass == 0 ? PrimitiveType::TriangleList : draw % 2 ? PrimitiveType::TriangleStrip : PrimitiveType::TriangleFan;
      if (pass == 2) {
        device.drawIndexedPrimitive(kind == PrimitiveType::TriangleList ? kind : PrimitiveType::TriangleList,
                                    std::span<const LitVertex>(prelit), std::span<const std::uint16_t>(indices));
      } else if (kind == PrimitiveType::TriangleList) {
        device.drawIndexedPrimitive(kind, std::span<const Vertex>(lit), std::span<const std::uint16_t>(indices));
      } else {
        device.drawPrimitive(kind, std::span<const Vertex>(lit));
      }
    }
  }
  // Draw 38 was a wireframe one, so filling is reset. Its blending, disabled depth writes and
  // world matrix still apply to the points.
  device.setRenderState(RenderState::FillMode, kFillSolid);
  device.drawPrimitive(PrimitiveType::PointList, std::span<const LitVertex>(prelit));
  // The triangle count is folded in so that a triangle gained or lost without changing a pixel
  // still fails the test.
  return fnv(target, zbuffer) ^ device.trianglesDrawn();
}

TEST(Device3dFrames, LitAndPrelitMeshesDrawTheSamePixelsAsBefore) {
  EXPECT_EQ(drawMeshes(), 0x2c5a7665721d0e38ull);
}

}  // namespace
