#include "menu/menu_wnd.h"

#include <cstdio>

#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "menu/game_settings.h"
#include "kernel/game_events.h"
#include "kernel/uplink.h"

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
  _launchPending = _state == 39;
}

bool CMenuWnd::launchMission(int id) {
  MenuShell* shell = UpLink<MenuShell>::get();
  if (!exists() || !shell) return false;
  shell->loadAircraft();
  gameSettings().applyPreferences();
  shell->postGameEvent(GEV_LOADMISSION, id, 0);
  if (!shell->bindPlayerAircraft()) {
    kov::platform::traceFormat("CMenuWnd::launchMission() - mission %d has no player aircraft", id);
    shell->postGameEvent(SIM_STOP, 0, 0);
    return false;
  }
  shell->postGameEvent(SIM_START, id, 1);
  shell->postGameEvent(SIM_FREEZE, 0, 0);
  return true;
}

void CMenuWnd::flyMission() {
  _launchPending = false;
  MenuShell* shell = UpLink<MenuShell>::get();
  if (!launchMission(gameSettings().missionId) || !shell) {
    _notice = "Mission " + std::to_string(gameSettings().missionId) + " could not be loaded.";
    create(0);
    return;
  }
  shell->startFlight();
  kov::platform::Window* main = _mainWindow;
  close();
  if (main) main->postMessage(kClosedMessage, 0, 1);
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
  // The loading screen has been shown once; now the mission loads.
  if (_launchPending) flyMission();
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
  const std::string body =
      _state == 39 ? "Loading mission " + std::to_string(gameSettings().missionId) + "..."
                   : (_notice.empty() ? std::string() : _notice + "\n\n") +
                         "The front end's screens come with later builds: start a flight with "
                         "kovjets /G1.\n\nPress Esc or close the window to quit.";
  dc.drawText(body.c_str(), &text, kov::platform::DT_CENTER | kov::platform::DT_WORDBREAK);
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
