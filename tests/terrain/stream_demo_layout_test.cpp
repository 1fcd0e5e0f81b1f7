#include <gtest/gtest.h>

#include "streamwriter/demo_stream.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/engine/lod_table.h"

namespace {

using streamwriter::LevelLayout;

bool levelHolds(const std::vector<LevelLayout>& levels, int shift, double x0, double z0, double x1, double z1) {
  for (const LevelLayout& level : levels)
    if (level.levelShift == shift && level.x0 <= x0 && level.y0 <= z0 && x1 < level.x1 && z1 < level.y1) return true;
  return false;
}

// At the finest terrain detail the renderer asks for each level out to its distance in the
// level table; an aircraft anywhere along a runway, the take-off point included, must find
// that level in the file there, or the ground next to it is only an enlarged coarse block.
TEST(DemoStreamLayout, FineLevelsCoverEveryRunwayOutToTheirDrawingDistance) {
  using namespace demoterrain;
  LodTable lod;
  lod.Fill(5, static_cast<float>(kPlaneScale));
  const auto levels = streamwriter::demoStreamLevels();
  for (const Airfield& a : airfields()) {
    double startX, startY, endX, endY;
    runwayEnds(a, startX, startY, endX, endY);
    for (double t = 0.0; t <= 1.0; t += 1.0 / 32) {
      const double gx = gridXFromWorld(startX + t * (endX - startX));
      const double gz = gridZFromWorld(startY + t * (endY - startY));
      for (int i = 0; i < lod.count(); ++i) {
        const LodTable::Entry& e = lod.entry(i);
        if (e.level > 5) break;
        const double reach = e.threshold;  // grid units
        EXPECT_TRUE(levelHolds(levels, e.level, gx - reach, gz - reach, gx + reach, gz + reach))
            << a.name << " at " << t << " of the runway, level " << e.level;
      }
    }
  }
}

}  // namespace
