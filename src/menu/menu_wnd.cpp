#include "menu/menu_wnd.h"

#include <cctype>
#include <cstdio>

#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_state_file.h"
#include "menu/menu_utils.h"
#include "menu/skin_wnd.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/trace.h"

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
  setMenuDataRoot(_menuRoot);
  if (_display && _display->backSurface()) setMenuPixelFormat(_display->backSurface()->format());
}

std::string CMenuWnd::stateDataName(int state, bool networked) {
  static const char* const kNames[41] = {
      "Log",  "Main", nullptr,  "Pref",    nullptr,   "Ref",     "Training", "Basic",    "Combat",  "Jet", "Jet",
      "Camp", "His",  "Fut",    "His1Mis", "His2Mis", "His3Mis", "Fut1Mis",  "Fut2Mis",  "Fut3Mis", "MC",  "CType",
      "TCP",  "IPX",  "NetMis", nullptr,   nullptr,   "NetAOW",  "SpMMis",   "Side",     "TSD",     "Arm", "FlyTSD",
      "Pref", "Deb",  "Deb",    "Deb",     "Deb",     "Deb",     "Jump",     "undefined"};
  if (state < 0 || state > 40 || !kNames[state]) return {};
  if (networked && state == 30) return "MpTSD";
  if (networked && state == 32) return "MpFlyTSD";
  return kNames[state];
}

bool CMenuWnd::readStateData(int state) {
  _stateData = MenuStateRecord{};
  _screenPicture.reset();
  _titlePicture.reset();
  _palettePictures.clear();
  MenuShell* shell = UpLink<MenuShell>::get();
  const std::string name = stateDataName(state, shell && shell->networked());
  if (name.empty() || _menuRoot.empty()) return false;
  MenuStateRecord record;
  if (!readMenuStateFile(menuStateFilePath(_menuRoot, name), &record)) {
    kov::platform::traceFormat("CMenuWnd::create() -- no data for this state : %d", state);
    return false;
  }
  _stateData = std::move(record);
  _screenPicture = loadMenuPicture("Bmp\\Screens\\" + _stateData.screen + ".bmp");
  _titlePicture = loadMenuPicture("Bmp\\Titles\\" + _stateData.title + "_2.bmp");
  for (const MenuPaletteRecord& palette : _stateData.palettes)
    _palettePictures.push_back(loadMenuPicture("Bmp\\Palettes\\" + palette.image + "_0.bmp"));
  return true;
}

void CMenuWnd::drawPalettes(kov::platform::Surface& back) {
  if (_titlePicture) copyPicture(back, 485, 16, *_titlePicture);
  for (std::size_t i = 0; i < _stateData.palettes.size() && i < _palettePictures.size(); ++i) {
    if (!_palettePictures[i]) continue;
    const MenuPaletteRecord& p = _stateData.palettes[i];
    // The menu's fixed places for its three palettes.
    std::string kind = p.kind;
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int x = 0, y = 35;
    if (kind == "bottom1")
      x = 115, y = 418;
    else if (kind == "bottom2")
      x = 494, y = 418;
    copyPicture(back, x, y, *_palettePictures[i]);
  }
}

void CMenuWnd::showProgress(int percent) {
  if (!_progress && _display && _display->backSurface()) {
    _progress = std::make_unique<MissionProgressBar>(_display->backSurface(), false, [this] { _display->present(0); });
    setMissionProgressBar(_progress.get());
  }
  if (_progress) _progress->draw(percent);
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
  readStateData(_state);
  pendingState = -1;
  _dirty = true;
  _launchPending = _state == 39;
}

bool CMenuWnd::launchMission(int id) {
  MenuShell* shell = UpLink<MenuShell>::get();
  if (!exists() || !shell) return false;
  showProgress(0);
  shell->loadAircraft();
  gameSettings().applyPreferences();
  showProgress(30);
  shell->postGameEvent(GEV_LOADMISSION, id, 0);
  showProgress(80);
  if (!shell->bindPlayerAircraft()) {
    kov::platform::traceFormat("CMenuWnd::launchMission() - mission %d has no player aircraft", id);
    shell->postGameEvent(SIM_STOP, 0, 0);
    return false;
  }
  shell->postGameEvent(SIM_START, id, 1);
  showProgress(100);
  shell->postGameEvent(SIM_FREEZE, 0, 0);
  return true;
}

void CMenuWnd::flyMission() {
  _launchPending = false;
  MenuShell* shell = UpLink<MenuShell>::get();
  if (!launchMission(gameSettings().missionId) || !shell) {
    if (missionProgressBar() == _progress.get()) setMissionProgressBar(nullptr);
    _progress.reset();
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
  if (missionProgressBar() == _progress.get()) setMissionProgressBar(nullptr);
  _progress.reset();
  destroy();
}

void CMenuWnd::onNetworkEvent(int, int) { _dirty = true; }

void CMenuWnd::leaveMultiplayer() { _dirty = true; }

void CMenuWnd::onIdle() {
  if (!exists() || !_display) return;
  if (pendingState >= 0) create(pendingState);
  kov::platform::Surface* back = _display->backSurface();
  if (!back) return;
  // Skinned controls change by themselves (presses, carets, lists): a screen that holds
  // any is drawn anew every pass.
  const bool hasControls = kov::platform::windowSystem().windowAndDescendants(handle()).size() > 1;
  if (_dirty || hasControls) {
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
  if (_screenPicture) {
    copyPicture(back, 0, 0, *_screenPicture);
    drawPalettes(back);
  } else if (_background) {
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
  // The skinned controls the screen holds paint themselves over it.
  paintWindowTree(back, *this);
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
