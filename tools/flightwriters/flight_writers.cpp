/*
 * Turns an aircraft source INI into the flight model's data files. Each aircraft section yields a
 * few figures, from which a minimum-speed graph per load factor is computed and written as text to
 * an envelope file; the section's other keys go into an in-memory database together with that
 * file's name. The database is written last, after the envelope files it refers to.
 */
#include "flightwriters/flight_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace flightwriters {

namespace {

// Air density relative to sea level in the standard atmosphere.
double densityRatio(double feet) {
  const double metres = feet * 0.3048;
  // The power law serves up to 11000 m and the exponential above it. Both give about 0.297 at the
  // boundary, so the curve has no step there; carried on beyond about 44 km, the power's base
  // would turn negative.
  if (metres <= 11000.0) return std::pow(1.0 - 2.25577e-5 * metres, 4.2559);
  return 0.29707 * std::exp(-(metres - 11000.0) / 6341.6);
}

EnvelopeGraph graphFor(int g, double stallKnots, int ceilingFeet) {
  EnvelopeGraph graph;
  graph.g = g;
  // Points every 10000 ft (wider for very high ceilings, so a graph keeps at most 12).
  const int spacing = std::max(10000, (ceilingFeet + 10) / 11);
  // The last point is clamped to the ceiling itself: 45000 ft gives 0, 10000, 20000, 30000, 40000
  // and 45000. The loop ends only through that exact match.
  for (int feet = 0;; feet += spacing) {
    const int at = std::min(feet, ceilingFeet);
    // Lift goes with density times speed squared, so the speed rises with the inverse root of the
    // density: 120 knots at sea level become 242 at 40000 ft. G = 0 needs no lift and stays at 0
    // knots.
    const double knots = g == 0 ? 0.0 : stallKnots / std::sqrt(densityRatio(at));
    graph.points.push_back({static_cast<int>(std::lround(knots)), at});
    if (at == ceilingFeet) break;
  }
  return graph;
}

// Reads the leading number and cuts its fraction: "9.7" gives 9 and text after the number is
// ignored. Text without a number, infinities, NaN and magnitudes above a million give the
// fallback, which also keeps the conversion to int in range.
int wholeNumber(const std::string& text, int fallback) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v) || std::fabs(v) > 1e6) return fallback;
  return static_cast<int>(v);
}

}  // namespace

std::string envelopeText(const EnvelopeTable& table) {
  std::ostringstream out;
  out << "; Flight envelope: minimum speed (knots) for each whole load factor G by altitude (feet).\n";
  out << "[Params]\n";
  out << "NumberOfG-Graphs=" << (table.declaredGraphs >= 0 ? table.declaredGraphs : static_cast<int>(table.graphs.size()))
      << "\n";
  out << "AltitudeStep=" << table.altitudeStepFeet << "\n\n";
  out << "[Min Velocity Table]\n";
  for (const EnvelopeGraph& graph : table.graphs) {
    for (const EnvelopePoint& p : graph.points) out << graph.g << " " << p.knots << " " << p.feet << "\n";
  }
  if (table.closeTable) out << "[Max Velocity Table]\n[Sus Velocity Table]\n";
  return out.str();
}

EnvelopeTable demoEnvelope(const EnvelopeFigures& f) {
  EnvelopeTable table;
  table.altitudeStepFeet = f.altitudeStepFeet;
  // Everything stays below the envelope's closing altitude of 30000 m.
  const int topFeet = std::min(90000, f.ceilingFeet + f.ceilingFeet / 5);
  // With the default figures, g = 4 doubles the stall speed to 240 knots and lowers the ceiling to
  // about 39500 ft, while g = -1 gives 150 knots and about 42500 ft. topFeet serves G = 0 alone.
  // If minG exceeds maxG, the table has no graphs.
  for (int g = f.minG; g <= f.maxG; ++g) {
    int ceiling = topFeet;
    double stall = f.stallKnots;
    if (g > 0) {
      ceiling = static_cast<int>(f.ceilingFeet * (1.0 - 0.07 * (g - 1)));
      stall = f.stallKnots * std::sqrt(static_cast<double>(g));
    } else if (g < 0) {
      ceiling = static_cast<int>(f.ceilingFeet * (1.0 - 0.15 * -g));
      stall = 1.25 * f.stallKnots * std::sqrt(static_cast<double>(-g));
    }
    // From g = 16 the factor above is negative; the floor keeps a graph of at least two points, at
    // 0 and 5000 ft.
    ceiling = std::max(ceiling, 5000);
    table.graphs.push_back(graphFor(g, stall, ceiling));
  }
  return table;
}

std::string databaseText(const std::vector<DatabaseSection>& sections, const std::string& heading) {
  std::ostringstream out;
  if (!heading.empty()) out << heading;
  for (const DatabaseSection& section : sections) {
    out << "\n[" << section.name << "]\n";
    for (const auto& [key, value] : section.keys) out << key << "=" << value << "\n";
  }
  return out.str();
}

namespace {

constexpr const char* kAutopilotSection = "Autopilot";

// Two of the simulator's autopilot keys end in a blank, which an INI source cannot hold.
std::string autopilotKey(const std::string& key) {
  if (kov::platform::equalsNoCase(key, "ChangeAltBeta")) return "ChangeAltBeta ";
  if (kov::platform::equalsNoCase(key, "NoChangeRollCone")) return "NoChangeRollCone ";
  return key;
}

}  // namespace

bool writeAircraftData(const std::string& sourceIni, const std::filesystem::path& folder) {
  const std::vector<std::string> sections = kov::platform::profileSectionNames(sourceIni);
  if (sections.empty()) return false;
  std::vector<DatabaseSection> database;
  for (const std::string& name : sections) {
    DatabaseSection section{name, {}};
    if (kov::platform::equalsNoCase(name, kAutopilotSection)) {
      // The autopilot's gains are no aircraft type: copied as they stand, without an envelope.
      for (const std::string& key : kov::platform::profileSectionKeys(name, sourceIni))
        section.keys.push_back({autopilotKey(key), kov::platform::profileString(name, key, "", sourceIni)});
      database.push_back(std::move(section));
      continue;
    }
    EnvelopeFigures figures;
    std::string maxG = "9", minG = "-3";
    for (const std::string& key : kov::platform::profileSectionKeys(name, sourceIni)) {
      const std::string value = kov::platform::profileString(name, key, "", sourceIni);
      // MaxG and MinG feed the envelope but do not skip the rest of the loop, so they are also
      // copied into the database.
      if (kov::platform::equalsNoCase(key, "MaxG")) maxG = value;
      if (kov::platform::equalsNoCase(key, "MinG")) minG = value;
      // A prefix test: a key starting with "Envelope" stays out of the database, whether or not
      // one of the three names below matches.
      if (key.rfind("Envelope", 0) == 0) {
        if (key == "EnvelopeStallSpeed") figures.stallKnots = wholeNumber(value, 120);
        if (key == "EnvelopeCeiling") figures.ceilingFeet = wholeNumber(value, 50000);
        if (key == "EnvelopeAltitudeStep") figures.altitudeStepFeet = wholeNumber(value, 1000);
        continue;
      }
      // The simulator's key for the flaps' lift ends in a blank.
      section.keys.push_back({kov::platform::equalsNoCase(key, "FlapsLiftCoef") ? "FlapsLiftCoef " : key, value});
    }
    // Converted after the loop because the keys may stand anywhere in the section; a missing or
    // unreadable value ends up as 9 or -3.
    figures.maxG = wholeNumber(maxG, 9);
    figures.minG = wholeNumber(minG, -3);
    const std::string envelopeFile = name + ".env";
    section.keys.push_back({"FlightEnvelopeFile", envelopeFile});
    // A failure here returns before BD.IBX is written, but envelope files of earlier sections
    // remain in the folder.
    if (!kov::platform::writeFileBytes(folder / envelopeFile, envelopeText(demoEnvelope(figures)),
                                       kov::platform::MakeFolders::Yes))
      return false;
    database.push_back(std::move(section));
  }
  return kov::platform::writeFileBytes(folder / "BD.IBX",
                                       databaseText(database,
                                                    "; The aircraft database of the demo world, written by kovdata\n"
                                                    "; from content/sources/aircraft.ini (see there for the units).\n"),
                                       kov::platform::MakeFolders::Yes);
}

}  // namespace flightwriters
