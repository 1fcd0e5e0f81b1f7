/*
 * Turns a script record's values into a running motion. An entry is plain data;
 * makePathScriptEntry fills one for a path, and execute later asks the unit for a motion of the
 * entry's type, hands over the parameters that type needs and switches the unit to it. The path
 * pointer is borrowed from the table, so a path entry must not run after the table has dropped
 * that path.
 */
#include "motion/motion_script_entry.h"

#include "motion/banked_turn_motion.h"
#include "motion/circle_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_path_table.h"
#include "motion/path_motion.h"
#include "motion/run_away_motion.h"
#include "motion/straight_line_motion.h"
#include "motion/turn_to_point_motion.h"
#include "motion/yaw_motion.h"

namespace {

// The straight line's duration when the record gives none, and the path's when it runs
// at the start speed (which takes no duration).
constexpr double kLongDuration = 1.0e7;

}  // namespace

void MotionScriptEntry::execute(MMotion& unit, const SimTime& t) const {
  // The unit may fall back to its standing motion: each class is checked before its
  // parameters are given.
  ModelMotion* m = unit.setMotionType(motionType);
  switch (motionType) {
    case MT_BANKED_TURN:
      // The record holds the heading first and the rate second, and the call takes them the other
      // way round.
      if (auto* turn = dynamic_cast<BankedTurnMotion*>(m)) turn->setMotionParams(second, first);
      break;
    case MT_CIRCLE:
      if (auto* circle = dynamic_cast<CircleMotion*>(m)) circle->setMotionParams(first);
      break;
    case MT_YAW:
      if (auto* yaw = dynamic_cast<YawMotion*>(m)) {
        yaw->setMotionParams(nullptr, YawMode::kAzimuth, azimuthDegrees, kAzimuthYawRate, YawMotion::kCombatYawAccel,
                             YawMotion::kCombatPeriod);
      }
      break;
    case MT_YAW_TO_TARGET:
      if (auto* yaw = dynamic_cast<YawMotion*>(m)) yaw->faceTargetKey(targetKey);
      break;
    case MT_RUN_AWAY:
      if (auto* run = dynamic_cast<RunAwayMotion*>(m)) run->setThreat(targetKey);
      break;
    case MT_TURN_TO_POINT:
      if (auto* toPoint = dynamic_cast<TurnToPointMotion*>(m)) {
        toPoint->setMotionParams(kTurnToPointRate, Vector3(first, second, third));
      }
      break;
    case MT_STRAIGHT_LINE:
      if (auto* line = dynamic_cast<StraightLineMotion*>(m)) {
        line->setMotionParams(duration == kNoDuration ? kLongDuration : duration, speed);
      }
      break;
    case MT_PATH:
      if (auto* follow = dynamic_cast<PathMotion*>(m)) {
        // Only -1 selects the start speed. Any other number is a time to arrive in, and PathMotion
        // turns 0 or less into one second.
        const bool timed = pathDuration != -1;
        // The direction value counts only when the motion ends at the path's end, that is for an
        // end point of (0, 0, 0). With another end point PathMotion takes the direction from the
        // order of the start and end places.
        follow->setMotionParams(path, directionValue == -1 ? PathDirection::kReverse : PathDirection::kForward,
                                timed ? PathVelocityType::kInDuration : PathVelocityType::kStartSpeed,
                                endPoint == Vector3() ? PathEndType::kPathEnd : PathEndType::kNearestToPoint, endPoint,
                                timed ? static_cast<double>(pathDuration) : kLongDuration);
      }
      break;
    default: break;
  }
  // The switch comes after the parameters because starting a motion already uses them: a path
  // motion needs its path and end place to choose its direction and speed.
  unit.switchToPendingMotion(t);
}

std::optional<MotionScriptEntry> makePathScriptEntry(const MotionPathTable& paths, std::int32_t pathNumber,
                                                     int directionValue, const Vector3& endPoint,
                                                     std::int32_t durationSeconds) {
  const MotionPath* path = paths.find(pathNumber);
  if (!path) return std::nullopt;
  MotionScriptEntry entry;
  entry.motionType = MT_PATH;
  entry.path = path;
  entry.directionValue = directionValue;
  entry.endPoint = endPoint;
  entry.pathDuration = durationSeconds;
  return entry;
}
