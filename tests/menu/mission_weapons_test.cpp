#include "menu/mission_weapons.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kernel/uplink.h"
#include "weapon_document.h"
#include "net/multiplayer_session.h"

namespace {

using menutest::WeaponDocument;
using menutest::loadOf;
using menutest::sampleDocument;

TEST(MissionWeaponsTest, WeaponCategoriesByTypeCode) {
  const std::pair<int, int> cases[] = {{540, 0}, {610, 0}, {500, 1}, {650, 1}, {565, 2}, {660, 2}, {520, 3}, {620, 3}, {0, 3}};
  for (const auto& [code, category] : cases) EXPECT_EQ(CMissionWeapons::weaponCategory(code), category) << code;
}

TEST(MissionWeaponsTest, PicturesAreNamedAfterTheGraphicFilesFolder) {
  struct Case {
    const char* path;
    const char* picture;
    bool legal;
  };
  const Case cases[] = {{"Models\\Aim9\\aim9.x", "Aim9.BMP", true}, {"W\\Bombs\\Mk84\\mk84.x", "Mk84.BMP", true},
                        {"gun.x", "", false}, {"Aim9\\aim9.x", "", false}, {"\\Mk82\\mk82.x", "Mk82.BMP", true},
                        {"\\mk82.x", "", false}};
  for (const Case& c : cases) {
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
  d.loads[7] = {loadOf(14, 2, {3, 5}), loadOf(14, 4, {3}), loadOf(11, 1, {0, 8}), loadOf(99, 6, {4})};
  CMissionWeapons w;
  w.load(&d);
  w.applyWeaponLoads(d, 7);
  const MissionWeaponRecord* mk82 = w.findRecord(14);
  EXPECT_EQ(mk82->stationLimit[3], 4);
  EXPECT_EQ(mk82->stationLimit[5], 2);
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
  EXPECT_EQ(w.working(10, 8), (LoadoutEntry{11, 7}));
  const CMissionWeapons::Table before = w.workingLoadout;
  EXPECT_FALSE(w.setAircraftWeapon(11, 0, 1, 11));
  EXPECT_FALSE(w.setAircraftWeapon(1, 9, 1, 11));
  EXPECT_FALSE(w.setAircraftWeapon(255, 255, 1, 11));
  EXPECT_EQ(w.workingLoadout, before);
  EXPECT_EQ(CMissionWeapons::packStation(3, 2, 65536 + 7), 7u << 16 | 2u << 8 | 3u);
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
  ASSERT_EQ(session.getLocalSeat(), 3);
  w.update(2);
  EXPECT_TRUE(network.sent.empty());
  ASSERT_TRUE(session.requestSeat(2));  // flight 2's leader seat
  w.update(2);
  ASSERT_EQ(network.sent.size(), 9u);
  // station 1 of flight 2: the count modulo 65536 in the high word, the weapon id apart
  EXPECT_EQ(network.sent[1], (std::pair<kov::platform::WPARAM, kov::platform::LPARAM>{(70000u & 0xFFFFu) << 16 | 1u << 8 | 2u, 14}));
  session.setNetworked(false);
  session.setHost(false);
  netHostFlag = 0;
  multiplayerSessionPtr = previous;
}

}  // namespace
