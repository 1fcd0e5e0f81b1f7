// The fixed-wing flight model's network messages as a copy of an aircraft receives them:
// the input's first byte gives the length of each message, the rest is cut into messages
// of that length and each goes to a following copy, then the copy's pose is asked for.
#include <cmath>
#include <memory>

#include "flight/aircraft_motion.h"
#include "flight/flight_data_report.h"
#include "flight/flight_net_state.h"
#include "fuzz_target.h"
#include "simulation.h"

// One simulated aircraft is set moving, marked as owned elsewhere and fed the input piece by
// piece. Each piece is first unpacked on its own and then given to the copy, whose state builds up
// from message to message. The results of both calls are ignored, since a refused message is a
// normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (setFlightDataReporter([](std::string_view, std::string_view) {}), true);
  (void)quiet;
  fuzz::Simulation& simulation = fuzz::Simulation::instance();
  (void)simulation;
  if (size < 1) return 0;
  // A zero byte means one message made of all the rest. With a one-byte input the length is then
  // 0, but the loop below does not start, so it cannot stand still.
  const std::size_t length = data[0] == 0 ? size - 1 : data[0];
  AircraftMotion copy(EK_AIRCRAFT, nullptr);
  copy.selectAircraftType(100);
  const SimTime now = currentSimTime();
  copy.startModelMotion(now, SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()}, Vector3(0.0f, 200.0f, 0.0f));
  copy.setControlOwner(1);
  for (std::size_t at = 1; at < size; at += length) {
    // The last piece may be short: 10 bytes with a length of 4 give pieces of 4, 4 and 1.
    const std::size_t n = std::min(length, size - at);
    flightnet::FlightMessage message;
    (void)flightnet::unpackFlightMessage(data + at, n, message);
    (void)copy.receiveFlightState(data + at, n);
  }
  const SixDegFreedom pose = copy.location(now + 0.5);
  // The volatile store keeps the query from being optimised away; the value itself is not checked.
  volatile bool finite = std::isfinite(pose.linVec.x);
  (void)finite;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  // The target cuts at one fixed length, so each packed message is padded with zeros to the
  // longest, and that length becomes the first byte. It must lie between 1 and 255 to survive the
  // cast.
  auto seed = [&](const char* name, std::initializer_list<flightnet::FlightMessage> messages) {
    std::vector<std::uint8_t> bytes;
    std::size_t longest = 0;
    std::vector<std::vector<std::uint8_t>> packed;
    for (const auto& m : messages) {
      packed.push_back(flightnet::packFlightMessage(m));
      longest = std::max(longest, packed.back().size());
    }
    bytes.push_back(static_cast<std::uint8_t>(longest));
    for (auto& p : packed) {
      p.resize(longest, 0);
      bytes.insert(bytes.end(), p.begin(), p.end());
    }
    seeds.add(name, bytes);
  };
  flightnet::FlightMessage pose;
  pose.position = Vector3(100.0f, 2000.0f, 3000.0f);
  pose.yaw = 0.5f;
  pose.time = 1.2;
  flightnet::FlightMessage later = pose;
  // 40 further in 0.2 seconds is 200 a second, the speed the copy starts with.
  later.position.y += 40.0f;
  later.time = 1.4;
  flightnet::FlightMessage state = later;
  state.type = flightnet::kStateType;
  state.time = 2.0;
  state.engineCode = 3;
  state.stickCode = 4;
  state.engineOn = 1;
  flightnet::FlightMessage fuel;
  fuel.type = flightnet::kFuelType;
  fuel.fuel = 2000.0f;
  flightnet::FlightMessage command;
  command.type = flightnet::kAiCommandType;
  command.commandCode = 12;
  flightnet::FlightMessage noAttitude;
  noAttitude.type = flightnet::kNoAttitudeType;
  seed("track.bin", {pose, later, state});
  seed("mixed.bin", {fuel, command, noAttitude, pose, pose});
}
