/*
 * Checks the autopilot's loop messages on both sides of the link. The first tests write a message
 * into a bit stream, read it back and compare the fields, with a tolerance for the real-valued
 * ones. The refusal test cuts a valid stream short and builds one of another type by hand. The
 * RemoteLoops tests skip the stream and hand messages straight to a flying aircraft's pilot, then
 * look at its loop index, stored values and watch point.
 */
#include <vector>

#include "autopilot_fixture.h"
#include "net/net_bit_stream.h"

namespace {

using autopilot_test::AutopilotWorld;

// The reader gets the exact bit length as well as the byte count, so padding in the last byte
// cannot pass for data. Callers assert the result before they look at received.
template <class Message>
bool roundTrip(const Message& sent, LoopMessage& received) {
  NetBitStream out;
  writeLoopMessage(out, sent);
  NetBitStream in(out.bytes().data(), out.bytes().size(), out.bitLength());
  return readLoopMessage(in, received);
}

// The key has its top bit set, so a field narrower than 32 bits would fail expectHeader.
LoopMessageHeader header(std::int32_t type) {
  LoopMessageHeader h;
  h.sender = 5;
  h.controlFlag = 1;
  h.type = type;
  h.entityKey = 0xfedcba98u;
  return h;
}

void expectHeader(const LoopMessageHeader& h, std::int32_t type) {
  EXPECT_EQ(h.sender, 5);
  EXPECT_EQ(h.controlFlag, 1);
  EXPECT_EQ(h.type, type);
  EXPECT_EQ(h.entityKey, 0xfedcba98u);
}

TEST(LoopMessages, ValuesAndPointsTravelInTheirFields) {
  for (std::int32_t type : {kLoopSideMessage, kLoopPhaseMessage}) {
    // 32767 and -32768 are the ends of the signed 16-bit range, and -1 shows whether the sign
    // survives.
    for (std::int32_t value : {0, 1, -1, 32767, -32768}) {
      EntityValueMessage m;
      m.header = header(type);
      m.value = value;
      LoopMessage r;
      ASSERT_TRUE(roundTrip(m, r));
      EXPECT_EQ(r.type, type);
      expectHeader(r.value.header, type);
      EXPECT_EQ(r.value.value, value);
    }
  }
  for (std::int32_t type : {kLoopVectorMessage, kLeadPointMessage}) {
    EntityVectorMessage m;
    m.header = header(type);
    m.point = Vector3(123456.7f, -98765.4f, 3000.5f);
    LoopMessage r;
    ASSERT_TRUE(roundTrip(m, r));
    expectHeader(r.vector.header, type);
    // One step of the 22-bit field is about 0.95 m.
    EXPECT_NEAR(r.vector.point.x, m.point.x, 1.0f);
    EXPECT_NEAR(r.vector.point.y, m.point.y, 1.0f);
    EXPECT_NEAR(r.vector.point.z, m.point.z, 1.0f);
  }
}

TEST(LoopMessages, ALoopPathTravelsWithTheAircraftsState) {
  LoopPathMessage m;
  m.header = header(kLoopPathMessage);
  m.count = 2;
  m.path[0] = 1;
  m.path[1] = 17;
  m.position = Vector3(-5000.0f, 250000.0f, 1200.0f);
  m.velocity = Vector3(-150.5f, 200.25f, -12.0f);
  m.bankDegrees = -35.5f;
  m.speedBrake = 1;
  m.gearDown = 1;
  LoopMessage r;
  ASSERT_TRUE(roundTrip(m, r));
  const LoopPathMessage& p = r.path;
  expectHeader(p.header, kLoopPathMessage);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.path[0], 1);
  EXPECT_EQ(p.path[1], 17);
  EXPECT_EQ(p.path[2], 0);
  EXPECT_NEAR(p.position.y, 250000.0f, 1.0f);
  EXPECT_NEAR(p.velocity.x, -150.5f, 0.05f);
  EXPECT_NEAR(p.velocity.z, -12.0f, 0.05f);
  EXPECT_NEAR(p.bankDegrees, -35.5f, 0.05f);
  EXPECT_EQ(p.speedBrake, 1);
  EXPECT_EQ(p.flaps, 0);
  EXPECT_EQ(p.gearDown, 1);
  // A bank beyond half a turn is sent as its equal within -180 .. 180.
  m.bankDegrees = 270.0f;
  // 270 - 360 = -90. The same r is read into again, so the earlier -35.5 has to be overwritten.
  ASSERT_TRUE(roundTrip(m, r));
  EXPECT_NEAR(r.path.bankDegrees, -90.0f, 0.05f);
}

TEST(LoopMessages, ShortStreamsAndOtherTypesAreRefused) {
  LoopPathMessage m;
  m.header = header(kLoopPathMessage);
  NetBitStream out;
  writeLoopMessage(out, m);
  LoopMessage r;
  // The header takes 4 + 1 + 6 + 32 = 43 bits, so the cuts are an empty stream, a broken header, a
  // header with no body, and a message one bit short.
  for (std::size_t bits : {std::size_t{0}, std::size_t{10}, std::size_t{43}, out.bitLength() - 1}) {
    NetBitStream in(out.bytes().data(), out.bytes().size(), bits);
    EXPECT_FALSE(readLoopMessage(in, r)) << bits;
  }
  // The same header layout with type 19, and 32 more bits so that the stream does not end at the
  // key.
  NetBitStream other;
  other.putBits(0, 4);
  other.putBits(0, 1);
  other.putBits(19, 6);
  other.putBits(1, 32);
  other.putBits(0, 32);
  NetBitStream in(other.bytes().data(), other.bytes().size(), other.bitLength());
  EXPECT_FALSE(readLoopMessage(in, r));
}

// The remote copy's side: the replay of a received path sets the running indices and
// finishes the loop it reaches, and its parents advance as on the authority.
class RemoteLoops : public AutopilotWorld {
 protected:
  void SetUp() override {
    AutopilotWorld::SetUp();
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  }
};

TEST_F(RemoteLoops, AReceivedPathFinishesTheLoopItNames) {
  command(12);
  LevelFlightCL& level = pilot()._levelFlight;
  ASSERT_EQ(level.currentSub(), 0);
  LoopPathMessage m;
  // The one-entry path names sub-loop 0, which the root is already running; the replay finishes
  // that stage and the root moves on to 1.
  m.count = 1;
  m.path[0] = 0;
  pilot().applyLoopPath(m);
  EXPECT_EQ(level.currentSub(), 1) << "the first stage finished, the second runs";
  EXPECT_EQ(pilot().activeLeaf(), &level._keepOrientation);
  EXPECT_TRUE(pilot().loopPath().empty());
  // An index beyond the sub-loops replays nothing and leaves the stack empty.
  m.path[0] = 5;
  pilot().applyLoopPath(m);
  EXPECT_EQ(level.currentSub(), 1);
  EXPECT_TRUE(pilot().loopPath().empty());
  // The root goes back from 1 to 0, then index 3 is refused one level down, so no loop is finished
  // and the root does not advance.
  m.count = 2;
  m.path[0] = 0;
  m.path[1] = 3;
  pilot().applyLoopPath(m);
  EXPECT_EQ(level.currentSub(), 0) << "the root's index is set before the bad one is met";
  EXPECT_TRUE(pilot().loopPath().empty());
}

TEST_F(RemoteLoops, ValuesGoToTheCurrentLoopAndLeadPointsStartTheCatchUp) {
  pilot().setRemoteLoopValue(3);  // no loop yet: ignored
  command(12);
  pilot().setRemoteLoopValue(3);
  pilot().setRemoteLoopVector(Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(pilot()._levelFlight._syncValue, 3);
  EXPECT_EQ(pilot()._levelFlight._syncVector, Vector3(1.0f, 2.0f, 3.0f));

  EntityVectorMessage lead;
  lead.header.type = kLeadPointMessage;
  lead.point = pose().linVec + Vector3(0.0f, 300.0f, 0.0f);
  pilot().applyRemoteLeafUpdate(lead);
  ControlLoop* leaf = pilot().activeLeaf();
  EXPECT_FALSE(leaf->watchActive()) << "within 500 m";
  // About 2828 m away, beyond the 500 m limit. The copy is kept because lead.point changes before
  // the last check.
  const Vector3 far = pose().linVec + Vector3(2000.0f, 2000.0f, 0.0f);
  lead.point = far;
  pilot().applyRemoteLeafUpdate(lead);
  EXPECT_TRUE(leaf->watchActive());
  EXPECT_EQ(leaf->watchPoint(), lead.point);
  EXPECT_FLOAT_EQ(pilot().fly2TargetLoop()->_wantedSpeed, 450.0f);
  EXPECT_EQ(pilot().fly2TargetLoop()->target().linVec, lead.point);
  command(0);
  // At 4000 m the distance alone would start the watch, so only the missing command can explain
  // why nothing changes.
  lead.point = pose().linVec + Vector3(0.0f, 4000.0f, 0.0f);
  pilot().applyRemoteLeafUpdate(lead);
  EXPECT_EQ(leaf->watchPoint(), far) << "no command: ignored";
}

}  // namespace
