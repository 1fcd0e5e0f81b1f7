/*
 * Keeps a line of typed text, or several, as a picture that is redrawn only when the text changes.
 * A key goes through tryEdit to setText, which checks length and line breaks, stores the string
 * and has render redraw _surface; paint copies that picture and adds the caret. Checking, drawing,
 * caret placing and hit testing all use breakLines, so they agree on where a line starts. create
 * must run first, since it fills the origins and widths these steps index.
 */
#include "menu/skin_edit.h"

#include <algorithm>
#include <cctype>

#include "platform/display.h"

namespace ws = kov::platform;

CSkinEdit::~CSkinEdit() { destroy(); }

int CSkinEdit::create(ws::Window* parent, int x, int y, Picture background, std::shared_ptr<ws::Font> font,
                      int maxLength, const char* text, int lineCount, const Origin* origins, const int* widths) {
  if (exists() || !background) return 0;
  _background = std::move(background);
  _font = std::move(font);
  _maxLength = maxLength;
  _lineCount = std::max(1, lineCount);
  // The origin's y is the bottom of the text, so the default puts the single line on the
  // background's lower edge.
  _origins.assign(static_cast<std::size_t>(_lineCount), Origin{0, _background->height()});
  _widths.assign(static_cast<std::size_t>(_lineCount), _background->width());
  for (int i = 0; i < _lineCount; ++i) {
    if (origins) _origins[static_cast<std::size_t>(i)] = origins[i];
    if (widths) _widths[static_cast<std::size_t>(i)] = widths[i];
  }
  _surface = copyPicture(_background);
  _caretPicture = loadMenuPicture("Bmp\\Misc\\LoginCaret.bmp");
  if (!createChild(parent, {x, y, x + _background->width(), y + _background->height()}, 0, "KovSkinEdit")) return 0;
  // A null text brings back what WM_DESTROY kept, so a field created again shows its former
  // content.
  const std::string shown = text ? std::string(text) : _keptText;
  const bool wasEditable = _editable;
  // The starting text is shown even when it is longer than an editable field holds.
  _editable = false;
  setText(shown);
  _editable = wasEditable;
  return 1;
}

void CSkinEdit::destroy() {
  if (exists()) Window::destroy();
}

int CSkinEdit::textWidth(std::string_view text) const { return _font ? _font->textWidth(text) : 0; }

bool CSkinEdit::breakLines(const std::string& text, std::vector<std::size_t>* starts) const {
  starts->assign(1, 0);
  std::size_t line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t start = (*starts)[line];
    // i > start lets a line keep one character wider than itself; otherwise the break would leave
    // an empty line behind.
    if (textWidth(std::string_view(text).substr(start, i - start + 1)) > _widths[line] && i > start) {
      if (line + 1 >= static_cast<std::size_t>(_lineCount)) return false;
      ++line;
      starts->push_back(i);
    }
  }
  return true;
}

// Returns 0 and leaves the text alone when it is refused. The length limit binds every field, the
// line limit only an editable one; elsewhere render cuts the overflow.
int CSkinEdit::setText(const std::string& text) {
  if (_maxLength >= 0 && text.size() > static_cast<std::size_t>(_maxLength)) return 0;
  std::vector<std::size_t> starts;
  if (!breakLines(text, &starts) && _editable) return 0;
  _text = text;
  _caret = std::min(_caret, static_cast<int>(_text.size()));
  render();
  return 1;
}

void CSkinEdit::render() {
  if (!_surface || !_background) return;
  // Starting again from the background wipes the previous text, as the new one is drawn
  // transparently.
  copyPicture(*_surface, 0, 0, *_background);
  if (!_font) return;
  std::vector<std::size_t> starts;
  breakLines(_text, &starts);
  ws::DeviceContext dc(*_surface);
  dc.selectFont(_font);
  dc.setBkMode(ws::BackgroundMode::Transparent);
  dc.setTextColor(kMenuGreen);
  dc.setTextAlign(ws::TA_LEFT | ws::TA_BOTTOM);
  for (std::size_t line = 0; line < starts.size(); ++line) {
    const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : _text.size();
    std::string run = _text.substr(starts[line], end - starts[line]);
    // Past the last line (a longer text in a field that is not editable) nothing is drawn.
    if (line + 1 == starts.size()) {
      while (!run.empty() && textWidth(run) > _widths[line]) run.pop_back();
    }
    dc.textOut(_origins[line].x, _origins[line].y, run);
  }
}

std::string CSkinEdit::getText() const { return exists() ? _text : _keptText; }

int CSkinEdit::setEditable(bool editable) {
  const int previous = _editable ? 1 : 0;
  _editable = editable;
  return previous;
}

CSkinEdit::Origin CSkinEdit::caretPoint(int index) const {
  index = std::clamp(index, 0, static_cast<int>(_text.size()));
  std::vector<std::size_t> starts;
  breakLines(_text, &starts);
  std::size_t line = 0;
  while (line + 1 < starts.size() && starts[line + 1] <= static_cast<std::size_t>(index)) ++line;
  const std::size_t start = starts[line];
  const Origin o = _origins[std::min(line, _origins.size() - 1)];
  return {o.x + textWidth(std::string_view(_text).substr(start, static_cast<std::size_t>(index) - start)), o.y};
}

// Takes the first line whose bottom is at or below y, or the last line if none is. Within it the
// index advances until the text reaches x: with characters 10 wide from 0, x = 14 gives index 2.
int CSkinEdit::indexAtPoint(int x, int y) const {
  std::vector<std::size_t> starts;
  breakLines(_text, &starts);
  std::size_t line = starts.size() - 1;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (_origins[i].y >= y) {
      line = i;
      break;
    }
  }
  const std::size_t start = starts[line];
  const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : _text.size();
  std::size_t index = start;
  while (index < end && _origins[line].x + textWidth(std::string_view(_text).substr(start, index - start)) < x) ++index;
  return static_cast<int>(index);
}

// The caret moves only if setText accepts the text, so a refused key changes nothing.
void CSkinEdit::tryEdit(const std::string& text, int caret) {
  if (setText(text)) _caret = std::clamp(caret, 0, static_cast<int>(_text.size()));
}

void CSkinEdit::paint(ws::Surface& target, int x, int y) {
  if (!_surface) return;
  copyPicture(target, x, y, *_surface);
  if (_caretShown && _caretPicture && _editable) {
    const Origin p = caretPoint(_caret);
    // The point is the text's bottom, so the caret picture hangs upwards from it.
    copyPicture(target, x + p.x, y + p.y - _caretPicture->height(), *_caretPicture);
  }
}

ws::LRESULT CSkinEdit::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  ws::WindowSystem& system = ws::windowSystem();
  switch (message) {
    case ws::WM_CHAR: {
      if (!_editable) return 0;
      // The mask keeps the value within 0 to 255, the range std::isdigit requires.
      const int c = static_cast<int>(wParam & 0xFF);
      if (c == ws::kVkBack) {
        if (_caret > 0) {
          std::string t = _text;
          t.erase(static_cast<std::size_t>(_caret - 1), 1);
          tryEdit(t, _caret - 1);
        }
      } else if (c == '\t') {
        // Tab, Enter and Escape are never inserted; the receiver of the notice decides what they
        // do, as CSkinInputDlg does for Enter and Escape.
        notify(SkinNotify::kTab);
      } else if (c == '\r') {
        notify(SkinNotify::kEnter);
      } else if (c == 0x1B) {
        notify(SkinNotify::kEscape);
      } else if (c == ' ' || c == '.' || std::isdigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        std::string t = _text;
        t.insert(static_cast<std::size_t>(_caret), 1, static_cast<char>(c));
        tryEdit(t, _caret + 1);
      }
      return 0;
    }
    case ws::WM_KEYDOWN:
      if (!_editable) return 0;
      switch (wParam) {
        case ws::kVkEnd: _caret = static_cast<int>(_text.size()); break;
        case ws::kVkHome: _caret = 0; break;
        case ws::kVkLeft:
        case ws::kVkUp: _caret = std::max(0, _caret - 1); break;
        case ws::kVkRight:
        case ws::kVkDown: _caret = std::min(static_cast<int>(_text.size()), _caret + 1); break;
        case ws::kVkDelete:
          if (_caret < static_cast<int>(_text.size())) {
            std::string t = _text;
            t.erase(static_cast<std::size_t>(_caret), 1);
            tryEdit(t, _caret);
          }
          break;
        default: break;
      }
      return 0;
    case ws::WM_LBUTTONDOWN:
      // Gaining focus sends the caret to the start, so the clicked index has to be set after it.
      setFocus();
      _caret = indexAtPoint(mouseX(lParam), mouseY(lParam));
      return 0;
    case ws::WM_SETFOCUS:
      _focused = true;
      // The first line's own origin always yields index 0.
      _caret = indexAtPoint(_origins[0].x, _origins[0].y);
      _blinkPhase = true;
      system.setTimer(handle(), kBlinkTimer, kBlinkMs);
      notify(SkinNotify::kFocusGained);
      return 0;
    case ws::WM_TIMER:
      if (!_editable) return 0;
      // The phase is shown first and flipped afterwards, so the first tick after gaining focus
      // shows the caret.
      _caretShown = _blinkPhase;
      _blinkPhase = !_blinkPhase;
      // Ticks that piled up are dropped, so the caret does not blink rapidly to catch up.
      system.removeMessages(handle(), ws::WM_TIMER, ws::WM_TIMER);
      return 0;
    case ws::WM_KILLFOCUS:
      _focused = false;
      system.killTimer(handle(), kBlinkTimer);
      system.removeMessages(handle(), ws::WM_TIMER, ws::WM_TIMER);
      _blinkPhase = false;
      _caretShown = false;
      notify(SkinNotify::kFocusLost);
      return 0;
    case ws::WM_DESTROY:
      // getText answers from this copy once the window is gone; it holds at most 1023 characters.
      _keptText = _text.substr(0, kKeptTextSize - 1);
      _surface.reset();
      _caretPicture.reset();
      _caretShown = false;
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
