// The anti-radiation page (emitters with their type symbols, picked with the mouse) and the
// laser pod page of the displays.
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

constexpr int kGameEventTargetEmitter = 55;



// The seeker or pod point: 56 pixels a radian off the middle.
CockpitPoint podPoint(const CockpitViewState& v, int x, int y) {
  // Positive azimuth moves the point left and positive elevation moves it down, from the middle of
  // a square 132 pixels wide. An azimuth of 0.5 with no elevation gives 28 pixels, so x + 38, y +
  // 66.
  return {x + 66 - wholePixels(56.0 * v.seekerAzimuth), y + 66 + wholePixels(56.0 * v.seekerElevation)};
}

}  // namespace

// The clamp to 1..10 keeps the text to one or two digits, which fits the buffer with room to
// spare.
std::string seekerZoomText(float zoom) {
  char text[8];
  std::snprintf(text, sizeof text, "%1d", std::clamp(wholePixels(zoom), 1, 10));
  return text;
}

// Turns metres into nautical miles with one decimal: 18530 becomes "10.0". A range that is not
// finite reads "0.0". The limit is tested before rounding, so 37000 metres, about 19.97 miles,
// still prints "20.0", while 38000 gives "XXX.X". The text is never longer than five characters.
std::string laserRangeText(float metres) {
  const double nm = std::isfinite(metres) ? metres * 0.0005396654074473826 : 0.0;
  if (nm >= 20.0 || nm <= -20.0) return "XXX.X";
  char text[16];
  std::snprintf(text, sizeof text, "%3.1f", nm);
  return text;
}

// A code without a case of its own gets '0', so every emitter inside the page still shows a symbol
// that can be clicked.
char emitterSymbol(int typeCode) {
  switch (typeCode) {
    case 9: return 'I';
    case 11: return 'R';
    case 290: return '2';
    case 300: return '3';
    case 310: return '5';
    case 320: return '6';
    case 330: return '8';
    case 340: return 'H';
    case 350: return 'A';
    case 360: return 'G';
    default: return '0';
  }
}

std::optional<CockpitPoint> emitterPoint(int x, int y, float azimuthOffset, float elevationOffset, float azimuth,
                                         float elevation, float fieldWidth) {
  // A field of no width places nothing.
  if (!std::isfinite(fieldWidth) || fieldWidth == 0.0f) return std::nullopt;
  // The field width spans 112 pixels around the middle at 66. With a field of 0.5 a pixel scale of
  // 224 results, so an angle sum of 0.125 lies 28 pixels to the right, or 28 up for elevation.
  const double k = 112.0 / fieldWidth;
  const int sx = x + 66 + wholePixels((static_cast<double>(azimuthOffset) + azimuth) * k);
  const int sy = y + 66 + wholePixels(-(static_cast<double>(elevationOffset) + elevation) * k);
  // Both limits are exclusive, leaving offsets 9..123. The edge of the field falls at 10 or 122,
  // just inside them.
  if (!(x + 8 < sx && sx < x + 124 && y + 8 < sy && sy < y + 124)) return std::nullopt;
  return CockpitPoint{sx, sy};
}

// Draws the symbols and turns a click on one into a target request. The request stays pending in
// _harmPending, with _harmLatch blocking further clicks, until the view state shows that emitter
// as selected.
void CockpitInstrumentSet::drawHarmTexts(CockpitRender& render, int mfd, Corner c) {
  const CockpitViewState& v = render.viewState();
  Surface* screen = render.targetSurface();
  if (!screen) return;
  const int count = std::clamp(v.emitterCount, 0, 15);
  const bool on = cursorOn(render, mfd);
  const int mx = render.mouseX(), my = render.mouseY();
  bool anySelected = false, clicked = false;
  int selectedId = 0;
  for (int i = 0; i < count; ++i) {
    const CockpitViewEmitter& e = v.emitters[static_cast<std::size_t>(i)];
    if (e.selected) {
      anySelected = true;
      selectedId = e.emitterId;
    }
    const auto p = emitterPoint(c.x, c.y, v.emitterAzimuthOffset, v.emitterElevationOffset, e.azimuth, e.elevation,
                                v.emitterFieldWidth);
    if (!p) continue;
    // The hit box is 8 by 8 pixels and half open, from 4 before the point to 3 after it. Where
    // boxes overlap, the later emitter in the list wins.
    if (on && render.buttonDown() && !_harmLatch && mx >= p->x - 4 && mx < p->x + 4 && my >= p->y - 4 && my < p->y + 4) {
      clicked = true;
      _harmPending = e.emitterId;
    }
    const char symbol[2] = {emitterSymbol(e.typeCode), 0};
    render.drawTextLeft(p->x - 2, p->y - 2, *screen, symbol, 1);
  }
  // The latch opens only once the requested emitter is the selected one. Because clicks were
  // ignored in the loop above while it was closed, a new request can start in the next frame at
  // the earliest.
  if (_harmLatch && anySelected && selectedId == _harmPending) _harmLatch = false;
  // Clicking the emitter that is already selected sends nothing. The button state is read every
  // frame, so without the latch a held button would repeat the event until the selection changed.
  if (clicked && (!anySelected || selectedId != _harmPending)) {
    render.sendGameEvent(kGameEventTargetEmitter, _harmPending, 0);
    _harmLatch = true;
    char text[64];
    std::snprintf(text, sizeof text, "Sending game event %d, target ui - %d", kGameEventTargetEmitter, _harmPending);
    kov::platform::traceMessage(text);
  }
  // The order sets the priority: a missing source hides the range state, and "No Range" needs at
  // least one emitter in the list. Otherwise the status is empty.
  const char* status = v.emitterNoSource ? "no source" : v.emitterInRange ? "In Range" : count > 0 ? "No Range" : "";
  render.drawTextRight(c.x + 114, c.y + 3, *screen, status, static_cast<int>(std::char_traits<char>::length(status)));
}

void CockpitInstrumentSet::drawHarmLines(CockpitRender& render, DeviceContext& dc, int mfd, Corner c) {
  const CockpitViewState& v = render.viewState();
  if (cursorOn(render, mfd)) {
    const int mx = render.mouseX(), my = render.mouseY();
    // The four lines run from the mouse to the page edges and leave a gap of 3 pixels on each
    // side, so the spot under the pointer stays visible.
    drawSegment(dc, mx - 3, my, c.x, my);
    drawSegment(dc, mx + 3, my, c.x + 132, my);
    drawSegment(dc, mx, my - 3, mx, c.y);
    drawSegment(dc, mx, my + 3, mx, c.y + 132);
  }
  const int count = std::clamp(v.emitterCount, 0, 15);
  for (int i = 0; i < count; ++i) {
    const CockpitViewEmitter& e = v.emitters[static_cast<std::size_t>(i)];
    if (!e.selected) continue;
    const auto p = emitterPoint(c.x, c.y, v.emitterAzimuthOffset, v.emitterElevationOffset, e.azimuth, e.elevation,
                                v.emitterFieldWidth);
    if (!p) continue;
    // The first corner is repeated to close the box. It reaches 4 pixels from the point, in line
    // with the click area in drawHarmTexts.
    const GdiPoint box[5] = {{p->x - 4, p->y - 4}, {p->x + 4, p->y - 4}, {p->x + 4, p->y + 4}, {p->x - 4, p->y + 4}, {p->x - 4, p->y - 4}};
    dc.polyline(box, 5);
  }
}

void CockpitInstrumentSet::drawLaserTexts(CockpitRender& render, Corner c) {
  const CockpitViewState& v = render.viewState();
  Surface* screen = render.targetSurface();
  if (!screen) return;
  auto right = [&](int x, int y, const std::string& s) {
    render.drawTextRight(x, y, *screen, s.c_str(), static_cast<int>(s.size()));
  };
  right(c.x + 11, c.y + 33, seekerZoomText(v.seekerZoom));
  right(c.x + 114, c.y + 3, v.laserSpot ? "SPOT" : "WIDE");
  const std::string state = v.laserOn ? "LASER ON" : "LASER OFF";
  render.drawTextLeft(c.x + 42, c.y + 3, *screen, state.c_str(), static_cast<int>(state.size()));
  right(c.x + 98, c.y + 124, laserRangeText(v.laserRange));
}

void CockpitInstrumentSet::drawLaserLines(CockpitRender& render, DeviceContext& dc, Corner c) {
  const CockpitPoint p = podPoint(render.viewState(), c.x, c.y);
  const int X = p.x, Y = p.y;
  // A single polyline zigzags through the five rows Y - 2 to Y + 2, so the spot comes out filled
  // instead of outlined.
  const GdiPoint spot[10] = {{X - 1, Y - 2}, {X + 1, Y - 2}, {X + 2, Y - 1}, {X - 2, Y - 1}, {X - 2, Y},
                             {X + 2, Y},     {X + 2, Y + 1}, {X - 2, Y + 1}, {X - 1, Y + 2}, {X + 2, Y + 2}};
  dc.polyline(spot, 10);
}

}  // namespace cockpitview
