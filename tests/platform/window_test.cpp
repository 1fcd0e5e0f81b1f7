/*
 * Checks the window system through windows that log what they receive, so that most tests compare
 * one list of strings with the expected order of messages. Sent messages run at once inside the
 * call, while posted ones wait until a loop peeks and dispatches them. Windows form a tree that
 * broadcasts, destruction and hit tests follow. The window system is shared by the process, so the
 * fixture resets it around each test, and the timer and idle tests put a manual clock in place of
 * the real one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_loop.h"
#include "platform/display.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {
using kov::platform::LPARAM;
using kov::platform::LRESULT;
using kov::platform::WPARAM;

// A window that writes every message it receives into a shared log.
class LogWindow : public kov::platform::Window {
 public:
  // The log is not owned and must outlive the window, because destruction writes to it too.
  LogWindow(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
  // Done here and not left to the base class: while this destructor runs, windowProc still
  // resolves to this class and its members are alive, so the last messages are logged. It may
  // follow an earlier destroy().
  ~LogWindow() override { destroy(); }
  // An entry is the name, a colon and the message number, followed by a slash and wParam when that
  // is not zero: "main:1330/1". lParam is not logged.
  LRESULT windowProc(unsigned msg, WPARAM w, LPARAM l) override {
    std::string entry = _name;
    entry += ':';
    entry += std::to_string(msg);
    if (w) {
      entry += '/';
      entry += std::to_string(w);
    }
    // Logged before the handler runs, so an outer message stands ahead of those its handler sends.
    _log->push_back(entry);
    if (onMessage) {
      LRESULT r = 0;
      if (onMessage(msg, w, l, &r)) return r;
    }
    return defWindowProc(msg, w, l);
  }
  // Optional hook. Returning true ends the handling with the result it stored; returning false
  // passes the message on to the default handling.
  std::function<bool(unsigned, WPARAM, LPARAM, LRESULT*)> onMessage;

 private:
  std::string _name;
  std::vector<std::string>* _log;
};

// The log belongs to the fixture, so it outlives the windows that a test body declares as locals.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { kov::platform::windowSystem().reset(); }
  void TearDown() override { kov::platform::windowSystem().reset(); }
  std::vector<std::string> log;
};

constexpr kov::platform::Rect kRect{0, 0, 640, 480};

TEST_F(WindowTest, SendIsSynchronousAndReentrant) {
  LogWindow main("main", &log);
  ASSERT_TRUE(main.create("KOV", "KOVJets", kov::platform::WS_POPUP | kov::platform::WS_VISIBLE, kRect, nullptr));
  int depth = 0;
  main.onMessage = [&](unsigned msg, WPARAM w, LPARAM, LRESULT* r) {
    if (msg != 1330) return false;
    // A handler that sends again: the inner send completes before the outer one returns.
    if (w == 1) {
      ++depth;
      // Sends 2, not 1, so the recursion stops after one level.
      main.sendMessage(1330, 2, 0);
      log.push_back("after inner");
    }
    *r = static_cast<LRESULT>(w * 10);
    return true;
  };
  // Drops what creating the window logged, so that the comparison sees just the messages under
  // test.
  log.clear();
  // The outer result is 1 * 10; the inner call's 20 must not replace it.
  EXPECT_EQ(main.sendMessage(1330, 1, 0), 10);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"main:1330/1", "main:1330/2", "after inner"}));
}

TEST_F(WindowTest, BroadcastReachesWindowThenDescendantsInCreationOrder) {
  LogWindow main("main", &log), a("a", &log), owned("owned", &log), a1("a1", &log), b("b", &log), other("other", &log);
  ASSERT_TRUE(main.create("", "main", kov::platform::WS_POPUP, kRect, nullptr));
  ASSERT_TRUE(a.create("", "a", kov::platform::WS_CHILD, kRect, &main));
  ASSERT_TRUE(owned.create("", "owned", kov::platform::WS_POPUP, kRect, &main));
  ASSERT_TRUE(a1.create("", "a1", kov::platform::WS_CHILD, kRect, &a));
  ASSERT_TRUE(other.create("", "other", kov::platform::WS_POPUP, kRect, nullptr));
  // Created last on purpose. The order below is that of creation and not a walk down the tree,
  // which would put a1 right after a. The window named other has no parent and gets nothing.
  ASSERT_TRUE(b.create("", "b", kov::platform::WS_CHILD, kRect, &main));
  log.clear();
  kov::platform::windowSystem().broadcast(main.handle(), 1500, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"main:1500", "a:1500", "owned:1500", "a1:1500", "b:1500"}));

  // Destroy: WM_DESTROY to the window first, then its descendants; all are gone after.
  log.clear();
  a.destroy();
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "a1:2"}));
  EXPECT_FALSE(a1.exists());
  EXPECT_TRUE(b.exists());
  // Posting to a handle that no window has is refused.
  EXPECT_FALSE(kov::platform::WindowSystem::instance().postMessage(a1.handle() + 1000, 1, 0, 0));
}

TEST_F(WindowTest, PostedMessagesRunInOrderAndDroppedForGoneWindows) {
  LogWindow main("main", &log);
  // On the heap, so that it can be destroyed while its message is still queued.
  auto child = std::make_unique<LogWindow>("child", &log);
  ASSERT_TRUE(main.create("", "main", kov::platform::WS_POPUP, kRect, nullptr));
  ASSERT_TRUE(child->create("", "child", kov::platform::WS_CHILD, kRect, &main));
  // Kept aside, because the window object is gone by the time the queue is read.
  const auto childHandle = child->handle();
  main.postMessage(1400, 1);
  kov::platform::postMessage(childHandle, 1400, 2);
  main.postMessage(1400, 3);
  child.reset();  // its posted message must not reach freed memory
  // Also removes what the child logged while it was being destroyed.
  log.clear();
  kov::platform::Message m;
  while (kov::platform::windowSystem().peekMessage(&m)) kov::platform::windowSystem().dispatchMessage(m);
  EXPECT_EQ(log, (std::vector<std::string>{"main:1400/1", "main:1400/3"}));
}

TEST_F(WindowTest, FocusActivateEnableShowAndClose) {
  LogWindow main("main", &log), a("a", &log), b("b", &log);
  ASSERT_TRUE(main.create("KOV", "KOVJets", kov::platform::WS_POPUP, kRect, nullptr));
  ASSERT_TRUE(a.create("", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, {0, 0, 100, 100}, &main));
  ASSERT_TRUE(b.create("", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, {50, 50, 200, 200}, &main));
  log.clear();
  a.setFocus();
  // Returns the window that had the focus. The loser is told first, with the gainer's handle, then
  // the gainer with the loser's; the very first focus has no loser, so its entry carries no
  // handle.
  EXPECT_EQ(b.setFocus(), a.handle());
  kov::platform::windowSystem().activate(main.handle(), kov::platform::WA_ACTIVE);
  b.enable(false);
  a.show(false);
  EXPECT_EQ(log, (std::vector<std::string>{"a:7", "a:8/" + std::to_string(b.handle()),
                                           "b:7/" + std::to_string(a.handle()), "main:6/1", "b:10", "a:24"}));
  // Mouse hit test skips hidden and disabled children.
  int x = 60, y = 60;
  EXPECT_EQ(kov::platform::windowSystem().windowAt(main.handle(), &x, &y), main.handle());
  b.enable(true);
  // Set again because the coordinates are in-out parameters.
  x = 60, y = 60;
  EXPECT_EQ(kov::platform::windowSystem().windowAt(main.handle(), &x, &y), b.handle());
  // The point is now relative to the window found: 60 minus b's left edge of 50.
  EXPECT_EQ(x, 10);
  // Both strings must match for a window to be found.
  EXPECT_EQ(kov::platform::windowSystem().findWindow("KOV", "KOVJets"), &main);
  EXPECT_EQ(kov::platform::windowSystem().findWindow("Other", "KOVJets"), nullptr);
  // The default WM_CLOSE destroys.
  main.sendMessage(kov::platform::WM_CLOSE);
  EXPECT_FALSE(main.exists());
  // Closing the parent takes its children with it.
  EXPECT_FALSE(b.exists());
}

TEST_F(WindowTest, TimersFireByIdOnTheInjectedClock) {
  // In microseconds, so the clock starts at one second. It is declared before the window and so
  // outlives it.
  kov::platform::ManualTimeSource clock(1000000);
  kov::platform::ScopedTimeSource scoped(clock);
  LogWindow main("main", &log);
  ASSERT_TRUE(main.create("", "", kov::platform::WS_POPUP, kRect, nullptr));
  ASSERT_TRUE(kov::platform::windowSystem().setTimer(main.handle(), 7, 100));
  kov::platform::Message m;
  EXPECT_FALSE(kov::platform::windowSystem().peekMessage(&m));
  clock.advanceMilliseconds(100);
  ASSERT_TRUE(kov::platform::windowSystem().peekMessage(&m));
  EXPECT_EQ(m.message, kov::platform::WM_TIMER);
  EXPECT_EQ(m.wParam, 7u);
  // The timer has fired for this interval and is not due again until the clock moves on.
  EXPECT_FALSE(kov::platform::windowSystem().peekMessage(&m));
  EXPECT_TRUE(kov::platform::windowSystem().killTimer(main.handle(), 7));
  // Five more intervals pass, and a timer that has been removed produces nothing.
  clock.advanceMilliseconds(500);
  EXPECT_FALSE(kov::platform::windowSystem().peekMessage(&m));
}

TEST_F(WindowTest, IdleRunsOnlyWhileTheQueueIsEmptyAndNotInModalLoops) {
  kov::platform::ManualTimeSource clock;
  kov::platform::ScopedTimeSource scoped(clock);
  LogWindow main("main", &log);
  ASSERT_TRUE(main.create("", "", kov::platform::WS_POPUP, kRect, nullptr));
  log.clear();
  int idlePasses = 0;
  bool modalDone = false;
  main.onMessage = [&](unsigned msg, WPARAM w, LPARAM, LRESULT*) {
    if (msg == 1500 && w == 1) {
      // A modal loop: messages flow, the idle routine does not run.
      const int before = idlePasses;
      // Both are posted before the modal loop starts. Message 3 sets the flag that ends it;
      // without that message the loop's condition would stay false.
      main.postMessage(1500, 2);
      main.postMessage(1500, 3);
      kov::platform::runModalLoop([&] { return modalDone; }, main.handle());
      log.push_back(idlePasses == before ? "no idle in modal" : "idle in modal");
      return true;
    }
    if (msg == 1500 && w == 3) modalDone = true;
    return false;
  };
  const int code = kov::platform::runMessageLoop(
      [&](long count) {
        log.push_back("idle " + std::to_string(count));
        ++idlePasses;
        // The second pass posts message 1, whose handler runs the modal loop. The count passed to
        // the idle routine then restarts at 0, while idlePasses goes on to 3 and 4, and the fourth
        // pass quits with code 5.
        if (idlePasses == 2) main.postMessage(1500, 1);
        if (idlePasses == 4) kov::platform::postQuitMessage(5);
        return true;
      },
      main.handle());
  EXPECT_EQ(code, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"idle 0", "idle 1", "main:1500/1", "main:1500/2", "main:1500/3",
                                           "no idle in modal", "idle 0", "idle 1"}));
}

TEST_F(WindowTest, DisplayEventsBecomeMessages) {
  kov::platform::HeadlessDisplay display;
  LogWindow main("main", &log), edit("edit", &log);
  ASSERT_TRUE(main.create("", "", kov::platform::WS_POPUP | kov::platform::WS_VISIBLE, kRect, nullptr));
  ASSERT_TRUE(edit.create("", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, {0, 400, 640, 480}, &main));
  kov::platform::InputEvent close;
  close.type = kov::platform::InputEventType::CloseRequested;
  kov::platform::InputEvent key;
  key.type = kov::platform::InputEventType::KeyDown;
  key.virtualKey = kov::platform::kVkEscape;
  kov::platform::InputEvent click;
  click.type = kov::platform::InputEventType::MouseButtonDown;
  click.button = 1;
  click.x = 10;
  click.y = 410;
  display.injectEvent(key);
  display.injectEvent(click);
  display.injectEvent(close);
  // The focus is set after the key was injected: the target is chosen when events are translated,
  // not when they arrive.
  edit.setFocus();
  log.clear();
  // Turns the waiting input into window messages, which the loop below dispatches. The click at
  // (10, 410) lies in edit, whose area starts at y 400.
  kov::platform::translateDisplayEvents(&display, main.handle());
  kov::platform::Message m;
  while (kov::platform::windowSystem().peekMessage(&m)) kov::platform::windowSystem().dispatchMessage(m);
  // Key to the focus window, click to the child under the pointer, close to the main
  // window (whose default handling destroys it and its child).
  EXPECT_EQ(log, (std::vector<std::string>{"edit:256/27", "edit:513", "main:16", "main:2", "edit:2"}));
  EXPECT_FALSE(main.exists());
}

}  // namespace
