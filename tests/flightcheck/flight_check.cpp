#include "flightcheck/flight_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <system_error>

#include "entity/entity.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_parameters.h"
#include "flight/aircraft_services.h"
#include "flightwriters/flight_writers.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "test_folder.h"

namespace flightcheck {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGravity = 9.80665;
constexpr double kDegree = 3.14159265358979 / 180.0;
constexpr float kFullAfterburner = 1.0f;
constexpr int kPlayerControl = 3;
// Below this height the flight model starts an aircraft on the ground.
constexpr float kLowestAirStart = 800.0f;

// Runway everywhere at height 0.
class LevelRunway final : public NullTerrainEngine {
 public:
  int GetTerrainType(int, int, int*) override { return 16; }
  float GetHeight(float, float) override { return 0.0f; }
  int GetHeightAndNormal(float, float, float* h, float* nx, float* ny, float* nz) override {
    *h = 0.0f;
    *nx = 0.0f;
    *ny = 0.0f;
    *nz = 1.0f;
    return 1;
  }
};

// The aircraft is flown by a pilot, intact, clean and alone.
class TestPilotServices final : public AircraftServices {
 public:
  bool failureSet(const CEntity&, int) override { return false; }
  bool twinEngine(const CEntity&) override { return false; }
  void cockpitCommand(CEntity&, int, std::int32_t) override {}
  StoresSummary stores(CEntity&) override { return {}; }
  void setFuelGauge(CEntity&, float) override {}
  int afterburnerStage(const CEntity&) override { return 0; }
  bool nearestTower(const Vector3&, TowerPlaces&) override { return false; }
  float modelSize(const CEntity&) override { return 0.0f; }
  bool hostileToPlayer(const CEntity&) override { return false; }
  int controlMode(const CEntity&) override { return kPlayerControl; }
  float damageFraction(const CEntity&) override { return 0.0f; }
  void flightEvent(CEntity&, FlightEvent event) override {
    if (event == FlightEvent::kCrash) crashed = true;
  }
  std::int32_t formationPointType(const CEntity&, std::int32_t) override { return 0; }
  bool crashed = false;
};

struct Isa {
  double temperature;  // K
  double pressure;     // Pa
  double density;      // kg/m^3
};

Isa isa(double h) {
  h = std::clamp(h, -500.0, 20000.0);
  if (h <= 11000.0) {
    const double t = 288.15 - 0.0065 * h;
    const double p = 101325.0 * std::pow(t / 288.15, 5.25588);
    return {t, p, p / (287.053 * t)};
  }
  const double p = 22632.1 * std::exp(-kGravity * (h - 11000.0) / (287.053 * 216.65));
  return {216.65, p, p / (287.053 * 216.65)};
}

double wrapPi(double a) {
  while (a > 3.14159265358979) a -= 2.0 * 3.14159265358979;
  while (a < -3.14159265358979) a += 2.0 * 3.14159265358979;
  return a;
}

// One flight: the clock, the scheduler, the aircraft entity with its flight model and the
// ground, made for one manoeuvre and gone after it.
class TestFlight {
 public:
  TestFlight(int type, double step) : _step(step) {
    _scopedTime = std::make_unique<kov::platform::ScopedTimeSource>(_time);
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    _brix.replaceEngine(std::make_unique<LevelRunway>());
    setMotionTerrain(&_brix);
    _entity = std::make_unique<CEntity>();
    _entity->setMotion(std::make_unique<MMotion>(_entity.get(), EK_AIRCRAFT));
    _aircraft = std::make_unique<AircraftMotion>(EK_AIRCRAFT, _entity->motion());
    _aircraft->selectAircraftType(type);
  }
  ~TestFlight() {
    _aircraft.reset();
    _entity.reset();
    setMotionTerrain(nullptr);
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
    _scopedTime.reset();
  }
  TestFlight(const TestFlight&) = delete;
  TestFlight& operator=(const TestFlight&) = delete;

  AircraftMotion& aircraft() { return *_aircraft; }
  SimTime now() const { return currentSimTime(); }
  double elapsed() const { return _elapsed; }
  double step() const { return _step; }
  bool crashed() const { return _services.crashed; }

  // Level flight northward at a height and a true airspeed, at full power.
  void startInAir(double altitude, double speed) {
    const Vector3 velocity(0.0f, static_cast<float>(speed), 0.0f);
    // A start low down is a start on the ground: an air start high up is placed low after.
    const float high = std::max(static_cast<float>(altitude), 2.0f * kLowestAirStart);
    _aircraft->startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 0.0f, high), Orientation()}, velocity);
    if (altitude < high)
      _aircraft->placeAircraft(now(), SixDegFreedom{Vector3(0.0f, 0.0f, static_cast<float>(altitude)), Orientation()},
                               velocity);
    throttle(kFullAfterburner);
  }
  // Standing on the runway in the take-off configuration the ground start gives (flaps
  // down), brakes off.
  void startOnGround() {
    _aircraft->startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 0.0f, 0.0f), Orientation()}, Vector3());
    input(MI_SPEED_BRAKES, 0.0f, 0.0f, 0);
  }
  void throttle(float value) { input(MI_THROTTLE, value); }
  // Clean after lift-off: gear and flaps up.
  void cleanUp() {
    input(MI_GEAR, 0.0f, 0.0f, 0);
    input(MI_FLAPS, 0.0f, 0.0f, 0);
  }
  // The stick as the pilot holds it: pitch -1 full pull .. 1 full push, roll -1 .. 1.
  void stick(double pitch, double roll) {
    input(MI_JOYSTICK, static_cast<float>(std::clamp(pitch, -1.0, 1.0)), static_cast<float>(std::clamp(roll, -1.0, 1.0)));
  }

  void advance() {
    _time.advanceMicroseconds(static_cast<std::uint64_t>(_step * 1e6 + 0.5));
    _elapsed += _step;
    _unit->step();
    // FLIGHTCHECK_TRACE=1 prints the flight once a second, for tuning the laws.
    static const bool trace = std::getenv("FLIGHTCHECK_TRACE") != nullptr;
    if (trace && std::fmod(_elapsed + 0.5 * _step, 1.0) < _step) {
      const AircraftState& s = _aircraft->readState();
      std::fprintf(stderr, "t %6.1f h %8.1f v %6.1f gamma %6.2f bank %7.2f track %7.2f stick %5.2f %5.2f ground %d excess %.2f T %.0f D %.0f m %.0f L %.0f\n",
                   _elapsed, altitude(), speed(), flightPath() / kDegree, bank() / kDegree, track() / kDegree,
                   s._stickPitch, s._stickRoll, s._onGround, s._aeroValue18, s._thrust, s._drag, s._mass,
                   s._liftForce.valueAt(s._liftForce.elapsed(now())));
    }
  }

  // What the pilot reads.
  Vector3 position() { return _aircraft->linLocation(now()); }
  Vector3 velocity() { return _aircraft->linVelocity(now()); }
  double speed() { return velocity().length(); }
  double altitude() { return position().z; }
  double bank() { return _aircraft->angLocation(now()).roll.value(); }
  double track() {
    const Vector3 v = velocity();
    return std::atan2(v.x, v.y);
  }
  double flightPath() {
    const Vector3 v = velocity();
    const double s = v.length();
    return s > 0.0 ? std::asin(std::clamp(v.z / s, -1.0, 1.0)) : 0.0;
  }
  bool onGround() const { return _aircraft->readState()._onGround != 0; }
  // The flight model refuses some of the load the stick asks for (the envelope's limit).
  bool stalled() const { return _aircraft->readState()._aeroValue18 > 0.0f; }

  // The stick that asks the flight model for a load factor.
  double stickForLoad(double n) { return _aircraft->stickForG(static_cast<float>(speed()), static_cast<float>(n)); }

  // Holds a height with the pitch stick in a bank: the vertical acceleration the height
  // and climb errors ask for, turned into the load factor the bank needs.
  double loadToHold(double height, double bankAngle) {
    const double verticalAccel = 0.04 * (height - altitude()) - 0.5 * velocity().z;
    const double c = std::max(0.2, std::cos(bankAngle));
    return (1.0 + std::clamp(verticalAccel, -3.0 * kGravity, 3.0 * kGravity) / kGravity) / c;
  }
  // Holds a bank with the roll stick.
  double rollToHold(double wanted) {
    const double b = bank();
    const double rate = (b - _lastBank) / _step;
    _lastBank = b;
    return 2.5 * wrapPi(wanted - b) - 0.3 * rate;
  }
  // Flies the path angle that brings the true airspeed to a wanted one within about ten
  // seconds: the climb that leaves the acceleration the speed error asks for. The lowest
  // path angle is a floor (level near the ground).
  void holdSpeedByPath(double wanted, double lowestPath) {
    const double v = speed();
    const double accel = (v - _lastSpeed) / _step;
    _lastSpeed = v;
    _accel += (accel - _accel) * std::min(1.0, _step / 1.0);
    const double path = flightPath();
    const double sinWanted = std::sin(path) + (_accel + 0.1 * (v - wanted)) / kGravity;
    const double wantedPath = std::clamp(std::asin(std::clamp(sinWanted, -1.0, 1.0)), lowestPath, 75.0 * kDegree);
    // The load factor that turns the path toward the wanted angle in a couple of seconds.
    const double n = std::cos(path) + 0.6 * (wantedPath - path) * v / kGravity;
    stick(stickForLoad(n), rollToHold(0.0));
  }
  // Level flight on the current heading for a while.
  void holdLevel(double height, double seconds) {
    for (double t = 0.0; t < seconds; t += _step) {
      stick(stickForLoad(loadToHold(height, 0.0)), rollToHold(0.0));
      advance();
    }
  }

 private:
  void input(std::int32_t type, float value1, float value2 = 0.0f, std::int32_t word = 0) {
    MotionInput in;
    in.type = type;
    in.time = now();
    in.value1 = value1;
    in.value2 = value2;
    in.word1 = word;
    _aircraft->handleMotionInput(&in);
  }

  double _step;
  double _elapsed = 0.0;
  double _lastBank = 0.0;
  double _lastSpeed = 0.0;
  double _accel = 0.0;
  TestPilotServices _services;
  UpLink<AircraftServices>::Scope _servicesLink{&_services};
  kov::platform::ManualTimeSource _time{1000000};
  std::unique_ptr<kov::platform::ScopedTimeSource> _scopedTime;
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
  BrixAPI _brix;
  std::unique_ptr<CEntity> _entity;
  std::unique_ptr<AircraftMotion> _aircraft;
};

// Flies level at full power from a start speed until the speed changes by less than
// 0.05 m/s in 10 s; the settled true airspeed, or NaN when it never settles.
double settledLevelSpeed(TestFlight& f, double height, double startSpeed, double maxSeconds) {
  f.startInAir(height, startSpeed);
  double last = f.speed();
  for (double t = 0.0; t < maxSeconds; t += 10.0) {
    f.holdLevel(height, 10.0);
    if (f.crashed()) return kNaN;
    const double now = f.speed();
    if (std::fabs(now - last) < 0.05 && std::fabs(f.altitude() - height) < 30.0) return now;
    last = now;
  }
  return kNaN;
}

// A level turn at full power holding a true airspeed: the load factor follows the speed
// error, the bank is the one that load gives level, the height is held on top. The mean
// turn rate over the settled last third, or NaN when the speed could not be held. Where the
// envelope's load limit binds before the thrust does, the turn is flown at the limit with
// the throttle holding the speed (limited is set).
double levelTurnRate(TestFlight& f, double height, double speed, double seconds, double& loadOut, bool& limited) {
  f.startInAir(height, speed);
  double n = 1.0;
  double turned = 0.0, lastTrack = f.track(), window = 0.0;
  double lastSpeed = f.speed();
  const AircraftParameters& record = f.aircraft().aircraftData();
  const double maxLoad = record._maxGOffset + 1.0;
  for (double t = 0.0; t < seconds; t += f.step()) {
    // Faster than wanted: pull harder; speeding up: pull harder still. Never beyond what
    // the envelope gives at this speed.
    const double v = f.speed();
    const double accel = (v - lastSpeed) / f.step();
    lastSpeed = v;
    float limit = static_cast<float>(maxLoad);
    const float asked = static_cast<float>(maxLoad);
    if (record._envelope.loadLimit(static_cast<float>(f.altitude()), static_cast<float>(v), asked, limit) != 4)
      limit = asked;
    // A margin below the limit leaves the height hold some load to work with.
    const double highest = 0.95 * std::min(maxLoad, static_cast<double>(limit));
    n = std::clamp(n + (0.02 * (v - speed) + 0.12 * accel) * f.step(), 1.0, highest);
    limited = n >= highest - 0.01;
    // At the limit with thrust to spare the pilot throttles back to hold the speed.
    f.throttle(limited && v > speed ? static_cast<float>(std::clamp(1.0 - 0.1 * (v - speed), 0.0, 1.0)) : 1.0f);
    const double bankAngle = std::acos(1.0 / std::max(1.0, n));
    f.stick(f.stickForLoad(f.loadToHold(height, bankAngle)), f.rollToHold(bankAngle));
    f.advance();
    if (f.crashed()) return kNaN;
    const double track = f.track();
    if (t > seconds * 2.0 / 3.0) {
      turned += wrapPi(track - lastTrack);
      window += f.step();
    }
    lastTrack = track;
  }
  loadOut = n;
  if (std::fabs(f.speed() - speed) > 0.03 * speed || std::fabs(f.altitude() - height) > 100.0) return kNaN;
  return window > 0.0 ? std::fabs(turned) / window / kDegree : kNaN;
}

}  // namespace

// The demo aircraft the flight model flies, with the speed their pilots rotate at.
const std::vector<DemoType>& demoTypes() {
  static const std::vector<DemoType> types = {
      {100, "F-16", true, 150.0},
      {180, "MIG29", true, 135.0},
      {225, "C130", false, 95.0},
  };
  return types;
}

const DemoType* findDemoType(int code) {
  for (const DemoType& t : demoTypes())
    if (t.code == code) return &t;
  return nullptr;
}

// The class figures each demo type is flown against. The sources are named beside the
// records in content/sources/aircraft.ini.
const std::vector<ClassTable>& classTables() {
  static const std::vector<ClassTable> tables = {
      {findDemoType(100),
       "an F-16C-class fighter, clean, full internal fuel",
       {
           {Manoeuvre::kTopSpeed, "max level speed, 1,000 ft, full afterburner", 1000.0, 0.0, "KTAS", 716.0, 875.0,
            "about Mach 1.2, 795 KTAS (often quoted)"},
           {Manoeuvre::kTopMach, "max level speed, 36,000 ft", 36000.0, 0.0, "Mach", 1.8, 2.2, "Mach 2.0 (often quoted)"},
           {Manoeuvre::kStall, "1 g stall, clean, 1,000 ft", 1000.0, 0.0, "KCAS", 118.0, 127.0,
            "about 120-125 KCAS (no firm source)"},
           {Manoeuvre::kSustainedTurn, "sustained turn, 15,000 ft, full afterburner", 15000.0, 0.0, "deg/s", 12.0, 14.0,
            "about 12-14 deg/s (an estimate)"},
           {Manoeuvre::kTimeToHeight, "brake release to 30,000 ft", 30000.0, 0.0, "s", 50.0, 75.0,
            "about 1 minute (a peak climb of about 50,000 ft/min is quoted)"},
           {Manoeuvre::kTakeOffRoll, "take-off roll, full afterburner", 0.0, 0.0, "m", 360.0, 440.0,
            "about 400 m (1,200-1,500 ft is quoted)"},
           {Manoeuvre::kRollRate, "roll rate, full stick, 300 KCAS, 10,000 ft", 10000.0, 300.0, "deg/s", 243.0, 300.0,
            "about 270 deg/s (up to 300 is quoted)"},
       }},
      {findDemoType(180),
       "a MiG-29-class fighter, clean, full internal fuel",
       {
           {Manoeuvre::kTopSpeed, "max level speed, 1,000 ft, full afterburner", 1000.0, 0.0, "KTAS", 729.0, 891.0,
            "about Mach 1.23, 810 KTAS (1,500 km/h, often quoted)"},
           {Manoeuvre::kTopMach, "max level speed, 36,000 ft", 36000.0, 0.0, "Mach", 2.03, 2.48,
            "Mach 2.25 (2,400 km/h, often quoted)"},
           {Manoeuvre::kStall, "1 g stall, clean, 1,000 ft", 1000.0, 0.0, "KCAS", 120.0, 135.0,
            "about 120-135 KCAS (no firm source)"},
           {Manoeuvre::kSustainedTurn, "sustained turn, 15,000 ft, full afterburner", 15000.0, 0.0, "deg/s", 12.0, 15.0,
            "about 12-15 deg/s (an estimate)"},
           {Manoeuvre::kTimeToHeight, "brake release to 30,000 ft", 30000.0, 0.0, "s", 50.0, 80.0,
            "about 1 minute (a peak climb of about 65,000 ft/min is quoted)"},
           {Manoeuvre::kTakeOffRoll, "take-off roll, full afterburner", 0.0, 0.0, "m", 250.0, 700.0,
            "about 250-700 m (quoted figures vary with the weight and the afterburner)"},
           {Manoeuvre::kRollRate, "roll rate, full stick, 300 KCAS, 10,000 ft", 10000.0, 300.0, "deg/s", 160.0, 240.0,
            "about 160-240 deg/s (an estimate)"},
       }},
      {findDemoType(225),
       "a C-130H-class transport, no cargo, full internal fuel",
       {
           {Manoeuvre::kTopSpeed, "max level speed, 20,000 ft, full power", 20000.0, 0.0, "KTAS", 288.0, 352.0,
            "about 320 KTAS (the quoted maximum cruise)"},
           {Manoeuvre::kStall, "1 g stall, clean, 1,000 ft", 1000.0, 0.0, "KCAS", 95.0, 115.0,
            "about 100-110 KCAS (no firm source)"},
           {Manoeuvre::kClimbRate, "climb rate, 1,000 ft, full power", 1000.0, 0.0, "ft/min", 1650.0, 2100.0,
            "about 1,800-1,900 ft/min (often quoted)"},
           {Manoeuvre::kTakeOffRoll, "take-off roll, full power", 0.0, 0.0, "m", 600.0, 1100.0,
            "about 1,100 m at the maximum weight (3,600 ft is quoted), less when lighter"},
           {Manoeuvre::kRollRate, "roll rate, full stick, 180 KCAS, 10,000 ft", 10000.0, 180.0, "deg/s", 15.0, 30.0,
            "about 15-30 deg/s (an estimate)"},
       }},
  };
  return tables;
}

const ClassRow* findRow(int typeCode, Manoeuvre kind) {
  for (const ClassTable& t : classTables()) {
    if (t.type == nullptr || t.type->code != typeCode) continue;
    for (const ClassRow& r : t.rows)
      if (r.kind == kind) return &r;
  }
  return nullptr;
}

double speedOfSound(double altitude) { return std::sqrt(1.4 * 287.053 * isa(altitude).temperature); }

double calibratedFromTrue(double tas, double altitude) {
  const Isa air = isa(altitude);
  const double mach = tas / speedOfSound(altitude);
  const double impact = air.pressure * (std::pow(1.0 + 0.2 * mach * mach, 3.5) - 1.0);
  return 340.294 * std::sqrt(5.0 * (std::pow(impact / 101325.0 + 1.0, 2.0 / 7.0) - 1.0));
}

double trueFromCalibrated(double cas, double altitude) {
  const Isa air = isa(altitude);
  const double ratio = cas / 340.294;
  const double impact = 101325.0 * (std::pow(1.0 + 0.2 * ratio * ratio, 3.5) - 1.0);
  const double mach = std::sqrt(5.0 * (std::pow(impact / air.pressure + 1.0, 2.0 / 7.0) - 1.0));
  return mach * speedOfSound(altitude);
}

FlightRange::FlightRange(const std::filesystem::path& contentFolder, double step)
    : _folder(std::make_unique<TestFolder>("kov-flightcheck")), _step(step) {
  // The simulator's own settings (the ground friction among them) and its aircraft database.
  std::error_code ec;
  std::filesystem::copy_file(contentFolder / "KOV.ibx", _folder->path() / "KOV.ibx", ec);
  if (ec) return;
  _previousRoot = kov::platform::PathService::instance().root();
  kov::platform::PathService::instance().setRoot(_folder->path());
  releaseProfileTable();
  _ready = flightwriters::writeAircraftData((contentFolder / "sources" / "aircraft.ini").string(),
                                            _folder->path() / "MotionData");
}

FlightRange::~FlightRange() {
  releaseProfileTable();
  if (!_previousRoot.empty()) kov::platform::PathService::instance().setRoot(_previousRoot);
}

Figure FlightRange::fly(int type, const ClassRow& row) {
  switch (row.kind) {
    case Manoeuvre::kTopSpeed:
      return maxLevelSpeed(type, row.altitudeFeet);
    case Manoeuvre::kTopMach:
      return maxLevelMach(type, row.altitudeFeet);
    case Manoeuvre::kStall:
      return stallSpeed(type, row.altitudeFeet);
    case Manoeuvre::kSustainedTurn:
      return sustainedTurnRate(type, row.altitudeFeet);
    case Manoeuvre::kTimeToHeight:
      return timeToHeight(type, row.altitudeFeet);
    case Manoeuvre::kClimbRate:
      return climbRate(type, row.altitudeFeet);
    case Manoeuvre::kTakeOffRoll:
      return takeOffRoll(type);
    case Manoeuvre::kRollRate:
      return rollRate(type, row.kcas, row.altitudeFeet);
  }
  return {kNaN, 0.0, "unknown manoeuvre"};
}

Figure FlightRange::maxLevelSpeed(int type, double altitudeFeet) {
  const double h = altitudeFeet * kFoot;
  const DemoType* demo = findDemoType(type);
  // From near the expected top speed, so that the speed settles soon, from below or above.
  const double startMach = demo && !demo->fighter ? 0.35 : 1.17;
  TestFlight f(type, _step);
  const double v = settledLevelSpeed(f, h, startMach * speedOfSound(h), 900.0);
  return {v / kKnot, v / kKnot, ""};
}

Figure FlightRange::maxLevelMach(int type, double altitudeFeet) {
  const double h = altitudeFeet * kFoot;
  TestFlight f(type, _step);
  const double v = settledLevelSpeed(f, h, 1.8 * speedOfSound(h), 900.0);
  return {v / speedOfSound(h), v / kKnot, ""};
}

Figure FlightRange::stallSpeed(int type, double altitudeFeet) {
  const double h = altitudeFeet * kFoot;
  TestFlight f(type, _step);
  f.startInAir(h, trueFromCalibrated(220.0 * kKnot, h));
  f.throttle(0.0f);
  for (double t = 0.0; t < 300.0; t += _step) {
    f.stick(f.stickForLoad(f.loadToHold(h, 0.0)), f.rollToHold(0.0));
    f.advance();
    if (f.stalled() || f.altitude() < h - 15.0) return {calibratedFromTrue(f.speed(), f.altitude()) / kKnot, f.speed() / kKnot, ""};
  }
  return {kNaN, 0.0, "never stalled"};
}

Figure FlightRange::sustainedTurnRate(int type, double altitudeFeet) {
  const double h = altitudeFeet * kFoot;
  Figure best{kNaN, 0.0, ""};
  const bool fighter = findDemoType(type) == nullptr || findDemoType(type)->fighter;
  const double from = fighter ? 260.0 : 160.0, to = fighter ? 520.0 : 300.0, by = fighter ? 20.0 : 20.0;
  for (double ktas = from; ktas <= to; ktas += by) {
    TestFlight f(type, _step);
    double load = 0.0;
    bool limited = false;
    const double rate = levelTurnRate(f, h, ktas * kKnot, 90.0, load, limited);
    if (std::getenv("FLIGHTCHECK_TRACE") != nullptr)
      std::fprintf(stderr, "turn at %.0f KTAS: %.2f deg/s, %.2f g%s\n", ktas, rate, load, limited ? " (limit)" : "");
    if (std::isfinite(rate) && !(rate <= best.value)) {
      best.value = rate;
      best.atKtas = ktas;
      best.note = std::to_string(load).substr(0, 4) + " g" + (limited ? ", the envelope's limit" : "");
    }
  }
  return best;
}

Figure FlightRange::takeOffRoll(int type) {
  const DemoType* demo = findDemoType(type);
  const double rotate = (demo ? demo->rotateKcas : 130.0) * kKnot;
  TestFlight f(type, _step);
  f.startOnGround();
  f.throttle(kFullAfterburner);
  for (double t = 0.0; t < 120.0; t += _step) {
    f.stick(f.speed() >= rotate ? -1.0 : 0.0, 0.0);
    f.advance();
    if (f.crashed()) break;
    if (!f.onGround()) {
      const Vector3 p = f.position();
      Figure out{std::hypot(p.x, p.y), 0.0, ""};
      out.note = "lift-off " + std::to_string(static_cast<int>(std::lround(calibratedFromTrue(f.speed(), 0.0) / kKnot))) + " KCAS";
      return out;
    }
  }
  return {kNaN, 0.0, "never lifted off"};
}

Figure FlightRange::timeToHeight(int type, double altitudeFeet) {
  const double target = altitudeFeet * kFoot;
  const DemoType* demo = findDemoType(type);
  const double rotate = (demo ? demo->rotateKcas : 130.0) * kKnot;
  const bool fighter = demo == nullptr || demo->fighter;
  // The climb schedule: a calibrated speed low, a Mach number high.
  const double climbCas = (fighter ? 450.0 : 170.0) * kKnot;
  const double climbMach = fighter ? 0.9 : 0.45;
  TestFlight f(type, _step);
  f.startOnGround();
  f.throttle(kFullAfterburner);
  bool airborne = false;
  for (double t = 0.0; t < 900.0; t += _step) {
    if (!airborne) {
      f.stick(f.speed() >= rotate ? -1.0 : 0.0, 0.0);
      f.advance();
      if (!f.onGround()) {
        airborne = true;
        f.cleanUp();
      }
      continue;
    }
    const double h = f.altitude();
    const double wanted = std::min(trueFromCalibrated(climbCas, h), climbMach * speedOfSound(h));
    f.holdSpeedByPath(wanted, h < 300.0 ? 0.0 : -10.0 * kDegree);
    f.advance();
    if (f.crashed()) return {kNaN, 0.0, "crashed"};
    if (f.altitude() >= target) return {f.elapsed(), f.speed() / kKnot, ""};
  }
  return {kNaN, 0.0, "never got there"};
}

Figure FlightRange::climbRate(int type, double altitudeFeet) {
  const double h = altitudeFeet * kFoot;
  Figure best{kNaN, 0.0, ""};
  const bool fighter = findDemoType(type) == nullptr || findDemoType(type)->fighter;
  const double from = fighter ? 300.0 : 130.0, to = fighter ? 600.0 : 260.0, by = fighter ? 25.0 : 10.0;
  for (double kcas = from; kcas <= to; kcas += by) {
    TestFlight f(type, _step);
    const double v = trueFromCalibrated(kcas * kKnot, h);
    f.startInAir(h, v);
    // Level at the speed first; then the climb holds the speed with the path angle.
    f.holdLevel(h, 5.0);
    double climbed = 0.0, window = 0.0;
    for (double t = 0.0; t < 30.0; t += _step) {
      f.holdSpeedByPath(trueFromCalibrated(kcas * kKnot, f.altitude()), -10.0 * kDegree);
      const double before = f.altitude();
      f.advance();
      if (t > 20.0) {
        climbed += f.altitude() - before;
        window += _step;
      }
    }
    const double rate = window > 0.0 ? climbed / window / kFoot * 60.0 : kNaN;
    if (std::isfinite(rate) && !(rate <= best.value)) best = {rate, v / kKnot, std::to_string(static_cast<int>(kcas)) + " KCAS"};
  }
  return best;
}

Figure FlightRange::rollRate(int type, double kcas, double altitudeFeet) {
  const double h = altitudeFeet * kFoot;
  TestFlight f(type, _step);
  const double v = trueFromCalibrated(kcas * kKnot, h);
  f.startInAir(h, v);
  f.holdLevel(h, 3.0);
  // Full right stick held for a full turn about the roll axis: the highest rate seen.
  double last = f.bank(), turned = 0.0, fastest = 0.0;
  for (double t = 0.0; t < 10.0 && std::fabs(turned) < 2.0 * 3.14159265358979; t += _step) {
    f.stick(0.0, 1.0);
    f.advance();
    const double b = f.bank();
    const double d = wrapPi(b - last);
    turned += d;
    fastest = std::max(fastest, std::fabs(d) / _step);
    last = b;
  }
  return {fastest / kDegree, v / kKnot, ""};
}

}  // namespace flightcheck
