/*
 * Answers ground height, surface normal and line-of-sight queries by mapping world coordinates to
 * the terrain grid, reading integer samples from the block source and converting the result back.
 * Height queries choose by distance from the camera: near points read a sample with its four
 * neighbours, others a single loaded sample. The line-of-sight test marches along the segment in
 * fixed point, with strides that grow with the clearance over the ground. Without a source the
 * height is 0 and the line of sight is clear.
 */
#include "terrain/engine/terrain_heights.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

#include "platform/checked_number.h"

namespace {

// The near area is a square around the camera, edges included: with the camera at column 10000,
// columns 3000 to 17000 qualify. A NaN coordinate fails the comparison and counts as far.
bool isNear(const HeightQueryContext& c, float column, float row) {
  return std::fabs(column - c.cameraColumn) <= kNearDistance && std::fabs(row - c.cameraRow) <= kNearDistance;
}

// Converting a float beyond the int range is undefined, hence the finite test and the clamp to a
// range that an int can hold. Fractions are cut toward zero.
int toGridInt(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

}  // namespace

float terrainHeight(const HeightQueryContext& c, float x, float y) {
  if (!c.source) return 0.0f;
  const GridPoint g = c.grid.toGrid(x, y, 0.0f);
  const int X = toGridInt(g.X), Z = toGridInt(g.Z);
  float h;
  if (isNear(c, g.X, g.Z)) {
    int centre, w, e, n, s;
    c.source->heightAndNeighbours(X, Z, 2, &centre, &w, &e, &n, &s);
    // The centre counts three times and each neighbour once, seven parts in all, hence the factor
    // 1/7: centre 100 with neighbours 107, 100, 100 and 100 gives 707 / 7 = 101.
    h = static_cast<float>(3 * centre + w + e + n + s) * 0.14285715f;
  } else {
    h = static_cast<float>(c.source->loadedHeight(X, Z));
  }
  return c.grid.gridToWorldHeight(h);
}

float terrainHeightNow(const HeightQueryContext& c, float x, float y) {
  if (!c.source) return 0.0f;
  const GridPoint g = c.grid.toGrid(x, y, 0.0f);
  return c.grid.gridToWorldHeight(static_cast<float>(c.source->jumpTo(toGridInt(g.X), toGridInt(g.Z))));
}

int terrainHeightAndNormal(const HeightQueryContext& c, float x, float y, float* h, float* nx, float* ny, float* nz) {
  float height = 0.0f, vx = 0.0f, vy = 0.0f, vz = 1.0f;
  if (c.source) {
    const GridPoint g = c.grid.toGrid(x, y, 0.0f);
    const int X = toGridInt(g.X), Z = toGridInt(g.Z);
    if (isNear(c, g.X, g.Z)) {
      int centre, w, e, n, s;
      const int shift = c.source->heightAndNeighbours(X, Z, 5, &centre, &w, &e, &n, &s);
      // The centre sample is used unsmoothed here, so near the camera this height can differ from
      // terrainHeight at the same point.
      height = c.grid.gridToWorldHeight(static_cast<float>(centre));
      // x grows eastward with the column, y northward against the row: the normal leans
      // away from the higher side on both axes.
      vx = static_cast<float>(w - e);
      vy = static_cast<float>(s - n);
      // At least 10, so the length below cannot be zero. With shift 0, w - e = 10 and n = s, the
      // normal is about (0.71, 0, 0.71).
      vz = 10.0f * static_cast<float>(1 << std::clamp(shift, 0, 15));
      const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
      vx /= length;
      vy /= length;
      vz /= length;
    } else {
      height = c.grid.gridToWorldHeight(static_cast<float>(c.source->loadedHeight(X, Z)));
    }
  }
  if (h) *h = height;
  if (nx) *nx = vx;
  if (ny) *ny = vy;
  if (nz) *nz = vz;
  return 1;
}

int terrainLineOfSight(const HeightQueryContext& c, float x1, float y1, float z1, float x2, float y2, float z2, float* hx,
                       float* hy, float* hz) {
  if (!c.source) return 1;
  GridPoint a = c.grid.toGrid(x1, y1, z1);
  GridPoint b = c.grid.toGrid(x2, y2, z2);
  // Marching upward from the lower end means that a ray at the ceiling stays at or above it, which
  // the early return in the loop relies on. A reported hit is the first one found from the lower
  // end, whichever way round the caller gave the points.
  if (a.H > b.H) std::swap(a, b);
  const float dx = b.X - a.X, dh = b.H - a.H, dz = b.Z - a.Z;
  const float length = std::sqrt(dx * dx + dh * dh + dz * dz);
  // The negated test also ends a NaN length here, as clear.
  if (!(length >= 1.0f)) return 1;
  const int ceiling = kov::platform::floatToInt<int>(4500.0f / c.grid.heightPlaneScale + c.seaLevelBase, INT32_MIN, INT32_MAX,
                                                     kov::platform::OutOfRange::kClamp)
                          .value_or(0);
  const float farSteps = 2.0f * c.farDistance / c.grid.planeScale;
  // A segment longer than the far limit is still covered whole, with longer steps: length 5000 and
  // a limit of 2000 give 2000 steps of 2.5 units.
  const std::int64_t n = std::max<std::int64_t>(static_cast<std::int64_t>(std::min({length, farSteps, 1.0e8f})), 1);
  // Positions carry ten fraction bits: dx = 150 over 300 steps is 153600 / 300 = 512, half a
  // column a step.
  const std::int64_t incX = static_cast<std::int64_t>(dx * 1024.0f) / n;
  const std::int64_t incH = static_cast<std::int64_t>(dh * 1024.0f) / n;
  const std::int64_t incZ = static_cast<std::int64_t>(dz * 1024.0f) / n;
  const std::int64_t ax = static_cast<std::int64_t>(a.X * 1024.0f), ah = static_cast<std::int64_t>(a.H * 1024.0f),
                     az = static_cast<std::int64_t>(a.Z * 1024.0f);
  const std::int64_t minimumAdvance = std::clamp<std::int64_t>(n / 300, 80, 300);
  std::int64_t i = 0, previousAdvance = 0;
  while (i < n) {
    const std::int64_t cx = ax + i * incX, ch = ah + i * incH, cz = az + i * incZ;
    const std::int64_t h = ch >> 10;
    if (h >= ceiling) return 1;
    // The level follows the last stride: 80 gives level 3, 880 gives level 11, and from 1320 on it
    // stays at 15.
    const int level = static_cast<int>(std::min<std::int64_t>(previousAdvance / 110 + 3, 15));
    const int t = c.source->heightAtLevel(static_cast<int>(std::clamp<std::int64_t>(cx >> 10, INT32_MIN, INT32_MAX)),
                                          static_cast<int>(std::clamp<std::int64_t>(cz >> 10, INT32_MIN, INT32_MAX)), level);
    const std::int64_t d = h - t;
    // The ray may dip up to 5 height units below the sampled ground before it counts as blocked.
    if (d < -5) {
      if (hx) {
        GridPoint p{static_cast<float>(cx) / 1024.0f, static_cast<float>(ch) / 1024.0f, static_cast<float>(cz) / 1024.0f};
        float wx, wy, wz;
        c.grid.toWorld(p, wx, wy, wz);
        *hx = wx;
        if (hy) *hy = wy;
        if (hz) *hz = wz;
      }
      return 0;
    }
    // An eighth of the clearance is added to the minimum stride: 800 units above the ground with a
    // minimum of 80 skips 180 steps.
    const std::int64_t advance = std::max<std::int64_t>((d >> 3) + minimumAdvance, 1);
    i += advance;
    previousAdvance = advance;
  }
  return 1;
}

