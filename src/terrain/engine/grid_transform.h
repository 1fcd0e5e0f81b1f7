// World coordinates (x east, y north, z up, metres; headings from north toward east) and
// terrain-grid coordinates (column X, height H, row Z growing southward; grid heading
// 180 - heading), related by the plane scale, the height base and the data shifts.
#pragma once

#include <cstdint>


struct GridPoint {
  float X = 0, H = 0, Z = 0;
};

struct GridTransform {
  float planeScale = 1.0f;        // S: world units per grid column or row
  float heightPlaneScale = 1.0f;  // S2: world units per grid height unit
  std::int32_t heightBase = 0;    // B: grid height of sea level
  std::int32_t xShift = 0;        // XS
  std::int32_t yShift = 0;        // YS

  GridPoint toGrid(float x, float y, float z) const {
    return {(x - static_cast<float>(xShift)) / planeScale, z / heightPlaneScale + static_cast<float>(heightBase),
            (static_cast<float>(yShift) - y) / planeScale};
  }
  void toWorld(const GridPoint& g, float& x, float& y, float& z) const {
    x = g.X * planeScale + static_cast<float>(xShift);
    y = static_cast<float>(yShift) - g.Z * planeScale;
    z = (g.H - static_cast<float>(heightBase)) * heightPlaneScale;
  }
  float gridToWorldHeight(float h) const { return (h - static_cast<float>(heightBase)) * heightPlaneScale; }
  static float flipHeading(float heading) { return 180.0f - heading; }
};

