// The aircraft database BD.IBX (in the folder KOV.ibx [Path] AircraftDB_Path names) as an
// aircraft type's record loads it: a few of the file's sections loaded and released, each
// with the envelope file its section names (the demo world's envelopes stand beside it).
#include "flight/aircraft_parameters.h"
#include "flight/flight_data_report.h"
#include "flightwriters/flight_writers.h"
#include "fuzz_target.h"
#include "kernel/settings.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/paths.h"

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
