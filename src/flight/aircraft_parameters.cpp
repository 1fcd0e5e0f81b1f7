/*
 * Turns the text values of BD.IBX into the numbers the flight model uses. AircraftDatabase finds
 * the file and answers single keys. AircraftParameters reads a whole section through it, checks
 * the numbers against their ranges, converts units, loads the flight envelope and then derives the
 * lift curve and speed maps. That order matters, because the derived values need the envelope,
 * weight, wing area and load limits in place. Records live in one static array and are shared by a
 * user count: the first user loads, later ones get the stored answer, and the last release frees
 * the envelope.
 */
#include "flight/aircraft_parameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "flight/flight_data_report.h"
#include "kernel/math_types.h"
#include "kernel/settings.h"
#include "net/net_game.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr float kPoundsToKilograms = 0.45359f;
constexpr float kSquareFeetToSquareMetres = 0.09290304f;
constexpr float kFeetToMetres = 0.3048f;
constexpr float kDegreesToRadians = 0.017453289f;
// An index of 300 in the database becomes 0.03 in the record.
constexpr float kDragIndexUnit = 0.0001f;
// The player option word that, when set, lifts the flight limits outside network games.
constexpr int kNoFlightLimitsWord = 14;

// Degrees to a reduced angle in radians.
float degreesToAngle(float degrees) { return AngleDeg(degrees).toRadians().value(); }

// The decimal number at the start of a value: blanks, a sign, digits with one full stop and
// an exponent. Anything after it is ignored; false when the value does not start with a
// number.
bool parseDecimal(std::string_view text, float& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // A sign or a full stop alone has no digits and is refused, while ".5" and "5." each count one
  // digit and pass.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is scanned with a second index and taken only if a digit follows, so "3e" or
    // "3east" still reads as 3 while "2e3kg" reads as 2000.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      i = j;
    }
  }
  // The copy gives strtod a terminated string holding just the characters accepted above, so
  // "0x10" reads as 0 and not as a hexadecimal number.
  const std::string number(text.substr(start, i - start));
  const double v = std::strtod(number.c_str(), nullptr);
  // A number too large for a float is read as an infinity, which no key's range holds.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
    value = v < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  else
    value = static_cast<float>(v);
  return true;
}

// A value as a report shows it: the shortest form that names it.
std::string formatNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

void note(std::string& problems, const std::string& text) {
  // An empty string means that nothing was noted; readSection tests for exactly that.
  if (!problems.empty()) problems += "; ";
  problems += text;
}

// Codes 120 and 200 both lead to slot 2, so aircraft of either code share one record and one user
// count.
constexpr AircraftTypeEntry kAircraftTypes[] = {
    {100, "F-16", 0},   {110, "F-15", 1},  {120, "F-4", 2},    {200, "F-4", 2},    {130, "KESTREL", 3},
    {190, "MIRAGE", 12}, {140, "LYNX", 4},  {150, "MIG21", 5},  {160, "MIG23", 6},  {170, "MIG25", 7},
    {180, "MIG29", 8},  {210, "MIG17", 9}, {220, "TU22", 10},  {225, "C130", 11},
};

}  // namespace

// AircraftDatabase -----------------------------------------------------------

AircraftDatabase::AircraftDatabase(std::string_view defaultFolder) {
  _folder = getProfileStdString("Path", "AircraftDB_Path", "");
  // Taken before the default is filled in, so a folder that came from defaultFolder still counts
  // as not configured.
  _folderConfigured = !_folder.empty();
  if (!_folderConfigured) _folder = std::string(defaultFolder);
  // File names are appended directly to the folder, so it must end in a separator. An empty folder
  // stays empty, otherwise the path would start at the root.
  if (!_folder.empty() && _folder.back() != '\\' && _folder.back() != '/') _folder += '\\';
  _path = kov::platform::resolvePath(_folder + "BD.IBX");
  // Only a plain file of a sensible size is read (the database is read once per key).
  constexpr std::uintmax_t kMaxFileBytes = 4u << 20;
  // With an error code the file system calls report a failure here instead of throwing, and a
  // failed size query leaves the database unreadable.
  std::error_code ec;
  if (std::filesystem::is_regular_file(_path, ec)) {
    const auto bytes = std::filesystem::file_size(_path, ec);
    _readable = !ec && bytes <= kMaxFileBytes;
  }
}

bool AircraftDatabase::exists() const { return _readable; }

bool AircraftDatabase::hasSection(std::string_view section) const {
  if (!_readable) return false;
  // The names are fetched again on each call and compared without regard to case.
  for (const std::string& name : kov::platform::profileSectionNames(_path)) {
    if (kov::platform::equalsNoCase(name, section)) return true;
  }
  return false;
}

std::string AircraftDatabase::fileInFolder(std::string_view name) const {
  return kov::platform::resolvePath(_folder + std::string(name));
}

AircraftDatabase::Read AircraftDatabase::readFloat(std::string_view section, std::string_view key, float defaultValue,
                                                   float& value) const {
  // Set before any return, so the caller gets the default on both Missing paths.
  value = defaultValue;
  if (!_readable) return Read::Missing;
  // A reserved marker tells a missing key from a present one.
  constexpr std::string_view kAbsent = "\x01";
  // The marker is passed as the default, so getting it back means that the key is absent. A key
  // whose text is no number takes the other path and gives 0, not the default.
  const std::string text = kov::platform::profileString(section, key, kAbsent, _path, 63);
  if (text == kAbsent) return Read::Missing;
  float parsed = 0.0f;
  if (!parseDecimal(text, parsed)) {
    value = 0.0f;
    return Read::NotANumber;
  }
  value = parsed;
  return Read::Number;
}

std::string AircraftDatabase::readString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue, std::size_t maxLength) const {
  // The default is cut to maxLength here because profileString, which is given the same limit, is
  // not reached.
  if (!_readable) return std::string(defaultValue.substr(0, std::min(defaultValue.size(), maxLength)));
  return kov::platform::profileString(section, key, defaultValue, _path, maxLength);
}

float readDatabaseFloat(std::string_view section, std::string_view key, float defaultValue) {
  float value = defaultValue;
  // Each call builds a new database object and so looks up the folder and checks the file again.
  // The result code can be dropped because value is set in every case.
  AircraftDatabase().readFloat(section, key, defaultValue, value);
  return value;
}

// AircraftParameters ---------------------------------------------------------

AircraftParameters::AircraftParameters()
    : _maxNegAlpha(degreesToAngle(-5.0f)),
      _maxPosAlpha(degreesToAngle(27.5f)),
      _maxRollRate(60.0f * kDegreesToRadians),
      _stopAccel(200.0f * kDegreesToRadians),
      _rollAccel(300.0f * kDegreesToRadians),
      _maxBeta(degreesToAngle(20.0f)),
      _betaRate(degreesToAngle(5.0f)),
      _levelBankLimit(degreesToAngle(10.0f)),
      _limitAlphaVisual(degreesToAngle(15.0f)) {
  // Needs the rates initialised above; it gives a record usable maps even before a section is
  // loaded.
  updateSpeedMaps();
}

bool AircraftParameters::loadAircraftParameters(std::string_view section) {
  // The user is counted even when the load fails, so each call needs its own release. While the
  // record is in use the section argument is ignored and the first load's answer is returned.
  if (_refCount++ > 0) return _loadedWell;
  _loadedWell = readSection(section);
  return _loadedWell;
}

void AircraftParameters::release() {
  // A surplus release is ignored, which keeps the count from going negative and making a later
  // first user skip its load.
  if (_refCount <= 0) return;
  // Only the envelope is freed; the numbers stay until the next first user overwrites them.
  if (--_refCount == 0) _envelope.clear();
}

bool AircraftParameters::readSection(std::string_view section) {
  const AircraftDatabase db;
  const std::string sectionName(section);
  // Without the file or the section every value is its default; that is said once and no
  // envelope is looked for.
  bool sourceMissing = false;
  bool ok = true;
  if (!db.folderConfigured()) {
    reportFlightDataProblem("", "No AircraftDB_Path At KOV.IBX. Please Insert The Correct Path.");
    ok = false;
    // A missing path setting alone does not stop the reading: if the file and section can still be
    // found, their values are used, though the load answers false.
    sourceMissing = !db.exists() || !db.hasSection(section);
  } else if (!db.exists()) {
    reportFlightDataProblem(db.path(), "Could Not Open The Aircraft Database");
    ok = false;
    sourceMissing = true;
  } else if (!db.hasSection(section)) {
    reportFlightDataProblem(db.path(), "No [" + sectionName + "] Section In The Aircraft Database");
    ok = false;
    sourceMissing = true;
  }

  std::string problems;
  std::string outOfRange;
  // A null database makes readValues take the built-in default for each key.
  readValues(sourceMissing ? nullptr : &db, section, problems, outOfRange);
  if (!outOfRange.empty()) {
    // One value outside what the flight model can fly with (a mass of 1e38 makes every
    // force infinite) refuses the whole record: the type flies with the built-in values,
    // as without its section.
    reportFlightDataProblem(
        db.path(), "[" + sectionName + "] " + outOfRange + ": the record is refused and the built-in values are used");
    // The first pass has already stored the values that were in range and perhaps loaded the
    // envelope. The second pass overwrites them all and clears the envelope, so no mix of file and
    // built-in values remains. The defaults lie inside their ranges, so nothing new is noted.
    std::string ignored;
    readValues(nullptr, section, ignored, ignored);
    return false;
  }
  if (!problems.empty()) {
    reportFlightDataProblem(db.path(), "[" + sectionName + "] " + problems + " (defaults used)");
    ok = false;
  }
  // The load also counts as failed when only the envelope is missing.
  return ok && _envelope.loaded();
}

// Reads every key from the section (from the built-in defaults when db is null). Each value
// must lie in its key's range, wide enough for any aircraft and narrow enough to keep every
// force, rate and time of the flight model finite; the keys outside their ranges are listed
// in outOfRange. A value that does not begin with a number reads as 0.
void AircraftParameters::readValues(const AircraftDatabase* db, std::string_view section, std::string& problems,
                                    std::string& outOfRange) {
  // Reads one key, notes it if it is out of range and returns a value that is always in range.
  // Units are converted by the caller, so the limits are in the file's units.
  auto number = [&](const char* key, float defaultValue, float low, float high) {
    float v = defaultValue;
    if (db) db->readFloat(section, key, defaultValue, v);
    // Written as a negated test so that a NaN would be refused too. A mass of 1e38 is noted as
    // "EmptyWeight 1e+38 is outside 1 .. 1e+06".
    if (!(v >= low && v <= high)) {
      note(outOfRange,
           std::string(key) + " " + formatNumber(v) + " is outside " + formatNumber(low) + " .. " + formatNumber(high));
      v = defaultValue;
    }
    return v;
  };
  constexpr float kGain = 1000.0f;    // gains, rates and accelerations of the channels
  constexpr float kLoad = 100.0f;     // load factors
  constexpr float kDrag = 100000.0f;  // drag indices
  constexpr float kForce = 1.0e6f;    // thrust (lbf)

  // 16000 lb becomes 7257.44 kg. The lower limits of 1 on weight and wing area keep zero out of
  // the lift curve's divisions.
  _emptyWeight = number("EmptyWeight", 16000.0f, 1.0f, 1.0e6f) * kPoundsToKilograms;
  _maxWeight = number("MaxWeight", 32000.0f, 1.0f, 2.0e6f) * kPoundsToKilograms;
  _wingArea = number("WingArea", 300.0f, 1.0f, 100000.0f) * kSquareFeetToSquareMetres;
  _wingSpan = number("WingSpan", 32.0f, 1.0f, 1000.0f) * kFeetToMetres;
  _maxRollRate = number("MaxRollRate", 100.0f, 0.0f, 3600.0f) * kDegreesToRadians;
  _rollAccel = number("RollAccel", 300.0f, -36000.0f, 36000.0f) * kDegreesToRadians;
  _stopAccel = number("StopAccel", 300.0f, -36000.0f, 36000.0f) * kDegreesToRadians;
  _maxBeta = degreesToAngle(number("MaxBeta", 10.0f, -360.0f, 360.0f));
  // The sideslip step divides by it.
  _betaRate = degreesToAngle(number("BetaRate", 10.0f, 0.001f, 180.0f));
  const float maxG = number("MaxG", 9.0f, -kLoad, kLoad);
  // Both load limits are stored less 1 g: MaxG 9 gives 8 and MinG -3 gives -4. Code that needs the
  // limit itself adds the 1 back.
  _minGOffset = number("MinG", -3.0f, -kLoad, kLoad) - 1.0f;
  _maxGOffset = maxG - 1.0f;
  _gRate = number("G_Rate", 5.0f, -kGain, kGain);
  _gRateForAoa = number("G_RateForAoa", 1.0f, -kGain, kGain);
  _dragVdmin = number("DragVdmin", 302.0f, -kForce, kForce);
  _dragMinFactorOfMaxThrust = number("DragMinFactorOfMaxThrust", 0.2f, -kGain, kGain);
  _flapsDrag = number("FlapsDragIndex", 76.0f, 0.0f, kDrag) * kDragIndexUnit;
  _landingGearDrag = number("LandingGearDragIndex", 300.0f, 0.0f, kDrag) * kDragIndexUnit;
  _speedBrakesDrag = number("SpeedBrakesDragIndex", 320.0f, 0.0f, kDrag) * kDragIndexUnit;
  _landingHookDrag = number("LandingHookDragIndex", 100.0f, 0.0f, kDrag) * kDragIndexUnit;
  _parachuteDrag = number("ParachuteDragIndex", 0.0f, 0.0f, kDrag) * kDragIndexUnit;
  _planeDrag = number("PlaneDragIndex", 500.0f, 0.0f, kDrag) * kDragIndexUnit;
  _wheelsBrakeDrag = number("WheelsBrakeDragIndex", 5000.0f, 0.0f, kDrag) * kDragIndexUnit;
  _flapsLiftCoef = std::clamp(number("FlapsLiftCoef ", 0.2f, -kGain, kGain), 0.0f, 0.5f);
  _fuelWeight = number("FuelWeight", 6000.0f, 0.0f, 1.0e6f) * kPoundsToKilograms;
  _fuelFlowAtMaxThrust = number("FuelFlowAtMaxThrust", 2.0f, 0.0f, 1000.0f) * kPoundsToKilograms;
  // The place in the table is 4 for MaxMach, plus 2 for MaxAlt, plus the last digit, so
  // ThrustMaxMachMinAlt1 is entry 5. Names and defaults must keep the same order.
  static constexpr const char* kThrustKeys[8] = {
      "ThrustMinMachMinAlt0", "ThrustMinMachMinAlt1", "ThrustMinMachMaxAlt0", "ThrustMinMachMaxAlt1",
      "ThrustMaxMachMinAlt0", "ThrustMaxMachMinAlt1", "ThrustMaxMachMaxAlt0", "ThrustMaxMachMaxAlt1"};
  static constexpr float kThrustDefaults[8] = {12012.6f, 19230.4f, 1629.7f, 2691.0f,
                                               11128.1f, 30873.2f, 2394.7f, 8670.2f};
  // Unlike the masses, the thrusts are stored in the file's own unit.
  for (int i = 0; i < 8; ++i) _thrustTable[i] = number(kThrustKeys[i], kThrustDefaults[i], 0.0f, kForce);
  // Any positive number means yes. Text that is no number reads as 0 and therefore means no.
  _hasAfterBurner = number("HasAfterBurner", 1.0f, -kForce, kForce) > 0.0f ? 1 : 0;

  // Sampled while the record is being read, so a later change of the option or of the session does
  // not reach a record already in use.
  _limitsActive = isNetworkSession() || SimPreferences::instance().word(kNoFlightLimitsWord) == 0 ? 1 : 0;
  _startVibsG = number("StartVibsG", 1.0f, -kLoad, kLoad);

  // Cleared first, so the previous envelope cannot survive a section without an envelope file or a
  // pass with the defaults.
  _envelope.clear();
  if (db) {
    const std::string file = db->readString(section, "FlightEnvelopeFile", "", 260);
    if (file.empty()) {
      reportFlightDataProblem("", "No FlightEnvelopeFile At " + db->path());
    } else {
      _envelope.load(db->fileInFolder(file));
    }
  }

  // The cast drops the fraction, so 0.9 gives 0; the range keeps the number well inside 32 bits.
  _useFlightLimits = static_cast<std::int32_t>(number("UseFlightLimits", 1.0f, -kForce, kForce));
  // From here on the envelope is queried, so it must have been loaded above.
  _minSpeedHigh = _envelope.velocityAt(10000.0f, 1.0f, _envelope.ceilingAt(1.0f));
  _maxNegAlpha = degreesToAngle(number("MaxNegAlpha", -5.0f, -90.0f, 90.0f));
  _maxPosAlpha = degreesToAngle(number("MaxPosAlpha", 27.5f, -90.0f, 90.0f));
  // Uses the empty weight, wing area, MaxG, MaxPosAlpha and the envelope, so it has to follow all
  // of them.
  fitLiftCurve(problems);
  _limitAlphaVisual = degreesToAngle(number("LimitAlphaVisual", 15.0f, -90.0f, 90.0f));
  _maxAlphaRate = number("MaxAlphaRate", 2.5f, -kGain, kGain);
  _alphaStopAccel = number("AlphaStopAccel", 0.1f, -kGain, kGain);
  _alphaStartAccel = number("AlphaStartAccel", 0.5f, -kGain, kGain);
  _alphaK = number("AlphaK", 8.0f, -kGain, kGain);
  _alphaBeta = number("AlphaBeta", 0.1f, -kGain, kGain);
  _rudderStopAccel = number("RudderStopAccel", 0.5f, -kGain, kGain);
  _rudderStartAccel = number("RudderStartAccel", 0.5f, -kGain, kGain);
  _rudderK = number("RudderK", 5.0f, -kGain, kGain);
  _rudderBeta = number("RudderBeta", 0.0f, -kGain, kGain);
  _startMoveStickCenterG = number("StartMoveStickCenterG", 2.0f, -kLoad, kLoad);
  _mapCenterStick = number("MapCenterStick", 0.0f, -kLoad, kLoad);

  _stickCenterCeiling = _envelope.ceilingAt(_startMoveStickCenterG);
  _stickCenterSpeed = _envelope.velocityAt(3048.0f, _startMoveStickCenterG, _stickCenterCeiling);
  _stickCenterMap = LinearMap();
  // The stick centre rises in a line from MapCenterStick at 10 m/s to 1 at the centre speed: with
  // 0 and 110 m/s it is 0.5 at 60 m/s. A centre speed of exactly 10 gives no line, so the fresh
  // map is left as it is.
  if (10.0f - _stickCenterSpeed != 0.0f) _stickCenterMap.fitTwoPoints(10.0f, _mapCenterStick, _stickCenterSpeed, 1.0f);

  _overGThresh = number("OverGThresh", 6.7f, -kLoad, kLoad);
  _multiplayerRollK = number("MultiplayerRollK", 9.0f, -kGain, kGain);
  _multiplayerRollBeta = number("MultiplayerRollBeta", 0.0f, -kGain, kGain);
  _multiplayerPitchK = number("MultiplayerPitchK", 9.0f, -kGain, kGain);
  _multiplayerPitchBeta = number("MultiplayerPitchBeta", 0.0f, -kGain, kGain);
  // Repeated here because the constructor built the maps from the rates it had then.
  updateSpeedMaps();
}

void AircraftParameters::fitLiftCurve(std::string& problems) {
  // At zero angle of attack the empty aircraft is lifted at 1 g at the corner speed (the
  // slowest speed for MaxG), at the highest angle of attack at the 1 g minimum speed.
  const float maxG = _maxGOffset + 1.0f;
  const float vs = _envelope.velocityAt(330.0f, 1.0f, _envelope.ceilingAt(1.0f));
  const float vc = _envelope.velocityAt(330.0f, maxG, _envelope.ceilingAt(maxG));
  float mach = 0.0f, density = 0.0f;
  atmosphere(330.0f, 0.0f, mach, 0.0f, density);
  const float qs = dynamicForce(vs, density);
  const float qc = dynamicForce(vc, density);
  const float weight = _emptyWeight * kGravity;
  // Solves lift = q x (atZero + perAlpha x alpha) for the two points. With a weight of 70000 N, qc
  // 560000, qs 70000 and a highest angle of 0.5 rad, atZero is 0.125 and perAlpha is 0.875 / 0.5 =
  // 1.75.
  const float atZero = weight / qc;
  const float perAlpha = (weight - qs * atZero) / (qs * _maxPosAlpha);
  // The divisions come before this test, so a zero force or angle shows up as an infinity or NaN
  // and is rejected here. A positive slope also requires the 1 g minimum speed to lie below the
  // corner speed.
  if (qs > 0.0f && qc > 0.0f && _maxPosAlpha > 0.0f && std::isfinite(atZero) && std::isfinite(perAlpha) &&
      perAlpha > 0.0f) {
    _liftAtZeroAlpha = atZero;
    _liftPerAlpha = perAlpha;
    return;
  }
  _liftAtZeroAlpha = kDefaultLiftAtZeroAlpha;
  _liftPerAlpha = kDefaultLiftPerAlpha;
  // A refused or missing envelope has been reported already.
  if (_envelope.loaded()) note(problems, "the envelope and MaxG/MaxPosAlpha give no lift curve");
}

void AircraftParameters::updateSpeedMaps() {
  _gOnsetMap = LinearMap();
  // One hundredth of the rate at 20 m/s grows to the full rate at 220 m/s; for a G_Rate of 5 that
  // is 0.05 and 5, with 2.525 halfway at 120 m/s.
  _gOnsetMap.fitTwoPoints(20.0f, 0.01f * _gRate, 220.0f, _gRate);
  _aoaGOnsetMap = LinearMap();
  _aoaGOnsetMap.fitTwoPoints(20.0f, 0.01f * _gRateForAoa, 220.0f, _gRateForAoa);
  // Slope, offset and reciprocal slope written out: the roll factor is 0.05 at 20 m/s and 1 at 220
  // m/s, the alpha factor below 0.001 and 1 at the same speeds.
  _rollRateMap = {0.00475f, -0.045f, 1.0f / 0.00475f};
  _alphaRateMap = {0.004995f, -0.0989f, 1.0f / 0.004995f};
  _sideslipRateMap = LinearMap();
  _sideslipRateMap.fitTwoPoints(20.0f, 0.05f * _betaRate, 400.0f, _betaRate);
}

void AircraftParameters::atmosphere(float altitude, float speed, float& mach, float temperatureOffset,
                                    float& density) const {
  // Altitudes outside -500 .. 20000 m are treated as the nearest limit, so the powers and roots
  // below stay in a valid range.
  const double h = std::clamp(static_cast<double>(altitude), -500.0, 20000.0);
  const double geopotential = h * (1.0 - 1.5731269798e-07 * h);
  const double t0 = 288.15 + temperatureOffset;
  double t, theta, pressure;
  if (geopotential > 11000.0) {
    t = 216.65 + temperatureOffset;
    theta = t / t0;
    pressure = std::pow(theta, 5.2558760643) * 10332.2695 * std::exp(-0.03404 * (h - 11000.0) / t);
  } else {
    // At 11000 m this gives 288.15 - 71.5 = 216.65 K, the constant temperature of the branch
    // above, so the temperature has no step where the layers meet.
    t = t0 - 0.0065 * geopotential;
    theta = t / t0;
    pressure = std::pow(theta, 5.2558760643) * 10332.2695;
  }
  mach = static_cast<float>(speed / std::sqrt(t * 401.8743));
  // The first factor turns the pressure into a ratio to sea level; divided by the temperature
  // ratio and scaled, it gives 1.225 at altitude 0 without an offset.
  density = static_cast<float>(pressure * 9.67841552e-05 / theta * 1.225);
}

float AircraftParameters::dynamicForce(float speed, float density) const {
  return 0.5f * _wingArea * density * speed * speed;
}

// The records of the program ---------------------------------------------------

const AircraftTypeEntry* findAircraftType(int code) {
  // The result points into the static table, so it stays valid and is not the caller's to free.
  for (const AircraftTypeEntry& e : kAircraftTypes) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

AircraftParameters& aircraftParameterRecord(int slot) {
  // Built on the first call and kept until the program ends, so references handed out stay valid.
  static AircraftParameters records[kAircraftRecordSlots];
  if (slot < 0 || slot >= kAircraftRecordSlots) slot = 0;
  return records[slot];
}
