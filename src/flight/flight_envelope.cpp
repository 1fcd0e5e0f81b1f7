/*
 * Turns a text table of minimum speeds per whole load factor and altitude into lookup structures,
 * and answers speed, ceiling and load questions from them. Loading parses and range-checks the
 * rows first, then builds a column table, fits two ceiling lines and resamples the graphs at fixed
 * altitude steps. The ceiling lines depend on the zero column and G range found while the table is
 * built, so that order must stay. Speed and ceiling lookups interpolate in the table, while the
 * load lookup works on the resampled lists and turns to the ceiling lines above a graph's top. A
 * refused load goes through clear(), whose negative zero column is what marks the envelope as
 * empty.
 */
#include "flight/flight_envelope.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "flight/flight_data_report.h"
#include "kernel/math_types.h"
#include "platform/file_io.h"
#include "platform/ini.h"

namespace {

constexpr float kKnotsToMetresPerSecond = 0.514722228f;
constexpr float kFeetToMetres = 0.3048f;
// Plausibility bounds of the numbers of an envelope file.
constexpr int kMaxAbsG = 30;
constexpr int kMaxKnots = 5000;
constexpr int kMaxAltitudeStepFeet = 100000;
// Longer lines are cut here and the rest of the line is dropped, not read as a further row.
constexpr std::size_t kMaxLineLength = 255;
constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

constexpr std::string_view kMinTableHeader = "[Min Velocity Table]";

// The length test comes first so that the loop cannot index past a short line. Text after the
// prefix is ignored, so a header followed by blanks or a remark still matches.
bool startsWithNoCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // casts.
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One "%d"-style integer: blanks, an optional sign, at least one digit. Values beyond the
// int range are held at its ends (the range checks refuse them later).
bool parseInt(std::string_view text, std::size_t& i, long long& value) {
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  long long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    // Further digits are consumed but no longer added once v has passed the int range, so v cannot
    // overflow. For example, 99999999999 stops at 9999999999, which is still far outside the
    // accepted ranges.
    if (v < static_cast<long long>(INT_MAX) + 1) v = v * 10 + (text[i] - '0');
    ++i;
  }
  value = negative ? -v : v;
  return true;
}

// The position i carries on from one number to the next, so "3 250 10000" gives 3, 250 and 10000.
// Text after the third number is ignored. On failure, out may already hold the first numbers.
bool parseThreeInts(std::string_view line, long long out[3]) {
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (!parseInt(line, i, out[k])) return false;
  }
  return true;
}

// Keeps a lookup argument usable: a value that is not a number counts as 0.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

struct ListAnswer {
  int code = 1;  // 1: nothing at or above the speed, 0: both sides, -1: only above
  const FlightEnvelope::LoadPoint* below = nullptr;
  const FlightEnvelope::LoadPoint* above = nullptr;
};

// Needs the list in ascending speed. With speeds 60, 90 and 120, a speed of 100 gives below 90,
// above 120 and code 0; 50 gives code -1; 130 gives code 1 with below at 120. The answer points
// into the list, so it is good only while the list is unchanged.
ListAnswer searchList(const std::vector<FlightEnvelope::LoadPoint>& list, float speed) {
  ListAnswer answer;
  for (const auto& p : list) {
    if (p.velocity >= speed) {
      answer.above = &p;
      // An exact hit serves as both neighbours, so a speed equal to the slowest entry gets code 0
      // and not -1.
      if (p.velocity == speed) answer.below = &p;
      break;
    }
    answer.below = &p;
  }
  if (!answer.above) {
    answer.code = 1;
  } else {
    answer.code = answer.below ? 0 : -1;
  }
  return answer;
}

// Inserts before the first faster point, which keeps the ascending order searchList depends on.
// Points of equal speed stay in the order they were added.
void insertByVelocity(std::vector<FlightEnvelope::LoadPoint>& list, FlightEnvelope::LoadPoint p) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& q) { return q.velocity > p.velocity; });
  list.insert(it, p);
}

std::string formatted(const char* format, int a, int b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

void FlightEnvelope::clear() {
  _minTable.clear();
  _lastRow.clear();
  // Any negative value means "not loaded", since loaded() tests only the sign. Real columns start
  // at 1.
  _zeroColumn = -20;
  _graphCount = 0;
  _altitudeStep = 0.0f;
  _minG = 0.0f;
  _maxG = 0.0f;
  _upperCeilingLine = LinearMap();
  _lowerCeilingLine = LinearMap();
  _positiveLists.clear();
  _negativeLists.clear();
}

bool FlightEnvelope::load(const std::string& path) {
  clear();
  // Clears before reporting, so no refusal leaves half-filled members behind, and returns false so
  // that callers can return its result directly.
  auto refuse = [&](std::string_view caption, std::string_view text) {
    clear();
    reportFlightDataProblem(caption, text);
    return false;
  };

  // Only a plain file of a sensible size is read (an envelope is a few kilobytes).
  std::error_code ec;
  const bool plainFile = std::filesystem::is_regular_file(path, ec);
  const auto bytes = plainFile ? std::filesystem::file_size(path, ec) : 0;
  if (!plainFile || ec || bytes > kMaxFileBytes) return refuse(path, "Could Not Open Flight Envelope File");
  auto text = kov::platform::readFileText(path);
  if (!text) return refuse(path, "Could Not Open Flight Envelope File");
  const int graphs = kov::platform::profileInt("Params", "NumberOfG-Graphs", 0, path);
  // The fallback passed for the key is 0, so a missing entry and a written 0 end in the same
  // report.
  if (graphs == 0) return refuse(path, "[Params],NumberOfG-Graphs is missing at file");
  if (graphs < 0 || graphs > kMaxGraphs) return refuse(path, "[Params],NumberOfG-Graphs is out of range at file");
  const int stepFeet = kov::platform::profileInt("Params", "AltitudeStep", 0, path);
  if (stepFeet <= 0 || stepFeet > kMaxAltitudeStepFeet)
    return refuse(path, "[Params],AltitudeStep is missing or not above 0 at file");

  // The rows of the first minimum-velocity table, converted and checked.
  std::vector<Line> lines;
  bool inTable = false;
  bool closed = false;
  std::string_view rest(*text);
  while (!rest.empty() && !closed) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline is still processed: it takes the whole remainder, and the loop
    // ends after it.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength);
    if (!inTable) {
      // The header line itself is consumed here, so rows are read from the line after it.
      inTable = startsWithNoCase(line, kMinTableHeader);
      continue;
    }
    long long v[3];
    if (!parseThreeInts(line, v)) {
      // Lines that do not hold three numbers, such as blank ones, are skipped. Only a "[" in the
      // first position ends the table.
      if (!line.empty() && line[0] == '[') closed = true;
      continue;
    }
    // The converted altitude must stay below the closing altitude, so that the closing point added
    // later lies above the graph. With 0.3048 m per foot, 98425 ft (29999.94 m) passes and 98426
    // ft (30000.24 m) is refused.
    if (v[0] < -kMaxAbsG || v[0] > kMaxAbsG || v[1] < 0 || v[1] > kMaxKnots || v[2] < 0 ||
        static_cast<double>(v[2]) * kFeetToMetres >= kClosingAltitude) {
      char message[96];
      // The number counts accepted rows, so skipped lines in the table are not included in it.
      std::snprintf(message, sizeof message, "Table line %zu has a G, speed or altitude out of range", lines.size() + 1);
      return refuse("Minimum Velocity Graph", message);
    }
    lines.push_back({static_cast<int>(v[0]), static_cast<float>(v[1]) * kKnotsToMetresPerSecond,
                     static_cast<float>(v[2]) * kFeetToMetres});
  }
  // The table is expected to be closed by a "[" line; at the end of the file it ends there.
  if (inTable && !closed) reportFlightDataProblem("loadMinVels", "Could Not Get Line From Flight Envelope File ");

  // Set before the table is sized, because columns() is derived from _graphCount: 3 graphs give 5
  // columns with the two guards, so 70 points of 14 rows each.
  _graphCount = graphs;
  _altitudeStep = static_cast<float>(stepFeet) * kFeetToMetres;
  _minTable.assign(static_cast<std::size_t>(columns() * kRows), TablePoint());
  _lastRow.assign(static_cast<std::size_t>(columns()), 0);
  if (!loadMinVels(lines, path)) {
    clear();
    return false;
  }
  // Needs _zeroColumn, _minG and _maxG, which loadMinVels has just set.
  setCeilingLines();
  loadFlightEnvelopes(lines);
  return true;
}

// Fills one column per load factor, starting at column 1, with c as the current column and n as
// its next free row. A change of G closes the current column and opens the next. A false return
// leaves the table partly built, and load() then clears it.
bool FlightEnvelope::loadMinVels(const std::vector<Line>& lines, const std::string& path) {
  int c = 0;
  int n = 0;
  int lastG = INT_MIN;
  // Adds a point at the closing altitude with the graph's last speed, so a lookup can always read
  // the row after the last real one. The last row recorded excludes this point. Each opened column
  // gets a point before it is closed, so n is at least 1 here.
  auto closeColumn = [&] {
    at(c, n) = {kClosingAltitude, at(c, n - 1).velocity};
    _lastRow[static_cast<std::size_t>(c)] = n - 1;
  };
  for (const Line& line : lines) {
    const int g = line.g;
    // lastG starts at INT_MIN, outside the accepted G range, so the first row always opens a
    // column.
    if (g != lastG) {
      // Lookups find the graph of load factor g at column _zeroColumn + g.
      if (c > 0 && g != lastG + 1) {
        reportFlightDataProblem("Minimum Velocity Graph",
                                formatted("G graphs must follow each other in steps of 1. Graph G=%d follows G=%d", g,
                                          lastG));
        return false;
      }
      _minG = std::min(_minG, static_cast<float>(g));
      if (c > 0) closeColumn();
      ++c;
      n = 0;
      lastG = g;
      // With graphs from G=-2 to G=5, G=-2 sits in column 1, so the zero column is 3 and G=4 is
      // found at column 3 + 4 = 7.
      if (g == 0) _zeroColumn = c;
      // Must be tested before the row is stored: it keeps c within the declared graphs and leaves
      // column c + 1 free for the right-hand guard.
      if (_graphCount < c) {
        reportFlightDataProblem("Minimum Velocity Graph",
                                "[Params],NumberOfG-Graphs is lower than the number of actual G entries at table");
        return false;
      }
      if (line.altitude > 0.0f) {
        char text[64];
        std::snprintf(text, sizeof text, "First altitude must be 0. Graph G=%d", g - 1);
        reportFlightDataProblem("loadMinVels", text);
      }
    }
    // Thirteen points fill rows 0 to 12; row 13 is reserved for the closing point.
    if (n >= kMaxGraphPoints) {
      char text[96];
      std::snprintf(text, sizeof text, "Graph G=%d has more than %d points", g, kMaxGraphPoints);
      reportFlightDataProblem("Minimum Velocity Graph", text);
      return false;
    }
    at(c, n) = {line.altitude, line.velocity};
    // A higher load factor needs a higher speed from the ground up.
    if (n == 0 && g > 1 && c >= 2 && at(c - 1, 0).velocity > line.velocity) {
      reportFlightDataProblem(
          "Minimum Velocity Graph",
          formatted("MinVel graphs must shrink as G's increase. Graph G=%d velcoity >= Graph G=%d velcoity ", g - 1, g));
    }
    if (n > 0 && line.altitude < at(c, n - 1).altitude) {
      reportFlightDataProblem("Minimum Velocity Graph",
                              formatted("MinVel graph's altitude must go upwards.G=%d,AltIndex=%d is incorrect", g, n));
    }
    ++n;
  }
  if (c > 0) closeColumn();
  // An empty table ends here too, since no row has then set the zero column.
  if (_zeroColumn < 0) {
    reportFlightDataProblem(path, "The minimum velocity table has no graph for G=0");
    return false;
  }
  // Guard columns on both sides repeat the outer graphs slightly lower and faster.
  for (int r = 0; r < kRows; ++r) {
    // Interpolation reads the neighbouring column even at the lowest and highest G. The graphs
    // occupy columns 1 to c, so the guards at 0 and c + 1 keep those reads inside the table.
    const TablePoint first = at(1, r);
    const TablePoint last = at(c, r);
    at(0, r) = {std::max(0.0f, first.altitude - 1.0f), first.velocity + 1.0f};
    at(c + 1, r) = {std::max(0.0f, last.altitude - 1.0f), last.velocity + 1.0f};
  }
  // The guards share their neighbour's last row, so graphCeiling and rowAtOrBelow work on them as
  // on real graphs.
  _lastRow[0] = _lastRow[1];
  _lastRow[static_cast<std::size_t>(c + 1)] = _lastRow[static_cast<std::size_t>(c)];
  // The sequence check above makes G ascend, so the last graph read is the highest.
  _maxG = static_cast<float>(lastG);
  return true;
}

// Fits G as a function of altitude, from 0 at the G=0 ceiling to the outermost G at its own
// ceiling. With ceilings of 15000 m for G=0 and 5000 m for G=5, the upper line gives 2.5 at 10000
// m.
void FlightEnvelope::setCeilingLines() {
  const float a0 = graphCeiling(_zeroColumn);
  const float aMax = graphCeiling(_zeroColumn + static_cast<int>(_maxG));
  const float aMin = graphCeiling(_zeroColumn + static_cast<int>(_minG));
  _upperCeilingLine.fitTwoPoints(a0, 0.0f, aMax, _maxG);
  _lowerCeilingLine.fitTwoPoints(a0, 0.0f, aMin, _minG);
}

// Builds, for each altitude k * _altitudeStep, a list of the load factors with their minimum
// speeds. Within a graph k runs on across its segments, so an altitude is sampled once. With a
// step of 1000 m and points of 50 m/s at 0 m and 75 m/s at 2500 m, the samples are 50, 60 and 70;
// the step at 3000 m waits for the next segment.
void FlightEnvelope::loadFlightEnvelopes(const std::vector<Line>& lines) {
  int lastG = INT_MIN;
  const Line* previous = nullptr;
  long k = 0;
  for (const Line& line : lines) {
    if (line.g != lastG || !previous) {
      // Every graph starts with a fit of its own.
      lastG = line.g;
      previous = &line;
      k = 0;
      continue;
    }
    // The segment read backwards: velocity as a function of altitude. A level segment (one
    // altitude) and a segment of one speed both answer the earlier point's speed.
    const double dAltitude = static_cast<double>(line.altitude) - previous->altitude;
    const double perMetre =
        dAltitude != 0.0 ? (static_cast<double>(line.velocity) - previous->velocity) / dAltitude : 0.0;
    while (static_cast<double>(k) * _altitudeStep <= line.altitude) {
      const double altitude = static_cast<double>(k) * _altitudeStep;
      const LoadPoint p{static_cast<float>(line.g),
                        static_cast<float>(previous->velocity + (altitude - previous->altitude) * perMetre)};
      const auto index = static_cast<std::size_t>(k);
      // G=0 goes into both sets of lists, so each sign of G has the zero graph as its inner
      // neighbour.
      if (line.g >= 0) {
        if (_positiveLists.size() <= index) _positiveLists.resize(index + 1);
        insertByVelocity(_positiveLists[index], p);
      }
      if (line.g <= 0) {
        if (_negativeLists.size() <= index) _negativeLists.resize(index + 1);
        insertByVelocity(_negativeLists[index], p);
      }
      ++k;
    }
    previous = &line;
  }
}

// Returns -1 for a column outside the table, which includes any column of an empty envelope.
int FlightEnvelope::lastRow(int column) const {
  if (column < 0 || column >= static_cast<int>(_lastRow.size())) return -1;
  return _lastRow[static_cast<std::size_t>(column)];
}

FlightEnvelope::TablePoint FlightEnvelope::point(int column, int row) const {
  if (column < 0 || column >= static_cast<int>(_lastRow.size()) || row < 0 || row >= kRows) return {};
  return at(column, row);
}

// The column must lie inside a loaded table, guards included: the -1 that lastRow gives otherwise
// is not a usable row.
float FlightEnvelope::graphCeiling(int column) const { return at(column, lastRow(column)).altitude; }

// Answers row 0 even for an altitude below the first point, and stops at the last real row, so the
// closing point is always available as row r + 1.
int FlightEnvelope::rowAtOrBelow(int column, float altitude) const {
  const int last = lastRow(column);
  int r = 0;
  for (int i = 1; i <= last && at(column, i).altitude <= altitude; ++i) r = i;
  return r;
}

float FlightEnvelope::ceilingAt(float g) const {
  if (!loaded()) return kClosingAltitude;
  g = std::clamp(finiteOr0(g), _minG, _maxG);
  const int i = static_cast<int>(g);
  if (g <= 0.0f) {
    const float w = g - static_cast<float>(i) + 1.0f;
    return w * graphCeiling(_zeroColumn + i) + (1.0f - w) * graphCeiling(_zeroColumn + i - 1);
  }
  const float w = static_cast<float>(i) + 1.0f - g;
  return w * graphCeiling(_zeroColumn + i) + (1.0f - w) * graphCeiling(_zeroColumn + i + 1);
}

// Lays a plane through three table points, two on one graph around the altitude and one on the
// neighbouring graph, and evaluates it at the requested altitude and G.
float FlightEnvelope::velocityAt(float altitude, float g, float ceiling) const {
  if (!loaded()) return 0.0f;
  g = std::clamp(finiteOr0(g), _minG, _maxG);
  altitude = finiteOr0(altitude);
  if (altitude < 0.0f) altitude = 0.0f;
  if (std::isfinite(ceiling) && altitude > ceiling - 1.0f) altitude = ceiling - 1.0f;
  // The cast drops the fraction toward zero, so the neighbour is always the graph further from
  // G=0: 2.6 uses graphs 2 and 3, and -1.4 uses -1 and -2.
  const int c = _zeroColumn + static_cast<int>(g);
  const int gi = c - _zeroColumn;
  const int other = g < 0.0f ? c - 1 : c + 1;
  const int gOther = g < 0.0f ? gi - 1 : gi + 1;
  const int r = rowAtOrBelow(c, altitude);
  // The other graph's row may be its closing point.
  int s = rowAtOrBelow(other, altitude);
  if (s == lastRow(other) && at(other, s + 1).altitude <= altitude) ++s;
  const TablePoint p1 = at(c, r), p2 = at(c, r + 1), p3 = at(other, s);
  const PlaneCoefficients plane =
      planeThroughPoints({p1.altitude, static_cast<float>(gi), p1.velocity},
                         {p2.altitude, static_cast<float>(gi), p2.velocity},
                         {p3.altitude, static_cast<float>(gOther), p3.velocity});
  return plane.a * altitude + plane.b * g + plane.c;
}

// g only selects the line by its sign, with 0 using the lower one. The result is kept from
// crossing 0 to the other sign.
float FlightEnvelope::ceilingLimit(float g, float altitude) const {
  g = std::clamp(finiteOr0(g), _minG, _maxG);
  if (g > 0.0f) return std::max(0.0f, _upperCeilingLine.at(altitude));
  return std::min(0.0f, _lowerCeilingLine.at(altitude));
}

int FlightEnvelope::loadLimit(float altitude, float speed, float g, float& limit) const {
  g = finiteOr0(g);
  if (!loaded()) {
    limit = g;
    return 3;
  }
  altitude = finiteOr0(altitude);
  speed = finiteOr0(speed);
  const auto& lists = g <= 0.0f ? _negativeLists : _positiveLists;
  // For a step of 500 m, an altitude of 1750 m gives 3, between the lists at 1500 m and 2000 m.
  // Negative altitudes use the first list. The comparison stays in double, so a huge altitude is
  // turned away before the cast to an index.
  const double steps = std::max(0.0, std::floor(static_cast<double>(altitude) / _altitudeStep));
  if (steps + 1.0 >= static_cast<double>(lists.size())) {
    limit = -1.0f;
    return 2;
  }
  const auto k = static_cast<std::size_t>(steps);
  const ListAnswer low = searchList(lists[k], speed);
  const ListAnswer high = searchList(lists[k + 1], speed);
  // The speed exceeds the minimum of each graph sampled at the lower step, so only the ceiling can
  // still restrict the load.
  if (low.code == 1) {
    if (ceilingAt(g) >= altitude) {
      limit = g;
      return 3;
    }
    limit = ceilingLimit(g, altitude);
    return 4;
  }
  if (high.code == -1 || low.code == -1) {
    limit = -1.0f;
    return 0;
  }
  const LoadPoint* third = high.below;
  // The third corner is the slower neighbour at the upper step, unless the faster one belongs to a
  // graph that already brackets the speed at the lower step. Taking that one keeps the corner on
  // the same graphs. low.above is set here, because codes 1 and -1 have already returned.
  if (high.code == 0 &&
      (std::fabs(high.above->g - low.below->g) < 1e-5f || std::fabs(high.above->g - low.above->g) < 1e-5f))
    third = high.above;
  if (!third) {
    // Nothing was resampled at the next step: treat it as above the lists.
    limit = -1.0f;
    return 2;
  }
  const float altitudeK = static_cast<float>(static_cast<double>(k) * _altitudeStep);
  const float altitudeK1 = static_cast<float>(static_cast<double>(k + 1) * _altitudeStep);
  // G is now the value over altitude and speed, the reverse of velocityAt. With 90 m/s for G=2 and
  // 120 m/s for G=3 at the lower step, 105 m/s at that altitude gives 2.5.
  const PlaneCoefficients plane = planeThroughPoints({altitudeK, low.below->velocity, low.below->g},
                                                     {altitudeK, low.above->velocity, low.above->g},
                                                     {altitudeK1, third->velocity, third->g});
  limit = plane.a * altitude + plane.b * speed + plane.c;
  // The plane can run past 0 between its corners; the limit is held there so that it never has the
  // opposite sign to the request.
  if (g > 0.0f && limit < 0.0f) limit = 0.0f;
  if (g < 0.0f && limit > 0.0f) limit = 0.0f;
  return 4;
}
