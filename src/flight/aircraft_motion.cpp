/*
 * Builds flight models from a motion type code and runs the life of the fixed-wing one: setup,
 * type choice, start, stop, cockpit shake and delayed afterburner. Motion changes go into the
 * write record and are marked, and a commit then turns that record into the one queries read. A
 * start fills the write record, commits it, runs one update and schedules the two periodic
 * updates, which go on until they are cancelled. The aircraft type should be chosen before the
 * start, because the start takes its fuel load and weights from what the choice stored. Scheduled
 * events hold a plain pointer to the model, so they must be cancelled before it is destroyed.
 */
#include "flight/aircraft_motion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "flight/channel_limits.h"
#include "flight/controlled_motion.h"
#include "flight/flight_data_report.h"
#include "flight/player_options.h"
#include "flight/real_flight_motion.h"
#include "flight/rotation_matrix.h"
#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

// The caller owns the new model. An unknown code gives null rather than a default model, so the
// result must be checked.
std::unique_ptr<ModelMotion> FlightMotionModels::createMotionModel(int code, int entityKind, MMotion* owner) {
  switch (code) {
    case MT_AIRCRAFT:
      return std::make_unique<AircraftMotion>(entityKind, owner);
    case MT_REAL_FLIGHT:
      return std::make_unique<RealFlightMotion>(entityKind, owner);
    case MT_CONTROLLED:
      return std::make_unique<ControlledMotion>(entityKind, owner);
    default:
      return nullptr;
  }
}

// AircraftMotion -------------------------------------------------------------------

namespace {

constexpr const char* kHeader = "..\\GlobalSimIncludes\\mmt.AircraftMotion";
constexpr float g = AircraftParameters::kGravity;
constexpr float kFullFlaps = 0.29275f;
constexpr float kGearUp = 1.569f;
constexpr float kFullSpeedBrake = 0.855f;
constexpr float kConfigurationRate = 0.5f;
constexpr float kEngineRpmRate = 15.0f;
constexpr float kAirStartRpm = 70.0f;
constexpr float kAirStartThrottle = 0.74f;
// A start at or below this altitude, or close above a tower, is on the ground.
constexpr float kGroundStartAltitude = 800.0f;
constexpr float kTowerReach = 5000.0f;
constexpr float kTowerHeightBand = 15.0f;
// A ground start closer than this to the tower's line-up point begins with the engine on;
// elsewhere on the ground it begins off.
constexpr float kLineupReach = 100.0f;

// The cockpit configuration commands.
constexpr int kCommandFlaps = 12;
constexpr int kCommandGear = 14;
constexpr int kCommandBrakes = 17;

struct VibrationSettings {
  double cyclic = 0.15;
  double duration = 1.0;
};
// One settings record serves all aircraft, so a change alters the decay of shakes already running.
VibrationSettings& vibration() {
  static VibrationSettings settings;
  return settings;
}

// Runs in each aircraft's constructor and replaces the shared values. A value that is not finite
// or is out of range falls back to the built-in one instead of being clamped: a CyclicVibe of 90
// becomes 0.15, not 60.
void readVibrationSettings() {
  // The period must let the scheduler repeat the event; the duration must be a time.
  const float cyclic = getProfileFloat("FlightModel", "CyclicVibe", 0.15f);
  const float duration = getProfileFloat("FlightModel", "VibeTime", 1.0f);
  vibration().cyclic = std::isfinite(cyclic) && cyclic >= kMinimumEventPeriod && cyclic <= 60.0f ? cyclic : 0.15;
  vibration().duration = std::isfinite(duration) && duration >= 0.0f && duration <= 600.0f ? duration : 1.0;
}

const AircraftParameters& defaultRecord() {
  static const AircraftParameters record;
  return record;
}

// Height is left out on purpose; the tower test compares it separately against a much narrower
// band.
float horizontalDistance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The two periodic update events: each runs one step of its flight model.
template <void (AircraftMotion::*Step)(), const char* Name>
class UpdateStepEvent final : public SimEvent {
 public:
  explicit UpdateStepEvent(AircraftMotion* motion) : _motion(motion) {}
  void execute() override { (_motion->*Step)(); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<UpdateStepEvent>(_motion); }
  std::string describe() const override { return describeEventClass(kHeader, Name); }

 private:
  AircraftMotion* _motion;
};
// The event names are named arrays because a template argument may not point at a string literal.
constexpr char kAeroEventName[] = "UpdateAeroDataEvent";
constexpr char kRatesEventName[] = "UpdateAccelAndRatesEvent";
using UpdateAeroDataEvent = UpdateStepEvent<&AircraftMotion::updateAeroDataNow, kAeroEventName>;
using UpdateAccelAndRatesEvent = UpdateStepEvent<&AircraftMotion::updateAccelAndRates, kRatesEventName>;

class AfterBurnerEvent final : public SimEvent {
 public:
  // The input is copied, so the caller's object need not outlive the delay.
  AfterBurnerEvent(AircraftMotion* motion, const MotionInput& input) : _motion(motion), _input(input) {}
  void execute() override { _motion->fireAfterBurner(_input); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<AfterBurnerEvent>(_motion, _input); }
  std::string describe() const override { return describeEventClass(kHeader, "AfterBurnerEvent"); }

 private:
  AircraftMotion* _motion;
  MotionInput _input;
};

// Drives one shake from start to end. With a period of 0.15 and a duration of 1.0, the sixth run
// reaches 0.90 and goes on; the seventh reaches 1.05 and stops the shake.
class VibrationesEvent final : public SimEvent {
 public:
  VibrationesEvent(AircraftMotion* motion, double start) : _motion(motion), _start(start), _running(start) {}
  void execute() override {
    _motion->decayShake();
    _running += AircraftMotion::cyclicVibe();
    if (!(_start + AircraftMotion::vibeTime() > _running)) _motion->stopVibration();
    // The decay and the stop only mark the write record, so without this commit the cockpit would
    // keep reading the old amplitudes.
    _motion->commitState();
  }
  std::unique_ptr<SimEvent> clone() const override {
    auto copy = std::make_unique<VibrationesEvent>(_motion, _start);
    // The constructor sets the running time back to the start; copying it lets the clone end when
    // the original would.
    copy->_running = _running;
    return copy;
  }
  std::string describe() const override { return describeEventClass(kHeader, "VibrationesEvent"); }

 private:
  AircraftMotion* _motion;
  double _start;
  double _running;
};

}  // namespace

double AircraftMotion::cyclicVibe() { return vibration().cyclic; }
double AircraftMotion::vibeTime() { return vibration().duration; }

AircraftMotion::AircraftMotion(int entityKind, MMotion* owner) : ModelMotion(MT_AIRCRAFT, entityKind, owner) {
  _regimes[kFlight] = std::make_unique<FlightRegime>(this);
  _regimes[kSpin] = std::make_unique<SpinRegime>(this);
  _regimes[kTornado] = std::make_unique<TornadoRegime>(this);
  _regimes[kRemote] = std::make_unique<RemoteRegime>(this);
  _regimes[kGroundTurn] = std::make_unique<GroundTurnRegime>(this);
  // A query before the start finds a regime to answer it.
  _state[0]._regime = _state[1]._regime = _regimes[kFlight].get();
  readVibrationSettings();
  _debug = getProfileInt("FlightModel", "Debug", 0);
  // The autopilot is created last, when the regimes and settings it may ask this model for exist.
  // Without a factory it stays null, so each use has to test it.
  if (AutopilotFactory* factory = UpLink<AutopilotFactory>::get()) _autopilot = factory->createAutopilot(*this);
}

// Cancels the events while the members they use still exist. The autopilot was built from a
// reference to this model, so it is destroyed here, ahead of the remaining members.
AircraftMotion::~AircraftMotion() {
  cancelUpdateEvents();
  stopVibration();
  // The pending events point at this model.
  cancelSimEvent(_tornadoEventId);
  cancelSimEvent(_afterBurnerEventId);
  if (_aircraftData && _holdsRecord) _aircraftData->release();
  _autopilot.reset();
}

CEntity* AircraftMotion::ownerEntity() const { return _owner ? _owner->owner() : nullptr; }

const AircraftParameters& AircraftMotion::aircraftData() const {
  return _aircraftData ? *_aircraftData : defaultRecord();
}

// Swaps the roles of the two records, then copies the new read side over the write side, so the
// next change starts from the committed state. A reference taken from _nextState before a commit
// names the read side afterwards and must be fetched again. Without a mark nothing happens, and
// the written values stay invisible to queries.
void AircraftMotion::commitState() {
  if (_stateChanged == 0) return;
  _curStateIndex = 1 - _curStateIndex;
  _curState = &_state[_curStateIndex];
  _nextState = &_state[1 - _curStateIndex];
  *_nextState = *_curState;
  notifyChanged();
  _stateChanged = 0;
}

// Gives up the old record before taking the new one. For an unknown code only the data falls back
// to the default type; aircraftType() still returns the code asked for. The type table must hold
// the default type, since it is the last resort.
void AircraftMotion::selectAircraftType(int code) {
  if (_aircraftData && _holdsRecord) _aircraftData->release();
  _aircraftType = code;
  const AircraftTypeEntry* entry = findAircraftType(code);
  if (!entry) {
    // An unknown type flies with the default type's data, loaded like any other.
    reportFlightDataProblem("Aircraft type", "Unknown aircraft type " + std::to_string(code) +
                                                 ": flying with the data of type " +
                                                 std::to_string(kNoAircraftType));
    entry = findAircraftType(kNoAircraftType);
  }
  _aircraftData = &aircraftParameterRecord(entry->slot);
  _holdsRecord = true;
  _aircraftData->loadAircraftParameters(entry->section);

  StoresSummary stores;
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  if (services && entity) stores = services->stores(*entity);
  const float capacity = _aircraftData->_fuelWeight + std::max(0.0f, stores.externalFuel);
  // Both records get the limits and stores directly, without a commit, so they hold for queries at
  // once and survive the next swap. Negative weights and drags count as zero; a drag of 50 is
  // stored as 0.005.
  for (AircraftState& s : _state) {
    applyAircraftParameters(*_aircraftData, s);
    s._storesWeight = std::max(0.0f, stores.weight);
    s._storesDragRight = std::max(0.0f, stores.rightDrag * 0.0001f);
    s._storesDragLeft = std::max(0.0f, stores.leftDrag * 0.0001f);
    s._fuel.min = 0.0f;
    s._fuel.max = capacity;
    s._fuel.rate = 0.0f;
  }
  if (services && entity) services->setFuelGauge(*entity, capacity * 2.20463f);
}

// The axis and the orientation come from the same three angles. Setting them together keeps them
// in agreement, so an attitude should not be written to the record alone.
void AircraftMotion::setAttitude(float pitch, float roll, float yaw, AircraftState& state) {
  RotationMatrix(pitch, roll, yaw).transformBack(Vector3(-1.0f, 0.0f, 0.0f), state._lateralAxis);
  state._orientation = Orientation(pitch, roll, yaw);
}

void AircraftMotion::startModelMotion(const SimTime& t) {
  startModelMotion(t, SixDegFreedom{}, zeroVector());
}

void AircraftMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                      const Vector3& velocity) {
  startModelMotion(t, SixDegFreedom{location, orientation}, velocity);
}

// The other two overloads end here. Position, controls and configuration are first written for
// either kind of start, then the ground or air branch overrides what differs.
void AircraftMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  AircraftState& s = *_nextState;
  const AircraftParameters& record = aircraftData();
  const Orientation& o = pose.angVec;
  s._regime = _regimes[kFlight].get();

  // The start flies along the pose's heading.
  const float horizontal = std::hypot(velocity.x, velocity.y);
  // Keeps the horizontal speed but turns it to the heading, where yaw 0 points along +y. A
  // velocity of (3, 4, 0) with yaw 0 becomes (0, 5, 0). The vertical part is unchanged.
  const Vector3 v(horizontal * std::sin(o.yaw.value()), horizontal * std::cos(o.yaw.value()), velocity.z);
  s._posX.set(t, pose.linVec.x, v.x, 0.0f);
  s._posY.set(t, pose.linVec.y, v.y, 0.0f);
  s._posZ.set(t, pose.linVec.z, v.z, 0.0f);
  s._rollProfile.set(t, o.roll.value(), 0.0f, 0.0f);

  s._pitchDemand = 0.0f;
  s._rollDemand = 0.0f;
  s._spinStart = -1.0;
  s._stallShakeStart = -1.0;
  s._rotating = 0;
  s._mass = record._emptyWeight;
  s._hook.setTargetAndRate(t, 0.0f, 0.0f, 0.5f);
  for (RampValue* surface : {&s._rudder, &s._leftStabilator, &s._rightStabilator, &s._leftAileron, &s._rightAileron})
    surface->setTargetAndRate(t, 0.0f, 0.0f, 0.7f);

  TowerPlaces tower;
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  const bool hasTower = services && services->nearestTower(pose.linVec, tower);
  // The tower test lets an airfield above 800 give a ground start. With a tower at 1200 and within
  // reach, a start at 1210 is on the ground, while one at 1216 is in the air.
  const bool onGround = pose.linVec.z <= kGroundStartAltitude ||
                        (hasTower && horizontalDistance(tower.location, pose.linVec) < kTowerReach &&
                         std::fabs(tower.location.z - pose.linVec.z) < kTowerHeightBand);
  // The same number is passed as present value and target, so the parts stand in position at once
  // instead of travelling there after the start.
  auto configure = [&](float gear, float flaps, float speedBrake) {
    s._gear.setTargetAndRate(t, gear, gear, kConfigurationRate);
    s._flaps.setTargetAndRate(t, flaps, flaps, kConfigurationRate);
    s._speedBrake.setTargetAndRate(t, speedBrake, speedBrake, kConfigurationRate);
  };
  if (onGround) {
    // A model started again on the ground after flying must not stay flagged airborne.
    s._onGround = 1;
    setAttitude(o.pitch.value(), 0.0f, o.yaw.value(), s);
    const float size = services && entity ? std::fabs(services->modelSize(*entity)) : 0.0f;
    float z = pose.linVec.z + size;
    // The raised height is used only if it lies within the channel's bounds; the negated test also
    // turns away a NaN, and the pose's own height is used.
    if (!(z >= s._posZ.min && z <= s._posZ.max)) z = pose.linVec.z;
    // Replaces the moving channels set above: a ground start stands still whatever velocity was
    // passed in.
    s._posX.set(t, pose.linVec.x, 0.0f, 0.0f);
    s._posY.set(t, pose.linVec.y, 0.0f, 0.0f);
    s._posZ.set(t, z, 0.0f, 0.0f);
    configure(0.0f, kFullFlaps, kFullSpeedBrake);
    s._throttle = 0.0f;
    s._engineRpm.setTargetAndRate(t, 0.0f, 0.0f, kEngineRpmRate);
    s._engineOn = hasTower && horizontalDistance(tower.lineup, pose.linVec) < kLineupReach ? 1 : 0;
    s._liftForce.setTarget(t, 0.0f, 0.0f);
    s._liftForceAoa.setTarget(t, 0.0f, 0.0f);
  } else {
    s._onGround = 0;
    s._engineOn = 1;
    const float speed = v.length();
    // In the air the nose follows the flight path and the pose's pitch is ignored. For v = (0, 80,
    // 60) the speed is 100 and the climb asin(0.6), about 0.64 rad. The speed test avoids dividing
    // by zero, and the clamp keeps rounding from pushing asin outside its domain.
    const float climb = speed > 0.0f ? static_cast<float>(std::asin(std::clamp(v.z / speed, -1.0f, 1.0f))) : 0.0f;
    setAttitude(climb, o.roll.value(), o.yaw.value(), s);
    configure(kGearUp, 0.0f, 0.0f);
    s._throttle = kAirStartThrottle;
    s._engineRpm.setTargetAndRate(t, kAirStartRpm, kAirStartRpm, kEngineRpmRate);
    const float oneG = record._maxWeight * g;
    s._liftForce.setTarget(t, oneG, oneG);
    s._liftForceAoa.setTarget(t, oneG, oneG);
  }
  // A full load, burnt at the fuel flow the updates give.
  s._fuel.setTargetAndRate(t, s._fuel.max, 0.0f, 0.0f);

  if (services && entity) {
    // The gear command goes out for both kinds of start, with 1 on the ground and 0 in the air;
    // flaps and brakes are commanded only on the ground.
    services->cockpitCommand(*entity, kCommandGear, s._onGround);
    if (s._onGround != 0) {
      services->cockpitCommand(*entity, kCommandFlaps, s._onGround);
      services->cockpitCommand(*entity, kCommandBrakes, s._onGround);
    }
  }
  markChanged();
  // The new pose must be on the read side before the first update runs. From here on s no longer
  // names the write record.
  commitState();
  restartEvents(t);
  // Goes through _nextState because the commits have swapped the records since s was taken.
  _nextState->_chuteState = 0;
  _chuteShake.reset();
  markChanged();
  commitState();
}

// Cancelling first keeps a restart from leaving two series of the same update. One full update
// runs immediately, so for a start at t = 10 the scheduled ones come at 11, 12 and so on, and the
// rate steps at 10.2, 10.4 and so on.
void AircraftMotion::restartEvents(const SimTime& t) {
  cancelSimEvent(_aeroEventId);
  updateAeroDataNow();
  _aeroEventId = scheduleSimEvent(std::make_unique<UpdateAeroDataEvent>(this), t + kAeroPeriod, kAeroPeriod);
  cancelSimEvent(_ratesEventId);
  _ratesEventId = scheduleSimEvent(std::make_unique<UpdateAccelAndRatesEvent>(this), t + kRatesPeriod, kRatesPeriod);
}

void AircraftMotion::cancelUpdateEvents() {
  cancelSimEvent(_aeroEventId);
  cancelSimEvent(_ratesEventId);
}

// Forgets the event ids without cancelling anything, so it may be called only when none of these
// events is pending; otherwise they would keep running with no id left to stop them.
void AircraftMotion::initNonStateMemebers() {
  _aeroEventId = 0;
  _ratesEventId = 0;
  _vibrationEventId = 0;
  _tornadoEventId = 0;
  _stateChanged = 0;
}

void AircraftMotion::stopModelMotion(const SimTime& t) {
  AircraftState& s = *_nextState;
  // Each channel is read on its old profile before being set again at t with no velocity or
  // acceleration, so the aircraft freezes where it is instead of jumping back to the channel's
  // starting value.
  for (AcceleratedValue* c : {&s._posX, &s._posY, &s._posZ}) c->set(t, c->valueAt(c->elapsed(t)), 0.0f, 0.0f);
  if (_autopilot) _autopilot->stop(t);
  cancelUpdateEvents();
  stopVibration();
  markChanged();
  commitState();
}

// Only adds bits to the word passed in; with no services or no owning entity it comes back
// unchanged.
std::int32_t AircraftMotion::collectFailureFlags(std::int32_t flags) const {
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  if (!services || !entity) return flags;
  auto any = [&](std::initializer_list<int> failures) {
    for (int f : failures)
      if (services->failureSet(*entity, f)) return true;
    return false;
  };
  // A twin reports each engine separately. With one engine, the same failure sets both bits, so no
  // second engine appears to be still running: failure 16 sets only the first bit on a twin, but
  // both on a single.
  if (services->twinEngine(*entity)) {
    if (any({2, 16, 22})) flags |= AeroFlag::kFirstEngineOut;
    if (any({3, 17, 23})) flags |= AeroFlag::kSecondEngineOut;
    if (any({8})) flags |= AeroFlag::kFirstAfterburnerOut;
    if (any({9})) flags |= AeroFlag::kSecondAfterburnerOut;
  } else {
    if (any({2, 16, 22})) flags |= AeroFlag::kFirstEngineOut | AeroFlag::kSecondEngineOut;
    if (any({8})) flags |= AeroFlag::kFirstAfterburnerOut | AeroFlag::kSecondAfterburnerOut;
  }
  if (any({18})) flags |= AeroFlag::kControlsDamaged;
  if (any({24})) flags |= AeroFlag::kControlsLost;
  if (any({10})) flags |= AeroFlag::kFuelLeak;
  return flags;
}

// Vibration and afterburner -------------------------------------------------------------

void AircraftMotion::startVibration(const SimTime& t, float amplitude) {
  // Ends any earlier shake, so a new one replaces it and amplitudes never add up.
  stopVibration();
  const SimTime now = currentSimTime();
  _vibrationEventId =
      scheduleSimEvent(std::make_unique<VibrationesEvent>(this, now), now + cyclicVibe(), cyclicVibe());
  // The sign of the amplitude is dropped, and pitch and roll start equally strong.
  _nextState->_shakePitch = _nextState->_shakeRoll = std::fabs(amplitude);
  markChanged();
  updateAeroData(t);
}

void AircraftMotion::decayShake() {
  // The step is a fixed amount, not a share of the amplitude, so weak shakes fade before the
  // duration is over. With 0.15 and 1.0, an amplitude of 0.3 is gone after two steps. A duration
  // of zero gives a step of 1 instead of a division by zero.
  const float step = static_cast<float>(vibeTime() > 0.0 ? cyclicVibe() / vibeTime() : 1.0);
  for (float* amplitude : {&_nextState->_shakeRoll, &_nextState->_shakePitch}) {
    if (*amplitude > 0.0f) *amplitude = std::max(0.0f, *amplitude - step);
  }
  markChanged();
}

// Clears only the write record; queries see the shake end at the caller's next commit.
void AircraftMotion::stopVibration() {
  cancelSimEvent(_vibrationEventId);
  _nextState->_shakePitch = _nextState->_shakeRoll = 0.0f;
  markChanged();
}

// At most one lighting is pending: a newer request replaces the older one together with its
// throttle value.
void AircraftMotion::scheduleAfterBurner(const MotionInput& input, const SimTime& when) {
  cancelSimEvent(_afterBurnerEventId);
  _afterBurnerEventId = scheduleSimEvent(std::make_unique<AfterBurnerEvent>(this, input), when, 0.0);
}

void AircraftMotion::fireAfterBurner(const MotionInput& input) {
  // An id of zero means nothing is pending, so a direct call then leaves the throttle alone.
  if (_afterBurnerEventId == 0) return;
  // A non-finite value has to be caught before the clamp, which would let a NaN through to the
  // engine state. An input of 1.3 becomes 1.
  _nextState->_throttle = std::isfinite(input.value1) ? std::clamp(input.value1, 0.0f, 1.0f) : 0.0f;
  // The update commits what it and the throttle wrote.
  updateAeroDataNow();
  // Cleared after the update, so the id still reads as pending while that update runs.
  _afterBurnerEventId = 0;
}
