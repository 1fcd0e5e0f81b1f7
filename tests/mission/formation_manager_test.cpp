// The formations of a running mission: creation, the searches and their tie-breaks in the
// map's iteration order, targets, waypoints and call signs.
#include <gtest/gtest.h>

#include <map>

#include "kernel/uplink.h"
#include "mission/formation_manager.h"

namespace {

// Entities by sequence number: stand-ins whose addresses the formations keep.
struct Directory final : FormationEntities {
  // std::map nodes stay where they are when other entries are added, so an address given out by
  // findEntity holds for as long as its entry exists. A container that moves its values would
  // break the pointer comparisons.
  std::map<std::uint32_t, int> entities;  // SeqNm -> a value whose address is the entity
  CEntity* findEntity(const RecordEntityId& id) override {
    auto it = entities.find(id.SeqNm);
    // The pointer serves only as an identity: there is an int behind it, so a test may compare it
    // but must not dereference it. A sequence number with no entry gives null, which is how a
    // missing entity such as 99 is played.
    return it == entities.end() ? nullptr : reinterpret_cast<CEntity*>(&it->second);
  }
  CEntity* at(std::uint32_t seq) { return findEntity(RecordEntityId::make(3, seq)); }
};

RecordEntityId id(std::uint32_t seq) { return RecordEntityId::make(3, seq); }

// Members are built in this order and destroyed in reverse, so directory outlives both the link
// that is given its address and the manager.
struct Formations : ::testing::Test {
  Directory directory;
  UpLink<FormationEntities>::Scope link{&directory};
  FormationManager manager;
  Formations() {
    for (std::uint32_t s = 1; s <= 8; ++s) directory.entities[s] = static_cast<int>(s);
  }
};

TEST(Formation, CallSignsByFlightNumber) {
  // 0 and 11 lie just outside the named range of 1 to 10, and 7 and 8 break the alphabetical run.
  const std::map<int, const char*> expected = {{1, "Alpha"}, {4, "Delta"}, {7, "Enemy"},    {8, "Other"},
                                               {9, "Hotel"}, {10, "India"}, {0, "Unknown"}, {11, "Unknown"}};
  for (const auto& [number, sign] : expected) EXPECT_STREQ(Formation::callSignOf(number), sign) << number;
  // A flight number of -1 is replaced by 8, the same number a default formation has.
  EXPECT_EQ(Formation(-1, {}, {}).getNumber(), 8);
  EXPECT_STREQ(Formation(3, {}, {}).callSignName(), "Charlie");
  EXPECT_EQ(Formation().getNumber(), 8);
  EXPECT_FALSE(Formation().active());
}

TEST_F(Formations, SearchesByFlightNumberFollowTheIterationOrder) {
  // Ids 3 and 12 share a bucket: the later one comes first. Id 20 is in a later bucket.
  manager.createFormation(3, 8, id(1), {}, id(2), {});
  manager.createFormation(12, 8, id(3), {}, id(4), {});
  // Both formations fly as number 8 and the search returns the first one visited, so 12 wins
  // although 3 was created earlier.
  EXPECT_EQ(manager.getFormationIdByNumber(8), 12);
  FormationManager other;
  other.createFormation(3, 8, id(1), {}, id(2), {});
  other.createFormation(20, 8, id(3), {}, id(4), {});
  // Here the bucket decides and not the age: 3 is older than 20 but is visited before it.
  EXPECT_EQ(other.getFormationIdByNumber(8), 3);
  EXPECT_EQ(other.getFormationIdByNumber(5), -1);
}

TEST_F(Formations, LeadersWingmenAndTargets) {
  // The arguments are formation id, flight number, leader, leader's target, wingman and wingman's
  // target.
  manager.createFormation(1, 1, id(1), id(5), id(2), id(6));
  manager.createFormation(2, 2, id(3), id(7), id(99), {});  // the wingman does not exist
  EXPECT_EQ(manager.getWingman(directory.at(1)), directory.at(2));
  EXPECT_EQ(manager.getLeaderOf(directory.at(2)), directory.at(1));
  EXPECT_EQ(manager.getWingman(directory.at(3)), nullptr);
  EXPECT_EQ(manager.getFormationLeader(2), directory.at(3));
  EXPECT_EQ(manager.getFormationOf(directory.at(2))->getId(), 1);
  EXPECT_EQ(manager.getTargetOf(directory.at(1)), directory.at(5));
  EXPECT_EQ(manager.getTargetOf(directory.at(2)), directory.at(6));  // the wingman's own
  EXPECT_EQ(manager.getTargetOf(directory.at(8)), nullptr);          // in no formation
  EXPECT_EQ(manager.getWingman(nullptr), nullptr);
  EXPECT_EQ(manager.getFormationOf(nullptr), nullptr);
  // Index 1 is the wingman's slot. The change goes through the pointer from getFormation and shows
  // in the manager's next answer, so that pointer leads to the stored formation and not to a copy.
  manager.getFormation(1)->setTargetId(1, id(7));
  EXPECT_EQ(manager.getTargetOf(directory.at(2)), directory.at(7));
}

TEST_F(Formations, ADuplicateIdIsRefusedAndTheFirstKept) {
  ASSERT_TRUE(manager.createFormation(4, 1, id(1), {}, id(2), {}));
  // The waypoint is added between the two creations to show that a refused one does not clear the
  // list either.
  manager.addWaypoint(4, 1.0f, 2.0f, 3.0f, 10.0, 2, "IP");
  EXPECT_FALSE(manager.createFormation(4, 2, id(3), {}, id(4), {}));
  EXPECT_EQ(manager.count(), 1u);
  EXPECT_EQ(manager.getFormation(4)->getNumber(), 1);
  EXPECT_EQ(manager.getFormationLeader(4), directory.at(1));
  EXPECT_EQ(manager.getWaypointCount(4), 1u);
  // The assertion stops the test here, so the next line never indexes an empty list.
  ASSERT_EQ(manager.diagnostics().size(), 1u);
  EXPECT_NE(manager.diagnostics()[0].find("formation 4"), std::string::npos);
}

TEST_F(Formations, Waypoints) {
  manager.createFormation(1, 1, id(1), {}, id(2), {});
  manager.addWaypoint(1, 1.0f, 2.0f, 3.0f, 60.0, 7, "A name of twenty chars");
  manager.addWaypoint(9, 1.0f, 2.0f, 3.0f, 60.0, 7, "nowhere");  // no such formation
  // Only x and y are moved; z must stay 3 below.
  manager.setWaypointPosition(1, 0, 5.0f, 6.0f);
  manager.setWaypointPosition(1, 1, 9.0f, 9.0f);  // no such waypoint
  const FormationWaypoint w = manager.getWaypoint(1, 0);
  EXPECT_EQ(w.x, 5.0f);
  EXPECT_EQ(w.y, 6.0f);
  EXPECT_EQ(w.z, 3.0f);
  EXPECT_EQ(w.time, 60.0);
  EXPECT_EQ(w.action, 7);
  // The name given has 22 characters and the first 15 are kept.
  EXPECT_STREQ(w.name, "A name of twent");
  // An index past the end gives a zeroed waypoint, which also shows that the earlier write to
  // index 1 appended nothing.
  const FormationWaypoint past = manager.getWaypoint(1, 1);
  EXPECT_EQ(past.x, 0.0f);
  EXPECT_EQ(past.action, 0);
  EXPECT_EQ(manager.getWaypointCount(9), 0u);
  EXPECT_EQ(manager.getFormation(9), nullptr);
  manager.removeAll();
  EXPECT_TRUE(manager.isEmpty());
}

}  // namespace
