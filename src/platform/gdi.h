// GDI-like drawing into a surface for the shell's texts and boxes and the cockpit's lines:
// brushes (solid or hollow), pens (solid, dashed or null), rectangles, round rectangles,
// lines, polylines, polygons, ellipses, arcs, text out with alignment, word-wrapped text and
// text extents. Colours are 8-bit RGB, packed into the surface's format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/surface.h"

namespace kov::platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Brush {
  bool hollow = false;
  Rgb color;
  static Brush solid(Rgb c) { return {false, c}; }
  static Brush none() { return {true, {}}; }
};

struct Pen {
  bool null = false;
  Rgb color;
  int width = 1;  // 0 and 1 both draw one pixel wide
  bool dashed = false;
  static Pen solid(Rgb c, int width = 1) { return {false, c, width, false}; }
  static Pen none() { return {true, {}, 0, false}; }
  // One pixel wide, 18 pixels drawn and 6 left out along a line.
  static Pen dash(Rgb c) { return {false, c, 1, true}; }
};

struct GdiPoint {
  int x = 0;
  int y = 0;
};

struct Size {
  int cx = 0;
  int cy = 0;
};

// SetTextAlign values.
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

// DrawText flags.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_CALCRECT = 0x400;

enum class BackgroundMode { Transparent, Opaque };

class DeviceContext {
 public:
  explicit DeviceContext(Surface& surface);

  void selectFont(std::shared_ptr<Font> font) { _font = std::move(font); }
  void selectBrush(const Brush& brush) { _brush = brush; }
  void selectPen(const Pen& pen) { _pen = pen; }
  void setTextColor(Rgb c) { _textColor = c; }
  void setBkColor(Rgb c) { _bkColor = c; }
  void setBkMode(BackgroundMode mode) { _bkMode = mode; }
  void setTextAlign(unsigned align) { _textAlign = align; }
  // Drawing is limited to this rectangle (and always to the surface).
  void setClip(const Rect& clip);

  void fillRect(const Rect& rect, Rgb color);
  // Outline with the pen, inside with the brush (right and bottom exclusive).
  void rectangle(int left, int top, int right, int bottom);
  void roundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  void moveTo(int x, int y);
  void lineTo(int x, int y);
  // Lines through the points in order (the last point not drawn).
  void polyline(const GdiPoint* points, int count);
  // A closed polygon: the inside (even-odd rule) with the brush, the outline with the pen.
  void polygon(const GdiPoint* points, int count);
  // The ellipse inside the rectangle (right and bottom exclusive): inside with the brush,
  // outline with the pen. Circles and arcs with a coordinate whose double reaches 32760 in
  // size are not drawn.
  void ellipse(int left, int top, int right, int bottom);
  // The part of the ellipse's outline from the ray toward (xStart, yStart) counter-clockwise
  // (on the screen) to the ray toward (xEnd, yEnd).
  void arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

  // One line of text at (x, y) by the text alignment.
  void textOut(int x, int y, std::string_view text);
  // Text in a rectangle; returns the height of the text. DT_CALCRECT only measures, setting
  // rect's bottom (and right for a single line).
  int drawText(std::string_view text, Rect* rect, unsigned flags);
  Size textExtent(std::string_view text);

  Surface& surface() { return _surface; }

 private:
  void blendPixel(int x, int y, Rgb color, unsigned coverage);
  void plot(int x, int y, Rgb color);
  void drawLine(std::string_view text, int x, int baseline);
  std::uint32_t pack(Rgb c) const { return packColor(_surface.format(), c.r, c.g, c.b); }

  Surface& _surface;
  Rect _clip;
  std::shared_ptr<Font> _font;
  Brush _brush = Brush::solid({255, 255, 255});
  Pen _pen = Pen::solid({0, 0, 0});
  Rgb _textColor{0, 0, 0};
  Rgb _bkColor{255, 255, 255};
  BackgroundMode _bkMode = BackgroundMode::Opaque;
  unsigned _textAlign = TA_LEFT | TA_TOP;
  // A filled polygon's crossings of one scan line, kept so that the polygons drawn through
  // one context share one list.
  std::vector<double> _crossings;
  int _penX = 0;
  int _penY = 0;
  int _dashPhase = 0;
};

}  // namespace kov::platform
