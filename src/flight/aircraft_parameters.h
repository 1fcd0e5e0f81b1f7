// The aircraft database and the per-type parameter record. BD.IBX, in the folder that
// KOV.ibx [Path] AircraftDB_Path names, holds one INI section per aircraft type (masses in
// pounds, areas in square feet, angles and rates in degrees, drag indices, a thrust table,
// control-feel gains and the name of the type's flight-envelope file). Loading a section
// fills an AircraftParameters record in metres, kilograms and radians; every aircraft of
// the type shares that record and counts itself as a user.
//
// A problem with the data (no path, no file, no section, an envelope that gives no lift
// curve) is reported once per load; the record then holds the keys' defaults for what
// could not be read. A value outside its key's range (a mass of 0 or of 1e38, say) refuses
// the whole record: it is reported with the file, section and key, and the type flies
// with the built-in values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flight/flight_envelope.h"
#include "flight/kinematic_channels.h"
#include "kernel/math_types.h"

// BD.IBX as named by KOV.ibx [Path] AircraftDB_Path.
class AircraftDatabase {
 public:
  // The folder is read from KOV.ibx now; defaultFolder stands in when the key is missing.
  explicit AircraftDatabase(std::string_view defaultFolder = {});

  bool folderConfigured() const { return _folderConfigured; }
  // Whether BD.IBX is a plain file that can be read.
  bool exists() const;
  bool hasSection(std::string_view section) const;
  // Native path of BD.IBX and of a file named relative to its folder.
  const std::string& path() const { return _path; }
  std::string fileInFolder(std::string_view name) const;

  enum class Read { Missing, Number, NotANumber };
  // A decimal number from the start of the value (text after it is ignored). A missing
  // key gives the default; a value that does not begin with a number gives 0, and one too
  // large for a float an infinity.
  Read readFloat(std::string_view section, std::string_view key, float defaultValue, float& value) const;
  std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t maxLength) const;

 private:
  std::string _folder;  // as written in KOV.ibx, with a trailing "\" when not empty
  std::string _path;
  bool _folderConfigured = false;
  bool _readable = false;
};

// One value from BD.IBX (the default when it is missing, 0 when it is not a number).
float readDatabaseFloat(std::string_view section, std::string_view key, float defaultValue);

// The configuration the aerodynamics see: the flap angle (0 .. 0.29275 rad) and whether
// the speed brake (the wheel brake on the ground), the gear, the hook and the chute are out.
struct AeroConfiguration {
  float flaps = 0.0f;
  std::int32_t speedBrake = 0;
  std::int32_t gearDown = 0;
  std::int32_t hook = 0;
  std::int32_t chute = 0;
};

// Bits of the engine and controls flag word of the aerodynamic evaluation.
struct AeroFlag {
  static constexpr std::int32_t kOutOfFuel = 2;
  static constexpr std::int32_t kFirstEngineOut = 4;
  static constexpr std::int32_t kSecondEngineOut = 8;
  static constexpr std::int32_t kControlsDamaged = 16;
  static constexpr std::int32_t kControlsLost = 32;
  static constexpr std::int32_t kFuelLeak = 64;
  static constexpr std::int32_t kFirstAfterburnerOut = 128;
  static constexpr std::int32_t kSecondAfterburnerOut = 256;
};

// One aerodynamic evaluation's inputs. Who flies the aircraft is given by the autopilot's
// current command (0: nobody), whether it is hostile to the player, and whether the
// player's crash-immunity options spare it.
struct AeroInputs {
  float altitude = 0.0f;  // m
  float speed = 0.0f;     // m/s
  float pitch = 0.0f;
  float roll = 0.0f;
  float yaw = 0.0f;
  std::int32_t onGround = 0;
  std::int32_t recentStall = 0;
  std::int32_t engineOn = 1;
  AeroConfiguration configuration;
  float storesAndFuel = 0.0f;     // kg
  float storesDrag = 0.0f;        // drag index x 0.0001, both sides
  float storesDragSplit = 0.0f;   // right minus left
  std::int32_t flags = 0;         // AeroFlag bits
  float throttle = 0.0f;          // 0 .. 1
  float pitchDemand = 0.0f;       // pull positive, -1 .. 1
  float rollDemand = 0.0f;
  float rudderDemand = 0.0f;
  std::int32_t autopilotCommand = 0;
  bool hostile = false;
  bool spared = false;
};

// What an evaluation gives.
struct AeroResults {
  float side = 0.0f;          // sideslip target in the air, nose-wheel angle on the ground (rad)
  float rollCommand = 0.0f;   // rad/s
  float engineDemand = 0.0f;  // fraction of the engine speed range
  float fuelFlow = 0.0f;      // kg/s
  std::int32_t afterburnerStage = 0;
  float normalForce = 0.0f;   // N
  float envelopeExcess = 0.0f;
  std::int32_t stall = 0;
  std::int32_t buffet = 0;
  float aoaForce = 0.0f;      // N
  float thrust = 0.0f;        // N
  float drag = 0.0f;          // N
  float mass = 0.0f;          // kg
};

// The engine's answer besides the thrust.
struct EngineOutput {
  float demand = 0.0f;
  float fuelFlow = 0.0f;
  std::int32_t afterburnerStage = 0;
};

// The load the stick asks for and the envelope allows.
struct LoadDemand {
  float normalForce = 0.0f;  // N, with the flaps' extra lift
  float aoaForce = 0.0f;     // N
  float envelopeExcess = 0.0f;
  std::int32_t stall = 0;
  std::int32_t buffet = 0;
};

// The record of an aircraft type.
class AircraftParameters {
 public:
  static constexpr float kGravity = 9.806f;
  // The lift curve used when the envelope gives none (a clean fighter wing).
  static constexpr float kDefaultLiftAtZeroAlpha = 0.125f;
  static constexpr float kDefaultLiftPerAlpha = 2.1f;

  AircraftParameters();

  // Adds a user; the first user reads the section. False when the data had a problem (the
  // record then holds defaults where it could not be read); a record already in use
  // answers how its own load went.
  bool loadAircraftParameters(std::string_view section);
  // Drops a user; the last one frees the envelope, so the next user reads the file again.
  void release();

  // Standard atmosphere: Mach number and air density (kg/m^3) at an altitude and speed.
  void atmosphere(float altitude, float speed, float& mach, float temperatureOffset, float& density) const;
  // 0.5 x wing area x density x speed^2.
  float dynamicForce(float speed, float density) const;

  // The aerodynamic and engine model. Forces in newtons, angles in radians.
  // The full evaluation; on the ground it is groundForces.
  AeroResults aeroForces(const AeroInputs& in) const;
  AeroResults groundForces(const AeroInputs& in) const;
  // Thrust (N) of the engine at an altitude and Mach number; linearLaw picks the throttle
  // law without the afterburner detents.
  float engineThrust(float altitude, float mach, float throttle, std::int32_t engineOn, bool linearLaw,
                     std::int32_t flags, EngineOutput& out) const;
  LoadDemand demandedLoad(float speed, float altitude, float mass, float pitchDemand, float pitch, float roll,
                          const AeroConfiguration& configuration, std::int32_t recentStall, bool autopilotFlown,
                          bool hostile) const;
  float dragForce(float loadFactor, float dynamic, float alpha, const AeroConfiguration& configuration,
                  float storesDrag, bool autopilotFlown, float mass) const;
  float sideslipTarget(float rudderDemand, float storesDragSplit) const;
  // The angle of attack that gives a lift force at a speed and altitude (0 on the ground).
  float alphaForLift(float speed, float altitude, float lift, std::int32_t onGround) const;
  float alphaForLiftUnlimited(float speed, float altitude, float lift, std::int32_t onGround) const;
  // The world acceleration (m/s^2) of the forces at an attitude; on the ground the pitch
  // and roll count as 0 and bodyAcceleration receives the acceleration in heading axes.
  Vector3 worldAcceleration(float lift, float thrust, float drag, float mass, float speed, float sideslip,
                            float alpha, float pitch, float roll, float yaw, std::int32_t onGround,
                            Vector3* bodyAcceleration) const;

  FlightEnvelope _envelope;
  float _wingSpan = 9.7536f;
  float _wingArea = 27.8709126f;
  std::int32_t _limitsActive = 1;
  std::int32_t _useFlightLimits = 1;
  float _emptyWeight = 7257.44f;
  float _maxNegAlpha;
  float _maxPosAlpha;
  float _maxAlphaRate = 2.5f;
  float _alphaStopAccel = 0.1f;
  float _alphaStartAccel = 0.5f;
  float _alphaK = 8.0f;
  float _alphaBeta = 0.1f;
  float _maxRollRate;
  float _stopAccel;
  float _rollAccel;
  float _maxBeta;
  float _betaRate;
  float _fuelWeight = 2721.54f;
  float _fuelFlowAtMaxThrust = 0.90718f;
  float _maxGOffset = 8.0f;   // MaxG - 1
  float _minGOffset = -4.0f;  // MinG - 1
  float _maxWeight = 11339.75f;
  float _defaultFuelWeight = 2721.54f;
  float _gRate = 5.0f;
  float _levelBankLimit;
  float _gRateForAoa = 1.0f;
  float _liftAtZeroAlpha = kDefaultLiftAtZeroAlpha;
  float _liftPerAlpha = kDefaultLiftPerAlpha;
  float _dragVdmin = 302.0f;
  float _dragMinFactorOfMaxThrust = 0.2f;
  float _flapsDrag = 0.0076f;
  float _speedBrakesDrag = 0.032f;
  float _landingGearDrag = 0.03f;
  float _landingHookDrag = 0.01f;
  float _parachuteDrag = 0.0f;
  float _planeDrag = 0.05f;
  float _wheelsBrakeDrag = 0.05f;
  float _flapsLiftCoef = 0.2f;
  float _thrustTable[8] = {12012.6f, 19230.4f, 1629.7f, 2691.0f, 11128.1f, 30873.2f, 2394.7f, 8670.2f};
  float _limitAlphaVisual;
  float _mapCenterStick = 0.0f;
  float _startMoveStickCenterG = 2.0f;
  float _stickCenterCeiling = 0.0f;
  float _stickCenterSpeed = 0.0f;
  float _unitFactor = 1.0f;
  float _minSpeedHigh = 0.0f;
  float _multiplayerRollK = 4.0f;
  float _multiplayerRollBeta = 0.02f;
  float _multiplayerPitchK = 9.0f;
  float _multiplayerPitchBeta = 0.0f;
  float _startVibsG = 1.0f;
  std::int32_t _hasAfterBurner = 1;
  float _overGThresh = 6.7f;
  float _rudderK = 5.0f;
  float _rudderBeta = 0.0f;
  float _rudderStartAccel = 0.5f;
  float _rudderStopAccel = 0.5f;
  std::int32_t _refCount = 0;
  LinearMap _stickCenterMap;

  // Speed maps of this type (speed in m/s): the onset rates of the normal force and of
  // the angle-of-attack force, the bank-rate and alpha-rate factors, and the sideslip rate.
  LinearMap _gOnsetMap;
  LinearMap _aoaGOnsetMap;
  LinearMap _rollRateMap;
  LinearMap _alphaRateMap;
  LinearMap _sideslipRateMap;

 private:
  // The atmosphere, the engine, the mass and the stick's load of an evaluation.
  AeroResults engineAndLoad(const AeroInputs& in, bool linearLaw, std::int32_t recentStall, float& dynamic) const;
  float liftAlpha(float speed, float altitude, float lift, std::int32_t onGround, bool visualLimit) const;
  bool readSection(std::string_view section);
  void readValues(const AircraftDatabase* db, std::string_view section, std::string& problems, std::string& outOfRange);
  void fitLiftCurve(std::string& problems);
  void updateSpeedMaps();

  bool _loadedWell = false;
};

// Aircraft type codes and the records they share: the section of BD.IBX each code reads
// and the slot of its record among the fourteen records of the program.
struct AircraftTypeEntry {
  int code;
  const char* section;
  int slot;
};
inline constexpr int kAircraftRecordSlots = 14;
// The entry of a type code; null for a code that is not an aircraft type.
const AircraftTypeEntry* findAircraftType(int code);
// The record of a slot (0 .. kAircraftRecordSlots - 1; anything else gives slot 0).
AircraftParameters& aircraftParameterRecord(int slot);
