// Rolling on the ground: friction and wheel brakes, nose-wheel steering with the roll
// stick, no lift at taxi speeds, belly sliding, and a nose that settles level with a
// jitter on rough ground.
#include "flight/ground_handling.h"

#include <algorithm>
#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/aircraft_parameters.h"
#include "flight/player_options.h"
#include "kernel/settings.h"

namespace {

constexpr float kFullFlaps = 0.29275f;
constexpr float kDegree = kPiF / 180.0f;
// A setting outside its range keeps the default.
float taxiValue(const char* key, float defaultValue, float lo, float hi) {
  const float v = getProfileFloat("TAXI", key, defaultValue);
  return std::isfinite(v) && v >= lo && v <= hi ? v : defaultValue;
}

}  // namespace

const TaxiSettings& taxiSettings() {
  static const TaxiSettings settings{taxiValue("PitchRate", 1.0f, 0.0f, 100.0f), taxiValue("fric1", 0.25f, 0.0f, 20.0f)};
  return settings;
}

AeroResults AircraftParameters::groundForces(const AeroInputs& in) const {
  const bool autopilotFlown = in.autopilotCommand != 0;
  // The autopilot taxis with the plain throttle law, a pilot with the detents.
  float dynamic = 0.0f;
  AeroResults out = engineAndLoad(in, autopilotFlown, 0, dynamic);
  out.buffet = 0;
  float normal = 0.5f * out.normalForce;
  normal += std::fabs(normal) * _flapsLiftCoef * in.configuration.flaps / kFullFlaps;

  const bool gearDown = in.configuration.gearDown != 0;
  // Only a player who asked for it may slide on the belly without being stopped.
  const bool bellyStopped = !gearDown && !autopilotFlown && !in.spared;
  const bool noLift = (in.speed <= kTaxiReferenceSpeed && in.pitchDemand <= 0.5f) ||
                      (bellyStopped && !networkedGame() && playerOption(PlayerOption::kBellyLanding) == 0);
  if (noLift) {
    normal = 0.0f;
    out.aoaForce = 0.0f;
    out.stall = 0;
  }
  out.normalForce = normal;

  float friction = (autopilotFlown ? 4.0f : 1.0f) * static_cast<float>(in.configuration.speedBrake) * _wheelsBrakeDrag +
                   taxiSettings().friction;
  if (bellyStopped) friction = 20.0f;

  const float weight = out.mass * kGravity;
  const float loadFactor = weight > 0.0f ? normal / weight : 0.0f;
  float drag = dragForce(loadFactor, dynamic, 0.0f, in.configuration, in.storesDrag, autopilotFlown, out.mass) +
               0.5f * friction * (weight - normal);
  if (drag <= 0.0f) drag = 0.0f;
  if (in.speed > 1.0f) drag *= 0.8f;
  out.drag = drag;
  if (out.thrust < 0.0f) out.thrust = 0.0f;

  float wheel = in.rollDemand * in.speed * kMaxNoseWheelAngle / kTaxiReferenceSpeed;
  wheel = std::clamp(wheel, -kMaxNoseWheelAngle, kMaxNoseWheelAngle);
  if (!gearDown || std::fabs(wheel) < 0.0001f) wheel = 0.0f;
  out.side = wheel;
  out.rollCommand = 0.0f;
  return out;
}

Vector3 groundAcceleration(float thrust, float lift, float drag, float mass, float noseWheel, float speed,
                           Vector3* bodyAcceleration, const RotationMatrix& matrix) {
  constexpr float g = AircraftParameters::kGravity;
  double radius = 5.0;
  if (noseWheel != 0.0f) radius = speed / (g * std::tan(noseWheel));
  if (std::fabs(radius) < 2.0) radius = radius > 0.0 ? 2.0 : (radius < 0.0 ? -2.0 : 0.0);
  double side = 0.0;
  if (speed > 2.0f && noseWheel != 0.0f && radius != 0.0) side = speed * speed * mass / radius;
  // The tyres hold less of the turn as the speed rises (none left at 250 knots).
  if (speed >= 25.7361107f) side *= std::fabs(0.1 - speed * 0.000777118199);
  const double vertical = (std::fabs(side) > 0.1 * lift && speed > 20.5888901f) ? 4.0 * lift : lift;
  double forward = thrust - drag - 0.0625 * std::fabs(side);
  // A standing aircraft does not roll backwards.
  if (speed < 0.01f && thrust < drag) forward = 0.0;

  Vector3 world;
  matrix.transformBack(Vector3(static_cast<float>(side), static_cast<float>(forward), static_cast<float>(vertical)),
                       world);
  const float up = std::max(0.0f, world.z - g * mass);
  const Vector3 acceleration(world.x / mass, world.y / mass, up / mass);
  if (bodyAcceleration) matrix.transform(acceleration, *bodyAcceleration);
  return acceleration;
}

Orientation AircraftMotion::groundAttitude(float dt, const Vector3& v, float, float, float,
                                           const AircraftState& state) {
  const float a = std::min(std::fabs(v.y), 100.0f);
  float pitchTarget = 0.0f;
  float rollTarget = 0.0f;
  const std::int32_t surface = writeState()._surfaceType;
  if (surface == 1 || surface == 2) {
    // A 15-bit draw mapped onto -1 .. 1, a new one for each axis at every call.
    auto draw = [this] {
      _jitterSeed = _jitterSeed * 1103515245u + 12345u;
      return static_cast<float>((_jitterSeed >> 16) & 0x7fffu) * 6.10370189e-05f - 1.0f;
    };
    pitchTarget = draw() * a * 2.0f * kDegree / kTaxiReferenceSpeed;
    rollTarget = draw() * a * 4.0f * kDegree / kTaxiReferenceSpeed;
  }
  const float p = state._orientation.pitch.value();
  const float r = state._orientation.roll.value();
  const float k = p < pitchTarget ? taxiSettings().pitchRate : 1.0f;
  const float pitch = p - (p - pitchTarget) * dt * k;
  const float roll = r - (r - rollTarget) * dt;

  const float vx = std::fabs(v.x) < 0.001f ? 0.0f : v.x;
  const float vy = std::fabs(v.y) < 0.001f ? 0.0f : v.y;
  const float heading = (vx == 0.0f && vy == 0.0f) ? 0.0f : static_cast<float>(std::atan2(vx, vy));
  float yaw = heading;
  const float held = state._orientation.yaw.value();
  // Rolling backwards, or barely rolling, keeps the heading.
  if (v.length() < 1.0f || std::fabs(angleDifference(held, heading)) > 170.0f * kDegree) yaw = held;
  return Orientation(Angle(pitch).value(), Angle(roll).value(), Angle(yaw).value());
}
