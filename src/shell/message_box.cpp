#include "shell/message_box.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "objects/direct2d/direct2d_mng.h"
#include "platform/app_loop.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "shell/direct_input.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/text_table.h"
#include "shell/window_messages.h"

namespace {

// Message-table lines of the button labels.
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

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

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

// The box window: a child of the main window drawn onto the back surface.
class CMsgBoxHolder::BoxWindow final : public kov::platform::Window {
 public:
  BoxWindow(CMsgBoxHolder* holder, const Request& request) : _holder(holder), _request(request) {
    _answers = boxAnswers(request.type);
  }
  ~BoxWindow() override { destroy(); }

  bool open(kov::platform::Window* main) {
    if (!main || !main->exists()) return false;
    const kov::platform::Rect client = main->clientRect();
    int w = 360, h = 170;
    if (direct2DMngPtr && direct2DMngPtr->backSurface()) {
      const std::string root = shellPaths().menuRoot;
      _background = kov::platform::loadBmpSurface(kov::platform::resolvePath(root + "\\BMP\\Misc\\Mbgback.bmp"),
                                         direct2DMngPtr->backSurface()->format());
      if (_background) {
        w = _background->width();
        h = _background->height();
      }
    }
    const kov::platform::Rect r{(client.width() - w) / 2, (client.height() - h) / 2, (client.width() + w) / 2,
                       (client.height() + h) / 2};
    if (!create("CKOVMenuMsgBoxDlg", "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, r, main)) return false;
    layoutButtons();
    setFocus();
    return true;
  }

  // Draws the box over the saved picture and presents it.
  void draw() {
    Direct2DMng* d2 = direct2DMngPtr;
    if (!d2 || !d2->backSurface()) return;
    kov::platform::Surface& back = *d2->backSurface();
    if (!_saved) {
      _saved = kov::platform::Surface::create(back.width(), back.height(), back.format());
      if (_saved) _saved->blit(nullptr, back, nullptr);
    }
    const kov::platform::Rect r = rect();
    kov::platform::DeviceContext dc(back);
    if (_background) {
      back.bltFast(r.left, r.top, *_background, nullptr);
    } else {
      dc.selectPen(kov::platform::Pen::solid({150, 190, 230}, 2));
      dc.selectBrush(kov::platform::Brush::solid({24, 40, 72}));
      dc.roundRect(r.left, r.top, r.right, r.bottom, 20, 20);
    }
    if (!_font) _font = kov::platform::Font::create("Arial", -14, 700);
    dc.selectFont(_font);
    dc.setBkMode(kov::platform::BackgroundMode::Transparent);
    dc.setTextColor({255, 255, 255});
    kov::platform::Rect text{r.left + 10, r.top + 20, r.right - 10, r.bottom - 50};
    dc.drawText(messageTable().line(static_cast<std::size_t>(_request.boxId)), &text,
                kov::platform::DT_CENTER | kov::platform::DT_WORDBREAK);
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
      const kov::platform::Rect b = offset(_buttons[i]);
      dc.selectPen(kov::platform::Pen::solid({200, 220, 240}));
      dc.selectBrush(kov::platform::Brush::solid(static_cast<int>(i) == _hot ? kov::platform::Rgb{90, 120, 170} : kov::platform::Rgb{50, 70, 110}));
      dc.roundRect(b.left, b.top, b.right, b.bottom, 12, 12);
      kov::platform::Rect label = b;
      dc.drawText(upper(messageTable().line(static_cast<std::size_t>(labelLine(_answers[i])))), &label,
                  kov::platform::DT_CENTER | kov::platform::DT_VCENTER | kov::platform::DT_SINGLELINE);
    }
    d2->present(0);
  }

  void restorePicture() {
    if (_saved && direct2DMngPtr && direct2DMngPtr->backSurface()) {
      direct2DMngPtr->backSurface()->blit(nullptr, *_saved, nullptr);
      direct2DMngPtr->present(0);
    }
  }

  const Request& request() const { return _request; }
  bool dirty = true;

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) override {
    switch (message) {
      case kov::platform::WM_KEYDOWN:
        if (wParam == kov::platform::kVkReturn) choose(_answers.front());
        else if (wParam == kov::platform::kVkEscape) choose(_answers.size() > 1 ? _answers[1] : _answers.front());
        else if (wParam == 'Y' && _answers.front() == 6) choose(6);
        else if (wParam == 'N' && _answers.size() > 1 && _answers[1] == 7) choose(7);
        return 0;
      case kov::platform::WM_MOUSEMOVE: {
        const int hot = buttonAt(kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                                 kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam)));
        if (hot != _hot) {
          _hot = hot;
          dirty = true;
        }
        return 0;
      }
      case kov::platform::WM_LBUTTONDOWN: {
        const int hit = buttonAt(kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                                 kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam)));
        if (hit >= 0) choose(_answers[static_cast<std::size_t>(hit)]);
        return 0;
      }
      default: return defWindowProc(message, wParam, lParam);
    }
  }

 private:
  void choose(int code) {
    if (mainWindowPtr) mainWindowPtr->playInterfaceClick();
    _holder->_result = code;
    _holder->_ended = true;
  }

  void layoutButtons() {
    const int w = rect().width(), h = rect().height();
    const int bw = 90, bh = 28, gap = bw / 2;
    const int n = static_cast<int>(_answers.size());
    const int total = n * bw + (n - 1) * gap;
    const int top = h - bh * 5 / 3;
    for (int i = 0; i < n; ++i) {
      const int left = (w - total) / 2 + i * (bw + gap);
      _buttons.push_back({left, top, left + bw, top + bh});
    }
  }

  kov::platform::Rect offset(const kov::platform::Rect& b) const {
    const kov::platform::Rect r = rect();
    return {b.left + r.left, b.top + r.top, b.right + r.left, b.bottom + r.top};
  }

  int buttonAt(int x, int y) const {
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
      const kov::platform::Rect& b = _buttons[i];
      if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return static_cast<int>(i);
    }
    return -1;
  }

  CMsgBoxHolder* _holder;
  Request _request;
  std::vector<int> _answers;
  std::vector<kov::platform::Rect> _buttons;
  int _hot = -1;
  std::unique_ptr<kov::platform::Surface> _background;
  std::unique_ptr<kov::platform::Surface> _saved;
  std::shared_ptr<kov::platform::Font> _font;
};

CMsgBoxHolder& msgBoxHolder() {
  static CMsgBoxHolder holder;
  return holder;
}

CMsgBoxHolder::~CMsgBoxHolder() = default;

int CMsgBoxHolder::openBoxId() const { return _open ? _open->request().boxId : -1; }

int CMsgBoxHolder::showMessageBox(bool singlePlayer, int boxId, const MsgBoxNotify* answerRecord, int bits, int type) {
  Request request{singlePlayer, boxId, answerRecord != nullptr, answerRecord ? *answerRecord : MsgBoxNotify{}, bits,
                  type};
  if (_open) {
    _queue.push_back(request);
    return -1;
  }
  return run(request);
}

int CMsgBoxHolder::run(const Request& request) {
  _lastShown = Shown{request.boxId, request.bits, request.type, request.hasAnswer};
  _open = std::make_unique<BoxWindow>(this, request);
  if (!_open->open(mainWindowPtr)) {
    _open.reset();
    return -2;
  }
  if (mainWindowPtr) mainWindowPtr->enableAppWindows(false);
  // While the box is up only the pause key and the keyboard stick pass.
  if (inputMngrPtr) inputMngrPtr->enableInput(-1);
  _ended = false;
  _result = -1;
  BoxWindow* box = _open.get();
  kov::platform::runModalLoop(
      [&] {
        if (_ended || !_open) return true;
        if (box->dirty) {
          box->draw();
          box->dirty = false;
        }
        return false;
      },
      mainWindowPtr ? mainWindowPtr->handle() : 0);
  const int code = _ended ? _result : -1;
  const bool hasAnswer = request.hasAnswer;
  answer(code);
  return hasAnswer ? 0 : code;
}

void CMsgBoxHolder::answer(int code) {
  if (!_open) return;
  const Request request = _open->request();
  _open->restorePicture();
  _open.reset();
  _ended = true;
  if (mainWindowPtr) mainWindowPtr->enableAppWindows(true);
  if (inputMngrPtr) inputMngrPtr->enableInput(1);
  if (code != -1) {
    if (request.hasAnswer && request.answer.window) {
      kov::platform::sendMessage(request.answer.window, request.answer.message, request.answer.param, code);
    } else if (mainWindowPtr) {
      kov::platform::sendMessage(mainWindowPtr->handle(), MSG_MESSAGE_BOX_ANSWER, static_cast<kov::platform::WPARAM>(request.boxId),
                        code);
    }
  }
  if (!_queue.empty()) {
    const Request next = _queue.front();
    _queue.pop_front();
    run(next);
  }
}

void CMsgBoxHolder::dismissForMode(int mode) {
  _queue.erase(std::remove_if(_queue.begin(), _queue.end(), [&](const Request& r) { return (r.bits & mode) != 0; }),
               _queue.end());
  if (_open && (_open->request().bits & mode) != 0) {
    _result = -1;
    _ended = true;
  }
}

int showMsgBox(int boxId, const MsgBoxNotify* answerRecord, int dismissalBits, int type) {
  const bool singlePlayer = !mainWindowPtr || (mainWindowPtr->getMessageBoxMode(false) & 1) != 0;
  return msgBoxHolder().showMessageBox(singlePlayer, boxId, answerRecord, dismissalBits, type);
}
