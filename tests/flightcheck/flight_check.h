// The flight-test range: the real fixed-wing flight model on a running scheduler with a
// manual clock, over level ground, fed with the aircraft database kovdata writes from the
// committed content. A test pilot of closed-loop laws (altitude hold, bank hold, a
// load-factor schedule for turns and a speed schedule for climbs) flies the manoeuvres of
// a performance table and measures each figure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TestFolder;

namespace flightcheck {

inline constexpr double kKnot = 0.514444;  // m/s
inline constexpr double kFoot = 0.3048;    // m

// The aircraft types of the demo world that the flight model flies.
struct DemoType {
  int code = 0;
  const char* name = "";
  bool fighter = true;
  double rotateKcas = 0.0;  // where the take-off pull begins
};
const std::vector<DemoType>& demoTypes();
const DemoType* findDemoType(int code);

// One measured figure of a manoeuvre.
struct Figure {
  double value = 0.0;  // in the unit of its row; NaN when the manoeuvre failed
  double atKtas = 0.0;  // the speed it was measured at, where it matters
  std::string note;
};

// The manoeuvres of a performance table.
enum class Manoeuvre { kTopSpeed, kTopMach, kStall, kSustainedTurn, kTimeToHeight, kClimbRate, kTakeOffRoll, kRollRate };

// One row of a type's table: what is flown, where, and the class figure it is held to.
struct ClassRow {
  Manoeuvre kind;
  const char* label;
  double altitudeFeet;
  double kcas;  // the roll rate's speed
  const char* unit;
  double low, high;  // the class band
  const char* classText;
};
struct ClassTable {
  const DemoType* type;
  const char* className;
  std::vector<ClassRow> rows;
};
const std::vector<ClassTable>& classTables();
const ClassRow* findRow(int typeCode, Manoeuvre kind);

// The world every manoeuvre flies in: a temporary root holding KOV.ibx and the aircraft
// database written from the content folder. One at a time in a process.
class FlightRange {
 public:
  // step: the clock's step in seconds (the pilot acts once a step).
  FlightRange(const std::filesystem::path& contentFolder, double step);
  ~FlightRange();
  FlightRange(const FlightRange&) = delete;
  FlightRange& operator=(const FlightRange&) = delete;
  bool ready() const { return _ready; }
  double step() const { return _step; }

  // Flies one row of a table.
  Figure fly(int type, const ClassRow& row);
  // Level flight at full afterburner (full throttle without one) until the speed settles.
  Figure maxLevelSpeed(int type, double altitudeFeet);       // KTAS
  Figure maxLevelMach(int type, double altitudeFeet);        // Mach
  // Level flight at idle, slowing until 1 g cannot be held.
  Figure stallSpeed(int type, double altitudeFeet);          // KCAS
  // The best level turn rate that holds its speed at full power, over a sweep of speeds.
  Figure sustainedTurnRate(int type, double altitudeFeet);   // deg/s
  // Brake release at full power, then a climb on a speed schedule.
  Figure timeToHeight(int type, double altitudeFeet);        // s
  // The steady climb rate at a low level and the best-climb speed.
  Figure climbRate(int type, double altitudeFeet);           // ft/min
  // Ground roll from brake release to lift-off; the lift-off speed in the note.
  Figure takeOffRoll(int type);                              // m
  // Full roll stick from wings level at a calibrated speed and height.
  Figure rollRate(int type, double kcas, double altitudeFeet);  // deg/s

 private:
  std::unique_ptr<TestFolder> _folder;
  std::filesystem::path _previousRoot;
  double _step;
  bool _ready = false;
};

// True airspeed (m/s) of a calibrated airspeed (m/s) at a height (m), and back.
double trueFromCalibrated(double cas, double altitude);
double calibratedFromTrue(double tas, double altitude);
double speedOfSound(double altitude);

}  // namespace flightcheck
