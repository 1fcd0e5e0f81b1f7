#include "shell/direct_input.h"

bool CDirectInput::DirectInputCreate() {
  _created = true;
  return true;
}

void CDirectInput::enableAxes(bool stick, bool throttle, bool rudder) {
  _axes[0] = stick;
  _axes[1] = throttle;
  _axes[2] = rudder;
}
