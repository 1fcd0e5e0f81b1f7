#include "missionwriters/demo_missions.h"

#include <array>
#include <cmath>
#include <vector>

#include "missionwriters/demo_mission_extras.h"
#include "missionwriters/demo_mission_goals.h"

namespace missionwriters {

namespace cn = missionformat::classname;

namespace {

// Alder's runway: its reference point and heading in degrees (clockwise from +y).
constexpr float kAlderX = 312984.0f, kAlderY = 500459.0f, kAlderZ = 59.0f, kAlderYaw = 90.0f;
constexpr float kBirchX = 356404.0f, kBirchY = 602402.0f, kBirchZ = 28.0f, kBirchYaw = 270.0f;
constexpr float kApproachDistance = 16000.0f;
constexpr float kApproachAltitude = 1000.0f;

// The object types of the demo database by id.
enum ObjectId : std::int32_t {
  kViper = 1, kTruck, kTank, kSam, kAaa, kHangar, kTower, kBandit, kParachute, kCrater, kStriker, kBareViper
};

// The brains of the demo database by id.
enum BrainId : std::int32_t {
  kFighterBrain = 1,
  kStrikerBrain,
  kSiteBrain,
  kWingmanBrain,
  kFlightStrikerBrain,
  kWingmanOnGround,
  kFighterOnGround
};

// What the extras name of the demo database.
DemoRecords demoRecords() {
  DemoRecords r;
  r.fighterObject = kViper;
  r.fighterBrain = kFighterBrain;
  r.vehicleObjects = {kTruck, kTank};
  r.fieldX = kAlderX;
  r.fieldY = kAlderY;
  r.fieldZ = kAlderZ;
  return r;
}

Object named(const char* className, std::int32_t id, std::uint32_t field, const std::string& name) {
  Object o = record(className, id);
  o.texts[{field, 0}] = name;
  return o;
}

struct Point {
  float x, y, z;
};

// A point along a runway and across it (to the right of its heading).
Point runwayPoint(float x, float y, float z, float yawDegrees, float along, float across) {
  const float h = yawDegrees * 3.14159265f / 180.0f;
  return {x + along * std::sin(h) + across * std::cos(h), y + along * std::cos(h) - across * std::sin(h), z};
}

// The action records the demo brains name, by id: the action code of each.
enum ActionId : std::int32_t {
  kFindAir = 1,
  kEnterCombat,
  kSelectGun,
  kDogChase,
  kFire,
  kFlyRoute,
  kFindGround,
  kDiveBomb,
  kSelectBombs,
  kSelectMissile,
  kCloseFormation,
  kTakeFlightTarget,
  kQuickThinking,
  kTakeOff
};

// The action id that switches a brain to another rule set (its second word names the set).
constexpr std::uint32_t kSwitchRuleSet = 1000;

std::vector<Object> demoActions() {
  const std::pair<ActionId, std::int32_t> codes[] = {
      {kFindAir, 400},       {kEnterCombat, 550},   {kSelectGun, 370},      {kDogChase, 140},
      {kFire, 300},          {kFlyRoute, 240},      {kFindGround, 410},     {kDiveBomb, 290},
      {kSelectBombs, 380},   {kSelectMissile, 350}, {kCloseFormation, 190}, {kTakeFlightTarget, 420},
      {kQuickThinking, 450}, {kTakeOff, 280}};
  std::vector<Object> actions;
  for (const auto& [id, code] : codes) {
    Object a = record(cn::kActionItem, id);
    a.ints[{190, 0}] = code;
    a.ints[{130, 0}] = 1;   // one round a release
    a.ints[{150, 0}] = 10;  // 10 m between bombs
    a.ints[{140, 0}] = 1;   // a release at most every second
    actions.push_back(a);
  }
  return actions;
}

// One condition of a rule: the condition code, the comparison (0 equal, 2 less) and the
// constant.
struct Test {
  std::uint32_t code, op;
  std::int32_t constant;
};

// A rule: its conditions (all must hold), its actions in order, and whether the rules
// after it are tried too.
Object rule(std::int32_t ordinal, std::vector<Test> tests, std::vector<ActionId> actions, bool fallThrough) {
  Object r = record(cn::kBrainRule, ordinal);
  r.ints[{430, 0}] = fallThrough ? 1 : 0;
  for (const Test& t : tests) r.rows.push_back({0, t.code, t.op, static_cast<std::uint32_t>(t.constant)});
  for (ActionId a : actions) r.rows2.push_back({0, 0, static_cast<std::uint32_t>(a), 0, 0});
  return r;
}

constexpr Test kAlways{0, 0, 1};
constexpr Test kTargetAlive{32, 0, 0};  // no target counts as alive: the distance test decides

// An aircraft that starts on the ground speeds past this (in knots) only once it is off the
// runway and climbing out.
constexpr std::int32_t kAirborneKnots = 300;

// The rule set of an aircraft that starts on the ground: it takes off first (the take-off
// holds a wingman on its brakes until its leader rolls), and once it flies faster than any
// take-off run it switches to the brain it flies the mission with for good.
std::vector<Object> takeOffFirst(BrainId airborne) {
  Object latch = rule(2, {{6, 1, kAirborneKnots}}, {}, false);
  latch.rows2.push_back({0, 0, kSwitchRuleSet, static_cast<std::uint32_t>(airborne), 0});
  return {rule(1, {kAlways}, {kQuickThinking}, true), latch, rule(3, {kAlways}, {kTakeOff}, false)};
}

Object brainOf(std::int32_t id, const char* name, std::vector<Object> rules) {
  Object b = named(cn::kBrainItem, id, 500, name);
  b.ints[{520, 0}] = 1;  // the first rule list is the brain's
  b.lists = {ObjectList{cn::kObList, true, std::move(rules)}, ObjectList{cn::kObList, true, {}}};
  return b;
}

// The brains by id: 1 a fighter (finds an aircraft, closes with the gun inside 3 km and the
// missile inside 12 km, else flies its route), 2 a striker (finds a ground target and
// dive-bombs it), 3 a defended site (finds an aircraft and engages it inside 8 km), 4 the
// player's wingman (fights like the fighter, else keeps close formation); 6 and 7 the
// wingman and the fighter that start on the ground and take off first.
std::vector<Object> demoBrains() {
  const auto fight = [](std::int32_t first) {
    return std::vector<Object>{
        // The fighters think every second (skill code 450).
        rule(first, {kAlways}, {kQuickThinking, kFindAir}, true),
        rule(first + 1, {kTargetAlive, {13, 2, 3000}}, {kEnterCombat, kSelectGun, kDogChase, kFire}, false),
        rule(first + 2, {kTargetAlive, {13, 2, 12000}}, {kEnterCombat, kSelectMissile, kDogChase, kFire}, false)};
  };
  std::vector<Object> fighter = fight(1);
  fighter.push_back(rule(4, {kAlways}, {kFlyRoute}, false));
  std::vector<Object> wingman = fight(1);
  wingman.push_back(rule(4, {kAlways}, {kCloseFormation}, false));
  return {brainOf(1, "Fighter", std::move(fighter)),
          brainOf(2, "Striker",
                  {rule(1, {kAlways}, {kFindGround}, true),
                   rule(2, {kTargetAlive, {13, 2, 30000}}, {kSelectBombs, kDiveBomb, kFire}, false),
                   rule(3, {kAlways}, {kFlyRoute}, false)}),
          brainOf(3, "Site",
                  {rule(1, {kAlways}, {kFindAir}, true),
                   rule(2, {kTargetAlive, {13, 2, 8000}}, {kEnterCombat, kFire}, false)}),
          brainOf(4, "Wingman", std::move(wingman)),
          // 5 a striker on its flight's target: it takes the target, selects its bombs and
          // dive-bombs it (the dive releases them).
          brainOf(5, "Flight striker",
                  {rule(1, {kAlways}, {kTakeFlightTarget}, true),
                   rule(2, {kTargetAlive, {13, 2, 40000}}, {kSelectBombs, kDiveBomb}, false),
                   rule(3, {kAlways}, {kFlyRoute}, false)}),
          brainOf(kWingmanOnGround, "Wingman on the ground", takeOffFirst(kWingmanBrain)),
          brainOf(kFighterOnGround, "Fighter on the ground", takeOffFirst(kFighterBrain))};
}

// The representations the aircraft's weapons fly as (field 1840 of a weapon record names
// one): each file and scale is the model the world gives a weapon of that type whose record
// names none, so a weapon looks alike whichever way its station was armed. The arming screen shows the
// picture named after the model's folder ("Bmp\Arm\Weapons\AIM9.BMP" and so on).
enum WeaponModelId : std::int32_t { kAim9Model = 20, kMk82Model, kRocketModel };

void addWeaponModels(ObjectDatabase& d) {
  struct Model {
    std::int32_t id;
    const char* name;
    const char* file;
    float scale;
  };
  const Model models[] = {{kAim9Model, "AIM-9", "weapons\\AIM9\\AIM9.x", 1.0f},
                          {kMk82Model, "Mk 82", "weapons\\Mk82\\Mk82.x", 1.0f},
                          {kRocketModel, "Rocket", "weapons\\Rockets\\Rockets.x", 0.65f}};
  for (const Model& m : models) {
    Object rep = named(cn::kPresentItem, m.id, 1600, m.name);
    rep.texts[{1610, 0}] = m.file;
    rep.floats[{1630, 0}] = m.scale;
    d.parts[Part::kPresent].elements.push_back(rep);
  }
}

// The aircraft's weapons by id: the Viper's missiles, the striker's bombs, then the ones
// added for arming: the cockpit's demo armament under the names its stations carry
// ("Missile", "Rocket": a bare aircraft racks these when its flight starts, see the world's
// weapon stations) and a 500-pound bomb.
enum ArmingWeaponId : std::int32_t {
  kIrMissileWeapon = 2, kBombWeapon = 3, kRadarMissileWeapon = 6, kRocketWeapon, kMk82Weapon
};

void addArmingWeapons(ObjectDatabase& d) {
  Object missile = named(cn::kWeaponsItem, kRadarMissileWeapon, 1800, "Missile");
  missile.ints[{1920, 0}] = 600;
  missile.ints[{1840, 0}] = kAim9Model;
  missile.ints[{1860, 0}] = 60;
  missile.ints[{1870, 0}] = 30;
  missile.ints[{1880, 0}] = 500;
  missile.ints[{1850, 0}] = 4;
  missile.floats[{1890, 0}] = 3.0f;  // its seeker class
  Object rocket = named(cn::kWeaponsItem, kRocketWeapon, 1800, "Rocket");
  rocket.ints[{1920, 0}] = 560;
  rocket.ints[{1840, 0}] = kRocketModel;
  rocket.ints[{1860, 0}] = 40;
  rocket.ints[{1870, 0}] = 12;
  rocket.ints[{1880, 0}] = 24;
  Object mk82 = named(cn::kWeaponsItem, kMk82Weapon, 1800, "Mk82");
  mk82.ints[{1920, 0}] = 500;
  mk82.ints[{1840, 0}] = kMk82Model;
  mk82.ints[{1860, 0}] = 40;
  mk82.ints[{1870, 0}] = 40;
  mk82.ints[{1880, 0}] = 500;
  mk82.ints[{1850, 0}] = 6;
  for (Object* w : {&missile, &rocket, &mk82}) d.parts[Part::kWeapons].elements.push_back(*w);
}

// What an aircraft's nine stations may carry (0 and 8 the wing tips, 4 the centre line):
// air-to-air missiles on the tips and the outer pylons, rocket pods and bombs on the pylons
// inboard of them, each load flagging its stations in pairs so that a full load balances.
// The rocket pods also fit the outer pylons, where the cockpit's demo armament hangs them;
// the striker's bombs fit only the striker.
std::vector<Object> aircraftWeaponLoads(bool striker) {
  struct Load {
    std::int32_t weapon, count;
    std::array<std::uint32_t, 9> stations;
  };
  const Load loads[] = {{kIrMissileWeapon, 1, {1, 1, 0, 0, 0, 0, 0, 1, 1}},
                        {kRadarMissileWeapon, 1, {1, 1, 0, 0, 0, 0, 0, 1, 1}},
                        {kRocketWeapon, 19, {0, 1, 1, 1, 0, 1, 1, 1, 0}},
                        {kMk82Weapon, 2, {0, 0, 1, 1, 0, 1, 1, 0, 0}},
                        {kBombWeapon, 2, {0, 0, 1, 1, 0, 1, 1, 0, 0}}};
  std::vector<Object> out;
  std::int32_t id = 1;
  for (const Load& l : loads) {
    if (l.weapon == kBombWeapon && !striker) continue;
    Object load = record(cn::kWeaponLoadItem, id++);
    load.ints[{2310, 0}] = l.count;
    load.ints[{2320, 0}] = l.weapon;
    load.raw.assign(l.stations.begin(), l.stations.end());
    out.push_back(load);
  }
  return out;
}

ObjectDatabase demoDatabase() {
  ObjectDatabase d = emptyDatabase();
  struct Type {
    std::int32_t id;
    const char* name;
    std::int32_t objectType;
    std::int32_t model;
    const char* file;
  };
  // The model value of an aircraft is its type in the aircraft database (100 the F-16).
  const Type types[] = {{kViper, "Viper", 28, 100, "Aircraft\\Viper\\Viper_h.xfr"},
                        {kTruck, "Truck", 6, 10, "Vehicles\\Truck\\Truck_h.xfr"},
                        {kTank, "Tank", 5, 11, "Vehicles\\Tank\\Tank_h.xfr"},
                        {kSam, "SAM site", 9, 12, "Vehicles\\SamLauncher\\SamLauncher_h.xfr"},
                        {kAaa, "AAA site", 10, 13, "Vehicles\\AAA\\AAA_h.xfr"},
                        {kHangar, "Hangar", 12, 14, "Buildings\\Hangar.x"},
                        {kTower, "Tower", 12, 15, "Buildings\\Tower.x"},
                        {kBandit, "Bandit", 28, 110, "Aircraft\\Hornet\\Hornet_h.xfr"},
                        {kParachute, "Parachute", 4, 500, "Pilot\\Parachute\\Parachute.x"},
                        {kCrater, "Crater", 31, 17, "Buildings\\Crater.x"},
                        // A fighter that carries bombs on its inner pylons.
                        {kStriker, "Striker", 28, 100, "Aircraft\\Hornet\\Hornet_h.xfr"},
                        // A Viper with no stores of its own: its cockpit racks the demo
                        // armament (gun, rocket pods, two missiles) when the flight starts.
                        {kBareViper, "Bare Viper", 28, 100, "Aircraft\\Viper\\Viper_h.xfr"}};
  for (const Type& t : types) {
    Object rep = named(cn::kPresentItem, t.id, 1600, t.name);
    rep.texts[{1610, 0}] = t.file;
    d.parts[Part::kPresent].elements.push_back(rep);
    Object type = named(cn::kObjectsItem, t.id, 1300, t.name);
    type.ints[{1340, 0}] = t.id;
    type.ints[{1450, 0}] = t.objectType;
    type.ints[{1430, 0}] = 1;  // visible
    type.ints[{1420, 0}] = 1;  // takes part in collisions
    type.ints[{1460, 0}] = t.model;
    Armament armament;
    if (t.id == kViper || t.id == kBandit) {
      armament.ids[0] = armament.ids[8] = 2;  // missiles on the outer pylons
      armament.quantities[0] = armament.quantities[8] = 1;
      armament.ids[9] = 1;  // the gun
      armament.quantities[9] = 200;
    }

    // The sites' weapons: the handler fires them in combat at the brain's target.
    if (t.id == kSam || t.id == kAaa) {
      armament.ids[0] = t.id == kSam ? 4 : 5;
      armament.quantities[0] = t.id == kSam ? 4 : 500;
    }
    if (t.id == kStriker) {
      armament.ids[3] = armament.ids[5] = 3;  // bombs on the inner pylons
      armament.quantities[3] = armament.quantities[5] = 2;
    }
    type.armament = armament;
    const bool aircraft = t.objectType == 28;
    type.lists = {
        ObjectList{cn::kObArray, true, aircraft ? aircraftWeaponLoads(t.id == kStriker) : std::vector<Object>{}}};
    d.parts[Part::kObjects].elements.push_back(type);
  }
  addWeaponModels(d);
  // A weapon's blast power and radius are what its hit does: without them a round or a
  // missile that strikes home harms nothing.
  Object gun = named(cn::kWeaponsItem, 1, 1800, "20 MM");
  gun.ints[{1920, 0}] = 565;
  gun.ints[{1860, 0}] = 1;
  gun.ints[{1870, 0}] = 2;
  Object missile = named(cn::kWeaponsItem, 2, 1800, "IR missile");
  // The heat-seeking missile of the weapon motion table, the class the brains' missile
  // selection (350) takes.
  missile.ints[{1920, 0}] = 600;
  missile.ints[{1880, 0}] = 190;  // pounds a round
  missile.ints[{1850, 0}] = 4;    // drag index a round
  missile.floats[{1890, 0}] = 2.0f;  // its seeker class
  // The burst reaches as far as the homing missile's pass distance, where it goes off.
  missile.ints[{1860, 0}] = 60;
  missile.ints[{1870, 0}] = 30;
  Object bomb = named(cn::kWeaponsItem, 3, 1800, "Bomb");
  bomb.ints[{1920, 0}] = 500;
  bomb.ints[{1860, 0}] = 40;  // blast power
  bomb.ints[{1870, 0}] = 40;  // blast radius (m)
  bomb.ints[{1850, 0}] = 6;   // drag index a round
  Object sam = named(cn::kWeaponsItem, 4, 1800, "SAM");
  sam.ints[{1920, 0}] = 600;
  sam.ints[{1860, 0}] = 8;
  sam.ints[{1870, 0}] = 30;
  Object aaa = named(cn::kWeaponsItem, 5, 1800, "AAA");
  aaa.ints[{1920, 0}] = 565;
  aaa.ints[{1860, 0}] = 1;
  aaa.ints[{1870, 0}] = 4;
  missile.ints[{1840, 0}] = kAim9Model;
  bomb.ints[{1840, 0}] = kMk82Model;
  d.parts[Part::kWeapons].elements = {gun, missile, bomb, sam, aaa};
  addArmingWeapons(d);
  // The debriefing's calls: a failed and a passed mission.
  Object failAudio = named(cn::kAudioItem, 1, 300, "mission failed");
  failAudio.texts[{310, 0}] = "Sound\\Failed.wav";
  failAudio.texts[{320, 0}] = "Mission failed, return to base.";
  Object passAudio = named(cn::kAudioItem, 2, 300, "targets destroyed");
  passAudio.texts[{310, 0}] = "Sound\\Passed.wav";
  passAudio.texts[{320, 0}] = "All targets destroyed.";
  d.parts[Part::kAudio].elements = {failAudio, passAudio};
  d.parts[Part::kAction].elements = demoActions();
  d.parts[Part::kBrain].elements = demoBrains();
  return d;
}

// Field 800's low bit: set, the entity is under the mission's control (its brain, if any,
// thinks but flies nothing); clear, its brain flies it. The player's aircraft starts clear and
// is handed to the player when it is bound.
constexpr std::int32_t kMissionControlled = 1;
constexpr std::int32_t kBrainFlown = 0;

Object entity(std::int32_t id, const std::string& name, std::int32_t object, Point at, float yaw) {
  Object e = named(cn::kEntitiesItem, id, 700, name);
  e.ints[{800, 0}] = name == "Player1" ? kBrainFlown : kMissionControlled;
  e.ints[{710, 0}] = object;
  e.ints[{740, 0}] = static_cast<std::int32_t>(std::lround(at.x));
  e.ints[{750, 0}] = static_cast<std::int32_t>(std::lround(at.y));
  e.ints[{760, 0}] = static_cast<std::int32_t>(std::lround(at.z));
  e.ints[{770, 0}] = static_cast<std::int32_t>(std::lround(yaw));
  return e;
}

// The player's flight flies for side 1, the side the briefing map and the radio call own.
Object ownSide(Object e) {
  e.ints[{720, 0}] = 1;
  return e;
}

// Missions 1 and 2: Alder with its hangar and tower; a convoy beside the
// runway on its road; a SAM and an AAA site at Birch; a fighter near Birch; an enemy
// two-ship flight on its route round Birch; and (mission 1 only, the landing practice flies
// without the raid) a striker from the south that dive-bombs Alder's hangar, the target its
// flight names. Nothing here passes or fails the flight.
MissionFile buildDemo(bool approach) {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = named(cn::kMiscItem, 1, 1100, approach ? "Landing practice" : "Demo flight");
  misc.floats[{1120, 0}] = 37800.0f;  // the late morning
  misc.texts[{1150, 0}] = approach ? "Landed." : "Flight completed.";
  misc.texts[{1170, 0}] = "Flight lost.";
  m.parts[Part::kMisc].elements = {misc};
  auto& entities = m.parts[Part::kEntities].elements;
  const auto alder = [](float along, float across) {
    return runwayPoint(kAlderX, kAlderY, kAlderZ, kAlderYaw, along, across);
  };
  const auto birch = [](float along, float across) {
    return runwayPoint(kBirchX, kBirchY, kBirchZ, kBirchYaw, along, across);
  };
  constexpr std::int32_t kBlue = 1, kRed = 2;
  constexpr std::int32_t kNeither = 2;  // neither a target nor protected
  std::int32_t id = 1;
  const auto add = [&](const std::string& name, ObjectId object, Point at, float yaw, std::int32_t side,
                       std::int32_t brain) -> Object& {
    Object e = entity(id++, name, object, at, yaw);
    e.ints[{720, 0}] = side;
    e.ints[{810, 0}] = kNeither;
    if (brain != 0) {
      e.ints[{730, 0}] = brain;
      e.ints[{800, 0}] = kBrainFlown;
    }
    entities.push_back(e);
    return entities.back();
  };

  Point start = alder(0.0f, 0.0f);
  if (approach) {
    start = alder(-kApproachDistance, 0.0f);
    start.z = kApproachAltitude;
  }
  add("Player1", kBareViper, start, kAlderYaw, kBlue, 0).ints.erase({810, 0});
  const std::int32_t hangarId = add("Hangar", kHangar, alder(600.0f, 190.0f), kAlderYaw - 90.0f, kBlue, 0).id;
  add("Tower", kTower, alder(680.0f, 100.0f), kAlderYaw - 90.0f, kBlue, 0);
  const std::int32_t firstVehicle = id;
  // The convoy stands on its road's first leg, a little over 1.5 km down the runway.
  for (const auto& [object, along] : {std::pair{kTruck, 1613.0f}, {kTruck, 1553.0f}, {kTank, 1493.0f}})
    add(object == kTank ? "Tank" : "Truck", object, alder(along, -1800.0f), kAlderYaw, kRed, 0);
  // The sites think under the mission's control: only an aircraft is handed to its brain.
  add("Sam1", kSam, birch(0.0f, -1500.0f), kBirchYaw, kRed, 0).ints[{730, 0}] = kSiteBrain;
  add("Aaa1", kAaa, birch(-1200.0f, -600.0f), kBirchYaw, kRed, 0).ints[{730, 0}] = kSiteBrain;
  Point bandit = birch(-6000.0f, 0.0f);
  bandit.z = 1500.0f;
  const std::int32_t banditId = add("Bandit 1", kBandit, bandit, kBirchYaw, kRed, kFighterBrain).id;
  // The two-ship flight: the leader on its route, the wingman behind its right wing.
  constexpr float kRouteOut = 10000.0f, kFlightHeight = 2500.0f;
  const auto high = [&](float along, float across) {
    Point p = birch(along, across);
    p.z = kBirchZ + kFlightHeight;
    return p;
  };
  const std::int32_t leaderId =
      add("Raven 1", kBandit, high(-kRouteOut - 4000.0f, -kRouteOut), kBirchYaw, kRed, kFighterBrain).id;
  const std::int32_t wingmanId =
      add("Raven 2", kBandit, high(-kRouteOut - 4300.0f, -kRouteOut + 150.0f), kBirchYaw, kRed, kWingmanBrain).id;
  std::int32_t strikerId = 0;
  Point strikerStart{};
  if (!approach) {
    // 25 km south of the hangar, 5 km above the field, heading north for it.
    const Point hangar = alder(600.0f, 190.0f);
    strikerStart = {hangar.x, hangar.y - 25000.0f, kAlderZ + 5000.0f};
    strikerId = add("Striker 1", kStriker, strikerStart, 0.0f, kRed, kFlightStrikerBrain).id;
  }

  // The convoy's road: a rectangle left of Alder's runway.
  Object road = named(cn::kPathsItem, 1, 1500, "Convoy road");
  for (const auto& [along, across] : {std::pair{900.0f, -1800.0f}, {2100.0f, -1800.0f}, {2100.0f, -2200.0f},
                                      {900.0f, -2200.0f}, {900.0f, -1800.0f}}) {
    const Point p = alder(along, across);
    road.rows.push_back({0, floatBits(p.x), floatBits(p.y), floatBits(0.0f), 0, 0});
  }
  m.parts[Part::kPaths].elements = {road};

  // The player's flight with its route; the fighter's; the two-ship's round Birch; the
  // striker's, whose target is the hangar.
  Object blue = named(cn::kFormationItem, 1, 1000, "Viper flight");
  blue.ints[{1010, 0}] = 1;
  blue.ints[{1050, 0}] = 1;
  blue.ints[{1060, 0}] = banditId;
  std::uint32_t n = 1;
  for (const Point& p : {alder(3000.0f, 0.0f), birch(0.0f, 0.0f), alder(-8000.0f, 0.0f)}) {
    blue.rows.push_back({n, floatBits(p.x), floatBits(p.y), floatBits(1200.0f), floatBits(120.0f * static_cast<float>(n)),
                         n == 3 ? 7u : 2u});
    blue.waypointNames.emplace_back(n, n == 3 ? "Home" : "WP" + std::to_string(n));
    ++n;
  }
  Object red = named(cn::kFormationItem, 2, 1000, "Bandit flight");
  red.ints[{1010, 0}] = 7;
  red.ints[{1050, 0}] = banditId;
  red.ints[{1060, 0}] = 1;
  red.rows.push_back({1, floatBits(bandit.x), floatBits(bandit.y), floatBits(bandit.z), floatBits(0.0f), 3});
  Object ravens = named(cn::kFormationItem, 3, 1000, "Raven flight");
  ravens.ints[{1010, 0}] = 9;
  ravens.ints[{1050, 0}] = leaderId;
  ravens.ints[{1050, 1}] = wingmanId;
  // Round the field anticlockwise seen from above, starting ahead of the leader.
  n = 1;
  for (const auto& [along, across] :
       {std::pair{-kRouteOut, -kRouteOut}, {kRouteOut, -kRouteOut}, {kRouteOut, kRouteOut}, {-kRouteOut, kRouteOut}}) {
    const Point p = high(along, across);
    ravens.rows.push_back({n, floatBits(p.x), floatBits(p.y), floatBits(p.z), floatBits(0.0f), 0});
    ravens.waypointNames.emplace_back(n, "Raven " + std::to_string(n));
    ++n;
  }
  m.parts[Part::kFormation].elements = {blue, red, ravens};
  if (strikerId != 0) {
    Object strike = named(cn::kFormationItem, 4, 1000, "Strike flight");
    strike.ints[{1010, 0}] = 8;
    strike.ints[{1050, 0}] = strikerId;
    strike.ints[{1060, 0}] = hangarId;
    const Point hangar = alder(600.0f, 190.0f);
    strike.rows.push_back({1, floatBits(hangar.x), floatBits(hangar.y), floatBits(strikerStart.z), floatBits(0.0f), 0});
    m.parts[Part::kFormation].elements.push_back(strike);
  }

  Object passed = named(cn::kDebriefItem, 1, 600, "passed");
  passed.texts[{620, 0}] = approach ? "Landed." : "Flight completed.";
  m.parts[Part::kDebrief].elements = {passed};
  Object convoyEvent = named(cn::kEventItem, 1, 900, "convoy moves");
  convoyEvent.ints[{940, 0}] = -1;
  convoyEvent.texts[{930, 0}] = "The convoy is on the move.";
  convoyEvent.rows = {{static_cast<std::uint32_t>(firstVehicle), 1, 0}};
  m.parts[Part::kEvent].elements = {convoyEvent};
  driveConvoy(m, firstVehicle, demoRecords());
  return m;
}

// Basic training 1: take off from Alder, fly the circuit by its four corners and land.
// The tower and the hangar stand beside the runway; the parked aircraft are the targets
// nobody may lose (their loss fails the mission).
MissionFile buildTakeOffAndCircuit() {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = named(cn::kMiscItem, 1, 1100, "Take-off and circuit");
  misc.floats[{1120, 0}] = 36000.0f;
  misc.ints[{1140, 0}] = 1;  // the towers report a 10-knot wind
  misc.texts[{1150, 0}] = "Circuit flown.";
  misc.texts[{1170, 0}] = "Training failed.";
  misc.texts[{1190, 0}] = "Well done.";
  m.parts[Part::kMisc].elements = {misc};
  const auto alder = [](float along, float across) {
    return runwayPoint(kAlderX, kAlderY, kAlderZ, kAlderYaw, along, across);
  };
  auto& entities = m.parts[Part::kEntities].elements;
  entities.push_back(ownSide(entity(1, "Player1", kViper, alder(0.0f, 0.0f), kAlderYaw)));
  // The field's buildings are the player's own: losing them is a loss.
  Object hangar = ownSide(entity(2, "Hangar", kHangar, alder(600.0f, 190.0f), kAlderYaw - 90.0f));
  hangar.ints[{810, 0}] = 0;
  entities.push_back(hangar);
  Object tower = ownSide(entity(3, "Tower", kTower, alder(680.0f, 100.0f), kAlderYaw - 90.0f));
  tower.ints[{810, 0}] = 0;
  entities.push_back(tower);
  Object circuit = named(cn::kFormationItem, 1, 1000, "Training flight");
  circuit.ints[{1010, 0}] = 1;
  circuit.ints[{1050, 0}] = 1;
  std::uint32_t n = 1;
  const std::pair<float, float> corners[] = {{4000.0f, 0.0f}, {4000.0f, -3000.0f}, {-3000.0f, -3000.0f},
                                             {-3000.0f, 0.0f}};
  for (const auto& [along, across] : corners) {
    const Point p = alder(along, across);
    circuit.rows.push_back({n, floatBits(p.x), floatBits(p.y), floatBits(400.0f), floatBits(60.0f * static_cast<float>(n)),
                            n == 4 ? 7u : 2u});
    circuit.waypointNames.emplace_back(n, n == 4 ? "Final" : "Corner" + std::to_string(n));
    ++n;
  }
  m.parts[Part::kFormation].elements = {circuit};
  Object landed = named(cn::kDebriefItem, 1, 600, "passed");
  landed.texts[{620, 0}] = "The circuit is flown.";
  m.parts[Part::kDebrief].elements = {landed};
  return m;
}

// The team game: the record of the mission creator picks each flight's aircraft, role, size
// and airfield and places it; blue flights 1 and 2, red flights 3 and 4. The bunker and the
// trucks south of Alder are the bombers' targets.
MissionFile buildTeamGame() {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = named(cn::kMiscItem, 1, 1100, "Custom mission");
  misc.floats[{1120, 0}] = 43200.0f;
  m.parts[Part::kMisc].elements = {misc};
  const auto alder = [](float along, float across) {
    return runwayPoint(kAlderX, kAlderY, kAlderZ, kAlderYaw, along, across);
  };
  auto& entities = m.parts[Part::kEntities].elements;
  std::int32_t id = 1;
  for (int flight = 1; flight <= 4; ++flight) {
    const std::string leader = "Player" + std::to_string(flight);
    for (const std::string& name : {leader, leader + "W"}) {
      const float along = 200.0f * static_cast<float>(id);
      Object e = entity(id++, name, flight <= 2 ? kViper : kBandit, alder(along, 0.0f), kAlderYaw);
      e.ints[{720, 0}] = flight <= 2 ? 1 : 2;
      entities.push_back(e);
    }
  }
  Object bunker = entity(id++, "Bunker target", kHangar, alder(6000.0f, -2500.0f), kAlderYaw);
  bunker.ints[{720, 0}] = 2;
  bunker.ints[{810, 0}] = 1;
  entities.push_back(bunker);
  for (int i = 0; i < 2; ++i) {
    Object truck = entity(id++, "Column target", kTruck, alder(6200.0f + 80.0f * static_cast<float>(i), -2600.0f), kAlderYaw);
    truck.ints[{720, 0}] = 2;
    truck.ints[{810, 0}] = 1;
    entities.push_back(truck);
  }
  auto& formations = m.parts[Part::kFormation].elements;
  for (std::int32_t flight = 1; flight <= 4; ++flight) {
    Object f = named(cn::kFormationItem, flight, 1000, flight <= 2 ? "Blue flight" : "Red flight");
    f.ints[{1010, 0}] = flight;
    formations.push_back(f);
  }
  return m;
}

// Combat training 1: gunnery on three trucks parked 5 km beyond the end of Alder's runway.
// The trucks are the targets: the last one destroyed passes the mission in flight.
MissionFile buildGunnery() {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = named(cn::kMiscItem, 1, 1100, "Gunnery on trucks");
  misc.floats[{1120, 0}] = 39600.0f;
  misc.texts[{1150, 0}] = "All trucks destroyed.";
  misc.texts[{1170, 0}] = "Training failed.";
  misc.texts[{1190, 0}] = "Targets destroyed.";
  misc.ints[{1220, 0}] = 1;  // the fail call
  misc.ints[{1230, 0}] = 2;  // the in-flight pass call
  m.parts[Part::kMisc].elements = {misc};
  const auto alder = [](float along, float across) {
    return runwayPoint(kAlderX, kAlderY, kAlderZ, kAlderYaw, along, across);
  };
  auto& entities = m.parts[Part::kEntities].elements;
  entities.push_back(ownSide(entity(1, "Player1", kViper, alder(0.0f, 0.0f), kAlderYaw)));
  for (std::int32_t i = 0; i < 3; ++i) {
    Object truck = entity(2 + i, "Target truck", kTruck, alder(7500.0f + 60.0f * static_cast<float>(i), 0.0f),
                          kAlderYaw);
    truck.ints[{720, 0}] = 2;  // the other side
    truck.ints[{810, 0}] = 1;  // a target
    entities.push_back(truck);
  }
  Object flight = named(cn::kFormationItem, 1, 1000, "Gunnery flight");
  flight.ints[{1010, 0}] = 1;
  flight.ints[{1050, 0}] = 1;
  const Point range = alder(7500.0f, 0.0f);
  flight.rows.push_back({1, floatBits(range.x), floatBits(range.y), floatBits(300.0f), floatBits(90.0f), 2u});
  flight.waypointNames.emplace_back(1, "Range");
  m.parts[Part::kFormation].elements = {flight};
  Object hit = named(cn::kDebriefItem, 1, 600, "passed");
  hit.texts[{620, 0}] = "The trucks are burning.";
  Object missed = named(cn::kDebriefItem, 2, 600, "failed");
  missed.ints[{610, 0}] = 1;
  missed.texts[{620, 0}] = "Trucks survived the attack.";
  m.parts[Part::kDebrief].elements = {hit, missed};
  return m;
}


// The courses, the quick-start missions and the campaign, each from one table row: where
// the player starts, whether a wingman flies with it, the groups placed around a field and
// the enemy flight with its route. Targets (role 1) pass the mission when all are out;
// protected entities (role 0) fail it when lost.
struct Group {
  ObjectId object;
  int count;
  int field;  // 0 Alder, 1 Birch, 2 Cedar
  float along, across, height;  // height above the field; 0: on the ground
  std::int32_t side;
  std::int32_t role;
  std::int32_t brain;  // 0 none; else the brain record (sites always take the site's, 3)
};

struct MissionPlan {
  int number;
  const char* file;
  const char* name;
  float timeOfDay;
  float startAlong, startHeight;  // along Alder's runway; height 0: on the runway
  bool wingman;
  std::vector<Group> groups;
  bool enemyFlight;  // the first brain-flown group leads flight 7 with a route to Alder
  bool convoyPath;   // the first ground group drives the road left of the runway
  const char* passed;
  const char* failed;
};

constexpr float kCedarX = 317439.0f, kCedarY = 411135.0f, kCedarZ = 579.0f, kCedarYaw = 230.0f;

Point fieldPoint(int field, float along, float across) {
  if (field == 1) return runwayPoint(kBirchX, kBirchY, kBirchZ, kBirchYaw, along, across);
  if (field == 2) return runwayPoint(kCedarX, kCedarY, kCedarZ, kCedarYaw, along, across);
  return runwayPoint(kAlderX, kAlderY, kAlderZ, kAlderYaw, along, across);
}

const std::vector<MissionPlan>& missionPlans() {
  static const std::vector<MissionPlan> kPlans = {
      {312, "Training2.mis", "Navigation by waypoints", 37800.0f, 0.0f, 0.0f, false, {}, false, false,
       "Route flown.", "Training failed."},
      {313, "Training3.mis", "Formation with a leader", 39600.0f, 0.0f, 0.0f, true, {}, false, false,
       "Formation held.", "Training failed."},
      {314, "Training4.mis", "Approach and landing", 41400.0f, -16000.0f, 1000.0f, false, {}, false, false,
       "Landed.", "Training failed."},
      {315, "Training5.mis", "Night landing", 79200.0f, -16000.0f, 1000.0f, false, {}, false, false,
       "Landed in the dark.", "Training failed."},
      {322, "Combat2.mis", "Rockets on ground targets", 39600.0f, 0.0f, 0.0f, false,
       {{kTank, 3, 0, 8000.0f, -600.0f, 0.0f, 2, 1, false}}, false, false, "Tanks destroyed.", "Training failed."},
      {323, "Combat3.mis", "Bombs on a convoy", 39600.0f, 0.0f, 0.0f, false,
       {{kTruck, 4, 0, 1500.0f, -1800.0f, 0.0f, 2, 1, false}}, false, true, "Convoy stopped.", "Training failed."},
      {324, "Combat4.mis", "Air-to-air missile shot", 39600.0f, 0.0f, 0.0f, false,
       {{kBandit, 1, 1, -8000.0f, 0.0f, 2500.0f, 2, 1, true}}, true, false, "Target downed.", "Training failed."},
      {325, "Combat5.mis", "Evading a SAM", 39600.0f, 0.0f, 0.0f, false,
       {{kSam, 1, 1, 0.0f, -1500.0f, 0.0f, 2, 2, true}, {kTower, 1, 0, 680.0f, 100.0f, 0.0f, 1, 0, false}}, false,
       false, "Home safe.", "Training failed."},
      // The bandit waits over the far end of Alder's runway for the player to take off.
      {326, "Combat6.mis", "One-on-one dogfight", 43200.0f, 0.0f, 0.0f, false,
       {{kBandit, 1, 0, 9000.0f, 0.0f, 2000.0f, 2, 1, true}}, true, false, "Bandit splashed.", "Dogfight lost."},
      // The patrol meets two bandits coming in to Alder from the east.
      {401, "Quick1.mis", "Patrol with a wingman", 36000.0f, 0.0f, 0.0f, true,
       {{kBandit, 2, 0, 15000.0f, 0.0f, 3000.0f, 2, 1, true}}, true, false, "Patrol complete.", "Patrol failed."},
      {402, "Quick2.mis", "Convoy strike", 37800.0f, 0.0f, 0.0f, true,
       {{kTruck, 5, 1, 3000.0f, -2500.0f, 0.0f, 2, 1, false}, {kAaa, 1, 1, 3200.0f, -2200.0f, 0.0f, 2, 2, true}},
       false, true, "Convoy destroyed.", "Strike failed."},
      {403, "Quick3.mis", "SAM and AAA suppression at Birch", 39600.0f, 0.0f, 0.0f, true,
       {{kSam, 2, 1, 0.0f, -1500.0f, 0.0f, 2, 1, true}, {kAaa, 2, 1, -1200.0f, -600.0f, 0.0f, 2, 1, true}}, false,
       false, "Defences suppressed.", "Suppression failed."},
      {404, "Quick4.mis", "Defence of Alder", 41400.0f, 0.0f, 0.0f, true,
       {{kHangar, 2, 0, 600.0f, 190.0f, 0.0f, 1, 0, false},
        {kStriker, 3, 0, 600.0f, 25000.0f, 5000.0f, 2, 1, kFlightStrikerBrain}},
       false, false, "Alder held.", "Alder was hit."},
      {405, "Quick5.mis", "Escort", 43200.0f, 0.0f, 0.0f, true,
       {{kViper, 1, 0, 400.0f, 120.0f, 0.0f, 1, 0, true}, {kBandit, 2, 2, -7000.0f, 0.0f, 2500.0f, 2, 2, true}}, true,
       false, "Escort complete.", "The escorted aircraft was lost."},
      {406, "Quick6.mis", "Intercept", 45000.0f, 0.0f, 0.0f, false,
       {{kBandit, 2, 2, -12000.0f, 0.0f, 4000.0f, 2, 1, true}}, true, false, "Intercept complete.",
       "Intercept failed."},
      {407, "Quick7.mis", "Furball", 46800.0f, 0.0f, 0.0f, true,
       {{kBandit, 4, 1, -5000.0f, 0.0f, 2000.0f, 2, 1, true}}, true, false, "Sky cleared.", "Shot down."},
      {211, "Campaign1.mis", "Campaign 1: first patrol", 36000.0f, 0.0f, 0.0f, true,
       {{kBandit, 1, 1, -9000.0f, 0.0f, 3000.0f, 2, 1, true}}, true, false, "The border is quiet.", "Patrol failed."},
      {212, "Campaign2.mis", "Campaign 2: the supply road", 37800.0f, 0.0f, 0.0f, true,
       {{kTruck, 4, 1, 3000.0f, -2500.0f, 0.0f, 2, 1, false}}, false, true, "Supplies stopped.", "Supplies got through."},
      {213, "Campaign3.mis", "Campaign 3: Birch's defences", 39600.0f, 0.0f, 0.0f, true,
       {{kSam, 1, 1, 0.0f, -1500.0f, 0.0f, 2, 1, true}, {kAaa, 1, 1, -1200.0f, -600.0f, 0.0f, 2, 1, true}}, false,
       false, "Birch is open.", "Birch still defended."},
      {214, "Campaign4.mis", "Campaign 4: counter-attack", 41400.0f, 0.0f, 0.0f, true,
       {{kBandit, 2, 1, -6000.0f, 0.0f, 2000.0f, 2, 1, true}, {kTower, 1, 0, 680.0f, 100.0f, 0.0f, 1, 0, false}}, true,
       false, "Counter-attack beaten.", "Alder's tower was lost."},
      {215, "Campaign5.mis", "Campaign 5: tanks at Cedar", 43200.0f, 0.0f, 0.0f, true,
       {{kTank, 4, 2, 2000.0f, -1500.0f, 0.0f, 2, 1, false}}, false, false, "Tanks stopped.", "Cedar was lost."},
      {216, "Campaign6.mis", "Campaign 6: escort home", 45000.0f, 0.0f, 0.0f, true,
       {{kViper, 1, 0, 400.0f, 120.0f, 0.0f, 1, 0, true}, {kBandit, 2, 2, -7000.0f, 0.0f, 2500.0f, 2, 2, true}}, true,
       false, "Escort home.", "The escorted aircraft was lost."},
      {217, "Campaign7.mis", "Campaign 7: the last fight", 46800.0f, 0.0f, 0.0f, true,
       {{kBandit, 3, 1, -5000.0f, 0.0f, 2000.0f, 2, 1, true}, {kSam, 1, 1, 0.0f, -1500.0f, 0.0f, 2, 1, true}}, true,
       false, "The war is won.", "The last fight was lost."},
  };
  return kPlans;
}

const MissionPlan* planOf(int number) {
  for (const MissionPlan& plan : missionPlans())
    if (plan.number == number) return &plan;
  return nullptr;
}

MissionFile buildFromPlan(const MissionPlan& plan) {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = named(cn::kMiscItem, 1, 1100, plan.name);
  misc.floats[{1120, 0}] = plan.timeOfDay;
  misc.texts[{1150, 0}] = plan.passed;
  misc.texts[{1170, 0}] = plan.failed;
  misc.texts[{1190, 0}] = plan.passed;
  misc.ints[{1220, 0}] = 1;
  misc.ints[{1230, 0}] = 2;
  m.parts[Part::kMisc].elements = {misc};
  auto& entities = m.parts[Part::kEntities].elements;
  Point start = fieldPoint(0, plan.startAlong, 0.0f);
  if (plan.startHeight > 0.0f) start.z = plan.startHeight;
  entities.push_back(ownSide(entity(1, "Player1", kViper, start, kAlderYaw)));
  std::int32_t id = 2;
  std::int32_t wingmanId = 0;
  if (plan.wingman) {
    Point beside = fieldPoint(0, plan.startAlong - 150.0f, 60.0f);
    if (plan.startHeight > 0.0f) beside.z = plan.startHeight;
    Object wing = ownSide(entity(id, "Player2", kViper, beside, kAlderYaw));
    wing.ints[{800, 0}] = kBrainFlown;
    wing.ints[{730, 0}] = plan.startHeight > 0.0f ? kWingmanBrain : kWingmanOnGround;
    wing.ints[{810, 0}] = 2;
    entities.push_back(wing);
    wingmanId = id++;
  }
  std::int32_t enemyLeader = 0, firstGround = 0, firstProtected = 0, escorted = 0;
  std::vector<std::int32_t> strikers;
  for (const Group& g : plan.groups) {
    for (int i = 0; i < g.count; ++i) {
      Point p = fieldPoint(g.field, g.along + 80.0f * static_cast<float>(i), g.across + 40.0f * static_cast<float>(i));
      if (g.height > 0.0f) p.z = g.height;
      const std::string name = g.object == kBandit    ? "Bandit " + std::to_string(i + 1)
                               : g.object == kStriker ? "Striker " + std::to_string(i + 1)
                                                      : "Unit " + std::to_string(id);
      Object e = entity(id, name, g.object, p, g.field == 1 ? kBirchYaw : kAlderYaw);
      e.ints[{720, 0}] = g.side;
      e.ints[{810, 0}] = g.role;
      if (g.brain != 0) {
        // A site thinks under the mission's control: only an aircraft is handed to its brain
        // to fly.
        const bool site = g.object == kSam || g.object == kAaa;
        if (!site) e.ints[{800, 0}] = kBrainFlown;
        // A fighter parked on the field takes off before it fights.
        const bool aircraft = g.object == kViper || g.object == kBandit || g.object == kStriker;
        const bool parked = aircraft && g.height <= 0.0f && g.brain == kFighterBrain;
        e.ints[{730, 0}] = site ? kSiteBrain : parked ? kFighterOnGround : g.brain;
      }
      if (g.object == kBandit && enemyLeader == 0) enemyLeader = id;
      if ((g.object == kTruck || g.object == kTank) && firstGround == 0) firstGround = id;
      if (g.role == 0 && firstProtected == 0) firstProtected = id;
      if (g.object == kStriker) strikers.push_back(id);
      if (g.object == kViper && g.side == 1 && g.brain != 0 && escorted == 0) escorted = id;
      entities.push_back(e);
      ++id;
    }
  }
  // The player's flight: a route out and back to Alder.
  Object blue = named(cn::kFormationItem, 1, 1000, "Player flight");
  blue.ints[{1010, 0}] = 1;
  blue.ints[{1050, 0}] = 1;
  if (wingmanId != 0) blue.ints[{1050, 1}] = wingmanId;
  std::uint32_t n = 1;
  const Point route[] = {fieldPoint(0, 5000.0f, 0.0f), fieldPoint(1, 0.0f, 0.0f), fieldPoint(0, -8000.0f, 0.0f)};
  for (const Point& p : route) {
    blue.rows.push_back({n, floatBits(p.x), floatBits(p.y), floatBits(1500.0f), floatBits(150.0f * static_cast<float>(n)),
                         n == 3 ? 7u : 2u});
    blue.waypointNames.emplace_back(n, n == 3 ? "Home" : "WP" + std::to_string(n));
    ++n;
  }
  m.parts[Part::kFormation].elements = {blue};
  // The escorted aircraft flies the same route in a flight of its own.
  if (escorted != 0) {
    Object escort = named(cn::kFormationItem, 3, 1000, "Escorted flight");
    escort.ints[{1010, 0}] = 5;
    escort.ints[{1050, 0}] = escorted;
    escort.rows = blue.rows;
    escort.waypointNames = blue.waypointNames;
    m.parts[Part::kFormation].elements.push_back(escort);
  }
  if (plan.enemyFlight && enemyLeader != 0) {
    Object red = named(cn::kFormationItem, 2, 1000, "Enemy flight");
    red.ints[{1010, 0}] = 7;
    red.ints[{1050, 0}] = enemyLeader;
    red.ints[{1060, 0}] = 1;
    const Point target = fieldPoint(0, 0.0f, 0.0f);
    red.rows.push_back({1, floatBits(target.x), floatBits(target.y), floatBits(2000.0f), floatBits(300.0f), 3});
    m.parts[Part::kFormation].elements.push_back(red);
  }
  // Each striker flies a flight of its own whose target is the first protected entity.
  std::int32_t strikeFlight = 10;
  for (std::int32_t striker : strikers) {
    Object strike = named(cn::kFormationItem, strikeFlight, 1000, "Strike flight " + std::to_string(strikeFlight));
    strike.ints[{1010, 0}] = strikeFlight++;
    strike.ints[{1050, 0}] = striker;
    strike.ints[{1060, 0}] = firstProtected;
    m.parts[Part::kFormation].elements.push_back(strike);
  }
  if (plan.convoyPath) {
    Object road = named(cn::kPathsItem, 1, 1500, "Road");
    for (const auto& [along, across] : {std::pair{900.0f, -1800.0f}, {2100.0f, -1800.0f}, {2100.0f, -2200.0f}}) {
      const Point p = fieldPoint(0, along, across);
      road.rows.push_back({0, floatBits(p.x), floatBits(p.y), floatBits(0.0f), 0, 0});
    }
    m.parts[Part::kPaths].elements = {road};
    if (firstGround != 0) {
      Object moves = named(cn::kEventItem, 1, 900, "convoy moves");
      moves.ints[{940, 0}] = -1;
      moves.texts[{930, 0}] = "The convoy is on the move.";
      moves.rows = {{static_cast<std::uint32_t>(firstGround), 1, 0}};
      m.parts[Part::kEvent].elements = {moves};
      driveConvoy(m, firstGround, demoRecords());
    }
  }
  Object good = named(cn::kDebriefItem, 1, 600, "passed");
  good.texts[{620, 0}] = plan.passed;
  Object bad = named(cn::kDebriefItem, 2, 600, "failed");
  bad.ints[{610, 0}] = 1;
  bad.texts[{620, 0}] = plan.failed;
  m.parts[Part::kDebrief].elements = {good, bad};
  return m;
}

}  // namespace

std::string demoMissionFile(int number) {
  if (number == 1) return "Demo.mis";
  if (number == 2) return "Approach.mis";
  if (number == kTakeOffAndCircuit) return "Training1.mis";
  if (number == kGunnery) return "Combat1.mis";
  if (number == kTeamGame) return "Team.mis";
  if (number == kFreeForAll) return "AllOutWar.mis";
  if (const MissionPlan* plan = planOf(number)) return plan->file;
  return {};
}

namespace {

std::optional<SampleMission> builtMission(int number) {
  if (number == kTakeOffAndCircuit) return SampleMission{buildTakeOffAndCircuit(), demoDatabase()};
  if (number == kGunnery) return SampleMission{buildGunnery(), demoDatabase()};
  if (number == kTeamGame) return SampleMission{buildTeamGame(), demoDatabase()};
  if (number == kFreeForAll) return SampleMission{buildFreeForAll(demoRecords()), demoDatabase()};
  if (const MissionPlan* plan = planOf(number)) return SampleMission{buildFromPlan(*plan), demoDatabase()};
  if (number != 1 && number != 2) return std::nullopt;
  return SampleMission{buildDemo(number == 2), demoDatabase()};
}

}  // namespace

std::optional<SampleMission> demoMission(int number) {
  std::optional<SampleMission> mission = builtMission(number);
  if (mission) addMissionGoals(number, *mission);
  return mission;
}

std::array<float, 3> alderRunwayPoint(float along, float across) {
  const Point p = runwayPoint(kAlderX, kAlderY, kAlderZ, kAlderYaw, along, across);
  return {p.x, p.y, p.z};
}

SampleMission crowdedDemoMission(int aircraft, int sites) {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = named(cn::kMiscItem, 1, 1100, "Crowded sky");
  misc.floats[{1120, 0}] = 43200.0f;
  m.parts[Part::kMisc].elements = {misc};
  auto& entities = m.parts[Part::kEntities].elements;
  entities.push_back(entity(1, "Player1", kViper, fieldPoint(0, 0.0f, 0.0f), kAlderYaw));
  std::int32_t id = 2;
  for (int i = 0; i < aircraft; ++i) {
    // Rows of ten, 600 m apart, 3 km above the field and 8 km out along the runway.
    Point p = fieldPoint(0, 8000.0f + 600.0f * static_cast<float>(i / 10), 600.0f * static_cast<float>(i % 10 - 5));
    p.z = kAlderZ + 3000.0f;
    Object e = entity(id++, "Bandit " + std::to_string(i + 1), kBandit, p, kAlderYaw + 180.0f);
    e.ints[{720, 0}] = 2;
    e.ints[{730, 0}] = kFighterBrain;
    e.ints[{800, 0}] = kBrainFlown;
    entities.push_back(e);
  }
  for (int i = 0; i < sites; ++i) {
    // On a ring of 4 km round the field.
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sites > 0 ? sites : 1);
    const Point p = fieldPoint(0, 4000.0f * std::cos(angle), 4000.0f * std::sin(angle));
    Object e = entity(id++, "Site " + std::to_string(i + 1), i % 2 == 0 ? kSam : kAaa, p, kAlderYaw);
    e.ints[{720, 0}] = 2;
    e.ints[{730, 0}] = kSiteBrain;
    entities.push_back(e);
  }
  Object blue = named(cn::kFormationItem, 1, 1000, "Player flight");
  blue.ints[{1010, 0}] = 1;
  blue.ints[{1050, 0}] = 1;
  m.parts[Part::kFormation].elements = {blue};
  return SampleMission{m, demoDatabase()};
}

std::vector<int> demoMissionNumbers() {
  std::vector<int> numbers = {1, 2, kTakeOffAndCircuit, kGunnery, kTeamGame, kFreeForAll};
  for (const MissionPlan& plan : missionPlans()) numbers.push_back(plan.number);
  return numbers;
}

}  // namespace missionwriters
