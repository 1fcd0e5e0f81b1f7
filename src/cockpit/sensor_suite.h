// SensorSuite: the cockpit's sensor modes in two bands. Air band: 2 lock, 3 boresight,
// 4 search, 5 track-while-scan, 6 auto-acquire; ground band: 7 moving ground targets, 8
// ground map; 0 off and 1 standby. Which modes a cockpit has depends on its cockpit type.
// This suite keeps the modes and bands; it has no sensors and hence no tracks yet.
#pragma once

#include <array>
#include <cstdint>

#include "cockpit/cockpit_subsystem.h"

class SensorSuite final : public CockpitSubsystem {
 public:
  static constexpr std::int32_t kModes = 9;

  // Builds the modes of the owning cockpit's type (type 1 without a cockpit).
  void selectType() override;
  void reset() override;
  void start() override;
  void stop() override;
  std::int32_t update() override;

  void nextMode();
  void toggleBand();
  void switchOn();
  void switchOff();
  void scanNow();

  std::int32_t mode() const { return _mode; }
  std::int32_t airMode() const { return _airMode; }
  std::int32_t groundMode() const { return _groundMode; }
  bool inAirBand() const { return _airBand != 0; }
  bool isOff() const { return _off != 0; }
  bool hasMode(std::int32_t mode) const { return mode >= 0 && mode < kModes && _hasMode[static_cast<std::size_t>(mode)]; }
  // Without sensors there is never a target.
  bool hasTarget() const { return false; }

 private:
  // Starts a cold suite, else scans now.
  void wake(bool wasStandby);

  std::array<bool, kModes> _hasMode{};
  std::int32_t _mode = 0;
  std::int32_t _airMode = 0;
  std::int32_t _groundMode = 0;
  std::int32_t _previousMode = 0;
  std::int32_t _airBand = 1;
  std::int32_t _cold = 1;
  std::int32_t _off = 0;
};
