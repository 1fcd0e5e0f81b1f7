// A waypoint polyline an entity can be made to follow. The mission builds one per path,
// sets its points, has it compute its legs once and keeps it until the mission ends; the
// path motions then ask it where a place on it lies, which way it runs there, how long a
// stretch of it is, which place is nearest to a position, and how an entity travelling
// along it is oriented, with the heading and pitch blended across the vertices.
//
// A place is (vertex i, offset s): s metres from point i along leg i; vertex n - 1 is the
// last point whatever the offset. Offsets always run in the path's own order.
#pragma once

#include <vector>

#include "kernel/math_types.h"

struct PathLeg {
  Orientation orientation;
  Vector3 direction;
  float length = 0.0f;
  // Half of the heading and pitch change at the leg's start and end vertex.
  float yawIn = 0.0f;
  float yawOut = 0.0f;
  float pitchIn = 0.0f;
  float pitchOut = 0.0f;
};

// Travel direction codes: forward runs toward higher vertex numbers, any other value back.
struct PathDirection {
  static constexpr int kForward = 1;
  static constexpr int kReverse = 2;
};

class MotionPath {
 public:
  // A path of that many points, all at the origin; a negative count makes an empty path.
  explicit MotionPath(int numPoints);
  MotionPath(const MotionPath&) = delete;
  MotionPath& operator=(const MotionPath&) = delete;

  // Vertex numbers outside the path are ignored by the setter and answer zero values.
  void setVertex(int i, const Vector3& point);
  // Computes the legs from the points; a point equal to the one before is moved 0.1 m
  // along +y first.
  void buildLegs();

  int numPoints() const { return static_cast<int>(_points.size()); }
  int numLegs() const { return static_cast<int>(_legs.size()); }
  int serialNumber() const { return _serial; }
  Vector3 vertex(int i) const;
  const PathLeg& leg(int i) const;

  Vector3 pointAt(int i, float offset) const;
  Vector3 travelDirection(int direction, int i) const;
  // The length of the legs between two vertices, added in ascending order.
  float legsLength(int i, int j) const;
  Vector3 closestPoint(const Vector3& position, int& vertex, float& offset) const;
  Vector3 closestPointOnLeg(const Vector3& position, int i, int j, float& distance, float& offset) const;
  float distanceFromLine(const Vector3& position, int i, int j) const;
  // The attitude of an entity of that kind at the place, travelling in that direction.
  Orientation orientationAt(int direction, int i, float offset, int entityKind) const;

 private:
  bool isVertex(int i) const { return i >= 0 && i < numPoints(); }
  bool isLeg(int i) const { return i >= 0 && i < numLegs(); }

  std::vector<Vector3> _points;
  std::vector<PathLeg> _legs;
  int _serial;
};
