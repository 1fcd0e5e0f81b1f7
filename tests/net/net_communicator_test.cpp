/*
 * Checks how communicators address, stamp, filter and route messages, using a MemoryWire with
 * player 1 as the host. A send packs the message once per remote peer; deliver() passes the bytes
 * to the receiving communicator, which checks length, sender and type before handing the rest to a
 * receiver, and adds up how many were used. The recording receivers take the place of the game
 * behind global links. The last tests cover the routing table and the bit layout of the aircraft
 * messages.
 */
#include "net/net_communicator.h"
#include "net/session_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/uplink.h"
#include "memory_wire.h"
#include "net/aircraft_messages.h"
#include "net/net_game.h"

namespace {

// A message that remembers the destination of every send.
class TracedMessage : public NetMessage {
 public:
  explicit TracedMessage(int type, int destination = NetMsg::kAllPlayers) : NetMessage(type, destination, 0x1234u) {}
  // Runs after each single send, when the message carries that peer's number, so a broadcast
  // leaves one entry per peer.
  void afterSend() override { destinations.push_back(destination()); }
  std::vector<int> destinations;
};

// Type 2: a window message number and the halves of its two parameters.
class WindowNetMessage : public NetMessageBase {
 public:
  // Each parameter is given as two 16-bit halves, low one first: c = 7 and d = 1 arrive as 1 *
  // 65536 + 7 = 65543.
  WindowNetMessage(unsigned m, unsigned a, unsigned b, unsigned c, unsigned d)
      : NetMessageBase(NetMsg::kWindowMessage, NetMsg::kAllPlayers), _fields{m, a, b, c, d} {}

 protected:
  void packFields(NetBitStream& s) const override {
    for (std::uint32_t f : _fields) s.put16(f);
  }

 private:
  std::uint32_t _fields[5];
};

// Takes the place of the game's entity and window receivers and keeps what arrives. The 1 or true
// it returns marks the message as used, which is what deliver() counts.
struct RecordingReceivers final : NetEntityReceivers, NetWindowReceiver {
  struct Call {
    int type;
    int sender;
  };
  struct Window {
    unsigned message;
    std::uint32_t w, l;
  };
  int receiveEntityMessage(NetBitStream&, int type, int sender) override {
    entity.push_back({type, sender});
    return 1;
  }
  int receiveScenarioMessage(NetBitStream&, int sender) override {
    scenario.push_back({NetMsg::kScenarioEvent, sender});
    return 1;
  }
  bool receiveNetworkWindowMessage(unsigned message, std::uint32_t w, std::uint32_t l) override {
    windows.push_back({message, w, l});
    return true;
  }
  std::vector<Call> entity, scenario;
  std::vector<Window> windows;
};

class NetCommunicatorTest : public ::testing::Test {
 protected:
  // Declared before the two links, so it is destroyed after them and they never point at a dead
  // object.
  RecordingReceivers receivers;
  UpLink<NetEntityReceivers>::Scope entityLink{&receivers};
  UpLink<NetWindowReceiver>::Scope windowLink{&receivers};
};

TEST_F(NetCommunicatorTest, BroadcastReachesEveryRemotePeerWithItsDestination) {
  MemoryWire wire(3);
  TracedMessage message(NetMsg::kStatus);
  EXPECT_EQ(wire.node(2).send(&message, nullptr), 2);
  ASSERT_EQ(wire.sent().size(), 2u);
  EXPECT_EQ(wire.sent()[0].to, 1);
  EXPECT_EQ(wire.sent()[1].to, 3);
  EXPECT_EQ(message.destinations, (std::vector<int>{1, 3}));
  // Packed once per peer, with this machine's player as the sender.
  for (const MemoryWire::Packet& p : wire.sent()) {
    ASSERT_EQ(p.bytes.size(), 6u);  // 43 bits
    // The sender's number sits in the lowest four bits of the first byte.
    EXPECT_EQ(p.bytes[0] & 0x0F, 2);
    EXPECT_EQ(p.transportClass, 1);
  }
  // To one peer; to the local player or an unknown one nothing goes.
  wire.clearSent();
  // 2 is the local player, and 7, 0 and 12 are not registered, so 3 is the one destination that
  // yields a packet.
  for (int destination : {3, 2, 7, 0, 12}) {
    TracedMessage one(NetMsg::kStatus, destination);
    wire.node(2).send(&one, nullptr);
  }
  ASSERT_EQ(wire.sent().size(), 1u);
  EXPECT_EQ(wire.sent()[0].to, 3);

  // A player who left gets nothing more.
  wire.clearSent();
  wire.node(2).removePlayer(3);
  TracedMessage after(NetMsg::kStatus);
  EXPECT_EQ(wire.node(2).send(&after, nullptr), 1);
  EXPECT_EQ(after.destinations, (std::vector<int>{1}));
}

TEST_F(NetCommunicatorTest, BroadcastWithoutRemotePlayersSendsNothing) {
  MemoryWire wire(1);
  TracedMessage message(NetMsg::kStatus);
  EXPECT_EQ(wire.node(1).send(&message, nullptr), 0);
  EXPECT_TRUE(wire.sent().empty());
  // A communicator without players or a peer sender must also return 0.
  NetCommunicator alone;
  EXPECT_EQ(alone.send(&message, nullptr), 0);
}

TEST_F(NetCommunicatorTest, EntityMessagesFlowOnlyWhileTheSimulationRuns) {
  MemoryWire wire(2);
  TracedMessage message(NetMsg::kStatus);
  wire.node(1).send(&message, nullptr);
  EXPECT_EQ(wire.deliver(), 0) << "before SIM_START";
  EXPECT_TRUE(receivers.entity.empty());
  // The switch is on the receiving side; node 1 sends in either state. The count of 1 after this
  // shows that the earlier message was dropped and not kept for later.
  wire.node(2).setEntityMessagesEnabled(true);
  wire.node(1).send(&message, nullptr);
  EXPECT_EQ(wire.deliver(), 1);
  ASSERT_EQ(receivers.entity.size(), 1u);
  EXPECT_EQ(receivers.entity[0].type, NetMsg::kStatus);
  EXPECT_EQ(receivers.entity[0].sender, 1);
}

TEST_F(NetCommunicatorTest, ASenderSpeaksOnlyForItself) {
  MemoryWire wire(3);
  NetCommunicator& client = wire.node(2);
  client.setEntityMessagesEnabled(true);
  NetBitStream packed;
  TracedMessage message(NetMsg::kStatus);
  // The sender is set by hand because this message skips send(). The third argument of receive()
  // is the player the bytes came from, and both numbers must agree.
  message.setSender(3);
  message.pack(packed);
  const auto bytes = packed.buffer();
  EXPECT_EQ(client.receive(bytes.data(), packed.byteLength(), 3), 1);
  EXPECT_EQ(client.receive(bytes.data(), packed.byteLength(), 1), 0) << "a header naming another player";
  EXPECT_EQ(client.receive(bytes.data(), packed.byteLength(), 2), 0) << "the local player";
  NetCommunicator stranger;
  stranger.setLocalPlayer(2);
  stranger.setEntityMessagesEnabled(true);
  EXPECT_EQ(stranger.receive(bytes.data(), packed.byteLength(), 3), 0) << "an unregistered player";
  // The buffer has 64 bytes, so the length must be refused before any of them is read.
  EXPECT_EQ(client.receive(bytes.data(), 65, 3), 0) << "longer than a message";
  // The header needs 11 bits and one byte has 8.
  EXPECT_EQ(client.receive(bytes.data(), 1, 3), 0) << "shorter than the header";

  // Control messages are the peer group's; type 3 without the flag goes nowhere.
  TracedMessage control(NetMsg::kControl);
  control.setFlag();
  TracedMessage unflagged(NetMsg::kControl);
  for (TracedMessage* m : {&control, &unflagged}) {
    m->setSender(3);
    m->pack(packed);
    EXPECT_EQ(client.receive(packed.buffer().data(), packed.byteLength(), 3), 0);
  }
  // The header's six bits name types past the routing table's rows: they go nowhere.
  for (std::uint32_t type : {std::uint32_t(NetMsg::kTypeCount), 59u, 63u}) {
    NetBitStream stray;
    // Builds a header by hand: sender 3 in bits 0 to 3, the flag in bit 4 left at 0, and the type
    // from bit 5 up.
    stray.putBits(3u | type << 5, NetMessageBase::kHeaderBits);
    stray.putBits(0x12345678u, 32);
    EXPECT_EQ(client.receive(stray.buffer().data(), stray.byteLength(), 3), 0) << type;
  }
  // The first receive() of the test is the one that got through.
  EXPECT_EQ(receivers.entity.size(), 1u);
}

TEST_F(NetCommunicatorTest, WindowMessagesArriveOnlyFromThoseWhoMaySendThem) {
  MemoryWire wire(3);
  WindowNetMessage loadout(kNetLoadoutStationMessage, 5, 0, 7, 1);
  wire.node(1).send(&loadout, nullptr);
  EXPECT_EQ(wire.deliver(), 2);
  ASSERT_EQ(receivers.windows.size(), 2u);
  EXPECT_EQ(receivers.windows[0].message, 1361u);
  EXPECT_EQ(receivers.windows[0].w, 5u);
  EXPECT_EQ(receivers.windows[0].l, 65543u);

  struct Case {
    int from;
    int to;
    unsigned message;
    bool delivered;
  };
  // Rights depend on both ends: a loadout message may go to or come from the host, while the
  // screen and flight-end messages come from the host alone. Other window messages, such as 1330,
  // are refused even from the host.
  const Case cases[] = {
      {2, 1, kNetLoadoutStationMessage, true},  // a client's station to the host
      {2, 3, kNetLoadoutStationMessage, false},  // but not to another client
      {1, 2, kNetScreenMessage, true},          {2, 1, kNetScreenMessage, false},
      {1, 3, kNetHostEndedFlightMessage, true}, {3, 1, kNetHostEndedFlightMessage, false},
      {2, 1, 16, false},                         // WM_CLOSE from a client
      {1, 2, 16, false},                         {1, 2, 1330, false},
  };
  for (const Case& c : cases) {
    receivers.windows.clear();
    WindowNetMessage m(c.message, 1, 2, 3, 4);
    m.setDestination(c.to);
    wire.node(c.from).send(&m, nullptr);
    wire.deliver();
    EXPECT_EQ(receivers.windows.size(), c.delivered ? 1u : 0u) << c.from << " -> " << c.to << ": " << c.message;
  }
  // Fields missing from the message: dropped.
  NetBitStream shortStream;
  // The sender and the window message are both allowed here, so the refusal can only come from the
  // length: one 16-bit field follows the header where five are needed.
  NetMessageBase bare(NetMsg::kWindowMessage, 2);
  bare.setSender(1);
  bare.pack(shortStream);
  shortStream.put16(kNetScreenMessage);
  receivers.windows.clear();
  EXPECT_EQ(wire.node(2).receive(shortStream.buffer().data(), shortStream.byteLength(), 1), 0);
  EXPECT_TRUE(receivers.windows.empty());
}

TEST_F(NetCommunicatorTest, ScenarioEventsComeFromTheHostAndSessionMessagesGoToTheSession) {
  MemoryWire wire(3);
  NetMessageBase event(NetMsg::kScenarioEvent, NetMsg::kAllPlayers);
  wire.node(2).send(&event, nullptr);  // a client's event is not followed
  wire.deliver();
  EXPECT_TRUE(receivers.scenario.empty());
  NetMessageBase hostEvent(NetMsg::kScenarioEvent, NetMsg::kAllPlayers);
  wire.node(1).send(&hostEvent, nullptr);
  EXPECT_EQ(wire.deliver(), 2);
  EXPECT_EQ(receivers.scenario.size(), 2u);
  receivers.scenario.clear();
  NetMessageBase other(24, NetMsg::kAllPlayers);
  wire.node(1).send(&other, nullptr);
  // Types 24 and 25 use transport class 0, unlike the other types, which use 1.
  EXPECT_EQ(wire.sent().back().transportClass, 0);
  wire.deliver();
  EXPECT_TRUE(receivers.scenario.empty()) << "types 24 and 25 change nothing";

  MultiplayerSession session;
  // Session messages are handed to whatever this global points at. It is cleared before the local
  // session goes out of scope.
  multiplayerSessionPtr = &session;
  SessionStateMessage state(2, 0, 5);
  SessionValueMessage value(2, 12);
  ChatTextMessage chat(2, 39, "hello");
  NetMessageBase bare(NetMsg::kSessionState, 2);  // no fields: refused whole
  for (NetMessageBase* m : std::initializer_list<NetMessageBase*>{&state, &value, &chat, &bare})
    wire.node(3).send(m, nullptr);
  // Four messages were sent to player 2; the one without fields is not counted as used.
  EXPECT_EQ(wire.deliver(), 3);
  multiplayerSessionPtr = nullptr;
}

TEST(NetRoutingTableTest, RowsFollowTheProtocol) {
  const auto& table = *netRoutingTable;
  // The table is indexed by message type, so each row's own type must equal its position. The
  // expected route starts as the entity route and is replaced for the exceptions.
  for (int type = 0; type < NetMsg::kTypeCount; ++type) {
    const NetRoutingRow& row = table[static_cast<std::size_t>(type)];
    EXPECT_EQ(row.type, type);
    EXPECT_EQ(row.transportClass, type == 24 || type == 25 ? 0 : 1) << type;
    int expected = NETROUTE_ENTITY;
    if (type == 0 || type == 1 || type == 4) expected = NETROUTE_SESSION;
    if (type == 2) expected = NETROUTE_WINDOW;
    if (type == 3) expected = NETROUTE_NONE;
    if (type == 24 || type == 25 || type == 31) expected = NETROUTE_SCENARIO;
    EXPECT_EQ(row.routing, expected) << type;
  }
}

TEST(NetMessageTest, AircraftMessagesRoundTripWithTheirWidths) {
  // Packs a message, checks its exact size, and reads it back twice: from a stream one bit short,
  // which must fail, and from the full one.
  auto roundTrip = [](const NetMessageBase& sent, NetMessageBase& back, std::size_t bits) {
    NetBitStream s;
    sent.pack(s);
    EXPECT_EQ(s.cursor(), bits);
    EXPECT_EQ(static_cast<std::size_t>(sent.sizeInBits()), bits);
    // One bit short: refused.
    NetBitStream cut(s.buffer().data(), s.byteLength(), s.cursor() - 1);
    EXPECT_FALSE(back.unpack(cut));
    NetBitStream in(s.buffer().data(), s.byteLength(), s.cursor());
    EXPECT_TRUE(back.unpack(in));
    EXPECT_EQ(back.type(), sent.type());
  };
  RadarLockMessage lock;
  // 43 bits are the header and the entity key; the locker's key adds 32 and the lock 1, which
  // makes 76.
  roundTrip(RadarLockMessage(7, 0xCAFEF00Du, 1), lock, 76);
  EXPECT_EQ(lock.lockerKey(), 0xCAFEF00Du);
  EXPECT_EQ(lock.lock(), 1);
  CockpitCommandMessage command;
  // The code and the two arguments take 16 bits each and the flag one, 92 with the 43 in front.
  // Arguments are signed when read, so 65535 comes back as -1.
  roundTrip(CockpitCommandMessage(7, 42, -3, 65535, 1), command, 92);
  EXPECT_EQ(command.code(), 42);
  EXPECT_EQ(command.argument(0), -3);
  EXPECT_EQ(command.argument(1), -1);
  EXPECT_EQ(command.commandFlag(), 1);
  CockpitFailureMessage failure;
  roundTrip(CockpitFailureMessage(7, 24), failure, 59);
  EXPECT_EQ(failure.failure(), 24);
  // At the fields' limits: full keys, the widest code and data, the sign of the data.
  struct CommandCase {
    std::uint32_t key;
    int code, d0, d1, flag;
    int code_, d0_, d1_;
  };
  // The last row goes beyond 16 bits to show that the upper bits are lost: 70000 becomes 4464,
  // 65541 becomes 5, and -65543 becomes -7.
  const CommandCase commands[] = {{0xFFFFFFFFu, 65535, 32767, -32768, 1, 65535, 32767, -32768},
                                  {0u, 0, 0, 0, 0, 0, 0, 0},
                                  {1u, 70000, 65536 + 5, -65536 - 7, 1, 70000 & 0xFFFF, 5, -7}};
  for (const CommandCase& c : commands) {
    CockpitCommandMessage back;
    roundTrip(CockpitCommandMessage(c.key, c.code, c.d0, c.d1, c.flag), back, 92);
    EXPECT_EQ(back.entityKey(), c.key);
    EXPECT_EQ(back.code(), c.code_);
    EXPECT_EQ(back.argument(0), c.d0_);
    EXPECT_EQ(back.argument(1), c.d1_);
    EXPECT_EQ(back.commandFlag(), c.flag);
  }
  for (std::uint32_t locker : {0u, 0xFFFFFFFFu}) {
    RadarLockMessage back;
    roundTrip(RadarLockMessage(0xFFFFFFFFu, locker, 0), back, 76);
    EXPECT_EQ(back.entityKey(), 0xFFFFFFFFu);
    EXPECT_EQ(back.lockerKey(), locker);
    EXPECT_EQ(back.lock(), 0);
  }
  for (int code : {0, 1, 65535}) {
    CockpitFailureMessage back;
    roundTrip(CockpitFailureMessage(0xFFFFFFFFu, code), back, 59);
    EXPECT_EQ(back.failure(), code);
  }
  WingmanCommandMessage wingman;
  roundTrip(WingmanCommandMessage(7, 99, 5), wingman, 91);
  EXPECT_EQ(wingman.targetKey(), 99u);
  EXPECT_EQ(wingman.command(), 5);
  MissionAudioMessage audio;
  roundTrip(MissionAudioMessage(7, 300), audio, 91);
  EXPECT_EQ(audio.item(), 300);
  EXPECT_EQ(audio.entityKey(), 7u);
}

TEST(NetMessageTest, PackedMessagesTravelAsTheyAreWithTheSenderStamped) {
  NetBitStream codec;
  // Lays out an already packed message of 65 bits: sender 15, flag 0, type, key and a 22-bit
  // value. The sender is a placeholder that pack() must replace with 3 and leave the rest alone.
  codec.put4(15).put1(0).put6(NetMsg::kFlightValue).put32(0xABCDEF01u).put22(0x2AAAAA);
  PackedNetMessage message(codec.buffer().data(), codec.byteLength(), codec.cursor(), NetMsg::kAllPlayers);
  ASSERT_TRUE(message.valid());
  EXPECT_EQ(message.type(), NetMsg::kFlightValue);
  message.setSender(3);
  NetBitStream out;
  message.pack(out);
  EXPECT_EQ(out.cursor(), codec.cursor());
  out.resetCursor();
  EXPECT_EQ(out.getBits(4), 3u);
  // Flag and type are read together as seven bits. The flag is the lowest one, hence the shift of
  // the type by 1.
  EXPECT_EQ(out.getBits(7), static_cast<std::uint32_t>(NetMsg::kFlightValue) << 1);
  EXPECT_EQ(out.getBits(32), 0xABCDEF01u);
  EXPECT_EQ(out.getBits(22), 0x2AAAAAu);
  const std::uint8_t tiny = 0xFF;
  // 8 bits cannot hold the 11-bit header.
  EXPECT_FALSE(PackedNetMessage(&tiny, 1, 8, 9).valid());
}

}  // namespace
