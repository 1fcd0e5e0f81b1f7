// CCreditsWnd, the closing credits: a window over the main window that shows the lines of
// the credits text and runs its own message loop (without the idle pass) until the
// credits end or a key or click stops them. This build shows the text as one page.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

class Direct2DMng;

class CCreditsWnd : public kov::platform::Window {
 public:
  // textPath: the credits text; at most maxLines lines are read. bitmapPrefix: the
  // credits pictures (not shown in this build). display: where the credits are drawn.
  CCreditsWnd(kov::platform::Window* mainWindow, std::string textPath, int maxLines, std::string bitmapPrefix,
              Direct2DMng* display);
  ~CCreditsWnd() override;

  // Shows the credits until a key or click, or until pageMs have passed; returns at once
  // (with false) when there is no credits text. The other words are kept for the paged
  // credits of the front end.
  bool run(int first, int lineStep, int linesPerPage, int pageMs, int flags);

  const std::vector<std::string>& lines() const { return _lines; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void draw();

  kov::platform::Window* _mainWindow;
  Direct2DMng* _display;
  std::string _bitmapPrefix;
  std::vector<std::string> _lines;
  bool _stopped = false;
};
