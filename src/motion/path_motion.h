// The motion along a mission path: from the place on the path nearest to where the
// entity stands at the start to an end place, forward or back, at a constant speed taken
// from the start velocity, at the constant speed that arrives in a given time, or under
// the constant acceleration that arrives in a given time. Heading and pitch follow the
// legs with their vertex blending, the entity's own heading at the start blends into the
// path's over the first seconds, and path heights are heights above the terrain. When
// the time is up the entity stays at the end place.
#pragma once

#include "motion/model_motion.h"

class MotionPath;

// Speed profiles and end places of a path motion.
struct PathVelocityType {
  static constexpr int kStartSpeed = 1;
  static constexpr int kInDuration = 2;
  static constexpr int kAccelerateInDuration = 3;
};
struct PathEndType {
  static constexpr int kNearestToPoint = 1;
  static constexpr int kPathEnd = 2;
};
// The direction type that picks forward or back from the start velocity.
inline constexpr int kPathDirectionFromVelocity = 3;

struct PathMotionState {
  SimTime startTime = 0.0;
  Orientation startOrientation;
  Vector3 initialVelocity;
  SimTime requestedDuration = 0.0;
  int _velocityType = PathVelocityType::kStartSpeed;
  int _directionType = 1;
  int _endType = PathEndType::kNearestToPoint;
  float velocity0 = 0.0f;
  float accel = 0.0f;
  SimTime duration = 0.0;
  int pathDirection = 1;
  int startVertex = 0;
  float startOffset = 0.0f;
  int endVertex = 0;
  float endOffset = 0.0f;
  float initialDeltaYaw = 0.0f;
  float distanceToGo = 0.0f;
  SimTime freezeTime = 0.0;
};

class PathMotion : public ModelMotion {
 public:
  // Flying kinds blend their start heading into the path's over this time, others faster.
  static constexpr double kFlyerHeadingBlend = 10.0;
  static constexpr double kGroundHeadingBlend = 3.0;

  PathMotion(int entityKind, MMotion* owner) : ModelMotion(MT_PATH, entityKind, owner) {}

  // The path (not owned; it must outlive the motion), direction 1 forward, 2 back or 3
  // from the start velocity, the speed profile, the end type with its end point, and the
  // duration the profiles 2 and 3 arrive in. Called before the start.
  void setMotionParams(const MotionPath* path, int direction, int velocityType, int endType, const Vector3& endPoint,
                       const SimTime& duration);

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  void stopModelMotion(const SimTime& t) override;

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  Orientation angAcceleration(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // Appended operations.
  virtual Vector3 velocity(const SimTime& t);
  virtual SimTime endTime();

  const PathMotionState& state() const { return _state; }

 private:
  // A place on the path with the direction of travel there.
  struct Place {
    int vertex = 0;
    float offset = 0.0f;
    Vector3 direction;
  };

  bool usablePath() const;
  double elapsed(const SimTime& t) const;
  bool finished(double e) const { return e >= _state.duration; }
  void calcStartMotionState(const Orientation& orientation, int pathDirection);
  float pathDistance() const;
  float distanceMade(double e) const;
  Place placeReached(double e) const;
  // Whether the motion stands at its start place without moving along the path.
  bool parkedAtStart() const;
  void dumpPathDebugData(const SimTime& t) const;

  PathMotionState _state;
  const MotionPath* _path = nullptr;
  // Where a motion without a usable path stands.
  SixDegFreedom _standPose;
};
