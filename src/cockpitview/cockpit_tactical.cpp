// The tactical page (heading-up map with the route, SAM circles, range rings and cardinal
// marks, four filters and four zooms) and the threat warning display (MFD page 7 and the
// panel's own receiver).
#include <algorithm>
#include <cmath>

#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_instruments.h"
#include "cockpitview/tactical_map_units.h"
#include "platform/paths.h"

namespace cockpitview {

using kov::platform::DeviceContext;
using kov::platform::GdiPoint;
using kov::platform::Pen;
using kov::platform::Rect;
using kov::platform::Surface;

namespace {

// Times the zoom in nautical miles, this gives metres per screen pixel. At zoom 10 a pixel covers
// about 165.4 m, so the 112-pixel inner map area spans 18530 m, ten miles of 1853 m.
constexpr double kMetresPerPixelPerNm = 16.544643;
constexpr const char* kFilterLabels[4] = {"sa", "wp", "ma", "sc"};

// A circle drawn only while twice every coordinate stays below the platform's 16-bit limit.
void ringAround(DeviceContext& dc, int cx, int cy, int r) { dc.ellipse(cx - r, cy - r, cx + r, cy + r); }

// Each entry is one line given as x1, y1, x2, y2, relative to nothing: callers add the page corner
// themselves.
void segments(DeviceContext& dc, std::initializer_list<std::array<int, 4>> list) {
  for (const auto& s : list) drawSegment(dc, s[0], s[1], s[2], s[3]);
}

}  // namespace

// Steps through 10, 20, 40 and 80 and wraps at both ends. A zoom outside that set becomes 20 in
// either direction, so a bad value recovers at the next step.
int tacticalZoomAfter(int zoom, bool next) {
  if (next) {
    switch (zoom) {
      case 10: return 20;
      case 20: return 40;
      case 40: return 80;
      case 80: return 10;
      default: return 20;
    }
  }
  switch (zoom) {
    case 80: return 40;
    case 40: return 20;
    case 20: return 10;
    case 10: return 80;
    default: return 20;
  }
}

// The result is the left pixel of a 10-pixel-wide cell on the symbol sheet, and several codes
// share a cell. Column 0 is a real symbol, so callers must test for a negative result to detect a
// type without one.
int threatSymbolColumn(int typeCode) {
  switch (typeCode) {
    case 100: return 140;
    case 110: return 130;
    case 120: return 120;
    case 130: return 150;
    case 140: return 160;
    case 150: return 80;
    case 160: return 90;
    case 170: return 110;
    case 180: return 100;
    case 190: return 150;
    case 200: return 120;
    case 290: return 0;
    case 300: return 10;
    case 310: return 20;
    case 320: return 30;
    case 330: return 40;
    case 340: return 50;
    case 350: return 70;
    case 360:
    case 380:
    case 390: return 60;
    default: return -1;
  }
}

// Places a threat heading-up around (cx, cy), with the radius standing for 20 nautical miles. At
// heading 0 and radius 56, a threat 37060 m away towards greater y lands 56 pixels above the
// centre.
CockpitPoint threatPoint(const CockpitViewState& v, const CockpitViewThreat& t, int cx, int cy, int radius) {
  double dx = static_cast<double>(t.x) - v.ownX, dy = static_cast<double>(v.ownY) - t.y;
  constexpr double kEdge = 37060.0;  // 20 nautical miles of 1853 m
  const double d = std::hypot(dx, dy);
  // A farther threat is pulled back along its own bearing onto the rim, so it stays visible: at
  // 74120 m both components are halved. A distance of zero never reaches the division.
  if (d > kEdge) dx *= kEdge / d, dy *= kEdge / d;
  const double a = wholeDegrees(v.heading) * 0.017453292519943295;
  const double s = std::sin(a), c = std::cos(a);
  // A radius below 1 counts as 1, which keeps this division and the two that use k finite.
  const double k = kEdge / std::max(radius, 1);
  return {cx + wholePixels((c * dx + s * dy) / k), cy + wholePixels((c * dy - s * dx) / k)};
}

// The blink is stepped before the surface checks, so it also advances on a call that can draw
// nothing.
void CockpitInstrumentSet::drawThreats(CockpitRender& render, int cx, int cy, int radius) {
  const bool blink = _threatBlink.step(render.frameTime());
  Surface* sheet = render.rwrSheet();
  Surface* screen = render.targetSurface();
  _threatsDrawn = 0;
  if (!sheet || !screen) return;
  const CockpitViewState& v = render.viewState();
  for (const CockpitViewThreat& t : v.threats) {
    if (!t.valid) continue;
    const int column = threatSymbolColumn(t.typeCode);
    // A launching threat is left out during the off phase of the blink, and is then not counted in
    // _threatsDrawn either.
    if (column < 0 || (t.launch && !blink)) continue;
    const CockpitPoint p = threatPoint(v, t, cx, cy, radius);
    Rect from{column, 0, column + 10, 10};
    Rect to{p.x - 5, p.y - 5, p.x + 5, p.y + 5};
    // A symbol clipped away entirely is not blitted but still counts as drawn.
    if (clipBlitToScreen(from, to)) blitWithFallback(*screen, to.left, to.top, *sheet, from, true);
    ++_threatsDrawn;
  }
}

// The centre (66, 66) and radius 56 keep a rim symbol, which reaches 5 pixels further, inside the
// 132-pixel page. A failed receiver shows a text and resets the count, since drawThreats is not
// run.
void CockpitInstrumentSet::drawThreatPage(CockpitRender& render, Corner c) {
  if (render.viewState().threatFailed) {
    if (Surface* screen = render.targetSurface()) render.drawTextLeft(c.x + 101, c.y + 3, *screen, "Mal", 3);
    _threatsDrawn = 0;
    return;
  }
  drawThreats(render, c.x + 66, c.y + 66, 56);
}

// Pass 2 puts the background back around the receiver and pass 3 draws the symbols over it, so
// pass 2 has to come first. Other passes do nothing.
void CockpitInstrumentSet::drawPanelThreats(CockpitRender& render, int pass) {
  const CockpitDescription& d = render.description();
  if (!d.rwrActive || render.viewState().threatFailed) return;
  if (pass == 2) {
    restoreSquare(render, d.rwrX, d.rwrY, d.rwrRadius + 4);
  } else if (pass == 3) {
    // restoreSquare takes the description's coordinates as they are, whereas drawThreats needs
    // positions on the target surface, hence the panel offsets and the 640 taken off here.
    drawThreats(render, d.rwrX - render.panelX() - 640, d.rwrY + d.mainOffsetY + render.panelY(), d.rwrRadius);
  }
}

void CockpitInstrumentSet::stepTacticalZoom(CockpitRender& render, int mfd, bool next) {
  _tacticalZoom = tacticalZoomAfter(_tacticalZoom, next);
  // The zoom has already changed at this point: an mfd outside 0..2 only skips repainting the
  // label.
  if (mfd < 0 || mfd > 2) return;
  if (Surface* pic = render.mfdScratch()) {
    blitRangeLabel(render, *pic, _tacticalZoom);
    paintMfdIntoPanel(render, mfd, Rect{1, 33, 9, 38});
  }
}

void CockpitInstrumentSet::drawTacticalTexts(CockpitRender& render, Corner c) {
  Surface* screen = render.targetSurface();
  Surface* sheet = render.mfdSheet();
  if (!screen) return;
  const CockpitViewState& v = render.viewState();
  const int cs = wholePixels(18.0 * std::cos(-v.heading)), sn = wholePixels(18.0 * std::sin(-v.heading));
  const int ax = c.x + 65, ay = c.y + 85;
  // Positions 18 pixels from the own-aircraft symbol, turned against the heading. At heading 0
  // they lie below, right, above and left; at a quarter turn the first moves to the right. The
  // order must match the four 6-pixel cells on the sheet.
  const CockpitPoint offsets[4] = {{-sn, cs}, {cs, sn}, {sn, -cs}, {-cs, -sn}};
  if (sheet) {
    for (int k = 0; k < 4; ++k) {
      Rect from{132 + 6 * k, 855, 138 + 6 * k, 862};
      Rect to{ax + offsets[k].x - 3, ay + offsets[k].y - 3, ax + offsets[k].x + 3, ay + offsets[k].y + 4};
      if (clipBlitToScreen(from, to)) blitWithFallback(*screen, to.left, to.top, *sheet, from, true);
    }
  }
  // The 20-pixel spacing matches the frames in drawTacticalLines: label k starts two pixels below
  // the top edge of frame k.
  if (_filters[2])
    for (int k = 0; k < 4; ++k) render.drawTextLeft(c.x + 113, c.y + 22 + 20 * k, *screen, kFilterLabels[k], 2);
}

// Draws from back to front: map, filter frames, own symbol, route, range ring, then the SAM sites.
// Later items cover earlier ones, so the order matters.
void CockpitInstrumentSet::drawTacticalLines(CockpitRender& render, DeviceContext& dc, Corner c) {
  const CockpitViewState& v = render.viewState();
  const int x = c.x, y = c.y;
  const Rect inner{x + 10, y + 10, x + 122, y + 122};
  if (_filters[2] && _map.loaded()) {
    dc.setClip(inner);
    const TacticalMapPoint own = tacticalMapPoint(v.ownX, v.ownY);
    // The anchor (55, 75) is relative to the inner area, which starts 10 pixels in, so it meets
    // the own symbol at (65, 85).
    _map.draw(dc, inner, {own.col, own.row}, tacticalMapScale(_tacticalZoom), v.heading, 55, 75);
  }
  // The frames reach x + 128, past the inner area's right edge at x + 122, so the clip is widened
  // for them and narrowed again afterwards.
  dc.setClip(Rect{x, y, x + 132, y + 132});
  dc.selectPen(Pen::solid({0, 255, 0}, 1));
  for (int k = 0; k < 4; ++k) {
    if (!_filters[static_cast<std::size_t>(k)]) continue;
    const int t = y + 20 + 20 * k;
    const GdiPoint frame[5] = {{x + 111, t}, {x + 128, t}, {x + 128, t + 9}, {x + 111, t + 9}, {x + 111, t}};
    dc.polyline(frame, 5);
  }
  dc.setClip(inner);
  // Without a brush the circles stay unfilled and the map remains visible inside them.
  dc.selectBrush(kov::platform::Brush::none());
  ringAround(dc, x + 65, y + 85, 22);
  segments(dc, {{x + 60, y + 81, x + 71, y + 81}, {x + 65, y + 78, x + 65, y + 91}, {x + 63, y + 91, x + 68, y + 91}});
  const double m = _tacticalZoom * kMetresPerPixelPerNm;
  const double s = std::sin(v.heading), cs = std::cos(v.heading);
  // Turns world metres into heading-up pixels around the own symbol. At zoom 10 and heading 0, a
  // point 1853 m ahead comes out about 11 pixels above it. The y term is subtracted because screen
  // y grows downwards.
  auto screenPoint = [&](double wx, double wy) {
    const double dx = wx - v.ownX, dy = wy - v.ownY;
    return CockpitPoint{x + 65 + wholePixels((cs * dx - s * dy) / m), y + 85 - wholePixels((cs * dy + s * dx) / m)};
  };
  if (_filters[1]) {
    // The clamp keeps a bad count from indexing past the steerpoint arrays.
    const int count = std::clamp(v.steerpointCount, 0, CockpitViewState::kSteerpoints);
    std::vector<GdiPoint> route;
    for (int i = 0; i < count; ++i) {
      const CockpitPoint p = screenPoint(v.steerpointXs[static_cast<std::size_t>(i)], v.steerpointYs[static_cast<std::size_t>(i)]);
      route.push_back({p.x, p.y});
    }
    if (route.size() >= 2) dc.polyline(route.data(), static_cast<int>(route.size()));
    // A negative index marks the first steerpoint as current; an index at or beyond the count
    // marks none.
    const int current = std::max(v.currentSteerpoint, 0);
    for (int i = 0; i < count; ++i) {
      const int X = route[static_cast<std::size_t>(i)].x, Y = route[static_cast<std::size_t>(i)].y;
      const bool special = v.steerpoints[static_cast<std::size_t>(i)].kind == 5;
      // Four looks: current and of kind 5 is a filled triangle, either one alone is a filled dot
      // told apart by its pen, and the rest are outlines.
      if (i == current && special) {
        dc.selectPen(Pen::solid({0xFF, 0x00, 0x24}, 1));
        segments(dc, {{X, Y - 2, X + 4, Y + 2}, {X - 3, Y + 2, X + 4, Y + 2}, {X - 3, Y + 1, X + 3, Y + 1},
                      {X - 2, Y, X + 2, Y}, {X - 1, Y - 1, X + 1, Y - 1}});
      } else if (i == current || special) {
        dc.selectPen(i == current ? Pen::solid({0x00, 0xFF, 0x00}, 1) : Pen::solid({0x80, 0x00, 0x36}, 1));
        segments(dc, {{X - 1, Y - 2, X + 2, Y - 2}, {X - 2, Y - 1, X + 3, Y - 1}, {X - 2, Y, X + 3, Y},
                      {X - 2, Y + 1, X + 3, Y + 1}, {X - 1, Y + 2, X + 2, Y + 2}});
      } else {
        dc.selectPen(Pen::solid({0x00, 0x80, 0x00}, 1));
        segments(dc, {{X - 1, Y - 2, X + 2, Y - 2}, {X + 2, Y - 1, X + 2, Y + 2}, {X - 1, Y + 2, X + 2, Y + 2},
                      {X - 2, Y - 1, X - 2, Y + 2}});
      }
    }
    // The route symbols changed the pen, so it is set back for the ring and the SAM marks.
    dc.selectPen(Pen::solid({0, 255, 0}, 1));
  }
  if (_filters[3]) ringAround(dc, x + 65, y + 85, 44);
  _samRingsDrawn = 0;
  if (_filters[0]) {
    for (const CockpitViewSamSite& site : v.samSites) {
      if (!site.valid) continue;
      const CockpitPoint p = screenPoint(site.x, site.y);
      segments(dc, {{p.x - 1, p.y - 1, p.x + 2, p.y - 1}, {p.x + 1, p.y - 1, p.x + 1, p.y + 2}, {p.x + 1, p.y + 1, p.x - 2, p.y + 1},
                    {p.x - 1, p.y + 1, p.x - 1, p.y - 2}, {p.x - 1, p.y - 1, p.x + 2, p.y + 2}});
      // The radius follows the zoom: 20000 m at zoom 40 gives 30 pixels. When it comes to zero,
      // the site keeps its mark but gets no ring and is not counted.
      const int r = wholePixels(site.radius / m);
      if (r > 0) {
        ringAround(dc, p.x, p.y, r);
        ++_samRingsDrawn;
      }
    }
  }
  dc.selectBrush(kov::platform::Brush::none());
  // Opens the clip to the whole screen again, so later drawing through this context is not cut to
  // the page.
  dc.setClip(Rect{0, 0, 640, 480});
}

void CockpitInstrumentSet::loadTacticalMap(CockpitRender& render) {
  if (_map.loaded() || _mapTried) return;
  // Set before loading, so a map that fails to load is not tried again on later calls.
  _mapTried = true;
  _map.load(kov::platform::resolvePath(render.cockpitDir() + "Emf\\map.emf"));
}

}  // namespace cockpitview
