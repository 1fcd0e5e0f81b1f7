/*
 * Computes the fall of a wreck in closed form from one state record, which a full start fills
 * according to the entity kind and a stop replaces with a resting pose. For aircraft and
 * helicopters the start also schedules a periodic event that calls watch. That run starts the
 * smoke, stops the motion and reports the crash on ground contact, or closes the watch once the
 * end time has passed. The event holds a plain pointer to the motion, so it has to be cancelled
 * before the motion goes away.
 */
#include "motion/destruction_motion.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kGravity = 9.806f;
constexpr float kAircraftFall = 4.0f * kGravity;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr SimTime kNever = 1.0e8;
constexpr SimTime kShortDuration = 0.1;
constexpr SimTime kWatchPeriod = 0.5;
constexpr float kGroundContact = 2.0f;
constexpr float kFallReferenceLevel = -10.0f;
constexpr float kNoTerrainThreshold = 0.1f;
constexpr float kMaxHelicopterClimb = 10.0f;
// A pitch margin beyond this would turn the dive past the vertical.
constexpr float kMaxPitchEpsilonDegrees = 90.0f;

// Shared by all destruction motions and re-read at the start of a falling flyer. A fall already
// under way keeps its dive, because the target pitch and the time to reach it are stored in its
// own state.
float pitchEpsilon = 5.0f * kDegreesToRadians;

// Re-reads the pitch margin; an absent, zero or unusable value keeps the one held.
void readPitchEpsilon() {
  const float degrees = getProfileFloat("FlightModel", "pitchEpsilon", 0.0f);
  if (std::isfinite(degrees) && degrees != 0.0f && std::fabs(degrees) < kMaxPitchEpsilonDegrees)
    pitchEpsilon = degrees * kDegreesToRadians;
}

DestructionServices* services() { return UpLink<DestructionServices>::get(); }

CEntity* ownerEntity(const MMotion* unit) { return unit ? unit->owner() : nullptr; }

// Runs the watcher of its motion every 0.5 s; the motion cancels it before it goes.
class StopDestructionMotionEv final : public SimEvent {
 public:
  explicit StopDestructionMotionEv(DestructionMotion* motion) : _motion(motion) {}
  void execute() override {
    if (_motion) _motion->watch(currentSimTime());
  }
  // The copy holds the same plain pointer, so it depends on the lifetime of the motion just as the
  // original does.
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<StopDestructionMotionEv>(_motion); }
  std::string describe() const override { return describeEventClass("DestructionMotion", "StopDestructionMotionEv"); }

 private:
  DestructionMotion* _motion;
};

}  // namespace

float destructionPitchEpsilon() { return pitchEpsilon; }

DestructionMotion::~DestructionMotion() {
  if (_watcherId != 0) cancelSimEvent(_watcherId);
}

// Call it before the start, which derives the end time from the duration. With a = 2, b = 6 and a
// draw of 0.25 the duration is 3 s. Ground vehicles, boats and humans keep this value, while the
// branch for other objects replaces it with 0.1 s and an aircraft's start sets its own.
void DestructionMotion::setMotionParams(double a, double b) { _state.duration = a + random01() * (b - a); }

void DestructionMotion::startModelMotion(const SimTime& t) {
  _state.startTime = t;
  onStarted();
}

void DestructionMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startModelMotion(t, pose.linVec, pose.angVec, velocity);
  if (DestructionServices* s = services()) s->queueExplosion(pose);
}

void DestructionMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                         const Vector3& velocity) {
  DestructionMotionState& s = _state;
  s.startTime = t;
  s.startLocation = location;
  s.startOrientation = orientation;
  s.pitchRate = 0.0f;
  // Not a pure sign: a draw of 0.75 gives 0.5, so the value also scales the spin and pitch rates
  // wherever location multiplies by it.
  s.spinSign = (random01() - 0.5f) * 2.0f;
  const bool flyer = _entityKind == EK_AIRCRAFT || _entityKind == EK_HELICOPTER;

  switch (_entityKind) {
    case EK_GROUND:
    case EK_BOAT:
    case EK_HUMAN:
      s.startVelocity = zeroVector();
      s.spinRate = 0.0f;
      break;
    case EK_AIRCRAFT:
    case EK_HELICOPTER: {
      s.spinRate = random01() * kPi;
      s.startVelocity = velocity;
      // The vertical speed enters the fall time below, so limiting it to 10 m/s either way also
      // limits how far the climb or dive at the moment of destruction stretches or shortens the
      // fall.
      if (_entityKind == EK_HELICOPTER)
        s.startVelocity.z = std::clamp(s.startVelocity.z, -kMaxHelicopterClimb, kMaxHelicopterClimb);
      const float speed = s.startVelocity.length();
      const bool water = _entityKind == EK_HELICOPTER && terrainHeightAt(location) < kNoTerrainThreshold;
      const float drop = location.z - kFallReferenceLevel;
      // At rest exactly on the reference level there is nothing to fall through, so the motion
      // only lasts the short duration without any rotation.
      if (speed == 0.0f && !water && drop == 0.0f) {
        s.pitchRate = 0.0f;
        s.spinRate = 0.0f;
        s.duration = kShortDuration;
        s.startVelocity = velocity;
        break;
      }
      if (drop > 0.0f || water) {
        if (_entityKind == EK_AIRCRAFT) {
          s.duration = kNever;  // only the ground ends the fall
        } else {
          const double vz = s.startVelocity.z;
          // Positive root of drop + vz * t - g * t * t / 2 = 0, the time to reach the reference
          // level of -10 m. From z = 90 with no vertical speed the drop is 100, d is 1961.2 and
          // the fall lasts about 4.5 s.
          const double d = vz * vz + 2.0 * kGravity * drop;
          if (d > 0.0) s.duration = (vz + std::sqrt(d)) / kGravity;
          // Written as a negated comparison so that a NaN is replaced too. The duration must be
          // positive here, because the helicopter's pitch rate is divided by it further down.
          if (!(s.duration > 0.0)) s.duration = kShortDuration;
        }
      } else {
        s.duration = kShortDuration;
      }
      readPitchEpsilon();
      const int turns = static_cast<int>(3.0f * random01());
      const float p0 = orientation.pitch.value();
      if (_entityKind == EK_AIRCRAFT) {
        s.spinRate = kPi;
        // For a nose between the dive target and straight up the sign is forced to -1, so the
        // pitch falls at the full 18 degrees per second. With the 5 degree margin a start at +5
        // degrees has 90 degrees to go to -85, which makes pitchTime 5 s.
        if (p0 > -kHalfPi + pitchEpsilon && p0 < kHalfPi) s.spinSign = -1.0f;
        s.pitchRate = kPi / 10.0f;
        if (s.spinSign > 0.0f) {
          s.targetPitch = Angle(-kHalfPi - pitchEpsilon);
          s.pitchTime = (-kHalfPi - pitchEpsilon - p0) / s.pitchRate;
        } else if (s.spinSign < 0.0f) {
          s.targetPitch = Angle(-kHalfPi + pitchEpsilon);
          s.pitchTime = (p0 - (-kHalfPi + pitchEpsilon)) / s.pitchRate;
        }
      } else {
        s.pitchRate = static_cast<float>((static_cast<float>(turns) * kTwoPi - s.spinSign * p0) / s.duration);
      }
      break;
    }
    default:
      s.pitchRate = 0.0f;
      s.spinRate = 0.0f;
      s.duration = kShortDuration;
      s.startVelocity = velocity;
      break;
  }

  s.endTime = s.startTime + s.duration;
  // The end time must be set before this call, because location asks inMotion, which compares
  // against it. The qualified name keeps the evaluation on this class's law even if a derived
  // class overrides location.
  s.finalPose = DestructionMotion::location(s.endTime);
  if (flyer) {
    // A restart drops the earlier watcher first; otherwise two events would run on this motion and
    // only the newer id would be remembered for cancelling.
    if (_watcherId != 0) cancelSimEvent(_watcherId);
    _smokeStarted = 0;
    _watcherId = scheduleSimEvent(std::make_unique<StopDestructionMotionEv>(this), currentSimTime(), kWatchPeriod);
  }
  notifyChanged();
  onStarted();
}

// Only notes the time. The queries do not look at freezeTime, so the pause takes effect on the
// record when resumeMotion shifts it.
void DestructionMotion::freezeMotion(const SimTime& t) {
  _state.freezeTime = t;
  notifyChanged();
}

void DestructionMotion::resumeMotion(const SimTime& t) {
  // Start and end move by the length of the pause, which keeps the elapsed time. A fall from 10 to
  // 14 frozen at 12 and resumed at 15 becomes 13 to 17, so at 15 it is again 2 s old.
  const SimTime frozen = t - _state.freezeTime;
  _state.startTime += frozen;
  _state.endTime += frozen;
  notifyChanged();
}

void DestructionMotion::stopModelMotion(const SimTime& t) {
  DestructionMotionState& s = _state;
  // The pose has to be taken from the running law before the record is overwritten below.
  s.finalPose = location(t);
  if (_entityKind == EK_GROUND || _entityKind == EK_AIRCRAFT || _entityKind == EK_HELICOPTER) {
    float height = kNoTerrainHeight;
    const Orientation laid = attitudeFromTerrain(s.finalPose.linVec, s.finalPose.angVec.yaw.value(), height);
    // Without terrain under the wreck, as over water, the pose from the fall is kept instead of
    // being laid on a surface.
    if (height > kNoTerrainThreshold) {
      s.finalPose.angVec = laid;
      s.finalPose.linVec.z = height;
    }
  }
  // The start is set back by the short duration so that the end falls on t itself and the motion
  // counts as finished from the stop on.
  s.startTime = t - kShortDuration;
  s.duration = kShortDuration;
  s.endTime = s.startTime + kShortDuration;
  s.startVelocity = zeroVector();
  s.startLocation = s.finalPose.linVec;
  s.startOrientation = s.finalPose.angVec;
  s.spinSign = 0.0f;
  s.spinRate = 0.0f;
  s.pitchRate = 0.0f;
  notifyChanged();
  onStopped();
}

double DestructionMotion::elapsed(const SimTime& t) const {
  // Held within the duration: the laws stop where the motion ends (a wreck over the sea
  // settles at its end depth instead of sinking on).
  return std::clamp(t - _state.startTime, 0.0, std::max(_state.duration, 0.0));
}

Vector3 DestructionMotion::fallAcceleration() const {
  switch (_entityKind) {
    case EK_AIRCRAFT: return Vector3{0.0f, 0.0f, -kAircraftFall};
    case EK_BOAT: return zeroVector();
    default: return Vector3{0.0f, 0.0f, -kGravity};
  }
}

SixDegFreedom DestructionMotion::location(const SimTime& t) {
  const DestructionMotionState& s = _state;
  const float dt = static_cast<float>(elapsed(t));
  const Vector3 v = s.startVelocity + fallAcceleration().scaled(dt);
  // Mean of start and current velocity times dt, which equals v0 * dt + a * dt * dt / 2 for a
  // constant acceleration. An aircraft without vertical speed has -78.4 m/s after 2 s and has
  // dropped 78.4 m.
  Vector3 position = s.startLocation + (s.startVelocity + v).scaled(dt / 2.0f);

  Orientation orientation = s.startOrientation;
  if ((_entityKind == EK_AIRCRAFT || _entityKind == EK_HELICOPTER) && inMotion(t)) {
    const float p0 = s.startOrientation.pitch.value();
    const float r0 = s.startOrientation.roll.value();
    const float y0 = s.startOrientation.yaw.value();
    if (_entityKind == EK_AIRCRAFT) {
      // Past pitchTime the target is returned as stored, so the dive stops turning there while the
      // roll goes on.
      const float pitch = dt < s.pitchTime ? p0 + s.spinSign * s.pitchRate * dt : s.targetPitch.value();
      orientation = Orientation(Angle(pitch), Angle(r0 + s.spinSign * s.spinRate * dt), Angle(y0));
    } else {
      // Fades the initial roll out linearly over the fall: a roll of 0.6 is down to 0.3 at half
      // the duration and gone at its end. The check avoids dividing by a zero duration.
      const float rollShare = s.duration > 0.0 ? static_cast<float>(dt / s.duration) : 1.0f;
      orientation = Orientation(Angle(p0 + s.spinSign * s.pitchRate * dt), Angle(r0 - r0 * rollShare),
                                Angle(y0 + s.spinSign * s.spinRate * dt));
    }
  }

  const float ground = terrainHeightAt(position);
  // Lifts a position that has passed below the terrain back onto it. The watcher relies on this: a
  // wreck that went through the ground between two runs shows a height of zero and still counts as
  // contact.
  if (ground > kNoTerrainThreshold && position.z < ground) position.z = ground;
  return SixDegFreedom{position, orientation};
}

Vector3 DestructionMotion::linVelocity(const SimTime& t) {
  const double dt = t - _state.startTime;
  if (!(dt < _state.duration)) return zeroVector();
  return _state.startVelocity + fallAcceleration().scaled(static_cast<float>(std::max(dt, 0.0)));
}

float DestructionMotion::absVelocity(const SimTime& t) { return linVelocity(t).length(); }

Orientation DestructionMotion::angVelocity(const SimTime&) { return zeroOrientation(); }

Vector3 DestructionMotion::linAcceleration(const SimTime& t) {
  return t - _state.startTime < _state.duration ? fallAcceleration() : zeroVector();
}

Orientation DestructionMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }

int DestructionMotion::inMotion(const SimTime& t) { return t < _state.endTime ? 1 : 0; }

void DestructionMotion::animateSubpart(const SimTime&, std::int32_t id, std::int32_t* shown, Vector3*,
                                       Orientation*) {
  const bool crewPart = (id >= 15 && id <= 18) || id == 39;
  if (crewPart && shown) *shown = 0;
}

SimTime DestructionMotion::lastTimeToUse() { return _state.endTime; }

SimTime DestructionMotion::timeLeftToUse(const SimTime& t) { return _state.endTime - t; }

SimTime DestructionMotion::timeToPass(const SimTime& t, float distance) {
  const float speed = absVelocity(t);
  // Uses the speed at t alone, without the fall acceleration, and answers kNever at rest to avoid
  // a division by zero.
  return speed == 0.0f ? kNever : distance / speed;
}

void DestructionMotion::watch(const SimTime& now) {
  // The end time is tested before the height, so a fall that has run out closes without a crash
  // explosion.
  if (!inMotion(now)) {
    finishWatch();
    return;
  }
  const SixDegFreedom pose = location(now);
  const float above = pose.linVec.z - terrainHeightAt(pose.linVec);
  CEntity* entity = ownerEntity(_owner);
  DestructionServices* s = services();
  if (above <= kGroundContact) {
    stopModelMotion(now);
    // The watch ends before the world is told: the crash and the status change may switch
    // the entity's motion, and nothing of this motion is touched after that.
    if (_watcherId == 0) return;
    cancelSimEvent(_watcherId);
    if (entity && s) {
      s->removeSmokeTrails(*entity);
      // Receives the pose computed before the stop, with the attitude of the fall, not the one
      // laid on the terrain.
      s->crashExplosion(*entity, pose);
      s->markKilled(*entity);
    }
    return;
  }
  if (_smokeStarted == 0) {
    if (entity && s) s->addSmokeTrail(*entity, kSmokeKind);
    // Set even when no entity or service was there to take the trail, so smoke is attempted once
    // per start.
    _smokeStarted = 1;
  }
}

void DestructionMotion::finishWatch() {
  if (_watcherId == 0) return;
  // Cancelled before markKilled for the same reason as in watch: the status change may switch the
  // entity's motion.
  cancelSimEvent(_watcherId);
  CEntity* entity = ownerEntity(_owner);
  if (DestructionServices* s = services(); s && entity) s->markKilled(*entity);
}
