// The mouse over the cockpit: the hovered area, the cursor, clicks turned into game events,
// and the flight window's queries about screen areas.
#include <algorithm>

#include "cockpitview/cockpit_render.h"
#include "kernel/game_events.h"
#include "platform/display.h"

using kov::platform::Rect;

namespace {

// The left and top edges belong to the area and the right and bottom edges do not, so two areas
// sharing an edge cannot both claim one pixel.
bool inside(int x, int y, int left, int top, int right, int bottom) { return x >= left && x < right && y >= top && y < bottom; }

}  // namespace

// Stores the area under the pointer in _hovered, which onLButtonDown later acts on without testing
// its own coordinates. Moves are ignored until there is a state to test against.
void CockpitRender::onMouseMove(int x, int y) {
  if (!_hasState) return;
  if (x == _mouseX && y == _mouseY) return;
  // Earlier positions are kept newest first, and only while the shape is not 0. The shift starts
  // at the oldest entry so that no point is overwritten before it has been copied.
  if (_cursorShape != 0) {
    _previousPoints[2] = _previousPoints[1];
    _previousPoints[1] = _previousPoints[0];
    _previousPoints[0] = {_mouseX, _mouseY};
  }
  _mouseX = x;
  _mouseY = y;
  _hovered = 0;
  const Rect hud = _instruments->hudRect(*this);
  const bool inHud = inside(x, y, hud.left, hud.top, hud.right, hud.bottom);
  if (panelView()) {
    _hovered = pickHotArea(x, y);
    // Hot areas win over the HUD: 14 is given only where pickHotArea found nothing.
    if (_hovered == 0 && inHud) _hovered = 14;
  } else if (_view.viewMode == 5) {
    if (inHud) _hovered = 14;
  } else if (fullScreenMfdView()) {
    const int hit = _instruments->hitFullScreenMfd(x, y);
    if (hit == 1) {
      _hovered = 4;
    } else if (hit >= 2 && hit <= 21) {
      _hovered = 5;
      // Hits 2 to 21 become buttons 1 to 20, the numbering pickHotArea also produces, because 0
      // means no button. The clamp keeps the index inside the array.
      _pressedButton[static_cast<std::size_t>(std::clamp(_instruments->fullScreenMfd(), 0, 2))] = hit - 1;
    }
  } else {
    return;
  }
  if (_hovered == 0 || _hovered == 14) {
    setCursorShape(1);
  } else if (_hovered >= 1 && _hovered <= 3) {
    const int page = _view.mfdPage[static_cast<std::size_t>(_hovered - 1)];
    // Over pages 2 and 10 the pointer is hidden; over the other pages the shape stays as it was.
    if (page == 2 || page == 10) setCursorShape(0);
  } else if (_hovered == 4) {
    setCursorShape(0);
  } else {
    setCursorShape(2);
  }
}

// Tests the button strips around the displays first, then the display pictures, then the lights,
// and returns 0 when nothing is hit. It also clears _pressedButton for the displays that are
// present, so a button is remembered only while the pointer is on it.
int CockpitRender::pickHotArea(int x, int y) {
  auto screenX = [&](int px) { return px - _panelX - 640; };
  auto screenY = [&](int py) { return py + _panelY + _desc.mainOffsetY; };
  int code = 0;
  for (int m = 0; m < 3; ++m) {
    const std::size_t i = static_cast<std::size_t>(m);
    if (!_desc.mfdPresent[i]) continue;
    _pressedButton[i] = 0;
    const int cx = screenX(_desc.mfdX[i]);
    const int cy = screenY(_desc.mfdY[i]);
    struct StripArea {
      int left, top, right, bottom;
      bool alongX;
    };
    static constexpr StripArea kStrips[4] = {
        {22, -16, 107, 0, true}, {22, 131, 107, 146, true}, {-16, 21, -1, 107, false}, {132, 21, 148, 107, false}};
    for (int s = 0; s < 4; ++s) {
      const StripArea& a = kStrips[s];
      if (!inside(x, y, cx + a.left, cy + a.top, cx + a.right, cy + a.bottom)) continue;
      code = 5;
      const int d = a.alongX ? x - cx : y - cy;
      // Buttons repeat every 20 pixels and fill the first 8; the gap between them still gives area
      // 5 but button 0. In the second strip, 45 pixels from the corner gives 45 % 20 = 5, so
      // button 45 / 20 + 5 = 7.
      _pressedButton[i] = d % 20 < 8 ? d / 20 + 5 * s : 0;
    }
  }
  if (code) return code;
  for (int m = 0; m < 3; ++m) {
    const std::size_t i = static_cast<std::size_t>(m);
    if (!_desc.mfdPresent[i]) continue;
    const int left = screenX(_desc.mfdX[i]) + 10;
    const int top = screenY(_desc.mfdY[i]) + 10;
    if (inside(x, y, left, top, left + 112, top + 112)) return m + 1;
  }
  const struct {
    const cockpitview::CockpitLightDesc* light;
    int code;
  } lights[] = {{&_desc.animated, 6},  {&_desc.threeState[3], 8}, {&_desc.lights[8], 7},  {&_desc.lights[5], 9},
                {&_desc.lights[6], 12}, {&_desc.lights[1], 10},     {&_desc.lights[2], 11}, {&_desc.lights[0], 15}};
  // The first light that contains the point wins, so the table order decides between overlapping
  // lights.
  for (const auto& l : lights) {
    const int left = screenX(l.light->offsetX);
    const int top = screenY(l.light->offsetY);
    if (inside(x, y, left, top, left + l.light->width, top + l.light->height)) return l.code;
  }
  return 0;
}

void CockpitRender::onLButtonDown(unsigned flags, int x, int y) {
  noteClick(1, flags, x, y);
  if (!_hasState) return;
  _pressPoint = {_mouseX, _mouseY};
  _buttonDown = true;
  switch (_hovered) {
    case 5:
      // pickHotArea leaves a button number only for a display whose strip is under the pointer;
      // the zero entries are skipped.
      for (int m = 0; m < 3; ++m)
        if (_pressedButton[static_cast<std::size_t>(m)])
          _instruments->pressMfdButton(*this, m, _pressedButton[static_cast<std::size_t>(m)]);
      break;
    case 6: postGameEvent(GEV_LANDING_GEAR, 0, 0); break;
    case 7: postGameEvent(GEV_TGL_AUTOPILOT, 0, 0); break;
    case 8: postGameEvent(GEV_FLAPS, 0, 0); break;
    case 9: postGameEvent(GEV_TGL_BRAKES, 0, 0); break;
    case 10: postGameEvent(GEV_FIRE_EXTINGUISHER, 0, 0); break;
    case 11: postGameEvent(GEV_FIRE_EXTINGUISHER, 1, 0); break;
    case 12: postGameEvent(GEV_TGLECM, 0, 0); break;
    case 14: postGameEvent(104, _mouseX, _mouseY); break;
    case 15: postGameEvent(105, 1, 0); break;
    default: break;
  }
}

void CockpitRender::onLButtonUp(unsigned flags, int x, int y) {
  noteClick(2, flags, x, y);
  _buttonDown = false;
}

void CockpitRender::onLButtonDblClk(unsigned flags, int x, int y) {
  noteClick(3, flags, x, y);
  _doubleClick = true;
}

void CockpitRender::setMouseMode(bool on) {
  if (on == _mouseMode) return;
  // This must come before _mouseMode is set, because setCursorShape does nothing while that flag
  // is on.
  if (on) setCursorShape(1);
  _mouseMode = on;
  // 3 is a shape that no call here asks for, so the next setCursorShape cannot be dropped as
  // unchanged. Without it, the hide on leaving the mode could be skipped.
  _cursorShape = 3;
  if (!on) setCursorShape(0);
}

void CockpitRender::setCursorShape(int shape) {
  if (_mouseMode || shape == _cursorShape) return;
  _cursorShape = shape;
  if (!_exclusive) {
    if (_directDraw) _directDraw->showCursor(shape != 0);
  } else {
    _sprite.show(shape != 0, shape == 2 ? 1 : 0);
  }
}

int CockpitRender::drawCursor(int flags) {
  if (!_exclusive || !_target) return 1;
  int x = _mouseX - 16;
  // Rounds down to an even column: a mouse at 101 gives 85, which becomes 84.
  if (x & 1) --x;
  // While the full-screen display holds its bezel nothing under the sprite is redrawn by
  // the frame, so every part of it keeps a saved background.
  Rect bezel;
  const bool holdsBezel = fullScreenMfdView() && _loaded && _instruments->fullScreenPictureRect(bezel);
  _sprite.draw(x, _mouseY - 16, *_target, holdsBezel ? 0 : 480, flags != 0);
  return 1;
}

bool CockpitRender::getViewRect(Rect& out) const {
  if (fullScreenMfdView()) {
    out = Rect{0, 0, kWidth, 400};
    return false;
  }
  out = Rect{0, 0, kWidth, _panelTop};
  return true;
}

bool CockpitRender::getMfdRect(Rect& out) const {
  out = Rect{};
  if (fullScreenMfdView() && _loaded) return _instruments->fullScreenPictureRect(out);
  if (!panelView() || !_loaded) return false;
  for (int m = 0; m < 3; ++m) {
    const std::size_t i = static_cast<std::size_t>(m);
    const int page = _view.mfdPage[i];
    if (!_desc.mfdPresent[i] || (page != 5 && page != 6)) continue;
    if (page == 5 && _view.seekerState == 0) return false;
    // The 630 is the usual 640 less the 10 pixel margin, so this is the same 112 pixel square that
    // pickHotArea tests.
    const int left = _desc.mfdX[i] - _panelX - 630;
    const int top = _desc.mfdY[i] + _panelY + _desc.mainOffsetY + 10;
    out = Rect{left, top, left + 112, top + 112};
    return true;
  }
  return false;
}

bool CockpitRender::hitHud(int x, int y) const {
  if (!_hasState) return false;
  const int mode = _view.viewMode;
  // In the other view modes the whole screen counts as a hit.
  if (mode != 1 && mode != 5 && mode != 18 && mode != 22) return true;
  const Rect hud = _instruments->hudRect(*this);
  return inside(x, y, hud.left, hud.top, hud.right, hud.bottom);
}

bool CockpitRender::hitView(int x, int y) const { return _hasState && y >= 1 && y < _panelTop && x >= 1 && x < kWidth; }

bool CockpitRender::hudCentre(CockpitPoint& out) const {
  out = _hasState ? _instruments->hudCentre(*this) : CockpitPoint{};
  return _hasState;
}

bool CockpitRender::mouseTarget(CockpitPoint& out) const {
  out = _hasState ? _instruments->bombingPipper() : CockpitPoint{};
  return _hasState;
}
