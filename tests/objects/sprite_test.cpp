// Animations cut from strips, the start-up device tests, screen sprites, lasers, strips,
// tracers, muzzle flashes and afterburner flames, and a headless picture of them all.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/layer/gun.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/sprite.h"
#include "objects/layer_fixture.h"
#include "platform/bmp.h"
#include "platform/random.h"
#include "texturewriters/builtin_art.h"

namespace {

using kov::platform::PixelFormat;

// The modules ObjectsLayer::Init makes, over a started device with the built-in art.
struct SpriteScene {
  // Declared first, so it is destroyed last: the started device and the objects folder in the
  // fixture outlive the modules built on them.
  LayerFixture f;
  std::unique_ptr<Texture> texture;
  std::unique_ptr<Sprite> sprite;
  std::unique_ptr<AfterBurner> afterBurner;
  std::unique_ptr<Gun> gun;

  explicit SpriteScene(const kov::platform::device3d::DeviceProfile& profile = {}, int width = 256, int height = 256)
      : f(profile, width, height) {
    // EXPECT rather than ASSERT, because an ASSERT macro returns from its function with a value,
    // which a constructor cannot do.
    EXPECT_TRUE(f.start());
    // The art has to be on disk before a test calls LoadAnimation, since animations are asked for
    // by file name.
    for (const texturewriters::ArtFile& file : texturewriters::builtinTextureFiles()) f.write(file.name, file.bytes);
    texture = std::make_unique<Texture>(f.objectsFolder());
    sprite = std::make_unique<Sprite>(f.objectsFolder());
    afterBurner = std::make_unique<AfterBurner>(f.objectsFolder());
    gun = std::make_unique<Gun>(f.objectsFolder());
  }
  // Members would otherwise go in reverse order of declaration, gun first. Here Sprite goes first
  // and Texture last, after the modules that work with textures. A test may have reset a module
  // already; resetting an empty unique_ptr does nothing.
  ~SpriteScene() {
    sprite.reset();
    gun.reset();
    afterBurner.reset();
    texture.reset();
  }

  // Hands the afterburner and gun modules their animations. The tests look them up later by these
  // ids, 707 for the flame and 710 for the bullet. An ASSERT that fails here leaves only this
  // function, not the calling test.
  void loadBuiltIns() {
    ASSERT_EQ(afterBurner->setAnimation(Sprite::LoadAnimation("", "afterburn.tga", 707, 1.0f, 0, 1)), 1);
    ASSERT_EQ(gun->setAnimations(Sprite::LoadAnimation("", "gunFire.tga", 709, 1.0f, 1, 1),
                                 Sprite::LoadAnimation("", "gunBullet.tga", 710, 1.0f, 1, 1),
                                 Sprite::LoadAnimation("", "gunHaze.tga", 711, 1.0f, 1, 1)),
              1);
  }

  // Each comparison adds 0 or 1, so the result is the number of pixels whose 16-bit value differs
  // from the background. Anything drawn in exactly the background colour is not counted.
  int changedPixels(std::uint16_t background) const {
    int n = 0;
    for (int y = 0; y < f.surface.height(); ++y)
      for (int x = 0; x < f.surface.width(); ++x) n += f.pixel(x, y) != background;
    return n;
  }

  // Wipes colour and depth together. Tests that measure several draws call it before each one, so
  // that pixels or depths left by the last draw don't affect the next count.
  void clear() {
    const DeviceState& s = deviceState();
    s.device->clear(s.mainViewport, kov::platform::device3d::kClearTarget | kov::platform::device3d::kClearZBuffer);
  }
};

TEST(DeviceTests, ColourKeyMasksProbeReadsAndAlphaWithFogIsNotWhite) {
  // The hardware and software profiles must give the same answers, so each gets its own scene and
  // device.
  for (bool hardware : {true, false}) {
    SCOPED_TRACE(hardware ? "hardware device" : "software device");
    kov::platform::device3d::DeviceProfile profile;
    profile.reportHardware = hardware;
    SpriteScene scene(profile);
    // Fog is off for the two tests that draw the cyan picture, and goes on as linear fog only for
    // the alpha test below.
    scene.f.device->setFog(0, 0, 0, 10.0f);
    Animation* cyan = Sprite::LoadAnimation("", "cyan.bmp", 107, 1.0f, 0, 1);
    ASSERT_NE(cyan, nullptr);
    EXPECT_EQ(scene.f.device->testPowerVR(cyan->frameMaterial[0], cyan->frameTexture[0]), 0);
    EXPECT_EQ(deviceState().powerVR, 0);
    // Zero means the key colour was masked. The grey picture in
    // AnUnkeyedPictureFailsTheColourKeyTest gives a non-zero result through the same call.
    EXPECT_EQ(scene.f.device->testColourKey(cyan->frameMaterial[0], cyan->frameTexture[0]), 0u);
    Sprite::removeAnimation(cyan);
    scene.f.device->setFog(1, kov::platform::device3d::kFogLinear, 0xDCDCDC, 10.0f);
    EXPECT_EQ(scene.f.device->testAlphaWithFog(), 1);
    // The result is also kept in the device state, so the returned value and the stored flag must
    // agree.
    EXPECT_EQ(deviceState().alphaWithFog, 1);
  }
}

TEST(DeviceTests, StartUpSequenceLeavesFogOnAndTheTestPictureGone) {
  SpriteScene scene;
  ASSERT_EQ(runStartUpDeviceTests(*scene.f.device), 1);
  // 107 is the id under which the colour key test picture is loaded; the sequence must not leave
  // it registered.
  EXPECT_EQ(Sprite::findAnimation(107), nullptr);
  EXPECT_EQ(deviceState().alphaWithFog, 1);
  EXPECT_EQ(deviceState().powerVR, 0);
  EXPECT_EQ(deviceState().device->renderState(kov::platform::device3d::RenderState::FogEnable), 1u);
  EXPECT_EQ(textureState().current.palette, 1);  // the key masked: no switch to 1555
}

TEST(DeviceTests, AnUnkeyedPictureFailsTheColourKeyTest) {
  SpriteScene scene;
  texturewriters::IndexedPicture grey;
  // An 8 x 8 picture whose 64 pixels all use index 0, a mid grey, so there is no key colour to
  // mask and the whole square is drawn.
  grey.width = grey.height = 8;
  grey.colours[0] = 0x808080;
  grey.indices.assign(64, 0);
  scene.f.write("grey.bmp", texturewriters::encodeBmp8(grey));
  Animation* a = Sprite::LoadAnimation("", "grey.bmp", 108, 1.0f, 0, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(scene.f.device->testColourKey(a->frameMaterial[0], a->frameTexture[0]), 0u);
}

TEST(Sprite, StripsAreCutRightToLeft) {
  SpriteScene scene;
  texturewriters::IndexedPicture strip;
  strip.width = 256;
  strip.height = 64;
  // Four different colours: 0x102030, 0x204060, 0x306090 and 0x4080C0.
  for (int i = 0; i < 4; ++i) strip.colours[i] = 0x102030u * (i + 1);
  // Every pixel holds the number of its 64-pixel quarter, so x = 63 gives index 0 and x = 64 gives
  // index 1. A frame's index therefore tells which part of the strip it was cut from.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) strip.indices.push_back(static_cast<std::uint8_t>(x / 64));
  scene.f.write("strip.bmp", texturewriters::encodeBmp8(strip));
  Animation* a = Sprite::LoadAnimation("", "strip.bmp", 300, 2.0f, 0, 1);
  ASSERT_NE(a, nullptr);
  // No frame count is passed (the 0 above), so it comes from the shape of the strip: 256 / 64
  // gives four square frames.
  EXPECT_EQ(Sprite::frameCount(a), 4);
  EXPECT_EQ(a->frameWidth, 64);
  EXPECT_EQ(a->frameHeight, 64);
  for (int i = 0; i < 4; ++i) {
    const TextureRecord* frame = Texture::recordOf(a->frameRecord[i]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->name, "strip.bmp" + std::to_string(i));
    // The surface returns palette indices. Frame 0 must hold index 3, the rightmost quarter, and
    // frame 3 must hold index 0, the leftmost.
    EXPECT_EQ(frame->surface->pixel(10, 10), static_cast<std::uint32_t>(3 - i)) << "frame " << i;
  }
  // The same id again is the loaded animation, whatever the file.
  EXPECT_EQ(Sprite::LoadAnimation("", "missing.bmp", 300, 1.0f, 0, 1), a);
  EXPECT_EQ(Sprite::findAnimation(300), a);
}

TEST(Sprite, OnePictureLoadsUnderTwoIds) {
  SpriteScene scene;
  Animation* first = Sprite::LoadAnimation("", "chaff.bmp", 600, 1.0f, 0, 1);
  Animation* second = Sprite::LoadAnimation("", "chaff.bmp", 601, 1.0f, 0, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  EXPECT_EQ(second->frameCount, first->frameCount);
  // Taken before the first removal so that the same handle can be checked after each one. The
  // texture has to live as long as either animation uses it.
  const kov::platform::device3d::Handle frame = second->frameTexture[0];
  const kov::platform::device3d::Device3D& device = *deviceState().device;
  ASSERT_EQ(Sprite::removeAnimation(first), 1);
  EXPECT_TRUE(device.isTexture(frame));
  setObjectCamera(0, 0, 0, 0, 0, 0);
  // The second animation must still draw after the first has gone, which shows that its texture
  // kept its contents as well as its handle.
  EXPECT_EQ(Sprite::drawScreenSprite(second, 128, 128, 10, 1.0f, 255, 0), 1);
  EXPECT_GT(scene.changedPixels(0), 0);
  ASSERT_EQ(Sprite::removeAnimation(second), 1);
  // With the last user removed, the texture itself must be released.
  EXPECT_FALSE(device.isTexture(frame));
}

TEST(Sprite, FrameCountsAndRefusals) {
  SpriteScene scene;
  texturewriters::IndexedPicture wide;
  wide.width = 30;
  wide.height = 1;
  wide.indices.assign(30, 0);
  scene.f.write("wide.bmp", texturewriters::encodeBmp8(wide));
  // Both strips would be cut into frames one pixel wide, so only the count differs: 30 frames are
  // refused and 29 are accepted.
  EXPECT_EQ(Sprite::LoadAnimation("", "wide.bmp", 400, 1.0f, 30, 1), nullptr);
  ASSERT_NE(Sprite::LoadAnimation("", "wide.bmp", 401, 1.0f, 29, 1), nullptr);
  texturewriters::IndexedPicture tall;
  tall.width = 16;
  tall.height = 64;
  tall.indices.assign(16 * 64, 0);
  scene.f.write("tall.bmp", texturewriters::encodeBmp8(tall));
  // The picture is taller than wide, and 16 / 64 is 0 in whole numbers. The loader must still give
  // one frame, not none.
  Animation* one = Sprite::LoadAnimation("", "tall.bmp", 402, 1.0f, 0, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->frameCount, 1);
  EXPECT_EQ(Sprite::LoadAnimation("", "", 403, 1.0f, 0, 1), nullptr);
  EXPECT_EQ(Sprite::LoadAnimation("", "absent.tga", 404, 1.0f, 0, 1), nullptr);
  // Alpha strips come in file row order and are mirrored in v.
  Animation* flare = Sprite::LoadAnimation("", "missFLR.tga", 405, 1.0f, 0, 1);
  ASSERT_NE(flare, nullptr);
  EXPECT_EQ(flare->vFlip, 1);
  EXPECT_EQ(flare->frameCount, 4);
}

TEST(Sprite, HalfSizeTexturesKeepTheSpriteSizeOnScreen) {
  SpriteScene scene;
  texturewriters::IndexedPicture square;
  square.width = square.height = 32;
  square.colours[0] = 0xC08040;
  square.indices.assign(32 * 32, 0);
  scene.f.write("square.bmp", texturewriters::encodeBmp8(square));
  setObjectCamera(0, 0, 0, 0, 0, 0);
  // Indexed by the shrink setting: [0] for full-size textures, [1] for halved ones.
  int covered[2] = {};
  for (int shrink : {0, 1}) {
    // Set before the load, because it is the loading of the texture that it affects. Each pass
    // uses its own id, 500 or 501.
    textureState().shrink = shrink;
    Animation* a = Sprite::LoadAnimation("", "square.bmp", 500 + shrink, 1.0f, 0, 1);
    ASSERT_NE(a, nullptr);
    // frameWidth keeps the size of the picture in the file even when the texture is halved, and
    // the size on screen follows from it.
    EXPECT_EQ(a->frameWidth, 32);
    scene.clear();
    ASSERT_EQ(Sprite::drawScreenSprite(a, 128, 128, 60, 1.0f, 255, 0), 1);
    covered[shrink] = scene.changedPixels(0);
    Sprite::removeAnimation(a);
  }
  // The texture state is shared beyond this test, so the setting is put back before the scene
  // goes.
  textureState().shrink = 0;
  EXPECT_EQ(covered[0], 32 * 32);  // half extents 16 x 60 / 60 pixels
  EXPECT_EQ(covered[1], covered[0]);
}

TEST(Sprite, AssociationsFollowTheirAnimation) {
  SpriteScene scene;
  Animation* smoke = Sprite::LoadAnimation("", "smoke3.pal", 202, 1.0f, 0, 1);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(smoke->frameCount, 8);
  // Slot 12 is out of range, and the next call passes a pointer that is no animation. Both are
  // refused with 0, while slots 3 and 7 are accepted below.
  EXPECT_EQ(Sprite::associate(smoke, 12, 1, 1), 0);
  EXPECT_EQ(Sprite::associate(reinterpret_cast<Animation*>(&scene), 3, 1, 1), 0);
  ASSERT_EQ(Sprite::associate(smoke, 3, 2.5f, 1.0f), 1);
  ASSERT_EQ(Sprite::associate(smoke, 7, 0.3f, 0.25f), 1);
  // The larger of the two durations just given, 2.5 and 0.3.
  EXPECT_FLOAT_EQ(Sprite::largestDuration(), 2.5f);
  ASSERT_EQ(Sprite::removeAnimation(smoke), 1);
  // Removing an animation must also empty each slot that points at it, or a later draw through the
  // slot would use a deleted animation.
  EXPECT_EQ(Sprite::association(3).animation, nullptr);
  EXPECT_EQ(Sprite::association(7).animation, nullptr);
  // The pointer is stale from here on. It serves only as a value to look up, and both calls must
  // report it as unknown.
  EXPECT_EQ(Sprite::removeAnimation(smoke), 0);
  EXPECT_EQ(Sprite::isAnimation(smoke), 0);
}

TEST(Gun, ForeignHandlesAreRefusedAndOwnAnimationsGoWithTheModule) {
  SpriteScene scene;
  BulletData bullet;
  DisplayRecord tracer;
  tracer.kind = BX_GO_BULLET;
  tracer.handle = &bullet;
  EXPECT_EQ(drawBullet(tracer), 0);  // no bullet or haze animation yet
  EXPECT_EQ(renderAfterBurn(100, 0, 0, 0, 1, 1), 0);
  // A pointer to something that is not an animation. The setters must refuse it and leave the
  // stored animations null.
  Animation* foreign = reinterpret_cast<Animation*>(&bullet);
  EXPECT_EQ(scene.gun->setAnimations(foreign, foreign, foreign), 0);
  EXPECT_EQ(scene.afterBurner->setAnimation(foreign), 0);
  EXPECT_EQ(gunAnimations().fire, nullptr);
  scene.loadBuiltIns();
  EXPECT_EQ(drawBullet(tracer), 1);
  // Fetched while the gun module is alive, so that the handle can still be tested after the module
  // has gone.
  Animation* fire = gunAnimations().fire;
  ASSERT_EQ(Sprite::isAnimation(fire), 1);
  // Destroying the module must remove its own animations and no others, and drawBullet must go
  // back to returning 0.
  scene.gun.reset();
  EXPECT_EQ(Sprite::isAnimation(fire), 0);
  EXPECT_EQ(Sprite::findAnimation(710), nullptr);
  EXPECT_NE(Sprite::findAnimation(707), nullptr);  // the afterburner's stays
  EXPECT_EQ(drawBullet(tracer), 0);
}

TEST(Sprite, StripsOfMoreThanAHundredVerticesAreRefused) {
  SpriteScene scene;
  std::vector<kov::platform::device3d::TransformedVertex> v(101, kov::platform::device3d::TransformedVertex{10, 10, 0, 1, 0xFFFFFFFF, 0xFF000000, 0, 0});
  EXPECT_EQ(renderStrip(v.data(), 101, 100, 100), 0);
  // Four pairs at x = 20, 30, 40 and 50, each with one vertex at y = 20 and one at y = 60. The
  // pixel read below, (30, 40), lies inside that band. rhw starts at 0 for renderStrip to fill in.
  for (int i = 0; i < 8; ++i) v[i] = {20.0f + 10 * (i / 2), 20.0f + 40 * (i % 2), 0, 0, 0xFFFF0000, 0xFF000000, 0, 0};
  EXPECT_EQ(renderStrip(v.data(), 8, 100, 100), 1);
  EXPECT_NE(scene.f.pixel(30, 40), 0u);
  // renderStrip writes rhw into the caller's array, and the two vertices of a pair get different
  // values.
  EXPECT_FLOAT_EQ(v[1].rhw, 1.0f / 4000.0f);
  EXPECT_FLOAT_EQ(v[0].rhw, 1.0f / 8000.0f);
}

TEST(AfterBurner, ThrottleDecidesTheFlame) {
  SpriteScene scene;
  scene.loadBuiltIns();
  // The flame is drawn at the origin. The eye is 20 units back along y, the viewing direction at
  // zero angles, and 3 units below it.
  setObjectCamera(0, -20, -3, 0, 0, 0);
  // Scripted numbers in place of real random ones make the flame, and so the pixel counts, the
  // same from run to run.
  kov::platform::ScriptedRandom fixed({10, 16000});
  kov::platform::setRandomSource(&fixed);
  int pixels[3] = {};
  const int throttles[3] = {74, 90, 100};
  for (int i = 0; i < 3; ++i) {
    scene.clear();
    ASSERT_EQ(renderAfterBurn(throttles[i], 0, 0, 0, 0.6f, 1.0f), 1);
    pixels[i] = scene.changedPixels(0);
  }
  // The source is a local object, so its pointer has to be taken out before the object goes out of
  // scope.
  kov::platform::setRandomSource(nullptr);
  // At 74 the call still returns 1 but draws nothing; success does not mean that a flame was
  // visible. The flame at 100 must cover more pixels than the one at 90.
  EXPECT_EQ(pixels[0], 0);
  EXPECT_GT(pixels[1], 0);
  EXPECT_GT(pixels[2], pixels[1]);
  AfterBurner::flame();
}

TEST(Sprite, LaserPullsItsHiddenEndIntoView) {
  SpriteScene scene;
  Animation* beam = Sprite::LoadAnimation("", "trail.tga", 204, 0.05f, 4, 1);
  ASSERT_NE(beam, nullptr);
  setObjectCamera(0, 0, 0, 0, 0, 0);
  LaserRecord laser;
  laser.animation = beam;
  const float ends[2][3] = {{0, 50, -5}, {0, -50, -5}};  // the second end lies behind the eye
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 3; ++k) laser.ends[e][k] = ends[e][k];
    // drawLaser expects both ends already projected: the visibility flag, screen position and
    // depth of each come from here.
    laser.visible[e] = projectWorldPoint(ends[e][0], ends[e][1], ends[e][2], laser.screen[e][0], laser.screen[e][1],
                                         laser.depth[e]);
  }
  ASSERT_EQ(laser.visible[0], 1);
  ASSERT_EQ(laser.visible[1], 0);
  ASSERT_EQ(Sprite::drawLaser(laser), 1);
  // 5 m below the eye the beam leaves the view widened by 150 pixels at this depth; the part
  // from there to the visible end stays, found to 1/1024 of the beam.
  const float edge = 5.0f * 256 * 1.3737387f / (128 + 150);
  // The beam runs from y = 50 to y = -50, so its length is 100. With edge about 6.33, the expected
  // fraction is (50 - 6.33) / 100, about 0.437.
  EXPECT_NEAR(laser.fraction, (50.0f - edge) / 100.0f, 1.0f / 1024);
  // drawLaser updates the record it is given: the hidden end now has a depth at or beyond the near
  // plane.
  EXPECT_GE(laser.depth[1], deviceState().nearPlane);
  EXPECT_GT(scene.changedPixels(0), 0);
  laser.animation = nullptr;
  EXPECT_EQ(Sprite::drawLaser(laser), 0);
}

// Everything this layer draws, into one picture the test run leaves behind: with alpha
// textures on a hardware device, and with the keyed bitmaps a software device loads instead.
void drawEverything(bool hardware, const char* pictureFile) {
  SCOPED_TRACE(pictureFile);
  kov::platform::device3d::DeviceProfile profile;
  profile.reportHardware = hardware;
  SpriteScene scene(profile, 320, 240);
  scene.loadBuiltIns();
  const DeviceState& s = deviceState();
  kov::platform::device3d::MaterialData sky;
  sky.diffuse = {0.25f, 0.35f, 0.6f, 1};
  s.device->setMaterial(s.background, sky);
  scene.clear();
  // Read back after the clear, because the sky colour has been rounded to the 16-bit format of the
  // surface. It must be sampled before anything is drawn.
  const std::uint16_t background = scene.f.pixel(0, 0);

  Animation* explosion = Sprite::LoadAnimation("", "AirExp1.pal", 201, 10.0f, 0, 1);
  Animation* smoke = Sprite::LoadAnimation("", "smoke3.pal", 202, 1.0f, 0, 1);
  Animation* flare = Sprite::LoadAnimation("", "missFLR.tga", 205, 0.5f, 0, 1);
  Animation* splash = Sprite::LoadAnimation("", "w_splash.TGA", 207, 1.0f, 0, 1);
  Animation* lens = Sprite::LoadAnimation("", "Lens4.pal", 250, 1.0f, 0, 1);
  Animation* trail = Sprite::LoadAnimation("", "trail.tga", 204, 0.1f, 4, 1);
  Animation* chaff = Sprite::LoadAnimation("", "chaff.bmp", 206, 0.3f, 0, 1);
  for (Animation* a : {explosion, smoke, flare, splash, lens, trail, chaff}) ASSERT_NE(a, nullptr);
  // The flare record further down carries no animation, so this slot is the only link the test
  // makes between flares and the picture loaded for them.
  ASSERT_EQ(Sprite::associate(flare, 8, 1.0f, 1.0f), 1);
  kov::platform::ScriptedRandom fixed({3, 7, 11, 20000, 9});
  kov::platform::setRandomSource(&fixed);

  setObjectCamera(0, -30, 2, 0, 0, 0);
  // A row of animation frames across the top.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Sprite::drawScreenSprite(explosion, 20.0f + 38 * i, 30, 40, 1.0f, 200, i), 1);
  // Frame i of eight goes to x = 20 + 38 * i, so the last is centred at 286 and stays within the
  // 320-pixel width.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Sprite::drawScreenSprite(smoke, 20.0f + 38 * i, 75, 60, 1.5f, 200, i), 1);
  EXPECT_EQ(Sprite::drawScreenSprite(lens, 290, 200, 20, 0.5f, 255, 0), 1);
  EXPECT_EQ(Sprite::drawScreenSprite(splash, 30, 200, 30, 1.0f, 255, 3), 1);
  EXPECT_EQ(Sprite::drawScreenSprite(chaff, 80, 200, 10, 1.0f, 255, 1), 1);
  DisplayRecord flareRecord;
  flareRecord.kind = BX_GO_FLARE;
  flareRecord.screenX = 130;
  flareRecord.screenY = 205;
  flareRecord.depth = 30;
  EXPECT_EQ(drawFlare(flareRecord), 1);

  LaserRecord laser;
  laser.animation = trail;
  const float ends[2][3] = {{-12, 10, 4}, {10, 60, 9}};
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 3; ++k) laser.ends[e][k] = ends[e][k];
    laser.visible[e] = projectWorldPoint(ends[e][0], ends[e][1], ends[e][2], laser.screen[e][0], laser.screen[e][1],
                                         laser.depth[e]);
  }
  EXPECT_EQ(Sprite::drawLaser(laser), 1);

  BulletData bullet{-6, 10, 0, 0.15f, 0.9f - 3.14159265f};
  DisplayRecord tracer;
  tracer.kind = BX_GO_BULLET;
  tracer.handle = &bullet;
  EXPECT_EQ(drawBullet(tracer), 1);

  // A contrail ribbon across the lower middle, fading towards its far end.
  kov::platform::device3d::TransformedVertex ribbon[16];
  // i / 2 numbers the pair and i % 2 picks its edge, 5 pixels either side of the middle line. The
  // last pair, 7, is at x = 213 around y = 136 with alpha 200 - 84 = 116.
  for (int i = 0; i < 16; ++i) {
    const float x = 150.0f + 9.0f * (i / 2), y = 150.0f - 2.0f * (i / 2) + (i % 2 ? 5.0f : -5.0f);
    const std::uint32_t alpha = static_cast<std::uint32_t>(200 - 12 * (i / 2));
    ribbon[i] = {x, y, 0, 0, alpha << 24 | 0xF0F0F0u, 0xFF000000, 0, 0};
  }
  EXPECT_EQ(renderStrip(ribbon, 16, 60, 60), 1);

  // An engine pair with afterburner, and a gun firing, seen from behind and the side.
  EXPECT_EQ(renderAfterBurn(100, 3.0f, 0, 2.0f, 0.8f, 1.0f), 1);
  EXPECT_EQ(renderAfterBurn(85, 5.0f, 0, 2.0f, 0.8f, 1.0f), 1);
  kov::platform::device3d::Matrix4 world;
  // The translation sits in the fourth row of the matrix. The gun fire is drawn at the local
  // origin and so appears at (-4, 5, -2).
  world.m[3][0] = -4;
  world.m[3][1] = 5;
  world.m[3][2] = -2;
  s.device->setTransform(kov::platform::device3d::TransformKind::World, world);
  EXPECT_EQ(Gun::drawFire(0, 0, 0, 3.0f), 1);
  // The world transform stays in the device until it is changed, so it is put back to identity for
  // whatever is drawn next.
  s.device->setTransform(kov::platform::device3d::TransformKind::World, kov::platform::device3d::Matrix4::identity());
  kov::platform::setRandomSource(nullptr);

  const int drawn = scene.changedPixels(background);
  // At least a twentieth of the picture, 3840 of 76800 pixels, must have changed.
  EXPECT_GT(drawn, 320 * 240 / 20);
  ASSERT_TRUE(kov::platform::writeBmp(pictureFile, kov::platform::surfaceToBmp(scene.f.surface)));
}

TEST(Sprite, HeadlessPictureOfSpritesLasersTracersAndFlames) {
  // Each pass has its own file name, so the software picture does not overwrite the hardware one.
  drawEverything(true, "layer_sprites.bmp");
  drawEverything(false, "layer_sprites_software.bmp");
}

}  // namespace
