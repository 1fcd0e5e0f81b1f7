// Entity replication through the communicator's dispatch: the weapon and aircraft
// receivers follow the entity's authority and drop what anyone else sends for it.
#include <gtest/gtest.h>

#include <memory>

#include "cockpit/recording_cockpit.h"
#include "entity/entity_kinds.h"
#include "entity/graphic_object.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "entity/weapon_fixture.h"
#include "flight/flight_net_state.h"
#include "net/aircraft_messages.h"
#include "net/net_game.h"

namespace {

constexpr int kAuthority = 2;
constexpr int kImpostor = 3;

class ReplicationTest : public WeaponWorld {
 protected:
  ReplicationTest() {
    network.setLocalPlayer(4);
    for (int p : {1, kAuthority, kImpostor, 4}) network.addPlayer(p);
    network.setEntityMessagesEnabled(true);
  }

  std::unique_ptr<MWeapon> weaponOf(CEntity& launcher, uint32_t seq) {
    auto entity = CEntity::Creator::createEntity(EntityId(launcher.id(), 24, seq), 0);
    std::unique_ptr<MWeapon> weapon(entity.release()->asWeapon());
    weapon->entityName()->setTypeCode(590);
    weapon->load(5.0f, 10.0f, 0.0f, 0.0f, 0.0f, 7, nullptr);
    weapon->netReceiver()->disable(kAuthority);
    return weapon;
  }

  // Packs the message as player sender's machine would and hands it to dispatch.
  int deliver(NetMessageBase&& message, int sender) {
    message.setSender(sender);
    NetBitStream s;
    message.pack(s);
    return network.receive(s.buffer().data(), s.byteLength(), sender);
  }
  int deliverBits(NetBitStream& s, int sender) { return network.receive(s.buffer().data(), s.byteLength(), sender); }

  NetCommunicator network;
  EntityNetRouting routing;
  UpLink<NetEntityReceivers>::Scope routingLink{&routing};
};

TEST_F(ReplicationTest, OnlyTheWeaponsAuthorityLaunchesAndDetonatesIt) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {0, 0, 0});
  auto weapon = weaponOf(launcher, 1);
  EXPECT_EQ(deliver(WeaponLaunchNetMessage(weapon->id(), target.id().pack(), {100, 0, 0}), kImpostor), 1);
  EXPECT_FALSE(weapon->launched()) << "an impostor's launch";
  EXPECT_EQ(deliver(WeaponLaunchNetMessage(weapon->id(), target.id().pack(), {100, 0, 0}), kAuthority), 1);
  EXPECT_TRUE(weapon->launched());
  EXPECT_EQ(weapon->targetEntity(), &target);
  deliver(WeaponDetonateNetMessage(weapon->id()), kImpostor);
  EXPECT_TRUE(weapon->launched()) << "an impostor's detonation";
  deliver(WeaponDetonateNetMessage(weapon->id()), kAuthority);
  EXPECT_FALSE(weapon->launched());

  // Target key 0: launched without a target.
  auto untargeted = weaponOf(launcher, 2);
  deliver(WeaponLaunchNetMessage(untargeted->id(), 0, {5, 5, 5}), kAuthority);
  EXPECT_TRUE(untargeted->launched());
  EXPECT_EQ(untargeted->targetEntity(), nullptr);
}

// The launcher's station that holds every weapon sits at (1, 2, -0.5) on its model.
struct OneStation final : WeaponStations {
  bool station(const CEntity&, int, WeaponStation*) override { return false; }
  bool stationOfWeapon(const CEntity&, const EntityId&, Vector3* position, int* index) override {
    *position = Vector3(1.0f, 2.0f, -0.5f);
    *index = 3;
    return true;
  }
};

TEST_F(ReplicationTest, AnAircraftsWeaponLeavesFromItsStation) {
  OneStation stations;
  UpLink<WeaponStations>::Scope stationsLink{&stations};
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 5));
  aircraft.motion()->setInitialPose(now(), Vector3(100.0f, 200.0f, 1000.0f), Orientation());
  auto weapon = weaponOf(aircraft, 1);
  deliver(WeaponLaunchNetMessage(weapon->id(), 0, {0, 0, 0}), kAuthority);
  ASSERT_TRUE(weapon->launched());
  // Level and heading north: the station's x and y are mirrored onto the aircraft.
  EXPECT_NEAR(weapon->launchPose().linVec.x, 99.0f, 1e-3f);
  EXPECT_NEAR(weapon->launchPose().linVec.y, 198.0f, 1e-3f);
  EXPECT_NEAR(weapon->launchPose().linVec.z, 999.5f, 1e-3f);
}

TEST_F(ReplicationTest, AWeaponWhoseLauncherVanishedIsNotLaunched) {
  auto launcher = std::make_unique<ArmedObject>(makeEntityId(5, 2));
  auto weapon = weaponOf(*launcher, 1);
  launcher.reset();
  NetBitStream s;
  WeaponLaunchNetMessage message(weapon->id(), 0, {1, 2, 3});
  message.setSender(kAuthority);
  message.pack(s);
  EXPECT_EQ(dispatchEntityNetMessage(s, kAuthority), 1);
  EXPECT_FALSE(weapon->launched());
}

TEST_F(ReplicationTest, TheAircraftFollowsOnlyItsAuthority) {
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
  auto recording = std::make_unique<RecordingCockpit>(&aircraft);
  RecordingCockpit* cockpit = recording.get();
  aircraft.setCockpit(std::move(recording));
  aircraft.netReceiver()->disable(kAuthority);
  const std::uint32_t key = aircraft.id().pack();

  // A cockpit command (type 16) is the authority's: an impostor's is dropped, and so is
  // every code but those the copies follow (fire, an MFD page, a code out of range).
  EXPECT_EQ(deliver(CockpitCommandMessage(key, 12, 1, 2, 0), kImpostor), 1);
  EXPECT_TRUE(cockpit->commands().empty());
  for (int code : {900, 64, 91, 110, 115})
    EXPECT_EQ(deliver(CockpitCommandMessage(key, code, 1, 2, 0), kAuthority), 1) << code;
  EXPECT_TRUE(cockpit->commands().empty());
  EXPECT_EQ(deliver(CockpitCommandMessage(key, 12, 1, -2, 1), kAuthority), 1);
  ASSERT_EQ(cockpit->commands().size(), 1u);
  EXPECT_EQ(cockpit->commands()[0].code, 12);
  EXPECT_EQ(cockpit->commands()[0].data1, -2);
  EXPECT_EQ(cockpit->commands()[0].flag, 1);

  // A revival from an impostor leaves the aircraft down.
  aircraft.status()->switchControlStatus(UNCONTROLLED);
  deliver(RevivedNetMessage(aircraft.id()), kImpostor);
  EXPECT_EQ(aircraft.status()->controlMode(), UNCONTROLLED);

  // A status change from an impostor changes nothing.
  aircraft.status()->revive(0, nullptr);
  deliver(StatusNetMessage(aircraft.id(), 1.0f, 5, 0), kImpostor);
  EXPECT_EQ(aircraft.status()->status(), 1);
  deliver(StatusNetMessage(aircraft.id(), 0.5f, 3, 0), kAuthority);
  EXPECT_EQ(aircraft.status()->status(), 3);
}

TEST_F(ReplicationTest, TheAircraftReceiversTypesAndTheirEdges) {
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 2));
  aircraft.netReceiver()->disable(kAuthority);
  AircraftNetReceiver& receiver = *static_cast<AircraftNetReceiver*>(aircraft.netReceiver());
  const std::uint32_t key = aircraft.id().pack();
  auto handle = [&](NetMessageBase&& m, int type, int sender) {
    NetBitStream s;
    m.setSender(sender);
    m.pack(s);
    return receiver.handleMessage(s, type, sender);
  };
  // An unknown locker changes nothing and the message counts as used.
  EXPECT_EQ(handle(RadarLockMessage(key, makeEntityId(28, 77).pack(), 1), NetMsg::kRadarLock, kAuthority), 1);
  // 10 is used without effect; 14, 15 and 35 are nobody's.
  for (int type : {10, 14, 15, 35}) EXPECT_EQ(handle(NetMessage(type, 9, key), type, kAuthority), type == 10 ? 1 : 0);
  // The loop messages change nothing without the fixed-wing flight model.
  for (int type : {11, 12, 13, 21, 23}) EXPECT_EQ(handle(NetMessage(type, 9, key), type, kAuthority), 1) << type;
  EXPECT_EQ(handle(CockpitFailureMessage(key, 99), NetMsg::kCockpitFailure, kAuthority), 1);
  EXPECT_EQ(handle(WingmanCommandMessage(key, makeEntityId(6, 9).pack(), 2), NetMsg::kWingmanCommand, kAuthority), 1);
  EXPECT_EQ(handle(MissionAudioMessage(key, 4), NetMsg::kMissionAudio, kAuthority), 1);

  // Type 9 with a target nobody knows is dropped before the flight model sees it.
  flightnet::FlightMessage command;
  command.type = flightnet::kAiCommandType;
  command.entityKey = key;
  command.targetKey = makeEntityId(6, 99).pack();
  const std::vector<std::uint8_t> bytes = flightnet::packFlightMessage(command);
  NetBitStream s(bytes.data(), bytes.size(), bytes.size() * 8);
  EXPECT_EQ(receiver.handleAutopilotMessage(s, NetMsg::kAutopilotCommand, kAuthority), 1);
}

TEST_F(ReplicationTest, TheAircraftStartsWithTheAuthorityOfItsRole) {
  struct Case {
    std::uint8_t active, host;
    bool authority;
  };
  for (const Case& c : {Case{0, 0, true}, Case{1, 1, true}, Case{1, 0, false}}) {
    netGameActive = c.active;
    netHostFlag = c.host;
    CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 3));
    const auto* receiver = static_cast<const AircraftNetReceiver*>(aircraft.netReceiver());
    EXPECT_EQ(receiver->localAuthority(), c.authority);
    EXPECT_EQ(receiver->storesVisible(), c.authority);
    if (!c.authority) {
      EXPECT_EQ(receiver->authorityPeer(), 1);
    }
  }
}

TEST_F(ReplicationTest, HitsAreRequestsToTheAuthority) {
  Target held(makeEntityId(6, 1), {0, 0, 0});
  held.status()->revive(0, nullptr);
  ArmedObject shooter(makeEntityId(5, 3));
  UnarmedObject round(EntityId(shooter.id(), 22, 1));
  // Held here: anyone's hit is a request to apply.
  deliver(HitNetMessage(held.id(), 9, round.id().pack(), 0, 0.5f), kImpostor);
  EXPECT_GT(held.status()->damage(), 0.0f);
  // Held elsewhere: the authority applies it and tells the others.
  Target copy(makeEntityId(6, 2), {0, 0, 0});
  copy.status()->revive(0, nullptr);
  copy.netReceiver()->disable(kAuthority);
  deliver(HitNetMessage(copy.id(), 9, round.id().pack(), 1, 1.0f), kAuthority);
  EXPECT_EQ(copy.status()->damage(), 0.0f);
}

}  // namespace
