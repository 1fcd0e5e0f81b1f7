// The shape component of an entity (slot 2): its bounding spheres placed at its pose, and
// its entry in the shape registry, refreshed lazily on a schedule predicted from the
// entity's motion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entity/bounding_sphere_set.h"
#include "entity/shape_registry.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;

// A refresh further away than this is not scheduled.
inline constexpr SimTime kShapeUpdateHorizon = 3600.0;
// A direct refresh while a scheduled one is pending needs a move of at least this much.
inline constexpr float kShapeMoveThreshold = 50.0f;

class MShape {
 public:
  MShape(CEntity* owner, const SimTime& minInterval, float updateDistance);
  // Cancels a pending refresh and takes the owner's record out of the registry, so that
  // neither outlives the shape.
  virtual ~MShape();
  MShape(const MShape&) = delete;
  MShape& operator=(const MShape&) = delete;

  // Copies the set and mirrors its radius, offset and centre into the shape record.
  virtual void setSpheres(const BoundingSphereSet& set);
  // Places the spheres at the owner's motion location at t (the registry is not touched).
  virtual void placeAt(const SimTime& t);

  // Refreshes the registry record (see the lazy refresh rules in the implementation).
  void update(const SimTime& t, int fromEvent);
  // A pose received from the network: applied when it moved at least 50 m.
  void place(const SimTime& t, const SixDegFreedom& pose);
  void activate();
  void deactivate();
  // The shape with its location at the motion's location at t (kept as well).
  ShapeRecord shapeAt(const SimTime& t);

  CEntity* owner() const { return _owner; }
  const BoundingSphereSet& spheres() const { return _spheres; }
  const ShapeRecord& shape() const { return _shape; }
  bool active() const { return _active != 0; }
  uint32_t updateEventId() const { return _updateEventId; }
  float updateDistance() const { return _updateDistance; }
  const SimTime& minInterval() const { return _minInterval; }
  const SimTime& lastUpdateTime() const { return _lastUpdateTime; }

 private:
  void cancelPendingUpdate();
  void writeRegistry(const SimTime& t);
  bool movedTo(const Vector3& position) const;

  CEntity* _owner;
  BoundingSphereSet _spheres;
  ShapeRecord _shape;
  int32_t _active = 0;
  uint32_t _updateEventId = 0;
  float _updateDistance;
  SimTime _minInterval;
  SimTime _lastUpdateTime = -3600.0;
};

// Runs the shape's refresh when it comes due.
class MShapeUpdateEvent final : public SimEvent {
 public:
  explicit MShapeUpdateEvent(MShape* shape) : _shape(shape) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<MShapeUpdateEvent>(_shape); }
  std::string describe() const override { return describeEventClass("MShape/MShape", "MShapeUpdateEvent"); }

 private:
  MShape* _shape;
};
