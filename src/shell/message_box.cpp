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
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/text_table.h"
#include "shell/window_messages.h"

namespace plat = kov::platform;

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
    case boxtype::kOk: return {1};
    case boxtype::kOkCancel: return {1, 2};
    case boxtype::kYesNoCancel: return {6, 7, 2};
    case boxtype::kYesNo: return {6, 7};
    case boxtype::kDebriefFly: return {100, 101};
    case boxtype::kDebriefFlyExit: return {100, 101, 102};
    default: return {1};
  }
}

// The box window: a child of the main window drawn onto the back surface.
class CMsgBoxHolder::BoxWindow final : public plat::Window {
 public:
  BoxWindow(CMsgBoxHolder* holder, const Request& request) : holder_(holder), request_(request) {
    answers_ = boxAnswers(request.type);
  }
  ~BoxWindow() override { destroy(); }

  bool open(plat::Window* main) {
    if (!main || !main->exists()) return false;
    const plat::Rect client = main->clientRect();
    int w = 360, h = 170;
    if (direct2DMngPtr && direct2DMngPtr->backSurface()) {
      const std::string root = shellPaths().menuRoot;
      background_ = plat::loadBmpSurface(plat::resolvePath(root + "\\BMP\\Misc\\Mbgback.bmp"),
                                         direct2DMngPtr->backSurface()->format());
      if (background_) {
        w = background_->width();
        h = background_->height();
      }
    }
    const plat::Rect r{(client.width() - w) / 2, (client.height() - h) / 2, (client.width() + w) / 2,
                       (client.height() + h) / 2};
    if (!create("CKOVMenuMsgBoxDlg", "", plat::WS_CHILD | plat::WS_VISIBLE, r, main)) return false;
    layoutButtons();
    setFocus();
    return true;
  }

  // Draws the box over the saved picture and presents it.
  void draw() {
    Direct2DMng* d2 = direct2DMngPtr;
    if (!d2 || !d2->backSurface()) return;
    plat::Surface& back = *d2->backSurface();
    if (!saved_) {
      saved_ = plat::Surface::create(back.width(), back.height(), back.format());
      if (saved_) saved_->blit(nullptr, back, nullptr);
    }
    const plat::Rect r = rect();
    plat::DeviceContext dc(back);
    if (background_) {
      back.bltFast(r.left, r.top, *background_, nullptr);
    } else {
      dc.selectPen(plat::Pen::solid({150, 190, 230}, 2));
      dc.selectBrush(plat::Brush::solid({24, 40, 72}));
      dc.roundRect(r.left, r.top, r.right, r.bottom, 20, 20);
    }
    if (!font_) font_ = plat::Font::create("Arial", -14, 700);
    dc.selectFont(font_);
    dc.setBkMode(plat::BackgroundMode::Transparent);
    dc.setTextColor({255, 255, 255});
    plat::Rect text{r.left + 10, r.top + 20, r.right - 10, r.bottom - 50};
    dc.drawText(messageTable().line(static_cast<std::size_t>(request_.boxId)), &text,
                plat::DT_CENTER | plat::DT_WORDBREAK);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const plat::Rect b = offset(buttons_[i]);
      dc.selectPen(plat::Pen::solid({200, 220, 240}));
      dc.selectBrush(plat::Brush::solid(static_cast<int>(i) == hot_ ? plat::Rgb{90, 120, 170} : plat::Rgb{50, 70, 110}));
      dc.roundRect(b.left, b.top, b.right, b.bottom, 12, 12);
      plat::Rect label = b;
      dc.drawText(upper(messageTable().line(static_cast<std::size_t>(labelLine(answers_[i])))), &label,
                  plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    d2->present(0);
  }

  void restorePicture() {
    if (saved_ && direct2DMngPtr && direct2DMngPtr->backSurface()) {
      direct2DMngPtr->backSurface()->blit(nullptr, *saved_, nullptr);
      direct2DMngPtr->present(0);
    }
  }

  const Request& request() const { return request_; }
  bool dirty = true;

  plat::LRESULT windowProc(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) override {
    switch (message) {
      case plat::WM_KEYDOWN:
        if (wParam == plat::kVkReturn) choose(answers_.front());
        else if (wParam == plat::kVkEscape) choose(answers_.size() > 1 ? answers_[1] : answers_.front());
        else if (wParam == 'Y' && answers_.front() == 6) choose(6);
        else if (wParam == 'N' && answers_.size() > 1 && answers_[1] == 7) choose(7);
        return 0;
      case plat::WM_MOUSEMOVE: {
        const int hot = buttonAt(plat::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                                 plat::signedHiWord(static_cast<std::uintptr_t>(lParam)));
        if (hot != hot_) {
          hot_ = hot;
          dirty = true;
        }
        return 0;
      }
      case plat::WM_LBUTTONDOWN: {
        const int hit = buttonAt(plat::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                                 plat::signedHiWord(static_cast<std::uintptr_t>(lParam)));
        if (hit >= 0) choose(answers_[static_cast<std::size_t>(hit)]);
        return 0;
      }
      default: return defWindowProc(message, wParam, lParam);
    }
  }

 private:
  void choose(int code) {
    if (mainWindowPtr) mainWindowPtr->playInterfaceClick();
    holder_->result_ = code;
    holder_->ended_ = true;
  }

  void layoutButtons() {
    const int w = rect().width(), h = rect().height();
    const int bw = 90, bh = 28, gap = bw / 2;
    const int n = static_cast<int>(answers_.size());
    const int total = n * bw + (n - 1) * gap;
    const int top = h - bh * 5 / 3;
    for (int i = 0; i < n; ++i) {
      const int left = (w - total) / 2 + i * (bw + gap);
      buttons_.push_back({left, top, left + bw, top + bh});
    }
  }

  plat::Rect offset(const plat::Rect& b) const {
    const plat::Rect r = rect();
    return {b.left + r.left, b.top + r.top, b.right + r.left, b.bottom + r.top};
  }

  int buttonAt(int x, int y) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const plat::Rect& b = buttons_[i];
      if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return static_cast<int>(i);
    }
    return -1;
  }

  CMsgBoxHolder* holder_;
  Request request_;
  std::vector<int> answers_;
  std::vector<plat::Rect> buttons_;
  int hot_ = -1;
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<plat::Surface> saved_;
  std::shared_ptr<plat::Font> font_;
};

CMsgBoxHolder& msgBoxHolder() {
  static CMsgBoxHolder holder;
  return holder;
}

CMsgBoxHolder::~CMsgBoxHolder() = default;

int CMsgBoxHolder::openBoxId() const { return open_ ? open_->request().boxId : -1; }

int CMsgBoxHolder::showMessageBox(bool singlePlayer, int boxId, const MsgBoxNotify* answerRecord, int bits, int type) {
  Request request{singlePlayer, boxId, answerRecord != nullptr, answerRecord ? *answerRecord : MsgBoxNotify{}, bits,
                  type};
  if (open_) {
    queue_.push_back(request);
    return -1;
  }
  return run(request);
}

int CMsgBoxHolder::run(const Request& request) {
  lastShown_ = Shown{request.boxId, request.bits, request.type, request.hasAnswer};
  open_ = std::make_unique<BoxWindow>(this, request);
  if (!open_->open(mainWindowPtr)) {
    open_.reset();
    return -2;
  }
  if (mainWindowPtr) mainWindowPtr->enableAppWindows(false);
  ended_ = false;
  result_ = -1;
  BoxWindow* box = open_.get();
  plat::runModalLoop(
      [&] {
        if (ended_ || !open_) return true;
        if (box->dirty) {
          box->draw();
          box->dirty = false;
        }
        return false;
      },
      mainWindowPtr ? mainWindowPtr->handle() : 0);
  const int code = ended_ ? result_ : -1;
  const bool hasAnswer = request.hasAnswer;
  answer(code);
  return hasAnswer ? 0 : code;
}

void CMsgBoxHolder::answer(int code) {
  if (!open_) return;
  const Request request = open_->request();
  open_->restorePicture();
  open_.reset();
  ended_ = true;
  if (mainWindowPtr) mainWindowPtr->enableAppWindows(true);
  if (code != -1) {
    if (request.hasAnswer && request.answer.window) {
      plat::sendMessage(request.answer.window, request.answer.message, request.answer.param, code);
    } else if (mainWindowPtr) {
      plat::sendMessage(mainWindowPtr->handle(), shellmsg::kMessageBoxAnswer, static_cast<plat::WPARAM>(request.boxId),
                        code);
    }
  }
  if (!queue_.empty()) {
    const Request next = queue_.front();
    queue_.pop_front();
    run(next);
  }
}

void CMsgBoxHolder::dismissForMode(int mode) {
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Request& r) { return (r.bits & mode) != 0; }),
               queue_.end());
  if (open_ && (open_->request().bits & mode) != 0) {
    result_ = -1;
    ended_ = true;
  }
}

int showMsgBox(int boxId, const MsgBoxNotify* answerRecord, int dismissalBits, int type) {
  const bool singlePlayer = !mainWindowPtr || (mainWindowPtr->getMessageBoxMode(false) & 1) != 0;
  return msgBoxHolder().showMessageBox(singlePlayer, boxId, answerRecord, dismissalBits, type);
}
