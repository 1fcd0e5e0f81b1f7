// A player flight model's state record read from a peer (its first byte picks motion type
// 17 or 16), then published in a motion of that type and asked for its pose, velocity,
// landing verdict and reactions at times before, inside and far beyond the record.
#include <memory>

#include "flight/controlled_motion.h"
#include "flight/real_flight_motion.h"
#include "fuzz_target.h"
#include "kernel/message_stream.h"

namespace {

// Loads a received record into a fresh motion, queries it at several times, then applies the
// control reactions. The entry point picks the motion class and reads the matching record, and the
// seeds are records written by real motions of both classes. Query results are discarded, so only
// a crash or a sanitizer report fails a run.
template <class Motion, class State>
void exercise(const State& record) {
  Motion motion(EK_AIRCRAFT, nullptr);
  // The record goes into the write side, and the swap makes it the one the queries read.
  motion.writeRecord() = record;
  motion.swapStates();
  const double base = record._refTime;
  // The outer times are absolute and the middle ones follow the record: a reference time of 2.0
  // gives 2.0, 2.7 and 32.0.
  for (double t : {-1.0e9, base, base + 0.7, base + 30.0, 1.0e9}) {
    static_cast<void>(motion.location(t));
    static_cast<void>(motion.linVelocity(t));
    static_cast<void>(motion.angVelocity(t));
    static_cast<void>(motion.linAcceleration(t));
    static_cast<void>(motion.angAcceleration(t));
    static_cast<void>(motion.inMotion(t));
    static_cast<void>(motion.timeToPass(t, 100.0f));
    static_cast<void>(motion.calcAircraftMotionMode(t));
  }
  // Reactions come last because they may change the state queried above, and their times only move
  // forward.
  motion.handleJoystickChange(base + 1.0, -3, 4);
  motion.internalSetCollective(base + 1.5, 90.0f);
  motion.checkMotionMode(base + 2.0);
  motion.stopModelMotion(base + 3.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  MessageStream stream = MessageStream::fromBytes(data + 1, size - 1);
  // Any odd first byte selects ControlledMotion; the seeds' kind byte must agree with this test.
  if (data[0] & 1) {
    ControlledMotionState record;
    if (readControlledMotionState(stream, record)) exercise<ControlledMotion>(record);
  } else {
    RealFlightMotionState record;
    if (readRealFlightMotionState(stream, record)) exercise<RealFlightMotion>(record);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto seed = [&](const std::string& name, std::uint8_t kind, const MessageStream& out) {
    std::vector<std::uint8_t> bytes{kind};
    // Copies only up to the write offset, the part actually written.
    bytes.insert(bytes.end(), out.data(), out.data() + out.writeOffset());
    seeds.add(name, bytes);
  };
  const SixDegFreedom pose{Vector3(10.0f, 20.0f, 150.0f), Orientation(0.0f, 0.0f, 0.4f)};
  {
    RealFlightMotion real(EK_AIRCRAFT, nullptr);
    real.setFlightLimits();
    real.startModelMotion(2.0, pose, Vector3(0.0f, 60.0f, 0.0f));
    MessageStream level;
    writeRealFlightMotionState(level, real.readRecord());
    seed("real_level", 0, level);
    // Applied after the level seed is captured, so one motion yields two different records.
    real.handleJoystickChange(3.0, -5, 4);
    MessageStream turning;
    writeRealFlightMotionState(turning, real.readRecord());
    seed("real_turning", 0, turning);
  }
  {
    ControlledMotion controlled(EK_AIRCRAFT, nullptr);
    controlled.setFlightLimits();
    controlled.startModelMotion(2.0, pose, Vector3(0.0f, 0.0f, 0.0f));
    controlled.startHover(2.5);
    controlled.handleJoystickChange(3.0, -3, 3);
    MessageStream hovering;
    writeControlledMotionState(hovering, controlled.readRecord());
    seed("controlled_hovering", 1, hovering);
  }
}
