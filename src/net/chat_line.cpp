#include "net/chat_line.h"

namespace plat = kov::platform;

namespace {
constexpr std::size_t kMaxChatText = 127;
}

bool CChatInputEdit::createWindow(plat::Window* parent, const plat::Rect& rect, int controlId) {
  return create("Edit", "", plat::WS_CHILD | plat::WS_VISIBLE, rect, parent, controlId);
}

void CChatInputEdit::open(int mode) {
  if (mode < 0 || mode > 3) return;
  open_ = true;
  mode_ = mode;
  text_.clear();
}

void CChatInputEdit::close() {
  open_ = false;
  text_.clear();
}

void CChatInputEdit::keepFocus() {
  if (open_ && appActive_ && exists() && plat::windowSystem().focus() != handle()) setFocus();
}

plat::LRESULT CChatInputEdit::windowProc(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (message == plat::WM_CHAR && open_) {
    const auto c = static_cast<unsigned char>(wParam);
    if (c == '\b') {
      if (!text_.empty()) text_.pop_back();
    } else if (c == 27) {
      close();
    } else if (c >= 32 && text_.size() < kMaxChatText) {
      text_.push_back(static_cast<char>(c));
    }
    return 0;
  }
  return defWindowProc(message, wParam, lParam);
}
