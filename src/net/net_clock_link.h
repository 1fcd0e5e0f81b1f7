// The network layer's answers to the simulation clocks (installed by the world layer).
#pragma once

#include "kernel/simulation_clock.h"

class NetClockLink final : public ClockNetwork {
 public:
  bool isNetworkSession() const override;
  bool isHost() const override;
  void broadcastClockSync(std::uint32_t milliseconds) override;
  void setClockHooks(void (*setClock)(std::uint32_t milliseconds), std::int64_t (*readClock)()) override;
};
