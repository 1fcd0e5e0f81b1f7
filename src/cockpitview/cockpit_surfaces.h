// The cockpit's pictures live in 16-bit surfaces of the back surface's format. These are
// the shared operations on them: creation under the video-memory budget, pixel packing,
// recolouring, the night shade, bitmap loading, the hand-written blits that stand in when
// the fast blit is refused, the fast blit with that fallback, and screen clipping.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/surface.h"

namespace cockpitview {

using kov::platform::PixelFormat;
using kov::platform::Rect;
using kov::platform::Surface;

// Colours are COLORREF values 0x00BBGGRR.
inline constexpr std::uint32_t kKeyCyan = 0xFFFF00;
inline constexpr std::uint32_t kKeyPanel = 0xFFD200;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr long kVideoBudget = 716800;

constexpr std::uint8_t colourRed(std::uint32_t c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t colourGreen(std::uint32_t c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t colourBlue(std::uint32_t c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// The channels of a COLORREF reduced to the given bits and packed red high, blue low.
std::uint32_t packRgb(std::uint32_t colour, int redBits, int greenBits, int blueBits);
// The pixel value of a colour on a surface of that format.
std::uint32_t colourToPixel(PixelFormat format, std::uint32_t colour);

// Creates the cockpit's surfaces. Video memory is only bookkeeping here: the budget decides
// which surfaces are marked as video memory, as the display would place them.
class SurfaceMaker {
 public:
  explicit SurfaceMaker(PixelFormat format = PixelFormat::RGB565) : _format(format) {}
  void setFormat(PixelFormat format) { _format = format; }
  PixelFormat format() const { return _format; }
  // The target lies in system memory: then every surface does.
  void setSystemMemoryTarget(bool on) { _systemTarget = on; }
  long budget() const { return _budget; }
  void setBudget(long bytes) { _budget = bytes; }
  // A surface filled with pixel 0 with the colour key set; null for a size outside
  // 1..4096 x 1..4096.
  std::unique_ptr<Surface> create(int width, int height, std::uint32_t keyColour, bool forceSystemMemory);
  // Called with every surface made, before it is handed out (tests inject blit faults).
  std::function<void(Surface&)> onCreate;

 private:
  PixelFormat _format;
  bool _systemTarget = false;
  long _budget = kVideoBudget;
};

// Every pixel that is not the key colour (cyan) becomes the colour; false when locking fails.
bool recolourSurface(Surface& surface, std::uint32_t colour);
// Shifts the red, green and blue fields of every non-key pixel right.
bool shiftSurfaceChannels(Surface& surface, int redShift, int greenShift, int blueShift);
// Whether the time of day (milliseconds) counts as night: 20:00 to 05:00, both ends included.
bool isNightTime(std::int64_t timeOfDayMs);
// Shades the surface at night; true when it shaded.
bool applyNightShade(Surface& surface, std::int64_t timeOfDayMs, int redShift, int greenShift, int blueShift);
// Loads a BMP file into the surface from its top-left corner (the part that fits); false when
// the file cannot be read, leaving the surface as it was.
bool loadBitmapToSurface(Surface& surface, const std::string& path);

// The hand blits: copy rect of src to (x, y) of dst only when the whole rectangle lies inside
// both surfaces; false (nothing copied) otherwise, or when the formats differ or a lock fails.
bool systemBlt(Surface& dst, int x, int y, Surface& src, const Rect& rect);
// The same, skipping source pixels equal to the source's colour key.
bool systemBltKeyed(Surface& dst, int x, int y, Surface& src, const Rect& rect);

enum class BlitOutcome { Ok, Lost, Failed };
// The fast blit (optionally with the source key), redone by the hand blit when refused as
// unsupported or busy. A lost surface is told to the caller, which reloads the cockpit.
BlitOutcome blitWithFallback(Surface& dst, int x, int y, Surface& src, const Rect& rect, bool keyed);

// Clips a blit to the 640 x 480 screen, moving the source rectangle with the target; false
// when nothing is left to draw.
bool clipBlitToScreen(Rect& source, Rect& target);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
// The point where a segment crosses one edge of a rectangle (0 left, 1 top, 2 right,
// 3 bottom), found by halving.
Point clipSegmentToEdge(const Rect& rect, Point a, Point b, int edge);

// The processor feature word as far as the renderer reads it: bit 23 for MMX.
std::uint32_t cpuFeatureFlags();

}  // namespace cockpitview
