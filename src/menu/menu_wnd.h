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
  int getState() const { return _state; }
  void onNetworkEvent(int code, int value);
  void leaveMultiplayer();

  bool isOpen() const { return _open; }
  int pendingState = -1;
  // The current screen object (none in this build).
  void* currentScreen = nullptr;

  long framesDrawn() const { return _framesDrawn; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void drawScreen(kov::platform::Surface& back);

  Direct2DMng* _display = nullptr;
  std::string _menuRoot;
  kov::platform::Window* _mainWindow = nullptr;
  int _state = 0;
  bool _open = false;
  bool _dirty = true;
  long _framesDrawn = 0;
  std::unique_ptr<kov::platform::Surface> _background;
  std::shared_ptr<kov::platform::Font> _titleFont;
  std::shared_ptr<kov::platform::Font> _textFont;
};
