// The sub-part motion component of an entity (slot 15): how the articulated sub-parts of
// its model are shown, and the extra objects hung on the model. Its flag word is set by
// the flight window while it draws the player's own aircraft from the cockpit; the status
// and the ejection clear it when the aircraft is shown from outside.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class GraphicObject;

// An extra graphic object hung on the owner's model (a thrown seat): its offset and
// orientation in the model's frame, and a flag that is 1 while it is being thrown.
struct AttachedObject {
  const GraphicObject* object = nullptr;
  Vector3 offset;
  Orientation orientation;
  int32_t flag = 0;
};

class SubpartMotion {
 public:
  explicit SubpartMotion(CEntity* owner) : _owner(owner) {}
  virtual ~SubpartMotion() = default;
  SubpartMotion(const SubpartMotion&) = delete;
  SubpartMotion& operator=(const SubpartMotion&) = delete;

  CEntity* owner() const { return _owner; }
  // The display flag: its meaning is each component's own.
  int32_t flag() const { return _flag; }
  void setFlag(int32_t flag) { _flag = flag; }
  int32_t stateWord() const { return _state; }
  void clearState() { _state = 0; }

  // The model drawing asks how sub-part id is shown: whether it is drawn, its offset and
  // its rotation. A component writes only what it animates; the caller's values stay
  // otherwise.
  virtual void animateSubpart(const SimTime& t, int32_t id, int32_t* shown, Vector3* offset,
                              Orientation* orientation) {
    (void)t, (void)id, (void)shown, (void)offset, (void)orientation;
  }

  // The objects hung on the model; a component that hangs none keeps none.
  virtual int32_t attachedCount() const { return 0; }
  virtual void attachObject(const GraphicObject* object, const Vector3& offset, const Orientation& orientation,
                            int32_t flag) {
    (void)object, (void)offset, (void)orientation, (void)flag;
  }
  virtual void addAttached(std::unique_ptr<AttachedObject> record) { (void)record; }
  virtual const AttachedObject* attachedAt(int32_t index) const {
    (void)index;
    return nullptr;
  }
  virtual void clearAttached() {}

 private:
  CEntity* _owner;
  int32_t _flag = 0;
  int32_t _state = 0;
};

// The sub-part component of a controlled aircraft: it shows the crew (sub-parts 20 and 21)
// and two cockpit parts (22 and 23), spins sub-parts 29 to 32, hands every other sub-part
// question to the aircraft's motion unit, and throws the parts and the seats off in an
// ejection. A seat that is clear of the aircraft becomes a parachuter.
class SubpartThrowMotion : public SubpartMotion {
 public:
  // Reads the throw speed ([Eject] "Speed").
  explicit SubpartThrowMotion(CEntity* owner);
  ~SubpartThrowMotion() override;

  void animateSubpart(const SimTime& t, int32_t id, int32_t* shown, Vector3* offset,
                      Orientation* orientation) override;

  int32_t attachedCount() const override { return static_cast<int32_t>(_attached.size()); }
  void attachObject(const GraphicObject* object, const Vector3& offset, const Orientation& orientation,
                    int32_t flag) override;
  void addAttached(std::unique_ptr<AttachedObject> record) override;
  const AttachedObject* attachedAt(int32_t index) const override;
  void clearAttached() override {
    _attached.clear();
    _serials.clear();
  }
  // Takes record index out of the list and frees it; the others keep their order.
  virtual void removeAttached(int32_t index);

  void setState(int32_t crew) { _crewState = crew; }
  // The offsets of sub-parts 22 and 23 from the owner's model, and the crew and parts
  // shown again (a new model, a revival).
  void findSubparts();
  bool isEjected() const { return _crewState == 0; }
  // Throws sub-parts 22 and 23 from now on.
  void throwParts();
  // The crew leaves its places; the seats (at sub-parts 20 and 21) are thrown from time t.
  void throwSeats(const SimTime& t);
  // Hangs the record on the model and throws it from time t; a record without a graphic
  // object is dropped.
  void startThrow(const SimTime& t, std::unique_ptr<AttachedObject> record);

  int32_t crewState() const { return _crewState; }
  int32_t partsShown() const { return _partsShown; }
  float spinAngle() const { return _spinAngle; }
  const Vector3& partOffset(int part) const { return part == 23 ? _offset23 : _offset22; }

  // What a throw moves, found again by the thrower on each run.
  enum class ThrowTarget { kPart22, kPart23, kSeat };
  // The offset and the flag a throw moves; null when the record is gone.
  Vector3* throwOffset(ThrowTarget target, uint32_t serial);
  int32_t* throwFlag(ThrowTarget target, uint32_t serial);
  // Frees the seat record of the serial.
  void removeSeat(uint32_t serial);

 private:
  void scheduleThrow(ThrowTarget target, uint32_t serial, const Vector3& offset, const SimTime& t, bool spawn);

  int32_t _crewState = 1;
  float _spinAngle = 0.0f;
  int32_t _partsShown = 1;
  Vector3 _offset22;
  Vector3 _offset23;
  std::vector<std::unique_ptr<AttachedObject>> _attached;
  // The serial of each attached record, by the same index.
  std::vector<uint32_t> _serials;
  uint32_t _nextSerial = 1;
};

// The throw speed every thrown object moves by per run ([Eject] "Speed" as last read).
float subpartThrowSpeed();
