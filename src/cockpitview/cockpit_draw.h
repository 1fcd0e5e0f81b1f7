// Small drawing helpers the cockpit's head-up display, threat warning, tactical and
// full-screen pages share: whole pixels of a value, printf into a string, a line, the
// 300-millisecond blink, and holding a symbol on a window's edge.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cockpitview/cockpit_render.h"
#include "cockpitview/cockpit_surfaces.h"
#include "platform/gdi.h"

namespace cockpitview {

// Truncated toward zero and held within +-1e9; not finite gives 0.
inline int wholePixels(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
}

template <typename... Args>
std::string printText(const char* f, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, f, args...);
  return text;
}

inline kov::platform::Rgb rgbOfColour(std::uint32_t c) { return {colourRed(c), colourGreen(c), colourBlue(c)}; }

inline void drawSegment(kov::platform::DeviceContext& dc, int x0, int y0, int x1, int y1) {
  dc.moveTo(x0, y0);
  dc.lineTo(x1, y1);
}

// A state that flips each time more than the period has passed since its last flip,
// counted in the frame times handed to step.
class BlinkState {
 public:
  explicit BlinkState(std::uint32_t period = 300) : _period(period) {}
  // Adds the time since the last step; true while visible.
  bool step(std::uint32_t now) {
    if (_started) _sum += std::min<std::uint32_t>(now - _last, 60000u);
    _started = true;
    _last = now;
    if (_sum > _period) {
      _sum = 0;
      _on = !_on;
    }
    return _on;
  }
  void reset() {
    _on = true;
    _sum = 0;
  }
  bool on() const { return _on; }

 private:
  std::uint32_t _period;
  std::uint32_t _sum = 0;
  std::uint32_t _last = 0;
  bool _started = false;
  bool _on = true;
};

// A point outside the window moved along the line from the centre onto the window's edge:
// left, top, right and bottom tested in that order (the left and top edges themselves
// count as outside). held tells whether it moved.
inline CockpitPoint holdOnEdge(const kov::platform::Rect& window, CockpitPoint centre, CockpitPoint p, bool* held) {
  bool moved = false;
  Point q{p.x, p.y};
  const Point c{centre.x, centre.y};
  if (q.x <= window.left) q = clipSegmentToEdge(window, c, q, 0), moved = true;
  if (q.y <= window.top) q = clipSegmentToEdge(window, c, q, 1), moved = true;
  if (q.x > window.right) q = clipSegmentToEdge(window, c, q, 2), moved = true;
  if (q.y > window.bottom) q = clipSegmentToEdge(window, c, q, 3), moved = true;
  if (held) *held = moved;
  return {q.x, q.y};
}

}  // namespace cockpitview
