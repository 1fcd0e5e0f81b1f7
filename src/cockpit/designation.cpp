/*
 * Turns the current target, the weapon's envelope and the panel cursor into a circle size, a lead
 * point and a ready flag, and publishes them for the cockpit display. The base class does the
 * geometry through the virtual target() and hasSensorTarget(), so a handler redirects the aim by
 * overriding them. The seeker adds its own search around the cursor, and a timed tick that glides
 * its drawn cursor and switches its tones. Its range, cone and lock are static, so all seeker
 * handlers share them, and target() can start a search and change the candidate, so it is no plain
 * getter.
 */
#include "cockpit/designation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cockpit/mcockpit.h"
#include "cockpit/sensor_base.h"
#include "kernel/sim_unit.h"
#include "platform/kov_assert.h"

namespace {

constexpr float kNauticalMile = 1854.0f;
constexpr float kDegree = 3.14159265f / 180.0f;
// Cone tests compare a dot product of unit vectors with a cosine, so a larger value means closer
// to the axis: 6 degrees gives about 0.9945.
const float kCos6 = std::cos(6.0f * kDegree);
// The search sphere: 15 nautical miles, centred 7.5 ahead of the nose.
constexpr float kSearchRadius = 27810.0f;
// With this offset the sphere reaches 41715 m ahead of the aircraft but only 13905 m behind it.
constexpr float kSearchAhead = 13905.0f;
// The seeker's tones.
constexpr std::uint32_t kSearchToneCategory = 37;
constexpr std::uint32_t kLockToneCategory = 38;
constexpr std::int32_t kRearAspectModel = 580;
// 60 degrees in radians, applied to either side of the relative bearing.
constexpr float kRearAspectLimit = 1.0471975f;

// Stays squared to spare a root, so the radii compared with it must be squares too: 3600 stands
// for 60 pixels, 57600 for 240.
float squaredPixels(const ScreenPoint& a, const ScreenPoint& b) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
  return dx * dx + dy * dy;
}

bool aircraftType(std::int32_t type) { return type == 1 || type == 2 || type == 3 || type == 28; }

bool finiteEnvelope(const WeaponEnvelope& e) {
  return std::isfinite(e[0]) && std::isfinite(e[1]) && std::isfinite(e[2]);
}

}  // namespace

// The seeker's starting values equal those of seeker class 4 and hold until a class from 1 to 4 is
// applied.
std::array<float, 2> DesignationHandler::_smoothed{};
IntervalTimer DesignationHandler::_smoothTimer{0.01f};
float SeekerHandler::_range = 15.0f * kNauticalMile;
float SeekerHandler::_cone = std::cos(70.0f * kDegree);
bool SeekerHandler::_lock = false;

ScreenPoint DesignationHandler::cursor() {
  MCockpit* cp = cockpit();
  return cp ? cp->panelCursor() : ScreenPoint{};
}

void DesignationHandler::start() {
  restart();
  setState(kStarted);
}

// Puts the smoothing back on the present cursor, so the next smoothed point does not drag in from
// an old position, and forgets the candidate.
void DesignationHandler::restart() {
  const ScreenPoint c = cursor();
  _smoothed = {static_cast<float>(c.x), static_cast<float>(c.y)};
  _candidate = nullptr;
}

CEntity* DesignationHandler::target() { return nullptr; }

bool DesignationHandler::hasSensorTarget() {
  MCockpit* cp = cockpit();
  return cp && cp->sensors().hasTarget();
}

// Writes outTarget before any test, so the caller gets the target even when the result is false. A
// target without a known position counts as not near.
bool DesignationHandler::cursorNearTarget(CEntity** outTarget) {
  CEntity* t = target();
  if (outTarget) *outTarget = t;
  MCockpit* cp = cockpit();
  if (!t || !cp) return false;
  Vector3 at;
  if (!cp->entityPosition(*t, &at)) return false;
  ScreenPoint screen;
  projectClamped(at, &screen);
  const float d2 = squaredPixels(screen, cursor());
  return d2 <= (hasSensorTarget() ? outerRadius2() : innerRadius2());
}

bool DesignationHandler::cursorOnTarget(const ScreenPoint& point, float size, float* factor) {
  // Without a sensor target the point and size are ignored and factor stays untouched, so callers
  // must set it beforehand, as ready() does.
  if (!hasSensorTarget()) return cursorNearTarget(nullptr);
  MCockpit* cp = cockpit();
  // The full size 5 gives a radius of 60 pixels, the smallest size 1.67 one of 20.
  const float r2 = (size * 12.0f) * (size * 12.0f);
  const float d2 = squaredPixels(point, cursor());
  const bool on = cp && cp->viewMode() == 5 ? 2.0f * r2 >= d2 : d2 <= r2;
  // The miss branch has d2 above r2, so the division cannot be by zero and the factor is below 1:
  // a cursor 120 pixels off a 60 pixel circle gives 0.5.
  if (factor) *factor = on ? 1.0f : std::sqrt(r2) / std::sqrt(d2);
  return on;
}

// Shrinks the circle linearly from c at minimum range towards zero at maximum range, but never
// below a third of c. With c = 5 and a band of 2000 to 10000 m, a range of 6000 m gives 2.5, while
// 8000 m would give 1.25 and is raised to 1.67.
float DesignationHandler::sizeFor(const WeaponEnvelope& envelope, float range, float c, bool* usable) {
  const float maximum = envelope[0], minimum = envelope[2];
  const float floor = c * 0.33333334f;
  // No envelope, or one whose band is empty: nothing to scale the circle by.
  const bool band = finiteEnvelope(envelope) && maximum > minimum;
  if (usable) *usable = band;
  if (!band || range <= minimum || range >= maximum) return floor;
  return std::max(c * (1.0f - (range - minimum) / (maximum - minimum)), floor);
}

float DesignationHandler::designationSize(WeaponEnvelope* envelope, float* range, bool* usable) {
  MCockpit* cp = cockpit();
  CEntity* t = target();
  // Cleared first because the early return below never reaches sizeFor(), which sets it otherwise.
  if (usable) *usable = false;
  if (!cp || !t || !hasSensorTarget()) {
    _size = kCircleScale;
    return _size;
  }
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  Vector3 at;
  WeaponEnvelope e{};
  const bool known = cp->weaponEnvelope(t, &e);
  // An unknown own or target position yields range 0, and an unknown envelope is passed on as
  // zeros, which sizeFor() reports as unusable.
  const float r = own.valid && cp->entityPosition(*t, &at) ? distance(at, own.pose.linVec) : 0.0f;
  if (envelope) *envelope = known ? e : WeaponEnvelope{};
  if (range) *range = r;
  _size = sizeFor(known ? e : WeaponEnvelope{}, r, kCircleScale, usable);
  return _size;
}

ScreenPoint DesignationHandler::leadPoint() {
  MCockpit* cp = cockpit();
  CEntity* t = target();
  if (!cp || !t || !hasSensorTarget()) return cursor();
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  Vector3 at;
  if (!own.valid || !cp->entityPosition(*t, &at)) return cursor();
  // The root is 0.0005, so the flight time is taken as the distance over 2000 m/s: a target 10 km
  // away is led by 5 s of its own velocity.
  const float lead = distance(at, own.pose.linVec) * std::sqrt(2.5e-7f);
  ScreenPoint out;
  projectClamped(at + cp->entityVelocity(*t).scaled(lead), &out);
  return out;
}

ScreenPoint DesignationHandler::smoothCursor(const ScreenPoint& point) {
  if (!_smoothTimer.due(currentSimTime())) return point;
  // Each due tick keeps 70 percent of the old value. The sum stays in floats, since rounding it to
  // whole pixels would stop slow movements.
  _smoothed[0] = 0.3f * static_cast<float>(point.x) + 0.7f * _smoothed[0];
  _smoothed[1] = 0.3f * static_cast<float>(point.y) + 0.7f * _smoothed[1];
  return ScreenPoint{static_cast<std::int32_t>(_smoothed[0]), static_cast<std::int32_t>(_smoothed[1])};
}

// Needs all of these: the cursor on the lead point, a usable envelope, the range inside it with
// both ends included, and a round on the current station. The factor reports the cursor alone and
// is written even when the range rules the shot out.
bool DesignationHandler::ready(float* factor) {
  MCockpit* cp = cockpit();
  if (factor) *factor = 1.0f;
  WeaponEnvelope e{};
  float r = 0.0f;
  bool usable = false;
  const float s = designationSize(&e, &r, &usable);
  const bool on = cursorOnTarget(leadPoint(), s, factor);
  if (!usable || r > e[0] || r < e[2]) return false;
  return on && cp && cp->sms().currentStationCount() != 0;
}

CEntity* DesignationHandler::launchSolution(float* quality) {
  KOV_ASSERT(quality != nullptr);
  CEntity* t = nullptr;
  if (!cursorNearTarget(&t) || !t) return nullptr;
  float factor = 1.0f;
  // Called for its factor only. A target near the cursor is returned even when the weapon is not
  // ready, just with a lower quality; through the seeker's override that is 0.8 with lock and 0.08
  // without.
  ready(&factor);
  *quality = std::isfinite(factor) ? factor * 0.8f : 0.0f;
  return t;
}

// Requires the air band as well as a target, so whatever the sensors hold in another band is not
// aimed at here.
CEntity* LeadPointHandler::target() {
  MCockpit* cp = cockpit();
  return cp && cp->sensors().inAirBand() && cp->sensors().hasTarget() ? cp->sensorTarget() : nullptr;
}

std::int32_t LeadPointHandler::update() {
  targetMarkerStep();
  MCockpit* cp = cockpit();
  if (!cp) return 0;
  bool usable = false;
  const float s = designationSize(&_envelope, &_rangeToTarget, &usable);
  const ScreenPoint p = leadPoint();
  bool ok = cursorOnTarget(p, s, nullptr);
  if (cp->sms().currentStationCount() == 0 || !cp->sensors().inAirBand() || !usable ||
      _rangeToTarget < _envelope[2] || _rangeToTarget > _envelope[0])
    ok = false;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setDesignationPoint(s, p.x, p.y, ok ? 1 : 0);
  setState(kPublished);
  return 1;
}

CEntity* GroundTargetHandler::target() {
  MCockpit* cp = cockpit();
  return cp ? cp->radar().target() : nullptr;
}

// Makes the base class's tests ask the radar's track instead of the sensor suite.
bool GroundTargetHandler::hasSensorTarget() {
  MCockpit* cp = cockpit();
  return cp && cp->radar().hasTrack();
}

std::int32_t GroundTargetHandler::update() {
  targetMarkerStep();
  MCockpit* cp = cockpit();
  // With no round left nothing new is published, and the display data keeps its last designation.
  if (!cp || cp->sms().currentStationCount() == 0) return 1;
  CEntity* t = target();
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  ScreenPoint screen = cursor();
  std::int32_t inRange = 0;
  Vector3 at;
  if (t && own.valid && cp->entityPosition(*t, &at)) {
    WeaponEnvelope e{};
    // Only the maximum range is checked; the minimum plays no part in this flag.
    inRange = cp->weaponEnvelope(t, &e) && finiteEnvelope(e) && distance(at, own.pose.linVec) < e[0] ? 1 : 0;
    projectClamped(at, &screen);
  }
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setGroundDesignation(screen.x, screen.y, 0.0f, screen.x, screen.y, 0, inRange);
  setState(kPublished);
  return 1;
}

SeekerHandler::~SeekerHandler() { stopTones(); }

// Writes the shared range and cone, so the class applied last holds for every seeker handler.
void SeekerHandler::applySeekerClass(int seekerClass) {
  switch (seekerClass) {
    case 1:
      _range = 6.0f * kNauticalMile, _cone = std::cos(15.0f * kDegree);
      break;
    case 2:
      _range = 8.0f * kNauticalMile, _cone = std::cos(21.0f * kDegree);
      break;
    case 3:
      _range = 10.0f * kNauticalMile, _cone = std::cos(35.0f * kDegree);
      break;
    case 4:
      _range = 15.0f * kNauticalMile, _cone = std::cos(70.0f * kDegree);
      break;
    default:
      break;
  }
}

// More than a getter: it first brings range and cone in line with the selected weapon. The
// returned square stands for 2400 pixels.
float SeekerHandler::outerRadius2() {
  MCockpit* cp = cockpit();
  if (cp) applySeekerClass(cp->selectedSeekerClass());
  return kOuterRadius2 * 100.0f;
}

// A zero handle means that no tone plays. Clearing both afterwards keeps a second call, such as
// stop() followed by the destructor, from stopping the same sound twice.
void SeekerHandler::stopTones() {
  MCockpit* cp = cockpit();
  if (cp && _searchTone) cp->stopSound(_searchTone);
  if (cp && _lockTone) cp->stopSound(_lockTone);
  _searchTone = _lockTone = 0;
}

void SeekerHandler::stop() {
  stopTones();
  setState(kStopped);
}

void SeekerHandler::restart() {
  DesignationHandler::restart();
  _cursor = cursor();
  _glideBack = {static_cast<float>(_cursor.x), static_cast<float>(_cursor.y)};
  _lastTargetScreen = _cursor;
  MCockpit* cp = cockpit();
  // The handle test keeps a repeated restart from layering a second search tone over the first.
  if (cp && cp->isPlayerAircraft() && !_searchTone && cp->sms().currentStationCount() != 0)
    _searchTone = cp->playSound(SoundKey{kSearchToneCategory, 0, 0});
}

// The one place that writes _lock. It stops one tone before starting the other, and the handle
// test makes a repeated call with the same state harmless. Aircraft other than the player's return
// before the lock is touched.
void SeekerHandler::toneStep(bool lock) {
  MCockpit* cp = cockpit();
  if (!cp || !cp->isPlayerAircraft()) return;
  if (cp->sms().currentStationCount() == 0) {
    stopTones();
    _lock = false;
    return;
  }
  _lock = lock;
  std::uint32_t& stopped = lock ? _searchTone : _lockTone;
  std::uint32_t& playing = lock ? _lockTone : _searchTone;
  if (stopped) cp->stopSound(stopped);
  stopped = 0;
  if (!playing) playing = cp->playSound(SoundKey{lock ? kLockToneCategory : kSearchToneCategory, 0, 0});
}

bool SeekerHandler::seesTarget(CEntity* e) {
  MCockpit* cp = cockpit();
  if (!e || !cp) return false;
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  Vector3 at;
  if (!own.valid || !cp->entityPosition(*e, &at)) return false;
  const Vector3 nose = ImpactPredictor::noseDirection(own.pose.angVec);
  const bool suiteTarget = cp->sensors().hasTarget();
  SixDegFreedom camera;
  const int view = cp->viewMode();
  // In these views without a sensor target the camera does the aiming: its axis must lie inside
  // the seeker cone about the nose, and the target within 6 degrees of that axis. If no camera
  // pose is available, the nose test below decides.
  if (!suiteTarget && (view == 22 || view == 18) && cp->cameraPose(&camera)) {
    const Vector3 look = ImpactPredictor::noseDirection(camera.angVec);
    return nose.dot(look) >= _cone && (at - camera.linVec).normalized().dot(look) >= kCos6;
  }
  // The full cone is open only to an air target the sensors already hold; otherwise the target
  // must be within 6 degrees of the nose.
  const float threshold = cp->sensors().inAirBand() && suiteTarget ? _cone : kCos6;
  return nose.dot((at - own.pose.linVec).normalized()) >= threshold;
}

// Runs the cheap range and bearing checks before the view test.
bool SeekerHandler::candidateTest(CEntity* e) {
  MCockpit* cp = cockpit();
  if (!e || !cp) return false;
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  Vector3 at;
  if (!own.valid || !cp->entityPosition(*e, &at)) return false;
  const float d2 = distanceSquared(at, own.pose.linVec);
  if (cp->sms().currentWeaponModel() == kRearAspectModel &&
      std::fabs(cp->relativeBearing(e, nullptr)) > kRearAspectLimit)
    return false;
  if (d2 > _range * _range) return false;
  // Beyond half the range only a lit afterburner shows.
  if (d2 > 0.25f * _range * _range) {
    SensorWorld* world = sensorWorld();
    MCockpit* other = world ? world->cockpit(*e) : nullptr;
    // An entity without a cockpit has no afterburner to read, so it is refused beyond half range.
    // At 27810 m of range that begins at 13905 m.
    if (!other || other->engineGauges().afterburnerStage() <= 0) return false;
  }
  return seesTarget(e);
}

bool SeekerHandler::ready(float* factor) {
  if (factor) *factor = _lock ? 1.0f : 0.1f;
  return _lock;
}

// A held candidate is tested again on each call and dropped once it fails. A sensor target takes
// precedence over it. With neither, a new search runs only when its 0.5 s timer is due, and calls
// in between return null.
CEntity* SeekerHandler::target() {
  MCockpit* cp = cockpit();
  if (!cp) return nullptr;
  if (_candidate && !cp->sensors().hasTarget()) {
    if (!candidateTest(_candidate)) _candidate = nullptr;
    return _candidate;
  }
  _candidate = nullptr;
  if (cp->sensors().inAirBand() && cp->sensors().hasTarget()) return cp->sensorTarget();
  const SimTime now = currentSimTime();
  SensorWorld* world = sensorWorld();
  const OwnFlightState& own = cp->ownFlight(now);
  if (!world || !own.valid || !_searchTimer.due(now)) return nullptr;
  std::vector<CEntity*> near;
  const Vector3 centre = own.pose.linVec + ImpactPredictor::noseDirection(own.pose.angVec).scaled(kSearchAhead);
  world->entitiesNear(centre, kSearchRadius, near);
  const ScreenPoint c = cursor();
  float best = static_cast<float>(std::numeric_limits<std::int32_t>::max());
  for (CEntity* e : near) {
    if (!e || e == cp->owner() || !aircraftType(world->objectType(*e)) || world->status(*e) == 5) continue;
    Vector3 at;
    ScreenPoint screen;
    if (!cp->entityPosition(*e, &at) || !projectPoint(at, &screen)) continue;
    const float d2 = squaredPixels(screen, c);
    // The nearest to the cursor wins, within about 77 pixels. The full candidate test comes last,
    // so it runs only for entities that would improve on the best so far.
    if (d2 < innerRadius2() && d2 < best && candidateTest(e)) {
      best = d2;
      _candidate = e;
    }
  }
  return _candidate;
}

std::int32_t SeekerHandler::update() {
  // Called for its side effect: the seeker class must be applied before target() and the tests use
  // range and cone. The result is dropped.
  outerRadius2();
  targetMarkerStep();
  MCockpit* cp = cockpit();
  if (!cp) return 0;
  const SimTime now = currentSimTime();
  CEntity* t = target();
  if (_tickTimer.due(now)) {
    // False for a null target and for an unknown position, so the branch may dereference t and use
    // its position.
    if (seesTarget(t)) {
      CEntity* lockOn = cp->sensors().inAirBand() && cp->sensors().hasTarget() ? cp->sensorTarget() : _candidate;
      toneStep(lockOn && candidateTest(lockOn));
      _glideBackSteps = kGlideSteps;
      Vector3 at;
      cp->entityPosition(*t, &at);
      ScreenPoint s;
      projectClamped(at, &s);
      _lastTargetScreen = s;
      if (_glideToward > 0) {
        // A full counter marks the first step of a glide, which starts from the panel cursor. Each
        // tick covers 30 percent of the gap, so 100 pixels shrink to about 2.8 in ten ticks.
        if (_glideToward == kGlideSteps) {
          const ScreenPoint c = cursor();
          _glide = {static_cast<float>(c.x), static_cast<float>(c.y)};
        }
        _glide[0] = 0.7f * _glide[0] + 0.3f * static_cast<float>(s.x);
        _glide[1] = 0.7f * _glide[1] + 0.3f * static_cast<float>(s.y);
        _cursor = ScreenPoint{static_cast<std::int32_t>(_glide[0]), static_cast<std::int32_t>(_glide[1])};
        --_glideToward;
        if (std::abs(_cursor.x - s.x) <= 4 && std::abs(_cursor.y - s.y) <= 4) _glideToward = 0;
      } else {
        _cursor = s;
      }
    } else {
      if (_glideBackSteps == kGlideSteps)
        _glideBack = {static_cast<float>(_lastTargetScreen.x), static_cast<float>(_lastTargetScreen.y)};
      // Refilled while no target is seen, so the next sighting starts a fresh glide towards it.
      _glideToward = kGlideSteps;
      toneStep(false);
      _candidate = nullptr;
      const ScreenPoint c = cursor();
      if (_glideBackSteps > 0) {
        _glideBack[0] = 0.7f * _glideBack[0] + 0.3f * static_cast<float>(c.x);
        _glideBack[1] = 0.7f * _glideBack[1] + 0.3f * static_cast<float>(c.y);
        _cursor = ScreenPoint{static_cast<std::int32_t>(_glideBack[0]), static_cast<std::int32_t>(_glideBack[1])};
        --_glideBackSteps;
        if (std::abs(_cursor.x - c.x) <= 4 && std::abs(_cursor.y - c.y) <= 4) _glideToward = 0;
      } else {
        _cursor = c;
      }
    }
  }
  bool usable = false;
  const float s = designationSize(&_envelope, &_rangeToTarget, &usable);
  const ScreenPoint p = leadPoint();
  const bool rounds = cp->sms().currentStationCount() != 0;
  // The weapon counts as releasable only with lock, rounds and a range inside a usable band; the
  // tick above must run first, since it sets the lock.
  const bool ok = _lock && rounds && usable && _rangeToTarget >= _envelope[2] && _rangeToTarget <= _envelope[0];
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setDesignation(s, _cursor.x, _cursor.y, p.x, p.y, ok ? 1 : 0, rounds ? 1 : 0);
  setState(kPublished);
  return 1;
}
