/*
 * Checks how an aircraft record is filled from a database section, shared between users, refused
 * and handed on. The fixture points the path service at its own folder and writes a path file, an
 * envelope and BD.IBX there; the tests then call loadAircraftParameters and compare the record's
 * fields and the messages gathered in reports. Values go in as pounds, feet and degrees and are
 * expected back as kilograms, metres and radians. A record counts its users, so a test that wants
 * a fresh read takes a new record or releases the old one first. The last tests cover channel
 * limits, speed maps and the atmosphere.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flight/aircraft_parameters.h"
#include "flight/channel_limits.h"
#include "flight_fixture.h"
#include "flightwriters/flight_writers.h"
#include "kernel/settings.h"
#include "platform/paths.h"

namespace {

using flightwriters::DatabaseSection;

// Radians in one degree, so expected angles can be written in the degrees the database uses.
constexpr float kDeg = 0.017453289f;

// A world root with KOV.ibx naming the database folder, BD.IBX and envelope files.
class AircraftDatabaseTest : public flight_test::FlightDataFixture {
 public:
  // The base fixture must run first because folder is used right after it. The old root is saved
  // before it is replaced, and the path file and envelope are written only once the new root is in
  // place. No database is written here: each test writes the sections it needs.
  void SetUp() override {
    FlightDataFixture::SetUp();
    previousRoot = kov::platform::PathService::instance().root();
    kov::platform::PathService::instance().setRoot(folder);
    releaseProfileTable();
    setDatabasePath("MotionData");
    write("MotionData/Fighter.env", flightwriters::envelopeText(flightwriters::demoEnvelope({})));
  }
  // Undoes SetUp in reverse: the root is put back before the base fixture finishes, so later tests
  // do not look inside this test's folder.
  void TearDown() override {
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(previousRoot);
    FlightDataFixture::TearDown();
  }
  // Rewrites the whole path file, then releases the profile table so that the next lookup works
  // from the new text and not from what was read before.
  void setDatabasePath(const std::string& folderName) {
    write("KOV.ibx", "[Path]\nAircraftDB_Path=" + folderName + "\n");
    releaseProfileTable();
  }
  // A complete section on which the expected numbers of the tests rest. Some values are unusual on
  // purpose: the two accelerations are negative, FlapsLiftCoef lies above the highest stored value
  // and HasAfterBurner is a fraction. Keys left out, such as MaxPosAlpha, FuelWeight and AlphaK,
  // show the defaults. The key "FlapsLiftCoef " ends in a blank, which is part of its name here.
  static DatabaseSection fighter(const std::string& name) {
    return {name,
            {{"EmptyWeight", "16000"},
             {"MaxWeight", "25000"},
             {"WingArea", "300"},
             {"WingSpan", "32"},
             {"MaxRollRate", "60"},
             {"RollAccel", "-200"},
             {"StopAccel", "-300"},
             {"MaxBeta", "10"},
             {"BetaRate", "5"},
             {"MaxG", "9"},
             {"MinG", "-3"},
             {"G_Rate", "5"},
             {"FlapsLiftCoef ", "0.7"},
             {"PlaneDragIndex", "450"},
             {"HasAfterBurner", "0.5"},
             {"FlightEnvelopeFile", "Fighter.env"}}};
  }
  // Replaces BD.IBX as a whole, so sections from an earlier call are gone. The text begins with a
  // comment line, which the reader has to skip.
  void writeDatabase(const std::vector<DatabaseSection>& sections) {
    write("MotionData/BD.IBX", flightwriters::databaseText(sections, "; test database\n"));
  }
  // Changes the first key that matches exactly, or appends the key when the section lacks it. The
  // match includes trailing blanks: "FlapsLiftCoef" without its blank would add a second key and
  // leave the 0.7 in place.
  static void set(DatabaseSection& s, const std::string& key, const std::string& value) {
    for (auto& [k, v] : s.keys) {
      if (k == key) {
        v = value;
        return;
      }
    }
    s.keys.push_back({key, value});
  }

  // The path service's root from before the test, kept for TearDown.
  std::filesystem::path previousRoot;
};

TEST_F(AircraftDatabaseTest, SectionValuesAreConverted) {
  writeDatabase({fighter("F-16")});
  AircraftParameters p;
  ASSERT_TRUE(p.loadAircraftParameters("F-16"));
  EXPECT_TRUE(reports.empty()) << reports.front();
  // Pounds become kilograms: 16000 lb gives 7257.44 kg, and 25000 lb gives the 11339.75 kg below.
  // Likewise 300 square feet become 27.8709 square metres and 32 ft become 9.7536 m.
  EXPECT_NEAR(p._emptyWeight, 16000 * 0.45359f, 0.01f);
  EXPECT_NEAR(p._maxWeight, 11339.75f, 0.01f);
  EXPECT_NEAR(p._wingArea, 27.8709f, 1e-3f);
  EXPECT_NEAR(p._wingSpan, 9.7536f, 1e-4f);
  EXPECT_NEAR(p._maxRollRate, 1.0472f, 1e-4f);
  EXPECT_NEAR(p._maxBeta, 10 * kDeg, 1e-5f);
  // Load limits are stored as distances from level flight at 1 g: MaxG 9 becomes 9 - 1 = 8 and
  // MinG -3 becomes -3 - 1 = -4. Code that wants the limit itself has to add 1 again.
  EXPECT_FLOAT_EQ(p._maxGOffset, 8.0f);
  EXPECT_FLOAT_EQ(p._minGOffset, -4.0f);
  // The section says 0.7, but the stored coefficient stops at 0.5.
  EXPECT_FLOAT_EQ(p._flapsLiftCoef, 0.5f);
  // Drag indices are divided by 10000: 450 gives 0.045, and the default 5000 of the next check
  // gives 0.5.
  EXPECT_NEAR(p._planeDrag, 0.045f, 1e-6f);
  EXPECT_NEAR(p._wheelsBrakeDrag, 0.5f, 1e-6f);  // missing: its default 5000
  // The flag is a number in the file and counts as set when it is above zero, so 0.5 must not be
  // cut down to 0.
  EXPECT_EQ(p._hasAfterBurner, 1);
  // The section has no MaxPosAlpha, so this is the default angle, converted to radians like a
  // value that was read.
  EXPECT_NEAR(p._maxPosAlpha, 27.5f * kDeg, 1e-5f);
  EXPECT_TRUE(p._envelope.loaded());
  EXPECT_GT(p._minSpeedHigh, 0.0f);
  EXPECT_GT(p._stickCenterSpeed, 10.0f);
  // The lift curve: 1 g with the empty aircraft at the corner speed at zero alpha, and at
  // the 1 g minimum speed at the highest alpha.
  ASSERT_TRUE(std::isfinite(p._liftAtZeroAlpha) && std::isfinite(p._liftPerAlpha));
  EXPECT_GT(p._liftAtZeroAlpha, 0.0f);
  EXPECT_GT(p._liftPerAlpha, 0.0f);
  float mach = 0.0f, density = 0.0f;
  p.atmosphere(330.0f, 0.0f, mach, 0.0f, density);
  // The slowest speed for 1 g at 330 m, taken from the envelope. Inserting it with the highest
  // alpha into the lift formula must give back the weight of the empty aircraft, so the ratio
  // below is 1. This ties the two lift coefficients to the envelope instead of to fixed numbers.
  const float vs = p._envelope.velocityAt(330.0f, 1.0f, p._envelope.ceilingAt(1.0f));
  const float lift = (p._liftAtZeroAlpha + p._liftPerAlpha * p._maxPosAlpha) * p.dynamicForce(vs, density);
  EXPECT_NEAR(lift / (p._emptyWeight * AircraftParameters::kGravity), 1.0f, 1e-3f);
}

TEST_F(AircraftDatabaseTest, FlapsLiftAndAfterburnerEdges) {
  struct Case {
    const char* flaps;
    const char* afterburner;
    float storedFlaps;
    int storedAfterburner;
  };
  // Flaps: -1 is raised to 0, while 0.3 and 0.5 lie within 0 to 0.5 and stay as they are.
  // Afterburner: 0 and -2 both mean none, 1 means fitted.
  const Case cases[] = {{"-1", "0", 0.0f, 0}, {"0.3", "1", 0.3f, 1}, {"0.5", "-2", 0.5f, 0}};
  for (const Case& c : cases) {
    DatabaseSection s = fighter("F-16");
    set(s, "FlapsLiftCoef ", c.flaps);
    set(s, "HasAfterBurner", c.afterburner);
    writeDatabase({s});
    AircraftParameters p;
    EXPECT_TRUE(p.loadAircraftParameters("F-16"));
    EXPECT_FLOAT_EQ(p._flapsLiftCoef, c.storedFlaps) << c.flaps;
    EXPECT_EQ(p._hasAfterBurner, c.storedAfterburner) << c.afterburner;
  }
}

// Follows the use count from 0 to 2 and back. A load reads the database when the count is 0 and
// otherwise just adds a user; the envelope is dropped with the last release, not before.
TEST_F(AircraftDatabaseTest, UsersShareOneLoad) {
  writeDatabase({fighter("F-16")});
  AircraftParameters p;
  EXPECT_TRUE(p.loadAircraftParameters("F-16"));
  DatabaseSection changed = fighter("F-16");
  set(changed, "MaxG", "5");
  // The file changes while the record is in use. MaxG 5 would give an offset of 4, so the 8 seen
  // after the second load proves that the old data was kept. The 4 appears after both users have
  // released the record and it is loaded again.
  writeDatabase({changed});
  EXPECT_TRUE(p.loadAircraftParameters("F-16"));  // the second user reads nothing
  EXPECT_EQ(p._refCount, 2);
  EXPECT_FLOAT_EQ(p._maxGOffset, 8.0f);
  p.release();
  EXPECT_TRUE(p._envelope.loaded());
  p.release();
  EXPECT_EQ(p._refCount, 0);
  EXPECT_FALSE(p._envelope.loaded());
  p.release();  // one release too many changes nothing
  EXPECT_EQ(p._refCount, 0);
  EXPECT_TRUE(p.loadAircraftParameters("F-16"));
  EXPECT_FLOAT_EQ(p._maxGOffset, 4.0f);
  p.release();
}

// Looks up type codes, loads the record in the slot each entry names and checks that the two do
// not overwrite each other: MaxG 7 and 8 give offsets 6 and 7.
TEST_F(AircraftDatabaseTest, TypesMapToSharedRecords) {
  DatabaseSection kestrel = fighter("KESTREL");
  set(kestrel, "MaxG", "7");
  DatabaseSection mirage = fighter("MIRAGE");
  set(mirage, "MaxG", "8");
  writeDatabase({kestrel, mirage});
  const AircraftTypeEntry* k = findAircraftType(130);
  const AircraftTypeEntry* m = findAircraftType(190);
  ASSERT_TRUE(k && m);
  // The two tailless types each fly their own data.
  EXPECT_NE(k->slot, m->slot);
  AircraftParameters& record = aircraftParameterRecord(k->slot);
  EXPECT_TRUE(record.loadAircraftParameters(k->section));
  EXPECT_TRUE(aircraftParameterRecord(m->slot).loadAircraftParameters(m->section));
  EXPECT_FLOAT_EQ(record._maxGOffset, 6.0f);
  EXPECT_FLOAT_EQ(aircraftParameterRecord(m->slot)._maxGOffset, 7.0f);
  // These records outlive the test. Without the releases a later load of the same slot would find
  // it in use and keep this test's values.
  record.release();
  aircraftParameterRecord(m->slot).release();
  EXPECT_EQ(findAircraftType(999), nullptr);
  // A slot below 0 or at kAircraftRecordSlots, one past the last, answers with record 0, so the
  // call returns a usable reference for a bad index. An unknown type code, in contrast, gives a
  // null entry that the caller has to check.
  EXPECT_EQ(&aircraftParameterRecord(-1), &aircraftParameterRecord(0));
  EXPECT_EQ(&aircraftParameterRecord(kAircraftRecordSlots), &aircraftParameterRecord(0));
  EXPECT_STREQ(findAircraftType(200)->section, "F-4");
}

// Breaks one thing at a time in an otherwise complete world. Each case must return false with a
// single message, and still leave a record whose weights, wing and lift curve can be used in
// calculations.
TEST_F(AircraftDatabaseTest, ProblemsAreReportedOnceAndDefaultsUsed) {
  struct Case {
    const char* what;
    std::function<void(AircraftDatabaseTest&)> prepare;
    const char* message;
  };
  const Case cases[] = {
      {"no database path", [](AircraftDatabaseTest& t) { t.setDatabasePath(""); },
       "No AircraftDB_Path At KOV.IBX"},
      {"no file", [](AircraftDatabaseTest& t) { t.setDatabasePath("Elsewhere"); }, "Could Not Open"},
      {"a folder in place of the file",
       [](AircraftDatabaseTest& t) {
         // Something named BD.IBX exists here, but it is a directory. It must be reported like a
         // file that cannot be opened.
         std::filesystem::create_directories(t.folder / "Odd" / "BD.IBX");
         t.setDatabasePath("Odd");
       },
       "Could Not Open"},
      {"no section", [](AircraftDatabaseTest& t) { t.writeDatabase({fighter("F-15")}); }, "No [F-16] Section"},
      {"no lift curve",
       [](AircraftDatabaseTest& t) {
         // With a highest alpha of 0 there is no angle over which lift could grow, so no slope can
         // be worked out. The record must then still hold a finite, positive slope.
         DatabaseSection s = fighter("F-16");
         set(s, "MaxPosAlpha", "0");
         t.writeDatabase({s});
       },
       "no lift curve"},
      {"no envelope file",
       [](AircraftDatabaseTest& t) {
         DatabaseSection s = fighter("F-16");
         set(s, "FlightEnvelopeFile", "");
         t.writeDatabase({s});
       },
       "No FlightEnvelopeFile At"},
      {"a refused envelope",
       [](AircraftDatabaseTest& t) {
         t.writeDatabase({fighter("F-16")});
         // Overwrites the good envelope after the database is written. The database itself is fine
         // here; the load fails because the envelope refuses a step of 0.
         t.write("MotionData/Fighter.env", "[Params]\nNumberOfG-Graphs=2\nAltitudeStep=0\n");
       },
       "AltitudeStep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    // Path, database and envelope are all put back before each case, because an earlier case may
    // have changed one of them. Only then is the case's own damage applied.
    setDatabasePath("MotionData");
    writeDatabase({fighter("F-16")});
    write("MotionData/Fighter.env", flightwriters::envelopeText(flightwriters::demoEnvelope({})));
    c.prepare(*this);
    AircraftParameters p;
    EXPECT_FALSE(p.loadAircraftParameters("F-16"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(c.message), std::string::npos) << reports[0];
    EXPECT_GT(p._emptyWeight, 0.0f);
    EXPECT_GT(p._wingArea, 0.0f);
    EXPECT_GT(p._wingSpan, 0.0f);
    EXPECT_TRUE(std::isfinite(p._gRate));
    EXPECT_TRUE(std::isfinite(p._liftAtZeroAlpha) && p._liftPerAlpha > 0.0f);
  }
  // Without file or section every value is the key's default.
  setDatabasePath("Elsewhere");
  AircraftParameters p;
  EXPECT_FALSE(p.loadAircraftParameters("F-16"));
  // The defaults differ from the section's 25000 lb and 60 degrees, so these two checks cannot
  // pass with values left over from it.
  EXPECT_NEAR(p._maxWeight, 32000 * 0.45359f, 0.01f);
  EXPECT_NEAR(p._maxRollRate, 100 * kDeg, 1e-5f);
  EXPECT_FLOAT_EQ(p._liftAtZeroAlpha, AircraftParameters::kDefaultLiftAtZeroAlpha);
}

// Every value of the record has a range the flight model stays finite in. One value
// outside it refuses the record, named with the file, the section and the key: the type
// then flies with the built-in values, as if its section were missing. Text that does not
// begin with a number reads as 0, which a mass or an area does not allow.
TEST_F(AircraftDatabaseTest, ValuesOutsideTheirRangesRefuseTheRecord) {
  // Each row is a key, the text put into the file and the part of the message expected. The limits
  // are judged on the number that was read: "heavy" is reported as 0, and 1e999, too large for a
  // floating-point number, as inf. The first row also pins the wording of the range.
  const struct {
    const char* key;
    const char* value;
    const char* shown;
  } cases[] = {
      {"EmptyWeight", "1e38", "EmptyWeight 1e+38 is outside 1 .. 1e+06"},
      {"MaxWeight", "heavy", "MaxWeight 0 is outside"},
      {"WingArea", "0", "WingArea 0 is outside"},
      {"WingSpan", "-3", "WingSpan -3 is outside"},
      {"MaxG", "1e38", "MaxG 1e+38 is outside"},
      {"MinG", "-1e38", "MinG -1e+38 is outside"},
      {"PlaneDragIndex", "1e38", "PlaneDragIndex 1e+38"},
      {"FuelWeight", "1e38", "FuelWeight 1e+38"},
      {"ThrustMaxMachMinAlt1", "1e38", "ThrustMaxMachMinAlt1 1e+38"},
      {"G_Rate", "1e999", "G_Rate inf is outside"},
      {"BetaRate", "0", "BetaRate 0 is outside"},
      {"AlphaK", "-1e30", "AlphaK -1e+30 is outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    reports.clear();
    DatabaseSection s = fighter("F-16");
    set(s, c.key, c.value);
    writeDatabase({s});
    AircraftParameters p;
    EXPECT_FALSE(p.loadAircraftParameters("F-16"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("BD.IBX: [F-16] "), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(c.shown), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("the record is refused"), std::string::npos) << reports[0];
    // The built-in values, not the section's: MaxWeight 32000 lb where the section has
    // 25000, no envelope.
    EXPECT_NEAR(p._maxWeight, 32000 * 0.45359f, 0.01f);
    // The section and the built-in values agree on 16000 lb, so the maximum weight and the roll
    // rate are what tell the two apart.
    EXPECT_NEAR(p._emptyWeight, 16000 * 0.45359f, 0.01f);
    EXPECT_NEAR(p._maxRollRate, 100 * kDeg, 1e-5f);
    EXPECT_FALSE(p._envelope.loaded());
    EXPECT_FLOAT_EQ(p._liftAtZeroAlpha, AircraftParameters::kDefaultLiftAtZeroAlpha);
    p.release();
  }
  // Every key out of range is named in the one report.
  reports.clear();
  DatabaseSection s = fighter("F-16");
  set(s, "EmptyWeight", "1e38");
  set(s, "WingArea", "1e38");
  writeDatabase({s});
  AircraftParameters p;
  EXPECT_FALSE(p.loadAircraftParameters("F-16"));
  ASSERT_EQ(reports.size(), 1u);
  // The two faults are joined by a semicolon in one message, so checking must go on after the
  // first bad value.
  EXPECT_NE(reports[0].find("EmptyWeight 1e+38 is outside 1 .. 1e+06; WingArea 1e+38 is outside"), std::string::npos)
      << reports[0];
}

// A value that does not begin with a number reads as 0 wherever 0 is a value of the key;
// a number followed by text reads as the number.
TEST_F(AircraftDatabaseTest, TextThatIsNotANumberReadsAsZero) {
  DatabaseSection s = fighter("F-16");
  set(s, "G_Rate", "fast");
  set(s, "PlaneDragIndex", "  450 per cent");
  set(s, "MaxRollRate", "");
  writeDatabase({s});
  AircraftParameters p;
  // Unlike a mass or an area, these keys accept 0, so the load succeeds and reports nothing.
  EXPECT_TRUE(p.loadAircraftParameters("F-16"));
  EXPECT_TRUE(reports.empty()) << reports.front();
  EXPECT_EQ(p._gRate, 0.0f);
  EXPECT_EQ(p._maxRollRate, 0.0f);
  EXPECT_NEAR(p._planeDrag, 0.045f, 1e-6f);
  // The fallback applies to a missing key, not to a bad value: G_Rate is present as "fast" and
  // gives 0, while NoSuchKey gives the 5 passed in.
  EXPECT_EQ(readDatabaseFloat("F-16", "G_Rate", 5.0f), 0.0f);
  EXPECT_EQ(readDatabaseFloat("F-16", "NoSuchKey", 5.0f), 5.0f);
  p.release();
}

TEST_F(AircraftDatabaseTest, ChannelsTakeTheirLimitsFromTheRecord) {
  writeDatabase({fighter("F-16")});
  AircraftParameters p;
  ASSERT_TRUE(p.loadAircraftParameters("F-16"));
  AircraftState s;
  // Gives the channel a time, a value and a target first, so the checks below can show that
  // applying the record changes its limits and leaves these three alone.
  s._liftForce.setTarget(3.0, 1000.0f, 2000.0f);
  applyAircraftParameters(p, s);
  // Force limits are the g offset times the maximum mass times gravity. 11339.75 * 9.806 is about
  // 111198 N, so the range runs from about -444790 to 889581 N. G_Rate 5 makes the rate about
  // 555988 N per second.
  EXPECT_NEAR(s._liftForce.min, -4 * 11339.75f * 9.806f, 1.0f);
  EXPECT_NEAR(s._liftForce.max, 8 * 11339.75f * 9.806f, 1.0f);
  EXPECT_NEAR(s._liftForce.rate, 11339.75f * 5 * 9.806f, 1.0f);
  EXPECT_DOUBLE_EQ(s._liftForce.time, 3.0);  // values, times and targets stay
  EXPECT_FLOAT_EQ(s._liftForce.value, 1000.0f);
  EXPECT_FLOAT_EQ(s._liftForce.target, 2000.0f);
  EXPECT_NEAR(s._yawProfile.maxRate, 0.4189f, 1e-4f);
  EXPECT_NEAR(s._yawProfile.minRate, -0.4189f, 1e-4f);
  EXPECT_NEAR(s._pitchRamp.rate, 0.05236f, 1e-5f);
  EXPECT_NEAR(s._rollRamp.rate, 0.05236f, 1e-5f);
  EXPECT_FLOAT_EQ(s._rollRamp.max, kPiF);
  // RollAccel -200 and StopAccel -300 still accelerate.
  EXPECT_NEAR(s._rollProfile.startAccel, 200 * kDeg, 1e-4f);
  EXPECT_NEAR(s._rollProfile.stopAccel, 300 * kDeg, 1e-4f);
  // Yaw stops with a fifth of the roll figure: 0.2 * 300 is 60 degrees. Remote pitch below uses
  // the 200 of RollAccel for stopping, not the 300 of StopAccel.
  EXPECT_NEAR(s._yawProfile.stopAccel, 0.2f * 300 * kDeg, 1e-4f);
  EXPECT_NEAR(s._remotePitch.stopAccel, 200 * kDeg, 1e-4f);
  // The section does not set some of these keys, so the limits are compared with the record's
  // fields, which hold the defaults.
  EXPECT_FLOAT_EQ(s._remoteRoll.gain, p._multiplayerRollK);
  EXPECT_FLOAT_EQ(s._alphaProfile.gain, p._alphaK);
  EXPECT_FLOAT_EQ(s._betaRamp.max, p._maxBeta);
  EXPECT_FLOAT_EQ(s._fuel.max, p._fuelWeight);
  EXPECT_FLOAT_EQ(s._engineRpm.rate, 15.0f);
}

// Loads two records with different G_Rate and checks that the maps of the first survive the second
// load. Maps shared between types would show the second's flat line in both.
TEST_F(AircraftDatabaseTest, EachTypeKeepsItsOwnSpeedMaps) {
  DatabaseSection first = fighter("F-16");
  DatabaseSection second = fighter("F-15");
  set(second, "G_Rate", "0");
  writeDatabase({first, second});
  AircraftParameters a, b;
  ASSERT_TRUE(a.loadAircraftParameters("F-16"));
  ASSERT_TRUE(b.loadAircraftParameters("F-15"));
  // The g onset map is a straight line from 0.05 at 20 to the full G_Rate of 5 at 220. Halfway, at
  // 120, it gives (0.05 + 5) / 2 = 2.525.
  EXPECT_NEAR(a._gOnsetMap.at(20.0f), 0.05f, 1e-5f);
  EXPECT_NEAR(a._gOnsetMap.at(120.0f), 2.525f, 1e-4f);
  EXPECT_NEAR(a._gOnsetMap.at(220.0f), 5.0f, 1e-4f);
  // A rate of 0 leaves nothing to rise to. Both slopes are then 0, so the inverse is not formed by
  // dividing by zero.
  EXPECT_FLOAT_EQ(b._gOnsetMap.slope, 0.0f);
  EXPECT_FLOAT_EQ(b._gOnsetMap.inverseSlope, 0.0f);
  EXPECT_NEAR(a._rollRateMap.at(20.0f), 0.05f, 1e-4f);
  EXPECT_NEAR(a._alphaRateMap.at(220.0f), 1.0f, 1e-3f);
  EXPECT_NEAR(a._sideslipRateMap.at(400.0f), a._betaRate, 1e-5f);
}

// Uses a record that was never loaded: the atmosphere needs no aircraft data, and the wing area
// already holds the built-in 27.87 square metres.
TEST(AircraftAtmosphereTest, SeaLevelAndTheTop) {
  AircraftParameters p;
  float mach = 0.0f, density = 0.0f;
  p.atmosphere(0.0f, 340.3f, mach, 0.0f, density);
  EXPECT_NEAR(density, 1.225f, 1e-4f);
  EXPECT_NEAR(mach, 1.0f, 1e-3f);
  float top = 0.0f, clamped = 0.0f;
  p.atmosphere(30000.0f, 0.0f, mach, 0.0f, top);
  p.atmosphere(20000.0f, 0.0f, mach, 0.0f, clamped);
  // The density no longer changes between 20000 and 30000 m, so altitudes above the top of the
  // model are held instead of extrapolated.
  EXPECT_FLOAT_EQ(top, clamped);
  // Half the wing area times density times speed squared: 0.5 * 27.87 * 1.225 * 10000 is about
  // 170709 N at a lift coefficient of 1.
  EXPECT_NEAR(p.dynamicForce(100.0f, 1.225f), 0.5f * 27.8709126f * 1.225f * 1e4f, 1.0f);
}

}  // namespace
