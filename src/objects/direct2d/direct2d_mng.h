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

  bool isInitialised() const { return _initialised; }
  kov::platform::Display* directDraw() const { return _chosenDevice; }
  kov::platform::Surface* primarySurface() const { return _primary.get(); }
  kov::platform::Surface* backSurface() const { return _back.get(); }
  int separateDevice() const { return _separateDevice ? 1 : 0; }
  bool fullScreen() const { return _fullScreen; }
  int width() const { return _width; }
  int height() const { return _height; }
  int bitsPerPixel() const { return _bitsPerPixel; }
  bool backBufferInVideoMemory() const { return _videoMemoryBack; }
  bool gdiFlag() const { return _gdi; }
  int frameWidth() const { return _frameWidth; }
  int frameHeight() const { return _frameHeight; }

  // Written by the owner from brix.ini [RENDER] DoNotFlip after init.
  int doNotFlip = 0;

  // How the frames were shown so far (a flip or a copy).
  long flips() const { return _flips; }
  long blits() const { return _blits; }
  const std::vector<std::string>& deviceDescriptions() const { return _deviceDescriptions; }

 private:
  bool buildSurfaces(int width, int height, bool full);
  void releaseSurfaces();

  bool _initialised = false;
  kov::platform::Window* _window = nullptr;
  std::unique_ptr<kov::platform::Surface> _primary;
  std::unique_ptr<kov::platform::Surface> _back;
  kov::platform::Display* _chosenDevice = nullptr;
  kov::platform::Display* _primaryDriver = nullptr;  // only with a separate device
  int _width = 0;
  int _height = 0;
  int _bitsPerPixel = 0;
  int _frameWidth = 0;
  int _frameHeight = 0;
  bool _fullScreen = false;
  bool _videoMemoryBack = false;
  bool _separateDevice = false;
  bool _gdi = false;
  long _flips = 0;
  long _blits = 0;
  std::vector<std::string> _deviceDescriptions;
};
