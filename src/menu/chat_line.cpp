/*
 * Collects typed characters into a message, echoes them in the cockpit message list and hands the
 * finished line to the ChatLineHost; a pane draws that same list. The list is the shared state:
 * the chat line writes its pending line and typing flag, and the pane reads both when it redraws.
 * A line starts with open(), becomes active when its window gains the focus, and ends in close(),
 * whether by Enter, Escape or a function key. The list and the host may both be null, so each use
 * tests for it.
 */
#include "menu/chat_line.h"

#include <cctype>

#include "cockpit/mcockpit.h"
#include "kernel/uplink.h"
#include "menu/menu_utils.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/time.h"

namespace pf = kov::platform;

CChatInputEdit* chatLinePtr = nullptr;

namespace {

constexpr unsigned char kBackquote = '`';
constexpr unsigned char kEnter = '\r';
constexpr unsigned char kEscape = 27;
constexpr unsigned char kBackspace = '\b';

ChatLineHost* host() { return UpLink<ChatLineHost>::get(); }

// The pane's caret blink, shared by every pane.
bool blinkOn = false;
bool blinkStarted = false;
std::uint32_t lastBlink = 0;

}  // namespace

CockpitMessageList* chatHistory() { return cockpitMessageListPtr; }

void resetChatHistory() {
  // Assigns over the existing object instead of replacing it, so pointers to the list stay valid.
  if (CockpitMessageList* ring = chatHistory()) *ring = CockpitMessageList{};
}

// ---- the chat line -------------------------------------------------------------------------

bool CChatInputEdit::createWindow(pf::Window* parent, const pf::Rect& rect, int controlId) {
  return create("Edit", "", pf::WS_CHILD | pf::WS_VISIBLE, rect, parent, controlId);
}

// Doesn't make the line active: WM_SETFOCUS does that, so keepFocus() has no effect until the
// caller has given the focus.
void CChatInputEdit::open(int choice) {
  static constexpr struct {
    int mode;
    const char* prefix;
  } kChoices[] = {{kAll, ""}, {kOwnSide, "Friendly: "}, {kOtherSide, "Enemies: "}, {kLockedTarget, "Locked: "}};
  // The choice indexes the table directly, so its rows must stay in choice order; choice 3 gives
  // mode 13 and "Locked: ".
  if (choice >= 0 && choice <= 3) {
    _mode = kChoices[choice].mode;
    _prefix = kChoices[choice].prefix;
  }
  _text.clear();
  if (CockpitMessageList* ring = chatHistory()) ring->setPending(_prefix);
}

void CChatInputEdit::close() {
  // Cleared before the focus moves, otherwise keepFocus() or the chat pane's WM_SETFOCUS would
  // pull the focus back to a line that is closing.
  _active = false;
  if (CockpitMessageList* ring = chatHistory()) {
    ring->typing = 0;
    ring->setPending("");
  }
  // The focus goes to the parent only if this window holds it, so closing doesn't take it from
  // another window.
  if (exists() && pf::windowSystem().focus() == handle() && parent()) parent()->setFocus();
  _text.clear();
}

void CChatInputEdit::onActivateApp(bool active) {
  // Losing the focus leaves _active set, so a half-typed line survives a switch to another program
  // and resumes here.
  _appActive = active;
  if (_active && active && exists()) setFocus();
}

void CChatInputEdit::keepFocus() {
  if (_active && _appActive && exists() && pf::windowSystem().focus() != handle()) setFocus();
}

void CChatInputEdit::send() {
  std::string line = _prefix + _text;
  // Matters only without a prefix, as the others already start with a capital. The test for empty
  // protects line[0] when Enter is pressed on an empty line to all players.
  if (!line.empty()) line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  if (CockpitMessageList* ring = chatHistory()) ring->addMessage(line);
  // Copied before close() clears _text. The host gets the text as typed, without the prefix or the
  // raised first letter.
  const std::string text = _text;
  const int mode = _mode;
  close();
  if (ChatLineHost* h = host()) h->sendChatText(text, mode);
}

void CChatInputEdit::onChar(unsigned char c) {
  // The edit control's own part: Backspace and the characters up to its limit.
  if (c == kBackspace) {
    if (!_text.empty()) _text.pop_back();
  } else if (c >= 32 && c != 127 && _text.size() < kTextLimit) {
    // Enter and Escape are below 32, so they never enter the text and are handled below.
    _text.push_back(static_cast<char>(c));
  }
  if (c == kEnter) {
    send();
  } else if (c == kEscape) {
    close();
  } else if (CockpitMessageList* ring = chatHistory()) {
    // Shows prefix and text together: with the longest prefix, 10 + 55 = 65 characters, well
    // inside kPendingLimit.
    ring->setPending((_prefix + _text).substr(0, kPendingLimit));
  }
}

pf::LRESULT CChatInputEdit::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_SETFOCUS:
      _active = true;
      if (CockpitMessageList* ring = chatHistory()) ring->typing = 1;
      // Paired with the call in WM_KILLFOCUS; the two must stay balanced or the game input remains
      // held.
      if (ChatLineHost* h = host()) h->enableGameInput(-1);
      pf::windowSystem().bringToTop(handle());
      return defWindowProc(message, wParam, lParam);
    case pf::WM_KILLFOCUS:
      if (ChatLineHost* h = host()) h->enableGameInput(1);
      return defWindowProc(message, wParam, lParam);
    case pf::WM_CHAR: {
      const auto c = static_cast<unsigned char>(wParam);
      if (c != kBackquote) onChar(c);
      return 0;
    }
    case pf::WM_KEYDOWN:
    // Windows reports F10 as a system key, so both messages are needed to cover F1 to F12.
    case pf::WM_SYSKEYDOWN:
      if (wParam >= pf::kVkF1 && wParam <= pf::kVkF12) {
        // F1 gives 0 and F12 gives 11. Whatever was typed so far is discarded by close().
        const int index = static_cast<int>(wParam - pf::kVkF1);
        const int mode = _mode;
        close();
        if (ChatLineHost* h = host()) h->sendPredefinedChat(index, mode);
      }
      return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}

// ---- the pane ------------------------------------------------------------------------------

CChatTextPane::CChatTextPane(pf::Window* frame, pf::Window* parent, int left, int top, int right, int bottom)
    : _frame(frame) {
  _background = loadMenuPicture("Bmp\\FrameWnd\\Back.bmp");
  _font = createFittedFont(10, 0, 0, 0, 400, false, false, false, 1, 0, 0, 0, 0, "Arial");
  createChild(parent, {left, top, right, bottom}, 0, "KovChatPane");
}

CChatTextPane::~CChatTextPane() {
  if (exists()) Window::destroy();
}

void CChatTextPane::draw(pf::Surface& target, int x, int y, int width, int height) {
  // Composed off screen and copied in one go, so the target never shows a half-drawn pane.
  Picture off = makePicture(width, height);
  if (!off) return;
  off->fill(nullptr, 0);
  if (_background) copyPicture(*off, 0, 0, *_background);
  const CockpitMessageList* ring = chatHistory();
  if (_font) {
    pf::DeviceContext dc(*off);
    dc.selectFont(_font);
    dc.setBkMode(pf::BackgroundMode::Transparent);
    dc.setTextColor({255, 255, 255});
    dc.setTextAlign(pf::TA_LEFT | pf::TA_BOTTOM);
    const std::uint32_t now = pf::timeGetTime();
    if (!blinkStarted) {
      blinkStarted = true;
      lastBlink = now;
    } else if (now - lastBlink > kBlinkMs) {
      blinkOn = !blinkOn;
      lastBlink = now;
    }
    std::string input = "> ";
    if (ring) input += ring->pendingLine();
    if (ring && ring->typing && blinkOn) input += "_";
    dc.textOut(0, height - 4, input);
    if (ring) {
      const int lineHeight = _font->lineHeight();
      // With bottom alignment these are the lower edges of the text. For a height of 80 and a line
      // height of 12 they fall at 60, 48, 36, 24 and 12, and the loop stops at 0.
      int lineY = height - 8 - lineHeight;
      // The newest line first, each older one a line higher.
      for (int i = 0; i < CockpitMessageList::kLines && lineY > 0; ++i, lineY -= lineHeight)
        dc.textOut(0, lineY, ring->line(i));
    }
  }
  copyPicture(target, x, y, *off);
}

void CChatTextPane::refresh() {
  const pf::Rect c = clientRect();
  // The picture is kept between refreshes and made anew only when the client size changes.
  if (!_shown || _shown->width() != c.width() || _shown->height() != c.height())
    _shown = makePicture(c.width(), c.height());
  if (_shown) draw(*_shown, 0, 0, c.width(), c.height());
}

void CChatTextPane::paint(pf::Surface& target, int x, int y) {
  // Painting normally just copies the last refreshed picture; only the first paint has to draw
  // one.
  if (!_shown) refresh();
  if (_shown) copyPicture(target, x, y, *_shown);
}

pf::LRESULT CChatTextPane::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_SETFOCUS:
      if (_frame && _frame->exists()) _frame->sendMessage(SkinMessage::kActivateFrame, 1);
      // Typing in the chat window goes to the chat line.
      if (chatLinePtr && chatLinePtr->isActive() && chatLinePtr->exists() &&
          pf::windowSystem().focus() != chatLinePtr->handle())
        chatLinePtr->setFocus();
      return 0;
    case SkinMessage::kTakeFocus:
    case pf::WM_LBUTTONDOWN:
    // A click takes the focus, and the WM_SETFOCUS case then passes it on to the chat line if one
    // is active.
    case pf::WM_RBUTTONDOWN: setFocus(); return 0;
    case pf::WM_KILLFOCUS:
    case pf::WM_KEYDOWN:
    case pf::WM_CHAR: return 0;
    case pf::WM_PAINT:
    case pf::WM_SIZE: refresh(); return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

// ---- the frame -----------------------------------------------------------------------------

CChatFrame::CChatFrame(pf::Window* parent, int x, int y, int width, int height, unsigned buttons)
    : CSkinFrameWnd(parent, x, y, width, height, buttons) {
  // Without a window there is no pane, which is why idle() tests pane() for null.
  if (!exists()) return;
  const pf::Rect r = contentRect();
  setContent(std::make_unique<CChatTextPane>(this, this, r.left, r.top, r.right, r.bottom));
  if (titleBar()) titleBar()->setCaption(loadMenuPicture("Bmp\\FrameWnd\\Chat_T.bmp"));
  // Moves to the requested corner but keeps the frame's present size, not the width and height
  // passed in.
  moveWindow({x, y, x + rect().width(), y + rect().height()});
}

// The unchecked cast relies on the content being the CChatTextPane set in the constructor.
CChatTextPane* CChatFrame::pane() const { return static_cast<CChatTextPane*>(content()); }

void CChatFrame::idle() {
  if (CChatTextPane* p = pane(); p && p->exists()) p->refresh();
}
