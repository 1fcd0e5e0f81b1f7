// The aircraft database BD.IBX (in the folder KOV.ibx [Path] AircraftDB_Path names) as an
// aircraft type's record loads it: a few of the file's sections loaded and released, each
// with the envelope file its section names (the demo world's envelopes stand beside it).
// The forces of each loaded record at a few flight states must be finite numbers.
#include <cmath>
#include <cstdlib>

#include "flight/aircraft_parameters.h"
#include "flight/flight_data_report.h"
#include "flightwriters/flight_writers.h"
#include "fuzz_target.h"
#include "kernel/settings.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace {

bool finite(float v) { return std::isfinite(v); }

// Whatever the file held, the record the flight model is given keeps its forces finite:
// a few states from the runway to high and fast, at idle and at full throttle.
void flyFewStates(const AircraftParameters& record) {
  const struct {
    float altitude, speed, pitch, roll, throttle, pull;
    std::int32_t onGround;
  } states[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1},       {0.0f, 60.0f, 0.05f, 0.0f, 1.0f, 0.3f, 1},
      {1000.0f, 150.0f, 0.1f, 0.5f, 0.6f, 1.0f, 0},  {9000.0f, 400.0f, -0.2f, -1.2f, 1.0f, -1.0f, 0},
      {15000.0f, 600.0f, 0.0f, 3.0f, 0.2f, 0.5f, 0},
  };
  for (const auto& s : states) {
    AeroInputs in;
    in.altitude = s.altitude;
    in.speed = s.speed;
    in.pitch = s.pitch;
    in.roll = s.roll;
    in.onGround = s.onGround;
    in.throttle = s.throttle;
    in.pitchDemand = s.pull;
    in.rollDemand = s.pull;
    in.storesAndFuel = 1000.0f;
    const AeroResults out = record.aeroForces(in);
    for (float v : {out.side, out.rollCommand, out.engineDemand, out.fuelFlow, out.normalForce, out.aoaForce,
                    out.thrust, out.drag, out.mass})
      if (!finite(v)) std::abort();
    const Vector3 a = record.worldAcceleration(out.normalForce, out.thrust, out.drag, out.mass, in.speed, out.side,
                                               0.1f, in.pitch, in.roll, 0.0f, in.onGround, nullptr);
    if (!finite(a.x) || !finite(a.y) || !finite(a.z)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool world = [] {
    setFlightDataReporter([](std::string_view, std::string_view) {});
    const auto& root = fuzz::scratchFolder();
    kov::platform::PathService::instance().setRoot(root);
    kov::platform::writeFileBytes(root / "KOV.ibx", std::string("[Path]\nAircraftDB_Path=MotionData\n"));
    releaseProfileTable();
    return flightwriters::writeAircraftData(fuzz::contentPath("sources/aircraft.ini").string(), root / "MotionData");
  }();
  if (!world) std::abort();
  const std::string path = fuzz::writeInput("MotionData/BD.IBX", data, size);
  std::vector<std::string> sections = kov::platform::profileSectionNames(path);
  if (sections.size() > 2) sections.resize(2);
  sections.push_back("F-16");
  for (const std::string& section : sections) {
    AircraftParameters record;
    record.loadAircraftParameters(section);
    float mach = 0, density = 0;
    record.atmosphere(3000.0f, 200.0f, mach, 0.0f, density);
    (void)record.dynamicForce(200.0f, density);
    flyFewStates(record);
    record.release();
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  const auto folder = fuzz::scratchFolder() / "seed_world";
  if (!flightwriters::writeAircraftData(fuzz::contentPath("sources/aircraft.ini").string(), folder)) std::abort();
  const auto bytes = kov::platform::readFileBytes(folder / "BD.IBX");
  if (!bytes) std::abort();
  seeds.add("BD.IBX", *bytes);
  seeds.add("one_type.ibx", flightwriters::databaseText({{"F-16", {{"EmptyWeight", "16000"}, {"WingArea", "300"},
                                                                  {"MaxG", "9"}, {"FlightEnvelopeFile", "F-16.env"}}}}));
}
