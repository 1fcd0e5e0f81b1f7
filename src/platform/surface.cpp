/*
 * Implements pixel surfaces in ordinary memory, together with the packing and unpacking of their
 * colours. Format masks from pixelFormatInfo drive the colour conversions, and its bit depth gives
 * the byte size used in addressing pixels. Both blits check state, format and rectangles and then
 * share copyRect, which relies on those checks and does none of its own on the rectangles. Writes
 * go through the non-const row, which moves the revision on, while reads use the const one and
 * leave it alone. Lost and locked are plain flags that lock, fill and the blits test before
 * touching pixels.
 */
#include "platform/surface.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kov::platform {

namespace {

// One row of a colour-keyed copy at equal widths: source pixels of the key colour leave the
// target as it is. 16- and 32-bit pixels go a vector at a time, keeping each target pixel
// where the source is the key.
void copyKeyedRow(std::uint8_t* out, const std::uint8_t* in, int width, int bpp, std::uint32_t key) {
  int x = 0;
#if defined(__SSE2__)
  // A 16-bit pixel never equals a key above 0xFFFF: those rows copy whole below.
  if ((bpp == 2 && key <= 0xFFFF) || bpp == 4) {
    // The key is repeated in each lane. Cutting a key such as 0x107FF down to 16 bits would make
    // it match 0x07FF, hence the range test above.
    const __m128i keys = bpp == 2 ? _mm_set1_epi16(static_cast<short>(key)) : _mm_set1_epi32(static_cast<int>(key));
    const int perVector = 16 / bpp;
    // Only whole vectors inside the row are handled here, so nothing past its end is read or
    // written. With 21 pixels of 16 bits, two vectors take 16 and the loop below takes the last 5.
    for (; x + perVector <= width; x += perVector) {
      const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
      const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at));
      // A lane becomes all ones where the source equals the key, so the and/andnot pair below
      // picks the target there and the source elsewhere.
      const __m128i isKey = bpp == 2 ? _mm_cmpeq_epi16(source, keys) : _mm_cmpeq_epi32(source, keys);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                       _mm_or_si128(_mm_and_si128(isKey, target), _mm_andnot_si128(isKey, source)));
    }
  }
#endif
  // Finishes the row, or does all of it for 8-bit pixels, oversized 16-bit keys and builds without
  // SSE2.
  for (; x < width; ++x) {
    const std::uint8_t* p = in + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
    std::uint32_t v = 0;
    std::memcpy(&v, p, static_cast<std::size_t>(bpp));
    if (v != key) std::memcpy(out + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp), p, static_cast<std::size_t>(bpp));
  }
}

// An empty mask gives 0 because countr_zero would answer 32, and shifting a 32-bit value by that
// much is undefined.
int maskShift(std::uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// Counting set bits gives the channel's width because the masks in pixelFormatInfo are unbroken
// runs of at most 8 bits.
int maskBits(std::uint32_t mask) { return std::popcount(mask); }

// Keeps the channel's top bits and moves them under the mask: 200 in the red of RGB565 is 200 >> 3
// = 25, then 25 << 11 = 0xC800.
std::uint32_t packChannel(std::uint8_t value, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int bits = maskBits(mask);
  return (static_cast<std::uint32_t>(value) >> (8 - bits)) << maskShift(mask) & mask;
}

std::uint8_t unpackChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int bits = maskBits(mask);
  std::uint32_t v = (pixel & mask) >> maskShift(mask);
  // Replicate the high bits into the low ones so that full intensity stays 255.
  std::uint32_t out = v << (8 - bits);
  // Each pass copies the filled top bits further down until 8 are covered. Five bits of 31 give
  // 248, then 248 | 7 = 255; a single alpha bit needs seven passes to grow from 0x80 to 0xFF.
  for (int filled = bits; filled < 8; filled += bits) out |= out >> bits;
  return static_cast<std::uint8_t>(out & 0xFF);
}

// Empty and inverted rectangles are refused too, which is what keeps the divisions in copyRect
// from meeting a zero size.
bool insideSurface(const Rect& r, int width, int height) {
  return !r.empty() && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// A rectangle wholly outside comes back inverted: 700..800 on a width of 640 gives 700..640.
// Callers must therefore test empty() before using it.
Rect clipRect(const Rect& r, int width, int height) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

}  // namespace

PixelFormatInfo pixelFormatInfo(PixelFormat format) {
  switch (format) {
    case PixelFormat::RGB565: return {16, 0xF800, 0x07E0, 0x001F, 0, false};
    case PixelFormat::RGB555: return {16, 0x7C00, 0x03E0, 0x001F, 0, false};
    case PixelFormat::ARGB4444: return {16, 0x0F00, 0x00F0, 0x000F, 0xF000, false};
    case PixelFormat::ARGB1555: return {16, 0x7C00, 0x03E0, 0x001F, 0x8000, false};
    case PixelFormat::Palette8: return {8, 0, 0, 0, 0, true};
    case PixelFormat::XRGB8888: return {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, false};
  }
  // Reached only for a value outside the enumeration, which is treated as RGB565.
  return {16, 0xF800, 0x07E0, 0x001F, 0, false};
}

int bytesPerPixel(PixelFormat format) { return pixelFormatInfo(format).bitsPerPixel / 8; }

std::uint32_t packColor(PixelFormat format, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const PixelFormatInfo info = pixelFormatInfo(format);
  if (info.palettised) return 0;
  return packChannel(r, info.redMask) | packChannel(g, info.greenMask) | packChannel(b, info.blueMask) |
         packChannel(a, info.alphaMask);
}

Rgba8 unpackColor(PixelFormat format, std::uint32_t pixel) {
  const PixelFormatInfo info = pixelFormatInfo(format);
  if (info.palettised) return {};
  Rgba8 c{unpackChannel(pixel, info.redMask), unpackChannel(pixel, info.greenMask), unpackChannel(pixel, info.blueMask),
          255};
  // Formats without alpha keep the opaque 255 set above, since unpackChannel would return 0 for an
  // empty mask and make them transparent.
  if (info.alphaMask) c.a = unpackChannel(pixel, info.alphaMask);
  return c;
}

const char* surfaceResultName(SurfaceResult result) {
  switch (result) {
    case SurfaceResult::Ok: return "DD_OK";
    case SurfaceResult::SurfaceLost: return "DDERR_SURFACELOST";
    case SurfaceResult::WasStillDrawing: return "DDERR_WASSTILLDRAWING";
    case SurfaceResult::InvalidParams: return "DDERR_INVALIDPARAMS";
    case SurfaceResult::InvalidRect: return "DDERR_INVALIDRECT";
    case SurfaceResult::SurfaceBusy: return "DDERR_SURFACEBUSY";
    case SurfaceResult::NotLocked: return "DDERR_NOTLOCKED";
    case SurfaceResult::Unsupported: return "DDERR_UNSUPPORTED";
    case SurfaceResult::NoColorKey: return "DDERR_NOCOLORKEY";
    case SurfaceResult::OutOfMemory: return "DDERR_OUTOFMEMORY";
  }
  return "Unknown Error";
}

// Sizes below 1 are raised to 1. The pitch is rounded up to a multiple of 4, so 5 pixels of 16
// bits take 12 bytes, not 10. Members initialise in declaration order, so _pitch must use the
// format parameter because _format is not set yet, while _pixels can rely on _pitch and _height.
Surface::Surface(int width, int height, PixelFormat format, bool videoMemory)
    : _width(std::max(width, 1)),
      _height(std::max(height, 1)),
      _pitch(((std::max(width, 1) * bytesPerPixel(format)) + 3) & ~3),
      _format(format),
      _videoMemory(videoMemory),
      _pixels(static_cast<std::size_t>(_pitch) * static_cast<std::size_t>(_height), 0) {}

std::unique_ptr<Surface> Surface::create(int width, int height, PixelFormat format, bool videoMemory) {
  // Unlike the constructor, this refuses a bad size instead of raising it, and caps both sides at
  // 16384.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  return std::make_unique<Surface>(width, height, format, videoMemory);
}

SurfaceDesc Surface::describe() const {
  return {_width, _height, _pitch, _format, pixelFormatInfo(_format), _videoMemory};
}

// There is one lock per surface, so a second is refused even for a separate rectangle. The flag is
// set only after the checks pass, so a refused lock needs no unlock.
SurfaceResult Surface::lock(const Rect* rect, LockedRect* out) {
  if (!out) return SurfaceResult::InvalidParams;
  if (_lost) return SurfaceResult::SurfaceLost;
  if (_locked) return SurfaceResult::SurfaceBusy;
  Rect r = rect ? *rect : bounds();
  if (!insideSurface(r, _width, _height)) return SurfaceResult::InvalidRect;
  _locked = true;
  // Writes through the handed-out pointer cannot be seen, so the revision moves here and again in
  // unlock, after the last of them.
  ++_revision;
  out->bits = row(r.top) + static_cast<std::size_t>(r.left) * bytesPerPixel(_format);
  out->pitch = _pitch;
  return SurfaceResult::Ok;
}

// Does not test for loss, so a lock taken before the surface was lost can still be released.
SurfaceResult Surface::unlock() {
  if (!_locked) return SurfaceResult::NotLocked;
  _locked = false;
  ++_revision;
  return SurfaceResult::Ok;
}

// Returns the raw value in the surface's format, or 0 outside the surface; that 0 cannot be told
// from a real pixel of value 0.
std::uint32_t Surface::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel(_format);
  switch (bytesPerPixel(_format)) {
    case 1: return p[0];
    // The low byte comes first, matching setPixel and fill.
    case 2: return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void Surface::setPixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel(_format);
  switch (bytesPerPixel(_format)) {
    case 1: p[0] = static_cast<std::uint8_t>(value); break;
    case 2:
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>(value >> 8);
      break;
    default: std::memcpy(p, &value, 4); break;
  }
}

// The colour is a raw pixel value as packColor makes it, and bits beyond the pixel size are
// dropped. The rectangle is not clipped: one that reaches outside is refused and nothing is drawn.
SurfaceResult Surface::fill(const Rect* rect, std::uint32_t color) {
  if (_lost) return SurfaceResult::SurfaceLost;
  if (_locked) return SurfaceResult::SurfaceBusy;
  const Rect r = rect ? *rect : bounds();
  if (!insideSurface(r, _width, _height)) return SurfaceResult::InvalidRect;
  const int bpp = bytesPerPixel(_format);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* p = row(y) + static_cast<std::size_t>(r.left) * bpp;
    for (int x = r.left; x < r.right; ++x, p += bpp) {
      if (bpp == 1) {
        p[0] = static_cast<std::uint8_t>(color);
      } else if (bpp == 2) {
        p[0] = static_cast<std::uint8_t>(color);
        p[1] = static_cast<std::uint8_t>(color >> 8);
      } else {
        std::memcpy(p, &color, 4);
      }
    }
  }
  return SurfaceResult::Ok;
}

// Expects both rectangles to be non-empty and inside their surfaces and the formats to match,
// which blit and bltFast ensure.
SurfaceResult Surface::copyRect(const Rect& dst, const Surface& src, const Rect& s, unsigned flags) {
  const bool keyed = (flags & kBlitSourceColorKey) != 0;
  // Tested before any row is touched, so the target and its revision stay unchanged on this error.
  if (keyed && !src._colorKey) return SurfaceResult::NoColorKey;
  const std::uint32_t key = src._colorKey.value_or(0);
  const int bpp = bytesPerPixel(_format);
  const int dw = dst.width(), dh = dst.height(), sw = s.width(), sh = s.height();
  // A copy within one surface that overlaps must read the rows it has not yet written.
  std::vector<std::uint8_t> scratch;
  const Surface* from = &src;
  if (&src == this) {
    // The whole pixel block is copied, so srcRow can index it with this surface's own pitch.
    scratch = _pixels;
  }
  auto srcRow = [&](int y) -> const std::uint8_t* {
    return scratch.empty() ? from->row(y) : scratch.data() + static_cast<std::size_t>(y) * _pitch;
  };
  for (int y = 0; y < dh; ++y) {
    // Picks the nearest source row, rounding down: stretching 3 rows to 6 reads 0, 0, 1, 1, 2, 2.
    // As y stays below dh, the result stays below s.bottom.
    const int sy = s.top + static_cast<int>(static_cast<long long>(y) * sh / dh);
    const std::uint8_t* in = srcRow(sy);
    std::uint8_t* out = row(dst.top + y) + static_cast<std::size_t>(dst.left) * bpp;
    // Equal widths copy whole rows, even when the height is stretched.
    if (dw == sw) {
      if (keyed) copyKeyedRow(out, in + static_cast<std::size_t>(s.left) * bpp, dw, bpp, key);
      else std::memmove(out, in + static_cast<std::size_t>(s.left) * bpp, static_cast<std::size_t>(dw) * bpp);
      continue;
    }
    for (int x = 0; x < dw; ++x) {
      const int sx = s.left + static_cast<int>(static_cast<long long>(x) * sw / dw);
      const std::uint8_t* p = in + static_cast<std::size_t>(sx) * bpp;
      std::uint32_t v = 0;
      std::memcpy(&v, p, bpp);
      // Skipping leaves the target pixel as it was, the same result copyKeyedRow gives.
      if (keyed && v == key) continue;
      std::memcpy(out + static_cast<std::size_t>(x) * bpp, p, bpp);
    }
  }
  return SurfaceResult::Ok;
}

SurfaceResult Surface::blit(const Rect* dstRect, const Surface& src, const Rect* srcRect, unsigned flags) {
  // Comes before the other checks, so each call uses up one injected fault, even a call that would
  // have failed anyway.
  if (SurfaceResult fault; takeFault(&fault)) return fault;
  if (_lost || src._lost) return SurfaceResult::SurfaceLost;
  if (_locked || src._locked) return SurfaceResult::SurfaceBusy;
  if (src._format != _format) return SurfaceResult::Unsupported;
  const Rect d = dstRect ? *dstRect : bounds();
  const Rect s = srcRect ? *srcRect : src.bounds();
  if (!insideSurface(d, _width, _height) || !insideSurface(s, src._width, src._height)) return SurfaceResult::InvalidRect;
  return copyRect(d, src, s, flags);
}

SurfaceResult Surface::bltFast(int x, int y, const Surface& src, const Rect* srcRect, unsigned flags) {
  if (SurfaceResult fault; takeFault(&fault)) return fault;
  if (_lost || src._lost) return SurfaceResult::SurfaceLost;
  if (_locked || src._locked) return SurfaceResult::SurfaceBusy;
  if (src._format != _format) return SurfaceResult::Unsupported;
  Rect s = srcRect ? *srcRect : src.bounds();
  if (!insideSurface(s, src._width, src._height)) return SurfaceResult::InvalidRect;
  // The target takes the source's size, and the corrections below keep the two equal, so copyRect
  // does not stretch.
  Rect d{x, y, x + s.width(), y + s.height()};
  const Rect clipped = clipRect(d, _width, _height);
  if (clipped.empty()) return SurfaceResult::Ok;
  // Cuts from the source what was clipped from the target. A 32-pixel sprite at x = -10 covers
  // -10..22, is clipped to 0..22, and its source starts 10 pixels further in.
  s.left += clipped.left - d.left;
  s.top += clipped.top - d.top;
  s.right -= d.right - clipped.right;
  s.bottom -= d.bottom - clipped.bottom;
  return copyRect(clipped, src, s, flags);
}

SurfaceResult Surface::restore() {
  // Only the flag changes; the pixels are untouched, so the revision does not move.
  _lost = false;
  return SurfaceResult::Ok;
}

}  // namespace kov::platform
