/*
 * Sends a motion's published record as a message and turns a received one into the state of an
 * entity's motion. Writing picks the stream layout by the motion's actual class, reading by the
 * type number, and both answer false for other motions. A received record is decoded in full
 * before the entity is touched, then copied into the write record and published by a swap.
 */
#include "flight/player_flight_replicator.h"

#include "flight/controlled_motion.h"
#include "flight/real_flight_motion.h"
#include "kernel/message_stream.h"

bool PlayerFlightReplicator::writeState(MMotion&, ModelMotion& motion, const SimTime&, MessageStream& out) {
  if (auto* real = dynamic_cast<RealFlightMotion*>(&motion)) {
    writeRealFlightMotionState(out, real->readRecord());
  } else if (auto* controlled = dynamic_cast<ControlledMotion*>(&motion)) {
    writeControlledMotionState(out, controlled->readRecord());
  } else {
    return false;
  }
  return out.ok();
}

namespace {

// The unit's current motion when it is of type Motion; otherwise a new one made current
// without a start (the state it receives is its start).
template <class Motion>
Motion* motionFor(MMotion& unit, int motionType) {
  if (auto* current = dynamic_cast<Motion*>(unit.currentMotion())) return current;
  auto* made = dynamic_cast<Motion*>(unit.setMotionType(motionType));
  if (!made) return nullptr;
  unit.commitPendingMotion();
  made->initNonStateMemebers();
  return made;
}

template <class Motion, class State>
bool take(MMotion& unit, int motionType, MessageStream& in, bool (*read)(MessageStream&, State&)) {
  State record;
  // Decoding comes before motionFor because that call can replace the unit's current motion, which
  // an unreadable message must not do.
  if (!read(in, record)) return false;
  Motion* motion = motionFor<Motion>(unit, motionType);
  if (!motion) return false;
  motion->writeRecord() = record;
  motion->swapStates();
  return true;
}

}  // namespace

bool PlayerFlightReplicator::readState(MMotion& unit, int motionType, MessageStream& in) {
  if (motionType == MT_REAL_FLIGHT)
    return take<RealFlightMotion, RealFlightMotionState>(unit, motionType, in, readRealFlightMotionState);
  if (motionType == MT_CONTROLLED)
    return take<ControlledMotion, ControlledMotionState>(unit, motionType, in, readControlledMotionState);
  return false;
}
