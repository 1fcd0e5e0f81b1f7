/*
 * Builds in memory a mission and the object database it names, filling the database parts first
 * and the mission parts after them. Records that carry a name go through named(), the others
 * straight through record(). Ids count from 1 in each loop and the varying numbers are derived
 * from the loop counters, so the same arguments give the same content. Both halves go back to the
 * caller in one value.
 */
#include "missionwriters/sample_mission.h"

#include <string>

namespace missionwriters {

namespace cn = missionformat::classname;

namespace {

// The name goes in group 0, the group of fields that do not repeat; its field id differs by class,
// so the caller passes it.
Object named(const char* className, std::int32_t id, std::uint32_t nameField, const std::string& name) {
  Object o = record(className, id);
  o.texts[{nameField, 0}] = name;
  return o;
}

// Derives the values from id and x so that the steps of a list differ: id 2 with x 20 gives the
// text "20", the floats 20 and 10, the int 10 and the step value 2.
Object scriptStep(std::int32_t id, std::int32_t type, float x) {
  Object s = named(cn::kScriptObj, id, 2100, "step " + std::to_string(id));
  s.ints[{2110, 0}] = type;
  s.texts[{2120, 0}] = std::to_string(id * 10);
  s.floats[{2130, 0}] = x;
  s.floats[{2140, 0}] = x * 0.5f;
  s.ints[{2170, 0}] = id * 5;
  s.stepValue = static_cast<std::uint32_t>(id);
  return s;
}

}  // namespace

// With entities at 0 or below, the entity and formation parts stay empty while the other parts are
// filled as usual.
SampleMission sampleMission(int entities, std::int32_t version) {
  SampleMission sample{emptyMission(version, "sample.odb"), emptyDatabase()};
  MissionFile& m = sample.mission;
  ObjectDatabase& d = sample.database;
  // Sets three ranges at once: the number of types, three times as many representations, and the
  // wrap of each entity's field 710.
  constexpr int kTypes = 6;

  for (int i = 1; i <= kTypes * 3; ++i) {
    Object rep = named(cn::kPresentItem, i, 1600, "model" + std::to_string(i));
    rep.texts[{1610, 0}] = "MODEL" + std::to_string(i) + ".X";
    rep.ints[{1620, 0}] = i;
    rep.floats[{1630, 0}] = 1.0f + static_cast<float>(i);
    d.parts[Part::kPresent].elements.push_back(rep);
  }
  for (int i = 1; i <= 8; ++i) {
    Object weapon = named(cn::kWeaponsItem, i, 1800, "Weapon " + std::to_string(i));
    weapon.ints[{1840, 0}] = i;
    weapon.ints[{1920, 0}] = 500 + 10 * i;
    weapon.floats[{1890, 0}] = 0.5f * static_cast<float>(i);
    d.parts[Part::kWeapons].elements.push_back(weapon);
  }
  for (int i = 1; i <= 4; ++i) {
    d.parts[Part::kAction].elements.push_back(named(cn::kActionItem, i, 100, "action " + std::to_string(i)));
    Object audio = named(cn::kAudioItem, i, 300, "audio " + std::to_string(i));
    audio.texts[{310, 0}] = "SPEECH" + std::to_string(i) + ".WAV";
    audio.texts[{320, 0}] = "Message " + std::to_string(i);
    d.parts[Part::kAudio].elements.push_back(audio);
  }
  for (int i = 1; i <= 3; ++i) {
    Object brain = named(cn::kBrainItem, i, 500, "brain " + std::to_string(i));
    brain.ints[{520, 0}] = i % 2;
    ObjectList rules{cn::kObList, true, {}};
    for (int r = 1; r <= 3; ++r) {
      Object rule = record(cn::kBrainRule, r);
      rule.ints[{410, 0}] = r;
      // Rows hold unsigned words, so a negative value is stored as its two's complement: rule 1
      // holds -100 as 0xFFFFFF9C.
      rule.rows = {{0, 1, 2, static_cast<std::uint32_t>(-100 * r)}, {0, 3, 4, 5}};
      rule.rows2 = {{0, 0, 7, 8, 9}};
      rules.elements.push_back(rule);
    }
    brain.lists = {rules, rules};
    d.parts[Part::kBrain].elements.push_back(brain);
  }
  for (int i = 1; i <= kTypes; ++i) {
    Object type = named(cn::kObjectsItem, i, 1300, i == kTypes ? "Parachute" : "Type " + std::to_string(i));
    // Each type takes three consecutive numbers: type 2 gets 4, 5 and 6, and type 6 ends at 18,
    // the last representation id.
    type.ints[{1340, 0}] = 3 * i - 2;
    type.ints[{1350, 0}] = 3 * i - 1;
    type.ints[{1360, 0}] = 3 * i;
    type.ints[{1450, 0}] = i + 2;
    type.ints[{1460, 0}] = 100 + i;
    type.ints[{1470, 0}] = 1 + i % 3;
    Armament armament;
    armament.ids[0] = 1;
    armament.quantities[0] = 2;
    armament.ids[9] = 8;
    armament.quantities[9] = 200;
    type.armament = armament;
    Object load = record(cn::kWeaponLoadItem, 1);
    load.ints[{2310, 0}] = 2;
    load.ints[{2320, 0}] = 1 + i % 8;
    load.raw = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    type.lists = {ObjectList{cn::kObArray, true, {load}}};
    d.parts[Part::kObjects].elements.push_back(type);
  }

  Object misc = named(cn::kMiscItem, 1, 1100, "Sample mission");
  misc.floats[{1120, 0}] = 36000.0f;
  misc.ints[{1210, 0}] = 1;
  misc.ints[{1220, 0}] = 2;
  misc.ints[{1230, 0}] = 3;
  m.parts[Part::kMisc].elements.push_back(misc);
  Object delay = named(cn::kTimeVarsItem, 1, 1700, "delay");
  delay.floats[{1710, 0}] = 30.0f;
  m.parts[Part::kTimeVars].elements.push_back(delay);
  Object path = named(cn::kPathsItem, 1, 1500, "road");
  // Eight points, 100 apart from 0 to 700; floats go in as raw words because a row holds only
  // integers.
  for (int p = 0; p < 8; ++p)
    path.rows.push_back({0, floatBits(100.0f * static_cast<float>(p)), 0, floatBits(50.0f), 0, 0});
  m.parts[Part::kPaths].elements.push_back(path);

  for (int e = 1; e <= entities; ++e) {
    Object entity = named(cn::kEntitiesItem, e, 700, (e == 1 ? "Player " : "Unit ") + std::to_string(e));
    // Wraps to stay within type ids 1 to 6: entity 1 gives 2, entity 5 gives 6 and entity 6 gives
    // 1.
    entity.ints[{710, 0}] = 1 + e % kTypes;
    entity.ints[{730, 0}] = 1 + e % 3;
    entity.ints[{740, 0}] = 1000 * e;
    entity.ints[{750, 0}] = 20;
    entity.ints[{760, 0}] = -500 * e;
    entity.ints[{770, 0}] = (e * 37) % 360;
    for (int g = 0; g < missionformat::kEntityGroups; ++g) entity.ints[{830, g}] = g;
    ObjectList motion{cn::kObArray, true, {scriptStep(1, 1, 10.0f), scriptStep(2, 2, 20.0f)}};
    ObjectList trigger{cn::kObArray, true, {scriptStep(1, 30, 0.0f)}};
    entity.lists = {motion, trigger};
    // Groups 0 and 1 equal the lengths of the motion and trigger lists above; change them
    // together.
    entity.ints[{2230, 0}] = 2;
    entity.ints[{2230, 1}] = 1;
    Armament armament;
    armament.ids[4] = 2;
    armament.quantities[4] = 1;
    entity.armament = armament;
    // Each entity refers to the one before it; the first has none and gets 0.
    entity.referencedEntity = static_cast<std::uint32_t>(e > 1 ? e - 1 : 0);
    m.parts[Part::kEntities].elements.push_back(entity);
  }
  // A formation takes entities 2f - 1 and 2f, so it is added only if both exist: five entities
  // give two formations, and more than eight still give four.
  for (int f = 1; f <= 4 && 2 * f <= entities; ++f) {
    Object formation = named(cn::kFormationItem, f, 1000, "Flight " + std::to_string(f));
    formation.ints[{1010, 0}] = f;
    formation.ints[{1050, 0}] = 2 * f - 1;
    formation.ints[{1050, 1}] = 2 * f;
    for (std::uint32_t w = 1; w <= 5; ++w) {
      formation.rows.push_back({w, floatBits(1000.0f * static_cast<float>(w)), floatBits(1500.0f), 0,
                                floatBits(60.0f * static_cast<float>(w)), w % 3});
      // The table key is the same w that opens the waypoint's row.
      formation.waypointNames.emplace_back(w, "WP" + std::to_string(w));
    }
    m.parts[Part::kFormation].elements.push_back(formation);
  }
  Object passed = named(cn::kDebriefItem, 1, 600, "passed");
  passed.texts[{620, 0}] = "All targets destroyed.";
  Object failed = named(cn::kDebriefItem, 2, 600, "failed");
  failed.ints[{610, 0}] = 1;
  failed.texts[{620, 0}] = "The convoy got through.";
  m.parts[Part::kDebrief].elements = {passed, failed};
  for (int v = 1; v <= 3; ++v) {
    Object event = named(cn::kEventItem, v, 900, "event " + std::to_string(v));
    event.ints[{940, 0}] = v == 3 ? -1 : v;
    event.texts[{930, 0}] = "Event text " + std::to_string(v);
    for (int g = 0; g < missionformat::kEventGroups; ++g) event.ints[{990, g}] = v * 3 + g;
    event.rows = {{static_cast<std::uint32_t>(v), 1, 2}};
    m.parts[Part::kEvent].elements.push_back(event);
  }
  return sample;
}

}  // namespace missionwriters
