/*
 * Checks how the ini file and the measured machine turn into engine settings, and the tables
 * derived from them. PreferencesTest writes a small ini, loads it into BxResource or BXPreference
 * and compares the resulting fields. View records then pass through StoreViewRecord or
 * FillMachineDefaults, which work by index into the record. The probes for memory and speed are
 * replaced by fixed numbers so that results do not depend on the machine running the tests.
 * LodTable and GridTransform are tested without any file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "terrain/engine/bx_preference.h"
#include "terrain/engine/lod_table.h"
#include "terrain/engine/machine_probes.h"

namespace {


// Gives each test an ini path named after the process id and probes pinned to 64 MB and 95 ms.
// TearDown removes both, so neither the file nor the pinned numbers reach a later test.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _ini = (std::filesystem::temp_directory_path() / ("kov_prefs_" + std::to_string(::getpid()) + ".ini")).string();
    pin(64, 95);
  }
  void TearDown() override {
    std::filesystem::remove(_ini);
    setMachineProbes({});
  }
  void write(const std::string& text) { std::ofstream(_ini) << text; }
  static void pin(unsigned megabytes, int testMs) {
    // The count is widened to 64 bits before the shift, since 4096 MB or more would not fit 32
    // bits. 64 becomes 67108864 bytes.
    setMachineProbes({[megabytes] { return static_cast<std::uint64_t>(megabytes) << 20; }, [testMs] { return testMs; }});
  }
  std::string _ini;
};

TEST_F(PreferencesTest, TerrainModeIsCaseSensitive) {
  // Only the exact spelling "Stream" gives type 2. Every other text here, known or not, falls back
  // to the fixed type 1 without an error.
  for (auto [text, type] : {std::pair{"Stream", 2}, {"stream", 1}, {"Fix", 1}, {"Other", 1}}) {
    write(std::string("[Render]\nTerrainType=") + text + "\n");
    BxResource r;
    r.Read(_ini);
    EXPECT_EQ(r.terrainType(), type) << text;
  }
  BxResource defaults;
  defaults.Read("/nonexistent/brix.ini");
  EXPECT_EQ(defaults.terrainMode, "Fix");
  EXPECT_EQ(defaults.fixTerrainFile, "terrain.bmp");
  EXPECT_EQ(defaults.lensPalette, "Lens4.pal");
}

TEST_F(PreferencesTest, TerrainConstantsAndProbes) {
  write("[Terrain]\nPlaneScalePR=2.5\nHeightStretchFactorPR=10\nSeaLevelPR=20000\nDataXShiftPR=-1000\nDataYShiftPR=5000\n");
  BXPreference p;
  p.Load(_ini);
  EXPECT_FLOAT_EQ(p.planeScale, 2.5f);
  EXPECT_FLOAT_EQ(p.planeScale2, 2.5f);
  EXPECT_FLOAT_EQ(p.heightStretch, 10.0f);
  // The base is the raw sea level divided by the height stretch: 20000 / 10 = 2000. Changing
  // either key therefore moves it.
  EXPECT_FLOAT_EQ(p.seaLevelBase, 2000.0f);
  EXPECT_EQ(p.xShift, -1000);
  EXPECT_EQ(p.yShift, 5000);
  EXPECT_EQ(p.physicalMemoryMB, 64u);
  // The pinned 95 ms falls in the 91 to 110 band, which is class 266.
  EXPECT_EQ(p.cpuClass, 266);

  // A key that is present but empty is not the same as a missing file: it gives 1 and 12 and is no
  // refusal, while the missing file below gives 1.2411389 and 9.2575.
  write("[Terrain]\nPlaneScalePR=\nHeightStretchFactorPR=\n");
  p.Load(_ini);
  EXPECT_FLOAT_EQ(p.planeScale, 1.0f);
  EXPECT_FLOAT_EQ(p.heightStretch, 12.0f);
  EXPECT_EQ(p.refusal(), "");
  p.Load("/nonexistent/brix.ini");
  EXPECT_FLOAT_EQ(p.planeScale, 1.2411389f);
  EXPECT_FLOAT_EQ(p.heightStretch, 9.2575f);
  EXPECT_EQ(p.xShift, -166850);
  EXPECT_EQ(p.yShift, 1043780);
}

// A terrain parameter that is no number, or whose value or result is out of range (a grid
// the casts to integers cannot hold), refuses the file with the key named; the refused
// values keep their defaults.
TEST_F(PreferencesTest, TerrainParametersOutOfRangeRefuseTheFile) {
  struct Case {
    const char* terrain;
    const char* key;
  };
  // Some limits apply to results rather than to the value written. Sea level 2147483647 over
  // stretch 0.01 is about 2.1e11, against a limit of 2^20. A shift of 300000 at scale 0.1 is
  // 3000000 columns, against 2^21 = 2097152, and 2097153 at scale 1 is one column too many.
  const Case cases[] = {
      {"PlaneScalePR=0", "PlaneScalePR"},
      {"PlaneScalePR=-2", "PlaneScalePR"},
      {"PlaneScalePR=abc", "PlaneScalePR"},
      {"PlaneScalePR=nan", "PlaneScalePR"},
      {"PlaneScalePR=inf", "PlaneScalePR"},
      {"PlaneScalePR=1e-38", "PlaneScalePR"},
      {"PlaneScalePR=1e30", "PlaneScalePR"},
      {"HeightStretchFactorPR=1e-38", "HeightStretchFactorPR"},
      {"HeightStretchFactorPR=-inf", "HeightStretchFactorPR"},
      {"HeightStretchFactorPR=1e39", "HeightStretchFactorPR"},
      {"HeightStretchFactorPR=0.01\nSeaLevelPR=2147483647", "SeaLevelPR"},
      {"HeightStretchFactorPR=0.5\nSeaLevelPR=-2147483648", "SeaLevelPR"},
      // Shifts that put the world's origin beyond the grid's 2^21 columns (at 1e9 a float
      // steps by 64 columns there).
      {"DataXShiftPR=1000000000", "DataXShiftPR"},
      {"DataYShiftPR=-2147483648", "DataYShiftPR"},
      {"PlaneScalePR=1\nDataXShiftPR=2097153", "DataXShiftPR"},
      {"PlaneScalePR=0.1\nDataXShiftPR=0\nDataYShiftPR=300000", "DataYShiftPR"},
  };
  // One object takes all the cases in turn, so every Load has to replace what the previous one
  // left, including the refusal text.
  BXPreference p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terrain);
    write(std::string("[Terrain]\n") + c.terrain + "\n");
    p.Load(_ini);
    EXPECT_NE(p.refusal().find(c.key), std::string::npos) << p.refusal();
    // Even after a refusal the fields must hold usable numbers, so the ranges are checked for each
    // case and not just the message.
    EXPECT_TRUE(std::isfinite(p.seaLevelBase));
    EXPECT_LE(std::fabs(p.seaLevelBase), 1 << 20);
    EXPECT_GE(p.planeScale, 0.01f);
    EXPECT_LE(p.planeScale, 1000.0f);
    EXPECT_GE(p.heightStretch, 0.01f);
    EXPECT_LE(p.heightStretch, 1000.0f);
  }
  // These values sit on or just inside the limits: -1048576000 / 1000 is exactly -2^20, and 20971
  // / 0.01 is 2097100, slightly under 2^21.
  write(
      "[Terrain]\nPlaneScalePR=0.01\nHeightStretchFactorPR=1000\nSeaLevelPR=-1048576000\nDataXShiftPR=-20971\n"
      "DataYShiftPR=20971\n");
  p.Load(_ini);
  EXPECT_EQ(p.refusal(), "") << "the bounds themselves are usable";
  // At scale 1 the shift equals the column count, so exactly 2^21 in either direction is still
  // accepted.
  write("[Terrain]\nPlaneScalePR=1\nDataXShiftPR=-2097152\nDataYShiftPR=2097152\n");
  p.Load(_ini);
  EXPECT_EQ(p.refusal(), "");
  EXPECT_EQ(p.xShift, -2097152);
}

TEST(MachineProbes, SpeedClasses) {
  // Each pair of neighbours straddles a band edge. A longer test time means a slower class, and
  // the edge value itself belongs to the faster one: 141 gives 200, but 140 gives 233.
  for (auto [ms, cls] : {std::pair{200, 200}, {141, 200}, {140, 233}, {111, 233}, {110, 266}, {91, 266}, {90, 300},
                         {81, 300}, {80, 350}, {1, 350}}) {
    EXPECT_EQ(cpuSpeedClass(ms), cls) << ms;
  }
}

TEST_F(PreferencesTest, DetailTable) {
  BXPreference p;
  p.Load("/nonexistent/brix.ini");
  struct Case {
    int detail, stream, raycaster, scale;
    float far;
  };
  // Details 1 to 5 have rows of their own and 6 repeats the values of 5. Anything outside that
  // range, tested with 0 and 7, takes the values of 4.
  for (const Case& c : {Case{1, 1, 1, 4, 26000}, {2, 2, 2, 3, 28000}, {3, 3, 3, 2, 29000}, {4, 4, 4, 1, 30000},
                        {5, 5, 5, 1, 31000}, {6, 5, 5, 1, 31000}, {0, 4, 4, 1, 30000}, {7, 4, 4, 1, 30000}}) {
    ViewRecord r{};
    r[4] = 640;
    r[5] = 480;
    r[8] = c.detail;
    p.StoreViewRecord(0, r);
    EXPECT_EQ(p.streamDetail, c.stream) << c.detail;
    EXPECT_EQ(p.raycasterDetail, c.raycaster) << c.detail;
    EXPECT_EQ(p.renderScaleLevel, c.scale) << c.detail;
    EXPECT_FLOAT_EQ(p.farDistance, c.far) << c.detail;
    // The grid distance is the world distance divided by the plane scale, so 26000 becomes about
    // 20948 columns.
    EXPECT_FLOAT_EQ(p.farDistanceGrid, c.far / p.planeScale) << c.detail;
  }
}

TEST_F(PreferencesTest, ViewRectangleRenderSizeAndFieldOfView) {
  BXPreference p;
  p.Load("/nonexistent/brix.ini");
  int seenWidth = 0;
  // The callback is set before the first record is stored, so that it is in place for the first
  // size change.
  p.renderSizeChanged = [&](int w, int) { seenWidth = w; };
  ViewRecord r{};
  r[4] = 640;
  r[5] = 480;
  r[8] = 2;  // render-scale level 3
  p.StoreViewRecord(0, r);
  EXPECT_TRUE(p.SetViewRectangle({0, 0, 645, 480}) == false);  // 645 rounds down to the 640 already set
  EXPECT_EQ(p.viewWidth, 640);
  // Scale level 3 renders at four fifths of the view here: 640 becomes 512 and 480 becomes 384.
  EXPECT_EQ(p.renderWidth, 512);
  EXPECT_EQ(seenWidth, 512);
  EXPECT_EQ(p.renderHeight, 384);
  // The width of 327 is rounded down to 320. That differs from the stored 640, so the call reports
  // a change, updates the view record and gives a render width of 256.
  EXPECT_TRUE(p.SetViewRectangle({10, 20, 10 + 327, 20 + 200}));
  EXPECT_EQ(p.viewWidth, 320);
  EXPECT_EQ(p.views[0][4], 320);
  EXPECT_EQ(p.views[0][6], 10);
  EXPECT_EQ(p.renderWidth, 256);

  const float effective = p.SetFieldOfView(120.0f);
  EXPECT_FLOAT_EQ(effective, p.effectiveFieldOfView);
  // A request of 120 is limited to 89. The returned value is the effective angle, which depends on
  // the render size as well and is kept separately.
  EXPECT_FLOAT_EQ(p.fieldOfView, 89.0f);
  p.SetViewRectangle({0, 0, 1024, 480});
  p.renderScaleLevel = 1;
  // The scale level was assigned directly, so the render size has to be recomputed before the
  // field of view is derived from it.
  p.RecomputeRenderSize();
  EXPECT_NEAR(p.SetFieldOfView(50.0f), 50.0f, 1e-4f);  // a 1024-wide render is the frame itself
}

TEST_F(PreferencesTest, MachineDefaultsOfAViewRecord) {
  struct Case {
    unsigned mb;
    int ms, hw, detail, objects;
  };
  // Without hardware support both detail and objects drop to 1. With it, speed picks the detail:
  // 150 ms gives 1, 120 gives 3, 85 gives 4 and 10 gives 5. Too little memory overrides speed, as
  // 59 MB gives 1 even at 10 ms.
  for (const Case& c : {Case{64, 95, 1, 4, 3}, {64, 95, 0, 1, 1}, {59, 10, 1, 1, 3}, {128, 150, 1, 1, 3},
                        {128, 120, 1, 3, 3}, {128, 85, 1, 4, 3}, {128, 10, 1, 5, 3}}) {
    pin(c.mb, c.ms);
    BXPreference p;
    p.Load("/nonexistent/brix.ini");
    ViewRecord r{};
    // Entries 0 and 2 are given marker values to prove that filling in the defaults leaves them
    // alone.
    r[0] = 77;
    r[2] = 78;
    p.FillMachineDefaults(r, c.hw);
    EXPECT_EQ(r[8], c.detail) << c.mb << " " << c.ms << " " << c.hw;
    EXPECT_EQ(r[9], c.objects);
    EXPECT_EQ(r[10], c.objects);
    EXPECT_EQ(r[1], c.hw);
    EXPECT_EQ(r[13], c.hw);
    EXPECT_EQ(r[3], 1);
    EXPECT_EQ(r[4], 640);
    EXPECT_EQ(r[5], 480);
    EXPECT_EQ(r[0], 77);
    EXPECT_EQ(r[2], 78);
  }
}

TEST(LodTable, FillAndLookup) {
  LodTable empty;
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.Lookup(5.0f), 0);

  LodTable t;
  EXPECT_EQ(t.Fill(4, 1.0f), 10);
  EXPECT_EQ(t.Lookup(0.0f), 0);
  EXPECT_EQ(t.Lookup(199.0f), 0);
  // A threshold belongs to the step after it: 199 still gives 0, and 200 gives 1. Distances past
  // the last threshold stay on the last entry.
  EXPECT_EQ(t.Lookup(200.0f), 1);
  EXPECT_EQ(t.Lookup(99999.0f), 8);
  EXPECT_EQ(t.Lookup(100000.5f), 9);
  EXPECT_EQ(t.Lookup(1.0e7f), 9);
  EXPECT_EQ(t.Fill(9, 1.0f), 10);  // any other quality is 4

  // Filling again replaces the old contents, so the count drops from 10 to 9 here and to 1 for
  // quality 6 below.
  EXPECT_EQ(t.Fill(1, 3.0f), 9);
  EXPECT_FLOAT_EQ(t.entry(0).threshold, 130.0f);
  EXPECT_EQ(t.entry(0).level, 2);  // lowered twice (limits 1.25 and 2.5)
  EXPECT_FLOAT_EQ(t.entry(8).threshold, 100000.0f);  // raw
  EXPECT_EQ(t.entry(8).level, 7);

  EXPECT_EQ(t.Fill(3, 20.0f), 10);
  EXPECT_EQ(t.entry(0).level, 0);  // never below 0
  EXPECT_EQ(t.entry(9).level, 5);
  EXPECT_EQ(t.Fill(6, 1.0f), 1);
  EXPECT_EQ(t.Lookup(1.0e6f), 0);
}

TEST(GridTransform, RoundTrips) {
  const GridTransform t{1.2411389f, 1.2411389f, 2197, -166850, 1043780};
  for (auto [x, y, z] : {std::tuple{0.0f, 0.0f, 0.0f}, {-166850.0f, 1043780.0f, 100.0f}, {12345.5f, 98765.25f, 4500.0f},
                         {-50000.0f, 2000000.0f, -20.0f}}) {
    const GridPoint g = t.toGrid(x, y, z);
    float bx, by, bz;
    t.toWorld(g, bx, by, bz);
    // The tolerance grows with the coordinate because floats get coarser: near 2000000
    // neighbouring values are already 0.125 apart.
    EXPECT_NEAR(bx, x, std::fabs(x) * 1e-6f + 0.1f);
    EXPECT_NEAR(by, y, std::fabs(y) * 1e-6f + 0.1f);
    EXPECT_NEAR(bz, z, 0.01f);
  }
  // The two shifts name the world point that lies on column 0 and row 0. World height 0 maps to
  // the base of 2197, not to 0.
  const GridPoint origin = t.toGrid(-166850.0f, 1043780.0f, 0.0f);
  EXPECT_FLOAT_EQ(origin.X, 0.0f);
  EXPECT_FLOAT_EQ(origin.Z, 0.0f);
  EXPECT_FLOAT_EQ(origin.H, 2197.0f);
  // North is decreasing grid row; heading 30 becomes 150 and back.
  EXPECT_LT(t.toGrid(0, 100, 0).Z, t.toGrid(0, 0, 0).Z);
  EXPECT_FLOAT_EQ(GridTransform::flipHeading(GridTransform::flipHeading(30.0f)), 30.0f);
}

}  // namespace
