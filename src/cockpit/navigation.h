// The cockpit's route computer: the route of the player's flight (the waypoints the mission
// gives its formation, or a default route straight ahead), the current steerpoint, its
// capture when the aircraft flies past it, and the bearing, distance, times, required
// speed, fuel reserve at home and geographic coordinates it publishes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cockpit/cockpit_subsystem.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class Formation;

// One waypoint of the route.
struct NavWaypoint {
  Vector3 position;
  SimTime plannedTime = 0.0;
  std::int32_t kind = 0;
  std::array<char, 16> name{};
};

// Degrees, minutes and seconds of a latitude or longitude.
using GeoTriple = std::array<std::int32_t, 3>;

class NavigationSubsystem final : public CockpitSubsystem {
 public:
  static constexpr float kCaptureHalfWidth = 1854.0f;
  static constexpr float kKind5CaptureDistance = 18540.0f;
  static constexpr float kFarDistance = 1000000.0f;
  // The seconds per metre of the assumed flight home (220 m/s).
  static constexpr double kHomeSecondsPerMetre = 1.0 / 220.0;
  // The geographic origin of the world's (0, 0) and the degrees per metre.
  static constexpr double kOriginLatitude = 47.5;
  static constexpr double kOriginLongitude = 8.25;
  static constexpr double kDegreesPerMetre = 8.989572e-6;

  NavigationSubsystem();
  ~NavigationSubsystem() override;

  void start() override;
  void reset() override;
  std::int32_t update() override;

  // The capture step of the slow update.
  void checkCapture(const Vector3& position);
  void nextSteerpoint();
  void previousSteerpoint();
  // Selects the steerpoint by index; false (nothing changed) outside the route.
  bool setSteerpoint(std::int32_t index);
  Vector3 steerpointPosition() const;
  Vector3 homePosition() const;
  // The fuel question of the triggers: endurance over the time home, x 10; 100 without a
  // route; 1 once it has fallen to 1.1.
  float bingoRatio();

  // The route in use (tests and the publication read it).
  const std::vector<NavWaypoint>& route() const { return _route; }
  void setRoute(std::vector<NavWaypoint> route) { _route = std::move(route); }
  std::int32_t steerpointIndex() const { return _steerpointIndex; }
  bool armed() const { return _armed != 0; }
  bool hasSteerpoint() const { return !_route.empty(); }
  bool bingoLatched() const { return _bingoLatched != 0; }

  static GeoTriple latitude(double y);
  static GeoTriple longitude(double x, double y);
  // The fuel endurance (s) the navigation compares with the time home; the cockpit
  // hands it from the engine gauges.
  void setEndurance(double seconds) { _endurance = seconds; }

 private:
  // The formation's route, or the default one from the aircraft's position; false when
  // neither can be had.
  bool lookUpRoute();
  void steerpointChanged();
  bool ownPosition(Vector3* out) const;

  std::vector<NavWaypoint> _route;
  bool _routeFound = false;
  float _closestDistance = kFarDistance;
  std::int32_t _steerpointIndex = 0;
  std::int32_t _armed = 0;
  std::int32_t _bingoCallArmed = 1;
  std::int32_t _bingoLatched = 0;
  double _endurance = 0.0;
};
