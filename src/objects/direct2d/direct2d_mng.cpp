#include "objects/direct2d/direct2d_mng.h"

#include <algorithm>
#include <cstring>

#include "platform/trace.h"

namespace plat = kov::platform;

namespace {

constexpr int kMaxDevices = 8;
constexpr std::size_t kMaxDescription = 63;

plat::PixelFormat formatForDepth(int bitsPerPixel) {
  if (bitsPerPixel == 15) return plat::PixelFormat::RGB555;
  if (bitsPerPixel == 32 || bitsPerPixel == 24) return plat::PixelFormat::XRGB8888;
  return plat::PixelFormat::RGB565;
}

}  // namespace

Direct2DMng::Direct2DMng(int deviceMode, plat::Display* display, DeviceQuestion ask) {
  if (!display) {
    plat::traceMessage("Direct2DMng: no display device");
    return;
  }
  // The device list: the primary display driver first, then any separate device.
  int candidate = -1;
  const auto devices = display->devices();
  for (std::size_t i = 0; i < devices.size() && i < kMaxDevices; ++i) {
    deviceDescriptions_.push_back(devices[i].description.substr(0, kMaxDescription));
    if (!devices[i].primary) candidate = static_cast<int>(i);
  }
  bool takeCandidate = false;
  if (deviceMode == 1) {
    takeCandidate = candidate >= 0;
  } else if (deviceMode == 2 && deviceDescriptions_.size() > 1 && candidate >= 0) {
    const std::string& description = deviceDescriptions_[static_cast<std::size_t>(candidate)];
    takeCandidate = ask ? ask(description) : display->askYesNo("Direct2D", "Use device " + description + " ?");
  }
  // One display back end serves every enumerated device.
  chosenDevice_ = display;
  separateDevice_ = takeCandidate;
  if (separateDevice_) primaryDriver_ = display;
}

Direct2DMng::~Direct2DMng() { release(); }

int Direct2DMng::init(plat::Window* window) {
  if (initialised_) {
    plat::traceMessage("Direct2DMng class already initialized");
    return 0;
  }
  if (!chosenDevice_ || !window) return 0;
  window_ = window;
  // The display shows this window's picture.
  const plat::Rect r = window->rect();
  if (!chosenDevice_->createWindow(window->title(), r.left, r.top, r.width(), r.height())) return 0;
  // A popup window of ours has no frame; the client area is the whole window.
  frameWidth_ = 0;
  frameHeight_ = 0;
  if (separateDevice_ && primaryDriver_ && !primaryDriver_->setMode({640, 480, 16}, true)) return 0;
  width_ = height_ = bitsPerPixel_ = 0;
  fullScreen_ = false;
  initialised_ = true;
  return 1;
}

void Direct2DMng::releaseSurfaces() {
  primary_.reset();
  back_.reset();
}

bool Direct2DMng::buildSurfaces(int width, int height, bool full) {
  releaseSurfaces();
  const plat::PixelFormat format = formatForDepth(bitsPerPixel_ ? bitsPerPixel_ : 16);
  primary_ = plat::Surface::create(width, height, format, true);
  // Full screen: the back buffer of the flip chain, in video memory; a window: an
  // off-screen surface of the client size.
  back_ = plat::Surface::create(width, height, format, full);
  if (!primary_ || !back_) {
    releaseSurfaces();
    return false;
  }
  videoMemoryBack_ = full && back_->describe().videoMemory;
  return true;
}

int Direct2DMng::switchScreenMode(int width, int height, int bitsPerPixel, int fullScreen) {
  if (!initialised_) {
    plat::traceMessage("Direct2DMng class not initialized");
    return 0;
  }
  bool full = fullScreen != 0 || separateDevice_;
  const int oldBpp = bitsPerPixel_;
  auto fail = [&] {
    plat::traceMessage("Global fail detection.");
    bitsPerPixel_ = oldBpp;
    return 0;
  };
  if (width <= 0 || height <= 0) return fail();
  if (full) {
    if (fullScreen_ && width == width_ && height == height_ && bitsPerPixel == bitsPerPixel_) return 1;
    if (!separateDevice_ && window_) {
      window_->setStyle((window_->style() & ~(plat::WS_CAPTION | plat::WS_MINIMIZEBOX)) | plat::WS_POPUP);
    }
    if (!chosenDevice_->setMode({width, height, bitsPerPixel}, true)) return fail();
    bitsPerPixel_ = bitsPerPixel;
    if (!buildSurfaces(width, height, true)) return fail();
  } else {
    if (fullScreen_) chosenDevice_->restoreMode();
    if (window_) {
      window_->setStyle((window_->style() & ~plat::WS_POPUP) | plat::WS_CAPTION | plat::WS_MINIMIZEBOX);
      const plat::Rect r = window_->rect();
      window_->moveWindow({r.left, r.top, r.left + width + frameWidth_, r.top + height + frameHeight_});
    }
    if (!chosenDevice_->setMode({width, height, bitsPerPixel}, false)) return fail();
    bitsPerPixel_ = bitsPerPixel;
    const int clientWidth = window_ ? window_->clientRect().width() - frameWidth_ : width;
    const int clientHeight = window_ ? window_->clientRect().height() - frameHeight_ : height;
    if (!buildSurfaces(clientWidth > 0 ? clientWidth : width, clientHeight > 0 ? clientHeight : height, false))
      return fail();
  }
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  fullScreen_ = full;
  return 1;
}

void Direct2DMng::flipToGDI(int flag) {
  if (!separateDevice_) {
    gdi_ = false;
    return;
  }
  gdi_ = flag != 0;
}

int Direct2DMng::present(int height) {
  if (!initialised_) {
    plat::traceMessage("Direct2DMng class not initialized");
    return 0;
  }
  if (gdi_ && separateDevice_) return 1;
  if (!primary_ || !back_) return 1;
  const int rows = height > 0 ? std::min(height, back_->height()) : std::min(height_, back_->height());
  const plat::Rect area{0, 0, std::min(width_, back_->width()), rows};
  if (area.empty()) return 1;
  if (fullScreen_ && ((videoMemoryBack_ && doNotFlip == 0) || separateDevice_)) {
    // A flip shows the back buffer as it stands.
    for (int y = 0; y < back_->height(); ++y)
      std::memcpy(primary_->row(y), back_->row(y), static_cast<std::size_t>(back_->pitch()));
    ++flips_;
    chosenDevice_->present(*primary_, back_->height());
    return 1;
  }
  const plat::SurfaceResult result = primary_->bltFast(0, 0, *back_, &area, plat::kBlitWait);
  if (result != plat::SurfaceResult::Ok) {
    plat::traceFormat("Unknown Error: %d", static_cast<int>(result));
    return 1;
  }
  ++blits_;
  chosenDevice_->present(*primary_, rows);
  return 1;
}

void Direct2DMng::release() {
  if (!initialised_) return;
  if (fullScreen_ && chosenDevice_) chosenDevice_->restoreMode();
  releaseSurfaces();
  initialised_ = false;
  width_ = height_ = bitsPerPixel_ = 0;
  fullScreen_ = false;
}
