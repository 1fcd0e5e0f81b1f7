/*
 * Chooses the display device, switches screen modes and shows the picture drawn in the back
 * surface. The constructor picks the device, init() creates the display's window, and
 * switchScreenMode() sets the mode and builds the primary and back surfaces. present() then copies
 * back to primary and hands that to the display. release() drops the surfaces but keeps the chosen
 * device, so init() can run again. The destructor may still restore the mode, so the display must
 * outlive this object.
 */
#include "objects/direct2d/direct2d_mng.h"

#include <algorithm>
#include <cstring>

#include "platform/trace.h"

namespace {

constexpr int kMaxDevices = 8;
constexpr std::size_t kMaxDescription = 63;

// Depths not tested for, 16 among them, get RGB565.
kov::platform::PixelFormat formatForDepth(int bitsPerPixel) {
  if (bitsPerPixel == 15) return kov::platform::PixelFormat::RGB555;
  if (bitsPerPixel == 32 || bitsPerPixel == 24) return kov::platform::PixelFormat::XRGB8888;
  return kov::platform::PixelFormat::RGB565;
}

}  // namespace

Direct2DMng::Direct2DMng(int deviceMode, kov::platform::Display* display, DeviceQuestion ask) {
  if (!display) {
    kov::platform::traceMessage("Direct2DMng: no display device");
    return;
  }
  // The device list: the primary display driver first, then any separate device.
  int candidate = -1;
  const auto devices = display->devices();
  for (std::size_t i = 0; i < devices.size() && i < kMaxDevices; ++i) {
    _deviceDescriptions.push_back(devices[i].description.substr(0, kMaxDescription));
    // The last separate device among the first eight wins. Its index also fits
    // _deviceDescriptions, which gets one entry per device looked at.
    if (!devices[i].primary) candidate = static_cast<int>(i);
  }
  // Mode 1 takes the separate device without asking, mode 2 asks first, and other modes stay with
  // the primary driver.
  bool takeCandidate = false;
  if (deviceMode == 1) {
    takeCandidate = candidate >= 0;
  } else if (deviceMode == 2 && _deviceDescriptions.size() > 1 && candidate >= 0) {
    const std::string& description = _deviceDescriptions[static_cast<std::size_t>(candidate)];
    takeCandidate = ask ? ask(description) : display->askYesNo("Direct2D", "Use device " + description + " ?");
  }
  // One display back end serves every enumerated device.
  _chosenDevice = display;
  _separateDevice = takeCandidate;
  if (_separateDevice) _primaryDriver = display;
}

Direct2DMng::~Direct2DMng() { release(); }

// Returns 1 on success and 0 on failure; a second call returns 0 and changes nothing.
int Direct2DMng::init(kov::platform::Window* window) {
  if (_initialised) {
    kov::platform::traceMessage("Direct2DMng class already initialized");
    return 0;
  }
  if (!_chosenDevice || !window) return 0;
  _window = window;
  // The display shows this window's picture.
  const kov::platform::Rect r = window->rect();
  if (!_chosenDevice->createWindow(window->title(), r.left, r.top, r.width(), r.height())) return 0;
  // A popup window of ours has no frame; the client area is the whole window.
  _frameWidth = 0;
  _frameHeight = 0;
  if (_separateDevice && _primaryDriver && !_primaryDriver->setMode({640, 480, 16}, true)) return 0;
  _width = _height = _bitsPerPixel = 0;
  // Being false, this keeps the same-mode shortcut in switchScreenMode() from firing before
  // surfaces exist.
  _fullScreen = false;
  _initialised = true;
  return 1;
}

void Direct2DMng::releaseSurfaces() {
  _primary.reset();
  _back.reset();
}

// Leaves both surfaces or neither. The pixel format comes from _bitsPerPixel, so the caller must
// set the new depth first; 0 counts as 16.
bool Direct2DMng::buildSurfaces(int width, int height, bool full) {
  releaseSurfaces();
  const kov::platform::PixelFormat format = formatForDepth(_bitsPerPixel ? _bitsPerPixel : 16);
  _primary = kov::platform::Surface::create(width, height, format, true);
  // Full screen: the back buffer of the flip chain; a window: an off-screen surface of the
  // client size. Both live in video memory: the 3D device renders only into video memory and
  // falls back to the software emulation (lowest detail: no sub-parts, no shadows) otherwise.
  _back = kov::platform::Surface::create(width, height, format, true);
  if (!_primary || !_back) {
    releaseSurfaces();
    return false;
  }
  _videoMemoryBack = full && _back->describe().videoMemory;
  return true;
}

// Size and full-screen state are stored only after all steps have succeeded. The depth has to
// change earlier, for buildSurfaces(), so fail() puts the old one back.
int Direct2DMng::switchScreenMode(int width, int height, int bitsPerPixel, int fullScreen) {
  if (!_initialised) {
    kov::platform::traceMessage("Direct2DMng class not initialized");
    return 0;
  }
  // A separate device has no windowed mode here, whatever the caller asks.
  bool full = fullScreen != 0 || _separateDevice;
  const int oldBpp = _bitsPerPixel;
  auto fail = [&] {
    kov::platform::traceMessage("Global fail detection.");
    _bitsPerPixel = oldBpp;
    return 0;
  };
  if (width <= 0 || height <= 0) return fail();
  if (full) {
    // An unchanged full-screen mode keeps its surfaces and their contents.
    if (_fullScreen && width == _width && height == _height && bitsPerPixel == _bitsPerPixel) return 1;
    if (!_separateDevice && _window) {
      _window->setStyle((_window->style() & ~(kov::platform::WS_CAPTION | kov::platform::WS_MINIMIZEBOX)) | kov::platform::WS_POPUP);
    }
    if (!_chosenDevice->setMode({width, height, bitsPerPixel}, true)) return fail();
    _bitsPerPixel = bitsPerPixel;
    if (!buildSurfaces(width, height, true)) return fail();
  } else {
    // The desktop mode comes back before the window is restyled and moved.
    if (_fullScreen) _chosenDevice->restoreMode();
    if (_window) {
      _window->setStyle((_window->style() & ~kov::platform::WS_POPUP) | kov::platform::WS_CAPTION | kov::platform::WS_MINIMIZEBOX);
      const kov::platform::Rect r = _window->rect();
      _window->moveWindow({r.left, r.top, r.left + width + _frameWidth, r.top + height + _frameHeight});
    }
    if (!_chosenDevice->setMode({width, height, bitsPerPixel}, false)) return fail();
    _bitsPerPixel = bitsPerPixel;
    const int clientWidth = _window ? _window->clientRect().width() - _frameWidth : width;
    const int clientHeight = _window ? _window->clientRect().height() - _frameHeight : height;
    if (!buildSurfaces(clientWidth > 0 ? clientWidth : width, clientHeight > 0 ? clientHeight : height, false))
      return fail();
  }
  _width = width;
  _height = height;
  _bitsPerPixel = bitsPerPixel;
  _fullScreen = full;
  return 1;
}

// Has an effect only with a separate device; while the flag is set, present() returns 1 without
// showing anything.
void Direct2DMng::flipToGDI(int flag) {
  if (!_separateDevice) {
    _gdi = false;
    return;
  }
  _gdi = flag != 0;
}

// A positive height limits a blit to that many top rows: 200 on a 640x480 picture shows 200 rows,
// 0 shows all 480. A flip ignores the limit and shows the whole back surface.
int Direct2DMng::present(int height) {
  if (!_initialised) {
    kov::platform::traceMessage("Direct2DMng class not initialized");
    return 0;
  }
  if (_gdi && _separateDevice) return 1;
  if (!_primary || !_back) return 1;
  const int rows = height > 0 ? std::min(height, _back->height()) : std::min(_height, _back->height());
  const kov::platform::Rect area{0, 0, std::min(_width, _back->width()), rows};
  if (area.empty()) return 1;
  // Copying whole rows by the back surface's pitch relies on buildSurfaces() creating both
  // surfaces with the same size and format.
  if (_fullScreen && ((_videoMemoryBack && doNotFlip == 0) || _separateDevice)) {
    // A flip shows the back buffer as it stands.
    for (int y = 0; y < _back->height(); ++y)
      std::memcpy(_primary->row(y), _back->row(y), static_cast<std::size_t>(_back->pitch()));
    ++_flips;
    _chosenDevice->present(*_primary, _back->height());
    return 1;
  }
  const kov::platform::SurfaceResult result = _primary->bltFast(0, 0, *_back, &area, kov::platform::kBlitWait);
  // A failed blit is traced and still returns 1; it is not counted in _blits.
  if (result != kov::platform::SurfaceResult::Ok) {
    kov::platform::traceFormat("Unknown Error: %d", static_cast<int>(result));
    return 1;
  }
  ++_blits;
  _chosenDevice->present(*_primary, rows);
  return 1;
}

// The mode is restored while _fullScreen still tells that it was changed. A repeated call does
// nothing, so the destructor may follow an explicit release().
void Direct2DMng::release() {
  if (!_initialised) return;
  if (_fullScreen && _chosenDevice) _chosenDevice->restoreMode();
  releaseSurfaces();
  _initialised = false;
  _width = _height = _bitsPerPixel = 0;
  _fullScreen = false;
}
