/*
 * Runs the front end as a set of numbered states, each read from a state file and shown as one
 * screen with up to three button palettes. Clicks, box answers, network events and pendingState
 * all lead to create(), which slides the old palettes out, reads the new state and slides its
 * palettes in. Drawing goes into _frame; present() copies that to the back buffer and paints the
 * child windows over it. Idle passes rebuild the frame only when _dirty is set, while animations
 * present by themselves and block until done. setDisplay() names the data root, so it comes before
 * createWindow().
 */
#include "menu/menu_wnd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/arming_screen.h"
#include "menu/briefing_map.h"
#include "menu/chat_line.h"
#include "menu/debriefing_screen.h"
#include "menu/custom_mission.h"
#include "menu/game_settings.h"
#include "menu/lan_transport.h"
#include "menu/menu_state_file.h"
#include "menu/menu_utils.h"
#include "menu/mission_creator.h"
#include "menu/mission_list.h"
#include "menu/mission_weapons.h"
#include "menu/pilot_log_screen.h"
#include "menu/pilot_records.h"
#include "menu/preferences_screen.h"
#include "menu/reference_screen.h"
#include "menu/session_screens.h"
#include "mission/mission_roster.h"
#include "net/multiplayer_session.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/screenshot.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "sound/sound_unit.h"

namespace pf = kov::platform;

namespace {

// The pace of the slide frames: one display refresh.
constexpr std::uint32_t kSlideFrameMs = 16;
// A missing sound lasts this long.
constexpr double kDefaultSoundSeconds = 0.2;
// The pause text changes between shown and hidden after this time, so a full blink lasts about a
// second.
constexpr std::uint32_t kBlinkMs = 500;
// MK_LBUTTON of a mouse message's first parameter.
constexpr pf::WPARAM kLeftButtonDown = 0x0001;

bool sameName(const std::string& a, const std::string& b) {
  // The sizes must match before std::equal runs, because it reads b for the whole length of a.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed: std::tolower has no defined result for a negative char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

MenuShell* shell() { return UpLink<MenuShell>::get(); }

int postEvent(int code, std::int32_t a = 0, std::int32_t b = 0) {
  MenuShell* s = shell();
  // Without a shell the event is dropped and -1 is returned, so callers need no test of their own.
  return s ? s->postGameEvent(code, a, b) : -1;
}

// The menu music's play id, shared with the sound preferences and the credits.
std::uint32_t menuMusic = 0;

}  // namespace

// Gives the position of a slide between two values. From 0 to 300 in 200 ms, 50 ms in, it returns
// 75. At or after the full duration it returns the end value itself, which the slide loops rely on
// to stop.
int slideOffset(std::uint32_t elapsedMs, std::uint32_t durationMs, int from, int to) {
  // A sound of no length would divide by zero: the slide is at its end at once.
  if (durationMs == 0 || elapsedMs >= durationMs) return to;
  const double t = static_cast<double>(elapsedMs) / static_cast<double>(durationMs);
  return from + static_cast<int>(static_cast<double>(to - from) * t);
}

std::uint32_t slideDurationMs(double seconds) {
  // Written as a negated comparison so that a NaN length also gives 0. Long sounds are cut at a
  // minute, since the slide blocks the program: 0.2 seconds gives 200 and 90 seconds gives 60000.
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::uint32_t>(std::min(seconds, 60.0) * 1000.0);
}

CMenuWnd::CMenuWnd(int) {
  gameSettings().resetChoices();
  gameSettings().resetMapView();
}

CMenuWnd::~CMenuWnd() { destroy(); }

void CMenuWnd::setDisplay(Direct2DMng* display, std::string menuRoot) {
  _display = display;
  _menuRoot = std::move(menuRoot);
  setMenuDataRoot(_menuRoot);
  // The pixel format comes from the back surface and is set before createWindow() loads the
  // pictures.
  if (_display && _display->backSurface()) setMenuPixelFormat(_display->backSurface()->format());
}

bool CMenuWnd::networked() const {
  MenuShell* s = shell();
  return s && s->networked();
}

bool CMenuWnd::hosting() const {
  MenuShell* s = shell();
  return s && s->networked() && s->hosting();
}

std::string CMenuWnd::stateDataName(int state, bool net) {
  // The index is the state number. States with a null entry (2, 4, 25 and 26) have no data and
  // come out as an empty name, which create() refuses. Some states share a file, such as 3 and 33.
  static const char* const kNames[41] = {
      "Log",  "Main", nullptr,  "Pref",    nullptr,   "Ref",     "Training", "Basic",    "Combat",  "Jet", "Jet",
      "Camp", "His",  "Fut",    "His1Mis", "His2Mis", "His3Mis", "Fut1Mis",  "Fut2Mis",  "Fut3Mis", "MC",  "CType",
      "TCP",  "IPX",  "NetMis", nullptr,   nullptr,   "NetAOW",  "SpMMis",   "Side",     "TSD",     "Arm", "FlyTSD",
      "Pref", "Deb",  "Deb",    "Deb",     "Deb",     "Deb",     "Jump",     "undefined"};
  if (state < 0 || state > 40 || !kNames[state]) return {};
  if (net && state == 30) return "MpTSD";
  if (net && state == 32) return "MpFlyTSD";
  return kNames[state];
}

// Tells where Back leads, without changing anything. kNoState means Back has no target here. State
// 11, for example, goes back to 24 in a network game and to 1 otherwise; the list of 14 goes back
// to 12, then 11. State 24 is missing because onBack() first has to ask about leaving the session.
int CMenuWnd::backTarget(int state, int previous, bool net, int missionId) {
  switch (state) {
    case 3: case 5: case 6: case 21: return 1;
    case 7: case 8: return 6;
    case 9: return 7;
    case 10: return 8;
    case 11: case 20: return net ? 24 : 1;
    case 12: case 13: return 11;
    case 14: case 15: case 16: return 12;
    case 17: case 18: case 19: return 13;
    case 22: case 23: return 21;
    case 27: case 28: return 24;
    case 29: return previous;
    // From the briefing map the way back depends on the mission: 531 returns to state 20, a
    // network mission to state 28, and the others to the state shown before.
    case 30:
      if (missionId == 531) return 20;
      if (CGameSettings::isNetMission(missionId)) return 28;
      return previous;
    default: return kNoState;
  }
}

// ---- the window ----------------------------------------------------------------------

bool CMenuWnd::createWindow(int state, pf::Window* mainWindow) {
  // The main window opens a state over an open menu as well: the state is entered.
  if (exists()) return create(state);
  if (mainWindow) _mainWindow = mainWindow;
  const std::string name = stateDataName(state, networked());
  // The file is looked for before any window is made, so a state without data leaves nothing
  // behind to take down.
  if (name.empty() || !fileExists(menuStateFilePath(_menuRoot, name))) {
    pf::traceFormat("CMenuWnd::create() -- no data for this state : %d", state);
    return false;
  }
  endOfFlightState = kNoState;
  _state = kNoState;
  _entry = state;
  // This is the code the main window receives unless a way out sets another one before close();
  // the entry state is posted along with it.
  exitCode = 7;
  _titleFrames = {};
  for (auto& p : _palettes) p.reset();
  _pressPalette = _hoverPalette = -1;
  _pressIndex = _hoverIndex = CMenuPalette::kNoButton;

  // The second background file is only a fallback for a missing first one.
  _background = loadMenuPicture("Bmp\\Back.bmp");
  if (!_background) _background = loadMenuPicture("Bmp\\Back0.bmp");
  static const char* const kMasks[3] = {"MaskLeft", "MaskBottom1", "MaskBottom2"};
  for (int k = 0; k < 3; ++k) _masks[static_cast<std::size_t>(k)] = loadMenuPicture(std::string("Bmp\\Misc\\") + kMasks[k] + ".bmp");
  for (int k = 1; k <= 5; ++k) {
    _lowClips[static_cast<std::size_t>(k - 1)] = loadMenuPicture("Bmp\\Misc\\LowClipC" + std::to_string(k) + ".bmp");
    _upClips[static_cast<std::size_t>(k - 1)] = loadMenuPicture("Bmp\\Misc\\UpClip" + std::to_string(k) + ".bmp");
  }
  if (soundMngrPtr) {
    _paletteIn = soundMngrPtr->loadSample(menuPath("Wav\\PaletteIn.wav"), 0, 1);
    _paletteOut = soundMngrPtr->loadSample(menuPath("Wav\\PaletteOut.wav"), 0, 1);
    _buttonIn = soundMngrPtr->loadSample(menuPath("Wav\\ButtonIn.wav"), 0, 1);
    _buttonOut = soundMngrPtr->loadSample(menuPath("Wav\\ButtonOut.wav"), 0, 1);
  }
  _frame = makePicture(MenuLayout::kWidth, MenuLayout::kHeight);

  pf::Rect rect{0, 0, MenuLayout::kWidth, MenuLayout::kHeight};
  if (_mainWindow) {
    const pf::Rect c = _mainWindow->clientRect();
    // Centres the menu in the main window's client area: a client 200 pixels wider than the menu
    // puts it at x 100. The right and bottom edges follow once the corner is known.
    rect = {(c.width() - MenuLayout::kWidth) / 2, (c.height() - MenuLayout::kHeight) / 2, 0, 0};
    rect.right = rect.left + MenuLayout::kWidth;
    rect.bottom = rect.top + MenuLayout::kHeight;
  }
  const unsigned style = _mainWindow ? pf::WS_CHILD | pf::WS_VISIBLE : pf::WS_VISIBLE;
  if (!Window::create("KOVMenu", "", style, rect, _mainWindow)) return false;
  setFocus();
  _workArea = std::make_unique<pf::Window>();
  _workArea->create("KOVMenuWork", "", pf::WS_CHILD | pf::WS_VISIBLE,
                    {MenuLayout::kWorkX, MenuLayout::kWorkY, MenuLayout::kWorkX + MenuLayout::kWorkWidth,
                     MenuLayout::kWorkY + MenuLayout::kWorkHeight},
                    this);
  // The work area exists by now, which create() needs: the screen it builds becomes a child window
  // of it.
  _open = true;
  if (!create(state)) {
    // The file went between the test and the read: the window stays with no screen.
    pf::traceFormat("CMenuWnd::create() -- invalid state passed : %d", state);
  }
  // The two skin buttons get their windows only after create() has run, so their pictures and the
  // disabled state of Back are given again here for the first state.
  _main.create(this, 605, 421, state == 0 || state == 1 ? "Bmp\\Misc\\QuitBut" : "Bmp\\Misc\\MainBut");
  _back.create(this, 0, 458, "Bmp\\Misc\\BackBut");
  const bool plain = state == 0 || state == 1 || (state >= 34 && state <= 39);
  // Back is off in the log, the main menu, the debriefings and the jump. A network client also has
  // none, since the host leads it through the states; the arming state 31 is the exception.
  _back.setDisabled(plain || (networked() && !hosting() && state != 31));
  return true;
}

void CMenuWnd::recordFlight() {
  CGameSettings& settings = gameSettings();
  // No pilot logged in (a start from the command line): nobody's history to add to.
  if (settings.pilotId == 0) return;
  // After a network game (state 38) the flight counts in full.
  settings.updateScoreFactor(settings.isNetMission() || networked() || _state == 38);
  pilotRecords().recordMission(settings.pilotId, settings.missionId);
  settings.updateScoreFactor(false);
}

// Enters a state. False for a state without a file comes before the slide, so the old state then
// stays on screen. The screen of the old state is deleted on the way, so a method of a screen must
// not go on using its members after calling this; setting pendingState defers the change instead.
bool CMenuWnd::create(int state) {
  if (!exists()) return false;
  setFocus();
  // The host takes its clients along. States 31, 32 and 34, and whatever follows state 31, are not
  // announced, so the clients stay where they are.
  if (hosting() && state != 31 && state != 32 && state != 34 && _state != 31) {
    if (MultiplayerSession* session = lanTransport().session()) session->broadcastMenuState(state);
  }
  // States 30 to 33 belong to a loaded mission, and launchMission() has faded the music out by
  // then.
  if (state != 30 && state != 31 && state != 32 && state != 33) startMusic();
  const std::string name = stateDataName(state, networked());
  if (name.empty() || !fileExists(menuStateFilePath(_menuRoot, name))) {
    pf::traceFormat("CMenuWnd::create() -- invalid state passed : %d", state);
    return false;
  }
  // The old palettes slide out while they still exist; readStateData() replaces them.
  slidePalettes(true);
  _previous = _state;
  // Hover and press are remembered as indices, which would point at the wrong buttons, or at none,
  // in the new palettes.
  _pressPalette = _hoverPalette = -1;
  _pressIndex = _hoverIndex = CMenuPalette::kNoButton;
  // While this is false, setButtonState() and setButtonDisabled() only store their value. A screen
  // can thus prepare its buttons as it is built, with no sound and no drawing.
  _ready = false;
  _state = state;
  // Cleared before the new screen is built, so a request made during its construction is still
  // there for the next idle pass.
  pendingState = -1;
  if (!readStateData()) return false;
  drawFrame();
  slidePalettes(false);
  _ready = true;

  const bool plain = state == 0 || state == 1 || (state >= 34 && state <= 39);
  const bool client = networked() && !hosting() && state != 31;
  const bool withBack = !plain && !client;
  _back.setDisabled(!withBack);
  // The corner pictures below the left palette come in two sets, one for states with Back and one
  // for states without.
  for (int k = 1; k <= 5; ++k)
    _lowClips[static_cast<std::size_t>(k - 1)] =
        loadMenuPicture(std::string("Bmp\\Misc\\") + (withBack ? "LowClip" : "LowClipC") + std::to_string(k) + ".bmp");
  _main.setBitmaps(state == 0 || state == 1 ? "Bmp\\Misc\\QuitBut" : "Bmp\\Misc\\MainBut");
  _back.setBitmaps("Bmp\\Misc\\BackBut");
  _dirty = true;
  // Sent last, when the state has been drawn and its palettes are in. The jump screen takes this
  // message as its cue to launch.
  if (_screen && _screen->exists()) _screen->sendMessage(kStateEnteredMessage);
  // Input that arrived during the blocking slides was meant for the old picture and must not act
  // on the new one.
  flushInput();
  return true;
}

// Replaces title, palettes and screen by those of _state. The file is read completely first, so a
// bad file changes none of them. The order matters after that: the old title fades with its own
// frames, the palettes are in place before the screen is built, and the new title comes last.
bool CMenuWnd::readStateData() {
  MenuStateRecord record;
  if (!readMenuStateFile(menuStateFilePath(_menuRoot, stateDataName(_state, networked())), &record)) {
    pf::traceFormat("CMenuWnd::create() -- no data for this state : %d", _state);
    return false;
  }
  // A title that stays the same is neither faded nor loaded again, so moving between states with a
  // common title does not flicker. The old name is cut at 31 characters, the limit of a title in
  // the file.
  const std::string oldTitle = _screen ? _screen->titleText().substr(0, 31) : std::string();
  const bool newTitle = oldTitle != record.title;
  if (newTitle) {
    animateTitle(false);
    _titleFrames = {};
  }
  std::array<std::unique_ptr<CMenuPalette>, 3> palettes{};
  for (const MenuPaletteRecord& p : record.palettes) {
    const std::string kind = lower(p.kind);
    const int which = kind == "left" ? kLeft : kind == "bottom1" ? kBottom1 : kind == "bottom2" ? kBottom2 : -1;
    if (which < 0) continue;
    // When a file has two palettes of one kind, the later one wins.
    palettes[static_cast<std::size_t>(which)] = std::make_unique<CMenuPalette>(CMenuPalette::fromRecord(p));
  }
  _palettes = std::move(palettes);
  _stateData = record;
  createScreen(record);
  if (newTitle) {
    for (int k = 0; k < 3; ++k)
      _titleFrames[static_cast<std::size_t>(k)] =
          loadMenuPicture("Bmp\\Titles\\" + record.title + "_" + std::to_string(k) + ".bmp");
    animateTitle(true);
  }
  // Drawn after the screen was built, so that states and disabled marks set by its constructor
  // show from the first frame.
  for (auto& p : _palettes)
    if (p) p->updateAllButtons();
  return true;
}

void CMenuWnd::createScreen(const MenuStateRecord& r) {
  // The old screen goes before the new one is constructed, so the two never share the work area
  // and the old destructor cannot disturb the new screen.
  _screen.reset();
  switch (_state) {
    case 0: _screen = std::make_unique<CPilotLogScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    // States 3 and 33 share one class; the last argument tells it that it was opened as state 33.
    // States 30 and 32 do the same with the briefing map.
    case 3:
    case 33:
      _screen = std::make_unique<CPreferencesScreen>(this, r.left, r.top, r.right, r.bottom, r.screen, _state == 33);
      break;
    case 1: _screen = std::make_unique<CMainMenuScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 31: _screen = std::make_unique<CArmingScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 20: _screen = std::make_unique<CMissionCreatorScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 39: _screen = std::make_unique<CJumpScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 9:
    case 10: _screen = std::make_unique<CJetCourseScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 6: case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
    case 24: case 28:
      _screen = std::make_unique<CMissionListScreen>(this, r.left, r.top, r.right, r.bottom, r.screen);
      break;
    // The flight is recorded before the debriefing screen is built, so the screen starts with the
    // history already updated.
    case 34: case 35: case 36: case 37: case 38:
      // Each entry of a debriefing state enters the flight into the pilot's history.
      recordFlight();
      _screen = std::make_unique<CDebriefScreen>(this, r.left, r.top, r.right, r.bottom, r.screen,
                                                 CDebriefScreen::modeOfState(_state));
      break;
    case 5: _screen = std::make_unique<CReferenceScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 21: _screen = std::make_unique<CConnectionTypeScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 22:
    case 23: _screen = std::make_unique<CSessionScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 27: _screen = std::make_unique<CAllOutWarScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 29: _screen = std::make_unique<CSideScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
    case 30:
    case 32:
      _screen = std::make_unique<CBriefingMapScreen>(this, r.left, r.top, r.right, r.bottom, r.screen, _state == 32);
      break;
    default: _screen = std::make_unique<CMenuScreen>(this, r.left, r.top, r.right, r.bottom, r.screen); break;
  }
  _screen->setTitleText(r.title);
}

bool CMenuWnd::close() {
  if (!exists()) return false;
  // The pause is lifted first. Otherwise the shell would stay marked as paused, and a game frozen
  // by this menu would stay frozen after it has gone.
  resume();
  slidePalettes(true);
  _open = false;
  // Destroying the window leads to WM_DESTROY, where everything is released and the exit code is
  // posted. Callers set exitCode before close() for that reason.
  destroy();
  return true;
}

// ---- drawing -------------------------------------------------------------------------

void CMenuWnd::composePalette(pf::Surface& target, int which, int dx, int dy, int offsetY, int visible) {
  const CMenuPalette* p = _palettes[static_cast<std::size_t>(which)].get();
  const Picture& mask = _masks[static_cast<std::size_t>(which)];
  if (!p) return;
  if (mask) {
    // Only the rightmost visible columns are taken, drawn at the fixed left edge, so the palette
    // seems to come out from under it. With a mask 120 wide and 30 visible, the columns 90 to 119
    // are shown.
    const pf::Rect r{mask->width() - visible, 0, mask->width(), mask->height()};
    copyPicture(target, dx, dy + offsetY, *mask, &r, RasterOp::And);
  }
  if (p->surface) {
    // The width of the mask also rules the picture, so both layers show the same columns. The mask
    // clears the shape with And, then Or adds the picture; without a mask the picture is copied as
    // a plain rectangle.
    const int w = mask ? mask->width() : p->surface->width();
    const pf::Rect r{w - visible, 0, w, p->surface->height()};
    copyPicture(target, dx, dy + offsetY, *p->surface, &r, mask ? RasterOp::Or : RasterOp::Copy);
  }
}

// Builds the whole frame again from the background up, so nothing of an earlier button or slide
// picture remains. The screen and other child windows are not part of it; present() paints them on
// the back buffer.
void CMenuWnd::drawFrame() {
  if (!_frame) return;
  if (_background) copyPicture(*_frame, 0, 0, *_background);
  else _frame->fill(nullptr, 0);
  if (_titleFrames[2]) copyPicture(*_frame, MenuLayout::kTitleX, MenuLayout::kTitleY, *_titleFrames[2]);
  const auto width = [&](int which) {
    const Picture& m = _masks[static_cast<std::size_t>(which)];
    const CMenuPalette* p = _palettes[static_cast<std::size_t>(which)].get();
    // The mask decides the width and the palette picture stands in when it is missing. With
    // neither, the width is 0 and nothing shows.
    return m ? m->width() : (p && p->surface ? p->surface->width() : 0);
  };
  composePalette(*_frame, kLeft, MenuLayout::kLeftX, MenuLayout::kLeftY, 0, width(kLeft));
  if (_palettes[kLeft]) {
    // The fifth corner pictures are the last step of the slide, the look of a palette that is
    // fully out.
    if (_upClips[4]) copyPicture(*_frame, 17, 18, *_upClips[4]);
    if (_lowClips[4]) copyPicture(*_frame, 17, 433, *_lowClips[4]);
  }
  composePalette(*_frame, kBottom1, MenuLayout::kBottom1X, MenuLayout::kBottomY, 0, width(kBottom1));
  composePalette(*_frame, kBottom2, MenuLayout::kBottom2X, MenuLayout::kBottomY, 0, width(kBottom2));
}

void CMenuWnd::present() {
  if (!_display || !_frame) return;
  pf::Surface* back = _display->backSurface();
  if (!back) return;
  int ox = 0, oy = 0;
  if (_mainWindow) pf::windowSystem().clientOrigin(handle(), &ox, &oy);
  int mx = 0, my = 0;
  if (_mainWindow) pf::windowSystem().clientOrigin(_mainWindow->handle(), &mx, &my);
  // Both origins are in the same outer coordinates, so their difference is the menu's place within
  // the main window, which is where it lies on the back buffer. Without a main window it stays at
  // 0, 0.
  ox -= mx;
  oy -= my;
  copyPicture(*back, ox, oy, *_frame);
  // While paused the child windows are not painted. The pause picture covers the frame, and the
  // text is drawn over it only in the shown half of the blink.
  if (!_paused) paintWindowTree(*back, *this, ox, oy);
  else if (_pausePicture) copyPicture(*back, ox, oy, *_pausePicture);
  if (_paused && _blinkOn && _pauseFont) {
    pf::DeviceContext dc(*back);
    dc.selectFont(_pauseFont);
    dc.setBkMode(pf::BackgroundMode::Transparent);
    dc.setTextColor(kMenuGreen);
    dc.setTextAlign(pf::TA_LEFT | pf::TA_BOTTOM);
    dc.textOut(ox + 30, oy + 450, "II  PAUSE");
  }
  _display->present(0);
}

std::uint32_t CMenuWnd::soundLengthMs(std::uint32_t sample) const {
  // A missing sound counts as 0.2 seconds, so slides and button animations keep a length of 200 ms
  // on a machine without sound.
  const double seconds = soundMngrPtr && sample ? soundMngrPtr->getSampleLength(sample) : kDefaultSoundSeconds;
  return slideDurationMs(seconds);
}

void CMenuWnd::playSample(std::uint32_t sample) const {
  // Sample id 0 stands for a sound that was not loaded.
  if (!soundMngrPtr || !sample) return;
  SoundPlayParams params;
  params.volume = std::clamp(gameSettings().effectsVolume, 0.0f, 1.0f);
  soundMngrPtr->play(sample, &params);
}

void CMenuWnd::slidePalettes(bool out) {
  if (out) {
    // The palettes leave in the reverse of the order they come in: left, first bottom, second
    // bottom on the way in.
    slideBottom(kBottom2, false);
    slideBottom(kBottom1, false);
    slideLeft(false);
  } else {
    slideLeft(true);
    slideBottom(kBottom1, true);
    slideBottom(kBottom2, true);
  }
}

// Blocks until the left palette has moved in or out, presenting a frame about every 16 ms. The
// slide lasts as long as its sound, so picture and sound end together.
void CMenuWnd::slideLeft(bool in) {
  if (!_palettes[kLeft] || !_frame) return;
  const Picture& mask = _masks[kLeft];
  const int maskWidth = mask ? mask->width() : (_palettes[kLeft]->surface ? _palettes[kLeft]->surface->width() : 0);
  // The 200 extra units are travel after the palette is fully visible. They drive the corner
  // pictures, one step for each 50.
  const int travel = maskWidth + 200;
  const std::uint32_t sample = in ? _paletteIn : _paletteOut;
  playSample(sample);
  const std::uint32_t duration = soundLengthMs(sample);
  const std::uint32_t start = pf::timeGetTime();
  const int from = in ? 0 : travel, to = in ? travel : 0;
  for (;;) {
    const int visible = slideOffset(pf::timeGetTime() - start, duration, from, to);
    // The background is laid down again in every frame; without it the columns shown before would
    // stay behind when the palette slides out.
    if (_background) {
      const pf::Rect r{0, 0, maskWidth, 466};
      copyPicture(*_frame, 0, 0, *_background, &r);
    }
    composePalette(*_frame, kLeft, MenuLayout::kLeftX, MenuLayout::kLeftY, 0, std::min(visible, maskWidth));
    if (visible < maskWidth) {
      if (_lowClips[0]) {
        // Until the palette is fully visible only the part of the lower corner from row 17 down is
        // drawn, at y 450. That is where those rows lie when the whole picture stands at 433.
        const pf::Rect r{0, 17, _lowClips[0]->width(), _lowClips[0]->height()};
        copyPicture(*_frame, 17, 450, *_lowClips[0], &r);
      }
    } else {
      // Picks the corner step: with a mask 150 wide, visible 260 is 110 beyond it and gives step
      // 2. The full travel of 350 gives step 4.
      const int k = std::clamp((visible - maskWidth) / 50, 0, 4);
      if (_upClips[static_cast<std::size_t>(k)]) copyPicture(*_frame, 17, 18, *_upClips[static_cast<std::size_t>(k)]);
      if (_lowClips[static_cast<std::size_t>(k)]) copyPicture(*_frame, 17, 433, *_lowClips[static_cast<std::size_t>(k)]);
    }
    present();
    if (visible == to) break;
    pf::sleepMilliseconds(kSlideFrameMs);
  }
}

// Blocks while a bottom palette rises from its own height below the place or sinks back. With a
// height of 60 and a slide of 200 ms, the palette coming in is still 30 too low after 100 ms.
void CMenuWnd::slideBottom(int which, bool in) {
  if (!_palettes[static_cast<std::size_t>(which)] || !_frame) return;
  const Picture& mask = _masks[static_cast<std::size_t>(which)];
  const CMenuPalette& p = *_palettes[static_cast<std::size_t>(which)];
  const int w = mask ? mask->width() : (p.surface ? p.surface->width() : 0);
  const int h = mask ? mask->height() : (p.surface ? p.surface->height() : 0);
  const int x = which == kBottom1 ? MenuLayout::kBottom1X : MenuLayout::kBottom2X;
  playSample(_paletteOut);
  const std::uint32_t duration = soundLengthMs(_paletteOut);
  const std::uint32_t start = pf::timeGetTime();
  const int from = in ? h : 0, to = in ? 0 : h;
  for (;;) {
    const int offset = slideOffset(pf::timeGetTime() - start, duration, from, to);
    // The palette's area is restored from the background before each step, so the palette leaves
    // no trail.
    if (_background) {
      const pf::Rect r{x, MenuLayout::kBottomY, x + w, MenuLayout::kBottomY + h};
      copyPicture(*_frame, x, MenuLayout::kBottomY, *_background, &r);
    }
    // The palette is cut at the window's lower edge while it moves.
    composePalette(*_frame, which, x, MenuLayout::kBottomY, offset, w);
    if (_background && MenuLayout::kBottomY + offset + h > MenuLayout::kHeight) {
      const pf::Rect r{x, MenuLayout::kHeight, x + w, MenuLayout::kHeight};
      (void)r;
    }
    present();
    // The comparison holds in the end because slideOffset() returns the end value once the
    // duration has passed. With a height of 0 the loop stops after one frame.
    if (offset == to) break;
    pf::sleepMilliseconds(kSlideFrameMs);
  }
}

void CMenuWnd::animateTitle(bool in) {
  // There is nothing to fade before the first title, or when its pictures are missing, so no time
  // is spent waiting.
  if (!_titleFrames[0] && !_titleFrames[1] && !_titleFrames[2]) return;
  ++_titleAnimations;
  for (int i = 0; i < 3; ++i) {
    // A title comes in through frames 0, 1, 2 and goes out through 2, 1, 0, with 50 ms before
    // each.
    const int k = in ? i : 2 - i;
    pf::sleepMilliseconds(50);
    if (_frame && _titleFrames[static_cast<std::size_t>(k)])
      copyPicture(*_frame, MenuLayout::kTitleX, MenuLayout::kTitleY, *_titleFrames[static_cast<std::size_t>(k)]);
    present();
  }
  if (!in) {
    pf::sleepMilliseconds(50);
    // Going out ends with the background over the title's place, since the faintest frame would
    // otherwise stay in the picture.
    if (_frame && _background && _titleFrames[2]) {
      const pf::Rect r{MenuLayout::kTitleX, MenuLayout::kTitleY, MenuLayout::kTitleX + _titleFrames[2]->width(),
                       MenuLayout::kTitleY + _titleFrames[2]->height()};
      copyPicture(*_frame, MenuLayout::kTitleX, MenuLayout::kTitleY, *_background, &r);
    }
    present();
  }
}

// Shows a button whose state has already been changed by the caller; the new state picks the sound
// and the pictures. Without animation the button is just redrawn. With it, this blocks for the
// length of its pictures.
void CMenuWnd::animateButton(int palette, int index, bool animate) {
  CMenuPalette* p = palette >= 0 && palette < 3 ? _palettes[static_cast<std::size_t>(palette)].get() : nullptr;
  if (!p || index < 0 || static_cast<std::size_t>(index) >= p->buttons.size()) return;
  const MenuButton& b = p->buttons[static_cast<std::size_t>(index)];
  if (!animate) {
    p->updateButtonSurface(index, -1);
    if (b.type == MenuButton::kCheckGroup) playSample(_buttonIn);
    drawFrame();
    _dirty = true;
    return;
  }
  const std::uint32_t sample = b.state ? _buttonIn : _buttonOut;
  playSample(sample);
  // Each picture stays for a third of the sound: 200 ms gives 66 ms. Pressing has two pictures and
  // releasing three, so a press is over before its sound ends.
  const std::uint32_t third = static_cast<std::uint32_t>(soundLengthMs(sample) * 333.33334 / 1000.0);
  const std::vector<int> phases = b.state ? std::vector<int>{1, 2} : std::vector<int>{2, 1, 0};
  for (int phase : phases) {
    p->updateButtonSurface(index, phase);
    drawFrame();
    present();
    pf::sleepMilliseconds(third);
  }
  _dirty = true;
}

// ---- the palettes' buttons -----------------------------------------------------------

int CMenuWnd::paletteAt(int x, int y) const {
  for (int which = 0; which < 3; ++which) {
    const CMenuPalette* p = _palettes[static_cast<std::size_t>(which)].get();
    if (!p) continue;
    const Picture& mask = _masks[static_cast<std::size_t>(which)];
    // The mask gives the size of a palette when there is one, the picture otherwise.
    const Picture& size = mask ? mask : p->surface;
    const int w = size ? size->width() : 0, h = size ? size->height() : 0;
    // The edges do not count, unlike those of a button: a palette at x 10 and 100 wide takes 11 to
    // 109. Where palettes overlap, the first in the order left, first bottom, second bottom is
    // chosen.
    if (p->x < x && x < p->x + w && p->y < y && y < p->y + h) return which;
  }
  return -1;
}

int CMenuWnd::buttonAt(int palette, int x, int y, bool pushOnly) const {
  const CMenuPalette* p = palette >= 0 ? _palettes[static_cast<std::size_t>(palette)].get() : nullptr;
  if (!p) return CMenuPalette::kNoButton;
  // The search stops before index 20, because that value means no button.
  for (std::size_t i = 0; i < p->buttons.size() && i < CMenuPalette::kNoButton; ++i) {
    const MenuButton& b = p->buttons[i];
    // The press looks at buttons that take input and skips radio buttons. The release asks for
    // push buttons only, since check buttons have already acted on the press.
    if (pushOnly && b.type != MenuButton::kPush) continue;
    if (!pushOnly && (!b.takesInput() || b.type == MenuButton::kRadio)) continue;
    if (b.contains(x, y)) return static_cast<int>(i);
  }
  return CMenuPalette::kNoButton;
}

void CMenuWnd::onMouseMove(int x, int y, bool leftDown) {
  const int palette = paletteAt(x, y);
  int index = CMenuPalette::kNoButton;
  if (palette >= 0) {
    const CMenuPalette& p = *_palettes[static_cast<std::size_t>(palette)];
    for (std::size_t i = 0; i < p.buttons.size() && i < CMenuPalette::kNoButton; ++i)
      if (p.buttons[i].takesInput() && p.buttons[i].contains(x, y)) {
        index = static_cast<int>(i);
        break;
      }
  }
  // The screen hears of a leave for the old button before the enter for the new one, and hears
  // nothing while the mouse stays on the same button.
  if (index == CMenuPalette::kNoButton) {
    if (_hoverIndex != CMenuPalette::kNoButton && _screen) _screen->onPaletteHover(_hoverPalette, _hoverIndex, 0);
    _hoverPalette = -1;
    _hoverIndex = CMenuPalette::kNoButton;
  } else if (palette != _hoverPalette || index != _hoverIndex) {
    if (_hoverIndex != CMenuPalette::kNoButton && _screen) _screen->onPaletteHover(_hoverPalette, _hoverIndex, 0);
    _hoverPalette = palette;
    _hoverIndex = index;
    if (_screen) _screen->onPaletteHover(palette, index, 1);
  }
  // A held push button follows the mouse: it comes up when the mouse leaves it and goes down again
  // on return, so the player can still back out by releasing elsewhere.
  if (leftDown && _pressPalette >= 0 && _pressIndex != CMenuPalette::kNoButton) {
    MenuButton& b = _palettes[static_cast<std::size_t>(_pressPalette)]->buttons[static_cast<std::size_t>(_pressIndex)];
    const bool inside = b.contains(x, y);
    if (b.state && !inside) {
      b.state = 0;
      animateButton(_pressPalette, _pressIndex, true);
    } else if (!b.state && inside) {
      b.state = 1;
      animateButton(_pressPalette, _pressIndex, true);
    }
  }
}

void CMenuWnd::onLButtonDown(int x, int y) {
  // With the mouse captured, the release reaches this window even when it happens outside it, so a
  // held button cannot stay down.
  pf::windowSystem().setCapture(handle());
  const int palette = paletteAt(x, y);
  const int index = buttonAt(palette, x, y);
  if (index == CMenuPalette::kNoButton) return;
  CMenuPalette& p = *_palettes[static_cast<std::size_t>(palette)];
  MenuButton& b = p.buttons[static_cast<std::size_t>(index)];
  switch (b.type) {
    case MenuButton::kPush:
      // A push button only remembers the press here; its action waits for the release. Check and
      // group buttons act at once and leave no pressed button behind.
      _pressPalette = palette;
      _pressIndex = index;
      b.state = 1;
      animateButton(palette, index, true);
      return;
    case MenuButton::kCheck:
      b.state = b.state ? 0 : 1;
      animateButton(palette, index, true);
      runPaletteButton(palette, index);
      return;
    case MenuButton::kCheckGroup:
      // Clicking a group button that is already set changes no button, but its action still runs.
      if (!b.state) {
        b.state = 1;
        animateButton(palette, index, false);
        for (std::size_t i = 0; i < p.buttons.size(); ++i) {
          MenuButton& other = p.buttons[i];
          // Only other set buttons with the same group number are released, so a palette can hold
          // several independent groups.
          if (static_cast<int>(i) == index || other.type != MenuButton::kCheckGroup || other.group != b.group ||
              !other.state)
            continue;
          other.state = 0;
          animateButton(palette, static_cast<int>(i), false);
        }
      }
      runPaletteButton(palette, index);
      return;
    default: return;
  }
}

void CMenuWnd::onLButtonUp(int x, int y) {
  pf::windowSystem().releaseCapture();
  if (_pressPalette < 0 || _pressIndex == CMenuPalette::kNoButton) return;
  const int palette = _pressPalette, index = _pressIndex;
  // The press is forgotten before the action runs, because the action may enter another state and
  // replace the palettes. The copies of palette and index carry it on.
  _pressPalette = -1;
  _pressIndex = CMenuPalette::kNoButton;
  CMenuPalette* p = _palettes[static_cast<std::size_t>(palette)].get();
  if (!p || static_cast<std::size_t>(index) >= p->buttons.size()) return;
  MenuButton& b = p->buttons[static_cast<std::size_t>(index)];
  if (b.state) {
    b.state = 0;
    animateButton(palette, index, true);
  }
  // The action runs only when the mouse is released over the button that was pressed.
  if (buttonAt(palette, x, y, true) == index) runPaletteButton(palette, index);
}

void CMenuWnd::runPaletteButton(int palette, int index) {
  // The screen sees the click first, and its answer 0 keeps the menu's own reaction from
  // following.
  if (!_screen || _screen->onPaletteButton(palette, index) != 0) onPaletteButton(palette, index);
}

void CMenuWnd::onPaletteButton(int palette, int index) {
  const CMenuPalette* p = palette >= 0 && palette < 3 ? _palettes[static_cast<std::size_t>(palette)].get() : nullptr;
  if (!p || index < 0 || static_cast<std::size_t>(index) >= p->buttons.size()) return;
  // This is a reference into the palette, which create() replaces. After a create() the name must
  // not be tested again, which is why the branches return.
  const std::string& name = p->buttons[static_cast<std::size_t>(index)].name;
  const bool net = networked(), host = hosting();
  // True for a client in a network game; the states that choose a mission leave its clicks without
  // effect.
  const bool guarded = net && !host;
  const auto is = [&](const char* n) { return sameName(name, n); };
  switch (_state) {
    case 0:
      if (is("Login")) create(1);
      return;
    case 1:
      if (is("Training")) create(6);
      else if (is("Campaigns")) create(11);
      else if (is("Preferences")) create(3);
      else if (is("MissionCreator")) create(20);
      else if (is("PilotRecords")) create(0);
      else if (is("Reference")) create(5);
      else if (is("MultiPlayer")) {
        if (MenuShell* s = shell()) s->startCommThread();
        create(21);
      } else if (is("Jump_In")) {
        jumpIn();
      }
      return;
    case 6:
      if (is("Basic_Course")) create(7);
      else if (is("Combat_Course")) create(8);
      return;
    // States 7 and 8 do not look at the name: each button that reaches here leads on to the same
    // list.
    case 7: create(9); return;
    case 8: create(10); return;
    // Offline each button of these lists opens the briefing map. In a network game the menu itself
    // does nothing here.
    case 9: case 10: case 14: case 15: case 16: case 17: case 18: case 19:
      if (!net) create(30);
      return;
    case 11:
      if (guarded) return;
      if (is("Historical")) create(12);
      else if (is("Future")) create(13);
      return;
    case 12:
      if (guarded) return;
      if (is("First_War")) create(14);
      else if (is("Second_War")) create(15);
      else if (is("Third_War")) create(16);
      return;
    case 13:
      if (guarded) return;
      if (is("North_Front")) create(17);
      else if (is("East_Front")) create(18);
      else if (is("West_Front")) create(19);
      return;
    case 20:
      if (is("Fly")) {
        // A single player goes straight to the briefing map, and a host goes to the choice of
        // sides first. A client gets neither.
        if (!net) create(30);
        else if (host) create(29);
      }
      return;
    case 21:
      if (is("TCP")) create(22);
      else if (is("IPX")) create(23);
      return;
    case 22:
      // The host can begin here only with at least two players in the session.
      if (is("Start") && net && host && shell() && shell()->sessionPlayers() >= 2) {
        shell()->beginGame();
        create(24);
      }
      return;
    case 23:
      if (is("Start") && net && host && shell()) {
        shell()->beginGame();
        create(24);
      }
      return;
    case 24:
      if (guarded) return;
      if (is("Special")) create(28);
      else if (is("Campaign")) create(11);
      else if (is("Custom")) create(20);
      else if (is("AllOutWar")) create(27);
      return;
    case 28:
      if (!guarded) create(29);
      return;
    case 30:
      if (is("Arm")) create(31);
      return;
    default: return;
  }
}

void CMenuWnd::jumpIn() {
  CGameSettings& settings = gameSettings();
  // The unlocking pilot is offered the missions 401 to 407 one box at a time until one is accepted
  // with answer 6. Other pilots get a mission picked with the help of their records.
  if (settings.isUnlockPilot()) {
    MenuShell* s = shell();
    int chosen = 0;
    for (int id = 401; id <= 407 && !chosen; ++id) {
      char text[48];
      std::snprintf(text, sizeof text, "Do you want a %d mission ?", id);
      if (s && s->askYesNo("Scramble Mission", text) == 6) chosen = id;
    }
    // No mission was accepted: the menu stays as it was and takes the focus back from the boxes.
    if (!chosen) {
      setFocus();
      return;
    }
    settings.missionId = chosen;
  } else {
    settings.missionId = settings.pickScrambleMission(pilotRecords());
  }
  // A failed launch leaves the menu open, so exit code and flight start belong after this test.
  if (!launchMission()) return;
  exitCode = 1;
  if (MenuShell* s = shell()) s->startFlight();
  close();
}

const MenuButton* CMenuWnd::button(const std::string& name) const {
  // The const cast only serves to share the search; the result is handed out as const again.
  return const_cast<CMenuWnd*>(this)->findButton(name, nullptr, nullptr);
}

// Finds a button by name without regard to case, left palette first, and fills in its place when
// the caller asks for it. The pointer is good only until the next state replaces the palettes.
MenuButton* CMenuWnd::findButton(const std::string& name, int* palette, int* index) {
  if (name.size() > 32) return nullptr;
  for (int which = 0; which < 3; ++which) {
    CMenuPalette* p = _palettes[static_cast<std::size_t>(which)].get();
    if (!p) continue;
    for (std::size_t i = 0; i < p->buttons.size(); ++i)
      if (sameName(p->buttons[i].name, name)) {
        if (palette) *palette = which;
        if (index) *index = static_cast<int>(i);
        return &p->buttons[i];
      }
  }
  return nullptr;
}

// False means the present state has no button of this name. An unchanged value still gives true,
// but draws nothing and plays no sound.
bool CMenuWnd::setButtonState(const std::string& name, int value) {
  int palette = 0, index = 0;
  MenuButton* b = findButton(name, &palette, &index);
  if (!b) return false;
  if (b->state != value) {
    b->state = value;
    if (_ready) animateButton(palette, index, false);
  }
  return true;
}

bool CMenuWnd::setButtonDisabled(const std::string& name, int value) {
  int palette = 0, index = 0;
  MenuButton* b = findButton(name, &palette, &index);
  if (!b) return false;
  if (b->disabled != value) {
    b->disabled = value;
    if (_ready) animateButton(palette, index, false);
  }
  return true;
}

bool CMenuWnd::setButtonEnabled(const std::string& name, int value) {
  MenuButton* b = findButton(name, nullptr, nullptr);
  if (!b) return false;
  // This mark only decides whether the button takes input. No picture depends on it, so nothing is
  // redrawn.
  b->enabled = value;
  return true;
}

bool CMenuWnd::isButton(int palette, int index, const std::string& name) const {
  const CMenuPalette* p = palette >= 0 && palette < 3 ? _palettes[static_cast<std::size_t>(palette)].get() : nullptr;
  return p && index >= 0 && static_cast<std::size_t>(index) < p->buttons.size() &&
         sameName(p->buttons[static_cast<std::size_t>(index)].name, name);
}

// ---- Back, Main/Quit and the answers -------------------------------------------------

void CMenuWnd::onBack() {
  // The screen may refuse to be left, before the player is asked anything.
  if (_screen && !_screen->canGoBack()) return;
  const bool net = networked();
  int target = backTarget(_state, _previous, net, gameSettings().missionId);
  switch (_state) {
    case 24:
      if (!confirmLeaveSession()) return;
      target = 1;
      break;
    case 30:
      // The player has to confirm that the mission ends. The box carries the target state with it
      // and returns it with the answer, so the change happens in onStopMissionAnswer() and not
      // here.
      if (target != 31) {
        if (MenuShell* s = shell())
          s->showBox(8, net ? 3 : 2, handle(), kStopMissionAnswerMessage, static_cast<pf::WPARAM>(target));
        return;
      }
      break;
    case 32:
      // Back from the in-flight map returns to the flight, which is possible only while the viewed
      // entity can be flown. Otherwise the key does nothing.
      if (shell() && shell()->viewedEntityIsFlyable()) {
        exitCode = 4;
        close();
      }
      return;
    case 33:
      exitCode = 5;
      close();
      return;
    default: break;
  }
  if (target != kNoState) create(target);
}

void CMenuWnd::onMainOrQuit() {
  if (_screen && !_screen->canGoMain()) return;
  const bool net = networked();
  MenuShell* s = shell();
  switch (_state) {
    case 0:
    case 1:
      // From the log and the main menu this button quits: the main window is asked to close, and
      // the menu goes with it.
      if (_mainWindow) _mainWindow->postMessage(pf::WM_CLOSE);
      return;
    case 32:
    case 33:
      // Once in flight, the shell asks about ending it, and the menu itself does not change its
      // state.
      if (s) s->askEndFlight(3);
      return;
    case 30:
    case 31:
      if (s) {
        // Both boxes answer by message. In a network game the answer decides about leaving the
        // session, offline about stopping the mission, with the main menu as the target.
        if (net) s->showBox(11, 3, handle(), kLeaveAnswerMessage, 1);
        else s->showBox(8, 2, handle(), kStopMissionAnswerMessage, 1);
      }
      return;
    default:
      if (!net) create(1);
      else if (s) s->showBox(11, 3, handle(), kLeaveAnswerMessage, 0);
      return;
  }
}

void CMenuWnd::onStopMissionAnswer(int target, int answer) {
  // Only answer 6 goes on; with another one the player stays in the present state.
  if (answer != 6) return;
  // The simulation is stopped before the new state is entered.
  postEvent(SIM_STOP);
  if (target != kNoState) create(target);
}

void CMenuWnd::onLeaveAnswer(int answer) {
  if (answer != 6) return;
  leaveMultiplayer();
  create(1);
}

bool CMenuWnd::confirmLeaveSession() {
  MenuShell* s = shell();
  // Only answer 7 keeps the player in the session. Without a shell there is nobody to ask, and the
  // session is left.
  if (s && s->askYesNo("", "11") == 7) return false;
  leaveMultiplayer();
  return true;
}

// Takes down what belongs to a network game: the chat window, the running simulation, the session,
// the chat line and its history. It changes no state, so callers go on with create() or pick the
// next state themselves.
void CMenuWnd::leaveMultiplayer() {
  deleteChatFrame();
  postEvent(SIM_STOP);
  if (MenuShell* s = shell(); s && s->networked()) s->leaveSession();
  if (chatLinePtr) chatLinePtr->close();
  resetChatHistory();
  _dirty = true;
}

bool CMenuWnd::openChatFrame() {
  // An open chat window is kept, so asking twice does not lose what it shows.
  if (_chatFrame) return true;
  if (!_workArea || !_workArea->exists()) return false;
  _chatFrame = std::make_unique<CChatFrame>(_workArea.get(), CChatFrame::kX, CChatFrame::kY, CChatFrame::kWidth,
                                            CChatFrame::kHeight,
                                            CSkinFrameWnd::kMinimiseButton | CSkinFrameWnd::kMaximiseButton);
  return _chatFrame->exists();
}

void CMenuWnd::deleteChatFrame() { _chatFrame.reset(); }

void CMenuWnd::returnToConnection() {
  leaveMultiplayer();
  LanTransport& net = lanTransport();
  const int kind = net.getTransportKind();
  if (kind == LanTransport::kTcp || kind == LanTransport::kIpx) {
    const int state = kind == LanTransport::kTcp ? 22 : 23;
    // The transport is opened again after the session was left, so that the connection screen has
    // it ready for a new attempt.
    net.openTransport(kind);
    // The state is entered again only when another one is showing, which spares the slides on a
    // failed join.
    if (_state != state) create(state);
  } else if (_state != 1) {
    create(1);
  }
  // The button can be used for the next attempt. In a state without a Join button this has no
  // effect.
  setButtonDisabled("Join", 0);
}

void CMenuWnd::onNetworkEvent(int code, int value) {
  switch (code) {
    case 0:
      // Following the host from the briefing map to anywhere but the arming screen means the
      // mission is given up, so the simulation is stopped first.
      if (_state == 30 && value != 31) postEvent(SIM_STOP);
      create(value);
      return;
    case 1:
      gameSettings().missionId = value;
      launchMission();
      return;
    case 2:
      if (gameSettings().missionId != 541) create(30);
      return;
    case 27:
      if (MenuShell* s = shell()) s->startFlight();
      return;
    case 28: sendToScreen(SessionScreenMessage::kFly, 0, 0); return;
    // Going through the 32-bit unsigned type keeps a negative value from being widened with sign
    // bits: -1 arrives as 4294967295.
    case 34: sendToScreen(SessionScreenMessage::kPlayerAircraft, static_cast<pf::WPARAM>(static_cast<std::uint32_t>(value)), 0); return;
    case 35: sendToScreen(SessionScreenMessage::kStartAllOutWar, 0, 0); return;
    case 46:
      // The host is leaving: the boxes of the game go before its end is told (31).
      if (MenuShell* s = shell()) s->dismissBoxes();
      return;
    case 47:
      // The multiplayer flight starts: the chosen loadout goes to every machine.
      missionWeapons().update(static_cast<int>(gameSettings().selectedFlight));
      return;
    case 31: case 42: case 43: case 44: case 45:
      // The game is over for this machine: the player reads why (the host ended it, the
      // host was lost, the join failed, the name is taken, too few players are left), then
      // goes back to the connection screen.
      if (MenuShell* s = shell()) {
        const int box = code == 31 ? 16 : code == 42 ? 15 : code == 43 ? 43 : code == 44 ? 42 : 17;
        s->askBox(box, MenuShell::kOkBox);
      }
      returnToConnection();
      return;
    default:
      sendToScreen(SessionScreenMessage::kNetworkEvent, static_cast<pf::WPARAM>(code), value);
      return;
  }
}

void CMenuWnd::sendToScreen(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // A message for a screen without a window is dropped.
  if (_screen && _screen->exists()) _screen->sendMessage(message, wParam, lParam);
}

// ---- game events, pause and screenshots ----------------------------------------------

void CMenuWnd::onGameEvent(int code) {
  // Codes outside 122 to 137 are not for the menu.
  if (code < 122 || code > 137) return;
  switch (code) {
    case 122:
      // A pause is lifted first, so the same key needs a second press to leave the map for the
      // flight.
      if (_paused) resume();
      else if (_state == 32 && shell() && shell()->viewedEntityIsFlyable()) {
        exitCode = 4;
        close();
      } else if (_state == 33) {
        exitCode = 5;
        close();
      }
      return;
    case 132:
      // Only the in-flight map of a single player can be paused, since a network game goes on for
      // the others.
      if (_state == 32 && !networked()) {
        if (_paused) resume();
        else pause();
      }
      return;
    case 136: takeScreenshot(); return;
    case 135:
      if (_screen && _screen->exists()) _screen->sendMessage(kGameEventMessage, 135);
      return;
    case 137:
      if (networked() && !_chatFrame) openChatFrame();
      return;
    default: return;
  }
}

void CMenuWnd::pause() {
  MenuShell* s = shell();
  // A pause already set in the shell is not taken over, so resume() later ends only a pause that
  // was started here.
  if (_paused || (s && s->paused())) return;
  if (!_pauseFont) _pauseFont = createFittedFont(50, 900);
  // The pause picture is a copy of the frame darkened by two pattern pictures, so the frame itself
  // stays unchanged for the time after the pause.
  _pausePicture = _frame ? copyPicture(_frame) : makePicture(MenuLayout::kWidth, MenuLayout::kHeight);
  if (_pausePicture) {
    if (Picture pat1 = loadMenuPicture("Bmp\\Misc\\pat1.bmp")) copyPicture(*_pausePicture, 0, 0, *pat1, nullptr, RasterOp::And);
    if (Picture pat2 = loadMenuPicture("Bmp\\Misc\\pat2.bmp")) copyPicture(*_pausePicture, 0, 0, *pat2, nullptr, RasterOp::Or);
  }
  // Remembers whether the simulation was running, so resume() does not start one that was already
  // stopped.
  _pausedTheGame = s && s->simulationRunning();
  if (_pausedTheGame) postEvent(SIM_FREEZE);
  // A disabled window gets no mouse input, so the palettes cannot be used during the pause.
  enable(false);
  _paused = true;
  _blinkOn = false;
  _lastBlink = pf::timeGetTime();
  if (s) s->setPaused(true);
}

void CMenuWnd::resume() {
  if (!_paused) return;
  _pauseFont.reset();
  _pausePicture.reset();
  // Only a simulation that pause() froze is set going again.
  if (_pausedTheGame) postEvent(SIM_RESUME);
  _pausedTheGame = false;
  enable(true);
  _paused = false;
  _dirty = true;
  if (MenuShell* s = shell()) s->setPaused(false);
}

void CMenuWnd::pauseBlink() {
  const std::uint32_t now = pf::timeGetTime();
  // The unsigned difference stays right when the millisecond clock wraps around to 0.
  if (now - _lastBlink <= kBlinkMs) return;
  _lastBlink = now;
  _blinkOn = !_blinkOn;
  _dirty = true;
}

bool CMenuWnd::takeScreenshot() {
  if (!_display) return false;
  pf::Surface* surface = _display->fullScreen() ? _display->primarySurface() : _display->backSurface();
  // A lost or locked surface cannot be read, so no picture is taken.
  if (!surface || surface->isLost() || surface->locked()) return false;
  return !pf::saveScreenshot(*surface, "KovJetsMenu").empty();
}

// ---- the mission ---------------------------------------------------------------------

void CMenuWnd::showProgress(int percent) {
  // The bar is made on the first call and draws into _frame, which is why each step needs
  // present() to reach the screen. The loader moves the same bar while it is installed.
  if (!_progress && _frame) {
    _progress = std::make_unique<MissionProgressBar>(_frame.get(), _state == 29, [this] { present(); });
    setMissionProgressBar(_progress.get());
  }
  if (_progress) _progress->draw(percent);
}

void CMenuWnd::endProgress() {
  // The bar is withdrawn from the loader before it is deleted, and only when the installed one is
  // this menu's own.
  if (missionProgressBar() == _progress.get()) setMissionProgressBar(nullptr);
  _progress.reset();
}

bool CMenuWnd::launchMission() { return launchMission(gameSettings().missionId); }

// Loads a mission and leaves it started but frozen; the caller begins the flight itself. The order
// is fixed: wait picture and bar, settings, the builder of a custom mission, the load, the
// player's aircraft, then roster and weapons. False means there is nothing to fly.
bool CMenuWnd::launchMission(int id) {
  MenuShell* s = shell();
  if (!exists() || !s) return false;
  MultiplayerSession* session = s->networked() ? lanTransport().session() : nullptr;
  // The clients load the mission when the host's start reaches them.
  if (session && session->isHost()) session->broadcastStartMission(id);
  if (_screen) _screen->setBackground(menuPath("Bmp\\Mis\\Wait.bmp"));
  showProgress(0);
  s->loadAircraft();
  gameSettings().applyPreferences();
  gameSettings().resetMapView();
  MissionRoster::instance().reset();
  // The custom missions are built from the creator's record. The loaded mission keeps
  // reading the settings (its weapon choice), so they stay until the next launch.
  static std::unique_ptr<TeamGameLoad> team;
  // The variable is static, so the builder outlives this call. The one of the previous launch is
  // deleted before a new one may be built.
  team.reset();
  if (id == 666 || id == 531) team = std::make_unique<TeamGameLoad>(customMission(), s->networked());
  // All Out War starts the free-for-all for the aircraft its players chose.
  if (id == AllOutWarRecord::kMissionId)
    team = std::make_unique<TeamGameLoad>(allOutWarRecord().gameSettingsBlock(s->networked()));
  s->postGameEvent(GEV_LOADMISSION, id, 0);
  // Binding the player's aircraft is the test of the load: without one the simulation is stopped
  // again, the bar is removed and the caller stays in the menu.
  if (!s->bindPlayerAircraft()) {
    pf::traceFormat("CMenuWnd::launchMission() - mission %d has no player aircraft", id);
    s->postGameEvent(SIM_STOP, 0, 0);
    endProgress();
    return false;
  }
  stopMusic(6000);
  // The simulation is started, roster and loadouts are filled from the loaded mission, and then it
  // is frozen until the flight begins.
  s->postGameEvent(SIM_START, id, 1);
  MissionRoster::instance().refresh();
  missionWeapons().load();
  missionWeapons().initLoadouts();
  s->postGameEvent(SIM_FREEZE, 0, 0);
  if (s->networked()) MissionRoster::instance().sendSeatAssignments();
  else resetChatHistory();
  // In a session this machine reports that its mission is loaded; coming from state 27 it takes
  // its local aircraft instead.
  if (session) {
    if (_state == 27) session->acquireLocalAircraft();
    else session->reportMissionLoaded();
  }
  endProgress();
  return true;
}

void CMenuWnd::setMusicVolume(float volume) {
  // Volumes outside 0 to 1 are brought into that range before they reach the sound manager.
  if (soundMngrPtr && menuMusic) soundMngrPtr->setVolume(menuMusic, std::clamp(volume, 0.0f, 1.0f));
}

void CMenuWnd::startMusic() {
  // Music that is still playing is left alone, so create() can call this for each state without
  // starting the piece over.
  if (!soundMngrPtr || (menuMusic && soundMngrPtr->isActive(menuMusic))) return;
  SoundPlayParams params;
  params.once = 0;
  params.volume = std::clamp(gameSettings().musicVolume, 0.0f, 1.0f);
  params.minimumDistance = 50.0f;
  params.maximumDistance = 500.0f;
  params.kind = 0;
  menuMusic = soundMngrPtr->playByName(menuPath("Wav\\Menu_M.WAV"), &params);
}

void CMenuWnd::stopMusic(int fadeMs) {
  if (soundMngrPtr && menuMusic) soundMngrPtr->stop(menuMusic, fadeMs);
  // Forgetting the id lets startMusic() begin a new piece even while the old one is still fading.
  menuMusic = 0;
}

// ---- the idle pass and the messages --------------------------------------------------

void CMenuWnd::onIdle() {
  if (!exists()) return;
  // The request is taken out before the state is entered, so it runs once, and this is a point
  // where no screen method is running that create() could pull the screen from under.
  if (pendingState >= 0) {
    const int state = pendingState;
    pendingState = -1;
    create(state);
    // Entering the state may have closed the menu, and then nothing below may be used.
    if (!exists()) return;
  }
  if (_paused) pauseBlink();
  if (_dirty) {
    drawFrame();
    _dirty = false;
  }
  // Each pass presents, even with an unchanged frame, because the child windows are painted over
  // it every time.
  present();
  ++_framesDrawn;
  // The screen's own step comes after its picture was shown (the jump screen launches).
  if (!_paused && _screen && _screen->exists()) _screen->onIdle();
  // A chat window whose window went with its parent is forgotten.
  if (_chatFrame && !_chatFrame->exists()) _chatFrame.reset();
  if (!_paused && _chatFrame) _chatFrame->idle();
}

void CMenuWnd::flushInput() {
  pf::WindowSystem& ws = pf::windowSystem();
  // Three ranges of waiting messages are thrown away for this window only; messages for other
  // windows stay in the queue.
  ws.removeMessages(handle(), 512, 521);
  ws.removeMessages(handle(), 256, 264);
  ws.removeMessages(handle(), 275, 275);
}

pf::LRESULT CMenuWnd::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_LBUTTONDOWN: onLButtonDown(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_LBUTTONUP: onLButtonUp(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_MOUSEMOVE: onMouseMove(mouseX(lParam), mouseY(lParam), (wParam & kLeftButtonDown) != 0); return 0;
    case pf::WM_ERASEBKGND: return 0;
    case pf::WM_PAINT: _dirty = true; return 0;
    case pf::WM_COMMAND:
      // The skin buttons report a click through their parent, with the window handle in the second
      // parameter. Clicks from other windows go on to the default handling.
      if (pf::hiWord(static_cast<std::uintptr_t>(wParam)) == SkinNotify::kClicked) {
        const auto from = static_cast<pf::WindowHandle>(lParam);
        if (from == _main.handle()) {
          onMainOrQuit();
          return 1;
        }
        if (from == _back.handle()) {
          onBack();
          return 1;
        }
      }
      return defWindowProc(message, wParam, lParam);
    case kGameEventMessage: onGameEvent(static_cast<int>(wParam)); return 0;
    case kLeaveAnswerMessage: onLeaveAnswer(static_cast<int>(lParam)); return 0;
    case kStopMissionAnswerMessage: onStopMissionAnswer(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case pf::WM_KEYDOWN:
      if (wParam == pf::kVkEscape && _mainWindow) _mainWindow->postMessage(pf::WM_CLOSE);
      return 0;
    // Releases all that createWindow() and the states have made. Screen and chat window go before
    // the work area that is their parent, and the bar leaves the loader before it is deleted. The
    // window object itself can then be opened again.
    case pf::WM_DESTROY: {
      stopMusic(0);
      deleteChatFrame();
      endProgress();
      _screen.reset();
      if (_workArea) _workArea->destroy();
      _workArea.reset();
      _titleFrames = {};
      for (auto& p : _palettes) p.reset();
      _background.reset();
      _masks = {};
      _lowClips = {};
      _upClips = {};
      _main.destroy();
      _back.destroy();
      if (soundMngrPtr) {
        // The ids are set back to 0, so playSample() skips them until the next opening loads the
        // sounds again.
        for (std::uint32_t* s : {&_paletteIn, &_paletteOut, &_buttonIn, &_buttonOut})
          if (*s) soundMngrPtr->unloadSample(*s), *s = 0;
      }
      _open = false;
      // Entry state and exit code are posted before the next lines reset them. As a posted
      // message, it is handled only after this destruction has finished.
      if (_mainWindow) _mainWindow->postMessage(kClosedMessage, static_cast<pf::WPARAM>(_entry), exitCode);
      _entry = _state = _previous = kNoState;
      exitCode = 7;
      return 0;
    }
    default: return defWindowProc(message, wParam, lParam);
  }
}
