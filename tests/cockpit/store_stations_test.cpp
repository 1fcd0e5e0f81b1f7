/*
 * Tests the twelve store stations on their own, without a cockpit or a clock, with a fake weapon
 * system behind the uplink. A test arms slots from store records, then selects, consumes or
 * reloads, and checks the round counts, the current station and the points the rounds leave from.
 * Selection and consumption are tied together: using up a round can mark a twin station as due,
 * and the next selectNext() carries out that change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/store_stations.h"
#include "entity/entity.h"
#include "fake_store_weapons.h"
#include "kernel/uplink.h"

namespace {

class StoreStationsTest : public ::testing::Test {
 protected:
  void arm(int index, std::int32_t kind, const char* name, std::int32_t rounds) {
    ASSERT_TRUE(stations.armStation(storesRecord(kind, name, rounds), owner, index)) << index;
  }
  // Releases the current station's round as the stores do.
  void release() {
    // Looking first settles a pending change to the twin station, so the round comes from the
    // station whose turn it is. The -1 stands for the current station.
    stations.selectNext();
    stations.consumeFrom(-1);
  }
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope scope{&weapons};
  CEntity owner;
  StoreStations stations;
};

TEST_F(StoreStationsTest, ArmingRacksTheRoundsAndLeavesAnEmptyRecordsSlotEmpty) {
  // A record with 0 rounds is accepted, since arm() asserts success, but it leaves no station
  // behind: station() gives null and callers must check for it.
  arm(0, 600, "AIM-7", 0);
  EXPECT_EQ(stations.station(0), nullptr);
  arm(1, 560, "Rocket", 8);
  StoreStation* pod = stations.station(1);
  ASSERT_NE(pod, nullptr);
  EXPECT_EQ(pod->rounds(), 8) << "a pool rack still counts the loaded rounds";
  for (int i = 0; i < 8; ++i) pod->consumeRound();
  EXPECT_EQ(pod->rounds(), 0);
  pod->consumeRound();
  EXPECT_EQ(pod->rounds(), 0) << "never below 0";
  // Slots run from 0 to 11, so 12 is refused.
  EXPECT_FALSE(stations.armStation(storesRecord(560, "Rocket", 1), owner, 12));
  EXPECT_EQ(stations.stationOfWeapon(&owner, nullptr), -1) << "an unknown weapon has no station";
  // A weapon of the rack names its station and pylon.
  CEntity* rocket = pod->currentWeapon();
  Vector3 at;
  EXPECT_EQ(stations.stationOfWeapon(rocket, &at), 1);
  EXPECT_EQ(at.x, 41.0f) << "model point 40 + the station";
}

// A step goes to the next weapon type, not the next slot: from Mk82 in 0 it skips the twin in 1
// and lands on 2, then on 4, on the gun in 9 and back on 0.
TEST_F(StoreStationsTest, TheGroupStepsCycleThroughTheWeaponTypesAndEndAtTheGun) {
  arm(0, 500, "Mk82", 2);
  arm(1, 500, "Mk82", 2);
  arm(2, 650, "GBU", 1);
  arm(3, 650, "GBU", 1);
  arm(4, 560, "Rocket", 19);
  arm(9, 565, "Gun", 100);
  ASSERT_NE(stations.selectNext(), nullptr);
  EXPECT_EQ(stations.current(), 0);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    stations.stepSelection(2, true);
    order.push_back(stations.current());
  }
  EXPECT_EQ(order, (std::vector<int>{2, 4, 9, 0}));
  EXPECT_EQ(stations.lastOther(), 0);
  // The air-to-air group without the gun finds nothing and changes nothing.
  stations.stepSelection(1, false);
  EXPECT_EQ(stations.current(), 0);

  // A release from station 2 makes its twin 3 current at the next look.
  ASSERT_EQ(stations.selectStation(2), 1);
  release();
  EXPECT_TRUE(stations.alternatePending());
  stations.selectNext();
  EXPECT_EQ(stations.current(), 3);
  EXPECT_FALSE(stations.alternatePending());
  // With the twin empty as well nothing is left to alternate with.
  release();
  stations.selectNext();
  EXPECT_EQ(stations.current(), 3);
}

TEST_F(StoreStationsTest, SelectingAStationRefusesTheCurrentAnEmptySlotAndAMine) {
  arm(0, 600, "AIM-7", 2);
  arm(5, 660, "Mine", 4);
  stations.selectNext();
  struct Case {
    int index;
    int result;
  };
  // In order: the current station, an empty slot, the mine, and an index off either end. A refusal
  // must also leave the current station as it was.
  for (const Case c : {Case{0, 0}, Case{3, 0}, Case{5, 0}, Case{-1, 0}, Case{12, 0}}) {
    EXPECT_EQ(stations.selectStation(c.index), c.result) << c.index;
    EXPECT_EQ(stations.current(), 0) << c.index;
  }
}

TEST_F(StoreStationsTest, TheGunShowsShellsAndAnEnemysGunNeverRunsOut) {
  arm(9, 565, "Gun", 100);
  StoreStation* gun = stations.station(9);
  // The display counts shells, not rounds: 2 for each round, or 4 with gun20mm. The gun reads the
  // flag at each call, so it can change after arming.
  EXPECT_EQ(gun->displayCount(), 200);
  stations.gun20mm = true;
  EXPECT_EQ(gun->displayCount(), 400);
  weapons.enemy = &owner;
  gun->consumeRound();
  EXPECT_EQ(gun->rounds(), 100);
  weapons.enemy = nullptr;
  gun->consumeRound();
  EXPECT_EQ(gun->rounds(), 99);
  // The total of a kind is in shells as well: 99 rounds give 396.
  EXPECT_EQ(stations.countOfKind(565), 99 * 4);
}

TEST_F(StoreStationsTest, InfiniteRoundsSpareTheDispensersAndReloadRestoresTheLoad) {
  arm(1, 560, "Rocket", 4);
  arm(10, 540, "Chaff", 30);
  stations.setInfinite(true);
  stations.station(1)->consumeRound();
  stations.station(10)->consumeRound();
  EXPECT_EQ(stations.station(1)->rounds(), 4);
  EXPECT_EQ(stations.station(10)->rounds(), 29) << "chaff always counts";
  stations.setInfinite(false);
  stations.station(1)->consumeRound();
  EXPECT_EQ(stations.station(1)->rounds(), 3);
  // Reloading goes back to the number armed at the start, 4 and 30, whatever was used since.
  stations.reloadAll();
  EXPECT_EQ(stations.station(1)->rounds(), 4);
  EXPECT_EQ(stations.station(10)->rounds(), 30);
}

// Six bombs hang in three pairs, with 2.0 along y from bombStationLength and 0.3 from the model
// size. The lowest pair leaves first, then one side, then the other.
TEST_F(StoreStationsTest, RoundsLeaveFromTheirRackPositionsLastEntriesFirst) {
  weapons.hasModel = true;
  weapons.modelSize = StoreModelSize{0.5f, 0.25f, 0.3f};
  stations.bombStationLength = 2.0f;
  arm(2, 500, "Mk82", 6);
  StoreStation* rack = stations.station(2);
  ASSERT_EQ(rack->roundPositions().size(), 6u);
  const Vector3 p = rack->launchPosition();
  const Vector3 expected[] = {p + Vector3(0, -2, -0.3f), p + Vector3(0, 2, -0.3f), p + Vector3(-0.3f, -2, 0),
                              p + Vector3(-0.3f, 2, 0), p + Vector3(0.3f, -2, 0), p + Vector3(0.3f, 2, 0)};
  for (const Vector3& e : expected) {
    // Read the position before consuming: it belongs to the next round to go, and consumeRound()
    // moves on to another entry.
    const Vector3 at = rack->releasePosition();
    EXPECT_NEAR(distance(at, e), 0.0f, 1e-5f);
    rack->consumeRound();
  }
  // Three rounds of a missile with a model: the centre point first.
  arm(6, 600, "AIM-7", 3);
  StoreStation* rail = stations.station(6);
  ASSERT_EQ(rail->roundPositions().size(), 3u);
  EXPECT_NEAR(distance(rail->releasePosition(), rail->launchPosition() + Vector3(0.5f, 0.25f, -0.3f)), 0.0f, 1e-5f);
  // More rounds than positions go round the positions again, never past them.
  arm(7, 600, "AIM-7", 5);
  StoreStation* loaded = stations.station(7);
  // With five rounds the index has to wrap, so each position is only required to match one of the
  // known points, not a certain one.
  for (int i = 0; i < 5; ++i) {
    const Vector3 at = loaded->releasePosition();
    bool known = false;
    for (const Vector3& q : loaded->roundPositions()) known = known || distance(q, at) < 1e-5f;
    EXPECT_TRUE(known) << i;
    loaded->consumeRound();
  }
}

}  // namespace
