// The control loops' network messages as a copy of an aircraft receives them: the input's
// first byte chooses the command the copy flies (none, straight flight, level flight) and
// trims the bit count; the rest is a stream of loop messages, each decoded and handed to
// the copy's autopilot as the aircraft's network receiver hands them, then the copy flies
// on for a moment.
#include <cmath>

#include "autopilot/autopilot.h"
#include "net/net_bit_stream.h"
#include "flight/aircraft_motion.h"
#include "flight/flight_data_report.h"
#include "fuzz_target.h"
#include "simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (setFlightDataReporter([](std::string_view, std::string_view) {}), true);
  (void)quiet;
  fuzz::Simulation& simulation = fuzz::Simulation::instance();
  if (size < 1) return 0;
  const std::uint8_t route = data[0];
  AircraftMotion copy(EK_AIRCRAFT, nullptr);
  copy.selectAircraftType(100);
  SimTime now = currentSimTime();
  copy.startModelMotion(now, SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()}, Vector3(0.0f, 200.0f, 0.0f));
  auto* pilot = dynamic_cast<Autopilot*>(copy.autopilot());
  if (!pilot) return 0;
  const std::int32_t commands[3] = {0, 11, 12};
  if (const std::int32_t code = commands[route % 3]) copy.handleAiCommand(code, 0, nullptr);

  const std::size_t bytes = size - 1;
  const std::size_t trim = (route >> 2) % 8;
  const std::size_t bits = bytes * 8 >= trim ? bytes * 8 - trim : 0;
  NetBitStream stream(data + 1, bytes, bits);
  LoopMessage m;
  for (int i = 0; i < 64 && stream.cursor() < stream.bitLength() && readLoopMessage(stream, m); ++i) {
    switch (m.type) {
      case kLoopSideMessage:
      case kLoopPhaseMessage: pilot->setRemoteLoopValue(m.value.value); break;
      case kLoopVectorMessage: pilot->setRemoteLoopVector(m.vector.point); break;
      case kLeadPointMessage: pilot->applyRemoteLeafUpdate(m.vector); break;
      default:
        copy.setFlightState(m.path.position, m.path.velocity, m.path.bankDegrees * kPiF / 180.0f, m.path.speedBrake,
                            m.path.flaps, m.path.gearDown);
        pilot->applyLoopPath(m.path);
        break;
    }
  }
  // Whatever was read, the stream never reads past its bits.
  stream.getSigned(32);
  simulation.time.advanceMicroseconds(600000);
  simulation.unit->step();
  now = currentSimTime();
  volatile bool finite = std::isfinite(copy.location(now).linVec.x);
  (void)finite;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto seed = [&](const char* name, std::uint8_t route, auto... messages) {
    NetBitStream bits;
    (writeLoopMessage(bits, messages), ...);
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(route | (((8 - bits.bitLength() % 8) % 8) << 2))};
    bytes.insert(bytes.end(), bits.bytes().begin(), bits.bytes().end());
    seeds.add(name, bytes);
  };
  EntityValueMessage side;
  side.header.type = kLoopSideMessage;
  side.value = 1;
  EntityValueMessage phase = side;
  phase.header.type = kLoopPhaseMessage;
  phase.value = -3;
  EntityVectorMessage vector;
  vector.header.type = kLoopVectorMessage;
  vector.point = Vector3(500.0f, 8000.0f, 2500.0f);
  EntityVectorMessage lead = vector;
  lead.header.type = kLeadPointMessage;
  LoopPathMessage path;
  path.count = 1;
  path.position = Vector3(10.0f, 400.0f, 3010.0f);
  path.velocity = Vector3(0.0f, 199.0f, 1.0f);
  path.bankDegrees = 5.0f;
  LoopPathMessage deep = path;
  deep.count = 5;
  for (std::int32_t& index : deep.path) index = 21;
  seed("values", 2, side, phase, vector);
  seed("lead_point", 2, lead);
  seed("path_level_flight", 2, path);
  seed("path_straight", 1, path, lead);
  seed("path_deep", 0, deep, path);
}
