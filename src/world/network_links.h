// The simulation's senders that pack with codecs of their own (the flight model, the
// control loops) hand their bits to the communicator through these links; the
// communicator's way to the entities is the entity layer's routing.
#pragma once

#include "autopilot/loop_messages.h"
#include "flight/flight_net_state.h"

class WorldFlightStateNetwork final : public FlightStateNetwork {
 public:
  void sendNetMessage(const std::vector<std::uint8_t>& message, double timeStamp) override;
};

class WorldLoopMessageNetwork final : public LoopMessageNetwork {
 public:
  // The copy of the aircraft whose machine decides for it.
  bool hasAuthority(const AircraftMotion& aircraft) override;
  void sendLoopMessage(const EntityVectorMessage& message, double sendTime) override;
  void sendLoopMessage(const LoopPathMessage& message, double sendTime) override;
  void sendLoopMessage(const EntityValueMessage& message, double sendTime) override;
};
