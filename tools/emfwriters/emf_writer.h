// Writer of the enhanced-metafile subset the program reads (platform/emf.h): a header with
// its bounds, solid and hollow brushes, polygons (16-bit points when every point fits, else
// 32-bit), wide text-out and the end record. The tactical map of the demo terrain is drawn
// with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace emfwriters {

class EmfWriter {
 public:
  // bounds: left, top, right, bottom (inclusive) in the picture's units.
  explicit EmfWriter(kov::platform::Rect bounds);
  // Creates a brush (COLORREF 0x00BBGGRR) and selects it for the polygons that follow.
  void brush(std::uint32_t colour, bool hollow = false);
  void polygon(const std::vector<kov::platform::GdiPoint>& points);
  void text(int x, int y, const std::string& text);
  int polygons() const { return _polygons; }
  // The finished file (the end record and the header's totals written).
  std::vector<std::uint8_t> finish() const;

 private:
  void record(std::uint32_t type, const std::vector<std::uint32_t>& words);
  kov::platform::Rect _bounds;
  std::vector<std::uint8_t> _body;
  std::uint32_t _records = 0;
  std::uint32_t _nextHandle = 1;
  int _polygons = 0;
};

// The demo terrain's tactical map in map units (column east, row south): the sea and the
// lakes, the forests, the towns beside the airfields, a few hundred polygons.
std::vector<std::uint8_t> demoTacticalMap();
// A world point in the tactical map's units.
kov::platform::GdiPoint tacticalMapPoint(double x, double y);

}  // namespace emfwriters
