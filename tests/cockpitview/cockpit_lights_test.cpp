#include "cockpitview/cockpit_lights.h"

#include <gtest/gtest.h>

#include "cockpitview/cursor_sprite.h"

namespace {

using cockpitview::AnimatedCockpitLight;
using cockpitview::CockpitLight;
using cockpitview::CockpitLightDesc;
using cockpitview::LightTargets;
using kov::platform::PixelFormat;
using kov::platform::Rect;
using kov::platform::Surface;

constexpr std::uint32_t kKey = 0x07FF;

// A light sheet whose rows 0, 1, 2 are the pixel values 0x100, 0x101, 0x102, six strips and
// a screen, with panel x 0 at screen x -640 (the forward view).
struct Bench {
  Bench() {
    sheet->fill(nullptr, kKey);
    sheet->setColorKey(kKey);
    for (int row = 0; row < 3; ++row) {
      const Rect r{0, row * 10, 20, row * 10 + 10};
      sheet->fill(&r, 0x100u + static_cast<unsigned>(row));
    }
    for (int i = 0; i < 6; ++i) {
      strips[static_cast<std::size_t>(i)] = Surface::create(320, 100, PixelFormat::RGB565);
      strips[static_cast<std::size_t>(i)]->fill(nullptr, 0);
      targets.strips[static_cast<std::size_t>(i)] = strips[static_cast<std::size_t>(i)].get();
    }
    screen->fill(nullptr, 0);
    targets.sheet = sheet.get();
    targets.screen = screen.get();
    targets.screenX = -640;
    targets.screenY = 300;
  }
  static CockpitLightDesc light(int x, int y, bool blink = false) {
    CockpitLightDesc d;
    d.active = 1;
    d.left = 0, d.top = 0, d.right = 20, d.bottom = 10;
    d.width = 20, d.height = 10;
    d.offsetX = x, d.offsetY = y, d.strip = x / 320, d.blink = blink ? 1 : 0;
    return d;
  }
  std::unique_ptr<Surface> sheet = Surface::create(40, 40, PixelFormat::RGB565);
  std::array<std::unique_ptr<Surface>, 6> strips;
  std::unique_ptr<Surface> screen = Surface::create(640, 480, PixelFormat::RGB565);
  LightTargets targets;
};

TEST(CockpitLightsTest, ABlinkingLightFlipsAfterMoreThan300Milliseconds) {
  Bench b;
  CockpitLight l(Bench::light(700, 20, true));
  EXPECT_TRUE(l.update(1, b.targets, false, 0));  // switched on: painted, phase 0
  EXPECT_EQ(b.screen->pixel(65, 325), 0x100u);
  EXPECT_FALSE(l.update(1, b.targets, false, 200));
  EXPECT_TRUE(l.update(1, b.targets, false, 200));  // 400 ms gathered
  EXPECT_EQ(l.blinkPhase(), 1);
  EXPECT_EQ(b.screen->pixel(65, 325), 0x101u);
  EXPECT_EQ(b.strips[2]->pixel(65, 25), 0x101u);  // the strip carries the lit image too
  EXPECT_FALSE(l.update(1, b.targets, false, 300));
  EXPECT_TRUE(l.update(1, b.targets, false, 1));
  EXPECT_EQ(l.blinkPhase(), 0);
  // Switched off: the off image, phase reset.
  EXPECT_TRUE(l.update(0, b.targets, false, 0));
  EXPECT_EQ(b.screen->pixel(65, 325), 0x100u);
}

TEST(CockpitLightsTest, ThreeStatesAndComplexChainsAndStripCrossing) {
  Bench b;
  CockpitLight l(Bench::light(310, 5));
  EXPECT_TRUE(l.update(2, b.targets, false, 0));
  EXPECT_EQ(b.strips[0]->pixel(315, 10), 0x102u);
  EXPECT_EQ(b.strips[1]->pixel(5, 10), 0x102u);  // the part beyond x 320
  EXPECT_EQ(b.strips[1]->pixel(10, 10), 0u);
  EXPECT_FALSE(l.update(2, b.targets, false, 16));
  EXPECT_TRUE(l.update(2, b.targets, true, 16));  // a full redraw repaints
  // On a flip chain a change is drawn again in the next frame, for the other buffer.
  b.targets.complex = true;
  EXPECT_TRUE(l.update(1, b.targets, false, 16));
  EXPECT_TRUE(l.update(1, b.targets, false, 16));
  EXPECT_FALSE(l.update(1, b.targets, false, 16));

  // One on/off light repaints a frame: two switched on together show in two frames.
  cockpitview::CockpitDescription desc;
  desc.lights[0] = Bench::light(700, 20);
  desc.lights[1] = Bench::light(740, 20);
  desc.threeState[0] = Bench::light(780, 20);
  cockpitview::CockpitLights lights;
  lights.configure(desc);
  Bench c;
  const std::array<int, 9> on{1, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(lights.draw(on, 0, {3, 0, 0, 0}, c.targets, false, 16));
  EXPECT_EQ(lights.onOff()[0].shownState(), 1);
  EXPECT_EQ(lights.onOff()[1].shownState(), 0);
  EXPECT_TRUE(lights.draw(on, 0, {3, 0, 0, 0}, c.targets, false, 16));
  EXPECT_EQ(lights.onOff()[1].shownState(), 1);
  EXPECT_EQ(lights.threeState()[0].shownState(), 0);  // a value of 3 shows the off image
  EXPECT_FALSE(lights.draw(on, 0, {3, 0, 0, 0}, c.targets, false, 16));
}

TEST(CockpitLightsTest, TheAnimatedLightRunsThroughItsFrames) {
  Bench b;
  cockpitview::AnimatedLightDesc d;
  static_cast<CockpitLightDesc&>(d) = Bench::light(700, 20);
  d.animTime = 2000;
  d.animFrames = 2;
  AnimatedCockpitLight l(d);
  EXPECT_FALSE(l.update(0, b.targets, false, 16));
  EXPECT_TRUE(l.update(1, b.targets, false, 16));
  EXPECT_EQ(l.frame(), 0);
  EXPECT_TRUE(l.update(1, b.targets, false, 900));
  EXPECT_EQ(l.frame(), 0);
  EXPECT_TRUE(l.update(1, b.targets, false, 200));  // more than 1000 ms
  EXPECT_EQ(l.frame(), 1);
  EXPECT_EQ(b.screen->pixel(65, 325), 0x101u);
  EXPECT_FALSE(l.update(1, b.targets, false, 5000));  // arrived: nothing more to do
  EXPECT_TRUE(l.update(0, b.targets, false, 16));
  EXPECT_EQ(l.frame(), 1);
  EXPECT_TRUE(l.update(0, b.targets, false, 1001));
  EXPECT_EQ(l.frame(), 0);
  EXPECT_EQ(b.screen->pixel(65, 325), 0x100u);
}

// The cursor sprite on a screen of plain colour: its frame is a 4 x 4 block of 0x7777.
struct SpriteBench {
  explicit SpriteBench(bool complex) {
    screen->fill(nullptr, 0x1111);
    std::array<std::unique_ptr<Surface>, 5> frames;
    frames[0] = Surface::create(4, 4, PixelFormat::RGB565);
    frames[0]->fill(nullptr, 0x7777);
    frames[0]->setColorKey(kKey);
    EXPECT_TRUE(sprite.init(4, 4, 1, std::move(frames), Surface::create(4, 4, PixelFormat::RGB565),
                            Surface::create(4, 4, PixelFormat::RGB565), complex));
  }
  std::unique_ptr<Surface> screen = Surface::create(640, 480, PixelFormat::RGB565);
  cockpitview::AnimClass sprite;
};

TEST(CockpitCursorSpriteTest, SavesAndRestoresTheBackgroundOnATwoBufferChain) {
  SpriteBench b(true);
  EXPECT_EQ(b.sprite.draw(100, 100, *b.screen, 0, true), 0);  // a restart draws nothing
  EXPECT_EQ(b.screen->pixel(101, 101), 0x1111u);
  EXPECT_EQ(b.sprite.draw(100, 100, *b.screen, 0, false), 1);
  EXPECT_EQ(b.screen->pixel(101, 101), 0x7777u);
  // Moving: the old place gets its background back, the sprite shows at the new one.
  EXPECT_EQ(b.sprite.draw(200, 100, *b.screen, 0, false), 1);
  EXPECT_EQ(b.screen->pixel(101, 101), 0x1111u);
  EXPECT_EQ(b.screen->pixel(201, 101), 0x7777u);
  // The other buffer still shows the sprite at the old place: the next move puts the
  // background saved there back too.
  b.screen->fill(nullptr, 0x2222);
  b.sprite.draw(200, 100, *b.screen, 0, false);
  EXPECT_EQ(b.sprite.draw(300, 100, *b.screen, 0, false), 1);
  EXPECT_EQ(b.screen->pixel(101, 101), 0x1111u);
  EXPECT_EQ(b.screen->pixel(301, 101), 0x7777u);

  // Hiding restores the background on the next two frames, then does nothing further.
  SpriteBench h(false);
  h.sprite.draw(100, 100, *h.screen, 0, true);
  h.sprite.draw(100, 100, *h.screen, 0, false);
  h.sprite.show(false, 0);
  for (const std::uint32_t fill : {0x3333u, 0x4444u}) {
    h.screen->fill(nullptr, fill);
    EXPECT_EQ(h.sprite.draw(100, 100, *h.screen, 0, false), 1);
    EXPECT_EQ(h.screen->pixel(101, 101), 0x1111u) << fill;
  }
  h.screen->fill(nullptr, 0x5555);
  EXPECT_EQ(h.sprite.draw(100, 100, *h.screen, 0, false), 1);
  EXPECT_EQ(h.screen->pixel(101, 101), 0x5555u);
  // Above the limit the sprite is only blitted: the screen there is redrawn every frame.
  SpriteBench c(false);
  c.sprite.draw(10, 10, *c.screen, 480, true);
  c.sprite.draw(10, 10, *c.screen, 480, false);
  c.screen->fill(nullptr, 0x5555);
  c.sprite.draw(10, 10, *c.screen, 480, false);
  EXPECT_EQ(c.screen->pixel(11, 11), 0x7777u);
  EXPECT_EQ(c.screen->pixel(20, 20), 0x5555u);
  // Off the screen's edge the sprite is clipped.
  EXPECT_EQ(c.sprite.draw(638, 478, *c.screen, 0, false), 1);
  EXPECT_EQ(c.screen->pixel(639, 479), 0x7777u);
  EXPECT_FALSE(c.sprite.init(4, 4, 5, {}, nullptr, nullptr, false));
}

}  // namespace
