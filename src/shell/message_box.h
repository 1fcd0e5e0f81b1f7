// Numbered message boxes: the text is a line of the message table, the buttons follow the
// box type, and the answer goes out as a window message described by the answer record.
// One holder shows one box at a time and queues the rest. In this build every box is the
// menu kind, drawn over the current picture and run modally.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

struct MsgBoxNotify {
  kov::platform::WindowHandle window = 0;
  unsigned message = 0;
  kov::platform::WPARAM param = 0;
  std::int32_t fourth = 0;
};

struct BoxType {
  static constexpr int kOk = 0;
  static constexpr int kOkCancel = 1;
  static constexpr int kYesNoCancel = 3;
  static constexpr int kYesNo = 4;
  static constexpr int kDebriefFly = 0x10000;
  static constexpr int kDebriefFlyExit = 0x20000;
};

// The answer codes of the buttons of a type, left to right.
std::vector<int> boxAnswers(int type);

class CMsgBoxHolder {
 public:
  // -1 when queued behind an open box; for a modal box without answer record its answer,
  // else 0.
  int showMessageBox(bool singlePlayer, int boxId, const MsgBoxNotify* answer, int dismissalBits, int type);
  // Answers the open box (code -1 sends nothing) and shows the next queued request.
  void answer(int code);
  // Drops queued requests and the open box whose dismissal bits share a bit with mode.
  void dismissForMode(int mode);
  bool isShowing() const { return _open != nullptr; }
  int openBoxId() const;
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
  struct Request {
    bool singlePlayer;
    int boxId;
    bool hasAnswer;
    MsgBoxNotify answer;
    int bits;
    int type;
  };
  class BoxWindow;
  int run(const Request& request);

  std::unique_ptr<BoxWindow> _open;
  std::deque<Request> _queue;
  int _result = 0;
  bool _ended = false;
  Shown _lastShown;
};

CMsgBoxHolder& msgBoxHolder();

// showMessageBox with the single-player flag = not in a network session.
int showMsgBox(int boxId, const MsgBoxNotify* answer, int dismissalBits, int type);
