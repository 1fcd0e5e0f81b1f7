// CMenuWnd, the front end's window and its numbered menu states. This build shows one
// screen for every state: the menu background with the program's title and the state, and
// ends its state with an exit state through message 1345 to the main window.
#pragma once

#include <memory>
#include <string>

#include "platform/font.h"
#include "platform/surface.h"
#include "platform/window.h"

class Direct2DMng;

class CMenuWnd : public kov::platform::Window {
 public:
  explicit CMenuWnd(int flags = 0);
  ~CMenuWnd() override;

  // Where the screens are drawn and the menu data root their files lie under.
  void setDisplay(Direct2DMng* display, std::string menuRoot);

  // Creates the window over the main window's client area and enters the state.
  bool createWindow(int state, kov::platform::Window* mainWindow);
  // Switches to another state.
  void create(int state);
  // Ends a menu pause and closes the window.
  void close();
  // Draws the current screen when it changed and presents it.
  void onIdle();
  int getState() const { return state_; }
  void onNetworkEvent(int code, int value);
  void leaveMultiplayer();

  bool isOpen() const { return open_; }
  int pendingState = -1;
  // The current screen object (none in this build).
  void* currentScreen = nullptr;

  long framesDrawn() const { return framesDrawn_; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void drawScreen(kov::platform::Surface& back);

  Direct2DMng* display_ = nullptr;
  std::string menuRoot_;
  kov::platform::Window* mainWindow_ = nullptr;
  int state_ = 0;
  bool open_ = false;
  bool dirty_ = true;
  long framesDrawn_ = 0;
  std::unique_ptr<kov::platform::Surface> background_;
  std::shared_ptr<kov::platform::Font> titleFont_;
  std::shared_ptr<kov::platform::Font> textFont_;
};
