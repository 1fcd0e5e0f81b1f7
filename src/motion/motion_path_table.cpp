/*
 * Builds each mission path completely, its points checked and its legs computed, before filing it,
 * so a lookup never meets a half-read path.
 */
#include "motion/motion_path_table.h"

#include "platform/checked_number.h"

namespace {

// No mission path comes near this many points; a larger count is damaged data.
constexpr std::int32_t kMostPoints = 100000;

bool placeOfTheWorld(const Vector3& p) {
  using kov::platform::finiteWithin;
  constexpr double limit = MotionPathTable::kLargestCoordinate;
  return finiteWithin(p.x, -limit, limit) && finiteWithin(p.y, -limit, limit) && finiteWithin(p.z, -limit, limit);
}

}  // namespace

bool MotionPathTable::readPath(std::int32_t pathNumber, std::int32_t numPoints, MotionPathPointSource& points) {
  if (numPoints < 2 || numPoints > kMostPoints) return false;
  auto path = std::make_unique<MotionPath>(numPoints);
  for (std::int32_t i = 0; i < numPoints; ++i) {
    Vector3 point;
    // A refusal drops the unfinished path, and one filed earlier under the number stays as it was.
    if (!points.readPoint(point) || !placeOfTheWorld(point)) return false;
    path->setVertex(i, point);
  }
  path->buildLegs();
  // This destroys the path the number had before, so pointers to it must no longer be in use.
  _paths[pathNumber] = std::move(path);
  return true;
}

const MotionPath* MotionPathTable::find(std::int32_t pathNumber) const {
  const auto it = _paths.find(pathNumber);
  return it == _paths.end() ? nullptr : it->second.get();
}
