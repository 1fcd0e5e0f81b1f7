// The sub-part motion component of an entity (slot 15): turrets and thrown parts of the
// model. Its flag word is set by the flight window while it draws the player's own
// aircraft from the cockpit; the status clears it when the aircraft is shown after a hit.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

class CEntity;
struct Vector3;
struct Orientation;

class SubpartMotion {
 public:
  explicit SubpartMotion(CEntity* owner) : _owner(owner) {}
  virtual ~SubpartMotion() = default;
  SubpartMotion(const SubpartMotion&) = delete;
  SubpartMotion& operator=(const SubpartMotion&) = delete;

  CEntity* owner() const { return _owner; }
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

 private:
  CEntity* _owner;
  int32_t _flag = 0;
  int32_t _state = 0;
};

// The thrown parts of the controlled aircraft (canopy, seat); looks its model's
// sub-parts 22 and 23 up again on revival.
class SubpartThrowMotion : public SubpartMotion {
 public:
  using SubpartMotion::SubpartMotion;
  void findSubparts() { ++_lookups; }
  int lookups() const { return _lookups; }

 private:
  int _lookups = 0;
};
