/*
 * Creates the cockpit's 16-bit surfaces, fills them from bitmaps, recolours or darkens their
 * pixels and copies rectangles between them. Pixel work runs directly on 565 or 555 words under a
 * whole-surface lock that lasts until the function returns. The colour key set at creation is
 * honoured later by the darkening and the keyed copies. Darkening has to follow loading, since
 * loading overwrites the pixels. Copies go to the platform's blit first and to a processor loop
 * when that cannot serve them, while a lost surface is reported apart from other failures.
 */
#include "cockpitview/cockpit_surfaces.h"

#include <algorithm>
#include <cstring>

#include "platform/bmp.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace cockpitview {

using kov::platform::LockedRect;
using kov::platform::SurfaceResult;

// Keeps the top bits of each 8-bit channel and places red above green above blue. A green of 0xFC
// alone becomes 63 << 5 = 0x07E0 with 6 green bits and 31 << 5 = 0x03E0 with 5. No channel may
// have more than 8 bits.
std::uint32_t packRgb(std::uint32_t colour, int redBits, int greenBits, int blueBits) {
  const std::uint32_t r = colourRed(colour) >> (8 - redBits);
  const std::uint32_t g = colourGreen(colour) >> (8 - greenBits);
  const std::uint32_t b = colourBlue(colour) >> (8 - blueBits);
  return (r << (greenBits + blueBits)) + (g << blueBits) + b;
}

std::uint32_t colourToPixel(PixelFormat format, std::uint32_t colour) {
  if (format == PixelFormat::RGB565) return packRgb(colour, 5, 6, 5);
  if (format == PixelFormat::RGB555) return packRgb(colour, 5, 5, 5);
  return 0;
}

// Returns null for a side outside 1..4096 or when the surface cannot be made. The caller owns the
// result.
std::unique_ptr<Surface> SurfaceMaker::create(int width, int height, std::uint32_t keyColour, bool forceSystemMemory) {
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return nullptr;
  const long size = static_cast<long>(width) * height * 2;
  bool video = false;
  // Video memory is requested only while the whole surface fits the remaining budget, at two bytes
  // a pixel: a 320 x 480 strip takes 307200 bytes. A larger surface goes to system memory and
  // leaves the budget for smaller ones.
  if (!forceSystemMemory && !_systemTarget && size <= _budget) {
    _budget -= size;
    video = true;
  }
  auto surface = Surface::create(width, height, _format, video);
  if (!surface) return nullptr;
  surface->setColorKey(colourToPixel(_format, keyColour) & 0xFFFF);
  surface->fill(nullptr, 0);
  // The hook sees a surface that already has its key and is cleared to 0, before the caller
  // receives it.
  if (onCreate) onCreate(*surface);
  return surface;
}

namespace {

// A whole-surface lock released when the object goes.
class SurfaceLock {
 public:
  // When the lock fails, _ok stays false and the destructor leaves the surface alone. Callers must
  // test ok() before using row().
  explicit SurfaceLock(Surface& surface) : _surface(surface) { _ok = surface.lock(nullptr, &_rect) == SurfaceResult::Ok; }
  ~SurfaceLock() {
    if (_ok) _surface.unlock();
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool ok() const { return _ok; }
  // The pitch counts bytes and may exceed two per pixel of width, so the row offset is added
  // before the cast to 16-bit pixels.
  std::uint16_t* row(int y) const { return reinterpret_cast<std::uint16_t*>(_rect.bits + static_cast<std::ptrdiff_t>(y) * _rect.pitch); }

 private:
  Surface& _surface;
  LockedRect _rect;
  bool _ok = false;
};

bool is16Bit(const Surface& s) { return s.format() == PixelFormat::RGB565 || s.format() == PixelFormat::RGB555; }

}  // namespace

bool recolourSurface(Surface& surface, std::uint32_t colour) {
  if (!is16Bit(surface)) return false;
  const bool is565 = surface.format() == PixelFormat::RGB565;
  // Full green and blue without red marks the pixels to keep. The test uses this fixed value, not
  // the colour key of the surface.
  const std::uint16_t untouched = is565 ? 0x07FF : 0x03FF;
  const auto pixel = static_cast<std::uint16_t>(is565 ? packRgb(colour, 5, 6, 5) : packRgb(colour, 5, 5, 5));
  SurfaceLock lock(surface);
  if (!lock.ok()) return false;
  for (int y = 0; y < surface.height(); ++y) {
    std::uint16_t* p = lock.row(y);
    for (int x = 0; x < surface.width(); ++x)
      if (p[x] != untouched) p[x] = pixel;
  }
  return true;
}

bool shiftSurfaceChannels(Surface& surface, int redShift, int greenShift, int blueShift) {
  if (!is16Bit(surface)) return false;
  const auto info = kov::platform::pixelFormatInfo(surface.format());
  // 0x10000 lies above every 16-bit pixel, so a surface without a key has all its pixels shifted.
  const std::uint32_t key = surface.colorKey().value_or(0x10000);
  auto shift = [](int s) { return std::clamp(s, 0, 15); };
  const int rs = shift(redShift), gs = shift(greenShift), bs = shift(blueShift);
  SurfaceLock lock(surface);
  if (!lock.ok()) return false;
  for (int y = 0; y < surface.height(); ++y) {
    std::uint16_t* p = lock.row(y);
    for (int x = 0; x < surface.width(); ++x) {
      const std::uint32_t v = p[x];
      if (v == key) continue;
      // Masking again after the shift drops bits that slid into the neighbouring channel. In 565,
      // a full red of 0xF800 shifted by 1 is 0x7C00, and the mask leaves 0x7800, which is red 15
      // of 31.
      p[x] = static_cast<std::uint16_t>((((v & info.redMask) >> rs) & info.redMask) |
                                        (((v & info.greenMask) >> gs) & info.greenMask) |
                                        (((v & info.blueMask) >> bs) & info.blueMask));
    }
  }
  return true;
}

bool isNightTime(std::int64_t timeOfDayMs) {
  // The factors are single-precision constants; the product is formed in double precision,
  // which puts 05:00:00 itself just above 5 hours.
  const double hours = static_cast<double>(timeOfDayMs) * static_cast<double>(0.001f) *
                       static_cast<double>(0.016666668f) * static_cast<double>(0.016666668f);
  // The time is not wrapped at midnight, so a negative value or one beyond 24 hours counts as day.
  // 77400000 ms is 21.5 hours and therefore night.
  return (hours >= 20.0 && hours <= 24.0) || (hours >= 0.0 && hours <= 5.0);
}

// The result tells whether it is night, even if the surface could not be shaded. Each call darkens
// the current pixels further, so a surface should be shaded once after each load.
bool applyNightShade(Surface& surface, std::int64_t timeOfDayMs, int redShift, int greenShift, int blueShift) {
  if (!isNightTime(timeOfDayMs)) return false;
  shiftSurfaceChannels(surface, redShift, greenShift, blueShift);
  return true;
}

bool loadBitmapToSurface(Surface& surface, const std::string& path) {
  const auto image = kov::platform::readBmp(kov::platform::resolvePath(path));
  if (!image) {
    kov::platform::traceMessage("loadBitmapToSurface : Can't create bitmap handle");
    return false;
  }
  if (!is16Bit(surface)) return false;
  // The picture is copied unscaled to the top left corner. What exceeds the surface is cut off,
  // and surface pixels beyond the picture keep their contents.
  const int w = std::min(surface.width(), image->width);
  const int h = std::min(surface.height(), image->height);
  SurfaceLock lock(surface);
  if (!lock.ok()) {
    kov::platform::traceMessage("copyBitmapToSurface : Can't lock surface");
    return false;
  }
  for (int y = 0; y < h; ++y) {
    std::uint16_t* p = lock.row(y);
    for (int x = 0; x < w; ++x) {
      const kov::platform::Rgba8 c = image->colorAt(x, y);
      p[x] = static_cast<std::uint16_t>(kov::platform::packColor(surface.format(), c.r, c.g, c.b));
    }
  }
  return true;
}

namespace {

// The right and bottom edges are exclusive, and empty or reversed rectangles are refused. A
// 40-pixel rectangle fits a 640-pixel target at x = 600 but not at 601.
bool insideBoth(const Surface& dst, int x, int y, const Surface& src, const Rect& r) {
  if (r.left < 0 || r.top < 0 || r.right > src.width() || r.bottom > src.height()) return false;
  if (r.right <= r.left || r.bottom <= r.top) return false;
  if (x < 0 || y < 0) return false;
  return static_cast<long>(x) + r.width() <= dst.width() && static_cast<long>(y) + r.height() <= dst.height();
}

bool handBlit(Surface& dst, int x, int y, Surface& src, const Rect& r, bool keyed) {
  // Both surfaces are locked whole at the same time, so a copy within one surface is refused
  // before any lock is taken.
  if (&dst == &src) return false;
  SurfaceLock target(dst);
  if (!target.ok()) return false;
  SurfaceLock source(src);
  if (!source.ok()) return false;
  if (dst.bitsPerPixel() != 16 || src.bitsPerPixel() != 16) {
    kov::platform::traceMessage("Surfaces are not the same depth.");
    return false;
  }
  if (!insideBoth(dst, x, y, src, r)) {
    kov::platform::traceMessage("Out Of Surface Limits.");
    return false;
  }
  const std::size_t w = static_cast<std::size_t>(r.width());
  if (!keyed) {
    // Rows are copied one by one because the two surfaces can have different pitches.
    for (int row = 0; row < r.height(); ++row)
      std::memcpy(target.row(y + row) + x, source.row(r.top + row) + r.left, w * 2);
    return true;
  }
  const std::uint32_t key = src.colorKey().value_or(0x10000);
  for (int row = 0; row < r.height(); ++row) {
    std::uint16_t* d = target.row(y + row) + x;
    const std::uint16_t* s = source.row(r.top + row) + r.left;
    for (std::size_t i = 0; i < w; ++i)
      if (s[i] != key) d[i] = s[i];
  }
  return true;
}

}  // namespace

bool systemBlt(Surface& dst, int x, int y, Surface& src, const Rect& rect) { return handBlit(dst, x, y, src, rect, false); }
bool systemBltKeyed(Surface& dst, int x, int y, Surface& src, const Rect& rect) { return handBlit(dst, x, y, src, rect, true); }

BlitOutcome blitWithFallback(Surface& dst, int x, int y, Surface& src, const Rect& rect, bool keyed) {
  const unsigned flags = kov::platform::kBlitWait | (keyed ? kov::platform::kBlitSourceColorKey : 0u);
  const SurfaceResult r = dst.bltFast(x, y, src, &rect, flags);
  if (r == SurfaceResult::Ok) return BlitOutcome::Ok;
  // A lost surface is not tried by hand. The separate outcome lets the caller reload its pictures.
  if (r == SurfaceResult::SurfaceLost) return BlitOutcome::Lost;
  // Only these three results lead to the processor copy; any other error is traced and reported as
  // failed.
  if (r == SurfaceResult::Unsupported || r == SurfaceResult::SurfaceBusy || r == SurfaceResult::WasStillDrawing) {
    if (handBlit(dst, x, y, src, rect, keyed)) return BlitOutcome::Ok;
    kov::platform::traceMessage("Failed to SystemBlt.");
    return BlitOutcome::Failed;
  }
  kov::platform::traceMessage(std::string("DirectDraw Error ") + kov::platform::surfaceResultName(r));
  return BlitOutcome::Failed;
}

// Trims the source s by the same number of pixels as the target t, which suits unscaled blits
// only. A target from -10 to 90 with source 0 to 100 becomes 0 to 90 with source 10 to 100. On
// false both rectangles are unchanged and nothing is to be drawn.
bool clipBlitToScreen(Rect& s, Rect& t) {
  if (t.top >= kScreenHeight || t.bottom < 1 || t.left >= kScreenWidth || t.right < 1 || t.right == t.left ||
      s.right == s.left || t.top == t.bottom || s.top == s.bottom)
    return false;
  if (t.bottom > kScreenHeight) {
    s.bottom -= t.bottom - kScreenHeight;
    t.bottom = kScreenHeight;
  }
  if (t.top < 0) {
    s.top -= t.top;
    t.top = 0;
  }
  if (t.left < 0) {
    s.left -= t.left;
    t.left = 0;
  }
  if (t.right > kScreenWidth) {
    s.right += kScreenWidth - t.right;
    t.right = kScreenWidth;
  }
  return true;
}

// Finds the crossing by halving the segment; edges 0 to 3 are left, top, right and bottom. The
// segment must cross the edge, otherwise the search closes in on an end point. From (0,0) to
// (100,50) with the left edge at 25, the middles are (50,25) and then (25,12), which is the
// result.
Point clipSegmentToEdge(const Rect& rect, Point a, Point b, int edge) {
  const bool vertical = edge == 0 || edge == 2;  // a left or right edge: x crosses
  const int e = edge == 0 ? rect.left : edge == 1 ? rect.top : edge == 2 ? rect.right : rect.bottom;
  auto coord = [&](const Point& p) { return vertical ? p.x : p.y; };
  // With the lower end in a, the edge stays between a and b while the halving goes on.
  if (coord(a) > coord(b)) std::swap(a, b);
  Point mid = a;
  // Whole-number middles can stall beside the edge: between 0 and 1 the middle stays 0 and never
  // reaches 1. The limit ends the loop, and the return puts the crossing coordinate exactly on the
  // edge.
  for (int i = 0; i < 100; ++i) {
    mid = {static_cast<int>((static_cast<long>(a.x) + b.x) / 2), static_cast<int>((static_cast<long>(a.y) + b.y) / 2)};
    if (coord(mid) == e) break;
    if (coord(mid) < e) a = mid;
    else b = mid;
  }
  return vertical ? Point{e, mid.y} : Point{mid.x, e};
}

std::uint32_t cpuFeatureFlags() {
#if defined(__x86_64__) || defined(__i386__)
  // 0x800000 is bit 23, the place of the MMX flag in the processor's CPUID feature word.
  return __builtin_cpu_supports("mmx") ? 0x800000u : 0u;
#else
  return 0;
#endif
}

}  // namespace cockpitview
