// Pixel surfaces in the shape the display and texture code expects of DirectDraw surfaces:
// a rectangle of pixels in one format with a pitch, locked for direct access, filled with a
// colour, copied with or without stretching and with a source colour key, and "lost" and
// restored like video memory. Everything runs on the game thread; the lock only guards
// against nested locking and use while locked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kov::platform {

// The layouts the program draws in. 16-bit screen formats, the texture formats of the 3D
// device, and a 32-bit layout that exists so callers can be shown a surface they refuse.
enum class PixelFormat : std::uint8_t {
  RGB565,
  RGB555,
  ARGB4444,
  ARGB1555,
  Palette8,
  XRGB8888,
};

struct PixelFormatInfo {
  int bitsPerPixel;
  std::uint32_t redMask;
  std::uint32_t greenMask;
  std::uint32_t blueMask;
  std::uint32_t alphaMask;
  bool palettised;
};

PixelFormatInfo pixelFormatInfo(PixelFormat format);
int bytesPerPixel(PixelFormat format);

// Packs 8-bit channels into a pixel value of the format (alpha ignored where the format has
// none; for Palette8 the result is the nearest palette-free index 0).
std::uint32_t packColor(PixelFormat format, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
// Expands a pixel value of the format to 8-bit channels (bit replication of the high bits).
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};
Rgba8 unpackColor(PixelFormat format, std::uint32_t pixel);

// The result codes callers branch on (DD_OK and the DDERR_* codes they test).
enum class SurfaceResult : int {
  Ok = 0,
  SurfaceLost,
  WasStillDrawing,
  InvalidParams,
  InvalidRect,
  SurfaceBusy,     // locked; no blit or second lock until unlocked
  NotLocked,
  Unsupported,     // e.g. a blit between different pixel formats
  NoColorKey,
  OutOfMemory,
};
const char* surfaceResultName(SurfaceResult result);

// A rectangle with exclusive right and bottom edges (the Windows RECT convention).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

// Blit options.
enum BlitFlags : unsigned {
  kBlitNone = 0,
  kBlitSourceColorKey = 1u << 0,  // skip source pixels equal to the source's colour key
  kBlitWait = 1u << 1,            // accepted for symmetry with callers; blits never pend
};

// What a lock hands out.
struct LockedRect {
  std::uint8_t* bits = nullptr;  // first pixel of the locked rectangle
  int pitch = 0;                 // bytes per row of the whole surface
};

// The description a surface gives of itself (DDSURFACEDESC, the parts callers read).
struct SurfaceDesc {
  int width = 0;
  int height = 0;
  int pitch = 0;
  PixelFormat format = PixelFormat::RGB565;
  PixelFormatInfo pixel{};
  bool videoMemory = false;
};

class Surface {
 public:
  // A surface of width x height (both at least 1) with rows padded to 4 bytes.
  Surface(int width, int height, PixelFormat format, bool videoMemory = false);
  static std::unique_ptr<Surface> create(int width, int height, PixelFormat format, bool videoMemory = false);

  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int width() const { return _width; }
  int height() const { return _height; }
  int pitch() const { return _pitch; }
  PixelFormat format() const { return _format; }
  int bitsPerPixel() const { return pixelFormatInfo(_format).bitsPerPixel; }
  Rect bounds() const { return {0, 0, _width, _height}; }
  SurfaceDesc describe() const;

  // Whole-surface lock when rect is null. A lost surface refuses with SurfaceLost.
  SurfaceResult lock(const Rect* rect, LockedRect* out);
  SurfaceResult unlock();
  bool locked() const { return _locked; }

  // Direct access without locking, for code that owns the surface outright (tests, loaders,
  // the display presenting a finished frame).
  // Handing out writable pixels counts as a change (see revision).
  std::uint8_t* row(int y) {
    ++_revision;
    return _pixels.data() + static_cast<std::size_t>(y) * _pitch;
  }
  const std::uint8_t* row(int y) const { return _pixels.data() + static_cast<std::size_t>(y) * _pitch; }
  std::uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, std::uint32_t value);

  // Colour fill of a rectangle (null: the whole surface) that lies inside the surface.
  SurfaceResult fill(const Rect* rect, std::uint32_t color);

  // Copies srcRect (null: the whole source) of src onto dstRect (null: the whole of this
  // surface). Equal sizes copy 1:1, different sizes stretch by nearest neighbour. Both
  // rectangles must lie inside their surfaces. Formats must match.
  SurfaceResult blit(const Rect* dstRect, const Surface& src, const Rect* srcRect, unsigned flags = kBlitNone);
  // Unstretched copy of srcRect to (x, y); the part outside this surface is clipped.
  SurfaceResult bltFast(int x, int y, const Surface& src, const Rect* srcRect, unsigned flags = kBlitNone);

  // The source colour key (one value; low and high equal).
  void setColorKey(std::uint32_t key) { _colorKey = key; }
  void clearColorKey() { _colorKey.reset(); }
  std::optional<std::uint32_t> colorKey() const { return _colorKey; }

  // Video memory can be taken away (mode switch, another program going full screen); a lost
  // surface refuses locks and blits until restored. Restoring keeps the pixel memory but
  // its contents are to be redrawn by the owner.
  bool isLost() const { return _lost; }
  void markLost() { _lost = true; }
  SurfaceResult restore();

  // Failure injection for tests of the callers' fallbacks: the next count blits onto this
  // surface (blit and bltFast) answer result and copy nothing.
  void injectBlitFault(SurfaceResult result, int count) {
    _faultResult = result;
    _faultCount = count > 0 ? count : 0;
  }

  // The 256-entry palette of a Palette8 surface, as 0xAARRGGBB.
  std::array<std::uint32_t, 256>& palette() {
    ++_revision;
    return _palette;
  }
  const std::array<std::uint32_t, 256>& palette() const { return _palette; }

  // A count that moves on whenever the pixels or the palette may have changed: every
  // writable access (row, palette, lock and unlock), setPixel, fill and blits onto it.
  // Whatever is derived from the pixels stays valid while it stays the same.
  std::uint64_t revision() const { return _revision; }

 private:
  SurfaceResult copyRect(const Rect& dst, const Surface& src, const Rect& srcRect, unsigned flags);

  int _width;
  int _height;
  int _pitch;
  PixelFormat _format;
  bool _videoMemory;
  bool _locked = false;
  bool _lost = false;
  std::optional<std::uint32_t> _colorKey;
  std::vector<std::uint8_t> _pixels;
  std::array<std::uint32_t, 256> _palette{};
  std::uint64_t _revision = 0;
  SurfaceResult _faultResult = SurfaceResult::Ok;
  int _faultCount = 0;
  bool takeFault(SurfaceResult* out) {
    if (_faultCount <= 0) return false;
    --_faultCount;
    *out = _faultResult;
    return true;
  }
};

// The cyan colour key of the 5-6-5 sprites and cockpit bitmaps.
inline constexpr std::uint32_t kColorKeyCyan565 = 0x07FF;

}  // namespace kov::platform
