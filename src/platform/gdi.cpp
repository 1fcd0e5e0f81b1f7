/*
 * Draws shapes, lines and text into a Surface by GDI-like rules, with the pen, brush, font and
 * clip rectangle held in the DeviceContext. Filled shapes are computed pixel by pixel or row by
 * row, while outlines of polygons and polylines go through lineTo, which starts at the current
 * position and leaves it at the end point. Text goes from textOut or drawText to drawLine, which
 * blends the font's glyph coverage into the surface. The clip is kept inside the surface, and the
 * pixel writers rely on that.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace kov::platform {

namespace {

// Rectangles that do not meet give one with its sides crossed over; fillRect tests for that with
// empty(), and the pixel tests against such a clip let nothing through.
Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The lines of a text broken at blanks to fit a width (and at every line end).
std::vector<std::string> wrapLines(std::string_view text, int width, bool wordBreak, Font* font) {
  std::vector<std::string> lines;
  std::string current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  std::size_t i = 0;
  // Runs one step past the last character so that the last line is stored too: an empty text gives
  // one empty line, and a text ending in a line end gives an empty line after it.
  while (i <= text.size()) {
    if (i == text.size()) {
      flush();
      break;
    }
    const char c = text[i];
    // Dropped, so that a CR LF pair ends one line and not two.
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == '\n') {
      flush();
      ++i;
      continue;
    }
    // The next word with the blanks before it.
    std::size_t end = i;
    while (end < text.size() && text[end] == ' ') ++end;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string_view word = text.substr(i, end - i);
    // A word too wide for the width stays whole on a line of its own, since an empty line is never
    // broken. For "aa bb" the pieces are "aa" and " bb"; if they do not fit together, the second
    // line starts at "bb" without its blank.
    if (wordBreak && font && !current.empty() && font->textWidth(current + std::string(word)) > width) {
      flush();
      std::size_t skip = 0;
      while (skip < word.size() && word[skip] == ' ') ++skip;
      current.assign(word.substr(skip));
    } else {
      current.append(word);
    }
    i = end;
  }
  return lines;
}

}  // namespace

DeviceContext::DeviceContext(Surface& surface) : _surface(surface), _clip(surface.bounds()) {}

// Replaces the old clip and does not narrow it; a caller who wants to narrow it intersects first,
// as drawText does. The cut to the surface must stay, because polygon writes pixels with no test
// but the clip.
void DeviceContext::setClip(const Rect& clip) { _clip = intersect(clip, _surface.bounds()); }

void DeviceContext::plot(int x, int y, Rgb color) {
  if (x < _clip.left || y < _clip.top || x >= _clip.right || y >= _clip.bottom) return;
  _surface.setPixel(x, y, pack(color));
}

void DeviceContext::blendPixel(int x, int y, Rgb color, unsigned coverage) {
  if (coverage == 0) return;
  if (x < _clip.left || y < _clip.top || x >= _clip.right || y >= _clip.bottom) return;
  if (coverage >= 255) {
    _surface.setPixel(x, y, pack(color));
    return;
  }
  const Rgba8 under = unpackColor(_surface.format(), _surface.pixel(x, y));
  auto mix = [&](std::uint8_t top, std::uint8_t bottom) {
    // Weighted mean of the two colours, with 127 added for rounding: top 200 over bottom 100 at
    // coverage 128 gives (25600 + 12700 + 127) / 255 = 150.
    return static_cast<std::uint8_t>((top * coverage + bottom * (255 - coverage) + 127) / 255);
  };
  _surface.setPixel(x, y, pack({mix(color.r, under.r), mix(color.g, under.g), mix(color.b, under.b)}));
}

void DeviceContext::fillRect(const Rect& rect, Rgb color) {
  const Rect r = intersect(rect, _clip);
  if (r.empty()) return;
  _surface.fill(&r, pack(color));
}

void DeviceContext::rectangle(int left, int top, int right, int bottom) {
  roundRect(left, top, right, bottom, 0, 0);
}

void DeviceContext::roundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  if (right <= left || bottom <= top) return;
  const int rx = std::min(ellipseWidth / 2, (right - left) / 2);
  const int ry = std::min(ellipseHeight / 2, (bottom - top) / 2);
  // A pen of width 0 still draws one pixel wide; a null pen leaves the whole shape to the brush.
  const int penWidth = _pen.null ? 0 : std::max(_pen.width, 1);
  // Horizontal inset of the rounded corner at row y (0 outside the corner rows).
  auto inset = [&](int y) -> int {
    if (rx <= 0 || ry <= 0) return 0;
    int dy = 0;
    // Counts rows from the corner's inner end outwards, from 1 to ry: with top = 0 and ry = 4, row
    // 3 gives 1 and row 0 gives 4. The bottom corner mirrors this.
    if (y < top + ry) dy = top + ry - y;
    else if (y >= bottom - ry) dy = y - (bottom - ry - 1);
    if (dy <= 0) return 0;
    const double t = static_cast<double>(dy) / ry;
    // The neighbour test below also asks for the row outside the shape, where t exceeds 1; the
    // maximum keeps the root at 0 and the inset at the full rx.
    const double w = rx * std::sqrt(std::max(0.0, 1.0 - t * t));
    return rx - static_cast<int>(std::lround(w));
  };
  for (int y = top; y < bottom; ++y) {
    const int in = inset(y);
    // Within a corner, a pixel whose neighbour row is inset further lies on the curve.
    const int neighbourInset = in > 0 ? std::max(inset(y - 1), inset(y + 1)) : 0;
    const int x0 = left + in, x1 = right - in;  // [x0, x1)
    const bool edgeRow = y < top + penWidth || y >= bottom - penWidth;
    for (int x = x0; x < x1; ++x) {
      // With rx = ry = 4 the insets from the top row down are 4, 1, 1, 0. In the second row the
      // pixels 1 to 3 from the left count as edge because the row above starts at 4; without that
      // the thin outline would have gaps where the curve is flat.
      const bool edge = edgeRow || x < x0 + penWidth || x >= x1 - penWidth ||
                        (in > 0 && (neighbourInset > x - left || neighbourInset > right - 1 - x));
      if (edge && penWidth > 0) {
        plot(x, y, _pen.color);
      } else if (!_brush.hollow) {
        plot(x, y, _brush.color);
      }
    }
  }
}

void DeviceContext::moveTo(int x, int y) {
  _penX = x;
  _penY = y;
}

void DeviceContext::lineTo(int x, int y) {
  if (!_pen.null) {
    // Bresenham; the end point is not drawn (the GDI rule).
    int x0 = _penX, y0 = _penY;
    const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
      // Dashes of 18 steps with gaps of 6. The phase carries over from one call to the next, so
      // the pattern runs on round the corners of a polyline.
      const bool drawn = !_pen.dashed || _dashPhase < 18;
      if (_pen.dashed) _dashPhase = (_dashPhase + 1) % 24;
      for (int w = 0; drawn && w < std::max(_pen.width, 1); ++w) {
        // A wide pen thickens to one side: a flat line grows downwards, a steep one to the right.
        if (dx >= -dy) plot(x0, y0 + w, _pen.color);
        else plot(x0 + w, y0, _pen.color);
      }
      // Taken once, before either step changes err, so that both tests see the same value and a
      // diagonal step is possible. From (0, 0) to (3, 1) this draws (0, 0), (1, 0) and (2, 1).
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // Done with a null pen as well, so the next line starts at the right place.
  moveTo(x, y);
}

void DeviceContext::polyline(const GdiPoint* points, int count) {
  if (!points || count < 2) return;
  moveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) lineTo(points[i].x, points[i].y);
}

void DeviceContext::polygon(const GdiPoint* points, int count) {
  // Two points enclose no area, so they get the outline alone.
  if (!points || count < 2) return;
  if (!_brush.hollow && count >= 3) {
    // Even-odd scan lines through the pixel centres, only over the clip rectangle.
    long minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) minY = std::min<long>(minY, points[i].y), maxY = std::max<long>(maxY, points[i].y);
    const int y0 = static_cast<int>(std::max<long>(minY, _clip.top));
    const int y1 = static_cast<int>(std::min<long>(maxY, _clip.bottom));
    // A buffer kept in the context and cleared for each row, which saves an allocation per
    // polygon.
    std::vector<double>& xs = _crossings;
    // The runs lie inside the clip rectangle: their pixels take the brush's packed colour.
    const std::uint32_t fill = pack(_brush.color);
    for (int y = y0; y < y1; ++y) {
      const double cy = y + 0.5;
      xs.clear();
      for (int i = 0; i < count; ++i) {
        const GdiPoint& a = points[i];
        const GdiPoint& b = points[(i + 1) % count];
        // An edge counts when its ends lie on different sides of the row's centre. This skips
        // horizontal edges, so the division below never meets a zero height, and a closed outline
        // always gives an even number of crossings.
        if ((a.y <= cy) == (b.y <= cy)) continue;
        xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        // A pixel belongs to the run when its centre is at or right of the first crossing and left
        // of the second: crossings 2.5 and 5.5 fill pixels 2 to 4. Polygons sharing an edge
        // therefore neither overlap nor leave a gap.
        const double from = std::max<double>(std::ceil(xs[k] - 0.5), _clip.left);
        const double to = std::min<double>(std::ceil(xs[k + 1] - 0.5), _clip.right);
        for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x) _surface.setPixel(x, y, fill);
      }
    }
  }
  moveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) lineTo(points[i].x, points[i].y);
  // lineTo leaves out its end point, so the line back to the start both closes the outline and
  // draws the last corner.
  lineTo(points[0].x, points[0].y);
}

namespace {

// Whether the point (x + 0.5, y + 0.5) lies inside the ellipse of the rectangle.
bool insideEllipse(double cx, double cy, double rx, double ry, int x, int y) {
  // Both radii must be above zero; the callers reject empty rectangles and test the inner radii
  // before they ask.
  const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

}  // namespace

namespace {

// Circles and arcs keep to the 16-bit coordinates of the drawing interface they stand in
// for: twice every coordinate must stay below 32760 in size, else nothing is drawn.
bool withinCoordinateLimit(std::initializer_list<int> values) {
  // Doubled in 64 bits so that a large int cannot overflow in the test; the largest size let
  // through is 16379.
  for (int v : values)
    if (2LL * v >= 32760 || 2LL * v <= -32760) return false;
  return true;
}

}  // namespace

void DeviceContext::ellipse(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top || !withinCoordinateLimit({left, top, right, bottom})) return;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  const int penWidth = _pen.null ? 0 : std::max(_pen.width, 1);
  const double irx = rx - penWidth, iry = ry - penWidth;
  const int y0 = std::max(top, _clip.top), y1 = std::min(bottom, _clip.bottom);
  const int x0 = std::max(left, _clip.left), x1 = std::min(right, _clip.right);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!insideEllipse(cx, cy, rx, ry, x, y)) continue;
      // The pen takes the ring between the outer ellipse and one smaller by the pen's width. Once
      // the pen is as wide as a radius there is no inner ellipse and the pen covers everything.
      const bool inner = irx > 0 && iry > 0 && insideEllipse(cx, cy, irx, iry, x, y);
      if (!inner && penWidth > 0) plot(x, y, _pen.color);
      else if (!_brush.hollow) plot(x, y, _brush.color);
    }
}

void DeviceContext::arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  if (_pen.null || right <= left || bottom <= top) return;
  if (!withinCoordinateLimit({left, top, right, bottom, xStart, yStart, xEnd, yEnd})) return;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  const double irx = rx - std::max(_pen.width, 1), iry = ry - std::max(_pen.width, 1);
  constexpr double kTurn = 6.283185307179586;
  // Angles on the screen measured counter-clockwise (y up).
  auto angle = [&](double x, double y) {
    // Screen y grows downwards, hence the minus; negative results are moved up so that angles run
    // from 0 to a full turn.
    const double a = std::atan2(-(y - cy), x - cx);
    return a < 0 ? a + kTurn : a;
  };
  const double a0 = angle(xStart, yStart);
  double span = angle(xEnd, yEnd) - a0;
  // An arc that passes angle 0 gets its turn back: from 350 to 10 degrees gives -340 + 360 = 20.
  // Equal start and end angles give the full ellipse.
  if (span <= 0) span += kTurn;
  const int y0 = std::max(top, _clip.top), y1 = std::min(bottom, _clip.bottom);
  const int x0 = std::max(left, _clip.left), x1 = std::min(right, _clip.right);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!insideEllipse(cx, cy, rx, ry, x, y)) continue;
      if (irx > 0 && iry > 0 && insideEllipse(cx, cy, irx, iry, x, y)) continue;
      // Measured from the arc's start, like span: for a start at 350 degrees a pixel at 5 degrees
      // has d = -345 + 360 = 15, which lies within a span of 20.
      double d = angle(x + 0.5, y + 0.5) - a0;
      if (d < 0) d += kTurn;
      if (d <= span) plot(x, y, _pen.color);
    }
}

Size DeviceContext::textExtent(std::string_view text) {
  if (!_font) return {};
  return {_font->textWidth(text), _font->lineHeight()};
}

void DeviceContext::drawLine(std::string_view text, int x, int baseline) {
  if (!_font) return;
  if (_bkMode == BackgroundMode::Opaque) {
    // The box has the text's full advance width and line height, and must be filled before the
    // glyphs are blended over it.
    fillRect({x, baseline - _font->ascent(), x + _font->textWidth(text), baseline + _font->descent()}, _bkColor);
  }
  int pen = x;
  Font::forEachCodePoint(text, [&](char32_t c) {
    const Font::Glyph& g = _font->glyph(c);
    for (int gy = 0; gy < g.height; ++gy) {
      for (int gx = 0; gx < g.width; ++gx) {
        // The glyph's top counts upwards from the baseline while rows count downwards, so it is
        // subtracted.
        blendPixel(pen + g.left + gx, baseline - g.top + gy, _textColor,
                   g.coverage[static_cast<std::size_t>(gy) * g.width + gx]);
      }
    }
    pen += g.advance;
  });
}

void DeviceContext::textOut(int x, int y, std::string_view text) {
  if (!_font) return;
  const int width = _font->textWidth(text);
  // In GDI's values TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared, and
  // before TA_RIGHT. TA_BASELINE and TA_BOTTOM below are related in the same way.
  if ((_textAlign & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (_textAlign & TA_RIGHT) x -= width;
  int baseline = y + _font->ascent();
  if ((_textAlign & TA_BASELINE) == TA_BASELINE) baseline = y;
  else if (_textAlign & TA_BOTTOM) baseline = y - _font->descent();
  drawLine(text, x, baseline);
}

int DeviceContext::drawText(std::string_view text, Rect* rect, unsigned flags) {
  if (!_font || !rect) return 0;
  const bool single = (flags & DT_SINGLELINE) != 0;
  std::vector<std::string> lines =
      single ? std::vector<std::string>{std::string(text)}
             : wrapLines(text, rect->width(), (flags & DT_WORDBREAK) != 0, _font.get());
  const int lineHeight = _font->lineHeight();
  const int total = lineHeight * static_cast<int>(lines.size());
  if (flags & DT_CALCRECT) {
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, _font->textWidth(l));
    // Text broken at words keeps the width it was given, and just the height is adjusted;
    // otherwise the rectangle takes the width of the widest line. Nothing is drawn when measuring.
    if (single || !(flags & DT_WORDBREAK)) rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  // Vertical placement applies to single-line text alone; several lines always start at the top.
  if (single && (flags & DT_VCENTER)) y = rect->top + (rect->height() - lineHeight) / 2;
  else if (single && (flags & DT_BOTTOM)) y = rect->bottom - lineHeight;
  const Rect savedClip = _clip;
  // setClip would replace the caller's clip, so the rectangle is first cut to it; the old clip is
  // put back after the last line.
  setClip(intersect(*rect, savedClip));
  for (const auto& line : lines) {
    const int width = _font->textWidth(line);
    int x = rect->left;
    if (flags & DT_CENTER) x = rect->left + (rect->width() - width) / 2;
    else if (flags & DT_RIGHT) x = rect->right - width;
    drawLine(line, x, y + _font->ascent());
    y += lineHeight;
  }
  _clip = savedClip;
  return total;
}

}  // namespace kov::platform
