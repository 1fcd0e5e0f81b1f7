// Direct2DMng, the display manager: chooses the display device, owns the primary and back
// surfaces, switches between full screen and a window, and shows each finished frame by a
// flip or a blit. Everything draws into the back surface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/surface.h"
#include "platform/window.h"

class Direct2DMng {
 public:
  // Asked with the candidate device's description in device mode 2; true takes it.
  using DeviceQuestion = std::function<bool(const std::string& description)>;

  // mode: 0 the primary display driver, 1 the last separate device when there is one, 2 ask
  // (by default the display asks "Use device <description> ?").
  explicit Direct2DMng(int deviceMode, kov::platform::Display* display = kov::platform::activeDisplay(),
                       DeviceQuestion ask = {});
  ~Direct2DMng();
  Direct2DMng(const Direct2DMng&) = delete;
  Direct2DMng& operator=(const Direct2DMng&) = delete;

  int init(kov::platform::Window* window);
  int switchScreenMode(int width, int height, int bitsPerPixel, int fullScreen);
  void flipToGDI(int flag);
  // Shows the top `height` rows of the back surface (0: the mode height).
  int present(int height);
  void release();

  bool isInitialised() const { return initialised_; }
  kov::platform::Display* directDraw() const { return chosenDevice_; }
  kov::platform::Surface* primarySurface() const { return primary_.get(); }
  kov::platform::Surface* backSurface() const { return back_.get(); }
  int separateDevice() const { return separateDevice_ ? 1 : 0; }
  bool fullScreen() const { return fullScreen_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return bitsPerPixel_; }
  bool backBufferInVideoMemory() const { return videoMemoryBack_; }
  bool gdiFlag() const { return gdi_; }
  int frameWidth() const { return frameWidth_; }
  int frameHeight() const { return frameHeight_; }

  // Written by the owner from brix.ini [RENDER] DoNotFlip after init.
  int doNotFlip = 0;

  // How the frames were shown so far (a flip or a copy).
  long flips() const { return flips_; }
  long blits() const { return blits_; }
  const std::vector<std::string>& deviceDescriptions() const { return deviceDescriptions_; }

 private:
  bool buildSurfaces(int width, int height, bool full);
  void releaseSurfaces();

  bool initialised_ = false;
  kov::platform::Window* window_ = nullptr;
  std::unique_ptr<kov::platform::Surface> primary_;
  std::unique_ptr<kov::platform::Surface> back_;
  kov::platform::Display* chosenDevice_ = nullptr;
  kov::platform::Display* primaryDriver_ = nullptr;  // only with a separate device
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  bool fullScreen_ = false;
  bool videoMemoryBack_ = false;
  bool separateDevice_ = false;
  bool gdi_ = false;
  long flips_ = 0;
  long blits_ = 0;
  std::vector<std::string> deviceDescriptions_;
};
