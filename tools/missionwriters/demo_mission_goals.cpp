#include "missionwriters/demo_mission_goals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "missionwriters/demo_missions.h"

namespace missionwriters {

namespace cn = missionformat::classname;

namespace {

// Trigger-script deeds the beacons use.
enum Deed : std::int32_t { kDestroy = 5, kNothing = 15, kReportOn = 16, kReportOff = 17 };
// A script entry's delay of -1: no timer, the script stays on the entry.
constexpr std::int32_t kStay = -1;
// The beacon's trigger-script entries: 1 runs at the start, the goal's event jumps to 2
// (destroy: the goal is met) or 3 (report again: the course opened this point).
constexpr std::int32_t kStartEntry = 1, kDestroyEntry = 2, kReportEntry = 3;
// The debriefing record of the missions' passed report.
constexpr std::int32_t kPassedRecord = 1;

struct Point {
  float x, y, z;
};

struct CoursePoint {
  Point at;
  std::int32_t reach;  // metres
};

Point alder(float along, float across) {
  const std::array<float, 3> p = alderRunwayPoint(along, across);
  return {p[0], p[1], p[2]};
}

float wordFloat(std::uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Object step(std::int32_t entry, Deed deed, std::int32_t delay, std::int32_t next) {
  Object s = record(cn::kScriptObj, entry);
  s.texts[{2100, 0}] = "goal step " + std::to_string(entry);
  s.ints[{2110, 0}] = deed;
  s.ints[{2170, 0}] = delay;
  s.ints[{2200, 0}] = next;
  s.stepValue = static_cast<std::uint32_t>(entry);
  return s;
}

// Builds the goals of one mission: the next free record ids, the beacons and the events.
class GoalBuilder {
 public:
  explicit GoalBuilder(MissionFile& mission) : _m(mission) {
    for (const Object& e : entities()) _nextEntity = std::max(_nextEntity, e.id + 1);
    for (const Object& e : events()) _nextEvent = std::max(_nextEvent, e.id + 1);
  }

  // The player's course: each point opens the next once the player came within its reach;
  // the last one reached meets the goal (and credits the debriefing record, 0 for none).
  void course(const std::vector<CoursePoint>& points, std::int32_t debriefRecord) {
    std::int32_t previousEvent = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool last = i + 1 == points.size();
      const bool opened = i == 0;
      Object& beacon = addBeacon("Course point " + std::to_string(i + 1), points[i].at, last ? 1 : 2,
                                 {step(kStartEntry, opened ? kNothing : kReportOff, kStay, 0),
                                  step(kDestroyEntry, kDestroy, kStay, 0), step(kReportEntry, kReportOn, kStay, 0)});
      beacon.referencedEntity = playerRecord();
      beacon.ints[{840, 4}] = points[i].reach;
      // The point before this one opens it; this one's own event either opens the next or
      // meets the goal.
      if (previousEvent != 0) jumpOf(previousEvent) = {static_cast<std::uint32_t>(beacon.id), 0, kReportEntry};
      const std::int32_t event =
          addEvent(last ? "goal met" : "course point reached", last ? debriefRecord : -1, beacon.id, kDestroyEntry);
      beacon.ints[{830, 2}] = event;  // the reached event
      previousEvent = event;
    }
  }

  // The goal is met `seconds` after the start, unless a protected entity was lost before.
  void holdFor(std::int32_t seconds) {
    addBeacon("Escort clock", alder(-400.0f, -400.0f), 1,
              {step(kStartEntry, kNothing, seconds, kDestroyEntry), step(kDestroyEntry, kDestroy, kStay, 0)});
  }

 private:
  std::vector<Object>& entities() { return _m.parts[Part::kEntities].elements; }
  std::vector<Object>& events() { return _m.parts[Part::kEvent].elements; }

  std::uint32_t playerRecord() {
    for (const Object& e : entities())
      if (e.texts.count({700, 0}) && e.texts.at({700, 0}) == "Player1") return static_cast<std::uint32_t>(e.id);
    return 1;
  }

  // An invisible target of the player's side (role 1) or a bystander (role 2) with a
  // trigger script and no motion script.
  Object& addBeacon(const std::string& name, Point at, std::int32_t role, std::vector<Object> steps) {
    Object b = record(cn::kEntitiesItem, _nextEntity++);
    b.texts[{700, 0}] = name;
    b.ints[{710, 0}] = kGoalBeaconObject;
    b.ints[{720, 0}] = 1;
    b.ints[{740, 0}] = static_cast<std::int32_t>(std::lround(at.x));
    b.ints[{750, 0}] = static_cast<std::int32_t>(std::lround(at.y));
    b.ints[{760, 0}] = static_cast<std::int32_t>(std::lround(at.z));
    b.ints[{800, 0}] = 1;  // under the mission's control
    b.ints[{810, 0}] = role;
    b.ints[{2230, 1}] = static_cast<std::int32_t>(steps.size());
    b.lists = {ObjectList{cn::kObArray, true, {}}, ObjectList{cn::kObArray, true, std::move(steps)}};
    entities().push_back(std::move(b));
    return entities().back();
  }

  // An event that runs once and jumps the beacon's trigger script to `entry`.
  std::int32_t addEvent(const std::string& name, std::int32_t debriefRecord, std::int32_t beacon, std::int32_t entry) {
    Object e = record(cn::kEventItem, _nextEvent++);
    e.texts[{900, 0}] = name;
    e.ints[{910, 0}] = debriefRecord;
    e.ints[{920, 0}] = 1;
    e.ints[{940, 0}] = -1;
    e.rows = {{static_cast<std::uint32_t>(beacon), 0, static_cast<std::uint32_t>(entry)}};
    events().push_back(std::move(e));
    return events().back().id;
  }

  // The first jump of an event: where it sends a point's own script, to be replaced by the
  // next point's opening.
  std::vector<std::uint32_t>& jumpOf(std::int32_t event) {
    for (Object& e : events())
      if (e.id == event) return e.rows.front();
    return events().back().rows.front();
  }

  MissionFile& _m;
  std::int32_t _nextEntity = 1;
  std::int32_t _nextEvent = 1;
};

// The points of the player's route (the first formation's waypoints), by their numbers.
std::vector<CoursePoint> routePoints(const MissionFile& m, std::initializer_list<std::uint32_t> numbers) {
  std::vector<CoursePoint> points;
  const auto& formations = m.parts[Part::kFormation].elements;
  if (formations.empty()) return points;
  for (std::uint32_t n : numbers)
    for (const auto& row : formations.front().rows)
      if (row.size() >= 4 && row[0] == n) points.push_back({{wordFloat(row[1]), wordFloat(row[2]), wordFloat(row[3])}, kCoursePointReach});
  return points;
}

// Where the mission's first SAM site stands.
Point samSite(const MissionFile& m, Point otherwise) {
  for (const Object& e : m.parts[Part::kEntities].elements)
    if (e.ints.count({710, 0}) && e.ints.at({710, 0}) == 4)
      return {static_cast<float>(e.ints.at({740, 0})), static_cast<float>(e.ints.at({750, 0})),
              static_cast<float>(e.ints.at({760, 0}))};
  return otherwise;
}

void addBeaconType(ObjectDatabase& d) {
  auto& types = d.parts[Part::kObjects].elements;
  for (const Object& t : types)
    if (t.id == kGoalBeaconObject) return;
  Object rep = record(cn::kPresentItem, kGoalBeaconObject);
  rep.texts[{1600, 0}] = "Goal beacon";
  rep.texts[{1610, 0}] = "Buildings\\Tower.x";
  d.parts[Part::kPresent].elements.push_back(rep);
  Object type = record(cn::kObjectsItem, kGoalBeaconObject);
  type.texts[{1300, 0}] = "Goal beacon";
  type.ints[{1340, 0}] = kGoalBeaconObject;
  type.ints[{1450, 0}] = 17;  // a beacon: it leaves no explosion
  type.ints[{1430, 0}] = 0;   // never drawn
  type.ints[{1420, 0}] = 0;   // nothing collides with it
  type.ints[{1460, 0}] = 18;  // a type code that scores nothing
  type.armament = Armament{};
  type.lists = {ObjectList{cn::kObArray, true, {}}};
  types.push_back(type);
}

}  // namespace

void addMissionGoals(int number, SampleMission& sample) {
  addBeaconType(sample.database);
  MissionFile& m = sample.mission;
  GoalBuilder goals(m);
  // Back on the final approach to Alder, 3 km short of the runway.
  const Point final = {alder(-3000.0f, 0.0f).x, alder(-3000.0f, 0.0f).y, 400.0f};
  // On Alder's runway, past the threshold: the landing's touchdown.
  const Point touchdown = alder(500.0f, 0.0f);
  switch (number) {
    case kTakeOffAndCircuit:
      // The circuit's far corner, then its last one on the final.
      goals.course(routePoints(m, {2, 4}), kPassedRecord);
      break;
    case 312:
      goals.course(routePoints(m, {1, 2, 3}), kPassedRecord);
      break;
    case 313:
      goals.course(routePoints(m, {1, 3}), kPassedRecord);
      break;
    case 314:
    case 315:
      goals.course({{touchdown, kTouchdownReach}}, kPassedRecord);
      break;
    case 325: {
      // Inside the SAM's reach at Birch, then home to Alder's final.
      const Point sam = samSite(m, final);
      goals.course({{sam, kSamReach}, {final, kCoursePointReach}}, kPassedRecord);
      break;
    }
    case 405:
    case 216:
      goals.holdFor(kEscortSeconds);
      break;
    default:
      break;
  }
}

}  // namespace missionwriters
