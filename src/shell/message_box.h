// Numbered message boxes: the text is a line of the message table, the buttons follow the
// box type, and the answer goes out as a window message described by the answer record.
// One holder shows one box at a time and queues the rest. A box takes the look of the
// window that is up: over the menu a bitmap dialog with bitmap buttons (a single-player
// one runs modally), over the flight a box drawn onto the back surface every frame. It
// changes its look when the flight window opens or closes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

struct MsgBoxNotify {
  kov::platform::WindowHandle window = 0;
  unsigned message = 0;
  kov::platform::WPARAM param = 0;
  std::int32_t fourth = 0;  // kept, never sent
};

struct BoxType {
  static constexpr int kOk = 0;
  static constexpr int kOkCancel = 1;
  static constexpr int kYesNoCancel = 3;
  static constexpr int kYesNo = 4;
  static constexpr int kDebriefFly = 0x10000;
  static constexpr int kDebriefFlyExit = 0x20000;
};

// The dismissal bits and message-box mode bits.
struct BoxMode {
  static constexpr int kSinglePlayer = 1;     // not in a network session
  static constexpr int kStopped = 2;          // the simulation is stopped
  static constexpr int kFlightOpening = 4;    // the flight window is opening
};

// The answer codes of the buttons of a type, left to right (an unknown type: OK).
std::vector<int> boxAnswers(int type);

class CMsgBoxHolder;

// What a box was asked with; a queued request keeps the same.
struct MsgBoxParams {
  bool singlePlayer = true;
  int boxId = 0;
  std::optional<MsgBoxNotify> answer;
  int bits = 0;
  int type = BoxType::kOk;
};

// The base of both kinds. Creating one disables the flight and menu windows, suspends game
// input and, in single player, freezes a running simulation; deleting it undoes all three.
class CKOVMsgBoxDlg : public kov::platform::Window {
 public:
  CKOVMsgBoxDlg(CMsgBoxHolder* holder, MsgBoxParams params);
  ~CKOVMsgBoxDlg() override;

  // Creates the window and lays the box out; false when it cannot be shown.
  virtual bool OnInitDialog() = 0;
  // Enter and Esc: the first button's answer, the second's (the only one for OK boxes).
  void OnOK();
  void OnCancel();
  // Drawn boxes paint themselves into the frame; menu boxes present themselves.
  virtual void draw(kov::platform::DeviceContext& dc);
  virtual bool isDrawnBox() const = 0;
  // A single-player box over the menu runs its own message loop.
  bool isModal() const { return _modal; }
  // A box moved over the menu by the holder answers through it like a modeless one.
  void setModeless() { _modal = false; }

  const MsgBoxParams& params() const { return _params; }
  // What the box says: its line of the message table.
  const std::string& text() const;
  bool frozeSimulation() const { return _frozeSimulation != 0; }
  // The modal loop's end and its answer.
  bool ended() const { return _ended; }
  int result() const { return _result; }
  void endModal(int code);

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 protected:
  // Gives the answer: a modal box ends its loop; a modeless one answers through the holder,
  // which deletes the box, so nothing may touch the box after this call.
  void choose(int code);
  const std::vector<int>& answers() const { return _answers; }

  CMsgBoxHolder* _holder;
  MsgBoxParams _params;
  bool _modal = false;

 private:
  std::vector<int> _answers;
  int _frozeSimulation = 0;
  bool _ended = false;
  int _result = -1;
};

// Over the menu: the box background with the text written into it and bitmap buttons.
class CKOVMenuMsgBoxDlg final : public CKOVMsgBoxDlg {
 public:
  static constexpr const char* kClassName = "CKOVMenuMsgBoxDlg";
  CKOVMenuMsgBoxDlg(CMsgBoxHolder* holder, MsgBoxParams params);
  ~CKOVMenuMsgBoxDlg() override;
  bool OnInitDialog() override;
  bool isDrawnBox() const override { return false; }
  // Copies the box onto the back surface and shows it.
  void paint();
  bool dirty = true;
  const kov::platform::Rect& buttonRect(int i) const { return _buttons[static_cast<std::size_t>(i)].rect; }
  int buttonCount() const { return static_cast<int>(_buttons.size()); }
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  struct Button {
    std::array<std::unique_ptr<kov::platform::Surface>, 4> images;  // up, half-down, down, disabled
    kov::platform::Rect rect{};
    std::string label;
  };
  int buttonAt(int x, int y) const;

  std::unique_ptr<kov::platform::Surface> _background;
  std::vector<Button> _buttons;
  std::shared_ptr<kov::platform::Font> _buttonFont;
  int _pressed = -1;
  std::unique_ptr<kov::platform::Surface> _saved;
};

// Over the flight: drawn with the overlay menu's shapes into every frame.
class CKOVRenderMsgBoxDlg final : public CKOVMsgBoxDlg {
 public:
  static constexpr const char* kClassName = "CKOVRenderMsgBoxDlg";
  CKOVRenderMsgBoxDlg(CMsgBoxHolder* holder, MsgBoxParams params);
  bool OnInitDialog() override;
  bool isDrawnBox() const override { return true; }
  void draw(kov::platform::DeviceContext& dc) override;
  // In box coordinates.
  const kov::platform::Rect& textRect() const { return _textRect; }
  const kov::platform::Rect& buttonRect(int i) const { return _buttons[static_cast<std::size_t>(i)]; }
  int buttonCount() const { return static_cast<int>(_labels.size()); }
  const std::string& label(int i) const { return _labels[static_cast<std::size_t>(i)]; }
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  int buttonAt(int x, int y) const;

  std::shared_ptr<kov::platform::Font> _font;
  std::vector<std::string> _labels;
  std::string _message;
  kov::platform::Rect _textRect{};
  std::array<kov::platform::Rect, 3> _buttons{};
};

class CMsgBoxHolder {
 public:
  static constexpr int kQueued = -1;
  static constexpr int kNotCreated = -2;

  // kQueued behind an open box; kNotCreated when no box could be made; for a modal box its
  // answer when it has no answer record, else 0.
  int showMessageBox(bool singlePlayer, int boxId, const MsgBoxNotify* answer, int dismissalBits, int type);
  // Answers the open box (code -1 sends nothing), deletes it and shows the next request.
  void answer(int code);
  // Drops queued requests and the open box whose dismissal bits share a bit with mode, then
  // gives the open box the look of the window that is up.
  void dismissForMode(int mode);
  void rehost();
  bool isShowing() const { return _open != nullptr; }
  // The open box's drawing into the flight's frame.
  void draw(kov::platform::DeviceContext& dc);
  // A modeless box over the menu shows itself again over the menu's frame.
  void paintOverMenu();
  // Deletes the open box and forgets the queue (the main window goes).
  void reset();

  CKOVMsgBoxDlg* openBox() const { return _open.get(); }
  int openBoxId() const { return _open ? _open->params().boxId : -1; }
  std::size_t queued() const { return _queue.size(); }
  // The box shown last: which question was asked, how it may be dismissed, and whether its
  // answer goes to an answer record.
  struct Shown {
    int boxId = -1;
    int bits = 0;
    int type = 0;
    bool hasAnswer = false;
  };
  const Shown& lastShown() const { return _lastShown; }

  ~CMsgBoxHolder();

 private:
  int show(const MsgBoxParams& params);
  std::unique_ptr<CKOVMsgBoxDlg> makeBox(const MsgBoxParams& params);
  int runModal(CKOVMsgBoxDlg* box);

  std::unique_ptr<CKOVMsgBoxDlg> _open;
  std::deque<MsgBoxParams> _queue;
  Shown _lastShown;
};

CMsgBoxHolder& msgBoxHolder();

// showMessageBox with the single-player flag = not in a network session.
int showMsgBox(int boxId, const MsgBoxNotify* answer, int dismissalBits, int type);
// A notice: no answer record, no dismissal bits, an OK button.
int showMsgBoxOnly(int boxId);
