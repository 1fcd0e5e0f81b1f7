// What the weapon motions share: the questions they ask of the weapon entity that owns
// them (through the entity layer's WeaponMotionHost and the world's MotionServices), the
// weapon's record of the weapon motion table, a one-shot update event that calls back
// into its motion, and the little geometry of impacts and body axes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "motion/weapon_motion_table.h"

class CEntity;
class MMotion;

// The entity layer's answers about weapons and targets, installed by the world
// (UpLink<WeaponMotionHost>); while none is installed no owner is a weapon and no target
// is found. Targets are named by their packed entity id (0: none).
class WeaponMotionHost {
 public:
  virtual ~WeaponMotionHost() = default;
  virtual bool isWeapon(const CEntity& entity) = 0;
  virtual int weaponTypeCode(const CEntity& weapon) = 0;
  virtual int weaponSubId(const CEntity& weapon) = 0;
  // The point of the target record last handed to the weapon.
  virtual Vector3 weaponTargetPoint(const CEntity& weapon) = 0;
  virtual void hideVisuals(CEntity& entity) = 0;
  // Whether the weapon was released by the local player's own aircraft.
  virtual bool launchedByLocalPlayer(const CEntity& weapon) = 0;
  virtual std::uint32_t entityKey(const CEntity& entity) = 0;
  // The motion unit of the entity with that key; null when it is gone or has none.
  virtual MMotion* motionOfKey(std::uint32_t key) = 0;
};

// The weapon entity behind a motion unit, as far as the motions need it.
class WeaponOwner {
 public:
  explicit WeaponOwner(MMotion* unit) : _unit(unit) {}

  // The owner entity when it is a weapon, else null.
  CEntity* weapon() const;
  // The weapon's record of the weapon motion table, neutral values when the owner is no
  // weapon or its type has no record (reported once by the table).
  const WeaponMotionParams& params() const;
  // Asks the weapon entity to explode at the pose (nothing without a weapon entity).
  void detonate(const SimTime& t, const SixDegFreedom& pose) const;
  void notifyNearTarget(const SimTime& t) const;
  bool targetPoint(Vector3& point) const;
  void hideVisuals() const;
  bool launchedByLocalPlayer() const;

 private:
  MMotion* _unit;
};

WeaponMotionHost* weaponMotionHost();
// The packed id of an entity (0 for none) and the motion unit of an id.
std::uint32_t entityKeyOf(const CEntity* entity);
MMotion* motionOfKey(std::uint32_t key);
// The debug parameter of the weapon motion table.
float weaponDebugParam(int i);

// A draw of the program's random source as a float in [0, 1].
float random01();

// Schedules a one-shot event at time t into id, cancelling the event id held before.
void scheduleMotionEvent(std::uint32_t& id, std::unique_ptr<SimEvent> event, const SimTime& t);
// Cancels the pending event of id (if any) and clears the id.
void cancelMotionEvent(std::uint32_t& id);

// The one-shot update event of a weapon motion: it calls Update on its motion at the
// current time. The motion cancels it before it goes away, so the pointer never dangles.
template <class Motion, void (Motion::*Update)(const SimTime&)>
class WeaponUpdateEvent final : public SimEvent {
 public:
  WeaponUpdateEvent(Motion* motion, const char* header, const char* className)
      : _motion(motion), _header(header), _className(className) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<WeaponUpdateEvent>(_motion, _header, _className);
  }
  std::string describe() const override { return describeEventClass(_header, _className); }

 private:
  Motion* _motion;
  const char* _header;
  const char* _className;
};

SimTime weaponEventNow();

template <class Motion, void (Motion::*Update)(const SimTime&)>
void WeaponUpdateEvent<Motion, Update>::execute() {
  if (_motion) (_motion->*Update)(weaponEventNow());
}

// Publishes the write record of a double-buffered motion: the records change roles and the
// new read record is copied into the new write record.
template <class State>
void flipStates(std::array<State, 2>& states, int& readIndex, State*& read, State*& write) {
  readIndex = 1 - readIndex;
  read = &states[static_cast<std::size_t>(readIndex)];
  write = &states[static_cast<std::size_t>(1 - readIndex)];
  *write = *read;
}

// The point of the segment a-b nearest to p, the projection held inside the segment.
Vector3 impactPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
// The body's forward (y) and up (z) axes of an attitude, in world axes.
Vector3 bodyForward(const Orientation& o);
Vector3 bodyUp(const Orientation& o);
// The unit vector of v, the zero vector for a zero v.
Vector3 unitOrZero(const Vector3& v);
// The terrain height at (x, y); 0 without a terrain engine.
float terrainHeightOrZero(float x, float y);
// Raises a position that lies deeper than 1 m below the terrain to that depth.
void keepAboveBurialDepth(Vector3& position);
