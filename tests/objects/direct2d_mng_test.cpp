/*
 * Checks how Direct2DMng goes from construction through init and switchScreenMode to present, on
 * displays without a real screen. The fixture resets the global window system around each test and
 * gathers trace output in one string, where the tests look for the refusal messages. A manager
 * must be initialised with the window before it accepts a mode or a frame. The flips, blits and
 * presentCount counters show which path a frame took, and the pixels of the last frame show what
 * arrived.
 */
#include <gtest/gtest.h>

#include <string>

#include "objects/direct2d/direct2d_mng.h"
#include "objects/layer/init_device.h"
#include "platform/display.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace {

// A headless display that offers a second, separate device.
class TwoDeviceDisplay final : public kov::platform::Display {
 public:
  bool isHeadless() const override { return true; }
  std::vector<kov::platform::DisplayDevice> devices() const override {
    // The manager offers the entry flagged false as the separate device; the one flagged true is
    // the primary display.
    return {{"Primary Display Driver", true}, {"Accelerator", false}};
  }
  kov::platform::DisplayMode desktopMode() const override { return {1024, 768, 32}; }
  bool createWindow(const std::string&, int, int, int, int) override { return true; }
  void destroyWindow() override {}
  bool hasWindow() const override { return true; }
  bool pollEvent(kov::platform::InputEvent*) override { return false; }
  void waitForEvent(std::uint32_t) override {}
  bool askYesNo(const std::string& caption, const std::string& text) override {
    // Caption and text are joined so that a test can compare the whole question as one string.
    question = caption + ": " + text;
    return true;
  }
  std::string question;
  bool setMode(const kov::platform::DisplayMode& mode, bool fullScreen) override {
    // A refusal returns before the base class is called, so the display's own mode stays as it
    // was.
    return !refuseModes && kov::platform::Display::setMode(mode, fullScreen);
  }
  bool refuseModes = false;

 protected:
  bool showFrame(const kov::platform::Surface&, int) override { return true; }
};

class Direct2DMngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kov::platform::windowSystem().reset();
    // The sink captures this fixture, so TearDown has to remove it before the string it appends to
    // is destroyed.
    kov::platform::setTraceSink([this](std::string_view t) { traced += std::string(t) + "\n"; });
    ASSERT_TRUE(window.create("KOV", "KOVJets", kov::platform::WS_POPUP | kov::platform::WS_VISIBLE, {0, 0, 640, 480}, nullptr));
  }
  void TearDown() override {
    kov::platform::setTraceSink({});
    kov::platform::windowSystem().reset();
  }
  kov::platform::HeadlessDisplay display;
  kov::platform::Window window;
  std::string traced;
};

TEST_F(Direct2DMngTest, RefusesWorkBeforeInitAndASecondInit) {
  Direct2DMng mng(1, &display);
  EXPECT_EQ(mng.present(0), 0);
  EXPECT_EQ(mng.switchScreenMode(640, 480, 16, 1), 0);
  EXPECT_NE(traced.find("Direct2DMng class not initialized"), std::string::npos);
  ASSERT_EQ(mng.init(&window), 1);
  EXPECT_EQ(mng.init(&window), 0);
  EXPECT_NE(traced.find("Direct2DMng class already initialized"), std::string::npos);
  EXPECT_EQ(mng.separateDevice(), 0);  // one device: the primary display driver
}

TEST_F(Direct2DMngTest, FullScreenFlipsOrCopiesAndKeepsAnUnchangedMode) {
  Direct2DMng mng(1, &display);
  ASSERT_EQ(mng.init(&window), 1);
  ASSERT_EQ(mng.switchScreenMode(640, 480, 16, 1), 1);
  ASSERT_NE(mng.backSurface(), nullptr);
  EXPECT_EQ(mng.backSurface()->format(), kov::platform::PixelFormat::RGB565);
  EXPECT_TRUE(mng.backBufferInVideoMemory());
  kov::platform::Surface* back = mng.backSurface();
  // The same mode again rebuilds nothing.
  ASSERT_EQ(mng.switchScreenMode(640, 480, 16, 1), 1);
  // The same pointer shows that the surface was kept, not released and created again.
  EXPECT_EQ(mng.backSurface(), back);

  back->fill(nullptr, 0x1234);
  EXPECT_EQ(mng.present(0), 1);
  EXPECT_EQ(mng.flips(), 1);
  // From here present copies instead of flipping, so the second frame counts as a blit and flips
  // stays at 1.
  mng.doNotFlip = 1;
  EXPECT_EQ(mng.present(240), 1);
  EXPECT_EQ(mng.blits(), 1);
  ASSERT_NE(display.lastFrame(), nullptr);
  EXPECT_EQ(display.lastFrame()->pixel(10, 10), 0x1234u);
  EXPECT_TRUE(display.fullScreen());
}

TEST_F(Direct2DMngTest, AFailedSwitchKeepsTheStoredMode) {
  TwoDeviceDisplay two;
  Direct2DMng mng(0, &two);
  // Mode 0 ignores the second device even though the display lists one.
  ASSERT_EQ(mng.separateDevice(), 0);
  ASSERT_EQ(mng.init(&window), 1);
  ASSERT_EQ(mng.switchScreenMode(640, 480, 16, 1), 1);
  // Refusal starts only after one switch has succeeded, so there is a stored 640 x 480 x 16 mode
  // to keep when 800 x 600 fails.
  two.refuseModes = true;
  EXPECT_EQ(mng.switchScreenMode(800, 600, 16, 1), 0);
  EXPECT_NE(traced.find("Global fail detection."), std::string::npos);
  EXPECT_EQ(mng.width(), 640);
  EXPECT_EQ(mng.height(), 480);
  EXPECT_EQ(mng.bitsPerPixel(), 16);
  EXPECT_TRUE(mng.fullScreen());
}

TEST_F(Direct2DMngTest, WindowedModeCopiesIntoTheWindow) {
  Direct2DMng mng(0, &display);
  ASSERT_EQ(mng.init(&window), 1);
  ASSERT_EQ(mng.switchScreenMode(640, 480, 16, 0), 1);
  EXPECT_FALSE(mng.fullScreen());
  EXPECT_FALSE(mng.backBufferInVideoMemory());
  // The window was created as a bare popup, so the caption must come from the switch to windowed
  // mode.
  EXPECT_TRUE(window.style() & kov::platform::WS_CAPTION);
  EXPECT_EQ(mng.backSurface()->width(), 640);
  mng.backSurface()->fill(nullptr, 0x00FF);
  EXPECT_EQ(mng.present(0), 1);
  EXPECT_EQ(mng.blits(), 1);
  // The last pixel of a 640 x 480 frame, which shows that the copy reaches the far corner.
  EXPECT_EQ(display.lastFrame()->pixel(639, 479), 0x00FFu);
  mng.release();
  EXPECT_FALSE(mng.isInitialised());
}

TEST_F(Direct2DMngTest, SeparateDeviceForcesFullScreenAndHonoursTheGdiFlag) {
  TwoDeviceDisplay two;
  std::string asked;
  // The question is put during construction, so the answer is already settled before init; false
  // keeps the primary device.
  Direct2DMng no(2, &two, [&](const std::string& d) {
    asked = d;
    return false;
  });
  EXPECT_EQ(asked, "Accelerator");
  EXPECT_EQ(no.separateDevice(), 0);
  // Without a question of its own the display asks, and "Yes" takes the separate device.
  Direct2DMng yes(2, &two);
  EXPECT_EQ(two.question, "Direct2D: Use device Accelerator ?");
  EXPECT_EQ(yes.separateDevice(), 1);

  Direct2DMng mng(1, &two);
  EXPECT_EQ(mng.separateDevice(), 1);
  ASSERT_EQ(mng.init(&window), 1);
  const unsigned style = window.style();
  // The last argument asks for a window, but a manager on the separate device goes full screen
  // anyway.
  ASSERT_EQ(mng.switchScreenMode(640, 480, 16, 0), 1);
  EXPECT_TRUE(mng.fullScreen());
  EXPECT_EQ(window.style(), style);  // the window style is left alone
  mng.flipToGDI(1);
  const long shown = two.presentCount();
  EXPECT_EQ(mng.present(0), 1);
  // With the GDI flag set, present still reports success but shows no frame, so the count stands
  // still.
  EXPECT_EQ(two.presentCount(), shown);

  // Mode 2 with one device asks nothing.
  bool askedSingle = false;
  Direct2DMng single(2, &display, [&](const std::string&) { return askedSingle = true; });
  EXPECT_FALSE(askedSingle);
}

// The 3D device renders into the back surface: in a window as in full screen it must be the
// accelerated device, or the sky, sun, clouds, haze and the alpha pictures are lost.
TEST_F(Direct2DMngTest, TheBackSurfaceTakesTheAcceleratedDeviceInAWindowAndFullScreen) {
  for (int full : {0, 1}) {
    SCOPED_TRACE(full ? "full screen" : "window");
    Direct2DMng mng(0, &display);
    ASSERT_EQ(mng.init(&window), 1);
    ASSERT_EQ(mng.switchScreenMode(640, 480, 16, full), 1);
    // Drops what init and the mode switch traced, so the search below sees only the device's
    // messages.
    traced.clear();
    {
      // The inner scope destroys the device before mng.release() gives up the surface it is
      // attached to.
      InitDevice device(1);
      ASSERT_EQ(device.startUp(&display, mng.backSurface(), 0, 0), 1);
      ASSERT_EQ(device.attachSurface(mng.backSurface()), 1);
      DeviceInfo info;
      ASSERT_EQ(device.getDeviceInfo(info), 1);
      EXPECT_EQ(info.hardware, 1);
      EXPECT_EQ(traced.find("Device not accelerated !"), std::string::npos);
    }
    mng.release();
  }
}

}  // namespace
