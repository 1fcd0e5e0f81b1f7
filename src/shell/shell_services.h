// The shell's answers to the simulation kernel (game events to the windows, the flight
// window's zoom, force effects, the progress bar, the game settings' revival values,
// whether the in-flight map is shown).
#pragma once

#include "world/sim_services.h"

class KernelShellServices final : public ShellServices {
 public:
  void sendGameEventToWindows(int code, std::int32_t value) override;
  void setFlightWindowZoom(int view, float zoom) override;
  void createAllForceEffects() override;
  void stopAllForceEffects() override;
  void deleteMissionProgressBar() override;
  int revivalLimit() const override;
  int revivalDelay() const override;
  bool inFlightMapShown() const override;
};

