// The message boxes a test shell was asked, and the answers it gives in turn (OK for a
// one-button box, No otherwise, once the list runs out).
#pragma once

#include <deque>
#include <vector>

#include "menu/menu_wnd.h"

struct BoxAnswers {
  std::vector<int> boxes;
  std::deque<int> answers;
  int answer(int boxId, int type) {
    boxes.push_back(boxId);
    if (answers.empty()) return type == MenuShell::kOkBox ? MenuShell::kOk : MenuShell::kNo;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
};
