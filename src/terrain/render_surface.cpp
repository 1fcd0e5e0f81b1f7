#include "terrain/render_surface.h"

#include "platform/trace.h"

namespace plat = kov::platform;

RenderSurface& renderSurface() {
  static RenderSurface instance;
  return instance;
}

int RenderSurface::Attach(plat::Surface* surface) {
  surface_ = surface;
  if (!surface) return 0;
  const plat::SurfaceDesc desc = surface->describe();
  width_ = desc.width;
  height_ = desc.height;
  pitch_ = desc.pitch;
  bitsPerPixel_ = desc.pixel.bitsPerPixel;
  const auto& p = desc.pixel;
  if (p.redMask == 0xF800 && p.greenMask == 0x07E0 && p.blueMask == 0x001F && p.alphaMask == 0) {
    redBits_ = 5, greenBits_ = 6, blueBits_ = 5;
  } else if (p.redMask == 0x7C00 && p.greenMask == 0x03E0 && p.blueMask == 0x001F && !p.palettised) {
    redBits_ = 5, greenBits_ = 5, blueBits_ = 5;
  } else {
    redBits_ = greenBits_ = blueBits_ = 0;
  }
  return 1;
}

std::uint8_t* RenderSurface::Lock() {
  if (!surface_) return nullptr;
  plat::LockedRect locked;
  plat::SurfaceResult result;
  while ((result = surface_->lock(nullptr, &locked)) == plat::SurfaceResult::WasStillDrawing) {
  }
  if (result != plat::SurfaceResult::Ok) {
    plat::traceFormat("DirectDraw Error %s", plat::surfaceResultName(result));
    return nullptr;
  }
  return locked.bits;
}

int RenderSurface::Unlock() {
  if (!surface_) return static_cast<int>(plat::SurfaceResult::InvalidParams);
  return static_cast<int>(surface_->unlock());
}

int RenderSurface::GetBitCounts(int* red, int* green, int* blue) const {
  if (red) *red = redBits_;
  if (green) *green = greenBits_;
  if (blue) *blue = blueBits_;
  return 1;
}

std::uint16_t RenderSurface::packColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  if (greenBits_ == 6) return static_cast<std::uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
  return static_cast<std::uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
}

int RenderSurface::Fill(const plat::Rect* rect, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (!surface_) return 0;
  const plat::SurfaceResult result = surface_->fill(rect, packColor(r, g, b));
  if (result != plat::SurfaceResult::Ok) {
    plat::traceFormat("DirectDraw Error %s", plat::surfaceResultName(result));
    return 0;
  }
  return 1;
}
