#include "menu/menu_wnd.h"

#include <cstdio>

#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/paths.h"

namespace {

std::string stateName(int state) {
  switch (state) {
    case 0: return "Main menu";
    case 1: return "Main menu";
    case 22: return "Network session";
    case 32: return "In-flight map";
    case 33: return "In-flight menu";
    case 39: return "Mission loading";
    default:
      if (state >= 34 && state <= 38) return "Debriefing";
      return "Menu";
  }
}

}  // namespace

CMenuWnd::CMenuWnd(int) {}

CMenuWnd::~CMenuWnd() { destroy(); }

void CMenuWnd::setDisplay(Direct2DMng* display, std::string menuRoot) {
  _display = display;
  _menuRoot = std::move(menuRoot);
}

bool CMenuWnd::createWindow(int state, kov::platform::Window* mainWindow) {
  _mainWindow = mainWindow;
  if (!exists()) {
    if (!mainWindow || !Window::create("KOVMenu", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, mainWindow->clientRect(), mainWindow))
      return false;
  }
  _open = true;
  create(state);
  setFocus();
  return true;
}

void CMenuWnd::create(int state) {
  _state = state == 40 ? 34 : state;
  pendingState = -1;
  _dirty = true;
}

void CMenuWnd::close() {
  _open = false;
  destroy();
}

void CMenuWnd::onNetworkEvent(int, int) { _dirty = true; }

void CMenuWnd::leaveMultiplayer() { _dirty = true; }

void CMenuWnd::onIdle() {
  if (!exists() || !_display) return;
  if (pendingState >= 0) create(pendingState);
  kov::platform::Surface* back = _display->backSurface();
  if (!back) return;
  if (_dirty) {
    drawScreen(*back);
    _dirty = false;
  }
  _display->present(0);
  ++_framesDrawn;
}

void CMenuWnd::drawScreen(kov::platform::Surface& back) {
  if (!_background && !_menuRoot.empty()) {
    _background = kov::platform::loadBmpSurface(kov::platform::resolvePath(_menuRoot + "\\Bmp\\Back0.bmp"), back.format(),
                                       kov::platform::ColorReduction::OrderedDither);
  }
  if (_background) {
    back.blit(nullptr, *_background, nullptr);
  } else {
    back.fill(nullptr, kov::platform::packColor(back.format(), 16, 24, 48));
  }
  if (!_titleFont) _titleFont = kov::platform::Font::create("Arial", -44, 700);
  if (!_textFont) _textFont = kov::platform::Font::create("Arial", -16, 400);
  kov::platform::DeviceContext dc(back);
  dc.setBkMode(kov::platform::BackgroundMode::Transparent);
  const int w = back.width();
  // Title with a drop shadow.
  dc.selectFont(_titleFont);
  dc.setTextAlign(kov::platform::TA_CENTER | kov::platform::TA_TOP);
  dc.setTextColor({0, 0, 0});
  dc.textOut(w / 2 + 2, 62, "KOVJets");
  dc.setTextColor({255, 255, 255});
  dc.textOut(w / 2, 60, "KOVJets");

  // The state panel.
  const kov::platform::Rect panel{w / 2 - 190, 170, w / 2 + 190, 330};
  dc.selectPen(kov::platform::Pen::solid({150, 190, 230}, 2));
  dc.selectBrush(kov::platform::Brush::solid({20, 36, 64}));
  dc.roundRect(panel.left, panel.top, panel.right, panel.bottom, 20, 20);
  dc.selectFont(_textFont);
  dc.setTextColor({255, 220, 120});
  char heading[64];
  std::snprintf(heading, sizeof heading, "%s (state %d)", stateName(_state).c_str(), _state);
  dc.textOut(w / 2, panel.top + 16, heading);
  dc.setTextColor({220, 230, 240});
  kov::platform::Rect text{panel.left + 20, panel.top + 50, panel.right - 20, panel.bottom - 10};
  dc.drawText("The simulation, the terrain engine and the sound are up behind this screen; "
              "the front end's screens and the flight come with later builds.\n\n"
              "Press Esc or close the window to quit.",
              &text, kov::platform::DT_CENTER | kov::platform::DT_WORDBREAK);
}

kov::platform::LRESULT CMenuWnd::windowProc(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) {
  switch (message) {
    case kov::platform::WM_KEYDOWN:
      if (wParam == kov::platform::kVkEscape && _mainWindow) _mainWindow->postMessage(kov::platform::WM_CLOSE);
      return 0;
    case kov::platform::WM_SETFOCUS:
    case kov::platform::WM_ENABLE:
      _dirty = true;
      return 0;
    case kov::platform::WM_DESTROY:
      _open = false;
      return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
