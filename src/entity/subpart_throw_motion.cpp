/*
 * Answers how the crew, the parts and the spinners of an aircraft are drawn, and throws seats and
 * parts off it step by step. A throw is a repeating event that rewrites an offset held by the
 * component, and the drawing picks up the new place at its next question. The event keeps no
 * pointer to the component or the record, only the aircraft's id, a target and a serial. The
 * attached records and their serials lie in two parallel lists that must change together.
 * findSubparts has to run before throwParts, because the parts start from the offsets it stored.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "entity/ejection_manager.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/subpart_motion.h"
#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kPilotOnChair = 30043;
constexpr int kFirstSeat = 20;
constexpr int kSecondSeat = 21;
constexpr int kFirstPart = 22;
constexpr int kSecondPart = 23;
constexpr int kFirstSpinner = 29;
constexpr int kLastSpinner = 32;
constexpr float kSpinStep = 10.0f;
constexpr SimTime kThrowPeriod = 0.05;
// A thrown object is clear of the aircraft beyond this distance.
constexpr float kClearDistance = 100.0f;
// At 20 runs a second, 3 per run makes 60 units a second. An object starting at height 1 is at
// exactly 100 after 33 runs, which is not yet clear, and ends on the 34th at 103.
constexpr float kDefaultThrowSpeed = 3.0f;
// A speed outside (0, kMaxThrowSpeed) would never clear the aircraft or jump past it.
constexpr float kMaxThrowSpeed = 1000.0f;

// Shared by all aircraft: a newly created component rereads it, and throws already under way use
// the new value from their next run.
float throwSpeed = kDefaultThrowSpeed;

void readThrowSpeed() {
  const float value = getProfileFloat("Eject", "Speed", throwSpeed);
  // A rejected value leaves the last accepted speed in force.
  if (std::isfinite(value) && value > 0.0f && value < kMaxThrowSpeed) throwSpeed = value;
}

// The offset of sub-part id in the owner's model; false when the model has none.
bool subpartOffset(const CEntity* owner, int id, Vector3& offset) {
  const EntityVisuals* visuals = owner ? owner->visuals() : nullptr;
  const AircraftGraphicObject* model = visuals ? visuals->model() : nullptr;
  const SubpartGraphicObject* part = model ? model->findSubpart(id) : nullptr;
  if (!part) return false;
  offset = part->offset();
  return true;
}

Orientation ownerOrientation(const CEntity* owner, const SimTime& t) {
  MMotion* unit = owner ? owner->motion() : nullptr;
  return unit ? unit->orientation(t) : zeroOrientation();
}

// Null when the entity is gone or its sub-part component is of another kind.
SubpartThrowMotion* throwerOf(const EntityId& id) {
  CEntity* entity = EntityDirectory::find(id);
  return entity ? dynamic_cast<SubpartThrowMotion*>(entity->subpartMotion()) : nullptr;
}

// Moves one thrown object along the aircraft's vertical axis as it was at the throw, 0.05 s
// a step, until it is clear. It names the aircraft by id and its object by target and
// serial, and finds both again at every run, so an aircraft or seat that went away in
// between just ends the throw.
class SubpartThrowEvent final : public SimEvent {
 public:
  SubpartThrowEvent(const EntityId& aircraft, SubpartThrowMotion::ThrowTarget target, uint32_t serial,
                    const Vector3& start, const Orientation& attitude, bool spawn)
      : _aircraft(aircraft), _target(target), _serial(serial), _spawn(spawn) {
    // Objects above the model's origin go up and those below it go down. At height 0 the direction
    // is zero, so the object stays where it is while the distance still counts up.
    const Vector3 up = start.z > 0.0f ? Vector3{0.0f, 0.0f, 1.0f}
                                      : (start.z < 0.0f ? Vector3{0.0f, 0.0f, -1.0f} : zeroVector());
    // Stored in world axes, so a later roll or pitch of the aircraft does not bend the path.
    _direction = transformPoint(up, poseAttitude(SixDegFreedom{zeroVector(), attitude}));
    _distance = std::fabs(start.z);
    // The start height lives in _distance, hence the 0 here. x and y are negated because execute
    // negates the sum again: a start of (1, 2, 3) gives base (-1, -2, 0) and distance 3, and the
    // first run at speed 3 with unchanged attitude writes (1, 2, 6).
    _base = Vector3{-start.x, -start.y, 0.0f};
  }

  SubpartThrowEvent(const SubpartThrowEvent&) = default;
  SubpartThrowEvent& operator=(const SubpartThrowEvent&) = delete;

  void setId(std::uint32_t id) { _id = id; }

  void execute() override {
    SubpartThrowMotion* thrower = throwerOf(_aircraft);
    Vector3* offset = thrower ? thrower->throwOffset(_target, _serial) : nullptr;
    if (!offset) {
      end();
      return;
    }
    const SimTime now = currentSimTime();
    CEntity* aircraft = thrower->owner();
    _distance += subpartThrowSpeed();
    // The transposed rotation is its inverse, so it takes the world direction back into the
    // aircraft's present axes, in which the offset is drawn.
    Transform4x4 frame = poseAttitude(SixDegFreedom{zeroVector(), ownerOrientation(aircraft, now)});
    frame.transpose();
    const Vector3 r = transformPoint(_direction, frame);
    *offset = Vector3{-(_base.x + _distance * r.x), -(_base.y + _distance * r.y), _base.z + _distance * r.z};
    if (_distance <= kClearDistance) return;

    if (_spawn) {
      MMotion* unit = aircraft ? aircraft->motion() : nullptr;
      const SixDegFreedom pose = unit ? unit->location(now) : SixDegFreedom{};
      // Uses the offset written just above, so the parachuter appears where the seat was last
      // placed. This must come before removeSeat, which frees the record that offset points into.
      const Vector3 world = transformPoint(*offset, poseTransform(pose));
      EjectionManager::instance().spawnParachuter(world);
    }
    // For a part this clears _partsShown; for a seat it marks the record as no longer being
    // thrown.
    if (int32_t* flag = thrower->throwFlag(_target, _serial)) *flag = 0;
    if (_spawn) thrower->removeSeat(_serial);
    end();
  }

  // The copy moves the same object from where it is; only the first throw spawns.
  std::unique_ptr<SimEvent> clone() const override {
    auto copy = std::make_unique<SubpartThrowEvent>(*this);
    copy->_spawn = false;
    // The id names the original's entry in the scheduler, so the copy must not be able to cancel
    // it.
    copy->_id = 0;
    return copy;
  }
  std::string describe() const override { return "Throwing subpart motion."; }

 private:
  void end() {
    // The event repeats until it is cancelled by its id; 0 means that none has been set.
    if (_id != 0) cancelSimEvent(_id);
  }

  EntityId _aircraft;
  SubpartThrowMotion::ThrowTarget _target;
  uint32_t _serial;
  Vector3 _direction;
  Vector3 _base;
  float _distance = 0.0f;
  std::uint32_t _id = 0;
  bool _spawn;
};

}  // namespace

float subpartThrowSpeed() { return throwSpeed; }

SubpartThrowMotion::SubpartThrowMotion(CEntity* owner) : SubpartMotion(owner) { readThrowSpeed(); }

SubpartThrowMotion::~SubpartThrowMotion() = default;

void SubpartThrowMotion::animateSubpart(const SimTime& t, int32_t id, int32_t* shown, Vector3* offset,
                                        Orientation* orientation) {
  switch (id) {
    case kFirstSeat:
    case kSecondSeat:
      // The crew is hidden once the seats are thrown, and also while the flag is set for the view
      // from the cockpit.
      if (shown) *shown = _crewState != 0 && flag() == 0 ? 1 : 0;
      if (orientation) orientation->roll = Angle(0.0f);
      return;
    case kFirstPart:
    case kSecondPart:
      // During a throw these are the moving offsets, so the part is drawn along its path.
      if (offset) *offset = id == kFirstPart ? _offset22 : _offset23;
      if (shown) *shown = _partsShown != 0 && flag() == 0 ? 1 : 0;
      return;
    default:
      break;
  }
  if (id >= kFirstSpinner && id <= kLastSpinner) {
    _spinAngle += kSpinStep;
    // The angle advances per question and is shared by the four spinners. 360 itself passes this
    // test and is answered as 0; an angle of 190 is answered as -170.
    if (_spinAngle > 360.0f) _spinAngle = 0.0f;
    float degrees = std::fmod(_spinAngle, 360.0f);
    if (degrees > 180.0f) degrees -= 360.0f;
    if (orientation) orientation->roll = Angle(degrees * kPi / 180.0f);
    return;
  }
  if (MMotion* unit = owner() ? owner()->motion() : nullptr) unit->animateSubpart(t, id, shown, offset, orientation);
}

void SubpartThrowMotion::attachObject(const GraphicObject* object, const Vector3& offset,
                                      const Orientation& orientation, int32_t flag) {
  auto record = std::make_unique<AttachedObject>();
  record->object = object;
  record->offset = offset;
  record->orientation = orientation;
  record->flag = flag;
  addAttached(std::move(record));
}

void SubpartThrowMotion::addAttached(std::unique_ptr<AttachedObject> record) {
  if (!record) return;
  _attached.push_back(std::move(record));
  // Serials start at 1 and stay with their record when indices shift: after removing index 0 from
  // serials 1 and 2, serial 2 is found at index 0.
  _serials.push_back(_nextSerial++);
}

const AttachedObject* SubpartThrowMotion::attachedAt(int32_t index) const {
  return index >= 0 && index < attachedCount() ? _attached[static_cast<std::size_t>(index)].get() : nullptr;
}

void SubpartThrowMotion::removeAttached(int32_t index) {
  if (index < 0 || index >= attachedCount()) return;
  _attached.erase(_attached.begin() + index);
  _serials.erase(_serials.begin() + index);
}

void SubpartThrowMotion::findSubparts() {
  // When the model lacks the part, its offset keeps the earlier value.
  subpartOffset(owner(), kFirstPart, _offset22);
  subpartOffset(owner(), kSecondPart, _offset23);
  _crewState = 1;
  _partsShown = 1;
}

void SubpartThrowMotion::throwParts() {
  const SimTime now = currentSimTime();
  // Parts are not in the attached list, so their serial is an unused 0, and they spawn no
  // parachuter.
  scheduleThrow(ThrowTarget::kPart22, 0, _offset22, now, false);
  scheduleThrow(ThrowTarget::kPart23, 0, _offset23, now, false);
}

void SubpartThrowMotion::throwSeats(const SimTime& t) {
  // Set before the seats are looked up, so the aircraft counts as ejected even if its model has no
  // seats.
  _crewState = 0;
  for (int seat : {kFirstSeat, kSecondSeat}) {
    Vector3 offset;
    if (!subpartOffset(owner(), seat, offset)) continue;
    auto record = std::make_unique<AttachedObject>();
    record->object = findGraphicObject(kPilotOnChair);
    record->offset = offset;
    record->flag = 1;
    startThrow(t, std::move(record));
  }
}

void SubpartThrowMotion::startThrow(const SimTime& t, std::unique_ptr<AttachedObject> record) {
  if (!record || !record->object) return;
  // Copied first, because the record is moved away on the next line; the last serial is then the
  // one addAttached has just given it.
  const Vector3 offset = record->offset;
  addAttached(std::move(record));
  scheduleThrow(ThrowTarget::kSeat, _serials.back(), offset, t, true);
}

void SubpartThrowMotion::scheduleThrow(ThrowTarget target, uint32_t serial, const Vector3& offset, const SimTime& t,
                                       bool spawn) {
  CEntity* aircraft = owner();
  if (!aircraft) return;
  // The attitude is taken now, even if the throw begins at a later t.
  auto event = std::make_unique<SubpartThrowEvent>(aircraft->id(), target, serial, offset,
                                                   ownerOrientation(aircraft, currentSimTime()), spawn);
  // The id is known only after scheduling, when the event has already been moved to the scheduler,
  // so its address is kept here.
  SubpartThrowEvent* thrown = event.get();
  const std::uint32_t id = scheduleSimEvent(std::move(event), t, kThrowPeriod);
  if (id != 0) thrown->setId(id);
}

Vector3* SubpartThrowMotion::throwOffset(ThrowTarget target, uint32_t serial) {
  switch (target) {
    case ThrowTarget::kPart22: return &_offset22;
    case ThrowTarget::kPart23: return &_offset23;
    case ThrowTarget::kSeat: break;
  }
  const auto it = std::find(_serials.begin(), _serials.end(), serial);
  // The pointer is good only until the record is removed, which is why the event asks again at
  // each run.
  return it == _serials.end() ? nullptr : &_attached[static_cast<std::size_t>(it - _serials.begin())]->offset;
}

int32_t* SubpartThrowMotion::throwFlag(ThrowTarget target, uint32_t serial) {
  // Both parts share this one flag, so the first to get clear hides the other too.
  if (target != ThrowTarget::kSeat) return &_partsShown;
  const auto it = std::find(_serials.begin(), _serials.end(), serial);
  return it == _serials.end() ? nullptr : &_attached[static_cast<std::size_t>(it - _serials.begin())]->flag;
}

void SubpartThrowMotion::removeSeat(uint32_t serial) {
  const auto it = std::find(_serials.begin(), _serials.end(), serial);
  // An unknown serial changes nothing.
  if (it != _serials.end()) removeAttached(static_cast<int32_t>(it - _serials.begin()));
}
