/*
 * Builds and searches the table that turns a grid distance into a level. Fill picks a row list by
 * quality, brings its thresholds into grid units and lowers the levels for large plane scales;
 * Lookup then scans the result. The table remembers neither quality nor plane scale, so a change
 * to either takes effect only through another Fill.
 */
#include "terrain/engine/lod_table.h"

#include <initializer_list>

namespace {

struct Row {
  float threshold;
  bool raw;  // a raw threshold is in grid units already
  int level;
};

}  // namespace

// The count stays 0 here, so until Fill runs Lookup returns the spare word and not this entry's
// level.
LodTable::LodTable() {
  _entries[0] = {2147483648.0f, 6};
}

int LodTable::Fill(int quality, float planeScale) {
  static const std::initializer_list<Row> q0 = {{100000.0f, true, 8}};
  static const std::initializer_list<Row> q1 = {{390, false, 4},   {800, false, 4},   {2200, false, 4},
                                                {4400, false, 4},  {8000, false, 5},  {12000, false, 6},
                                                {50000, false, 7}, {80000, false, 8}, {100000.0f, true, 9}};
  static const std::initializer_list<Row> q2 = {{420, false, 3},   {850, false, 3},   {2500, false, 3},
                                                {5100, false, 4},  {9500, false, 5},  {17000, false, 6},
                                                {50000, false, 7}, {80000, false, 8}, {100000.0f, true, 9}};
  static const std::initializer_list<Row> q3 = {{100, false, 0},   {460, false, 1},   {930, false, 2},
                                                {2900, false, 3},  {5700, false, 4},  {11000, false, 5},
                                                {22000, false, 6}, {50000, false, 7}, {80000, false, 8},
                                                {100000.0f, true, 9}};
  static const std::initializer_list<Row> q4 = {{200, false, 0},    {500, false, 1},   {1000, false, 2},
                                                {3200, false, 3},   {6400, false, 4},  {12800, false, 5},
                                                {25600, false, 6},  {50000, false, 7}, {100000, false, 8},
                                                {100000.0f, true, 9}};
  static const std::initializer_list<Row> q5 = {{300, false, 0},    {700, false, 1},   {1200, false, 2},
                                                {3300, false, 3},   {6600, false, 4},  {12800, false, 5},
                                                {25600, false, 6},  {50000, false, 7}, {100000, false, 8},
                                                {100000.0f, true, 9}};
  static const std::initializer_list<Row> q6 = {{100000.0f, true, 0}};
  const std::initializer_list<Row>* rows = &q4;
  switch (quality) {
    case 0: rows = &q0; break;
    case 1: rows = &q1; break;
    case 2: rows = &q2; break;
    case 3: rows = &q3; break;
    case 5: rows = &q5; break;
    case 6: rows = &q6; break;
    default: break;
  }
  _count = 0;
  for (const Row& row : *rows) {
    // World-unit thresholds shrink as grid cells grow: at plane scale 4 the 200 of quality 4
    // becomes 50, while a raw 100000 stays. The plane scale must not be 0, and a row list may not
    // outgrow kMaxEntries, which the longest ones fill exactly.
    _entries[static_cast<std::size_t>(_count++)] = {row.raw ? row.threshold : row.threshold / planeScale, row.level};
  }
  // Each limit passed takes one level off, stopping at 0. Plane scale 4 passes 1.25 and 2.5, so
  // level 3 becomes 1 and level 1 becomes 0.
  for (float limit : {1.25f, 2.5f, 5.0f, 10.0f}) {
    if (planeScale <= limit) continue;
    for (int i = 0; i < _count; ++i) {
      Entry& e = _entries[static_cast<std::size_t>(i)];
      if (e.level > 0) --e.level;
    }
  }
  return _count;
}

int LodTable::Lookup(float distance) const {
  if (_count == 0) return _spare;
  for (int i = 0; i < _count; ++i) {
    // The comparison is strict: with quality 4 at plane scale 1, distance 199 gives level 0 and
    // 200 already gives level 1.
    if (_entries[static_cast<std::size_t>(i)].threshold > distance) return _entries[static_cast<std::size_t>(i)].level;
  }
  return _entries[static_cast<std::size_t>(_count - 1)].level;
}
