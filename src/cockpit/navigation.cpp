/*
 * Keeps a route and a current steerpoint, steps on as waypoints are passed, and sends the
 * resulting guidance to the cockpit display. start() looks for a route, checkCapture() then takes
 * in positions, and update() publishes. They meet in the subsystem state: capture steps and
 * steerpoint changes set kChanged, and update() works only in that state and leaves kPublished
 * behind. Distances are kept in metres and times in seconds until publication converts some of
 * them.
 */
#include "cockpit/navigation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "autopilot/navigation_links.h"
#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace {

constexpr double kReportDelay = 3.0;
constexpr float kNmPerMetre = 0.0005393743f;
constexpr float kKnotsPerMetreSecond = 1.9427955f;
// Limits the time to go only where it enters the arrival time; the published time to go stays
// uncapped.
constexpr double kMaxArrival = 36000.0;
constexpr double kNoGroundSpeedTime = 1000.0;
constexpr float kBingoCallSpeed = 100.0f;
constexpr std::uint32_t kBettyCategory = 44;
constexpr std::uint32_t kBingoCall = 8;
constexpr std::int32_t kRouteAutopilot = 2;

float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Only the degrees carry a sign. For example, 8.2578125 leaves 15.46875 minutes, whose fraction is
// 28.125 seconds, so the result is 8, 15, 28.
GeoTriple triple(double degrees) {
  // Whole degrees, then the fraction as minutes and the minutes' fraction as seconds.
  const double whole = std::trunc(degrees);
  const double minutes = std::fabs(degrees - whole) * 60.0;
  const double wholeMinutes = std::trunc(minutes);
  return {static_cast<std::int32_t>(whole), static_cast<std::int32_t>(wholeMinutes),
          static_cast<std::int32_t>(std::trunc((minutes - wholeMinutes) * 60.0))};
}

}  // namespace

NavigationSubsystem::NavigationSubsystem() = default;
NavigationSubsystem::~NavigationSubsystem() = default;

GeoTriple NavigationSubsystem::latitude(double y) { return triple(kOriginLatitude - y * kDegreesPerMetre); }

GeoTriple NavigationSubsystem::longitude(double x, double y) {
  const double lat = kOriginLatitude - y * kDegreesPerMetre;
  const double c = std::cos(lat * std::numbers::pi / 180.0);
  return triple(kOriginLongitude + c * x * kDegreesPerMetre);
}

// Leaves *out untouched on failure, so callers must test the result before using the position.
bool NavigationSubsystem::ownPosition(Vector3* out) const {
  MCockpit* cp = cockpit();
  if (!cp) return false;
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  if (own.valid) *out = own.pose.linVec;
  return own.valid;
}

bool NavigationSubsystem::lookUpRoute() {
  MCockpit* cp = cockpit();
  AutopilotNavigation* nav = UpLink<AutopilotNavigation>::get();
  if (cp && cp->owner() && nav) {
    const std::int32_t count = nav->routePointCount(*cp->owner());
    std::vector<NavWaypoint> route;
    for (std::int32_t i = 0; i < count; ++i) {
      RoutePoint p;
      if (!nav->routePoint(*cp->owner(), i, p)) continue;
      NavWaypoint w;
      w.position = p.position;
      w.plannedTime = p.arrival;
      w.kind = p.type;
      route.push_back(w);
    }
    // The reported count decides, not the number of points read, so a route marked as found can
    // still be empty. Later code therefore tests _route itself.
    if (count > 0) {
      _route = std::move(route);
      _routeFound = true;
      return true;
    }
  }
  // No route of the flight's own: one straight ahead (north) from where the aircraft is.
  Vector3 p;
  if (!ownPosition(&p)) return false;
  _route.clear();
  // With the aircraft at (1000, 2000), the points are (1000, 2000), (2854, 20540) and (4708,
  // 39080), at the aircraft's own z.
  const float offsets[3][2] = {{0.0f, 0.0f}, {1854.0f, 18540.0f}, {3708.0f, 37080.0f}};
  const double times[3] = {0.0, 300.0, 300.0};
  for (int i = 0; i < 3; ++i) {
    NavWaypoint w;
    w.position = Vector3(p.x + offsets[i][0], p.y + offsets[i][1], p.z);
    w.plannedTime = times[i];
    w.kind = 1;
    _route.push_back(w);
  }
  _routeFound = true;
  return true;
}

void NavigationSubsystem::start() {
  // Failure is tolerated here: _routeFound stays false and setSteerpoint() tries the lookup again.
  lookUpRoute();
  setState(kStarted);
}

// Re-arms the bingo call and releases the ratio latch, which nothing else here does. The endurance
// is kept, since it is handed in through setEndurance().
void NavigationSubsystem::reset() {
  _route.clear();
  _routeFound = false;
  _closestDistance = kFarDistance;
  _steerpointIndex = 0;
  _armed = 0;
  _bingoCallArmed = 1;
  _bingoLatched = 0;
  setState(kReset);
}

Vector3 NavigationSubsystem::steerpointPosition() const {
  if (_route.empty()) return {};
  // Clamps the index into the route: with three waypoints, index 5 gives the last one and -1 the
  // first.
  const std::size_t i = std::min(static_cast<std::size_t>(std::max(_steerpointIndex, 0)), _route.size() - 1);
  return _route[i].position;
}

Vector3 NavigationSubsystem::homePosition() const { return _route.empty() ? Vector3() : _route.back().position; }

// Capture takes several calls: entering the square around the waypoint arms it, later calls track
// the closest distance, and the first call that gets no closer steps on.
void NavigationSubsystem::checkCapture(const Vector3& o) {
  // Set even without a capture, because bearing, distance and times change as the aircraft moves.
  setState(kChanged);
  // An empty route has no steerpoint to capture.
  if (_route.empty() || _steerpointIndex < 0 || _steerpointIndex >= static_cast<std::int32_t>(_route.size())) return;
  const NavWaypoint& wp = _route[static_cast<std::size_t>(_steerpointIndex)];
  const bool kind5 = wp.kind == 5;
  const bool nearKind5 = kind5 && horizontal(o, wp.position) < kKind5CaptureDistance;
  const bool inside = std::fabs(o.x - wp.position.x) <= kCaptureHalfWidth &&
                      std::fabs(o.y - wp.position.y) <= kCaptureHalfWidth;
  if (!_armed) {
    if (inside) _armed = 1;
    return;
  }
  // Outside the square only a kind 5 waypoint goes on, and only from 18540 m outwards. At 5000 m
  // it waits; at 19000 m it steps on, being farther than the closest distance.
  if (!inside && !(kind5 && !nearKind5)) return;
  const float d = horizontal(o, wp.position);
  if (d < _closestDistance) {
    _closestDistance = d;
    return;
  }
  MCockpit* cp = cockpit();
  const std::int32_t autopilot = cp ? cp->autopilotMode() : 0;
  // Near a kind 5 waypoint only the route autopilot steps on; in other modes the steerpoint holds
  // until the aircraft is far enough away.
  if (nearKind5 && autopilot != kRouteAutopilot) return;
  // The last waypoint is held, since nextSteerpoint() would wrap round to the first.
  if (_steerpointIndex == static_cast<std::int32_t>(_route.size()) - 1) return;
  _armed = 0;
  nextSteerpoint();
  // Runs after nextSteerpoint(), so the report carries the new index.
  if (cp && cp->owner())
    scheduleSimEvent(std::make_unique<FlightControllerWayptReport>(_steerpointIndex, cp->ownerKey()),
                     currentSimTime() + kReportDelay, 0.0);
  _closestDistance = horizontal(o, steerpointPosition());
  setState(kChanged);
}

// The navigation link gets the new index in any autopilot mode, the aircraft's motion input only
// while the route autopilot is flying.
void NavigationSubsystem::steerpointChanged() {
  MCockpit* cp = cockpit();
  if (cp && cp->owner()) {
    if (cp->autopilotMode() == kRouteAutopilot) {
      MotionInput in;
      in.type = MI_AUTOPILOT;
      in.time = currentSimTime();
      in.word1 = kRouteAutopilot;
      in.word2 = _steerpointIndex;
      if (CockpitAircraft* link = UpLink<CockpitAircraft>::get()) link->motionInput(*cp->owner(), in);
    }
    if (AutopilotNavigation* nav = UpLink<AutopilotNavigation>::get()) nav->setWaypointIndex(*cp->owner(), _steerpointIndex);
  }
  _armed = 0;
  _closestDistance = kFarDistance;
  setState(kChanged);
}

void NavigationSubsystem::nextSteerpoint() {
  // Without waypoints there is no steerpoint to step to.
  if (_route.empty()) return;
  _steerpointIndex = _steerpointIndex + 1 >= static_cast<std::int32_t>(_route.size()) ? 0 : _steerpointIndex + 1;
  steerpointChanged();
}

void NavigationSubsystem::previousSteerpoint() {
  if (_route.empty()) return;
  _steerpointIndex = _steerpointIndex - 1 < 0 ? static_cast<std::int32_t>(_route.size()) - 1 : _steerpointIndex - 1;
  steerpointChanged();
}

bool NavigationSubsystem::setSteerpoint(std::int32_t index) {
  if (!_routeFound) lookUpRoute();
  if (_route.empty() || index < 0 || index >= static_cast<std::int32_t>(_route.size())) return false;
  _steerpointIndex = index;
  _armed = 0;
  setState(kChanged);
  return true;
}

// With home 220 km away the flight takes 1000 s: an endurance of 1500 s gives 15. At 1050 s the
// call returns 10.5 and sets the latch, so later calls return 1.
float NavigationSubsystem::bingoRatio() {
  if (_route.empty()) return 100.0f;
  Vector3 o;
  if (!ownPosition(&o)) return 100.0f;
  const double needed = distance(o, homePosition()) * kHomeSecondsPerMetre;
  if (_bingoLatched) return 1.0f;
  // Written as a negation so that zero and NaN both stop before the division.
  if (!(needed > 0.0)) return 0.0f;
  const double r = _endurance / needed;
  if (r <= 1.1) _bingoLatched = 1;
  return static_cast<float>(r * 10.0);
}

std::int32_t NavigationSubsystem::update() {
  if (state() != kChanged) return 0;
  MCockpit* cp = cockpit();
  const SimTime now = currentSimTime();
  // A default OwnFlightState must be invalid: that check is what keeps a null cp from reaching
  // playSound() below.
  const OwnFlightState own = cp ? cp->ownFlight(now) : OwnFlightState{};
  if (!own.valid || _route.empty()) {
    setState(kPublished);
    return 1;
  }
  const Vector3& o = own.pose.linVec;
  const Vector3 s = steerpointPosition();
  const GeoTriple lat = latitude(std::trunc(s.y));
  const GeoTriple lon = longitude(std::trunc(s.x), std::trunc(s.y));
  const float dx = s.x - o.x, dy = s.y - o.y;
  // Radians, zero along +y and positive towards +x.
  const float bearing = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dx, dy);
  const float d = std::hypot(dx, dy);
  const float g = std::hypot(own.velocity.x, own.velocity.y);
  const double timeToGo = g > 0.0f ? d / g : kNoGroundSpeedTime;
  const double spare = std::max(_endurance - distance(o, homePosition()) * kHomeSecondsPerMetre, 0.0);
  // The exact comparison works because max() clamps spare to 0.0. Requiring a positive endurance
  // keeps the call silent before one has been set, and the armed flag limits it to once per reset.
  if (g > kBingoCallSpeed && spare == 0.0 && _bingoCallArmed && _endurance > 0.0) {
    cp->playSound(SoundKey{kBettyCategory, kBingoCall, 0});
    _bingoCallArmed = 0;
  }
  const double eta = static_cast<double>(now) + std::min(timeToGo, kMaxArrival);
  const NavWaypoint& wp = _route[static_cast<std::size_t>(_steerpointIndex)];
  const double left = static_cast<double>(wp.plannedTime) - static_cast<double>(now);
  // With 18540 m to go and 100 s left this is 185.4 m/s, about 360 knots. A planned time already
  // reached gives 0.
  const float required = left > 0.0 ? static_cast<float>(d / left) * kKnotsPerMetreSecond : 0.0f;
  std::vector<RouteWaypoint> display;
  display.reserve(_route.size());
  // The names are pointers into _route and the list itself is local, so a receiver must copy
  // whatever it keeps.
  for (const NavWaypoint& w : _route)
    display.push_back(RouteWaypoint{w.position.x, w.position.y, w.position.z, w.name.data(), w.kind});
  const float steer[3] = {s.x, s.y, s.z};
  const float ownAt[3] = {o.x, o.y, o.z};
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setNavigation(bearing, d * kNmPerMetre, timeToGo / 60.0, spare, steer, lat.data(),
                                         lon.data(), display.data(), static_cast<std::int32_t>(display.size()),
                                         _steerpointIndex, eta, required, ownAt);
  setState(kPublished);
  return 1;
}
