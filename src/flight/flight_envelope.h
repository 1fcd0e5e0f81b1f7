// The minimum-velocity graphs of an aircraft type: for each whole load factor G, the
// lowest speed at which the aircraft can pull G, as a function of altitude. The file is an
// INI file ([Params] NumberOfG-Graphs, AltitudeStep in feet) followed by a
// "[Min Velocity Table]" of lines "G knots feet", graphs consecutive in ascending G from
// the lowest to the highest, one of them G = 0, each starting at altitude 0 and rising;
// a line beginning with "[" ends the table.
//
// A file that would not give sound lookups (no G = 0 graph, a missing or zero altitude
// step, too many points in a graph, gaps in the G sequence, numbers out of range) is
// refused with one report: the envelope then stays empty, and an empty envelope answers
// "no limit" to every lookup (speed 0, ceiling at the top of the world, any load factor).
#pragma once

#include <string>
#include <vector>

#include "flight/kinematic_channels.h"

class FlightEnvelope {
 public:
  // Rows of a graph column: up to kMaxGraphPoints points and the closing point.
  static constexpr int kRows = 14;
  static constexpr int kMaxGraphPoints = kRows - 1;
  static constexpr float kClosingAltitude = 30000.0f;
  static constexpr int kMaxGraphs = 64;

  struct TablePoint {
    float altitude = 0.0f;  // m
    float velocity = 0.0f;  // m/s
  };
  // One resampled point: a graph's load factor and its minimum speed at a list's altitude.
  struct LoadPoint {
    float g = 0.0f;
    float velocity = 0.0f;
  };

  // Reads the file; false (with one report, the envelope left empty) when it is refused.
  bool load(const std::string& path);
  void clear();
  bool loaded() const { return _zeroColumn >= 0; }

  // Minimum speed (m/s) for load factor g at an altitude, the altitude kept below ceiling.
  float velocityAt(float altitude, float g, float ceiling) const;
  // Highest altitude (m) at which load factor g is available.
  float ceilingAt(float g) const;
  // The load factor available at speed and altitude for a requested g: code 0 below every
  // graph's minimum speed, 2 above the resampled lists, 3 any load available (limit = g),
  // 4 limited (limit written).
  int loadLimit(float altitude, float speed, float g, float& limit) const;
  // The load factor the ceiling lines allow at an altitude.
  float ceilingLimit(float g, float altitude) const;

  int graphCount() const { return _graphCount; }
  float altitudeStep() const { return _altitudeStep; }
  float minG() const { return _minG; }
  float maxG() const { return _maxG; }
  int zeroColumn() const { return _zeroColumn; }
  int lastRow(int column) const;
  TablePoint point(int column, int row) const;
  const std::vector<std::vector<LoadPoint>>& positiveLists() const { return _positiveLists; }
  const std::vector<std::vector<LoadPoint>>& negativeLists() const { return _negativeLists; }

 private:
  struct Line {
    int g;
    float velocity;
    float altitude;
  };
  int columns() const { return _graphCount + 2; }
  TablePoint& at(int column, int row) { return _minTable[static_cast<std::size_t>(column * kRows + row)]; }
  const TablePoint& at(int column, int row) const {
    return _minTable[static_cast<std::size_t>(column * kRows + row)];
  }
  // The last row of a column at or below an altitude, kept so that the row after it exists.
  int rowAtOrBelow(int column, float altitude) const;
  float graphCeiling(int column) const;
  bool loadMinVels(const std::vector<Line>& lines, const std::string& path);
  void loadFlightEnvelopes(const std::vector<Line>& lines);
  void setCeilingLines();

  std::vector<TablePoint> _minTable;
  std::vector<int> _lastRow;
  int _zeroColumn = -20;
  int _graphCount = 0;
  float _altitudeStep = 0.0f;
  float _minG = 0.0f;
  float _maxG = 0.0f;
  LinearMap _upperCeilingLine;
  LinearMap _lowerCeilingLine;
  std::vector<std::vector<LoadPoint>> _positiveLists;
  std::vector<std::vector<LoadPoint>> _negativeLists;
};
