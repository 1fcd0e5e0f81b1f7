#include <gtest/gtest.h>

#include <cmath>

#include "terrain/engine/terrain_heights.h"
#include "terrain/heightfield_block_source.h"

namespace {


// Raw samples with stretch 1 are grid height units; plane scale 1, height base 0, no
// shifts: world x = column, world y = -row, z = height.
constexpr int kWorld = 4096;

HeightfieldSample flat(int, int) { return {1000, 50, 120, 40}; }

// A ridge 400 high along the column x = 2000 over a base of 1000.
HeightfieldSample ridge(int x, int) {
  const double d = std::abs(x - 2000);
  return {static_cast<std::uint16_t>(1000 + (d < 100 ? 400 - 4 * d : 0)), 90, 90, 90};
}

// A valley 300 deep along x = 2000.
HeightfieldSample valley(int x, int) {
  const double d = std::abs(x - 2000);
  return {static_cast<std::uint16_t>(1300 - (d < 150 ? 300 - 2 * d : 0)), 90, 90, 90};
}

// A plane rising eastward by 1 per sample and northward (decreasing row) by 2.
HeightfieldSample slope(int x, int y) { return {static_cast<std::uint16_t>(10000 + x - 2 * y), 0, 0, 0}; }

HeightQueryContext context(HeightfieldBlockSource& source) {
  HeightQueryContext c;
  c.source = &source;
  c.grid = {1.0f, 1.0f, 0, 0, 0};
  c.farDistance = 25000.0f;
  c.cameraColumn = 2000;
  c.cameraRow = 2000;
  return c;
}

TEST(TerrainHeights, FixedModeIsTheFlatPlane) {
  HeightQueryContext c;
  float h = 5, nx = 5, ny = 5, nz = 5;
  EXPECT_EQ(terrainHeight(c, 10, 10), 0.0f);
  EXPECT_EQ(terrainHeightNow(c, 10, 10), 0.0f);
  EXPECT_EQ(terrainHeightAndNormal(c, 1, 2, &h, &nx, &ny, &nz), 1);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(nz, 1.0f);
  EXPECT_EQ(terrainLineOfSight(c, 0, 0, -100, 100, 0, -100, nullptr, nullptr, nullptr), 1);
}

TEST(TerrainHeights, HeightsAndNormalsOnAnalyticTerrain) {
  HeightfieldBlockSource flatSource(flat, 1.0f, kWorld);
  auto c = context(flatSource);
  EXPECT_FLOAT_EQ(terrainHeight(c, 1500, -1500), 1000.0f);
  float h, nx, ny, nz;
  terrainHeightAndNormal(c, 1500, -1500, &h, &nx, &ny, &nz);
  EXPECT_EQ(h, 1000.0f);
  EXPECT_EQ(nx, 0.0f);
  EXPECT_EQ(ny, 0.0f);
  EXPECT_EQ(nz, 1.0f);

  HeightfieldBlockSource slopeSource(slope, 1.0f, kWorld);
  c = context(slopeSource);
  // Inside a block: the smoothed height of a plane is the plane.
  EXPECT_NEAR(terrainHeight(c, 1500, -1500), 10000 + 1500 - 3000, 1.0f);
  terrainHeightAndNormal(c, 1500, -1500, &h, &nx, &ny, &nz);
  EXPECT_EQ(h, 10000 + 1500 - 3000);
  // Rising east and north: the normal leans west and south, perpendicular to the plane.
  EXPECT_LT(nx, 0.0f);
  EXPECT_LT(ny, 0.0f);
  const float gradientEast = 1.0f, gradientNorth = 2.0f;  // dz/dx and dz/dy of the plane
  EXPECT_NEAR(nx / nz, -gradientEast, 1e-4f);
  EXPECT_NEAR(ny / nz, -gradientNorth, 1e-4f);
  EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-5f);
}

TEST(TerrainHeights, FarPointsUseTheCoarseSample) {
  // Columns farther than 7000 from the camera read the level-3 sample, unsmoothed.
  auto stepped = [](int x, int) { return HeightfieldSample{static_cast<std::uint16_t>(x % 8 == 0 ? 800 : 100), 0, 0, 0}; };
  HeightfieldBlockSource source(stepped, 1.0f, 32768);
  auto c = context(source);
  c.cameraColumn = 0;
  c.cameraRow = 0;
  EXPECT_FLOAT_EQ(terrainHeight(c, 7001 + 7, 0), 800.0f);  // sample of column 7008 at level 3
  EXPECT_NEAR(terrainHeight(c, 6999, 0), (3 * 100 + 100 + 100 + 100 + 100) * 0.14285715f, 1e-3f);
}

TEST(TerrainHeights, LineOfSight) {
  HeightfieldBlockSource ridgeSource(ridge, 1.0f, kWorld);
  HeightfieldBlockSource valleySource(valley, 1.0f, kWorld);
  struct Case {
    HeightfieldBlockSource* source;
    float x1, z1, x2, z2;
    int clear;
  };
  const Case cases[] = {
      {&ridgeSource, 1200, 1100, 2800, 1100, 0},  // the ridge (1400) stands above a line at 1100
      {&ridgeSource, 1200, 1500, 2800, 1500, 1},  // over the ridge top
      {&valleySource, 1200, 1320, 2800, 1320, 1}, // across the valley, just above its rims
      {&valleySource, 1200, 1100, 2800, 1100, 0}, // below the rims: the near rim blocks
      {&ridgeSource, 1000, 1100, 1000.5f, 1100, 1},  // less than one unit apart
  };
  for (const Case& c : cases) {
    auto ctx = context(*c.source);
    float hx = 0, hy = 0, hz = 0;
    EXPECT_EQ(terrainLineOfSight(ctx, c.x1, -1000, c.z1, c.x2, -1000, c.z2, &hx, &hy, &hz), c.clear)
        << c.x1 << " " << c.z1;
    if (!c.clear) {
      EXPECT_GE(hx, c.x1);
      EXPECT_LT(hx, c.x2);
      EXPECT_FLOAT_EQ(hy, -1000.0f);
    }
  }
}

TEST(TerrainHeights, LineOfSightClearanceLimitAndCeiling) {
  HeightfieldBlockSource flatSource(flat, 1.0f, kWorld);
  auto c = context(flatSource);
  // The line starts 5 units under the terrain (1000): not blocked; 6 under: blocked.
  EXPECT_EQ(terrainLineOfSight(c, 1000, -1000, 995, 1200, -1000, 995, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(terrainLineOfSight(c, 1000, -1000, 994, 1200, -1000, 994, nullptr, nullptr, nullptr), 0);
  // Above the 4500 m ceiling: clear at once, whatever lies below.
  c.seaLevelBase = 0;
  EXPECT_EQ(terrainLineOfSight(c, 1000, -1000, 4600, 1200, -1000, 500, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(terrainLineOfSight(c, 1000, -1000, 4600, 1200, -1000, 4700, nullptr, nullptr, nullptr), 1);
}

}  // namespace

namespace {

// Neighbours stay inside the block of the point: at its edges, and for any distance.
TEST(TerrainHeights, NeighboursAreHeldAtTheBlockEdge) {
  HeightfieldBlockSource source(slope, 1.0f, kWorld);
  struct Case {
    int x, y, d;
    int height, left, right, above, below;
  };
  const Case cases[] = {
      {140, 300, 4, 9540, 9536, 9544, 9548, 9532},     // inside: plain offsets
      {128, 256, 4, 9616, 9616, 9620, 9616, 9608},     // top-left corner of a block
      {255, 383, 4, 9489, 9485, 9489, 9497, 9489},     // bottom-right corner
      {130, 300, 500, 9530, 9528, 9655, 9618, 9364},   // farther than the block: its edges
      {130, 300, -500, 9530, 9530, 9530, 9530, 9530},  // a negative distance is no distance
  };
  for (const Case& k : cases) {
    int h, l, r, a, b;
    EXPECT_EQ(source.heightAndNeighbours(k.x, k.y, k.d, &h, &l, &r, &a, &b), 0);
    EXPECT_EQ(h, k.height) << k.x << "," << k.y << " d " << k.d;
    EXPECT_EQ(l, k.left) << k.x << "," << k.y << " d " << k.d;
    EXPECT_EQ(r, k.right) << k.x << "," << k.y << " d " << k.d;
    EXPECT_EQ(a, k.above) << k.x << "," << k.y << " d " << k.d;
    EXPECT_EQ(b, k.below) << k.x << "," << k.y << " d " << k.d;
  }
}

}  // namespace
