// The motion regimes of the fixed-wing flight model. Each state record names the regime
// that answers its pose queries: how its kinematic channels extrapolate to a query time
// and how the body attitude follows from them. One object of each per aircraft, owned by
// the AircraftMotion; they hold no state of their own and read the owner's read side.
#pragma once

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class AircraftMotion;
struct AircraftState;

class MotionRegime {
 public:
  explicit MotionRegime(AircraftMotion* owner) : _owner(owner) {}
  virtual ~MotionRegime() = default;
  MotionRegime(const MotionRegime&) = delete;
  MotionRegime& operator=(const MotionRegime&) = delete;

  virtual Orientation angLocation(const SimTime& t) = 0;
  // The attitude after dt seconds with this velocity and these angles; speedOut receives
  // the speed |velocity|.
  virtual Orientation attitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                               const AircraftState& state, float& speedOut) = 0;
  virtual Vector3 linLocation(const SimTime& t);
  virtual Vector3 linVelocity(const SimTime& t);
  virtual bool inMotion(const SimTime& t);

 protected:
  const AircraftState& current() const;
  AircraftMotion* _owner;
};

// Free flight and the ground roll.
class FlightRegime final : public MotionRegime {
 public:
  using MotionRegime::MotionRegime;
  Orientation angLocation(const SimTime& t) override;
  Orientation attitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                       const AircraftState& state, float& speedOut) override;
};

// A spin: pitch and roll ramps, the heading profile.
class SpinRegime final : public MotionRegime {
 public:
  using MotionRegime::MotionRegime;
  Orientation angLocation(const SimTime& t) override;
  Orientation attitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                       const AircraftState& state, float& speedOut) override;
};

// The storm beyond the world edge: pitch ramp, bank and heading profiles; the velocity is
// reported at most 200 m/s per axis.
class TornadoRegime final : public MotionRegime {
 public:
  using MotionRegime::MotionRegime;
  Orientation angLocation(const SimTime& t) override;
  Orientation attitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                       const AircraftState& state, float& speedOut) override;
  Vector3 linVelocity(const SimTime& t) override;
};

// Driven by received network state.
class RemoteRegime final : public MotionRegime {
 public:
  using MotionRegime::MotionRegime;
  Orientation angLocation(const SimTime& t) override;
  Orientation attitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                       const AircraftState& state, float& speedOut) override;
};

// A taxi turn on a circular arc about a pivot.
class GroundTurnRegime final : public MotionRegime {
 public:
  using MotionRegime::MotionRegime;
  Orientation angLocation(const SimTime& t) override;
  Orientation attitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                       const AircraftState& state, float& speedOut) override;
  Vector3 linLocation(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  bool inMotion(const SimTime& t) override;
  // Brings the heading ramp of the state being written to t (the update step calls it).
  void advance(const SimTime& t);
};

// Rodrigues rotation of x about the unit axis k by the angle a.
Vector3 rotateAbout(const Vector3& x, const Vector3& k, float a);
