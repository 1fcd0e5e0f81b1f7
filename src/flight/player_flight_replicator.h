// The network side of the player flight models: writes the published state record of a
// motion of type 16 or 17, and takes a received one into the entity's motion, making a
// motion of the received type first when the current one is of another.
#pragma once

#include "motion/mmotion.h"

class PlayerFlightReplicator final : public MotionStateReplicator {
 public:
  bool writeState(MMotion& unit, ModelMotion& motion, const SimTime& t, MessageStream& out) override;
  // A record that does not read (cut short, out of range) changes nothing.
  bool readState(MMotion& unit, int motionType, MessageStream& in) override;
};
