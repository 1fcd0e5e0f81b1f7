/*
 * Collects the characters typed while a chat line is open; open and close both empty the text, so
 * it has to be read before the line is closed.
 */
#include "net/chat_line.h"

namespace {
constexpr std::size_t kMaxChatText = 127;
}

bool CChatInputEdit::createWindow(kov::platform::Window* parent, const kov::platform::Rect& rect, int controlId) {
  return create("Edit", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, rect, parent, controlId);
}

void CChatInputEdit::open(int mode) {
  if (mode < 0 || mode > 3) return;
  _open = true;
  _mode = mode;
  _text.clear();
}

void CChatInputEdit::close() {
  _open = false;
  _text.clear();
}

void CChatInputEdit::keepFocus() {
  if (_open && _appActive && exists() && kov::platform::windowSystem().focus() != handle()) setFocus();
}

kov::platform::LRESULT CChatInputEdit::windowProc(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) {
  if (message == kov::platform::WM_CHAR && _open) {
    const auto c = static_cast<unsigned char>(wParam);
    if (c == '\b') {
      if (!_text.empty()) _text.pop_back();
    } else if (c == 27) {
      // Escape (27) drops what was typed, as close empties the text.
      close();
    } else if (c >= 32 && _text.size() < kMaxChatText) {
      _text.push_back(static_cast<char>(c));
    }
    // An open line swallows even the characters that change nothing, such as Enter (13) or a
    // letter after the 127th.
    return 0;
  }
  return defWindowProc(message, wParam, lParam);
}
