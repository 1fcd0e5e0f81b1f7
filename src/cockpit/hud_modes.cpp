/*
 * Computes what each HUD mode shows, from flight state, sensors and terrain, and passes it to the
 * cockpit display data. ImpactPredictor holds the shared ballistics: a fall time from a quadratic,
 * a point on the drag-free arc, and corrections against the terrain through ImpactTerrain. The
 * gunsight and the bombing symbol carry state between updates, so they depend on restart,
 * designate and release calls; the approach display keeps its last deviations. ModeHandlerSet owns
 * the handlers by mode number and the two cameras beside them, and hands the cockpit to each.
 */
#include "cockpit/hud_modes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "autopilot/airbase_towers.h"
#include "cockpit/designation.h"
#include "cockpit/mcockpit.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "motion/weapon_motion_table.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kDegree = kPiF / 180.0f;
// Negative because it is the angle looking down from the aircraft to the runway.
constexpr float kGlidePath = -5.0f * kDegree;
constexpr float kGlideLimit = 5.0f * kDegree;
constexpr float kCourseLimit = 19.0f * kDegree;
// Raised ends of the line-of-sight query (m).
constexpr float kSightRaise = 1.5f;
// The views in which the point-visibility query stands for the line of sight.
bool pointVisibilityView(int viewMode) { return viewMode == 1 || viewMode == 18 || viewMode == 22 || viewMode == 5; }

constexpr std::int32_t kGunModel = 565;
constexpr std::int32_t kRocketModel = 560;
constexpr float kFeetPerMetre = 3.2808f;

// Ends the blinking when its time is up. It holds a plain pointer, so the symbol must cancel the
// pending event before it goes away, as its destructor does.
class CancelHudBlinking final : public SimEvent {
 public:
  explicit CancelHudBlinking(BombingSymbol* symbol) : _symbol(symbol) {}
  void execute() override {
    if (_symbol) _symbol->cancelBlink();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CancelHudBlinking>(_symbol); }
  std::string describe() const override { return describeEventClass("hud_modes.h", "CancelHudBlinking"); }

 private:
  BombingSymbol* _symbol;
};

float horizontalDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Without terrain the ground counts as flat at height 0, and clearPath() finds nothing in the way.
float EngineImpactTerrain::height(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

bool EngineImpactTerrain::clearPath(const Vector3& from, const Vector3& to, Vector3* blocked) {
  BrixAPI* terrain = motionTerrain();
  if (!terrain) return true;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool clear = false;
  if (pointVisibilityView(_viewMode)) {
    // This query takes no start point, so from has no influence in these views.
    clear = terrain->IsPointVisible(to.x, to.y, to.z, &x, &y, &z) != 0;
  } else {
    // The impact point lies on the ground, so an unraised line would end in the surface it is
    // tested against.
    clear = terrain->LineOfSight(from.x, from.y, from.z + kSightRaise, to.x, to.y, to.z + kSightRaise, &x, &y, &z) != 0;
  }
  // The blocking point is written only on failure; after a clear path the caller's vector is
  // unchanged.
  if (!clear && blocked) *blocked = Vector3(x, y, z);
  return clear;
}

// Seconds until a body with vertical speed vz has dropped by dz. From level flight 1000 m up, d is
// 19612 and the result about 14.3 s; with 50 m/s of climb it is about 20.3 s, with 50 m/s of
// descent about 10.1 s.
double ImpactPredictor::fallTime(double vz, double dz) {
  // The discriminant turns negative only when the ground lies above the top of the arc, where no
  // real root exists.
  const double d = vz * vz + 19.612 * dz;
  if (d < 0.0) return std::max(vz, dz);
  // The later root of z0 + vz t - 4.903 t^2 = z0 - dz. (The larger of the two roots'
  // magnitudes would treat a dive like a climb and throw the impact point far beyond.)
  return (vz + std::sqrt(d)) * 0.10197838;
}

// Constant horizontal speed and no drag; 4.903 is half of gravity in m/s2.
Vector3 ImpactPredictor::ballisticPoint(double t, const Vector3& p, const Vector3& v) {
  const auto tf = static_cast<float>(t);
  return Vector3(p.x + v.x * tf, p.y + v.y * tf, p.z + v.z * tf - static_cast<float>(4.903 * t * t));
}

Vector3 ImpactPredictor::noseDirection(const Orientation& attitude) {
  SixDegFreedom pose;
  pose.angVec = attitude;
  return poseAttitude(pose).row1();
}

// Inverted means negative load or more than 90 degrees of roll; either alone is enough.
bool ImpactPredictor::isUpright(float loadFactor, float roll) {
  return loadFactor >= 0.0f && std::fabs(roll) <= kPiF * 0.5f;
}

namespace {

// kNoLimit is a marker, not a time, so it has to be ruled out before comparing.
double limited(double t, double limit) {
  return limit != ImpactPredictor::kNoLimit && t > limit ? limit : t;
}

}  // namespace

// Falls first to the ground height below the aircraft, then once more to the height found at that
// point, since the terrain there may differ.
Vector3 ImpactPredictor::impactPoint(const SixDegFreedom& pose, Vector3 v, double limit, float releaseSpeed,
                                     ImpactTerrain& terrain) {
  const Vector3& p = pose.linVec;
  if (releaseSpeed > 0.0f) v += noseDirection(pose.angVec).scaled(releaseSpeed);
  const float h0 = terrain.height(p.x, p.y);
  double t = limited(fallTime(v.z, p.z - h0), limit);
  Vector3 b = ballisticPoint(t, p, v);
  // A round stopped by its time limit ends in the air, so the ground below its end point does not
  // matter.
  if (limit == kNoLimit || t < limit) {
    const float h1 = terrain.height(b.x, b.y);
    if (std::fabs(h1 - h0) > 1.0f) {
      t = limited(fallTime(v.z, p.z - h1), limit);
      b = ballisticPoint(t, p, v);
    }
  }
  return b;
}

Vector3 ImpactPredictor::bombImpactPoint(const SixDegFreedom& pose, Vector3 v, double limit, float releaseSpeed,
                                         float speedLoss, ImpactTerrain& terrain) {
  const Vector3& p = pose.linVec;
  const Vector3 nose = noseDirection(pose.angVec);
  // Release speed acts along the nose and may be negative here, hence the magnitude test; speed
  // loss is subtracted along the same axis only when positive.
  if (std::fabs(releaseSpeed) >= 1.0e-5f) v += nose.scaled(releaseSpeed);
  if (speedLoss > 0.0f) v -= nose.scaled(speedLoss);
  const float h0 = terrain.height(p.x, p.y);
  double t = limited(fallTime(v.z, p.z - h0), limit);
  Vector3 b = ballisticPoint(t, p, v);
  if (limit == kNoLimit) {
    const float h1 = terrain.height(b.x, b.y);
    // The ground falls away towards the impact point, so the bomb flies on. From 1000 m above
    // ground that drops 200 m further on, the second fall is solved for 1200 m. The last step
    // keeps the point from hanging above the terrain it moved to.
    if (b.z > h1) {
      t = fallTime(v.z, p.z - h1);
      b = ballisticPoint(t, p, v);
      b.z = std::min(b.z, terrain.height(b.x, b.y));
    }
  }
  Vector3 hit;
  // Rising ground is caught here: the arc is solved again for the height where the straight line
  // was blocked. If that line is blocked too, the blocking point itself, set on the terrain, is
  // the answer.
  if (terrain.clearPath(p, b, &hit)) return b;
  t = limited(fallTime(v.z, p.z - terrain.height(hit.x, hit.y)), limit);
  b = ballisticPoint(t, p, v);
  Vector3 second;
  if (terrain.clearPath(p, b, &second)) return b;
  return Vector3(second.x, second.y, terrain.height(second.x, second.y));
}

void CockpitModeHandler::targetMarkerStep() {
  MCockpit* cp = cockpit();
  if (!cp) return;
  Vector3 target;
  cp->targetPosition(&target);
  projectClamped(target, &_marker);
  const ContactRecord* track = cp->sensors().currentRecord();
  // Set only for a track whose enemy field is 0; having no track gives 0 as well.
  const std::int32_t flag = track && track->enemy == 0 ? 1 : 0;
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setTargetMarker(sensorMode(), _marker.x, _marker.y, flag, EngineTerrainView::get());
  setState(kPublished);
}

// Returns course and glide errors in radians, each clamped to its limit. On the centreline, 1000 m
// out and 87.5 m above the lineup point, both are practically zero, since the downward angle is
// then 5 degrees.
std::array<float, 2> ApproachHandler::deviations(const Vector3& position, const Vector3& runway, float runwayHeading) {
  Vector3 d = runway - position;
  const float length = d.length();
  if (length > 0.0f) d = d.scaled(1.0f / length);
  // Into the runway's frame: the runway course along +y.
  const float c = std::cos(runwayHeading), s = std::sin(runwayHeading);
  // Headings turn clockwise from +y: at 90 degrees the runway runs along +x, so d.x becomes the
  // along part and -d.y the across part.
  const float along = d.x * s + d.y * c;
  const float across = d.x * c - d.y * s;
  const float below = std::atan2(d.z, std::hypot(d.x, d.y));
  const float glide = std::clamp(angleDifference(kGlidePath, below), -kGlideLimit, kGlideLimit);
  const float bearing = along == 0.0f && across == 0.0f ? 0.0f : std::atan2(across, along);
  const float course = std::clamp(angleDifference(0.0f, bearing), -kCourseLimit, kCourseLimit);
  return {course, glide};
}

std::int32_t ApproachHandler::update() {
  MCockpit* cp = cockpit();
  if (!cp) return 0;
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  const AirbaseTowerLayout* tower = own.valid ? nearestAirbaseTower(own.pose.linVec) : nullptr;
  // With no tower or no valid flight state the last deviations stay and are published again.
  if (tower) {
    const auto [course, glide] =
        deviations(own.pose.linVec, tower->lineup, static_cast<float>(tower->runwayHeading) * kDegree);
    _courseDeviation = course;
    _glideDeviation = glide;
  }
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setMode0Values(_courseDeviation, _glideDeviation);
  setState(kPublished);
  return 1;
}

float GunsightHandler::timeOfFlight(float rangeFt, float speedFtS) {
  const float r = std::clamp(rangeFt, kMinRange, kMaxRange);
  // Above about 3000 ft/s the closing term would pass the muzzle speed: a tenth of it is
  // the least the sight divides by.
  const float closing = std::max(3300.0f - (speedFtS + 1650.0f) * r * 0.00024667423f, 330.0f);
  return r / closing;
}

// Angles are kept in half-turns, the unit wrappedChange() works in. Storing the present ones keeps
// the first step from seeing a jump as a high turn rate.
void GunsightHandler::restartAt(double now, float pitch, float heading) {
  _azimuthLead = _elevationLead = 0.0f;
  _pitchRate = _headingRate = 0.0f;
  _lastTime = now;
  _lastPitch = pitch / kPiF;
  _lastHeading = heading / kPiF;
}

void GunsightHandler::restart() {
  MCockpit* cp = cockpit();
  const SimTime now = currentSimTime();
  const OwnFlightState& own = cp ? cp->ownFlight(now) : OwnFlightState{};
  restartAt(now, own.pose.angVec.pitch, own.pose.angVec.yaw);
}

void GunsightHandler::start() {
  restart();
  setState(kStarted);
}

namespace {

// The change of an angle in half-turns wrapped into -0.5..0.5 through 16 bits.
float wrappedChange(float angle, float& last) {
  // Passing north from 359 to 1 degree gives about -1.989, which the 16 bits wrap to 0.011
  // half-turns, or 2 degrees. The difference must stay within 90 degrees a step to keep its
  // meaning.
  const float d = angle / kPiF - last;
  last = angle / kPiF;
  const auto q = static_cast<std::int16_t>(static_cast<std::int32_t>(d * 65536.0f));
  return static_cast<float>(q) / 65536.0f;
}

}  // namespace

// Advances the filtered turn rates first, then moves both leads towards their wanted values. A
// step of zero length leaves the leads where they are.
void GunsightHandler::step(const Inputs& in, double dtSeconds) {
  const auto dt = static_cast<float>(dtSeconds);
  const float qp = wrappedChange(in.pitch, _lastPitch);
  // Low-pass filter with a time constant of a quarter second that settles at qp / dt. Written this
  // way it needs no division by dt, which can be 0.
  _pitchRate += 4.0f * (qp - dt * _pitchRate);
  const float qh = wrappedChange(in.heading, _lastHeading);
  _headingRate += 4.0f * (qh - dt * _headingRate);
  const float s = std::cos(in.pitch) * std::sin(in.roll);
  // Heading and pitch rates are turned into rates about the aircraft's own axes, in radians per
  // second: in a 90 degree bank a heading change is felt as pitch.
  const float pitchRate = kPiF * (std::cos(in.roll) * _pitchRate + s * _headingRate);
  const float yawRate = kPiF * (std::cos(in.roll) * std::cos(in.pitch) * _headingRate - std::sin(in.roll) * _pitchRate);
  const float r = std::clamp(in.rangeFt, kMinRange, kMaxRange);
  const float v = in.speedFtS;
  const float tf = timeOfFlight(r, v);
  const float drop = kPiF * tf * tf * 16.087f / r;
  // The sight settles more slowly at long range: with a flight time of 1 s its time constant is
  // 1.55 s.
  const float damping = 0.2f + 1.35f * tf;
  _azimuthLead += ((drop * s - _azimuthLead) - tf * yawRate) * dt / damping;
  // The guard keeps the sum of own speed and muzzle speed from being a zero divisor.
  const float aoa = v + 3300.0f != 0.0f ? -((tf * 3300.0f - r) * v * in.angleOfAttack / r) / (v + 3300.0f) : 0.0f;
  _elevationLead +=
      (aoa + tf * pitchRate + (in.loadFactor - 1.0f) * drop - _elevationLead + 5.0616679f / r) * dt / damping;
}

std::int32_t GunsightHandler::update() {
  targetMarkerStep();
  MCockpit* cp = cockpit();
  if (!cp) return 0;
  const SimTime now = currentSimTime();
  if (_stepTimer.due(now)) {
    const OwnFlightState& own = cp->ownFlight(now);
    Inputs in;
    Vector3 target;
    // Without a target or a valid own position the range keeps the default of Inputs.
    if (cp->sensors().hasTarget() && cp->targetPosition(&target) && own.valid)
      in.rangeFt = std::min(distance(target, own.pose.linVec) * kFeetPerMetre, kMaxRange);
    in.speedFtS = own.trueAirspeed * kFeetPerMetre;
    in.loadFactor = own.loadFactor;
    in.angleOfAttack = own.angleOfAttack;
    in.pitch = own.pose.angVec.pitch;
    in.roll = own.pose.angVec.roll;
    in.heading = own.pose.angVec.yaw;
    // The clamp absorbs a clock that ran backwards and long gaps between updates, which would
    // otherwise throw the filters far off.
    const double dt = std::clamp(static_cast<double>(now) - _lastTime, 0.0, kMaxStep);
    step(in, dt);
    _lastTime = now;
  }
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setMode3Values(_azimuthLead, _elevationLead);
  return 1;
}

std::int32_t GunPipperHandler::update() {
  targetMarkerStep();
  MCockpit* cp = cockpit();
  if (!cp) return 0;
  const OwnFlightState& own = cp->ownFlight(currentSimTime());
  const WeaponMotionParams& gun = WeaponMotionTable::instance().paramsOrNeutral(kGunModel);
  // Rules out a division by zero and an endless flight time before the quotient is formed.
  if (!own.valid || !(gun._limitVel > 0.0f) || !std::isfinite(gun._limitDist)) return 1;
  // The time a round takes to its limit distance. With 2000 m at 1000 m/s that would be 2 s, and
  // the pipper would sit 19.6 m below the straight line.
  const double t = gun._limitDist / gun._limitVel;
  const Vector3 v = own.velocity + ImpactPredictor::noseDirection(own.pose.angVec).scaled(gun._limitVel);
  ScreenPoint screen;
  projectClamped(ImpactPredictor::ballisticPoint(t, own.pose.linVec, v), &screen);
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setBallisticScreen(screen.x, screen.y);
    cockpitDisplayDataPtr->setTargetScreen(screen.x, screen.y);
  }
  return 1;
}

BombingSymbol::~BombingSymbol() {
  if (_blinkEvent) cancelSimEvent(_blinkEvent);
}

// Models not named here leave the previous limit and release speed in force.
void BombingSymbol::setWeapon(std::int32_t model) {
  if (model == 500 || model == 510 || model == 650) {
    _fallTimeLimit = ImpactPredictor::kNoLimit;
    _releaseSpeed = 0.0f;
  } else if (model == kRocketModel) {
    const WeaponMotionParams& rocket = WeaponMotionTable::instance().paramsOrNeutral(kRocketModel);
    // A zero velocity or a quotient that is not finite ends up as no limit, so the fall is then
    // solved down to the ground.
    const double limit = rocket._limitVel != 0.0f ? rocket._limitDist / rocket._limitVel : 0.0;
    _fallTimeLimit = limit != 0.0 && std::isfinite(limit) ? limit : ImpactPredictor::kNoLimit;
    _releaseSpeed = rocket._limitVel;
  }
}

// Computes before setting the flag, because compute() refreshes the impact point, the view flag
// and the designated point only while nothing is designated. Afterwards they are frozen.
void BombingSymbol::designate(const SimTime& t) {
  compute(t);
  _designated = 1;
}

// Clearing ends the designation and leaves a running blink alone. Otherwise the symbol starts to
// blink and the designation stays.
void BombingSymbol::release(bool clear) {
  if (clear) {
    _designated = 0;
    return;
  }
  _blinking = 1;
  // Without this an earlier release's event would cut the new blink short.
  if (_blinkEvent) cancelSimEvent(_blinkEvent);
  _blinkEvent = scheduleSimEvent(std::make_unique<CancelHudBlinking>(this), currentSimTime() + kBlinkTime, 0.0);
}

// Leaves the designation as it is; only the blinking ends.
void BombingSymbol::stop() {
  if (state() == kStopped) return;
  if (_blinkEvent) cancelSimEvent(_blinkEvent);
  _blinkEvent = 0;
  _blinking = 0;
  setState(kStopped);
}

void BombingSymbol::compute(const SimTime& t) {
  MCockpit* cp = cockpit();
  if (!cp) return;
  const OwnFlightState& own = cp->ownFlight(t);
  if (!own.valid) return;
  EngineImpactTerrain terrain(cp->viewMode());
  const Vector3 q = ImpactPredictor::bombImpactPoint(own.pose, own.velocity, _fallTimeLimit, _releaseSpeed,
                                                     cp->selectedWeaponSpeedLoss(), terrain);
  const auto toTarget = [&] {
    // Distance runs over the ground from the impact point predicted now to the designated point,
    // so it shrinks on approach: 3000 m at 200 m/s gives 15 s. Without ground speed 1000 s stands
    // in for the quotient.
    _targetDistance = horizontalDistance(q, _designatedPoint);
    _timeToTarget = own.groundSpeed > 0.0f ? _targetDistance / own.groundSpeed : 1000.0;
  };
  if (!_designated) {
    _impactPoint = q;
    projectClamped(q, &_screen);
    // Decides what gets designated: an impact point in view is itself the aim, while one out of
    // view calls for the terrain under the reference point and a countdown to it.
    _outsideView = cp->screenPointInView(_screen.x, _screen.y) ? 0 : 1;
    if (_outsideView) {
      const ScreenPoint reference = cp->referenceScreenPoint();
      BrixAPI* brix = motionTerrain();
      if (brix) brix->ScreenToTerrain(0, reference.x, reference.y, &_designatedPoint.x, &_designatedPoint.y,
                                      &_designatedPoint.z);
      toTarget();
    } else {
      // A time of -1 goes with an impact point in view, where there is no countdown.
      _timeToTarget = -1.0;
      _targetDistance = 1.0f;
    }
  } else if (_outsideView) {
    // Still uses the fresh prediction q, so the countdown goes on while the designated point stays
    // put.
    toTarget();
    projectClamped(_designatedPoint, &_screen);
  } else {
    _timeToTarget = -1.0;
    _targetDistance = 1.0f;
    // Projected again each time, since the frozen point moves across the screen as the aircraft
    // flies.
    projectClamped(_impactPoint, &_screen);
  }
}

std::int32_t BombingSymbol::update() {
  targetMarkerStep();
  compute(currentSimTime());
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setBombingSymbol(_outsideView, _screen.x, _screen.y, _timeToTarget, _designated, _blinking);
  return 1;
}

std::int32_t GroundMarkerHandler::update() {
  targetMarkerStep();
  MCockpit* cp = cockpit();
  if (!cp) return 0;
  ScreenPoint screen;
  projectClamped(cp->lookPoint(), &screen);
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setGroundMarker(screen.x, screen.y, cp->sms().currentStationCount() != 0 ? 1 : 0);
  return 1;
}

namespace {

// The display scales of the camera angles: 6/pi for the weapon camera, 4/pi for the pod,
// whose elevation is raised by 5 degrees first.
constexpr float kWeaponCameraScale = 1.909859f;
// At these scales 30 degrees reads as 1 for the weapon camera and 45 degrees for the pod.
constexpr float kPodScale = 1.2732395f;
constexpr float kPodRaise = 0.08726646f;

// The eye of a camera on a station of the aircraft: the pylon point at the aircraft's pose,
// along the aircraft's axes.
bool stationEye(MCockpit& cp, CEntity* store, const SimTime& t, SixDegFreedom* eye) {
  const OwnFlightState& own = cp.ownFlight(t);
  if (!own.valid) return false;
  *eye = own.pose;
  Vector3 pylon;
  if (store && cp.sms().stations().stationOfWeapon(store, &pylon) >= 0) eye->linVec = stationPointToWorld(pylon, own.pose);
  return true;
}

}  // namespace

// Returns 0 without a camera-guided weapon and 1 while it still hangs on its station. In flight
// the aircraft link supplies the value, except for kDesignatedA, which keeps 1.
std::int32_t GuidedWeaponCamera::guidanceState() const {
  MCockpit* cp = cockpit();
  CEntity* weapon = cp ? cp->overlayWeapon() : nullptr;
  const std::int32_t model = cp ? cp->overlayWeaponModel() : 0;
  if (!weapon || !StoreKind::isCameraGuided(model)) return 0;
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const bool flying = weapons && weapons->inFlight(*weapon);
  std::int32_t g = 1;
  if (flying && model != StoreKind::kDesignatedA && link) g = link->weaponGuidanceState(*weapon);
  // With the station empty, only a weapon in flight that is not kDesignatedA still has a state to
  // show; the rest give 0.
  if (cp->sms().currentStationCount() > 0) return g;
  return !flying || model == StoreKind::kDesignatedA ? 0 : g;
}

std::int32_t GuidedWeaponCamera::update() {
  MCockpit* cp = cockpit();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  CEntity* weapon = cp ? cp->overlayWeapon() : nullptr;
  if (!cp || !link || !weapon) return 0;
  const SimTime t = currentSimTime();
  SixDegFreedom eye;
  // While tracking, the picture is taken from the weapon's own pose, otherwise from its pylon on
  // the aircraft.
  const bool posed = cp->overlayTracking() ? link->pose(*weapon, t, &eye) : stationEye(*cp, weapon, t, &eye);
  if (!posed) return 0;
  float azimuth = 0.0f, elevation = 0.0f, zoom = 1.0f;
  link->weaponCameraAngles(t, eye, &azimuth, &elevation, &zoom);
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  const double toImpact = weapons ? weapons->timeToImpact(*weapon) : 0.0;
  const std::int32_t g = guidanceState();
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setWeaponCameraDisplay(zoom, azimuth * kWeaponCameraScale, elevation * kWeaponCameraScale,
                                                  cp->overlayTracking() ? 1.0f : 0.0f, g, static_cast<float>(toImpact));
  // The pilot steers a guided weapon in flight with the look point of the panel views.
  const int view = cp->viewMode();
  // 0 and 1 are what guidanceState() gives for a weapon that is missing or not in flight, so
  // steering needs another value, which only the link can supply.
  if (cp->overlayWeaponModel() != StoreKind::kDesignatedA && g != 0 && g != 1 &&
      (view == 1 || view == 18 || view == 22 || cp->displayToggle() != 0))
    link->steerWeapon(*weapon, cp->lookPoint(), t);
  setState(kPublished);
  return 1;
}

std::int32_t PodCamera::guidanceState() const {
  MCockpit* cp = cockpit();
  return cp && cp->sms().flirPod() ? 1 : 0;
}

// Published on each early exit too, so the display does not keep showing an old range.
void PodCamera::laserOff() {
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setLaser(0, 0.0f, 0);
}

std::int32_t PodCamera::update() {
  MCockpit* cp = cockpit();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  CEntity* pod = cp ? cp->sms().flirPod() : nullptr;
  if (!cp || !link || !pod) {
    laserOff();
    return 0;
  }
  const SimTime t = currentSimTime();
  SixDegFreedom eye;
  if (!stationEye(*cp, pod, t, &eye)) {
    laserOff();
    return 0;
  }
  float azimuth = 0.0f, elevation = 0.0f, zoom = 1.0f;
  link->weaponCameraAngles(t, eye, &azimuth, &elevation, &zoom);
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setSeekerDisplay(zoom, azimuth * kPodScale, (elevation + kPodRaise) * kPodScale,
                                            cp->overlayIndex(), distance(eye.linVec, cp->lookPoint()),
                                            cp->overlayTracking() ? 1 : 0);
  publishLaser(*cp, *link, eye.linVec, t);
  setState(kPublished);
  return 1;
}

void PodCamera::publishLaser(MCockpit& cp, CockpitAircraft& link, const Vector3& eye, const SimTime& t) {
  // The pod lases what it looks at: the overlay's target entity or point. The zoomed pod
  // shows the narrow field (the spot), the unzoomed one the wide field.
  const std::int32_t spot = cp.flirZoom() != 0 ? 1 : 0;
  if (!cp.overlayHasTarget()) {
    if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setLaser(0, 0.0f, spot);
    return;
  }
  // The stored point serves only a target without an entity; with one, its current pose replaces
  // the point, so the range follows a moving target.
  Vector3 aim = cp.overlayTarget().point;
  SixDegFreedom targetPose;
  if (CEntity* target = cp.overlayTarget().entity) {
    // If the entity's pose is not available, the laser goes off instead of ranging on the stored
    // point.
    if (!link.pose(*target, t, &targetPose)) {
      if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setLaser(0, 0.0f, spot);
      return;
    }
    aim = targetPose.linVec;
  }
  const float range = distance(eye, aim);
  // A range that is not finite is shown as 0 with the laser still on.
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setLaser(1, std::isfinite(range) ? range : 0.0f, spot);
}

ModeHandlerSet::ModeHandlerSet(MCockpit* cockpit) {
  auto bombing5 = std::make_unique<BombingSymbol>();
  auto bombing6 = std::make_unique<BombingSymbol>();
  auto gunsight = std::make_unique<GunsightHandler>();
  // The plain pointers give typed access and must be taken before the moves below, which leave the
  // local owners empty. The array keeps ownership.
  _bombing5 = bombing5.get();
  _bombing6 = bombing6.get();
  _gunsight = gunsight.get();
  _handlers[0] = std::make_unique<ApproachHandler>();
  _handlers[1] = std::make_unique<SeekerHandler>();
  _handlers[2] = std::make_unique<LeadPointHandler>();
  _handlers[3] = std::move(gunsight);
  _handlers[4] = std::make_unique<GunPipperHandler>();
  _handlers[5] = std::move(bombing5);
  _handlers[6] = std::move(bombing6);
  _handlers[7] = std::make_unique<GroundMarkerHandler>();
  _handlers[8] = std::make_unique<GroundTargetHandler>();
  _handlers[9] = std::make_unique<GroundMarkerHandler>();
  // This loop and those in resetAll, startAll and stopAll use each slot without a null test, so a
  // new mode needs its handler set above. Modes 5 and 6 have separate symbols, and with them
  // separate designations.
  for (auto& h : _handlers) h->setCockpit(cockpit);
  _weaponCamera.setCockpit(cockpit);
  _podCamera.setCockpit(cockpit);
}

CockpitModeHandler* ModeHandlerSet::camera(int index) {
  if (index == 1) return &_weaponCamera;
  if (index == 2) return &_podCamera;
  return nullptr;
}

std::int32_t ModeHandlerSet::cameraGuidanceState(int index) const {
  if (index == 1) return _weaponCamera.guidanceState();
  if (index == 2) return _podCamera.guidanceState();
  return 0;
}

ModeHandlerSet::~ModeHandlerSet() = default;

// A mode outside the range gives null, so callers have to test the result.
CockpitModeHandler* ModeHandlerSet::handler(int mode) const {
  return mode >= 0 && mode < kModes ? _handlers[static_cast<std::size_t>(mode)].get() : nullptr;
}

void ModeHandlerSet::resetAll() {
  for (auto& h : _handlers) h->reset();
  _weaponCamera.reset();
  _podCamera.reset();
}

void ModeHandlerSet::startAll() {
  for (auto& h : _handlers) h->start();
  _weaponCamera.start();
  _podCamera.start();
}

// Also silences the seeker's tones and cancels pending blink events, since those handlers override
// stop().
void ModeHandlerSet::stopAll() {
  for (auto& h : _handlers) h->stop();
  _weaponCamera.stop();
  _podCamera.stop();
}
