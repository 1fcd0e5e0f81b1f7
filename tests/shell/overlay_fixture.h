// A started program with the flight window open over the menu, for the tests of the pause,
// the overlay menu and the message boxes.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_wnd.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/app_loop.h"
#include "platform/bmp.h"
#include "platform/window.h"
#include "shell/flight_wnd.h"
#include "shell/in_flight_menu.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "shell/overlay_style.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"
#include "shell_fixture.h"

namespace shelltest {

// A window that keeps every message it gets.
class RecordingWindow final : public kov::platform::Window {
 public:
  struct Got {
    unsigned message;
    kov::platform::WPARAM wParam;
    kov::platform::LPARAM lParam;
    bool operator==(const Got&) const = default;
  };
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override {
    // Messages below WM_USER, such as those sent while the window is created, are not stored. The
    // callback still gets them, and for a stored message it runs after the push, so it can already
    // find it in got.
    if (message >= kov::platform::WM_USER) got.push_back({message, wParam, lParam});
    if (onMessage) onMessage(message);
    return 0;
  }
  std::vector<Got> got;
  std::function<void(unsigned)> onMessage;
};

class OverlayTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Has to follow the base SetUp, which empties the test's folder, and precede InitInstance, so
    // that the table is on disk when the application starts.
    write("Menu/Txt/msgs.trx", messageTable());
    app = std::make_unique<CKOVApp>(options());
    ASSERT_TRUE(app->InitInstance());
    main = app->mainFrame();
    flight = renderWndPtr;
    ASSERT_TRUE(target.create("RecordingWindow", "", 0, {0, 0, 10, 10}, nullptr));
    // The noted cursor lives outside the fixture, so it is moved off the picture; a position left
    // by an earlier test could otherwise highlight a menu item.
    overlay::noteCursor(-1, -1);
  }
  // Runs even when an ASSERT ended SetUp early, hence the null checks on flight. Box, pause and
  // flight window go while the application still exists, and the application goes before the base
  // TearDown takes away its display, clock and folder.
  void TearDown() override {
    msgBoxHolder().reset();
    if (isFlightPaused() && flight) flight->resume();
    if (flight && flight->exists()) {
      flight->exitState = 8;
      flight->destroy(0);
    }
    target.destroy();
    app.reset();
    ShellTest::TearDown();
  }
  // Lines 0..56 "line N", with the labels the boxes and the overlay menu use.
  static std::string messageTable() {
    std::vector<std::string> lines;
    for (int i = 0; i < 57; ++i) lines.push_back("line " + std::to_string(i));
    lines[0] = "Yes", lines[1] = "No", lines[2] = "OK", lines[3] = "Cancel";
    lines[4] = "Debrief", lines[5] = "Fly", lines[6] = "Exit";
    lines[7] = "Quit the game?";
    lines[18] = "Resume", lines[19] = "End flight", lines[20] = "Replay mission";
    lines[21] = "New mission", lines[22] = "Preferences", lines[24] = "Quit";
    lines[25] = "A notice far too long for one line across the screen, which the box over the flight "
                "has to break into several lines so that it still fits between the edges of the picture.";
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
  }
  void openFlight() {
    ASSERT_TRUE(flight->create(main));
    // Drops what start-up and opening logged, so that a test sees only the events it causes
    // afterwards.
    log.clear();
  }
  // Raw input into window messages, all dispatched.
  void pump() {
    // Injected input waits on the display until this call; the loop then dispatches until the
    // queue is empty, including messages posted by the handlers themselves.
    kov::platform::translateDisplayEvents(&display, main->handle());
    kov::platform::Message m;
    while (kov::platform::windowSystem().peekMessage(&m)) kov::platform::windowSystem().dispatchMessage(m);
  }
  void key(int virtualKey) {
    kov::platform::InputEvent e;
    e.type = kov::platform::InputEventType::KeyDown;
    e.virtualKey = virtualKey;
    display.injectEvent(e);
  }
  // A click of the left button at a point of the main window's client area.
  void click(int x, int y) {
    kov::platform::InputEvent e;
    e.type = kov::platform::InputEventType::MouseMove;
    e.x = x, e.y = y;
    // One event object is injected three times, so press and release keep the x and y of the move.
    // No window hears of the click before pump runs.
    display.injectEvent(e);
    e.type = kov::platform::InputEventType::MouseButtonDown;
    e.button = 1;
    display.injectEvent(e);
    e.type = kov::platform::InputEventType::MouseButtonUp;
    display.injectEvent(e);
  }
  MsgBoxNotify to(unsigned message, kov::platform::WPARAM param = 0) { return {target.handle(), message, param, 0}; }
  kov::platform::Surface& back() { return *direct2DMngPtr->backSurface(); }
  std::uint32_t packed(kov::platform::Rgb c) { return kov::platform::packColor(back().format(), c.r, c.g, c.b); }
  // Keeps a picture of the frame when KOV_SHELL_FRAMES names a folder.
  void keepFrame(const std::string& name) {
    if (const char* folder = std::getenv("KOV_SHELL_FRAMES"))
      kov::platform::writeBmp((std::filesystem::path(folder) / name).string(), kov::platform::surfaceToBmp(back()));
  }

  std::unique_ptr<CKOVApp> app;
  // Neither this nor flight owns its window object.
  CMainWindow* main = nullptr;
  CFlightWnd* flight = nullptr;
  RecordingWindow target;
};

}  // namespace shelltest
