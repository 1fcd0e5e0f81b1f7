// The three kinds of mission entity: UnarmedObject (no weapons, no brain), ArmedObject
// (weapon handler and brain) and CONTROLLEDAIRCRAFT (cockpit, brain and a flight model
// chosen at init; the player's aircraft is one). Each is built from its id, then given
// its start state with init.
#pragma once

#include "entity/entity.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class MessageStream;

// The start state an entity's init reads: location, orientation (degrees on the
// stream), side and the diameter of its bounding sphere.
struct EntityStartState {
  Vector3 location;
  Orientation orientation;
  int32_t side = 0;
  float size = 0.0f;
};

// Writes a start state in the layout init reads (the mission loader's side).
void writeEntityStartState(MessageStream& stream, const EntityStartState& state);

// The steps init shares between the kinds; false when the stream ended early (the
// values read so far, zero for the rest, are applied).
bool initEntityFromStartState(CEntity& entity, MessageStream& stream, bool controlledAircraft);

class UnarmedObject : public CEntity {
 public:
  explicit UnarmedObject(const EntityId& id);
  ~UnarmedObject() override;
  bool init(MessageStream& stream) { return initEntityFromStartState(*this, stream, false); }
};

class ArmedObject : public CEntity {
 public:
  explicit ArmedObject(const EntityId& id);
  ~ArmedObject() override;
  bool init(MessageStream& stream) { return initEntityFromStartState(*this, stream, false); }
};

class CONTROLLEDAIRCRAFT : public CEntity {
 public:
  explicit CONTROLLEDAIRCRAFT(const EntityId& id);
  ~CONTROLLEDAIRCRAFT() override;
  bool init(MessageStream& stream) { return initEntityFromStartState(*this, stream, true); }

  // 17: RealFlightMotion, 16: ControlledMotion as the pending motion, with its limits.
  void selectFlightModel(int motionType);

  // The newest pose of the player's aircraft, published by the flight models and cameras.
  virtual void setPoseSnapshot(const SimTime& t, const SixDegFreedom& pose);
  virtual void takePoseSnapshot(const SimTime& t);
  // The snapshot while it is at most 0.2 s old, else the motion's location at t.
  virtual SixDegFreedom poseAt(const SimTime& t);

  const SixDegFreedom& snapshotPose() const { return _snapshotPose; }
  SimTime snapshotTime() const { return _snapshotTime; }

 private:
  SixDegFreedom _snapshotPose;
  SimTime _snapshotTime = -1.0;
};
