/*
 * Runs an ejection from the eject key to the end of the parachute flight. onEjectKey counts
 * presses and calls eject, which releases the controls, has the aircraft's SubpartThrowMotion
 * throw parts and seats, and schedules the radio call and the camera change as sim events.
 * spawnParachuter then flies the next reserve entity and, after the player's own ejection,
 * schedules the event that takes the player out. Events hold ids, not pointers, and look the
 * entity up when they run, because it may be gone by then. eject and spawnParachuter share _next
 * and _playerEjected.
 */
#include "entity/ejection_manager.h"

#include <cmath>
#include <memory>
#include <string>

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_visuals.h"
#include "entity/status.h"
#include "entity/subpart_motion.h"
#include "kernel/game_events.h"
#include "kernel/motion_types.h"
#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/motion_services.h"
#include "motion/parachute_motion.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr SimTime kRadioDelay = 4.5;
// The flight model keeps word1 of this input in its flight state (the engine word).
constexpr std::int32_t kEngineInput = 25;
constexpr float kLowestHeight = 50.0f;
constexpr float kUpsideDownHeight = 200.0f;
constexpr float kUpsideDownRoll = 90.0f * kDegreesToRadians;
constexpr int kEjectionView = 19;
constexpr float kEjectionViewScale = 2.0f;
// Setting bounds: a negative or absurd delay would schedule in the past or never.
constexpr float kMaxDelay = 3600.0f;

// Outlives the manager: each new manager hands the values held here to the profile lookup as
// fallbacks, so they carry over from one mission to the next.
EjectionSettings heldSettings;

// Keeps the held value when the setting is not finite, is negative or exceeds kMaxDelay: 0 and
// 3600 are accepted, -1 and 3601 are not.
float delaySetting(const char* key, float held) {
  const float value = getProfileFloat("Eject", key, held);
  return std::isfinite(value) && value >= 0.0f && value <= kMaxDelay ? value : held;
}

EjectionSettings readSettings() {
  EjectionSettings& s = heldSettings;
  s.interval = delaySetting("Interval", s.interval);
  s.parachuterFlyBy = delaySetting("ParachuterFlyBy", s.parachuterFlyBy);
  s.randomFlyby = getProfileInt("Eject", "RandomFlyby", s.randomFlyby);
  s.keyTimeDistance = delaySetting("EjectKeyTimeDistance", s.keyTimeDistance);
  return s;
}

// Owns the single manager. After destroyInstance the slot is empty, and the next instance() call
// builds a new manager with no reserve and reads the settings again.
std::unique_ptr<EjectionManager>& managerSlot() {
  static std::unique_ptr<EjectionManager> manager;
  return manager;
}

MotionServices* motionServices() { return UpLink<MotionServices>::get(); }

// Null when the entity has no subpart motion or one of another kind, so callers must test the
// result.
SubpartThrowMotion* throwerOf(CEntity& entity) { return dynamic_cast<SubpartThrowMotion*>(entity.subpartMotion()); }

void postPlayerOut(std::uint32_t key) {
  if (!simUnitPtr) return;
  const std::int32_t data[2] = {static_cast<std::int32_t>(key), 0};
  simUnitPtr->postGameEvent(GEV_PLAYER_OUT, data);
}

// Shows the entity from outside: its model, and its crew and cockpit parts.
void showFromOutside(CEntity& entity) {
  if (EntityVisuals* visuals = entity.visuals()) visuals->show();
  if (entity.cockpit())
    if (SubpartMotion* subparts = entity.subpartMotion()) subparts->setFlag(0);
}

void attachMainCamera(const SimTime& t, CEntity* entity, const Vector3& offset, const Orientation& angles,
                      int32_t randomFlyby) {
  MotionServices* services = motionServices();
  if (!services) return;
  CameraViewRequest view;
  view.offset = offset;
  view.angles = angles;
  view.scale = kEjectionViewScale;
  view.mode = kEjectionView;
  view.flag = randomFlyby;
  services->attachCameraToEntity(t, entity, view);
}

Orientation degrees(float pitch, float roll, float yaw) {
  return Orientation(pitch * kDegreesToRadians, roll * kDegreesToRadians, yaw * kDegreesToRadians);
}

// The flight controller's radio call of the ejection.
class FlightControllerEjectReport final : public SimEvent {
 public:
  explicit FlightControllerEjectReport(const EntityId& aircraft) : _aircraft(aircraft) {}
  void execute() override {
    // The aircraft can disappear during the 4.5 s before the call, and then nothing is said.
    CEntity* aircraft = EntityDirectory::find(_aircraft);
    MotionServices* services = motionServices();
    if (aircraft && services) services->sayEjected(*aircraft);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerEjectReport>(_aircraft); }
  std::string describe() const override {
    return describeEventClass("scl.FlightController", "FlightControllerEjectReport");
  }

 private:
  EntityId _aircraft;
};

// The camera moves from the abandoned aircraft onto the parachuter.
class EjectCameraChangeEvent final : public SimEvent {
 public:
  EjectCameraChangeEvent(const EntityId& parachuter, int32_t randomFlyby)
      : _parachuter(parachuter), _randomFlyby(randomFlyby) {}
  void execute() override {
    CEntity* parachuter = EntityDirectory::find(_parachuter);
    if (!parachuter) return;
    showFromOutside(*parachuter);
    attachMainCamera(currentSimTime(), parachuter, Vector3{1000.0f, 600.0f, 200.0f}, degrees(-130.0f, 0.0f, 160.0f),
                     _randomFlyby);
  }
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<EjectCameraChangeEvent>(_parachuter, _randomFlyby);
  }
  std::string describe() const override { return "Eject camera change view event."; }

 private:
  EntityId _parachuter;
  int32_t _randomFlyby;
};

// The parachute flight is over: the player is out (game event 127), after keeping the
// aircraft's place as the respawn pose in a network game.
class JumpToTacticalDisplayEvent final : public SimEvent {
 public:
  explicit JumpToTacticalDisplayEvent(const EntityId& aircraft) : _aircraft(aircraft) {}
  void execute() override {
    // The id is null when there was no player aircraft at the time of scheduling; the lookup is
    // then skipped and the event goes on without an aircraft.
    CEntity* aircraft = _aircraft.isNull() ? nullptr : EntityDirectory::find(_aircraft);
    if (aircraft && isNetworkedGame()) {
      MStatus* status = aircraft->status();
      MMotion* unit = aircraft->motion();
      if (status && unit && status->status() != LifeStatus::kKilled)
        status->setRespawnPose(unit->location(currentSimTime()));
    }
    // Posts only if the aircraft found is still the player's, or if there is no player aircraft at
    // all. A player who has meanwhile been given another aircraft is not taken out by the old
    // flight.
    if (!playerAircraftPtr || aircraft == playerAircraftPtr) postPlayerOut(aircraft ? aircraft->id().pack() : 0);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<JumpToTacticalDisplayEvent>(_aircraft); }
  std::string describe() const override { return "Jump to tactical display event."; }

 private:
  EntityId _aircraft;
};

}  // namespace

EjectionManager::EjectionManager() : _settings(readSettings()) {}

EjectionManager& EjectionManager::instance() {
  std::unique_ptr<EjectionManager>& manager = managerSlot();
  if (!manager) manager.reset(new EjectionManager());
  return *manager;
}

void EjectionManager::destroyInstance() { managerSlot().reset(); }

void EjectionManager::addParachuter(CEntity* entity) {
  if (!entity) return;
  _reserve.push_back(entity->id());
  if (EntityVisuals* visuals = entity->visuals()) visuals->hide();
}

// Each press is measured against the one before it, not against the first of the series. With the
// default distance of 1 s, presses at 10.0, 10.8 and 11.6 eject, although the first and last are
// 1.6 s apart. If the third came at 12.0, 1.2 s after the second, it would start a new series with
// a count of 1.
void EjectionManager::onEjectKey(CEntity* aircraft, const SimTime& now) {
  if (now - _lastPressTime < _settings.keyTimeDistance) {
    ++_pressCount;
    if (_pressCount >= 3) {
      _pressCount = 0;
      _lastPressTime = 0.0;
      eject(aircraft, now);
    } else {
      _lastPressTime = now;
    }
    return;
  }
  _lastPressTime = now;
  _pressCount = 1;
}

void EjectionManager::eject(CEntity* aircraft, const SimTime& now) {
  if (!aircraft) return;
  SubpartThrowMotion* thrower = throwerOf(*aircraft);
  MStatus* status = aircraft->status();
  MMotion* unit = aircraft->motion();
  if (!thrower || !unit || thrower->isEjected()) return;
  // A player-controlled aircraft can be left at any time, another one only once it has been hit.
  // The test has to precede switchControlStatus below, which ends player control.
  if (!status || (status->controlMode() != PLAYER_CONTROLLED && status->status() != LifeStatus::kHit)) return;

  // Scheduled before the height is judged, so the call is made for a low ejection as well.
  scheduleSimEvent(std::make_unique<FlightControllerEjectReport>(aircraft->id()), now + kRadioDelay, 0.0);
  const Vector3 position = unit->position(now);

  // These inputs go in before the aircraft becomes uncontrolled: one for the autopilot, one for
  // the engine, and last a stick held slightly off centre.
  MotionInput autopilotOff;
  autopilotOff.type = MI_AUTOPILOT;
  unit->onMotionInput(autopilotOff);
  MotionInput engine;
  engine.type = kEngineInput;
  unit->onMotionInput(engine);
  MotionInput stick;
  stick.type = MI_JOYSTICK;
  stick.value1 = 0.2f;
  stick.value2 = 0.1f;
  unit->onMotionInput(stick);

  status->switchControlStatus(UNCONTROLLED);
  if (MotionServices* services = motionServices()) services->debriefingEvent(*aircraft, 0);

  // Height over the ground below the aircraft, not the plain z coordinate.
  const float height = position.z - terrainHeightAt(position);
  // The roll within [-pi, pi]: a stored roll of -300 degrees is a roll of 60.
  const float roll = std::fabs(angleDifference(0.0f, unit->location(now).angVec.roll.value()));
  // Below 50 the ejection is too low at any roll; from 50 up to 200 it is too low only when the
  // roll exceeds 90 degrees. At a height of 120, a roll of 100 degrees is too low and one of 80 is
  // not; from 200 upwards roll no longer matters.
  const bool tooLow = height < kLowestHeight || (height < kUpsideDownHeight && roll > kUpsideDownRoll);
  const SimTime seatTime = now + static_cast<SimTime>(_settings.interval);
  if (tooLow) {
    // Parts and seats still go, but the player-out event is posted now instead of at the end of a
    // parachute flight, and the camera is not moved.
    thrower->throwParts();
    thrower->throwSeats(seatTime);
    postPlayerOut(aircraft->id().pack());
    return;
  }

  // spawnParachuter reads this later to decide whether the end of the flight takes the player out.
  // Ejecting from an aircraft other than the player's sets it back to 0.
  _playerEjected = aircraft == playerAircraftPtr ? 1 : 0;
  // The current view must be read before attachMainCamera replaces it. Without motion services the
  // mode is -1, which matches none of the outside views tested below.
  MotionServices* services = motionServices();
  const int camera = services ? services->currentCameraIndex() : 0;
  const int mode = services ? services->cameraViewMode(camera) : -1;
  const CEntity* viewed = services ? services->cameraEntity(camera) : nullptr;

  showFromOutside(*aircraft);
  // For an aircraft other than the player's, the camera moves only if it already shows that
  // aircraft in one of these modes, so an ejection elsewhere does not pull the view away.
  const bool outsideView = (mode == 6 || mode == 9 || mode == kEjectionView) && viewed == aircraft;
  const bool moveCamera = _playerEjected != 0 || outsideView;
  if (moveCamera)
    attachMainCamera(now, aircraft, Vector3{1500.0f, 900.0f, -200.0f}, degrees(-10.0f, 0.0f, 120.0f),
                     _settings.randomFlyby);

  thrower->throwParts();
  thrower->throwSeats(seatTime);

  // The parachuter's id is taken now because spawnParachuter advances _next when it brings one
  // into play. With the default settings the seats go 2 s after the ejection and the camera
  // follows at 5 s.
  if (moveCamera && !_reserve.empty())
    scheduleSimEvent(std::make_unique<EjectCameraChangeEvent>(_reserve[_next], _settings.randomFlyby),
                     now + static_cast<SimTime>(_settings.parachuterFlyBy), 0.0);
}

void EjectionManager::spawnParachuter(const Vector3& position) {
  if (_reserve.empty()) return;
  CEntity* parachuter = EntityDirectory::find(_reserve[_next]);
  // Advances before the checks, so an entity that is gone uses up its turn instead of blocking the
  // reserve. With three parachuters the index runs 0, 1, 2, 0, and earlier ones are used again.
  _next = (_next + 1) % _reserve.size();
  MMotion* unit = parachuter ? parachuter->motion() : nullptr;
  if (!unit) return;
  const SimTime now = currentSimTime();

  // A parachuter used before still has its last flight current: its update event is
  // cancelled before the motion is replaced.
  if (dynamic_cast<CMParachuteMotion*>(unit->currentMotion())) unit->currentMotion()->stopModelMotion(now);
  // The new motion is set up while still pending, then committed, then started; the order matters
  // because startCurrentMotion acts on the committed one. If the motion is not a parachute motion,
  // the parachuter is not shown.
  auto* chute = dynamic_cast<CMParachuteMotion*>(unit->setMotionType(MT_PARACHUTE));
  if (!chute) return;
  chute->initParachute(SixDegFreedom{position, zeroOrientation()}, Vector3{25.0f, 30.0f, -5.0f});
  unit->commitPendingMotion();
  unit->startCurrentMotion(now, SixDegFreedom{position, degrees(0.0f, 0.0f, -90.0f)}, Vector3{0.0f, 0.0f, -100.0f});

  if (_playerEjected != 0) {
    // The event gets the player aircraft's id, not the parachuter's, since that aircraft is the
    // one reported out. Its time is read from the motion after the start.
    const EntityId player = playerAircraftPtr ? playerAircraftPtr->id() : nullEntityId();
    scheduleSimEvent(std::make_unique<JumpToTacticalDisplayEvent>(player), chute->lastTimeToUse(), 0.0);
  }
  if (EntityVisuals* visuals = parachuter->visuals()) visuals->show();
}

void EntityEjectionEntry::onEjectKey(CEntity* aircraft, const SimTime& now) {
  EjectionManager::instance().onEjectKey(aircraft, now);
}
