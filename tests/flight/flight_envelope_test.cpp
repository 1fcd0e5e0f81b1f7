/*
 * Loads flight envelope files and checks the speeds, ceilings and load limits read from them. Most
 * tests build a table in knots and feet, write it as text and load it into the fixture's envelope,
 * so the reader and the lookups are tested together; results are in metres and metres per second.
 * A file that cannot be used leaves the envelope unloaded with one message, while lesser faults
 * are reported and the data is kept. Each graph gives the lowest speed for one whole g over
 * altitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "flight/flight_envelope.h"
#include "flight_fixture.h"
#include "flightwriters/flight_writers.h"

namespace {

using flightwriters::EnvelopeGraph;
using flightwriters::EnvelopeTable;

constexpr float kKnots = 0.514722228f;
constexpr float kFeet = 0.3048f;

// G -1 .. 2 with round figures; G 0 needs 30 kn, so slower flight is below every graph.
EnvelopeTable smallTable() {
  EnvelopeTable t;
  t.altitudeStepFeet = 1000;
  t.graphs = {
      {-1, {{120, 0}, {200, 20000}}},
      {0, {{30, 0}, {30, 40000}}},
      {1, {{100, 0}, {200, 30000}}},
      {2, {{150, 0}, {300, 20000}}},
  };
  return t;
}

class FlightEnvelopeTest : public flight_test::FlightDataFixture {
 protected:
  // Writes the table as a file and loads that. Loading again replaces what envelope held, so one
  // test can run through several tables.
  bool load(const EnvelopeTable& table) { return envelope.load(write("test.env", flightwriters::envelopeText(table))); }
  FlightEnvelope envelope;
};

TEST_F(FlightEnvelopeTest, ThreePointGraphGetsItsClosingPointAndCeiling) {
  EnvelopeTable t;
  t.graphs = {{0, {{50, 0}, {60, 30000}}}, {1, {{100, 0}, {150, 10000}, {250, 20000}}}};
  ASSERT_TRUE(load(t));
  EXPECT_TRUE(reports.empty());
  // Columns follow the g values in steps of 1, so the graph for G 1 is one to the right of the G 0
  // column.
  const int column = envelope.zeroColumn() + 1;
  // Rows count from 0, so three points end at row 2. Row 3 is added by the loader: it repeats the
  // last speed, 250 kn, at 30000 m, and so closes the graph above its real ceiling of 20000 ft,
  // which is 6096 m.
  EXPECT_EQ(envelope.lastRow(column), 2);
  EXPECT_FLOAT_EQ(envelope.point(column, 3).altitude, 30000.0f);
  EXPECT_FLOAT_EQ(envelope.point(column, 3).velocity, 250 * kKnots);
  EXPECT_NEAR(envelope.ceilingAt(1.0f), 6096.0f, 0.01f);
  EXPECT_FLOAT_EQ(envelope.minG(), 0.0f);
  EXPECT_FLOAT_EQ(envelope.maxG(), 1.0f);
  // Guard columns repeat the outer graphs 1 m lower and 1 m/s faster.
  EXPECT_FLOAT_EQ(envelope.point(column + 1, 1).velocity, 150 * kKnots + 1.0f);
  EXPECT_FLOAT_EQ(envelope.point(0, 1).altitude, 30000 * kFeet - 1.0f);
}

TEST_F(FlightEnvelopeTest, VelocityFollowsTheGraphsWithinTheirBounds) {
  ASSERT_TRUE(load(smallTable()));
  const float ceiling1 = envelope.ceilingAt(1.0f);
  EXPECT_NEAR(envelope.velocityAt(0.0f, 1.0f, ceiling1), 100 * kKnots, 1e-3f);
  // A third of the way from 0 to 30000 ft the speed has risen by a third of 100 kn, to 133.3 kn.
  EXPECT_NEAR(envelope.velocityAt(10000 * kFeet, 1.0f, ceiling1), (100 + 100.0f / 3) * kKnots, 1e-2f);
  // Above the ceiling the altitude is held 1 m below it; g outside the graphs is held too.
  EXPECT_FLOAT_EQ(envelope.velocityAt(20000.0f, 1.0f, ceiling1), envelope.velocityAt(ceiling1 - 1.0f, 1.0f, ceiling1));
  EXPECT_FLOAT_EQ(envelope.velocityAt(0.0f, 7.0f, 1e9f), envelope.velocityAt(0.0f, 2.0f, 1e9f));
  // Between two graphs the speed is interpolated by g: halfway between 100 and 150 kn is 125 kn.
  EXPECT_NEAR(envelope.velocityAt(0.0f, 1.5f, 1e9f), 125 * kKnots, 1e-2f);
  EXPECT_NEAR(envelope.velocityAt(0.0f, -1.0f, 1e9f), 120 * kKnots, 1e-2f);
  // Far above every graph the lookups stay inside the table.
  EXPECT_TRUE(std::isfinite(envelope.velocityAt(1e7f, 2.0f, 1e9f)));
  // NaN fails every comparison, so a limit written as a plain less-than test could let it through
  // to an index.
  EXPECT_TRUE(std::isfinite(envelope.velocityAt(NAN, NAN, NAN)));
  // Ceilings are interpolated too: 40000 ft for G 0 and 30000 ft for G 1 give 35000 ft at 0.5. On
  // the negative side 40000 and 20000 ft give 30000 ft.
  EXPECT_NEAR(envelope.ceilingAt(0.5f), 0.5f * 40000 * kFeet + 0.5f * 30000 * kFeet, 0.1f);
  EXPECT_NEAR(envelope.ceilingAt(-0.5f), 0.5f * 40000 * kFeet + 0.5f * 20000 * kFeet, 0.1f);
}

TEST_F(FlightEnvelopeTest, LoadLimitCodes) {
  ASSERT_TRUE(load(smallTable()));
  struct Case {
    const char* what;
    float feet, knots, g;
    int code;
    float limit;
  };
  // At sea level 125 kn lies halfway between the 100 kn of G 1 and the 150 kn of G 2, so 1.5 g is
  // left. At 25000 ft speed is no problem, but the altitude lies halfway between the ceilings of G
  // 2 (20000 ft) and G 1 (30000 ft), which again leaves 1.5 g.
  const Case cases[] = {
      {"faster than every graph", 0, 400, 2.0f, 3, 2.0f},
      {"between G 1 and G 2", 0, 125, 2.0f, 4, 1.5f},
      {"slower than every graph", 0, 20, 1.0f, 0, -1.0f},
      {"above the lists", 45000, 400, 1.0f, 2, -1.0f},
      {"above the ceiling of G 2", 25000, 400, 2.0f, 4, 1.5f},
      {"negative side", 0, 400, -1.0f, 3, -1.0f},
  };
  for (const Case& c : cases) {
    // Starts from a value no case expects, so a call that leaves the limit unset is noticed.
    float limit = 99.0f;
    EXPECT_EQ(envelope.loadLimit(c.feet * kFeet, c.knots * kKnots, c.g, limit), c.code) << c.what;
    EXPECT_NEAR(limit, c.limit, 0.02f) << c.what;
  }
}

// Before a file is loaded, the wanted load is granted in full, the lowest speed is 0 and the
// ceiling is the closing altitude. An aircraft without an envelope can thus still be flown.
TEST_F(FlightEnvelopeTest, EmptyEnvelopeSetsNoLimit) {
  float limit = 0.0f;
  EXPECT_EQ(envelope.loadLimit(100.0f, 50.0f, 6.0f, limit), 3);
  EXPECT_FLOAT_EQ(limit, 6.0f);
  EXPECT_FLOAT_EQ(envelope.velocityAt(100.0f, 6.0f, 1000.0f), 0.0f);
  EXPECT_FLOAT_EQ(envelope.ceilingAt(6.0f), FlightEnvelope::kClosingAltitude);
}

TEST_F(FlightEnvelopeTest, EachGraphStartsWithAFitOfItsOwn) {
  EnvelopeTable t;
  // G 0 rises from 0 to 100 kn while G 1 stays at 200 kn. If the slope of the first graph were
  // carried into the second, the second would no longer be constant.
  t.graphs = {{0, {{0, 0}, {100, 20000}}}, {1, {{200, 0}, {200, 20000}}}};
  ASSERT_TRUE(load(t));
  const auto& lists = envelope.positiveLists();
  ASSERT_GT(lists.size(), 10u);
  // Entry 10 is the list for 10000 ft and holds one point per graph: 50 kn for G 0, halfway up its
  // line, and 200 kn for G 1.
  ASSERT_EQ(lists[10].size(), 2u);
  EXPECT_NEAR(lists[10][0].velocity, 50 * kKnots, 1e-3f);
  EXPECT_FLOAT_EQ(lists[10][1].g, 1.0f);
  EXPECT_NEAR(lists[10][1].velocity, 200 * kKnots, 1e-3f);
}

// Each case spoils a fresh copy of the small table in one way, and the message must name that
// fault. The envelope must also end up unloaded, not half filled.
TEST_F(FlightEnvelopeTest, BadFilesAreRefusedWithOneReport) {
  struct Case {
    const char* what;
    std::function<void(EnvelopeTable&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"fourteen points in a graph",
       [](EnvelopeTable& t) {
         t.graphs[2].points.clear();
         // One point more than a graph may hold. Speeds and altitudes still rise evenly, so the
         // count is the only fault.
         for (int i = 0; i < 14; ++i) t.graphs[2].points.push_back({100 + i, i * 1000});
       },
       "more than 13 points"},
      {"altitude step 0", [](EnvelopeTable& t) { t.altitudeStepFeet = 0; }, "AltitudeStep"},
      {"negative altitude step", [](EnvelopeTable& t) { t.altitudeStepFeet = -5; }, "AltitudeStep"},
      {"no G 0 graph", [](EnvelopeTable& t) { t.graphs = {t.graphs[2], t.graphs[3]}; }, "no graph for G=0"},
      {"too few graphs declared", [](EnvelopeTable& t) { t.declaredGraphs = 3; }, "is lower than the number"},
      {"graph count missing", [](EnvelopeTable& t) { t.declaredGraphs = 0; }, "NumberOfG-Graphs is missing"},
      {"a gap in the G sequence", [](EnvelopeTable& t) { t.graphs.erase(t.graphs.begin() + 2); }, "steps of 1"},
      {"altitude beyond the world", [](EnvelopeTable& t) { t.graphs[1].points[1].feet = 200000; }, "out of range"},
      {"negative speed", [](EnvelopeTable& t) { t.graphs[1].points[0].knots = -3; }, "out of range"},
  };
  for (const Case& c : cases) {
    reports.clear();
    EnvelopeTable t = smallTable();
    c.spoil(t);
    EXPECT_FALSE(load(t)) << c.what;
    EXPECT_FALSE(envelope.loaded()) << c.what;
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_NE(reports[0].find(c.message), std::string::npos) << c.what << ": " << reports[0];
  }
  // A missing file, a folder and a file far too large for an envelope are not read.
  const std::string huge = write("huge.env", flightwriters::envelopeText(smallTable()) + std::string(2 << 20, '\n'));
  for (const std::string& path : {(folder / "missing.env").string(), folder.string(), huge}) {
    reports.clear();
    EXPECT_FALSE(envelope.load(path)) << path;
    ASSERT_EQ(reports.size(), 1u) << path;
    EXPECT_TRUE(reported("Could Not Open Flight Envelope File")) << path;
  }
}

// Without its closing line the table runs into the end of the file. The graphs read up to there
// are complete, so this is a message and not a refusal.
TEST_F(FlightEnvelopeTest, TableEndingWithTheFileIsReportedAndKept) {
  EnvelopeTable t = smallTable();
  t.closeTable = false;
  ASSERT_TRUE(load(t));
  EXPECT_TRUE(envelope.loaded());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reported("Could Not Get Line From Flight Envelope File"));
  EXPECT_FLOAT_EQ(envelope.maxG(), 2.0f);
}

TEST_F(FlightEnvelopeTest, WarningsKeepTheData) {
  EnvelopeTable t = smallTable();
  t.graphs[3].points[0].feet = 500;    // first altitude above 0
  // At altitude 0 this puts G 1 at 160 kn, above the 150 kn of G 2, although a higher load should
  // need more speed.
  t.graphs[2].points[0].knots = 160;   // G 1 slower than G 2 at the start... now faster
  ASSERT_TRUE(load(t));
  EXPECT_TRUE(reported("First altitude must be 0. Graph G=1"));
  EXPECT_TRUE(reported("MinVel graphs must shrink as G's increase. Graph G=1 velcoity >= Graph G=2 velcoity"));
}

// Loads envelopes made from a few figures and expects the same figures back: load limits, the 1 g
// stall speed and the ceiling. The three sets differ in altitude step and size, so the loader is
// not tested with one layout alone.
TEST_F(FlightEnvelopeTest, GeneratedEnvelopesLoadCleanly) {
  const flightwriters::EnvelopeFigures figures[] = {{120.0, 9, -3, 50000, 1000}, {105.0, 3, -1, 28000, 500},
                                                    {140.0, 7, -2, 80000, 2000}};
  for (const auto& f : figures) {
    reports.clear();
    ASSERT_TRUE(load(flightwriters::demoEnvelope(f)));
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_FLOAT_EQ(envelope.maxG(), static_cast<float>(f.maxG));
    EXPECT_FLOAT_EQ(envelope.minG(), static_cast<float>(f.minG));
    EXPECT_NEAR(envelope.velocityAt(0.0f, 1.0f, envelope.ceilingAt(1.0f)), f.stallKnots * kKnots, 0.5f);
    EXPECT_NEAR(envelope.ceilingAt(1.0f), f.ceilingFeet * kFeet, 1.0f);
    float limit = 0.0f;
    // 600 kn is fast enough at sea level for the highest load of each set, so nothing is cut.
    EXPECT_EQ(envelope.loadLimit(0.0f, 600 * kKnots, static_cast<float>(f.maxG), limit), 3);
  }
}

}  // namespace
