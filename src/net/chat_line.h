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
  void onActivateApp(bool active) { appActive_ = active; }
  // Keeps the keyboard focus while a chat line is open.
  void keepFocus();

  bool isOpen() const { return open_; }
  int mode() const { return mode_; }
  const std::string& text() const { return text_; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  bool open_ = false;
  bool appActive_ = true;
  int mode_ = 0;
  std::string text_;
};
