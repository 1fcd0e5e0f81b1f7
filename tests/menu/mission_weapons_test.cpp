/*
 * Exercises the weapon loadout from the mission document through to the aircraft and the network.
 * Plain tests load a sample document into a CMissionWeapons, then probe its records, station
 * limits and working table of flight by station. The TwoShipFlight fixture adds a real formation
 * with two cockpits, so a change to the table can be followed onto both aircraft and read back
 * from the leader. Records must be loaded before limits or stations are set, because both are
 * looked up by weapon id. Several tests swap global pointers and put the previous ones back.
 */
#include "menu/mission_weapons.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cockpit/fake_store_weapons.h"
#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "weapon_document.h"
#include "net/multiplayer_session.h"

namespace {

using menutest::WeaponDocument;
using menutest::loadOf;
using menutest::sampleDocument;

TEST(MissionWeaponsTest, WeaponCategoriesByTypeCode) {
  // Codes do not group by range: 500 and 650 share category 1 while 520 and 620 fall in 3. Code 0
  // also gives 3.
  const std::pair<int, int> cases[] = {{540, 0}, {610, 0}, {500, 1}, {650, 1}, {565, 2}, {660, 2}, {520, 3}, {620, 3}, {0, 3}};
  for (const auto& [code, category] : cases) EXPECT_EQ(CMissionWeapons::weaponCategory(code), category) << code;
}

TEST(MissionWeaponsTest, PicturesAreNamedAfterTheGraphicFilesFolder) {
  struct Case {
    const char* path;
    const char* picture;
    bool legal;
  };
  // The picture is the text between the last two backslashes plus ".BMP". A folder without a
  // backslash before it, as in "Aim9\aim9.x", therefore gives no picture.
  const Case cases[] = {{"Models\\Aim9\\aim9.x", "Aim9.BMP", true}, {"W\\Bombs\\Mk84\\mk84.x", "Mk84.BMP", true},
                        {"gun.x", "", false}, {"Aim9\\aim9.x", "", false}, {"\\Mk82\\mk82.x", "Mk82.BMP", true},
                        {"\\mk82.x", "", false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched
    // fails.
    bool legal = !c.legal;
    EXPECT_EQ(CMissionWeapons::bitmapFileOfPath(c.path, &legal), c.picture) << c.path;
    EXPECT_EQ(legal, c.legal) << c.path;
  }
}

TEST(MissionWeaponsTest, LoadKeepsOfferedWeaponsWithAGraphicRecord) {
  WeaponDocument d = sampleDocument();
  CMissionWeapons w;
  w.load(&d);
  // 520 is not offered and "Lost" names no graphic record.
  ASSERT_EQ(w.count(), 4);
  const MissionWeaponRecord* gun = w.findRecord(12);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->category, 2);      // 565 lands in "Misc"
  EXPECT_EQ(gun->bitmapFile, "");   // a bare name gives no picture but keeps the weapon
  EXPECT_EQ(w.findRecord(11)->bitmapFile, "Aim9.BMP");
  EXPECT_EQ(w.findRecord(11)->unitWeight, 190.0f);
  // A missing weapon is a null pointer here and index -1 from findRecordIndex, so callers must
  // test for the form they use.
  EXPECT_EQ(w.findRecord(13), nullptr);
  EXPECT_EQ(w.findRecordIndex(15), -1);
  w.load(nullptr);  // no document: no records
  EXPECT_EQ(w.count(), 0);
  d.graphics.clear();  // no graphic records: nothing is kept
  w.load(&d);
  EXPECT_EQ(w.count(), 0);
}

TEST(MissionWeaponsTest, StationLimitsAreTheLargestCountOfTheLoadsFlaggingAStation) {
  WeaponDocument d = sampleDocument();
  // Arguments are weapon id, count and flagged stations. Weapon 14 has station 3 in loads of 2 and
  // 4, so its limit there is 4, neither the sum 6 nor simply the first load's 2.
  d.loads[7] = {loadOf(14, 2, {3, 5}), loadOf(14, 4, {3}), loadOf(11, 1, {0, 8}), loadOf(99, 6, {4})};
  CMissionWeapons w;
  w.load(&d);
  w.applyWeaponLoads(d, 7);
  const MissionWeaponRecord* mk82 = w.findRecord(14);
  EXPECT_EQ(mk82->stationLimit[3], 4);
  EXPECT_EQ(mk82->stationLimit[5], 2);
  // The load for 99 flags station 4, but limits are kept per weapon, so 14 still has 0 there.
  EXPECT_EQ(mk82->stationLimit[4], 0);
  EXPECT_TRUE(w.findRecord(11)->hasAnyStation());
  EXPECT_FALSE(w.findRecord(12)->hasAnyStation());
}

TEST(MissionWeaponsTest, StationChangesAreStoredWithinTheTableOnly) {
  WeaponDocument d = sampleDocument();
  CMissionWeapons w;
  w.load(&d);
  EXPECT_TRUE(w.setAircraftWeapon(3, 2, 4, 14));
  EXPECT_EQ(w.working(3, 2), (LoadoutEntry{14, 4}));
  // An unknown weapon still lands in the cell (and empties the aircraft's station).
  EXPECT_TRUE(w.setAircraftWeapon(3, 4, 2, 4242));
  EXPECT_EQ(w.working(3, 4), (LoadoutEntry{4242, 2}));
  // A count above 65535 arrives modulo 65536; flight and station modulo 256.
  EXPECT_TRUE(w.setAircraftWeapon(256 + 10, 256 + 8, 65536 + 7, 11));
  // 266 wraps to flight 10, 264 to station 8 and 65543 to a count of 7.
  EXPECT_EQ(w.working(10, 8), (LoadoutEntry{11, 7}));
  // Flight 10 and station 8 were accepted above; 11 and 9 are one too far. Comparing the whole
  // table shows that a refused call writes nowhere.
  const CMissionWeapons::Table before = w.workingLoadout;
  EXPECT_FALSE(w.setAircraftWeapon(11, 0, 1, 11));
  EXPECT_FALSE(w.setAircraftWeapon(1, 9, 1, 11));
  EXPECT_FALSE(w.setAircraftWeapon(255, 255, 1, 11));
  EXPECT_EQ(w.workingLoadout, before);
  // The flight is in the low byte, the station in the next and the count in the high word: 7, 2
  // and 3 pack to 459267.
  EXPECT_EQ(CMissionWeapons::packStation(3, 2, 65536 + 7), 7u << 16 | 2u << 8 | 3u);
}

// Flight 1: a leader and its wingman, each with a cockpit whose stores the loadout arms.
class TwoShipFlight : public ::testing::Test, public FormationEntities {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      CEntity& e = aircraft[i];
      auto name = std::make_unique<EntityName>(&e, makeEntityId(28, static_cast<std::uint32_t>(i + 1)));
      name->setTypeCode(100);
      e.setEntityName(std::move(name));
      e.setCockpit(std::make_unique<MCockpit>(&e));
    }
    // Saved before the assertion below, so TearDown has the right pointer to restore even if the
    // formation is refused.
    previous = frmtnMngrPtr;
    frmtnMngrPtr = &formations;
    ASSERT_TRUE(formations.createFormation(5, 1, RecordEntityId::make(28, 1), {}, RecordEntityId::make(28, 2), {}));
    document = menutest::sampleDocument();
    weapons.load(&document);
  }
  // The formation manager is a member and dies with the fixture, so the global must not go on
  // pointing to it.
  void TearDown() override { frmtnMngrPtr = previous; }
  CEntity* findEntity(const RecordEntityId& id) override {
    // Sequence numbers start at 1 and the array at 0; other numbers find no entity.
    return id.SeqNm >= 1 && id.SeqNm <= 2 ? &aircraft[id.SeqNm - 1] : nullptr;
  }
  const StoreStation* station(int ship, int s) { return aircraft[ship].cockpit()->sms().stations().station(s); }

  FakeStoreWeapons stores;
  // Declared after the stores it points to, and so destroyed before them.
  UpLink<StoreWeapons>::Scope storesScope{&stores};
  UpLink<FormationEntities>::Scope entitiesScope{this};
  CEntity aircraft[2];
  FormationManager formations;
  FormationManager* previous = nullptr;
  WeaponDocument document;
  CMissionWeapons weapons;
};

TEST_F(TwoShipFlight, BothAircraftCarryTheStationsLoadout) {
  EXPECT_EQ(weapons.cockpitOfFormationLeader(1), aircraft[0].cockpit());
  EXPECT_EQ(weapons.cockpitOfFormationWingman(1), aircraft[1].cockpit());
  EXPECT_EQ(weapons.cockpitOfFormationLeader(2), nullptr);
  ASSERT_TRUE(weapons.setAircraftWeapon(1, 2, 3, 14));
  for (int ship = 0; ship < 2; ++ship) {
    ASSERT_NE(station(ship, 2), nullptr) << ship;
    EXPECT_EQ(station(ship, 2)->rounds(), 3);
    EXPECT_EQ(station(ship, 2)->record().name, "Mk 82");
    EXPECT_EQ(station(ship, 2)->record().kind, 500);
  }
  // A weapon without a record empties the station on both aircraft.
  ASSERT_TRUE(weapons.setAircraftWeapon(1, 2, 3, 4242));
  EXPECT_EQ(station(0, 2), nullptr);
  EXPECT_EQ(station(1, 2), nullptr);
}

TEST_F(TwoShipFlight, LeadersStationsReadBackByWeaponName) {
  weapons.setAircraftWeapon(1, 2, 3, 14);
  StoresRecord stranger;
  stranger.kind = 500;
  stranger.rounds = 2;
  stranger.name = "Not in the mission";
  // Arms the cockpit directly, so the table knows nothing of this store.
  aircraft[0].cockpit()->armStation(stranger, 4);
  // setAircraftWeapon also filled the table; clearing it means that the entries below can only
  // come from the leader's stations.
  weapons.workingLoadout = {};
  weapons.getAircraftWeapon(1);
  EXPECT_EQ(weapons.working(1, 2), (LoadoutEntry{14, 3}));
  EXPECT_EQ(weapons.working(1, 4), LoadoutEntry{});  // an unknown name reads as empty
}

TEST_F(TwoShipFlight, StationLimitsComeFromTheLeadersObjectRecord) {
  EntityInfo leaderRecord;
  leaderRecord.entityId = RecordEntityId::make(28, 1);
  leaderRecord.objectId = 7;
  document.entities = {leaderRecord};
  document.loads[7] = {menutest::loadOf(14, 2, {3}), menutest::loadOf(14, 4, {3})};
  // The limits are reached in steps: flight 1's leader is entity 28/1, its record gives object 7,
  // and loads[7] gives 4 for station 3.
  weapons.reset(1, &document);
  EXPECT_EQ(weapons.findRecord(14)->stationLimit[3], 4);
  weapons.reset(2, &document);  // no such flight: nothing fits
  EXPECT_EQ(weapons.findRecord(14)->stationLimit[3], 0);
}

class RecordingNetwork final : public LoadoutNetwork {
 public:
  void sendLoadoutStation(kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) override {
    sent.emplace_back(wParam, lParam);
  }
  std::vector<std::pair<kov::platform::WPARAM, kov::platform::LPARAM>> sent;
};

TEST(MissionWeaponsTest, NetworkUpdateSendsOnlyFromALeaderSeat) {
  RecordingNetwork network;
  UpLink<LoadoutNetwork>::Scope scope(&network);
  MultiplayerSession session;
  MultiplayerSession* const previous = multiplayerSessionPtr;
  multiplayerSessionPtr = &session;
  session.setNetworked(true);
  session.setHost(true);
  session.setLocalPlayer(1);
  session.addPlayer(1);
  CMissionWeapons w;
  w.working(2, 1) = {14, 70000};
  w.update(2);  // no seat: nothing
  EXPECT_TRUE(network.sent.empty());
  ASSERT_TRUE(session.requestSeat(3));  // a wingman seat
  // Confirms that the seat was really taken, so the silence below is due to its being a wingman's
  // and not to having no seat.
  ASSERT_EQ(session.getLocalSeat(), 3);
  w.update(2);
  EXPECT_TRUE(network.sent.empty());
  ASSERT_TRUE(session.requestSeat(2));  // flight 2's leader seat
  w.update(2);
  // One message for each of stations 0 to 8, empty ones included, since only station 1 was filled.
  ASSERT_EQ(network.sent.size(), 9u);
  // station 1 of flight 2: the count modulo 65536 in the high word, the weapon id apart
  EXPECT_EQ(network.sent[1], (std::pair<kov::platform::WPARAM, kov::platform::LPARAM>{(70000u & 0xFFFFu) << 16 | 1u << 8 | 2u, 14}));
  session.setNetworked(false);
  session.setHost(false);
  netHostFlag = 0;
  // The session is a local variable, so the global must let go of it before the test returns.
  multiplayerSessionPtr = previous;
}

}  // namespace
