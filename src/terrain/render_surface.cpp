/*
 * Caches the attached surface's size, pitch and 16-bit layout, then gives direct pixel access
 * through Lock and Unlock and colour fills through Fill. The bit counts found by Attach steer
 * packColor, which Fill uses, so Attach has to come first. The surface is held as a plain pointer
 * and is never deleted here.
 */
#include "terrain/render_surface.h"

#include "platform/trace.h"

RenderSurface& renderSurface() {
  static RenderSurface instance;
  return instance;
}

int RenderSurface::Attach(kov::platform::Surface* surface) {
  _surface = surface;
  // Attaching null clears only the pointer: the size, pitch and bit counts of the last surface
  // stay readable.
  if (!surface) return 0;
  const kov::platform::SurfaceDesc desc = surface->describe();
  _width = desc.width;
  _height = desc.height;
  _pitch = desc.pitch;
  _bitsPerPixel = desc.pixel.bitsPerPixel;
  const auto& p = desc.pixel;
  if (p.redMask == 0xF800 && p.greenMask == 0x07E0 && p.blueMask == 0x001F && p.alphaMask == 0) {
    _redBits = 5, _greenBits = 6, _blueBits = 5;
  } else if (p.redMask == 0x7C00 && p.greenMask == 0x03E0 && p.blueMask == 0x001F && !p.palettised) {
    _redBits = 5, _greenBits = 5, _blueBits = 5;
  } else {
    _redBits = _greenBits = _blueBits = 0;
  }
  return 1;
}

std::uint8_t* RenderSurface::Lock() {
  if (!_surface) return nullptr;
  kov::platform::LockedRect locked;
  kov::platform::SurfaceResult result;
  // Retries without a pause, so the calling thread stays busy until the surface stops drawing or
  // gives another result.
  while ((result = _surface->lock(nullptr, &locked)) == kov::platform::SurfaceResult::WasStillDrawing) {
  }
  if (result != kov::platform::SurfaceResult::Ok) {
    kov::platform::traceFormat("DirectDraw Error %s", kov::platform::surfaceResultName(result));
    return nullptr;
  }
  return locked.bits;
}

int RenderSurface::Unlock() {
  if (!_surface) return static_cast<int>(kov::platform::SurfaceResult::InvalidParams);
  return static_cast<int>(_surface->unlock());
}

int RenderSurface::GetBitCounts(int* red, int* green, int* blue) const {
  if (red) *red = _redBits;
  if (green) *green = _greenBits;
  if (blue) *blue = _blueBits;
  return 1;
}

// Drops the low bits of each byte. For (255, 128, 0) the 5-6-5 value is 0xF800 | 0x0400 = 0xFC00
// and the 5-5-5 value is 0x7C00 | 0x0200 = 0x7E00.
std::uint16_t RenderSurface::packColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  if (_greenBits == 6) return static_cast<std::uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
  return static_cast<std::uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
}

int RenderSurface::Fill(const kov::platform::Rect* rect, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (!_surface) return 0;
  const kov::platform::SurfaceResult result = _surface->fill(rect, packColor(r, g, b));
  if (result != kov::platform::SurfaceResult::Ok) {
    kov::platform::traceFormat("DirectDraw Error %s", kov::platform::surfaceResultName(result));
    return 0;
  }
  return 1;
}
