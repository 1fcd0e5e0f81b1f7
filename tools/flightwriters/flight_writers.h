// Writers of the flight model's data files: the aircraft database BD.IBX (INI sections of
// keys) and the flight-envelope text files (minimum-velocity graphs), and the generator of
// plausible envelope graphs from a few figures of an aircraft.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace flightwriters {

struct EnvelopePoint {
  int knots = 0;
  int feet = 0;
};

// One minimum-velocity graph: the lowest speed for load factor g, rising with altitude.
struct EnvelopeGraph {
  int g = 0;
  std::vector<EnvelopePoint> points;
};

struct EnvelopeTable {
  int altitudeStepFeet = 1000;
  std::vector<EnvelopeGraph> graphs;  // in ascending g
  int declaredGraphs = -1;            // NumberOfG-Graphs; -1 writes the real count
  bool closeTable = true;             // a "[" line after the table
};

// The file text: [Params], the minimum-velocity table, and the two further table headers.
std::string envelopeText(const EnvelopeTable& table);

// Figures of an aircraft from which its envelope is generated.
struct EnvelopeFigures {
  double stallKnots = 120.0;    // 1 g minimum speed at sea level, clean
  int maxG = 9;
  int minG = -3;
  int ceilingFeet = 50000;      // where 1 g is no longer available
  int altitudeStepFeet = 1000;  // spacing of the resampled lists
};

// Graphs minG .. maxG: the minimum speed grows with the square root of the load factor
// and of the thinning air; the ceiling falls as the load factor grows; G = 0 is available
// at any speed up to the highest ceiling.
EnvelopeTable demoEnvelope(const EnvelopeFigures& figures);

// One INI section of BD.IBX; keys are written as they stand (a trailing blank stays).
struct DatabaseSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};

std::string databaseText(const std::vector<DatabaseSection>& sections, const std::string& heading = {});

// Writes BD.IBX and one envelope file per section (<section>.env) into a folder from an
// aircraft source: an INI file whose keys are copied into the database section of their
// type, except EnvelopeStallSpeed, EnvelopeCeiling and EnvelopeAltitudeStep, which with
// MaxG and MinG give the envelope's figures. The section [Autopilot] is no aircraft type:
// it holds the autopilot's gains and is copied without an envelope. False when the source
// has no section or a file cannot be written.
bool writeAircraftData(const std::string& sourceIni, const std::filesystem::path& folder);

}  // namespace flightwriters
