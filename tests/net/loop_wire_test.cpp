// The control loops' messages leave through the world's link to the communicator: every
// kind reaches every other player as the loops packed it.
#include <gtest/gtest.h>

#include "autopilot/loop_messages.h"
#include "memory_wire.h"
#include "world/network_links.h"

namespace {

// Puts player 1's communicator behind the global pointer, so what the network object sends ends up
// in the wire's packet list. The destructor clears the pointer because the wire dies with the
// fixture.
class LoopWire : public ::testing::Test {
 protected:
  LoopWire() { netCommunicatorPtr = &wire.node(1); }
  ~LoopWire() override { netCommunicatorPtr = nullptr; }

  // The one message player 2 got, read back.
  LoopMessage received() {
    // Unless exactly one packet was sent, a default message comes back, so front() is not called
    // on an empty list. The packets then stay in the list and the next count fails too.
    LoopMessage m;
    EXPECT_EQ(wire.sent().size(), 1u);
    if (wire.sent().size() != 1u) return m;
    const MemoryWire::Packet& packet = wire.sent().front();
    EXPECT_EQ(packet.to, 2);
    // The packet holds whole bytes, so the padding bits of the last byte count as received bits
    // here.
    NetBitStream stream(packet.bytes.data(), packet.bytes.size(), packet.bytes.size() * 8);
    EXPECT_TRUE(readLoopMessage(stream, m));
    wire.clearSent();
    return m;
  }

  MemoryWire wire{2};
  WorldLoopMessageNetwork network;
};

TEST_F(LoopWire, EveryKindOfLoopMessageReachesThePeers) {
  for (const int type : {kLoopSideMessage, kLoopPhaseMessage}) {
    EntityValueMessage value;
    value.header = {0, 0, type, 0x01020304u};
    value.value = -3;
    network.sendLoopMessage(value, 0.0);
    const LoopMessage m = received();
    EXPECT_EQ(m.type, type);
    EXPECT_EQ(m.value.header.entityKey, 0x01020304u);
    EXPECT_EQ(m.value.value, -3) << "type " << type;
  }
  for (const int type : {kLoopVectorMessage, kLeadPointMessage}) {
    EntityVectorMessage vector;
    vector.header = {0, 0, type, 77u};
    vector.point = Vector3(1000.0f, -2000.0f, 3000.0f);
    network.sendLoopMessage(vector, 0.0);
    const LoopMessage m = received();
    EXPECT_EQ(m.type, type);
    // Coordinates are compared within a tolerance, 1 here and 0.05 for the path's velocity, while
    // types, keys and counts must match exactly.
    EXPECT_NEAR(m.vector.point.y, -2000.0f, 1.0f) << "type " << type;
  }
  LoopPathMessage path;
  path.header = {0, 0, kLoopPathMessage, 78u};
  path.count = 2;
  path.path[0] = 1;
  path.path[1] = 3;
  path.velocity = Vector3(0.0f, 250.0f, -5.0f);
  network.sendLoopMessage(path, 12.5);
  const LoopMessage m = received();
  EXPECT_EQ(m.type, kLoopPathMessage);
  EXPECT_EQ(m.path.count, 2);
  EXPECT_EQ(m.path.path[1], 3);
  EXPECT_NEAR(m.path.velocity.y, 250.0f, 0.05f);
}

}  // namespace
