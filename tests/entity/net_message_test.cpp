/*
 * Tests entity network messages at two levels. First, messages are packed into a bit stream and
 * read back, which fixes the width and scaling of their fields and the refusal of short input.
 * Then packed messages are handed to an entity's receiver, or to the dispatcher that finds the
 * entity by its key, and the entity's status shows whether they were applied. That depends on
 * whether the entity is held locally, which follows from the global network flags when it is built
 * and can be changed with enable() and disable().
 */
#include <gtest/gtest.h>

#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "sim_fixture.h"

namespace {

// Packs a message and reads it back into a fresh one of the same class.
template <class Message>
Message roundTrip(const Message& sent, std::size_t expectedBits) {
  // The second stream is given the exact bit length, so a class that reads more than it wrote
  // fails to unpack. A layout change must come with a new expected width.
  NetBitStream bits;
  sent.pack(bits);
  EXPECT_EQ(bits.bitLength(), expectedBits);
  NetBitStream received(bits.bytes().data(), bits.bytes().size(), bits.bitLength());
  Message back;
  EXPECT_TRUE(back.unpack(received));
  EXPECT_EQ(back.type(), sent.type());
  return back;
}

TEST(NetMessageTest, LayoutsRoundTripWithTheirWidths) {
  const EntityId id = makeEntityId(28, 3);
  {
    StatusNetMessage sent(id, 0.5f, 4, 0xDEADBEEF);
    sent.setSender(7);
    sent.setFlag();
    // The header takes 11 bits and the entity key 32, followed by damage 10, status 16 and killer
    // 32, which makes 101 bits.
    const StatusNetMessage back = roundTrip(sent, 11 + 32 + 10 + 16 + 32);
    EXPECT_EQ(back.sender(), 7);
    EXPECT_EQ(back.flag(), 1);
    EXPECT_EQ(back.entityKey(), id.pack());
    EXPECT_EQ(back.damageField(), 25);  // 0.5 x 51.1 truncated
    EXPECT_EQ(back.status(), 4);
    EXPECT_EQ(back.killerKey(), 0xDEADBEEFu);
  }
  {
    const float position[3] = {1000.0f, -2000.0f, 3.0f};
    const ScriptNetMessage back =
        roundTrip(ScriptNetMessage(NetMsg::kTriggerScript, id, 1, 65535, position), 11 + 32 + 1 + 16 + 3 * 22);
    EXPECT_EQ(back.type(), NetMsg::kTriggerScript);
    EXPECT_EQ(back.scriptFlag(), 1);
    EXPECT_EQ(back.entryId(), 65535);
    // Coordinates travel as scaled integers and not as the values given: 1000 becomes 1048 and
    // -2000 becomes -2097.
    EXPECT_EQ(back.coordinate(0), 1048);
    EXPECT_EQ(back.coordinate(1), -2097);
    EXPECT_EQ(back.coordinate(2), 3);
  }
  {
    const HitNetMessage back = roundTrip(HitNetMessage(id, 2, 0x12345678, 1, -0.25f), 11 + 32 + 32 + 1 + 10);
    EXPECT_EQ(back.sourceKey(), 0x12345678u);
    EXPECT_EQ(back.destroyed(), 1);
    // Negative amounts are cut toward zero: -0.25 x 51.1 is -12.775, which is stored as -12 and
    // not -13.
    EXPECT_EQ(back.amountField(), -12);
  }
  {
    const CollisionNetMessage back = roundTrip(CollisionNetMessage(id, 2, 99), 75);
    EXPECT_EQ(back.otherKey(), 99u);
  }
  EXPECT_EQ(roundTrip(ScenarioEventNetMessage(513), 11 + 16).eventNumber(), 513);
  EXPECT_EQ(roundTrip(RevivedNetMessage(id), 43).entityKey(), id.pack());
}

TEST(NetMessageTest, DamageFieldIsSignedTenBits) {
  struct Case {
    int field;
    float damage;
  };
  // The first two rows are the limits of a signed ten-bit field. Divided by 51.1, 511 gives 10.0
  // and -512 gives about -10.02.
  for (const Case& c : {Case{511, 10.0f}, Case{-512, -10.02f}, Case{0, 0.0f}}) {
    NetBitStream bits;
    // Writes the header and then the fields by hand, in the order unpack reads them, so that the
    // raw field value can be chosen directly.
    NetMessage(NetMsg::kStatus, 9, makeEntityId(1, 1).pack()).pack(bits);
    bits.putSigned(c.field, 10);
    bits.putBits(1, 16);
    bits.putBits(0, 32);
    StatusNetMessage back;
    ASSERT_TRUE(back.unpack(bits));
    EXPECT_NEAR(back.damage(), c.damage, 0.001f) << c.field;
  }
}

TEST(NetMessageTest, ShortMessagesAreRefusedWithoutReadingPastTheirBits) {
  NetBitStream full;
  StatusNetMessage(makeEntityId(1, 1), 0.3f, 3, 5).pack(full);
  // The full message has 101 bits. The lengths cut it inside the header, right after it, one bit
  // short of the entity key's end at 43, and one bit short of the whole.
  for (std::size_t bits : {0u, 5u, 11u, 42u, 100u}) {
    // Rounds up to whole bytes, so 11 bits still bring 2 bytes and the bit length alone marks the
    // cut.
    NetBitStream cut(full.bytes().data(), (bits + 7) / 8, bits);
    StatusNetMessage back;
    EXPECT_FALSE(back.unpack(cut)) << bits;
    EXPECT_LE(cut.cursor(), bits);
  }
  // A byte count smaller than the claimed bits is held to the bytes.
  NetBitStream lying(full.bytes().data(), 2, 1000);
  EXPECT_EQ(lying.bitLength(), 16u);
}

class NetReceiverTest : public SimFixture {
 protected:
  NetBitStream packed(const NetMessageBase& message) {
    NetBitStream bits;
    message.pack(bits);
    return bits;
  }
};

TEST_F(NetReceiverTest, AuthorityFollowsTheNetworkRole) {
  struct Case {
    uint8_t active;
    uint8_t host;
    bool authority;
  };
  // Neither 0 nor 1, so an authority peer wrongly taken from the local player's number would show.
  localPlayerNumber = 3;
  for (const Case& c : {Case{0, 0, true}, Case{1, 1, true}, Case{1, 0, false}}) {
    netGameActive = c.active;
    netHostFlag = c.host;
    EntityNetReceiver receiver(nullptr);
    EXPECT_EQ(receiver.localAuthority(), c.authority);
    EXPECT_EQ(receiver.authorityPeer(), c.authority ? 0 : 1);  // the host, never the local player
  }
  localPlayerNumber = 0;
}

TEST_F(NetReceiverTest, AppliesStatusEvenWhenTheKillerIsGone) {
  UnarmedObject victim(makeEntityId(6, 1));
  victim.status()->revive(0, nullptr);
  // Marks the entity as held by peer 2, so that it follows status messages from there.
  victim.netReceiver()->disable(2);
  // The killer key names an entity that was never made. The status must still be applied, with the
  // killer left null.
  NetBitStream bits = packed(StatusNetMessage(victim.id(), 0.4f, 4, makeEntityId(22, 7).pack()));
  EXPECT_EQ(victim.netReceiver()->handleMessage(bits, NetMsg::kStatus, 2), 1);
  EXPECT_EQ(victim.status()->status(), 4);
  EXPECT_TRUE(victim.status()->killerId().isNull());
}

TEST_F(NetReceiverTest, RoutesByTypeAndDropsWhatNamesNoKnownEntity) {
  UnarmedObject target(makeEntityId(6, 1));
  UnarmedObject other(makeEntityId(6, 2));
  target.status()->revive(0, nullptr);
  EntityNetReceiver& receiver = *target.netReceiver();
  receiver.disable(2);

  // A message about another entity is not applied to this one.
  NetBitStream notMine = packed(StatusNetMessage(other.id(), 1.0f, 5, 0));
  // The result 1 says the message type was handled, not that anything changed; only the status
  // check shows that it was left alone.
  EXPECT_EQ(receiver.handleMessage(notMine, NetMsg::kStatus, 2), 1);
  EXPECT_EQ(target.status()->status(), 1);

  // These types have no handling in the receiver, and the result 0 says so even though the message
  // names the right entity.
  for (int type : {27, 31, 0}) {
    NetBitStream any = packed(NetMessage(type, 9, target.id().pack()));
    EXPECT_EQ(receiver.handleMessage(any, type, 2), 0) << type;
  }

  // A collision partner that cannot be found and a key of 0 end alike: the message is used up and
  // the target stays at status 1.
  NetBitStream unknownOther = packed(CollisionNetMessage(target.id(), 9, makeEntityId(6, 50).pack()));
  EXPECT_EQ(receiver.handleMessage(unknownOther, NetMsg::kCollision, 2), 1);
  NetBitStream noOther = packed(CollisionNetMessage(target.id(), 9, 0));
  EXPECT_EQ(receiver.handleMessage(noOther, NetMsg::kCollision, 2), 1);
  EXPECT_EQ(target.status()->status(), 1);

  NetBitStream toUnknown = packed(StatusNetMessage(makeEntityId(6, 60), 1.0f, 5, 0));
  // The dispatcher looks the entity up by the key in the message, so an unknown one gives 0 and
  // nothing is applied.
  EXPECT_EQ(dispatchEntityNetMessage(toUnknown, 2), 0);
  NetBitStream toTarget = packed(StatusNetMessage(target.id(), 0.5f, 3, 0));
  EXPECT_EQ(dispatchEntityNetMessage(toTarget, 2), 1);
  EXPECT_EQ(target.status()->status(), 3);
}

TEST_F(NetReceiverTest, ChangesAreFollowedWhereTheEntityIsNotHeldAndHitsAppliedWhereItIs) {
  netGameActive = 1;
  netHostFlag = 1;
  // Who holds an entity is settled when it is built, so the host flag is changed between the two
  // constructions.
  UnarmedObject held(makeEntityId(6, 1));  // built on the host: held here
  netHostFlag = 0;
  UnarmedObject copy(makeEntityId(6, 2));  // built on a client: held elsewhere
  for (UnarmedObject* e : {&held, &copy}) {
    e->status()->revive(0, nullptr);
    NetBitStream bits = packed(StatusNetMessage(e->id(), 0.5f, 3, 0));
    EXPECT_EQ(e->netReceiver()->handleMessage(bits, NetMsg::kStatus, 1), 1);
  }
  EXPECT_EQ(held.status()->status(), 1);
  EXPECT_EQ(copy.status()->status(), 3);

  // Hits are applied only where the entity is held.
  UnarmedObject launcher(makeEntityId(3, 4));
  // The hit must name a source that exists here, so both the launcher and its weapon stay alive
  // while the messages are handled.
  UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
  for (UnarmedObject* e : {&held, &copy}) {
    NetBitStream hit = packed(HitNetMessage(e->id(), 9, weapon.id().pack(), 1, 1.0f));
    EXPECT_EQ(e->netReceiver()->handleMessage(hit, NetMsg::kHit, 0), 1);
  }
  EXPECT_EQ(held.status()->status(), 5);
  EXPECT_EQ(copy.status()->status(), 3);

  // Once the entity is held here, the status message below is ignored and the status stays at 3
  // instead of going to 5.
  copy.netReceiver()->enable();  // the session moved the entity here
  NetBitStream bits = packed(StatusNetMessage(copy.id(), 1.0f, 5, 0));
  copy.netReceiver()->handleMessage(bits, NetMsg::kStatus, 1);
  EXPECT_EQ(copy.status()->status(), 3);
}

TEST_F(NetReceiverTest, HitNeedsAKnownSource) {
  UnarmedObject target(makeEntityId(6, 1));
  target.status()->revive(0, nullptr);
  UnarmedObject launcher(makeEntityId(3, 4));
  UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
  // The two hits differ only in their source key. With key 0 the hit is dropped and the status
  // stays at 1; with the weapon's key the same amount brings it to 3 and records the killer.
  NetBitStream noSource = packed(HitNetMessage(target.id(), 9, 0, 0, 0.85f));
  target.netReceiver()->handleMessage(noSource, NetMsg::kHit, 0);
  EXPECT_EQ(target.status()->status(), 1);
  NetBitStream hit = packed(HitNetMessage(target.id(), 9, weapon.id().pack(), 0, 0.85f));
  target.netReceiver()->handleMessage(hit, NetMsg::kHit, 0);
  EXPECT_EQ(target.status()->status(), 3);
  EXPECT_EQ(target.status()->killerId(), weapon.id());
}

TEST_F(NetReceiverTest, ScenarioEventMessageRaisesTheEventAsReceived) {
  ScenarioManager manager;
  // The receiving function reaches the scenario manager through this global pointer, which must be
  // cleared before the local manager goes out of scope.
  scnMngrPtr = &manager;
  NetBitStream bits = packed(ScenarioEventNetMessage(42));
  EXPECT_EQ(receiveScenarioEventMessage(bits, 0), 1);
  ASSERT_EQ(manager.evokedEvents().size(), 1u);
  EXPECT_EQ(manager.evokedEvents()[0], 42);
  scnMngrPtr = nullptr;
}

}  // namespace
