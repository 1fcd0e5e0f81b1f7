#include "menu/mission_weapons.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kernel/uplink.h"
#include "mission/scenario_document.h"
#include "net/multiplayer_session.h"

namespace {

// A mission document holding only graphic records, weapons and weapon loads.
class WeaponDocument final : public DbInterface {
 public:
  std::vector<GraphicRepInfo> graphics;
  std::vector<WeaponInfo> weapons;
  std::map<int, std::vector<WeaponLoadInfo>> loads;  // by object id

  int getNoOfGraphicRep() override { return static_cast<int>(graphics.size()); }
  int getFirstGraphicRep(GraphicRepInfo& out) override { return nextOf(graphics, _graphic = 0, out); }
  int getNextGraphicRep(GraphicRepInfo& out) override { return nextOf(graphics, _graphic, out); }
  int getNoOfWeapons() override { return static_cast<int>(weapons.size()); }
  int getFirstWeapon(WeaponInfo& out) override { return nextOf(weapons, _weapon = 0, out); }
  int getNextWeapon(WeaponInfo& out) override { return nextOf(weapons, _weapon, out); }
  int getNoOfWeaponLoads(int objectId) override { return static_cast<int>(loads[objectId].size()); }
  int getFirstWeaponLoad(int objectId, WeaponLoadInfo& out) override { return nextOf(loads[objectId], _load = 0, out); }
  int getNextWeaponLoad(int objectId, WeaponLoadInfo& out) override { return nextOf(loads[objectId], _load, out); }
  int getNoOfObjects() override { return 1; }
  int getFirstObject(ObjectInfo&) override { return 0; }
  int getNextObject(ObjectInfo&) override { return 0; }
  std::string getEmptyText() override { return {}; }
  void setProgressRange(int, int) override {  }
  int getNoOfActions() override { return 0; }
  int getFirstRuleAction(int, int, RuleActionInfo&) override { return 0; }
  int getFirstAction(ActionInfo&) override { return 0; }
  int getNextRuleAction(int, int, RuleActionInfo&) override { return 0; }
  int getNextAction(ActionInfo&) override { return 0; }
  int getNoOfAudios() override { return 0; }
  int getFirstAudio(AudioInfo&) override { return 0; }
  int getNextAudio(AudioInfo&) override { return 0; }
  int getNoOfBrains() override { return 0; }
  int getFirstBrain(BrainInfo&) override { return 0; }
  int getNextBrain(BrainInfo&) override { return 0; }
  int getFirstBrainRule(int, BrainRuleInfo&) override { return 0; }
  int getNextBrainRule(int, BrainRuleInfo&) override { return 0; }
  int getFirstRuleCondition(int, int, RuleConditionInfo&) override { return 0; }
  int getNextRuleCondition(int, int, RuleConditionInfo&) override { return 0; }
  int getNoOfPaths() override { return 0; }
  int getFirstPath(PathInfo&) override { return 0; }
  int getNextPath(PathInfo&) override { return 0; }
  int getFirstPathPoint(int, PathPointInfo&) override { return 0; }
  int getNextPathPoint(int, PathPointInfo&) override { return 0; }
  int getMisc(MiscInfo&) override { return 0; }
  int getNoOfEntities() override { return 0; }
  int getFirstEntity(EntityInfo&, int) override { return 0; }
  int getNextEntity(EntityInfo&, int) override { return 0; }
  int getFirstMotionScriptStep(const RecordEntityId&, ScriptStepInfo&) override { return 0; }
  int getNextMotionScriptStep(const RecordEntityId&, ScriptStepInfo&) override { return 0; }
  int getFirstTriggerScriptStep(const RecordEntityId&, ScriptStepInfo&) override { return 0; }
  int getNextTriggerScriptStep(const RecordEntityId&, ScriptStepInfo&) override { return 0; }
  int getEventNumberLimit() override { return 0; }
  int getNoOfEvents() override { return 0; }
  int getFirstEvent(EventInfo&) override { return 0; }
  int getNextEvent(EventInfo&) override { return 0; }
  int getFirstEventItem(int, EventItemInfo&) override { return 0; }
  int getNextEventItem(int, EventItemInfo&) override { return 0; }
  int getNoOfFormations() override { return 0; }
  int getFirstFormation(FormationInfo&) override { return 0; }
  int getNextFormation(FormationInfo&) override { return 0; }
  int getFirstFormationWaypoint(int, WaypointInfo&) override { return 0; }
  int getNextFormationWaypoint(int, WaypointInfo&) override { return 0; }
  int getNoOfDebriefs() override { return 0; }
  int getFirstDebrief(DebriefInfo&) override { return 0; }
  int getNextDebrief(DebriefInfo&) override { return 0; }

 private:
  template <typename T>
  static int nextOf(const std::vector<T>& items, std::size_t& at, T& out) {
    if (at >= items.size()) return 0;
    out = items[at++];
    return 1;
  }
  std::size_t _graphic = 0, _weapon = 0, _load = 0;
};

WeaponInfo weapon(int id, const char* name, int typeCode, int graphic, float unitWeight = 100.0f) {
  WeaponInfo w;
  w.id = id;
  w.name = name;
  w.kind = typeCode;
  w.value1880 = unitWeight;
  w.representation = graphic;
  return w;
}

WeaponLoadInfo loadOf(int weaponId, int count, std::initializer_list<int> stations) {
  WeaponLoadInfo l;
  for (int s : stations) l.words[static_cast<std::size_t>(s)] = 1;
  l.field2310 = count;
  l.field2320 = weaponId;
  return l;
}

WeaponDocument sampleDocument() {
  WeaponDocument d;
  d.graphics = {{1, "Models\\Aim9\\aim9.x"}, {2, "gun.x"}, {3, "\\Mk82\\mk82.x"}, {4, "W\\Bombs\\Mk84\\mk84.x"}};
  d.weapons = {weapon(11, "AIM-9", 540, 1, 190.0f), weapon(12, "Gun", 565, 2), weapon(13, "Rocket pod", 520, 1),
               weapon(14, "Mk 82", 500, 3), weapon(15, "Lost", 600, 9), weapon(16, "Mk 84", 510, 4, 2000.0f)};
  return d;
}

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
  const std::uint8_t wasActive = netGameActive, wasHost = netHostFlag;
  netGameActive = 1;
  netHostFlag = 0;
  CMissionWeapons w;
  w.working(2, 1) = {14, 3};
  w.update(2);  // no seat: nothing
  EXPECT_TRUE(network.sent.empty());
  w.sendFlightLoadout(2);
  ASSERT_EQ(network.sent.size(), 9u);
  EXPECT_EQ(network.sent[1], (std::pair<kov::platform::WPARAM, kov::platform::LPARAM>{3u << 16 | 1u << 8 | 2u, 14}));
  netGameActive = wasActive;
  netHostFlag = wasHost;
  multiplayerSessionPtr = previous;
}

}  // namespace
