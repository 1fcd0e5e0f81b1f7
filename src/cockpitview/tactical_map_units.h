// The tactical map's units: a world position in metres as the map's column (east) and row
// (south). The map file is drawn in these units, and the page turns its polygons about the
// aircraft's own point in them.
#pragma once

namespace cockpitview {

struct TacticalMapPoint {
  int col = 0;
  int row = 0;
};

inline TacticalMapPoint tacticalMapPoint(double x, double y) {
  const double col = static_cast<int>((x + 166850.0) * 1.220703097715159e-06 * 12601.0) * 1.0071394443511963;
  const double row = static_cast<int>((1043816.0 - y) * 9.39002404720668e-07 * 16383.0) * 1.0071394443511963;
  return {static_cast<int>(col), static_cast<int>(row)};
}

// Pixels of the page per map unit at a zoom (nautical miles across 112 pixels).
inline double tacticalMapScale(int zoomNm) { return 65.00396728515625 / (zoomNm * 1853.0) * 112.0; }

}  // namespace cockpitview
