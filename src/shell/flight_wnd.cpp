/*
 * Runs the child window a flight is shown in: it opens and closes with the flight, draws each
 * frame and turns clicks and game events into pausing, the overlay menu, question boxes or
 * leaving. A frame starts with the cockpit publishing its state, then draws the terrain view, an
 * optional camera display and the cockpit, and a presented frame adds overlays and cursor before
 * the flip. Commands to the simulation go out as game events through the main window, and box
 * answers come back as window messages. Code that leaves the flight sets exitState first, because
 * closing the window reads it and posts it to the owner.
 */
#include "shell/flight_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_render.h"
#include "entity/entity.h"
#include "entity/status.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "menu/game_settings.h"
#include "menu/mission_weapons.h"
#include "mission/scenario_manager.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/screenshot.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "shell/direct_input.h"
#include "shell/in_flight_menu.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "shell/overlay_style.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"
#include "terrain/brix_api.h"
#include "view/camera_manager.h"
#include "view/scene.h"

using kov::platform::LPARAM;
using kov::platform::LRESULT;
using kov::platform::Rect;
using kov::platform::WPARAM;

namespace {

bool flightPaused = false;
constexpr const char* kClassName = "KOVJetsFlightWindow";
constexpr int kNetworkMission = 541;

// Mission time in whole milliseconds, cut rather than rounded: 12.3456 s gives 12345. Without a
// clock, or for a value that is not finite, negative or above 9.0e15, it gives 0, so the cast
// never meets a number that does not fit.
std::int64_t missionTimeMs() {
  SimulationClock* clock = simulationClock();
  const double t = clock ? clock->missionTime() * 1000.0 : 0.0;
  if (!std::isfinite(t) || t < 0.0 || t > 9.0e15) return 0;
  return static_cast<std::int64_t>(t);
}

// Keeps the low 31 bits, so the result is never negative; it starts again at 0 after 2^31 ms,
// about 24.8 days of mission time.
int renderTimeMs() { return static_cast<int>(missionTimeMs() & 0x7fffffff); }

// The two words are handed over by the address of this call's own copies, so the pointers are good
// only until sendGameEvent returns. Without a main window the event is dropped.
void postSimEvent(int code, std::int32_t word1 = 0, std::int32_t word2 = 0) {
  if (mainWindowPtr) mainWindowPtr->sendGameEvent(code, &word1, &word2);
}

// The fallbacks 0 and 1 keep the two view numbers different when there is no main window to ask.
int mainView() { return mainWindowPtr ? mainWindowPtr->mainView() : 0; }
int secondView() { return mainWindowPtr ? mainWindowPtr->secondView() : 1; }

}  // namespace

bool isFlightPaused() { return flightPaused; }
// Changes the flag alone. Input, the simulation and the blinking text are handled by pause and
// resume, which keep them in step with it.
void setFlightPaused(bool paused) { flightPaused = paused; }

// One object for the whole program, built on the first call, so it outlives the flight window.
// applyViewSettings refills it; the second view's counterpart is a member of the window.
ViewParams& mainViewParams() {
  static ViewParams params;
  return params;
}

std::string screenshotName(int number) { return kov::platform::screenshotFileName("KovJets", number); }

int nextScreenshotNumber(const std::string& folder, int start) {
  return kov::platform::nextScreenshotNumber(folder, "KovJets", start);
}

CFlightWnd::CFlightWnd() {
  _cockpitDir = kov::platform::profileString("Render", "CockpitDir", "NULL", shellPaths().brixIni);
  _fieldOfView.fill(kDefaultFieldOfView);
}

// destroy returns at once if the flight was closed before, so this also works after a normal exit.
// The window goes first and the cockpit renderer after it, so no window message can reach a
// released renderer.
CFlightWnd::~CFlightWnd() {
  destroy(0);
  unloadAircraft();
}

bool CFlightWnd::networked() const { return mainWindowPtr && mainWindowPtr->link().networked(); }

// Returns false when a flight is already open or the window can't be made; _open is set only near
// the end, so it stays 0 in the second case.
bool CFlightWnd::create(kov::platform::Window* parent) {
  if (_open) return false;
  // The mission's loadout records and its document are not needed once the flight runs
  // (the player's stations were racked from the launch already).
  missionWeapons().clear();
  if (scnMngrPtr) scnMngrPtr->releaseDbInterface();
  _owner = parent;
  _pauseFont = kov::platform::Font::create("Arial", 50, 900);
  // Centres the window in the parent's client area: a client 200 wider than kWidth puts the left
  // edge at 100. In a smaller client the offset turns negative and both sides are cut equally.
  Rect rect{0, 0, kWidth, kHeight};
  if (parent) {
    const Rect client = parent->clientRect();
    rect.left = (client.width() - kWidth) / 2;
    rect.top = (client.height() - kHeight) / 2;
    rect.right = rect.left + kWidth;
    rect.bottom = rect.top + kHeight;
  }
  if (!Window::create(kClassName, "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, rect, parent, 0)) return false;
  setFocus();
  // The starting value, reported to the owner if the window goes without an exit path having
  // stored its own. The exits in the methods below store 1, 2 or 3.
  exitState = 9;
  _cockpitState = nullptr;
  if (direct2DMngPtr) direct2DMngPtr->flipToGDI(0);
  applyViewSettings();
  _secondViewShown = 0;
  if (kov::platform::Display* display = kov::platform::activeDisplay()) display->showCursor(true);
  _fieldOfView.fill(kDefaultFieldOfView);
  // In a network game the player gets the aircraft back from its brain.
  MissionRoster::instance().resumePlayerControl();
  _open = 1;
  if (mainWindowPtr) msgBoxHolder().dismissForMode(mainWindowPtr->getMessageBoxMode(true));
  return true;
}

// The caller must set exitState before this call: it is tested here for 1 and 2, and WM_DESTROY
// posts it to the owner.
void CFlightWnd::destroy(int flipToGDI) {
  if (!_open && !exists()) return;
  // Leaving for the in-flight map or menu: the aircraft's brain flies it meanwhile.
  if (exitState == 1 || exitState == 2) MissionRoster::instance().suspendPlayerControl();
  if (flipToGDI && direct2DMngPtr) direct2DMngPtr->flipToGDI(1);
  // With this pointer gone the two point tests, isPointInCockpitView and isPointInOutsideView,
  // answer false even while the renderer is still loaded.
  _cockpitState = nullptr;
  _open = 0;
  Window::destroy();
}

LRESULT CFlightWnd::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kov::platform::WM_DESTROY: {
      // Leaving by menu item 4 destroys the window with the menu still open, so it is closed here,
      // which also sends the resume event that pairs with the menu's freeze. The owner is told by
      // a posted message and so handles it later from its queue, not in the middle of this
      // destruction.
      closeOverlayMenu();
      _pauseFont.reset();
      _open = 0;
      if (_owner) _owner->postMessage(MSG_FLIGHT_CLOSED, 0, exitState);
      return 0;
    }
    case MSG_GAME_EVENT: OnGameEvent(static_cast<int>(wParam)); return 0;
    case kov::platform::WM_MOUSEMOVE:
      // Adds the window's origin to the client position, and the drawing code takes it off again:
      // with the left edge at 192, x = 100 is noted as 292 and drawOverlays gets back 100. The
      // words are read as signed because a position left of or above the window is negative.
      overlay::noteCursor(kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam)) + rect().left,
                          kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam)) + rect().top);
      return 0;
    case kov::platform::WM_LBUTTONDOWN:
    case kov::platform::WM_LBUTTONUP:
    case kov::platform::WM_LBUTTONDBLCLK: {
      const unsigned flags = static_cast<unsigned>(wParam);
      const int x = kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam));
      const int y = kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam));
      if (message == kov::platform::WM_LBUTTONDOWN && !flightPaused && inFlightMenu().isOpen()) {
        const int item = inFlightMenu().hitTest(x, y);
        // This call can destroy the window (item 4), which is why exists() is tested before the
        // cockpit gets the same click. If the window is still there, the click goes on to the
        // cockpit as well.
        if (item >= 0) onOverlayCommand(item);
      }
      // Clickable cockpit controls send their game events themselves.
      if (!_cockpit || !exists()) return 0;
      if (message == kov::platform::WM_LBUTTONDOWN) _cockpit->onLButtonDown(flags, x, y);
      else if (message == kov::platform::WM_LBUTTONUP) _cockpit->onLButtonUp(flags, x, y);
      else _cockpit->onLButtonDblClk(flags, x, y);
      return 0;
    }
    // The answer 0 leaves the background unerased; the picture comes from the presented frames,
    // and erasing between them would flicker.
    case kov::platform::WM_ERASEBKGND: return 0;
    case kov::platform::WM_SETFOCUS: {
      const LRESULT result = Window::windowProc(message, wParam, lParam);
      if (_cockpit) _cockpit->redraw = true;
      return result;
    }
    case MSG_FLIGHT_BOX_ANSWER: onFlightBoxAnswer(static_cast<int>(lParam)); return 0;
    case MSG_LEAVE_ANSWER:
      // The boxes that answer here tell of a game already over (the host left, the
      // connection was lost) and have only OK: whatever the answer, the game is left.
      if (mainWindowPtr) mainWindowPtr->sendMessage(MSG_LEAVE_ANSWER, wParam, BoxAnswer::kYes);
      return 0;
    default: return Window::windowProc(message, wParam, lParam);
  }
}

// Steps the simulation twice between a resume and a freeze event, so its objects have moved on
// before loadAircraft reads the player's cockpit. It ends with the simulation told to freeze;
// starting it for good is left to the caller.
void CFlightWnd::startFlight() {
  postSimEvent(SIM_RESUME);
  for (int i = 0; i < 2; ++i) {
    if (mainWindowPtr) mainWindowPtr->link().stepSimulation();
    else stepSimUnit();
  }
  postSimEvent(SIM_FREEZE);
  if (trnMngrPtr) trnMngrPtr->Invalidate(mainView());
  applyViewSettings();
  loadAircraft();
  // The warm-up frames are drawn with present 0, so they never reach the screen. A count of zero
  // or less draws none, and 10000 bounds an oversized entry in the ini file.
  const int warm = kov::platform::profileInt("RENDER", "WarmFrames", 20, shellPaths().brixIni);
  for (int i = 0; i < warm && i < 10000; ++i) render(0);
}

// The renderer is made on the first call and kept, while the surface, folder and aircraft are set
// again on each call. If it returns false for want of a back surface, the renderer exists but this
// call has loaded nothing into it.
bool CFlightWnd::loadAircraft() {
  if (!_cockpit) {
    _cockpit = std::make_unique<CockpitRender>(direct2DMngPtr ? direct2DMngPtr->directDraw() : nullptr,
                                               direct2DMngPtr ? direct2DMngPtr->separateDevice() : 0);
    // Clicks on the cockpit go the way of the keys' game events.
    _cockpit->setGameEventSink([](int code, int first, int second) { postSimEvent(code, first, second); });
  }
  if (!direct2DMngPtr || !direct2DMngPtr->backSurface()) {
    kov::platform::traceMessage("CFlightWnd::loadAircraft() -- Can't set back buffer.");
    return false;
  }
  _cockpit->setTargetSurface(direct2DMngPtr->backSurface());
  _cockpit->setCockpitDir(_cockpitDir);
  // If the player has a cockpit but no display data yet, the type from the last load stays; with
  // no player cockpit it falls to 0.
  if (playerCockpitPtr) {
    _cockpitState = cockpitDisplayDataPtr;
    if (_cockpitState) _cockpitType = _cockpitState->_cockpitType;
  } else {
    _cockpitType = 0;
  }
  _cockpit->load(_cockpitType, missionTimeMs());
  _cockpit->redraw = true;
  return true;
}

bool CFlightWnd::unloadAircraft() {
  if (_cockpit) {
    kov::platform::traceMessage("Deleting cockRndPtr...");
    _cockpit->releaseResources();
    _cockpit.reset();
  }
  _cockpitType = 9;
  return true;
}

// Surfaces come first, so a lost back surface is restored and attached again before the terrain
// views get their parameters.
void CFlightWnd::applyViewSettings() {
  restoreSurfaces();
  const CGameSettings& settings = gameSettings();
  // A detail setting outside 0..1 (a damaged preferences file) counts as its nearest end.
  const float detail[3] = {settings.terrainDetail, settings.detailLevel1, settings.detailLevel2};
  // Maps a setting of 0..1 to a whole level from 1 to 1 + scale, cutting the fraction. With scale
  // 4, 0 gives 1, 0.6 gives 1 + 2 = 3 and 1 gives 5; with scale 2 the range is 1 to 3. A value
  // that is not finite counts as 0.
  auto level = [&](std::size_t i, float scale) {
    const float d = detail[i];
    return 1 + static_cast<std::int32_t>(scale * (std::isfinite(d) ? std::clamp(d, 0.0f, 1.0f) : 0.0f));
  };
  // Both views get the same values, the second one the full window size too; render narrows each
  // to its own rectangle with SetViewRect.
  for (int v = 0; v < 2; ++v) {
    ViewParams& p = v == 0 ? mainViewParams() : _secondViewParams;
    p.words[ViewParams::kHardware3D] = static_cast<std::int32_t>(settings.viewWord1);
    p.words[ViewParams::kDaylightEffect] = static_cast<std::int32_t>(settings.viewWord13);
    p.words[ViewParams::kHaze] = 1;
    p.words[ViewParams::kWidth] = kWidth;
    p.words[ViewParams::kHeight] = kHeight;
    p.words[ViewParams::kLeft] = 0;
    p.words[ViewParams::kTop] = 0;
    p.words[ViewParams::kTerrainDetail] = level(0, 4.0f);
    p.words[ViewParams::kObjectDetail1] = level(1, 2.0f);
    p.words[ViewParams::kObjectDetail2] = level(2, 2.0f);
    if (trnMngrPtr) trnMngrPtr->SetViewParams(v == 0 ? mainView() : secondView(), &p);
  }
  // The scene's detail is taken from settings.hardware3D, while the kHardware3D word above is
  // filled from viewWord1. Follow the assignments here, not the names, when changing either
  // setting.
  if (scenePtr) scenePtr->setObjectDetail(static_cast<std::int32_t>(settings.hardware3D));
}

// Does nothing until the window and a back surface exist. Restoring a lost surface brings back its
// memory but not its picture, so the cockpit is told to draw everything again.
void CFlightWnd::restoreSurfaces() {
  if (!exists() || !direct2DMngPtr || !direct2DMngPtr->backSurface()) return;
  kov::platform::Surface* back = direct2DMngPtr->backSurface();
  if (back->isLost()) back->restore();
  if (_cockpit) {
    _cockpit->setTargetSurface(back);
    _cockpit->fullRedraw = true;
  }
  if (trnMngrPtr) trnMngrPtr->SetSurface(mainView(), back);
}

// Zoom divides the default field of view, so 2 halves it and 0.5 doubles it. Refusing zero,
// negative and non-finite values keeps the division valid, and refusing views other than 0 and 1
// keeps the index in range.
bool CFlightWnd::setZoom(int view, float zoom) {
  if (view != 0 && view != 1) return false;
  if (!std::isfinite(zoom) || zoom <= 0.0f) return false;
  _fieldOfView[static_cast<std::size_t>(view)] = kDefaultFieldOfView / zoom;
  return true;
}

// viewSlot picks the field of view, 1 for the second and anything else for the first, while
// terrainView is the terrain engine's own number for the view. render passes null as cameraOut for
// the second view, whose camera it does not need back.
void CFlightWnd::prepareTerrainData(int viewSlot, int terrainView, float* cameraOut) {
  const float fov = _fieldOfView[static_cast<std::size_t>(viewSlot == 1 ? 1 : 0)];
  _selection.prepareTerrainData(viewSlot, terrainView, fov, cameraOut);
}

void CFlightWnd::renderView(int view) {
  if (trnMngrPtr) trnMngrPtr->Render(view, renderTimeMs());
}

// With present 0 the frame leaves out the camera display, overlays, cursor and flip, but the
// cockpit still updates and draws.
void CFlightWnd::render(int present) {
  ++_renders;
  // The cockpit: older messages scroll away every 3 s of simulation time.
  const double now = currentSimTime();
  // A negative value means no time has been set yet. The second test catches a clock that was set
  // back: with the next scroll due at 103 and the time now 5, 5 is below 100, so the scroll moves
  // to 8 instead of waiting for 103.
  if (_nextMessageScroll < 0.0 || now < _nextMessageScroll - 3.0) _nextMessageScroll = now + 3.0;
  if (now >= _nextMessageScroll) {
    if (cockpitMessageListPtr) cockpitMessageListPtr->addLine("");
    _nextMessageScroll = now + 3.0;
  }
  // The cockpit publishes its state once a frame, before the renderer reads it.
  if (playerCockpitPtr) playerCockpitPtr->update();
  if (playerCockpitPtr && _cockpit) {
    _cockpitState = cockpitDisplayDataPtr;
    // The view mode and the head angles come from the main camera until the cockpit-state
    // record carries them.
    if (cameraSetPtr) {
      CockpitViewState& view = _cockpit->viewState();
      CameraManager& camera = cameraSetPtr->current();
      const SimTime t = currentSimTime();
      view.viewMode = camera.currentState()._mode;
      camera.getViewAngles(&t, &view.viewAngleA, &view.viewAngleB);
      view.viewOffsetA = view.viewOffsetB = 0.0f;
    }
    _cockpit->setCockpitState(_cockpitState);
    if (cockpitMessageListPtr) _cockpit->setMessageList(cockpitMessageListPtr);
  }

  // The main view.
  Rect rect;
  // Holds the camera that prepareTerrainData reports for the main view, so it can be put back
  // after the second view has been drawn.
  float camera[6] = {};
  bool mainDrawn = false;
  if (_cockpit && _cockpit->getViewRect(rect)) {
    if (trnMngrPtr) trnMngrPtr->SetViewRect(mainView(), &rect);
    prepareTerrainData(0, mainView(), camera);
    renderView(mainView());
    mainDrawn = true;
  }
  // The second view, when the cockpit shows a camera display.
  if (present) {
    Rect mfd;
    if (_cockpit && _cockpit->getMfdRect(mfd)) {
      _secondViewShown = 1;
      if (trnMngrPtr) trnMngrPtr->SetViewRect(secondView(), &mfd);
      prepareTerrainData(1, secondView(), nullptr);
      renderView(secondView());
      float x = 0, y = 0, z = 0;
      // Asks for the ground under the middle of the display; a width of 101 gives x = 51. If no
      // ground is found there, for instance when the camera looks at the sky, a point 1.0e8 units
      // along its line of sight stands in, so the look point still gives the right direction.
      if (trnMngrPtr && trnMngrPtr->ScreenToTerrain(secondView(), (mfd.width() + 1) / 2, (mfd.height() + 1) / 2, &x, &y, &z)) {
        _lookPoint = {x, y, z};
      } else if (cameraSetPtr) {
        const SimTime t = currentSimTime();
        const SixDegFreedom pose = cameraSetPtr->camera(1).update(&t);
        const Vector3 far = pose.linVec + viewDirection(pose).scaled(1.0e8f);
        _lookPoint = {far.x, far.y, far.z};
      }
      // Puts the main view's field of view and camera back, so that whatever uses that view after
      // this point finds its own values.
      if (mainDrawn && trnMngrPtr) {
        trnMngrPtr->SetFieldOfView(mainView(), _fieldOfView[0]);
        trnMngrPtr->SetCamera(mainView(), camera[0], camera[1], camera[2], camera[3], camera[4], camera[5]);
      }
    } else {
      _secondViewShown = 0;
    }
  }
  if (_cockpit) {
    int x = 0, y = 0;
    overlay::cursorPosition(&x, &y);
    // The cursor is noted with the window's origin added, so the origin is subtracted here.
    // Window:: is needed because the local variable rect hides the method of the same name.
    _cockpit->renderFrame(missionTimeMs(), x - Window::rect().left, y - Window::rect().top);
  }
  if (playerCockpitPtr && trnMngrPtr) {
    float value = 0.0f;
    int applies = 0;
    playerCockpitPtr->motionValueForView(&value, &applies);
    // The cockpit has already been drawn at this point, so this redraw takes effect in the next
    // frame.
    if (trnMngrPtr->UpdateBlackout(value, applies) && _cockpit) _cockpit->redraw = true;
  }
  if (!present) return;

  kov::platform::Surface* back = direct2DMngPtr ? direct2DMngPtr->backSurface() : nullptr;
  const bool menuOrBox = inFlightMenu().isOpen() || msgBoxHolder().isShowing();
  if (back && (menuOrBox || flightPaused)) drawOverlays(*back);
  if (_cockpit) {
    _cockpit->setMouseMode(menuOrBox);
    // The cursor is drawn after the overlays, so it lies on top of a menu or box.
    _cockpit->drawCursor(0);
  }
  if (direct2DMngPtr) direct2DMngPtr->present(kHeight);
  ++_presents;
}

void CFlightWnd::drawOverlays(kov::platform::Surface& back) {
  if (back.isLost() || back.locked()) return;  // no device context this frame
  {
    // The inner block limits the life of the device context: it has to be released before the
    // terrain engine draws its overlay on the same surface below.
    kov::platform::DeviceContext dc(back);
    if (flightPaused) {
      const std::uint32_t now = kov::platform::timeGetTime();
      // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
      // 0x10 it is 0x20, or 32 ms.
      if (now - _lastBlink > kPauseBlinkMs) {
        _blinkOn = !_blinkOn;
        _lastBlink = now;
      }
      if (_blinkOn) {
        kov::platform::DeviceContext text(dc);
        if (_pauseFont) text.selectFont(_pauseFont);
        text.setTextAlign(kov::platform::TA_BOTTOM);
        text.setTextColor({0, 255, 0});
        text.setBkMode(kov::platform::BackgroundMode::Transparent);
        text.textOut(30, 450, "II  PAUSE");
      }
    }
    // A message box takes precedence; an open menu is not drawn until the box is gone.
    if (msgBoxHolder().isShowing()) {
      msgBoxHolder().draw(dc);
    } else if (inFlightMenu().isOpen()) {
      // The menu highlights by the cursor in this window's client coordinates.
      int x = 0, y = 0;
      overlay::cursorPosition(&x, &y);
      inFlightMenu().draw(dc, x - rect().left, y - rect().top);
    }
  }
  if (flightPaused) {
    const Rect whole{0, 0, kWidth, kHeight};
    if (trnMngrPtr && trnMngrPtr->DrawOverlayRect(&whole, 255, 255, 255, 99) && _cockpit) _cockpit->redraw = true;
  }
}

bool CFlightWnd::overlayMenuOpen() const { return inFlightMenu().isOpen(); }

// Returns false when already paused, so input is lowered once per pause. The -1 is applied by the
// input manager's next update, not at once, and the flush deals with the keys already waiting.
bool CFlightWnd::pause() {
  if (flightPaused) return false;
  if (inputMngrPtr) {
    inputMngrPtr->enableInput(-1);
    inputMngrPtr->flushKeyQueue(true);
  }
  // Remembers whether this pause froze the simulation. If it was already standing, resume must not
  // set it going.
  if (mainWindowPtr && mainWindowPtr->link().simulationRunning()) {
    postSimEvent(SIM_FREEZE);
    _frozeSimulation = 1;
  } else {
    _frozeSimulation = 0;
  }
  flightPaused = true;
  _lastBlink = kov::platform::timeGetTime();
  _blinkOn = true;
  return true;
}

// Undoes pause step by step: input goes up by the 1 that was taken off, and the simulation runs on
// only if pause had frozen it.
bool CFlightWnd::resume() {
  if (!flightPaused) return false;
  if (inputMngrPtr) inputMngrPtr->enableInput(1);
  if (_frozeSimulation) postSimEvent(SIM_RESUME);
  _frozeSimulation = 0;
  flightPaused = false;
  _blinkOn = false;
  if (_cockpit) _cockpit->redraw = true;
  return true;
}

// Returns true even when nothing opened, so the result does not tell whether the menu is up;
// overlayMenuOpen does. The freeze is sent only when open succeeds, to match the single resume in
// closeOverlayMenu.
bool CFlightWnd::openOverlayMenu() {
  kov::platform::Surface* back = direct2DMngPtr ? direct2DMngPtr->backSurface() : nullptr;
  if (!back || back->isLost() || back->locked()) return true;  // no device context: nothing opens
  if (inFlightMenu().open(CInFlightMenu::kOriginX, CInFlightMenu::kOriginY)) {
    if (inputMngrPtr) inputMngrPtr->flushKeyQueue(true);
    postSimEvent(SIM_FREEZE);
  }
  return true;
}

// When there was nothing to close, no resume event is sent, so WM_DESTROY can call this without
// checking and leave a frozen simulation as it is.
bool CFlightWnd::closeOverlayMenu() {
  if (!inFlightMenu().close()) return false;
  postSimEvent(SIM_RESUME);
  if (_cockpit) _cockpit->redraw = true;
  return true;
}

// Items 1 to 3 and those from 5 up ask first, and the answer goes to the main window, not to this
// one. Items 1 to 3 share one message there, and the number 3, 4 or 6 in it tells them apart.
// Nothing is accepted while paused.
void CFlightWnd::onOverlayCommand(int item) {
  if (flightPaused || item < 0 || item >= CInFlightMenu::kItems) return;
  const kov::platform::WindowHandle main = mainWindowPtr ? mainWindowPtr->handle() : 0;
  switch (item) {
    case 0: closeOverlayMenu(); return;
    case 1: {
      MsgBoxNotify answer{main, MSG_END_FLIGHT_ANSWER, 3, 0};
      showMsgBox(8, &answer, 2, BoxType::kYesNo);
      return;
    }
    case 2: {
      MsgBoxNotify answer{main, MSG_END_FLIGHT_ANSWER, 4, 0};
      showMsgBox(9, &answer, 0, BoxType::kYesNo);
      return;
    }
    case 3: {
      MsgBoxNotify answer{main, MSG_END_FLIGHT_ANSWER, 6, 0};
      showMsgBox(10, &answer, 0, BoxType::kYesNo);
      return;
    }
    case 4:
      // The state must be set before destroy, which for 2 hands the aircraft to its brain.
      exitState = 2;
      destroy(1);
      return;
    default: {
      MsgBoxNotify answer{main, MSG_QUIT_ANSWER, 0, 0};
      showMsgBox(7, &answer, 0, BoxType::kYesNo);
      return;
    }
  }
}

void CFlightWnd::OnGameEvent(int code) {
  if (code < 122 || code > 136) return;
  const bool net = networked();
  const bool netMission = gameSettings().missionId == kNetworkMission && net;
  switch (code) {
    case 122:
      // Each event 122 undoes just one thing, in the order pause, menu, flight. With the menu
      // open, the first closes it and a second one leaves the flight or, in the network mission,
      // asks before leaving.
      if (flightPaused) {
        resume();
      } else if (inFlightMenu().isOpen()) {
        closeOverlayMenu();
      } else if (netMission) {
        const bool host = mainWindowPtr && mainWindowPtr->link().hosting();
        if (host) {
          MsgBoxNotify answer{mainWindowPtr->handle(), MSG_END_FLIGHT_ANSWER, 3, 0};
          showMsgBox(8, &answer, 3, BoxType::kYesNo);
        } else {
          MsgBoxNotify answer{mainWindowPtr ? mainWindowPtr->handle() : 0, MSG_LEAVE_ANSWER, 0, 0};
          showMsgBox(11, &answer, 1, BoxType::kYesNo);
        }
      } else {
        exitState = 1;
        destroy(1);
      }
      return;
    case 127:
      if (netMission) {
        // The simulation is not frozen for this question, so running force effects are stopped
        // here. The answer comes back to this window: yes revives the player, no leaves through
        // onFlightBoxAnswer.
        if (inputMngrPtr) inputMngrPtr->StopAllEffects();
        MsgBoxNotify answer{handle(), MSG_FLIGHT_BOX_ANSWER, 0, 0};
        showMsgBox(12, &answer, 3, BoxType::kYesNo);
      } else {
        exitState = 1;
        destroy(1);
      }
      return;
    case 132:
      // Pausing freezes the simulation, so it is refused in a network session. It is also refused
      // while a box or menu is up, which keeps the pause's freeze from overlapping the menu's.
      if (net || msgBoxHolder().isShowing() || inFlightMenu().isOpen()) return;
      if (flightPaused) resume();
      else pause();
      return;
    case 133:
      if (net || flightPaused) return;
      if (inFlightMenu().isOpen()) closeOverlayMenu();
      else openOverlayMenu();
      return;
    case 136: saveScreenshot(); return;
    default: return;
  }
}

// These boxes answer to this window, where MSG_LEAVE_ANSWER is passed on as a yes whatever was
// pressed. The client's yes/no question in OnGameEvent therefore goes straight to the main window,
// so that a no stays a no.
void CFlightWnd::onNetworkEvent(int code, int) {
  MsgBoxNotify answer{handle(), MSG_LEAVE_ANSWER, 0, 0};
  switch (code) {
    case 31: showMsgBox(16, &answer, 0, BoxType::kOk); return;
    case 42: showMsgBox(15, &answer, 0, BoxType::kOk); return;
    case 45: showMsgBox(17, &answer, 0, BoxType::kOk); return;
    case 46:
      if (mainWindowPtr) msgBoxHolder().dismissForMode(mainWindowPtr->getMessageBoxMode(false));
      return;
    default: return;
  }
}

bool CFlightWnd::saveScreenshot() {
  kov::platform::Surface* surface = nullptr;
  // In full screen the primary surface holds the picture on display; in a window it would hold the
  // rest of the desktop too, so the back surface is taken.
  if (direct2DMngPtr) surface = direct2DMngPtr->fullScreen() ? direct2DMngPtr->primarySurface() : direct2DMngPtr->backSurface();
  if (!surface || surface->isLost() || surface->locked()) {
    kov::platform::traceMessage("CFlightWnd::saveScreenshot() -- can't get the surface's device context");
    return false;
  }
  // Numbers go on from the first one unused in the folder, so no earlier picture is lost.
  if (kov::platform::saveScreenshot(*surface, "KovJets").empty()) {
    kov::platform::traceMessage("CFlightWnd::saveScreenshot() -- can't write the screenshot");
    return false;
  }
  return true;
}

bool CFlightWnd::isPointInCockpitView(short x, short y) const {
  return _cockpit && _cockpitState && _cockpit->hitHud(x, y);
}

bool CFlightWnd::isPointInOutsideView(short x, short y) const {
  return _cockpit && _cockpitState && _cockpit->hitView(x, y);
}

// The result is reset before the renderer is asked, so without a renderer the caller reads a
// default point and not old data.
void CFlightWnd::getCockpitPoint(CockpitPoint* out) const {
  if (!out) return;
  *out = CockpitPoint{};
  if (_cockpit) _cockpit->mouseTarget(*out);
}

void CFlightWnd::getPanelPoint(CockpitPoint* out) const {
  if (!out) return;
  *out = CockpitPoint{};
  if (_cockpit) _cockpit->hudCentre(*out);
}

// Needs neither an open window nor a loaded aircraft. A null type pointer gives false before it is
// read.
bool CFlightWnd::getCockpitInfo(CockpitInfo* info, const int* cockpitType) {
  return cockpitType && CockpitRender::getCockpitInfo(info, *cockpitType);
}

// An answer that is neither yes nor no changes nothing. For no, exitState is set before the
// message because sendMessage runs the main window's handler before it returns, and the window is
// not closed here but left to that handler.
void CFlightWnd::onFlightBoxAnswer(int answer) {
  if (answer == BoxAnswer::kYes) {
    if (playerAircraftPtr && playerAircraftPtr->status()) playerAircraftPtr->status()->revivePlayer();
    return;
  }
  if (answer != BoxAnswer::kNo) return;
  exitState = 3;
  if (!mainWindowPtr) return;
  // The host ends the flight for everyone, a client leaves the game.
  if (mainWindowPtr->link().hosting()) mainWindowPtr->sendMessage(MSG_END_FLIGHT_ANSWER, 3, BoxAnswer::kYes);
  else mainWindowPtr->sendMessage(MSG_LEAVE_ANSWER, 0, BoxAnswer::kYes);
}
