// The radar page of the displays: the track, search, multi-target, track-while-scan and
// ground-map pictures with their contacts, the range scale, the antenna marks, the
// steerpoint caret and the horizon bar; picks post the radar's game events.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_instruments.h"
#include "platform/trace.h"

namespace cockpitview {

using kov::platform::DeviceContext;
using kov::platform::GdiPoint;

namespace {

constexpr double kDegreesPerRadian = 57.29577995691645;
constexpr int kGameEventLockContact = 42;
constexpr int kGameEventDesignate = 50;


// The border itself is outside: accepted offsets run from 9 to 123 in both directions.
bool inWindow(int x, int y, int sx, int sy) { return x + 8 < sx && sx < x + 124 && y + 8 < sy && sy < y + 124; }

// The pick box is 8 by 8 pixels and half open, from 4 before the contact to 3 after it.
bool under(int mx, int my, int sx, int sy) { return mx >= sx - 4 && mx < sx + 4 && my >= sy - 4 && my < sy + 4; }


// Built from short strokes and two caps, so it needs the current pen only and no brush.
void filledDot(DeviceContext& dc, int sx, int sy) {
  const GdiPoint top[3] = {{sx, sy - 3}, {sx - 1, sy - 2}, {sx + 2, sy - 2}};
  const GdiPoint bottom[3] = {{sx, sy + 3}, {sx - 1, sy + 2}, {sx + 2, sy + 2}};
  dc.polyline(top, 3);
  drawSegment(dc, sx - 3, sy - 1, sx + 4, sy - 1);
  drawSegment(dc, sx - 2, sy, sx + 3, sy);
  drawSegment(dc, sx - 3, sy + 1, sx + 4, sy + 1);
  dc.polyline(bottom, 3);
}

void outline(DeviceContext& dc, int left, int top, int right, int bottom) {
  // The first corner is repeated because a polyline does not close itself.
  const GdiPoint p[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  dc.polyline(p, 5);
}

void headingVector(DeviceContext& dc, int sx, int sy, float heading) {
  const int k = headingOctant(heading);
  // Octants -4..4 to a direction: 0 up, 1 up-right, 2 right, 3 down-right, +-4 down.
  int ux = 0, uy = 0;
  switch (k) {
    case 0: uy = -1; break;
    case 1: ux = 1, uy = -1; break;
    case 2: ux = 1; break;
    case 3: ux = 1, uy = 1; break;
    case 4:
    case -4: uy = 1; break;
    case -1: ux = -1, uy = -1; break;
    case -2: ux = -1; break;
    case -3: ux = -1, uy = 1; break;
    default: break;
  }
  // The stroke starts 2 pixels from the centre and ends 6 away, leaving the middle of the contact
  // symbol clear. For octant 1 it runs from (+2, -2) to (+6, -6).
  drawSegment(dc, sx + 2 * ux, sy + 2 * uy, sx + 6 * ux, sy + 6 * uy);
}

void mouseBars(DeviceContext& dc, int mx, int my) {
  drawSegment(dc, mx - 4, my - 5, mx - 4, my + 5);
  drawSegment(dc, mx + 4, my - 5, mx + 4, my + 5);
}

// Lines run from the cursor to the four edges of the 132 pixel display, with a gap around the
// cursor itself so that the point being picked stays visible.
void crossHair(DeviceContext& dc, int x, int y, int mx, int my, bool ticks) {
  drawSegment(dc, mx - 3, my, x, my);
  drawSegment(dc, mx + 3, my, x + 132, my);
  drawSegment(dc, mx, my - 3, mx, y);
  drawSegment(dc, mx, my + 3, mx, y + 132);
  if (!ticks) return;
  for (const int d : {-31, 31}) {
    drawSegment(dc, mx + d, my - 2, mx + d, my + 3);
    drawSegment(dc, mx - 2, my + d, mx + 3, my + d);
  }
}


}  // namespace

// Places a contact on a picture where azimuth runs across and range runs up, or returns nothing
// when it falls outside the window. The scan width fills 112 pixels around x + 66: with a width of
// 120, an azimuth of 30 and no offset, the contact is 28 pixels right, at x + 94. Range 0 lies at
// y + 115.
std::optional<CockpitPoint> bScopePoint(int x, int y, float azimuthOffset, float azimuth, float scanWidth, float range,
                                        double metresPerPixel) {
  // A scan of no width, or a range scale of no length, places nothing.
  if (!std::isfinite(scanWidth) || scanWidth == 0.0f || !(metresPerPixel > 0.0) || !std::isfinite(metresPerPixel))
    return std::nullopt;
  const int sx = x + 66 + wholePixels((static_cast<double>(azimuthOffset) + azimuth) * 112.0 / scanWidth);
  const int sy = y + 115 - wholePixels(range / metresPerPixel);
  if (!inWindow(x, y, sx, sy)) return std::nullopt;
  return CockpitPoint{sx, sy};
}

// Turns a heading into an octant from -4 to 4. The division drops the fraction toward zero, so -44
// to 44 degrees all give 0. For example, 300 degrees becomes -60 and then -1, up and to the left.
int headingOctant(float headingRadians) {
  int h = wholePixels(headingRadians * kDegreesPerRadian) % 360;
  // The limit is 210 rather than 180, so headings from 180 to 210 stay positive and give octant 4,
  // straight down.
  if (h > 210) h -= 360;
  if (h < -210) h += 360;
  return h / 45;
}

std::string contactHeadingText(float headingRadians) {
  // Works in tens of degrees with a side letter: 90 degrees gives " 9R", while 270 gives 27, then
  // -9, and so " 9L".
  int t = (wholePixels(headingRadians * kDegreesPerRadian) % 360) / 10;
  if (t > 18) t -= 36;
  if (t < -18) t += 36;
  return t >= 0 ? printText("%2dR", t) : printText("%2dL", -t);
}

// Gives the steerpoint's bearing relative to the nose in whole degrees, from -180 to 180, positive
// to the right. A steerpoint due east (90) seen on heading 350 gives -260, which wraps to 100.
int steerpointBearing(float ownX, float ownY, float steerX, float steerY, float ownHeading) {
  const double dx = static_cast<double>(steerX) - ownX, dy = static_cast<double>(steerY) - ownY;
  int heading = wholePixels(ownHeading * kDegreesPerRadian) % 360;
  if (heading < 0) heading += 360;
  // The arguments are dx first, then dy, so the angle is measured clockwise from the positive y
  // axis, as a compass heading is.
  int b = wholePixels(std::atan2(dx, dy) * kDegreesPerRadian) - heading;
  while (b >= 181) b -= 360;
  while (b < -180) b += 360;
  return b;
}

bool CockpitInstrumentSet::cursorOn(const CockpitRender& render, int mfd) const {
  // pickHotArea numbers the display pictures 1 to 3 while mfd counts from 0, so area 1 matches
  // display 0. Button strips and lights have higher numbers and do not count.
  return render.hoveredArea() - 1 == mfd;
}

void CockpitInstrumentSet::drawAntennaMarks(const CockpitRender& render, DeviceContext& dc, Corner c) {
  const CockpitViewState& v = render.viewState();
  // The azimuth is a fraction of the travel: 0.5 gives 53 and puts the mark at x + 66, the middle
  // of the picture. The clamp holds the mark at the end of its track for values outside 0 to 1.
  const int a = std::clamp(wholePixels(v.antennaAzimuth * 106.0), 0, 106);
  drawSegment(dc, c.x + 13 + a, c.y + 120, c.x + 13 + a, c.y + 117);
  drawSegment(dc, c.x + 11 + a, c.y + 117, c.x + 16 + a, c.y + 117);
  const int e = std::clamp(wholePixels(v.antennaElevation * 106.0), 0, 106);
  drawSegment(dc, c.x + 11, c.y + 13 + e, c.x + 14, c.y + 13 + e);
  drawSegment(dc, c.x + 14, c.y + 11 + e, c.x + 14, c.y + 16 + e);
}

// Draws the caret at one pixel per degree from the middle, so a steerpoint 30 degrees right stands
// at x + 96. Height shows distance at the scale passed in.
void CockpitInstrumentSet::drawSteerpointMark(const CockpitRender& render, DeviceContext& dc, Corner c,
                                              double metresPerPixel) {
  const CockpitViewState& v = render.viewState();
  // Written as a negated comparison so that a NaN is refused along with zero and negative scales.
  if (!(metresPerPixel > 0.0)) return;
  const int b = steerpointBearing(v.ownX, v.ownY, v.steerpointX, v.steerpointY, v.heading);
  // Beyond 59 degrees to either side the caret would leave the picture, so it is not drawn.
  if (b < -59 || b > 59) return;
  const double dist = std::hypot(static_cast<double>(v.steerpointX) - v.ownX, static_cast<double>(v.steerpointY) - v.ownY);
  // The cap keeps a very distant steerpoint from producing huge coordinates.
  const int d = std::min(wholePixels(dist / metresPerPixel), 10000);
  const int X = c.x + b, y = c.y;
  drawSegment(dc, X + 63, y + 125 - d, X + 70, y + 125 - d);
  const GdiPoint sides[3] = {{X + 63, y + 124 - d}, {X + 66, y + 119 - d}, {X + 70, y + 126 - d}};
  dc.polyline(sides, 3);
}

// Works in two passes that share _radar.caret: pass 4 draws the lines and stores the caret's
// height, and pass 3 writes the closure text beside the height last stored.
void CockpitInstrumentSet::drawRangeScale(CockpitRender& render, int pass, DeviceContext* dc, Corner c, int contact) {
  const CockpitViewState& v = render.viewState();
  if (contact < 0 || contact >= CockpitViewState::kSteerpoints) return;
  const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(contact)];
  const double pixelsPerMetre = 112.0 / (radarRangeNm(v.radarRangeIndex) * 1853.0);
  const int x = c.x, y = c.y;
  if (pass == 4 && dc) {
    // The three ticks are drawn in black and the pen is then set to green, which is also the
    // colour left selected for later drawing.
    dc->selectPen(kov::platform::Pen::solid({0, 0, 0}, 1));
    for (const int ty : {39, 65, 91}) drawSegment(*dc, x + 117, y + ty, x + 121, y + ty);
    dc->selectPen(kov::platform::Pen::solid({0, 255, 0}, 1));
    drawSegment(*dc, x + 121, y + 10, x + 121, y + 122);
    for (const float r : {v.launchRanges[2], v.launchRanges[0]}) {
      // Counts down from the top of the scale. A range of half the scale is 56 pixels, so the tick
      // is at y + 66; a range of zero or past the top gets no tick.
      const int t = 112 - wholePixels(r * pixelsPerMetre);
      if (t > 0 && t < 112) drawSegment(*dc, x + 121, y + 10 + t, x + 117, y + 10 + t);
    }
    // Starting from 105 puts the caret on the contact's own row: y + 10 + 105 less the range in
    // pixels is the y + 115 base used by bScopePoint.
    const int g = 105 - wholePixels(k.range * pixelsPerMetre);
    // Stored before the range test, so that an off-scale caret also suppresses the closure text in
    // pass 3.
    _radar.caret = g;
    if (g > 0 && g < 112) {
      drawSegment(*dc, x + 116, y + 10 + g, x + 113, y + 7 + g);
      drawSegment(*dc, x + 116, y + 10 + g, x + 113, y + 13 + g);
    }
  } else if (pass == 3) {
    Surface* screen = render.targetSurface();
    if (!screen) return;
    const int g = std::max(_radar.caret, 0);
    const std::string speed = printText("%3dK", std::max(wholePixels(k.speedKnots), 0));
    render.drawTextRight(x + 86, y + 3, *screen, speed.c_str(), static_cast<int>(speed.size()));
    const std::string heading = contactHeadingText(k.heading);
    render.drawTextRight(x + 62, y + 3, *screen, heading.c_str(), static_cast<int>(heading.size()));
    if (g > 0 && g < 112) {
      const std::string closure = printText("%3dK", std::clamp(wholePixels(2.0 * v.closureRate), -99999, 99999));
      render.drawTextRight(x + 111, y + g + 8, *screen, closure.c_str(), static_cast<int>(closure.size()));
    }
  }
}

// Draws the picture for the current radar mode and handles picks in it. In modes 2 and 5 it also
// records in _radar which contact was found and, for mode 5, hovered; drawRadarTexts depends on
// those values.
void CockpitInstrumentSet::drawRadarLines(CockpitRender& render, DeviceContext& dc, int mfd, Corner c) {
  const CockpitViewState& v = render.viewState();
  const int x = c.x, y = c.y;
  const int count = std::clamp(v.radarContactCount, 0, 15);
  const int mx = render.mouseX(), my = render.mouseY();
  const bool on = cursorOn(render, mfd);
  const int nm = radarRangeNm(v.radarRangeIndex);
  // Metres per pixel when the full range covers 112 pixels: 16.544643 * 112 is about 1853, the
  // metres in one mile of the scale.
  const double airMpp = nm * 16.544643;
  auto contactAt = [&](int i) {
    const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(i)];
    return bScopePoint(x, y, v.radarAzimuthOffset, k.azimuth, v.radarScanWidth, k.range, airMpp);
  };
  switch (v.radarMode) {
    case 2: {  // single-target track
      _radar.metresPerPixel = airMpp;
      _radar.found = false;
      // Stops at the first locked contact that lies inside the window; a locked contact outside it
      // is passed over.
      for (int i = 0; i < count && !_radar.found; ++i) {
        if (!v.radarContacts[static_cast<std::size_t>(i)].locked) continue;
        const auto p = contactAt(i);
        if (!p) continue;
        _radar.found = true;
        _radar.target = i;
        _radar.at = *p;
      }
      if (_radar.found) {
        const CockpitPoint p = _radar.at;
        filledDot(dc, p.x, p.y);
        headingVector(dc, p.x, p.y, v.radarContacts[static_cast<std::size_t>(_radar.target)].heading);
        // In track mode the edge marks follow the contact instead of the antenna values. Because a
        // is measured from x + 13, the lower mark stands exactly under the contact unless the
        // clamp holds it.
        const int a = std::clamp(p.x - x - 13, 0, 106), e = std::clamp(p.y - y - 13, 0, 106);
        drawSegment(dc, x + 13 + a, y + 120, x + 13 + a, y + 117);
        drawSegment(dc, x + 11 + a, y + 117, x + 16 + a, y + 117);
        drawSegment(dc, x + 11, y + 13 + e, x + 14, y + 13 + e);
        drawSegment(dc, x + 14, y + 11 + e, x + 14, y + 16 + e);
        drawRangeScale(render, 4, &dc, c, _radar.target);
      }
      drawHorizonBar(render, dc, c);
      drawSteerpointMark(render, dc, c, _radar.metresPerPixel);
      break;
    }
    case 3:
    case 6: {  // search
      // Positions are computed here without bScopePoint, so its guard against a zero or non-finite
      // width has to be repeated before the division.
      if (std::isfinite(v.radarScanWidth) && v.radarScanWidth != 0.0f)
        for (int i = 0; i < count; ++i) {
          const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(i)];
          const int sx = x + 66 + wholePixels((v.radarAzimuthOffset + k.azimuth) * 112.0 / v.radarScanWidth);
          const int sy = y + 115 - wholePixels(k.range / airMpp);
          outline(dc, sx - 1, sy - 1, sx + 1, sy + 1);
        }
      drawSteerpointMark(render, dc, c, airMpp);
      drawHorizonBar(render, dc, c);
      drawAntennaMarks(render, dc, c);
      break;
    }
    case 4: {  // multi-target
      if (on) mouseBars(dc, mx, my);
      bool sent = false;
      for (int i = 0; i < count; ++i) {
        const auto p = contactAt(i);
        if (!p) continue;
        outline(dc, p->x - 2, p->y - 2, p->x + 2, p->y + 2);
        outline(dc, p->x - 1, p->y - 1, p->x + 1, p->y + 1);
        drawSegment(dc, p->x - 1, p->y - 1, p->x + 1, p->y + 1);
        // Only one lock event leaves per call; when contacts overlap, the first in the list is
        // taken.
        if (!sent && on && render.buttonDown() && under(mx, my, p->x, p->y)) {
          render.sendGameEvent(kGameEventLockContact, v.radarContacts[static_cast<std::size_t>(i)].trackId, 0);
          sent = true;
        }
      }
      drawSteerpointMark(render, dc, c, airMpp);
      drawHorizonBar(render, dc, c);
      drawAntennaMarks(render, dc, c);
      break;
    }
    case 5: {  // track while scan
      if (on) mouseBars(dc, mx, my);
      // Both flags are cleared before the search so that drawRadarTexts cannot label a contact
      // that has since disappeared.
      _radar.hovered = false;
      _radar.found = false;
      int designatedId = 0;
      bool clicked = false;
      for (int i = 0; i < count; ++i) {
        const auto p = contactAt(i);
        if (!p) continue;
        const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(i)];
        if (k.designated) {
          filledDot(dc, p->x, p->y);
          _radar.target = i;
          _radar.found = true;
          designatedId = k.trackId;
        } else {
          outline(dc, p->x - 2, p->y - 2, p->x + 2, p->y + 2);
        }
        headingVector(dc, p->x, p->y, k.heading);
        if (on && under(mx, my, p->x, p->y)) {
          _radar.hovered = true;
          _radar.hoveredIndex = i;
          // The press is only noted here, since the designated contact may come later in the list;
          // the decision is made after the loop. If several contacts lie under the cursor, the
          // last one is used.
          if (render.buttonDown() && !_radar.clickLatch) {
            _radar.pendingId = k.trackId;
            clicked = true;
          }
          if (render.doubleClick() && !_radar.doubleLatch) {
            render.sendGameEvent(kGameEventLockContact, k.trackId, 0);
            // Set at once, so a double click over overlapping contacts locks just the first of
            // them.
            _radar.doubleLatch = true;
            kov::platform::traceMessage(printText("Sending game event %d, target ui - %d", kGameEventLockContact, k.trackId).c_str());
          }
        }
      }
      drawSteerpointMark(render, dc, c, airMpp);
      drawHorizonBar(render, dc, c);
      drawAntennaMarks(render, dc, c);
      // The latch opens once the contact asked for is seen as designated. Until then further
      // presses are ignored, so holding the button does not repeat the request.
      if (_radar.clickLatch && _radar.found && designatedId == _radar.pendingId) _radar.clickLatch = false;
      // Clicking the contact that is already designated sends nothing.
      if (clicked && (!_radar.found || designatedId != _radar.pendingId)) {
        render.sendGameEvent(kGameEventDesignate, _radar.pendingId, 0);
        _radar.clickLatch = true;
        kov::platform::traceMessage(printText("Sending game event %d, target ui - %d", kGameEventDesignate, _radar.pendingId).c_str());
      }
      if (_radar.found) drawRangeScale(render, 4, &dc, c, _radar.target);
      break;
    }
    case 7: {  // heading-up ground map
      if (on) crossHair(dc, x, y, mx, my, true);
      // Here the full range covers 94 pixels, from the aircraft at y + 109 up to y + 15, hence a
      // larger scale value than in the other modes.
      const double m = nm * 19.71276595744681;
      const double hs = std::sin(v.heading), hc = std::cos(v.heading);
      for (int i = 0; i < count; ++i) {
        const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(i)];
        // dy is own minus contact because screen rows grow downwards. The rotation then puts the
        // heading at the top: on heading east, a contact due east has only dx, which becomes a
        // purely upward offset.
        const double dx = static_cast<double>(k.x) - v.ownX, dy = static_cast<double>(v.ownY) - k.y;
        const int sx = x + 66 + wholePixels((hc * dx + hs * dy) / m);
        const int sy = y + 109 + wholePixels((hc * dy - hs * dx) / m);
        if (render.doubleClick() && on && !k.locked && under(mx, my, sx, sy))
          render.sendGameEvent(kGameEventLockContact, k.trackId, 0);
        if (k.locked == 1) {
          drawSegment(dc, sx - 10, sy, sx + 11, sy);
          drawSegment(dc, sx, sy - 10, sx, sy + 11);
        }
        outline(dc, sx - 1, sy - 1, sx + 1, sy + 1);
      }
      drawHorizonBar(render, dc, c);
      drawAntennaMarks(render, dc, c);
      break;
    }
    default: break;
  }
}

// Writes the labels for what drawRadarLines last stored in _radar; it searches for no contact
// itself.
void CockpitInstrumentSet::drawRadarTexts(CockpitRender& render, int mfd, Corner c) {
  (void)mfd;
  const CockpitViewState& v = render.viewState();
  Surface* screen = render.targetSurface();
  if (!screen) return;
  const int x = c.x, y = c.y;
  auto text = [&](int tx, int ty, const std::string& s) {
    render.drawTextRight(tx, ty, *screen, s.c_str(), static_cast<int>(s.size()));
  };
  auto thousandsOfFeet = [](const CockpitViewContact& k) {
    // The factor turns metres into thousands of feet: 6100 m is about 20.01 and shows as "20". The
    // limits keep the text short.
    return printText("%02d", std::clamp(wholePixels(k.z * 0.003280839854), -9, 999));
  };
  auto value14 = [](const CockpitViewContact& k) { return printText("%02d", std::clamp(wholePixels(k.parameter14 * 10.0), -9, 999)); };
  // Checks the stored index before it is used on the contact array; drawRadarLines handles at most
  // 15 contacts.
  const bool valid = _radar.target >= 0 && _radar.target < 15;
  if (v.radarMode == 2 && _radar.found && valid) {
    const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(_radar.target)];
    const int sx = _radar.at.x, sy = _radar.at.y;
    const bool rowOk = y + 8 < sy && sy < y + 124;
    // The two labels are tested separately, so near a side edge one may be left out while the
    // other still shows.
    if (rowOk && x + 8 < sx + 10 && sx + 10 < x + 124) text(sx + 15, sy - 3, thousandsOfFeet(k));
    if (rowOk && x + 8 < sx - 8 && sx - 8 < x + 124) text(sx - 3, sy - 3, value14(k));
    drawRangeScale(render, 3, nullptr, c, _radar.target);
  } else if (v.radarMode == 5) {
    if (_radar.found && valid) drawRangeScale(render, 3, nullptr, c, _radar.target);
    // These labels stand beside the mouse cursor rather than the contact, so they follow the
    // pointer while it stays over the same contact.
    if (_radar.hovered && _radar.hoveredIndex >= 0 && _radar.hoveredIndex < 15) {
      const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(_radar.hoveredIndex)];
      const int mx = render.mouseX(), my = render.mouseY();
      const bool rowOk = y + 8 < my && my < y + 124;
      if (rowOk && x + 8 < mx + 12 && mx + 12 < x + 124) text(mx + 17, my - 3, thousandsOfFeet(k));
      if (rowOk && x + 8 < mx - 9 && mx - 9 < x + 124) text(mx - 4, my - 3, value14(k));
    }
  }
}

}  // namespace cockpitview
