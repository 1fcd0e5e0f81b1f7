#include "menu/menu_wnd.h"

#include <cstdio>

#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/paths.h"

namespace plat = kov::platform;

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
  display_ = display;
  menuRoot_ = std::move(menuRoot);
}

bool CMenuWnd::createWindow(int state, plat::Window* mainWindow) {
  mainWindow_ = mainWindow;
  if (!exists()) {
    if (!mainWindow || !Window::create("KOVMenu", "", plat::WS_CHILD | plat::WS_VISIBLE, mainWindow->clientRect(), mainWindow))
      return false;
  }
  open_ = true;
  create(state);
  setFocus();
  return true;
}

void CMenuWnd::create(int state) {
  state_ = state == 40 ? 34 : state;
  pendingState = -1;
  dirty_ = true;
}

void CMenuWnd::close() {
  open_ = false;
  destroy();
}

void CMenuWnd::onNetworkEvent(int, int) { dirty_ = true; }

void CMenuWnd::leaveMultiplayer() { dirty_ = true; }

void CMenuWnd::onIdle() {
  if (!exists() || !display_) return;
  if (pendingState >= 0) create(pendingState);
  plat::Surface* back = display_->backSurface();
  if (!back) return;
  if (dirty_) {
    drawScreen(*back);
    dirty_ = false;
  }
  display_->present(0);
  ++framesDrawn_;
}

void CMenuWnd::drawScreen(plat::Surface& back) {
  if (!background_ && !menuRoot_.empty()) {
    background_ = plat::loadBmpSurface(plat::resolvePath(menuRoot_ + "\\Bmp\\Back0.bmp"), back.format(),
                                       plat::ColorReduction::OrderedDither);
  }
  if (background_) {
    back.blit(nullptr, *background_, nullptr);
  } else {
    back.fill(nullptr, plat::packColor(back.format(), 16, 24, 48));
  }
  if (!titleFont_) titleFont_ = plat::Font::create("Arial", -44, 700);
  if (!textFont_) textFont_ = plat::Font::create("Arial", -16, 400);
  plat::DeviceContext dc(back);
  dc.setBkMode(plat::BackgroundMode::Transparent);
  const int w = back.width();
  // Title with a drop shadow.
  dc.selectFont(titleFont_);
  dc.setTextAlign(plat::TA_CENTER | plat::TA_TOP);
  dc.setTextColor({0, 0, 0});
  dc.textOut(w / 2 + 2, 62, "KOVJets");
  dc.setTextColor({255, 255, 255});
  dc.textOut(w / 2, 60, "KOVJets");

  // The state panel.
  const plat::Rect panel{w / 2 - 190, 170, w / 2 + 190, 330};
  dc.selectPen(plat::Pen::solid({150, 190, 230}, 2));
  dc.selectBrush(plat::Brush::solid({20, 36, 64}));
  dc.roundRect(panel.left, panel.top, panel.right, panel.bottom, 20, 20);
  dc.selectFont(textFont_);
  dc.setTextColor({255, 220, 120});
  char heading[64];
  std::snprintf(heading, sizeof heading, "%s (state %d)", stateName(state_).c_str(), state_);
  dc.textOut(w / 2, panel.top + 16, heading);
  dc.setTextColor({220, 230, 240});
  plat::Rect text{panel.left + 20, panel.top + 50, panel.right - 20, panel.bottom - 10};
  dc.drawText("The simulation, the terrain engine and the sound are up behind this screen; "
              "the front end's screens and the flight come with later builds.\n\n"
              "Press Esc or close the window to quit.",
              &text, plat::DT_CENTER | plat::DT_WORDBREAK);
}

plat::LRESULT CMenuWnd::windowProc(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (message) {
    case plat::WM_KEYDOWN:
      if (wParam == plat::kVkEscape && mainWindow_) mainWindow_->postMessage(plat::WM_CLOSE);
      return 0;
    case plat::WM_SETFOCUS:
    case plat::WM_ENABLE:
      dirty_ = true;
      return 0;
    case plat::WM_DESTROY:
      open_ = false;
      return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
