// A mission document of the menu tests holding only graphic records, weapons and weapon
// loads, and the sample weapons the loadout and arming tests share.
#pragma once

#include <initializer_list>
#include <map>
#include <vector>

#include "mission/scenario_document.h"

namespace menutest {

// A mission document holding only graphic records, weapons and weapon loads.
class WeaponDocument final : public DbInterface {
 public:
  // Lets a test fill plain containers and hands them out through the first and next calls of the
  // mission interface. Each first call sets the cursor of its record kind back to the start and
  // each next call goes on from there, with 1 for a delivered record and 0 at the end. Most other
  // queries answer 0. The helpers below build weapons, loads and a sample document, so a test only
  // adds what it needs.
  std::vector<GraphicRepInfo> graphics;
  std::vector<WeaponInfo> weapons;
  std::map<int, std::vector<WeaponLoadInfo>> loads;  // by object id

  int getNoOfGraphicRep() override { return static_cast<int>(graphics.size()); }
  // The assignment yields the cursor itself, so it is set to 0 first and then moved on by nextOf
  // through the reference.
  int getFirstGraphicRep(GraphicRepInfo& out) override { return nextOf(graphics, _graphic = 0, out); }
  int getNextGraphicRep(GraphicRepInfo& out) override { return nextOf(graphics, _graphic, out); }
  int getNoOfWeapons() override { return static_cast<int>(weapons.size()); }
  int getFirstWeapon(WeaponInfo& out) override { return nextOf(weapons, _weapon = 0, out); }
  int getNextWeapon(WeaponInfo& out) override { return nextOf(weapons, _weapon, out); }
  // The index operator adds an empty list for an object that has none, so an unknown id gives 0
  // and the map grows by one entry.
  int getNoOfWeaponLoads(int objectId) override { return static_cast<int>(loads[objectId].size()); }
  // All objects share the one load cursor. Finish reading the loads of one object before starting
  // on another, or the second walk moves the position of the first.
  int getFirstWeaponLoad(int objectId, WeaponLoadInfo& out) override { return nextOf(loads[objectId], _load = 0, out); }
  int getNextWeaponLoad(int objectId, WeaponLoadInfo& out) override { return nextOf(loads[objectId], _load, out); }
  std::vector<EntityInfo> entities;
  // The second argument is ignored: every entity in the list is returned whatever value is passed.
  int getFirstEntity(EntityInfo& out, int) override { return nextOf(entities, _entity = 0, out); }
  int getNextEntity(EntityInfo& out, int) override { return nextOf(entities, _entity, out); }
  int getNoOfObjects() override { return 1; }
  int getFirstObject(ObjectInfo&) override { return 0; }
  int getNextObject(ObjectInfo&) override { return 0; }
  std::string getEmptyText() override { return {}; }
  void setProgressRange(int, int) override {  }
  // From here on a 0 stands for no record, the same as at the end of a list, and the output
  // argument is left as the caller passed it.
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
  // With two items the calls return 1, 1 and then 0. At the end the cursor stays where it is, so
  // further calls keep returning 0 and the output keeps its last value.
  template <typename T>
  static int nextOf(const std::vector<T>& items, std::size_t& at, T& out) {
    // Also covers a list that has become shorter than the cursor since the last call.
    if (at >= items.size()) return 0;
    out = items[at++];
    return 1;
  }
  // All start at 0, so a next call without a first call begins with the first record. Copying the
  // document copies the positions too.
  std::size_t _graphic = 0, _weapon = 0, _load = 0, _entity = 0;
};

// Fields not set here keep their defaults. The graphic number has to match the id of a graphic
// record for the weapon to have a model.
inline WeaponInfo weapon(int id, const char* name, int typeCode, int graphic, float unitWeight = 100.0f) {
  WeaponInfo w;
  w.id = id;
  w.name = name;
  w.kind = typeCode;
  w.value1880 = unitWeight;
  w.representation = graphic;
  return w;
}

inline WeaponLoadInfo loadOf(int weaponId, int count, std::initializer_list<int> stations) {
  WeaponLoadInfo l;
  // Marks each listed station with 1 and leaves the others at their default. A station listed
  // twice is simply marked again. The index is not checked, so it must lie within the words of the
  // record.
  for (int s : stations) l.words[static_cast<std::size_t>(s)] = 1;
  l.field2310 = count;
  l.field2320 = weaponId;
  return l;
}

inline WeaponDocument sampleDocument() {
  WeaponDocument d;
  // The file names differ in form on purpose of coverage: folders in front, a bare name, a leading
  // backslash and a deeper path.
  d.graphics = {{1, "Models\\Aim9\\aim9.x"}, {2, "gun.x"}, {3, "\\Mk82\\mk82.x"}, {4, "W\\Bombs\\Mk84\\mk84.x"}};
  // Weapon 15 refers to graphic 9, which is not among the records 1 to 4, so it stands for a
  // weapon without a model. Weapons 11 and 13 share graphic 1. The loads stay empty, and a test
  // adds its own.
  d.weapons = {weapon(11, "AIM-9", 540, 1, 190.0f), weapon(12, "Gun", 565, 2), weapon(13, "Rocket pod", 520, 1),
               weapon(14, "Mk 82", 500, 3), weapon(15, "Lost", 600, 9), weapon(16, "Mk 84", 510, 4, 2000.0f)};
  return d;
}

}  // namespace menutest
