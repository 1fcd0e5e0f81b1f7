#include "cockpit/sensor_suite.h"

#include "cockpit/cockpit_display_data.h"
#include "cockpit/mcockpit.h"

namespace {

// The range steps of modes 4, 5, 6, 3, 8 and 7 for each cockpit type; 0: no sensor.
constexpr int kSteps[9][6] = {
    {6, 4, 2, 2, 4, 4}, {5, 4, 2, 2, 4, 4}, {5, 4, 2, 2, 5, 5}, {6, 4, 2, 2, 5, 5}, {2, 0, 1, 1, 2, 2},
    {4, 0, 2, 2, 2, 2}, {2, 0, 1, 1, 2, 2}, {5, 4, 2, 2, 2, 2}, {4, 0, 2, 2, 4, 4},
};
constexpr std::int32_t kTableModes[6] = {4, 5, 6, 3, 8, 7};

}  // namespace

void SensorSuite::selectType() {
  const int type = cockpit() ? cockpit()->cockpitType() : 1;
  _hasMode.fill(false);
  if (type < 0 || type > 8) {
    setState(kReset);
    return;
  }
  for (int i = 0; i < 6; ++i) {
    const std::int32_t m = kTableModes[i];
    if (kSteps[type][i] <= 0) continue;
    _hasMode[static_cast<std::size_t>(m)] = true;
    if (m >= 3 && m <= 6 && _airMode == 0) _airMode = m;
  }
  // The lock mode follows the search or the auto-acquire sensor.
  _hasMode[2] = _hasMode[4] || _hasMode[6];
  if (_groundMode == 0) _groundMode = _hasMode[7] ? 7 : (_hasMode[8] ? 8 : 0);
  setState(kReset);
}

void SensorSuite::reset() {
  _mode = 0;
  _airMode = 0;
  _groundMode = 0;
  _airBand = 1;
  _cold = 1;
  _off = 0;
  setState(kReset);
}

void SensorSuite::start() {
  if (_cold) return;
  if (_mode >= 2) {
    setState(kStarted);
    scanNow();
  }
  _previousMode = _mode;
}

void SensorSuite::stop() {
  if (!_off && _mode >= 2) {
    if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setAirTracks(nullptr, 0, 0, 0, 0, 0, 0, 0.0f);
  }
  _cold = 1;
  _mode = 0;
  _airBand = 1;
  setState(kStopped);
}

std::int32_t SensorSuite::update() {
  if (_off || _mode < 2) return 0;
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setAirTracks(nullptr, 0, 0, 0, 0, 0, 0, 0.0f);
  return 1;
}

void SensorSuite::wake(bool wasStandby) {
  if (!_cold && !wasStandby) {
    scanNow();
    return;
  }
  _cold = 0;
  start();
}

void SensorSuite::nextMode() {
  if (_off) return;
  const bool wasStandby = _mode == 1;
  if (_airBand) {
    if (!_hasMode[4] && !_hasMode[5] && !_hasMode[6]) return;
    do {
      _airMode = (_airMode + 1) % 7;
      if (_airMode < 4) _airMode = 4;
    } while (!hasMode(_airMode));
    _mode = _airMode;
  } else {
    if (!_hasMode[7] && !_hasMode[8]) return;
    do {
      _groundMode = (_groundMode + 1) % 9;
      if (_groundMode < 7) _groundMode = 7;
    } while (!hasMode(_groundMode));
    _mode = _groundMode;
  }
  wake(wasStandby);
  setChanged();
}

void SensorSuite::toggleBand() {
  if (_off) return;
  const bool wasStandby = _mode == 1;
  if (!_airBand || _cold) {
    if (_airMode != 0) {
      _airBand = 1;
      _mode = _airMode;
    }
  } else if (_groundMode != 0) {
    _airBand = 0;
    _mode = _groundMode;
  }
  wake(wasStandby);
  setChanged();
}

void SensorSuite::switchOn() {
  if (!_off) return;
  start();
  _off = 0;
  setChanged();
}

void SensorSuite::switchOff() {
  if (state() == kStopped) return;
  stop();
  _off = 1;
  setChanged();
}

void SensorSuite::scanNow() {
  if (_off || _mode < 2) return;
  setChanged();
}
