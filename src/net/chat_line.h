// CChatInputEdit, the in-flight chat line: a one-line child window above the top edge of
// the main window (outside the picture until a chat is opened).
#pragma once

#include <string>

#include "platform/window.h"

class CChatInputEdit : public kov::platform::Window {
 public:
  CChatInputEdit() = default;
  ~CChatInputEdit() override { destroy(); }

  bool createWindow(kov::platform::Window* parent, const kov::platform::Rect& rect, int controlId);
  // Starts a chat line in mode 0..3 (others are refused).
  void open(int mode);
  void close();
  void onActivateApp(bool active) { _appActive = active; }
  // Keeps the keyboard focus while a chat line is open.
  void keepFocus();

  bool isOpen() const { return _open; }
  int mode() const { return _mode; }
  const std::string& text() const { return _text; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  bool _open = false;
  bool _appActive = true;
  int _mode = 0;
  std::string _text;
};
