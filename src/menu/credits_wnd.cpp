#include "menu/credits_wnd.h"

#include <fstream>

#include "objects/direct2d/direct2d_mng.h"
#include "platform/app_loop.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/time.h"

namespace plat = kov::platform;

CCreditsWnd::CCreditsWnd(plat::Window* mainWindow, std::string textPath, int maxLines, std::string bitmapPrefix,
                         Direct2DMng* display)
    : mainWindow_(mainWindow), display_(display), bitmapPrefix_(std::move(bitmapPrefix)) {
  std::ifstream in(textPath, std::ios::binary);
  std::string line;
  while (in && static_cast<int>(lines_.size()) < maxLines && std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines_.push_back(line);
  }
}

CCreditsWnd::~CCreditsWnd() { destroy(); }

bool CCreditsWnd::run(int, int, int, int pageMs, int) {
  if (lines_.empty() || !mainWindow_ || !mainWindow_->exists()) return false;
  if (!create("KOVCredits", "", plat::WS_CHILD | plat::WS_VISIBLE, mainWindow_->clientRect(), mainWindow_))
    return false;
  setFocus();
  draw();
  stopped_ = false;
  const std::uint32_t start = plat::timeGetTime();
  plat::runModalLoop(
      [&] { return stopped_ || !exists() || plat::timeGetTime() - start >= static_cast<std::uint32_t>(pageMs); },
      mainWindow_->handle());
  destroy();
  return true;
}

void CCreditsWnd::draw() {
  Direct2DMng* display = display_;
  if (!display || !display->backSurface()) return;
  plat::Surface& back = *display->backSurface();
  back.fill(nullptr, plat::packColor(back.format(), 0, 0, 0));
  plat::DeviceContext dc(back);
  dc.selectFont(plat::Font::create("Arial", -18, 400));
  dc.setBkMode(plat::BackgroundMode::Transparent);
  dc.setTextColor({230, 230, 230});
  dc.setTextAlign(plat::TA_CENTER | plat::TA_TOP);
  const int lineHeight = 24;
  int y = (back.height() - static_cast<int>(lines_.size()) * lineHeight) / 2;
  for (const std::string& line : lines_) {
    dc.textOut(back.width() / 2, y, line);
    y += lineHeight;
  }
  display->present(0);
}

plat::LRESULT CCreditsWnd::windowProc(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (message) {
    case plat::WM_KEYDOWN:
    case plat::WM_LBUTTONDOWN:
      stopped_ = true;
      return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
