/*
 * Turns the autopilot section of the aircraft database into one constant record of gains. Each key
 * is read with its default, checked, converted to the unit it is held in and stored, so a missing
 * or non-finite entry never reaches the loops. The record is built on the first request for a
 * database path and handed out as a shared pointer from then on.
 */
#include "autopilot/autopilot_gains.h"

#include <cmath>
#include <map>
#include <string>

#include "flight/aircraft_parameters.h"
#include "kernel/math_types.h"

namespace {

constexpr const char* kSection = "Autopilot";
constexpr float kDegreesToRadians = kPiF / 180.0f;

enum class Held { kAsRead, kNonNegative, kCone, kAngle, kSignedAngle };

// Takes file units: a cone of 15 degrees becomes 0.2618 rad, and a negative cone or angle loses
// its sign.
float convert(float value, Held held) {
  switch (held) {
    case Held::kCone: return std::fabs(AngleDeg(value).toRadians().value());
    case Held::kAngle: return std::fabs(Angle(AngleDeg(value).value() * kDegreesToRadians).value());
    case Held::kSignedAngle: return Angle(AngleDeg(value).value() * kDegreesToRadians).value();
    default: return value;
  }
}

}  // namespace

AutopilotGains AutopilotGains::read(const AircraftDatabase& database) {
  AutopilotGains g;
  // The default goes through the same conversion as a value from the file, so the defaults below
  // are in file units, degrees for angles. A WatchGroundDeltaTime of -1 is replaced by 4, not
  // clamped to 0.
  auto key = [&](const char* name, float& field, float defaultValue, Held held = Held::kAsRead) {
    float value = defaultValue;
    if (database.readFloat(kSection, name, defaultValue, value) != AircraftDatabase::Read::Number ||
        !std::isfinite(value) || (held == Held::kNonNegative && value < 0.0f))
      value = defaultValue;
    field = convert(value, held);
  };
  key("hAboveGround", g.hAboveGround, 200.0f);
  key("RollBeta", g.rollBeta, 0.02f);
  key("RollK", g.rollK, 4.0f);
  key("PitchK", g.pitchK, 16.0f);
  key("PitchBeta", g.pitchBeta, 0.75f);
  key("SpeedBeta", g.speedBeta, 0.5f);
  key("SpeedK", g.speedK, 6.0f);
  // Two keys of the section end in a blank, and are looked up so.
  key("ChangeAltBeta ", g.changeAltBeta, 0.005f);
  key("ChangeHeadK", g.changeHeadK, 3.0f);
  key("ChangeAltK", g.changeAltK, 6.0f);
  key("KeepAttK", g.keepAttK, 1.0f);
  key("ChangeHeadBeta", g.changeHeadBeta, 1.0f);
  key("LookAtK", g.lookAtK, 16.0f);
  key("LookAtBeta", g.lookAtBeta, 0.75f);
  key("WatchGroundDeltaTime", g.watchGroundDeltaTime, 4.0f, Held::kNonNegative);
  key("ChangeRollCone", g.changeRollCone, 15.0f, Held::kCone);
  key("PushJoystickCone", g.pushJoystickCone, 15.0f, Held::kCone);
  key("DogChasecRollBeta", g.dogChaseRollBeta, 0.02f);
  key("DogChaseRollK", g.dogChaseRollK, 8.0f);
  key("DistanceBehindTarget", g.distanceBehindTarget, 500.0f, Held::kNonNegative);
  key("NoChangeRollCone ", g.noChangeRollCone, 0.7f, Held::kCone);
  key("SlowConeRollK", g.slowConeRollK, 90.0f, Held::kAngle);
  key("NoseOnTargetAng", g.noseOnTargetAng, 7.0f, Held::kAngle);
  key("AllowedErrPt2", g.allowedErrPt2, 1500.0f, Held::kNonNegative);
  key("AllowedErrPt3", g.allowedErrPt3, 1500.0f, Held::kNonNegative);
  key("AllowedErrPt4", g.allowedErrPt4, 1000.0f, Held::kNonNegative);
  key("AllowedErrPt5", g.allowedErrPt5, 200.0f, Held::kNonNegative);
  key("AllowedErrPt6", g.allowedErrPt6, 10.0f, Held::kNonNegative);
  // Stays in degrees, unlike the cones: ChangeHeading2PtAcu compares it with a heading error
  // already converted to degrees.
  key("DelicateYawLim", g.delicateYawLim, 3.0f);
  // The taxi throttle law takes the flight law's gains unless the file gives its own.
  key("SpeedTaxiBeta", g.speedTaxiBeta, g.speedBeta);
  key("SpeedTaxiK", g.speedTaxiK, g.speedK);
  key("FpmPitchReqAtLowVels", g.fpmPitchReqAtLowVels, -5.0f, Held::kSignedAngle);
  return g;
}

std::shared_ptr<const AutopilotGains> sharedAutopilotGains() {
  // One record per database file: every autopilot of the file shares it.
  static std::map<std::string, std::shared_ptr<const AutopilotGains>> records;
  const AircraftDatabase database("MotionData");
  // Indexing creates an empty pointer for a new path, which the next line fills. A record stays in
  // the map once read, so later edits to that file have no effect while the program runs.
  std::shared_ptr<const AutopilotGains>& record = records[database.path()];
  if (!record) record = std::make_shared<const AutopilotGains>(AutopilotGains::read(database));
  return record;
}
