// Flight-envelope files (the minimum-velocity graphs of an aircraft type) as the aircraft
// record loads them, then every lookup of the flight model over a spread of altitudes,
// speeds and load factors.
#include "flight/flight_data_report.h"
#include "flight/flight_envelope.h"
#include "flightwriters/flight_writers.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (setFlightDataReporter([](std::string_view, std::string_view) {}), true);
  (void)quiet;
  const std::string path = fuzz::writeInput("F-16.env", data, size);
  FlightEnvelope envelope;
  envelope.load(path);
  for (float g = -12.0f; g <= 12.0f; g += 1.5f) {
    const float ceiling = envelope.ceilingAt(g);
    for (float altitude = -100.0f; altitude <= 32000.0f; altitude += 4000.0f) {
      (void)envelope.velocityAt(altitude, g, ceiling);
      float limit = 0;
      (void)envelope.loadLimit(altitude, 50.0f + altitude / 100.0f, g, limit);
      (void)envelope.ceilingLimit(g, altitude);
    }
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("demo.env", flightwriters::envelopeText(flightwriters::demoEnvelope({})));
  flightwriters::EnvelopeFigures small;
  small.maxG = 2;
  small.minG = -1;
  small.altitudeStepFeet = 5000;
  flightwriters::EnvelopeTable open = flightwriters::demoEnvelope(small);
  open.closeTable = false;
  seeds.add("small_unclosed.env", flightwriters::envelopeText(open));
}
