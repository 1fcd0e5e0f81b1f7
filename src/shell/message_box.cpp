/*
 * Asks the player numbered questions and carries the answers back. A request goes from showMsgBox
 * to the single CMsgBoxHolder, which queues it behind an open box or builds the kind of box that
 * suits the window that is up. Keys and mouse clicks end in choose: a modal box only marks itself
 * ended and runModal collects the code, while a modeless one calls the holder's answer at once.
 * Both paths meet in answer, which deletes the box, sends the code and shows the next request.
 * Since a box suspends windows and input for as long as it exists, its lifetime matters as much as
 * its picture.
 */
#include "shell/message_box.h"

#include <algorithm>
#include <cstdio>

#include "kernel/game_events.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/app_loop.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/overlay_style.h"
#include "shell/shell_globals.h"
#include "shell/text_table.h"
#include "shell/window_messages.h"

using kov::platform::LPARAM;
using kov::platform::LRESULT;
using kov::platform::Rect;
using kov::platform::WPARAM;

namespace {

// The highest message-table line a box may show. An id outside 0..56 gives a box with its buttons
// but no text.
constexpr int kLastBoxId = 56;

// The message-table line that labels a button of that answer.
int labelLine(int code) {
  switch (code) {
    case 6: return 0;    // Yes
    case 7: return 1;    // No
    case 1: return 2;    // OK
    case 2: return 3;    // Cancel
    case 100: return 4;  // Debrief
    case 101: return 5;  // Fly
    case 102: return 6;  // Exit
    default: return 2;
  }
}

// The bitmap sets of the menu box's buttons, by answer.
const char* buttonBitmap(int code, int type) {
  switch (code) {
    case 1: return "MBGOk";
    // Cancel is the one answer whose bitmap set depends on the box type as well as on the code.
    case 2: return type == BoxType::kYesNoCancel ? "MBGCan" : "MBGCancel";
    case 6: return "MBGYes";
    case 7: return "MBGNo";
    case 100: return "MBGDeb";
    case 101: return "MBGFly";
    case 102: return "MBGExit";
    default: return "MBGOk";
  }
}

bool isDebriefType(int type) { return type == BoxType::kDebriefFly || type == BoxType::kDebriefFlyExit; }

// The code Enter gives, equal to the first entry of boxAnswers for that type: 6 for the Yes/No
// types, 100 for the debrief types, otherwise 1. A new type needs its case here and in boxAnswers.
int okAnswer(int type) {
  if (type == BoxType::kYesNoCancel || type == BoxType::kYesNo) return 6;
  return isDebriefType(type) ? 100 : 1;
}

// The code Esc gives. In a three-button box this is the middle button and not the last:
// kYesNoCancel gives 7 (No), not 2, and kDebriefFlyExit gives 101 (Fly), not 102.
int cancelAnswer(int type) {
  if (type == BoxType::kYesNoCancel || type == BoxType::kYesNo) return 7;
  return isDebriefType(type) ? 101 : 2;
}

void postSimEvent(int code) {
  const std::int32_t zero = 0;
  if (mainWindowPtr) mainWindowPtr->sendGameEvent(code, &zero, &zero);
}

// Right and bottom edges lie outside, so neighbouring rectangles never share a pixel: with left 10
// and right 20, x = 10 hits and x = 20 misses.
bool contains(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The rectangle of a w x h box centred in the main window's client area.
Rect centredOnScreen(int w, int h) {
  // Without a main window a 640 x 480 area is assumed. There a 360 x 170 box gets left (640 - 360)
  // / 2 = 140 and top (480 - 170) / 2 = 155.
  const Rect client = mainWindowPtr ? mainWindowPtr->clientRect() : Rect{0, 0, 640, 480};
  const int left = (client.width() - w) / 2, top = (client.height() - h) / 2;
  return {left, top, left + w, top + h};
}

}  // namespace

// The order matters beyond the layout: button i on the screen gives entry i of this list. Each
// type yields at least one code, which the button layouts rely on.
std::vector<int> boxAnswers(int type) {
  switch (type) {
    case BoxType::kOk: return {1};
    case BoxType::kOkCancel: return {1, 2};
    case BoxType::kYesNoCancel: return {6, 7, 2};
    case BoxType::kYesNo: return {6, 7};
    case BoxType::kDebriefFly: return {100, 101};
    case BoxType::kDebriefFlyExit: return {100, 101, 102};
    default: return {1};
  }
}

// ---------------------------------------------------------------- CKOVMsgBoxDlg

CKOVMsgBoxDlg::CKOVMsgBoxDlg(CMsgBoxHolder* holder, MsgBoxParams params)
    : _holder(holder), _params(std::move(params)), _answers(boxAnswers(_params.type)) {
  // Runs before OnInitDialog, so a box that then fails to open has already taken these steps;
  // makeBox deletes it and the destructor reverses them.
  if (mainWindowPtr) mainWindowPtr->enableAppWindows(false);
  if (inputMngrPtr) {
    inputMngrPtr->enableInput(-1);
    inputMngrPtr->flushKeyQueue(true);
  }
  // The flag records that this box sent the freeze, so the destructor does not resume a simulation
  // that was not running when the box came up.
  if (_params.singlePlayer && mainWindowPtr && mainWindowPtr->link().simulationRunning()) {
    postSimEvent(SIM_FREEZE);
    _frozeSimulation = 1;
  }
}

CKOVMsgBoxDlg::~CKOVMsgBoxDlg() {
  destroy();
  if (mainWindowPtr) mainWindowPtr->enableAppWindows(true);
  if (inputMngrPtr) inputMngrPtr->enableInput(1);
  // A flight that is paused stays frozen after the box has gone; only a freeze made by this box is
  // lifted here.
  if (_params.singlePlayer && _frozeSimulation && !isFlightPaused()) postSimEvent(SIM_RESUME);
}

const std::string& CKOVMsgBoxDlg::text() const {
  // The function returns a reference, so the empty text has to outlive the call.
  static const std::string kNone;
  if (_params.boxId < 0 || _params.boxId > kLastBoxId) return kNone;
  return messageTable().line(static_cast<std::size_t>(_params.boxId));
}

void CKOVMsgBoxDlg::draw(kov::platform::DeviceContext&) {}

void CKOVMsgBoxDlg::OnOK() {
  if (mainWindowPtr) mainWindowPtr->playInterfaceClick();
  choose(okAnswer(_params.type));
}

void CKOVMsgBoxDlg::OnCancel() {
  if (mainWindowPtr) mainWindowPtr->playInterfaceClick();
  choose(cancelAnswer(_params.type));
}

// Only sets the flags. The box lives on until runModal's loop next checks ended(), so a caller may
// still use it after this call.
void CKOVMsgBoxDlg::endModal(int code) {
  _ended = true;
  _result = code;
}

void CKOVMsgBoxDlg::choose(int code) {
  if (_modal) endModal(code);
  else _holder->answer(code);  // deletes this box
}

LRESULT CKOVMsgBoxDlg::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  // Other messages take the window's normal handling, but each key press stops here with 0,
  // including keys the box has no use for.
  if (message != kov::platform::WM_KEYDOWN) return Window::windowProc(message, wParam, lParam);
  // Every branch ends the handling: the answer may have deleted the box.
  if (wParam == kov::platform::kVkReturn) {
    OnOK();
  } else if (wParam == kov::platform::kVkEscape) {
    // The result depends on the type through cancelAnswer, so Esc in a Yes/No box is an answer of
    // No and not a dismissal.
    OnCancel();
  } else if ((wParam == 'Y' || wParam == 'N') && _answers.size() >= 2 && _answers[0] == 6) {
    // Yes and No also answer to their initials.
    if (mainWindowPtr) mainWindowPtr->playInterfaceClick();
    choose(wParam == 'Y' ? 6 : 7);
  }
  return 0;
}

// ---------------------------------------------------------------- CKOVMenuMsgBoxDlg

CKOVMenuMsgBoxDlg::CKOVMenuMsgBoxDlg(CMsgBoxHolder* holder, MsgBoxParams params)
    : CKOVMsgBoxDlg(holder, std::move(params)) {
  // In single player the caller waits in the holder's modal loop; in a network session the box
  // stays modeless and the program's own loop goes on. rehost can clear the flag later.
  _modal = _params.singlePlayer;
}

// Runs before the base destructor, so the covered picture is back before the application windows
// are enabled again. _saved is set only by a paint made while the box was modal.
CKOVMenuMsgBoxDlg::~CKOVMenuMsgBoxDlg() {
  // A modal box puts back the picture it covered.
  if (_saved && direct2DMngPtr && direct2DMngPtr->backSurface()) {
    direct2DMngPtr->backSurface()->blit(nullptr, *_saved, nullptr);
    direct2DMngPtr->present(0);
  }
}

bool CKOVMenuMsgBoxDlg::OnInitDialog() {
  if (!mainWindowPtr || !mainWindowPtr->exists()) return false;
  kov::platform::Surface* back = direct2DMngPtr ? direct2DMngPtr->backSurface() : nullptr;
  // The pictures are made in the back surface's pixel format because paint copies them there;
  // RGB565 stands in while there is no back surface.
  const kov::platform::PixelFormat format = back ? back->format() : kov::platform::PixelFormat::RGB565;
  const std::string misc = shellPaths().menuRoot + "\\Bmp\\Misc\\";
  _background = kov::platform::loadBmpSurface(kov::platform::resolvePath(shellPaths().menuRoot + "\\BMP\\Misc\\Mbgback.bmp"),
                                              format);
  if (!_background) {
    // Without the picture: a plain dark panel of the usual size.
    _background = kov::platform::Surface::create(360, 170, format);
    if (!_background) return false;
    kov::platform::DeviceContext dc(*_background);
    dc.fillRect(_background->bounds(), {24, 40, 72});
    dc.selectBrush(kov::platform::Brush::none());
    dc.selectPen(kov::platform::Pen::solid({150, 190, 230}, 2));
    dc.rectangle(0, 0, _background->width(), _background->height());
  }
  const int w = _background->width(), h = _background->height();
  // The text is written into the background once, here, so each later paint only copies a finished
  // picture. On a 360 x 170 background the text area is {10, 20, 350, 120}, which keeps the lowest
  // 50 pixels for the buttons.
  if (_params.boxId >= 0 && _params.boxId <= kLastBoxId) {
    kov::platform::DeviceContext dc(*_background);
    dc.selectFont(overlay::fittedFont("Arial", 11, 700));
    dc.setTextColor({255, 255, 255});
    dc.setBkMode(kov::platform::BackgroundMode::Transparent);
    Rect area{10, 20, w - 10, h - 50};
    dc.drawText(text(), &area, kov::platform::DT_CENTER | kov::platform::DT_WORDBREAK);
  }

  // The buttons: the bitmap sets with their state suffixes; a set that is missing is drawn
  // as a plain labelled button.
  for (int code : answers()) {
    Button button;
    for (int state = 0; state < 4; ++state) {
      char name[64];
      std::snprintf(name, sizeof name, "%s_%d.bmp", buttonBitmap(code, _params.type), state);
      button.images[static_cast<std::size_t>(state)] =
          kov::platform::loadBmpSurface(kov::platform::resolvePath(misc + name), format);
    }
    button.label = messageTable().line(static_cast<std::size_t>(labelLine(code)));
    int bw = 0, bh = 0;
    // Image 0 decides the button's kind: with it the bitmap gives the size, without it the size
    // comes from the label plus a margin of 24 by 16 pixels.
    if (button.images[0]) {
      bw = button.images[0]->width();
      bh = button.images[0]->height();
    } else {
      if (!_buttonFont) _buttonFont = overlay::fittedFont("Arial", 11, 400);
      const kov::platform::Size size = overlay::upperExtent(_buttonFont.get(), button.label);
      bw = size.cx + 24;
      bh = size.cy + 16;
    }
    // Left and right are provisional until the row is laid out below. The button stands two thirds
    // of its height above the bottom edge: with h = 170 and bh = 30 it runs from 120 to 150.
    button.rect = {0, h - bh * 5 / 3, bw, h - bh * 5 / 3 + bh};
    _buttons.push_back(std::move(button));
  }
  // One button centred; two left and right of the centre; three centred in a row; the gaps
  // are half a button wide.
  const int n = static_cast<int>(_buttons.size());
  // The first button's width sets the gap for the whole row, even when the other buttons differ in
  // width.
  const int gap = _buttons.front().rect.width() / 2;
  int total = gap * (n - 1);
  for (const Button& b : _buttons) total += b.rect.width();
  // With two buttons the gap is centred, not the row, so unequal widths still leave the middle
  // free. For w = 360 and two 60-wide buttons the gap is 30 and x is 180 - 15 - 60 = 105, giving
  // 105..165 and 195..255. Three such buttons make a total of 240 and start at 60.
  int x = n == 2 ? w / 2 - gap / 2 - _buttons[0].rect.width() : (w - total) / 2;
  for (Button& b : _buttons) {
    const int bw = b.rect.width();
    b.rect.left = x;
    b.rect.right = x + bw;
    x += bw + gap;
  }

  if (!create(kClassName, "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, centredOnScreen(w, h), mainWindowPtr))
    return false;
  // Enter, Esc and the initials arrive as key messages, so the box needs the focus to be answered
  // from the keyboard.
  setFocus();
  return true;
}

int CKOVMenuMsgBoxDlg::buttonAt(int x, int y) const {
  for (std::size_t i = 0; i < _buttons.size(); ++i)
    if (contains(_buttons[i].rect, x, y)) return static_cast<int>(i);
  return -1;
}

void CKOVMenuMsgBoxDlg::paint() {
  dirty = false;
  Direct2DMng* d2 = direct2DMngPtr;
  if (!d2 || !d2->backSurface() || !_background) return;
  kov::platform::Surface& back = *d2->backSurface();
  if (back.isLost() || back.locked()) return;
  // Taken at the first paint, before the box covers anything. A copy made at a later paint would
  // contain the box itself, and the destructor would put that back.
  if (_modal && !_saved) {
    _saved = kov::platform::Surface::create(back.width(), back.height(), back.format());
    if (_saved) _saved->blit(nullptr, back, nullptr);
  }
  const Rect r = rect();
  back.bltFast(r.left, r.top, *_background, nullptr);
  kov::platform::DeviceContext dc(back);
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    const Button& b = _buttons[i];
    const bool down = static_cast<int>(i) == _pressed;
    // The pressed picture is used only if it was loaded; otherwise the button keeps its normal
    // one.
    const kov::platform::Surface* image = b.images[down && b.images[2] ? 2 : 0].get();
    if (image) {
      back.bltFast(r.left + b.rect.left, r.top + b.rect.top, *image, nullptr);
    } else {
      const Rect at{r.left + b.rect.left, r.top + b.rect.top, r.left + b.rect.right, r.top + b.rect.bottom};
      overlay::drawButton(dc, at, b.label, down, _buttonFont);
    }
  }
  d2->present(0);
}

LRESULT CKOVMenuMsgBoxDlg::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  const int x = kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam));
  const int y = kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam));
  switch (message) {
    case kov::platform::WM_LBUTTONDOWN:
      // Remembers the button under the press, or -1 for a press beside the buttons, for the
      // comparison at release. The dirty flag makes the modal loop repaint with the button down.
      _pressed = buttonAt(x, y);
      dirty = true;
      return 0;
    case kov::platform::WM_LBUTTONUP: {
      // A click: pressed and released over the same button.
      const int hit = buttonAt(x, y);
      const bool clicked = hit >= 0 && hit == _pressed;
      _pressed = -1;
      dirty = true;
      // Comes last because a modeless box is deleted inside choose; the pressed state and the
      // dirty flag have to be written before it.
      if (clicked) choose(answers()[static_cast<std::size_t>(hit)]);
      return 0;
    }
    default: return CKOVMsgBoxDlg::windowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- CKOVRenderMsgBoxDlg

CKOVRenderMsgBoxDlg::CKOVRenderMsgBoxDlg(CMsgBoxHolder* holder, MsgBoxParams params)
    : CKOVMsgBoxDlg(holder, std::move(params)) {}

bool CKOVRenderMsgBoxDlg::OnInitDialog() {
  if (!mainWindowPtr || !mainWindowPtr->exists()) return false;
  _font = overlay::fittedFont("Arial", 11, 400);
  // Labels follow the order of answers(), so one index serves the label, the rectangle and the
  // answer code.
  for (int code : answers()) _labels.push_back(messageTable().line(static_cast<std::size_t>(labelLine(code))));
  _message = overlay::upperCased(text());

  // A text too wide for the screen is wrapped into lines of at most this width.
  constexpr int kWidestText = 600;
  kov::platform::Size textSize = overlay::upperExtent(_font.get(), _message);
  // The 1 x 1 surface only supplies a device context to measure with; DT_CALCRECT returns the
  // wrapped height without drawing. The widest text gives a box of 20 + 600 + 16 = 636 pixels
  // unless the button row needs more, which still fits a 640-pixel client area.
  if (textSize.cx > kWidestText && _font) {
    kov::platform::Surface probe(1, 1, kov::platform::PixelFormat::RGB565);
    kov::platform::DeviceContext dc(probe);
    dc.selectFont(_font);
    Rect area{0, 0, kWidestText, 0};
    textSize = {kWidestText, dc.drawText(_message, &area, kov::platform::DT_CALCRECT | kov::platform::DT_WORDBREAK)};
  }
  // All buttons share the size of the largest label, so the row can be computed from one width and
  // one height.
  int lw = 0, lh = 0;
  for (const std::string& l : _labels) {
    const kov::platform::Size s = overlay::upperExtent(_font.get(), l);
    lw = std::max(lw, s.cx);
    lh = std::max(lh, s.cy);
  }
  const int n = static_cast<int>(_labels.size());
  const bool wide = _params.type == BoxType::kOk || _params.type == BoxType::kYesNo;
  const int bw = lw + (wide ? 48 : 24);
  const int row = n == 1 ? bw + 16 : n == 2 ? 2 * (bw + 26) : 3 * (bw + 16) + 40;
  // Takes the wider of text and button row. Example for OK/Cancel with labels up to 40 x 14 and a
  // text of 200 x 14: bw = 64, row = 2 * 90 = 180, w = 20 + 216 = 236 and h = 14 + 14 + 59 = 87.
  const int w = 20 + std::max(textSize.cx + 16, row);
  const int h = lh + textSize.cy + 59;
  _textRect = {10, 10, w - 10, textSize.cy + 26};
  const int top = _textRect.bottom + 7;
  const int bottom = top + lh + 16;
  // Each button is bw + 16 wide. In the example above top is 47 and bottom 77, 10 pixels above the
  // box's lower edge; the left button spans 10..90 and the right one 146..226.
  const Rect centred{w / 2 - 8 - bw / 2, top, w / 2 + 8 + bw / 2, bottom};
  const Rect leftEdge{10, top, bw + 26, bottom};
  const Rect rightEdge{w - 26 - bw, top, w - 10, bottom};
  if (n == 1) _buttons[0] = centred;
  else if (n == 2) _buttons[0] = leftEdge, _buttons[1] = rightEdge;
  else _buttons[0] = leftEdge, _buttons[1] = centred, _buttons[2] = rightEdge;

  if (!create(kClassName, "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, centredOnScreen(w, h), mainWindowPtr))
    return false;
  setFocus();
  return true;
}

int CKOVRenderMsgBoxDlg::buttonAt(int x, int y) const {
  // The array has three slots whatever the type; only those that have a label are buttons.
  for (int i = 0; i < buttonCount(); ++i)
    if (contains(_buttons[static_cast<std::size_t>(i)], x, y)) return i;
  return -1;
}

void CKOVRenderMsgBoxDlg::draw(kov::platform::DeviceContext& dc) {
  // Box coordinates are the main window's client coordinates moved by the box's position.
  const Rect r = rect();
  const auto moved = [&](const Rect& b) { return Rect{b.left + r.left, b.top + r.top, b.right + r.left, b.bottom + r.top}; };
  int cx = 0, cy = 0;
  // The cursor position is the one noted by the mouse-move handler, in the main window's client
  // coordinates, so it is compared with the moved rectangles. The button under it is drawn in its
  // pressed look.
  overlay::cursorPosition(&cx, &cy);
  overlay::drawButton(dc, moved(_textRect), _message, false, _font);
  for (int i = 0; i < buttonCount(); ++i) {
    const Rect b = moved(_buttons[static_cast<std::size_t>(i)]);
    overlay::drawButton(dc, b, _labels[static_cast<std::size_t>(i)], contains(b, cx, cy), _font);
  }
  overlay::drawFrame(dc, r);
}

LRESULT CKOVRenderMsgBoxDlg::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  const int x = kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam));
  const int y = kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam));
  switch (message) {
    case kov::platform::WM_MOUSEMOVE:
      // Mouse messages carry box coordinates, so the box's position is added: at (200, 150) a move
      // to (20, 50) is noted as (220, 200).
      overlay::noteCursor(x + rect().left, y + rect().top);
      return 0;
    // Answers on the press, without waiting for the release as the menu box does.
    case kov::platform::WM_LBUTTONDOWN: {
      const int hit = buttonAt(x, y);
      if (hit < 0) return 0;
      if (mainWindowPtr) mainWindowPtr->playInterfaceClick();
      choose(answers()[static_cast<std::size_t>(hit)]);  // deletes this box
      return 0;
    }
    default: return CKOVMsgBoxDlg::windowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- CMsgBoxHolder

CMsgBoxHolder& msgBoxHolder() {
  static CMsgBoxHolder holder;
  return holder;
}

CMsgBoxHolder::~CMsgBoxHolder() { reset(); }

// Sends no answers: whoever asked the open or a queued question hears nothing more.
void CMsgBoxHolder::reset() {
  _queue.clear();
  _open.reset();
}

int CMsgBoxHolder::showMessageBox(bool singlePlayer, int boxId, const MsgBoxNotify* answerRecord, int bits, int type) {
  MsgBoxParams params;
  params.singlePlayer = singlePlayer;
  params.boxId = boxId;
  if (answerRecord) params.answer = *answerRecord;
  params.bits = bits;
  params.type = type;
  // The request is stored with its own copy of the answer record and with the single-player flag
  // as it was when asked, not as it is when the box finally appears.
  if (_open) {
    _queue.push_back(std::move(params));
    return kQueued;
  }
  return show(params);
}

std::unique_ptr<CKOVMsgBoxDlg> CMsgBoxHolder::makeBox(const MsgBoxParams& params) {
  std::unique_ptr<CKOVMsgBoxDlg> box;
  // The look is chosen when the box is made, not when it was requested, so a question queued over
  // the menu may first appear as a flight box.
  if (mainWindowPtr && mainWindowPtr->isFlightWindowOpen()) box = std::make_unique<CKOVRenderMsgBoxDlg>(this, params);
  else box = std::make_unique<CKOVMenuMsgBoxDlg>(this, params);
  if (!box->OnInitDialog()) return nullptr;
  return box;
}

int CMsgBoxHolder::show(const MsgBoxParams& params) {
  // Recorded before the box is made, so it also names a question whose box could not be created.
  _lastShown = Shown{params.boxId, params.bits, params.type, params.answer.has_value()};
  _open = makeBox(params);
  if (!_open) return kNotCreated;
  if (_open->isModal()) return runModal(_open.get());
  // A modal box is painted by its loop, since dirty starts out true, and a drawn box waits for the
  // next flight frame. Only a modeless menu box must be painted here.
  if (!_open->isDrawnBox()) static_cast<CKOVMenuMsgBoxDlg*>(_open.get())->paint();
  return 0;
}

int CMsgBoxHolder::runModal(CKOVMsgBoxDlg* box) {
  // Read before the loop starts, because the box may no longer exist when the loop ends.
  const bool hasAnswer = box->params().answer.has_value();
  // The cast holds because only the menu box's constructor sets the modal flag.
  auto* menuBox = static_cast<CKOVMenuMsgBoxDlg*>(box);
  // The box may be replaced while its loop runs (the flight window opened): the pointer is
  // only compared then, never followed.
  const auto stillOpen = [&] { return _open.get() == box; };
  kov::platform::runModalLoop(
      [&] {
        if (!stillOpen() || box->ended()) return true;
        if (menuBox->dirty) menuBox->paint();
        return false;
      },
      mainWindowPtr ? mainWindowPtr->handle() : 0);
  // A replaced box has not been answered yet. The caller gets 0 now, and the real answer is sent
  // as a message when the new box is answered.
  if (!stillOpen()) return 0;
  // A loop ended by the program's end or a quit message counts as dismissed.
  const int code = box->ended() ? box->result() : -1;
  // This also shows the next queued request, which may run a modal loop of its own, so the return
  // to the caller can wait for further questions. Without an answer record the code is both sent
  // to the main window and returned.
  answer(code);
  return hasAnswer ? 0 : code;
}

void CMsgBoxHolder::answer(int code) {
  if (!_open) return;
  // The copy is needed because the next line deletes the box that owns the parameters. Deleting it
  // before the send lets the handler find the windows enabled and open a new box at once.
  const MsgBoxParams params = _open->params();
  _open.reset();
  if (code != -1) {
    // A record without a window counts as no record: the code then goes to the main window, with
    // the box id as wParam.
    if (params.answer && params.answer->window) {
      kov::platform::sendMessage(params.answer->window, params.answer->message, params.answer->param, code);
    } else if (mainWindowPtr) {
      kov::platform::sendMessage(mainWindowPtr->handle(), MSG_MESSAGE_BOX_ANSWER,
                                 static_cast<WPARAM>(params.boxId), code);
    }
  }
  // The answer's handler may have asked a new question, which then comes first.
  if (!_open && !_queue.empty()) {
    // Copied out before pop_front destroys it. One request is taken per answer; the rest wait for
    // the next box to be answered.
    const MsgBoxParams next = _queue.front();
    _queue.pop_front();
    show(next);
  }
}

void CMsgBoxHolder::dismissForMode(int mode) {
  // The queue is cleared first because answer(-1) below shows the next queued request, which could
  // otherwise be one that this mode dismisses. Bits 6 with mode 4 share bit 4 and go; a request
  // with bits 0 is never dismissed.
  _queue.erase(std::remove_if(_queue.begin(), _queue.end(), [&](const MsgBoxParams& r) { return (r.bits & mode) != 0; }),
               _queue.end());
  if (_open && (_open->params().bits & mode) != 0) {
    if (_open->isModal()) _open->endModal(-1);  // its loop answers
    else answer(-1);
  }
  rehost();
}

void CMsgBoxHolder::rehost() {
  // A modal box that has ended is left alone, because its loop still has to read the result from
  // it.
  if (!_open || (_open->isModal() && _open->ended()) || !mainWindowPtr) return;
  const bool flight = mainWindowPtr->isFlightWindowOpen();
  // With neither window up there is no look to take on, so the box stays as it is until a later
  // call.
  if (!flight && !mainWindowPtr->isMenuWindowOpen()) return;
  if (_open->isDrawnBox() == flight) return;
  const MsgBoxParams params = _open->params();
  // The old box must go before the new one is made. In the other order its destructor would enable
  // the windows and the game input underneath the new box.
  _open.reset();
  _open = makeBox(params);
  if (!_open) return;
  // A box moved over the menu stays modeless: its answer comes through the holder.
  if (!_open->isDrawnBox()) {
    auto* menuBox = static_cast<CKOVMenuMsgBoxDlg*>(_open.get());
    // The constructor makes a single-player menu box modal, but no loop runs for this one. Left
    // modal, choose would only set the ended flag and the answer would never be sent.
    menuBox->setModeless();
    menuBox->paint();
  }
}

void CMsgBoxHolder::draw(kov::platform::DeviceContext& dc) {
  if (_open) _open->draw(dc);
}

void CMsgBoxHolder::paintOverMenu() {
  // A modal box is left out because its own loop repaints it, and a drawn box because it belongs
  // to the flight's frame.
  if (!_open || _open->isDrawnBox() || _open->isModal()) return;
  if (!mainWindowPtr || !mainWindowPtr->isMenuWindowOpen()) return;
  static_cast<CKOVMenuMsgBoxDlg*>(_open.get())->paint();
}

int showMsgBox(int boxId, const MsgBoxNotify* answerRecord, int dismissalBits, int type) {
  // Without a main window the question counts as single player.
  const bool singlePlayer = !mainWindowPtr || (mainWindowPtr->getMessageBoxMode(false) & BoxMode::kSinglePlayer) != 0;
  return msgBoxHolder().showMessageBox(singlePlayer, boxId, answerRecord, dismissalBits, type);
}

int showMsgBoxOnly(int boxId) { return showMsgBox(boxId, nullptr, 0, BoxType::kOk); }
