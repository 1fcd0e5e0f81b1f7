#include "menu/credits_wnd.h"

#include <fstream>

#include "objects/direct2d/direct2d_mng.h"
#include "platform/app_loop.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/time.h"

CCreditsWnd::CCreditsWnd(kov::platform::Window* mainWindow, std::string textPath, int maxLines, std::string bitmapPrefix,
                         Direct2DMng* display)
    : _mainWindow(mainWindow), _display(display), _bitmapPrefix(std::move(bitmapPrefix)) {
  std::ifstream in(textPath, std::ios::binary);
  std::string line;
  while (in && static_cast<int>(_lines.size()) < maxLines && std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    _lines.push_back(line);
  }
}

CCreditsWnd::~CCreditsWnd() { destroy(); }

bool CCreditsWnd::run(int, int, int, int pageMs, int) {
  if (_lines.empty() || !_mainWindow || !_mainWindow->exists()) return false;
  if (!create("KOVCredits", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, _mainWindow->clientRect(), _mainWindow))
    return false;
  setFocus();
  draw();
  _stopped = false;
  const std::uint32_t start = kov::platform::timeGetTime();
  kov::platform::runModalLoop(
      [&] { return _stopped || !exists() || kov::platform::timeGetTime() - start >= static_cast<std::uint32_t>(pageMs); },
      _mainWindow->handle());
  destroy();
  return true;
}

void CCreditsWnd::draw() {
  Direct2DMng* display = _display;
  if (!display || !display->backSurface()) return;
  kov::platform::Surface& back = *display->backSurface();
  back.fill(nullptr, kov::platform::packColor(back.format(), 0, 0, 0));
  kov::platform::DeviceContext dc(back);
  dc.selectFont(kov::platform::Font::create("Arial", -18, 400));
  dc.setBkMode(kov::platform::BackgroundMode::Transparent);
  dc.setTextColor({230, 230, 230});
  dc.setTextAlign(kov::platform::TA_CENTER | kov::platform::TA_TOP);
  const int lineHeight = 24;
  int y = (back.height() - static_cast<int>(_lines.size()) * lineHeight) / 2;
  for (const std::string& line : _lines) {
    dc.textOut(back.width() / 2, y, line);
    y += lineHeight;
  }
  display->present(0);
}

kov::platform::LRESULT CCreditsWnd::windowProc(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) {
  switch (message) {
    case kov::platform::WM_KEYDOWN:
    case kov::platform::WM_LBUTTONDOWN:
      _stopped = true;
      return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
