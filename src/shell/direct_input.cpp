#include "shell/direct_input.h"

bool CDirectInput::DirectInputCreate() {
  created_ = true;
  return true;
}

void CDirectInput::enableAxes(bool stick, bool throttle, bool rudder) {
  axes_[0] = stick;
  axes_[1] = throttle;
  axes_[2] = rudder;
}
