#include "missionwriters/demo_mission_extras.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

#include "missionwriters/demo_missions.h"

namespace missionwriters {

namespace cn = missionformat::classname;

namespace {

constexpr std::int32_t kRoadPath = 1;
constexpr std::int32_t kPathEntry = 16;  // the motion script's path-following entry
// A path whose every vehicle stands within this of it (m) is the convoy's road.
constexpr float kOnRoad = 150.0f;
// A road made for a column starts this far behind its tail and runs on past its head (m).
constexpr float kRoadTail = 100.0f;
constexpr float kRoadAhead = 4000.0f;
constexpr float kPi = 3.14159265f;

struct Flat {
  float x = 0.0f, y = 0.0f;
};

Flat operator-(Flat a, Flat b) { return {a.x - b.x, a.y - b.y}; }
Flat operator+(Flat a, Flat b) { return {a.x + b.x, a.y + b.y}; }
Flat operator*(Flat a, float k) { return {a.x * k, a.y * k}; }
float dot(Flat a, Flat b) { return a.x * b.x + a.y * b.y; }
float length(Flat a) { return std::sqrt(dot(a, a)); }

float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A road as its points and the distance along it to each.
struct Road {
  std::vector<Flat> points;
  std::vector<float> along;

  explicit Road(std::vector<Flat> p) : points(std::move(p)) {
    float s = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) s += length(points[i] - points[i - 1]);
      along.push_back(s);
    }
  }
  float total() const { return along.empty() ? 0.0f : along.back(); }
  // The place on the road nearest to p: its distance along the road and from p.
  std::pair<float, float> nearest(Flat p) const {
    float bestAlong = 0.0f, bestGap = points.empty() ? 0.0f : length(p - points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Flat leg = points[i] - points[i - 1];
      const float len = length(leg);
      if (len <= 0.0f) continue;
      const float t = std::clamp(dot(p - points[i - 1], leg) / (len * len), 0.0f, 1.0f);
      const float gap = length(p - (points[i - 1] + leg * t));
      if (gap < bestGap) {
        bestGap = gap;
        bestAlong = along[i - 1] + t * len;
      }
    }
    return {bestAlong, bestGap};
  }
  // The point at a distance along the road, and the heading of its leg (degrees clockwise
  // from +y).
  std::pair<Flat, float> at(float s) const {
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (s > along[i] && i + 1 < points.size()) continue;
      const Flat leg = points[i] - points[i - 1];
      const float len = std::max(length(leg), 1.0e-3f);
      const float t = std::clamp((s - along[i - 1]) / len, 0.0f, 1.0f);
      return {points[i - 1] + leg * t, std::atan2(leg.x, leg.y) * 180.0f / kPi};
    }
    return {points.empty() ? Flat{} : points.front(), 0.0f};
  }
};

Object* pathOf(MissionFile& mission, std::int32_t id) {
  for (Object& p : mission.parts[Part::kPaths].elements)
    if (p.id == id) return &p;
  return nullptr;
}

Road roadOf(const Object& path) {
  std::vector<Flat> points;
  for (const auto& row : path.rows)
    if (row.size() >= 3) points.push_back({floatOf(row[1]), floatOf(row[2])});
  return Road(std::move(points));
}

Flat placeOf(const Object& entity) {
  return {static_cast<float>(entity.ints.at({740, 0})), static_cast<float>(entity.ints.at({750, 0}))};
}

// A straight road along the column from behind its tail (the first vehicle) past its head
// (the last); a column of one drives the way it faces.
Road roadThrough(const std::vector<Object*>& column) {
  const Flat tail = placeOf(*column.front());
  const Flat head = placeOf(*column.back());
  Flat direction = head - tail;
  if (length(direction) < 1.0f) {
    const auto yaw = column.front()->ints.find({770, 0});
    const float h = (yaw == column.front()->ints.end() ? 0.0f : static_cast<float>(yaw->second)) * kPi / 180.0f;
    direction = {std::sin(h), std::cos(h)};
  }
  direction = direction * (1.0f / length(direction));
  return Road({tail - direction * kRoadTail, head + direction * (kRoadAhead * 0.5f), head + direction * kRoadAhead});
}

Object pathEntry(float endX, float endY, std::int32_t seconds) {
  Object step = record(cn::kScriptObj, 1);
  step.texts[{2100, 0}] = "drive the road";
  step.stepValue = 1;  // the script's first entry
  step.ints[{2110, 0}] = kPathEntry;
  step.ints[{2220, 0}] = kRoadPath;
  step.floats[{2130, 0}] = 1.0f;  // forward along the road
  step.floats[{2140, 0}] = endX;
  step.floats[{2150, 0}] = endY;
  step.ints[{2170, 0}] = seconds;  // the drive takes this long
  step.ints[{2200, 0}] = 0;        // and ends the script: the vehicle stays at its end
  return step;
}

}  // namespace

bool driveConvoy(MissionFile& mission, std::int32_t firstVehicle, const DemoRecords& records) {
  auto& entities = mission.parts[Part::kEntities].elements;
  const auto isVehicle = [&](const Object& e) {
    const auto object = e.ints.find({710, 0});
    return object != e.ints.end() && std::find(records.vehicleObjects.begin(), records.vehicleObjects.end(),
                                               object->second) != records.vehicleObjects.end();
  };
  std::vector<Object*> column;
  for (Object& e : entities) {
    if (column.empty() && e.id != firstVehicle) continue;
    if (!isVehicle(e)) break;
    column.push_back(&e);
  }
  if (column.empty()) return false;

  Object* path = pathOf(mission, kRoadPath);
  bool onRoad = path != nullptr && roadOf(*path).points.size() >= 2;
  if (onRoad) {
    const Road existing = roadOf(*path);
    for (const Object* v : column) onRoad = onRoad && existing.nearest(placeOf(*v)).second <= kOnRoad;
  }
  if (!onRoad) {
    if (!path) {
      mission.parts[Part::kPaths].elements.push_back(record(cn::kPathsItem, kRoadPath));
      path = &mission.parts[Part::kPaths].elements.back();
    }
    path->texts[{1500, 0}] = "Convoy road";
    path->rows.clear();
    for (const Flat& p : roadThrough(column).points)
      path->rows.push_back({0, floatBits(p.x), floatBits(p.y), floatBits(0.0f), 0, 0});
  }
  const Road road = roadOf(*path);

  // The head of the column is the vehicle furthest along the road; each one behind it
  // stops a spacing further back, and all drive at the convoy's speed. The column stops
  // short of the road's last point, which a closed road shares with its first.
  std::vector<std::pair<float, Object*>> order;
  for (Object* v : column) order.emplace_back(road.nearest(placeOf(*v)).first, v);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    auto& [start, vehicle] = order[rank];
    const auto [place, heading] = road.at(start);
    vehicle->ints[{740, 0}] = static_cast<std::int32_t>(std::lround(place.x));
    vehicle->ints[{750, 0}] = static_cast<std::int32_t>(std::lround(place.y));
    vehicle->ints[{770, 0}] = static_cast<std::int32_t>(std::lround(heading));
    const float end = road.total() - kConvoySpacing * static_cast<float>(rank + 1);
    if (end <= start + kConvoySpacing) continue;  // already at its place: it stands
    const Flat endPoint = road.at(end).first;
    const auto seconds = static_cast<std::int32_t>(std::lround((end - start) / kConvoySpeed));
    vehicle->lists = {ObjectList{cn::kObArray, true, {pathEntry(endPoint.x, endPoint.y, std::max(seconds, 1))}},
                      ObjectList{cn::kObArray, true, {}}};
  }
  return true;
}

MissionFile buildFreeForAll(const DemoRecords& records) {
  MissionFile m = emptyMission(9, kDemoDatabase);
  Object misc = record(cn::kMiscItem, 1);
  misc.texts[{1100, 0}] = "All Out War";
  misc.floats[{1120, 0}] = 43200.0f;
  misc.texts[{1150, 0}] = "The war is over.";
  misc.texts[{1170, 0}] = "Shot down.";
  m.parts[Part::kMisc].elements = {misc};
  constexpr int kPlayers = 8;
  constexpr float kRing = 6000.0f;       // m from the field
  constexpr float kRingHeight = 1500.0f;  // m above it; the game raises every aircraft further
  auto& entities = m.parts[Part::kEntities].elements;
  auto& flights = m.parts[Part::kFormation].elements;
  for (int n = 1; n <= kPlayers; ++n) {
    const float bearing = 360.0f * static_cast<float>(n - 1) / kPlayers;
    const float b = bearing * kPi / 180.0f;
    Object e = record(cn::kEntitiesItem, n);
    e.texts[{700, 0}] = "Player" + std::to_string(n);
    e.ints[{710, 0}] = records.fighterObject;
    e.ints[{720, 0}] = n % 2 == 1 ? 1 : 2;  // both colours on the map; everyone is an enemy
    e.ints[{730, 0}] = records.fighterBrain;
    e.ints[{800, 0}] = 0;  // brain-flown until its pilot takes it
    e.ints[{810, 0}] = 2;  // neither a target nor protected
    e.ints[{740, 0}] = static_cast<std::int32_t>(std::lround(records.fieldX + kRing * std::sin(b)));
    e.ints[{750, 0}] = static_cast<std::int32_t>(std::lround(records.fieldY + kRing * std::cos(b)));
    e.ints[{760, 0}] = static_cast<std::int32_t>(std::lround(records.fieldZ + kRingHeight));
    e.ints[{770, 0}] = static_cast<std::int32_t>(std::lround(std::fmod(bearing + 180.0f, 360.0f)));
    entities.push_back(e);
    // Players 1 to 6 lead the flights of their numbers, 7 and 8 the two flights numbered 8.
    Object flight = record(cn::kFormationItem, n);
    flight.texts[{1000, 0}] = "Flight " + std::to_string(n);
    flight.ints[{1010, 0}] = n <= 6 ? n : 8;
    flight.ints[{1050, 0}] = n;  // its leader; the game's pilots take their own
    flights.push_back(flight);
  }
  Object over = record(cn::kDebriefItem, 1);
  over.texts[{600, 0}] = "passed";
  over.texts[{620, 0}] = "The war is over.";
  m.parts[Part::kDebrief].elements = {over};
  return m;
}

}  // namespace missionwriters
