// One entry of an entity's motion script: it asks the entity's motion unit for a motion
// of its type, gives the new motion its parameters and switches the unit to it, so the
// motion starts where the entity is. The mission builds the entries from its script
// records; the type-specific parameters are the records' own values.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/math_types.h"
#include "kernel/motion_types.h"
#include "kernel/sim_time.h"
#include "motion/motion_targets.h"

class MMotion;
class MotionPath;
class MotionPathTable;

struct MotionScriptEntry {
  // The largest yaw rate of an azimuth entry, 10 degrees a second.
  static constexpr float kAzimuthYawRate = 10.0f * kPiF / 180.0f;
  // The turn rate a turn-to-point entry flies with (rad/s).
  static constexpr float kTurnToPointRate = 10.0f;
  // The record's "none" for a duration.
  static constexpr float kNoDuration = -1.0f;

  int motionType = MT_STATIONARY;
  // The record's three parameters (banked turn: heading and rate; circle: rate; turn to
  // point: the point).
  float first = 0.0f;
  float second = 0.0f;
  float third = 0.0f;
  float azimuthDegrees = 0.0f;       // yaw to an azimuth
  float duration = kNoDuration;      // straight line
  float speed = 0.0f;                // straight line
  std::uint32_t targetKey = 0;       // face a target, run away from a threat (identity key)
  const MotionPath* path = nullptr;  // follow a path (the table's; not owned)
  int directionValue = 1;            // -1 runs the path backwards
  Vector3 endPoint;                  // (0, 0, 0) ends at the path's end
  std::int32_t pathDuration = -1;    // seconds, -1 for the start speed

  // Runs the entry on the unit at t.
  void execute(MMotion& unit, const SimTime& t) const;
};

// The path entry of a script record; none (the entry is dropped) when the table has no
// path of the number.
std::optional<MotionScriptEntry> makePathScriptEntry(const MotionPathTable& paths, std::int32_t pathNumber,
                                                     int directionValue, const Vector3& endPoint,
                                                     std::int32_t durationSeconds);
