// The mission's paths by the mission's path number. The mission loader reads each path's
// points from its document through a point source, and the motion scripts look the paths
// up when they are built; the table empties at the end of the mission, after which no
// path motion may still follow one of its paths.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "kernel/math_types.h"
#include "motion/motion_path.h"

// The points of one path in order, as the mission document gives them.
class MotionPathPointSource {
 public:
  virtual ~MotionPathPointSource() = default;
  // The next point; false when it cannot be read.
  virtual bool readPoint(Vector3& point) = 0;
};

class MotionPathTable {
 public:
  // Farther out than this from the origin a coordinate is not a place of the world.
  static constexpr float kLargestCoordinate = 1.0e7f;

  // Reads a path of that many points and files it under its number, replacing an earlier
  // path of the number. A path of fewer than two points has no legs to follow and is
  // refused like one whose point cannot be read or is not a finite place of the world:
  // false, and nothing is filed.
  bool readPath(std::int32_t pathNumber, std::int32_t numPoints, MotionPathPointSource& points);
  // The path of the number, or null.
  const MotionPath* find(std::int32_t pathNumber) const;
  void deletePaths() { _paths.clear(); }
  std::size_t size() const { return _paths.size(); }

 private:
  std::map<std::int32_t, std::unique_ptr<MotionPath>> _paths;
};
