// The aircraft database MotionData/BD.IBX and one flight-envelope file per aircraft type,
// from the commented source content/sources/aircraft.ini.
#include "flightwriters/flight_writers.h"
#include "kovdata/generator.h"

namespace {

bool writeFlightData(const kovdata::WorldContext& world) {
  return flightwriters::writeAircraftData((world.content / "sources" / "aircraft.ini").string(),
                                          world.out / "MotionData");
}

}  // namespace

KOVDATA_GENERATOR("flight", 20, writeFlightData);
