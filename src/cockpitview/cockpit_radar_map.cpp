// The radar map of radar mode 8: the cockpit folder's green "isr.bmp" laid over the world by
// Cockpits.ibx [MAPFRAME], turned heading-up and scaled to the radar range, with the
// contacts and the own aircraft over it. "NORM" keeps the aircraft at the bottom; "EXP"
// freezes the map around the last picked point. A double click picks a contact (42) or a
// ground point (47); the display's own screen toggles the mode (48).
#include <algorithm>
#include <cmath>

#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_instruments.h"
#include "platform/trace.h"

namespace cockpitview {

using kov::platform::DeviceContext;
using kov::platform::GdiPoint;

namespace {

constexpr int kGameEventLockContact = 42;
constexpr int kGameEventGroundPoint = 47;
constexpr int kGameEventMapMode = 48;
// World metres to the map frame's metres.
constexpr double kMapOffsetX = 166828.0, kMapOffsetY = 21164.0;



}  // namespace

void CockpitInstrumentSet::drawRadarMap(CockpitRender& render, int pass, DeviceContext* dc, int mfd, Corner c) {
  const CockpitViewState& v = render.viewState();
  const CockpitDescription& d = render.description();
  const int x = c.x, y = c.y;
  const bool expanded = _mapExpanded != 0;
  const float heading = expanded ? _frozenHeading : v.heading;
  const double centreX = expanded ? _frozenX : std::trunc(v.ownX);
  const double centreY = expanded ? _frozenY : std::trunc(v.ownY);
  const int y0 = expanded ? 66 : 109;
  const double nm = radarRangeNm(v.radarRangeIndex);
  const bool on = cursorOn(render, mfd);
  switch (pass) {
    case 0:
      if (!_radarMap.loaded() && !_radarMapTried && render.targetSurface()) {
        _radarMapTried = true;
        if (!_radarMap.load(*render.targetSurface(), render.cockpitDir() + "isr.bmp", true))
          kov::platform::traceMessage("Radar map picture missing");
      }
      break;
    case 2: {
      // The mode button: the screen of the display that shows the map.
      if (render.buttonDown() && on && !_mapButtonLatch) {
        render.sendGameEvent(kGameEventMapMode, 0, 0);
        _mapButtonLatch = true;
      }
      if (!render.buttonDown()) _mapButtonLatch = false;
      // The picture, over the restored display.
      Surface* screen = render.targetSurface();
      const double width = static_cast<double>(d.mapRight) - d.mapLeft;
      const double height = static_cast<double>(d.mapTop) - d.mapBottom;
      if (!screen || !_radarMap.loaded() || width == 0.0 || height == 0.0 || _radarMap.height() == 0) break;
      const double mapX = centreX + kMapOffsetX, mapY = centreY + kMapOffsetY;
      const double u = (mapX - d.mapLeft) / width * _radarMap.width();
      const double w = (d.mapTop - mapY) / height * _radarMap.height();
      const double scale = _radarMap.height() / 94.0 * (nm * 1853.0) / height;
      const Rect inner{x + 15, y + 15, x + 116, y + 109};
      _radarMap.blitRotated(*screen, inner, Rect{0, 0, kScreenWidth, kScreenHeight}, x + 66, y + y0, std::trunc(u),
                            std::trunc(w), scale, heading);
      break;
    }
    case 3: {
      Surface* screen = render.targetSurface();
      if (screen) render.drawTextLeft(x + 60, y + 3, *screen, expanded ? "EXP" : "NORM", expanded ? 3 : 4);
      break;
    }
    case 4: {
      if (!dc) break;
      dc->setClip(Rect{x + 15, y + 15, x + 116, y + 109});
      const int mx = render.mouseX(), my = render.mouseY();
      const double m = nm * 19.712767;
      const double hs = std::sin(heading), hc = std::cos(heading);
      if (on) {
        drawSegment(*dc, mx - 3, my, x, my);
        drawSegment(*dc, mx + 3, my, x + 132, my);
        drawSegment(*dc, mx, my - 3, mx, y);
        drawSegment(*dc, mx, my + 3, mx, y + 132);
        if (!expanded)
          for (const int k : {-31, 31}) {
            drawSegment(*dc, mx + k, my - 2, mx + k, my + 3);
            drawSegment(*dc, mx - 2, my + k, mx + 3, my + k);
          }
      }
      bool groundPicked = false;
      const bool pick = render.doubleClick() && on;
      if (pick) {
        const double dx = (mx - x - 66) * m, dy = (y + y0 - my) * m;
        const double distance = std::hypot(dx, dy);
        const double bearing = std::atan2(dx, dy) + heading;
        _pickedX = std::trunc(centreX + distance * std::sin(bearing));
        _pickedY = std::trunc(centreY + distance * std::cos(bearing));
        groundPicked = true;
        _picked = true;
      }
      int pickedTrack = 0;
      bool contactPicked = false;
      const int count = std::clamp(v.radarContactCount, 0, 15);
      for (int i = 0; i < count; ++i) {
        const CockpitViewContact& k = v.radarContacts[static_cast<std::size_t>(i)];
        const double dx = k.x - centreX, dy = centreY - k.y;
        const int sx = x + 66 + wholePixels((hc * dx + hs * dy) / m);
        const int sy = y + y0 + wholePixels((hc * dy - hs * dx) / m);
        if (pick && !k.locked && mx >= sx - 4 && mx < sx + 4 && my >= sy - 4 && my < sy + 4) {
          _pickedX = std::trunc(k.x);
          _pickedY = std::trunc(k.y);
          pickedTrack = k.trackId;
          contactPicked = true;
        }
        if (k.locked) {
          drawSegment(*dc, sx - 10, sy, sx + 11, sy);
          drawSegment(*dc, sx, sy - 10, sx, sy + 11);
        }
        const GdiPoint box[5] = {{sx - 1, sy - 1}, {sx + 1, sy - 1}, {sx + 1, sy + 1}, {sx - 1, sy + 1}, {sx - 1, sy - 1}};
        dc->polyline(box, 5);
      }
      // The own aircraft: a small arrow pointing up the map.
      if (!expanded) {
        const GdiPoint own[4] = {{x + 63, y + 108}, {x + 66, y + 102}, {x + 69, y + 108}, {x + 63, y + 108}};
        dc->polyline(own, 4);
      } else {
        // In the frozen map the aircraft moves: it is placed like a contact.
        const double dx = v.ownX - centreX, dy = centreY - v.ownY;
        const int sx = x + 66 + wholePixels((hc * dx + hs * dy) / m);
        const int sy = y + y0 + wholePixels((hc * dy - hs * dx) / m);
        const GdiPoint own[4] = {{sx - 3, sy + 3}, {sx, sy - 3}, {sx + 3, sy + 3}, {sx - 3, sy + 3}};
        dc->polyline(own, 4);
      }
      if (contactPicked) render.sendGameEvent(kGameEventLockContact, pickedTrack, 0);
      else if (groundPicked) render.sendGameEvent(kGameEventGroundPoint, wholePixels(_pickedX), wholePixels(_pickedY));
      dc->setClip(Rect{x, y, x + 132, y + 132});
      drawHorizonBar(render, *dc, c);
      drawAntennaMarks(render, *dc, c);
      break;
    }
    default: break;
  }
}

}  // namespace cockpitview
