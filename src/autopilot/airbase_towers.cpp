/*
 * Fills the airbase layouts from their settings sections and answers which tower or hangar point
 * is nearest and which hangar is free. The table reads all its sections on the first nearestTower
 * call and hands out pointers into its own array. A caller then takes a hangar index from the
 * layout and marks it with occupySlot or releaseSlot. Loading again rewrites the same objects in
 * place and clears their flags, so held pointers stay valid but earlier reservations are gone.
 */
#include "autopilot/airbase_towers.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/settings.h"
#include "kernel/uplink.h"

namespace {

constexpr float kNearestReach = 1000.0f;
// Beyond this a coordinate is no place of the world.
constexpr float kLargestCoordinate = 1.0e7f;
// The order fixes the tower index: load reads name i into tower i and sectionName maps it back. A
// list shorter than kTowerCount would still compile and leave null names at the end.
constexpr const char* kSections[AirbaseTowerTable::kTowerCount] = {
    "Cedar", "Birch", "Alder", "Dunes", "Ember", "Flint", "Granite", "Heath", "Ironwood", "Juniper"};

// A NaN, an infinity or a magnitude above the limit gives the fallback, so distances are computed
// from finite numbers.
float readCoordinate(const char* section, const std::string& key, float fallback) {
  const float v = getProfileFloat(section, key, fallback);
  return std::isfinite(v) && std::fabs(v) <= kLargestCoordinate ? v : fallback;
}

// The range is settled before the cast, since converting a NaN or a huge float to an integer is
// undefined. Fractions are dropped: 3.9 gives 3, 0.5 gives 0, and 25 gives 10. The loops over the
// point tables rely on this upper bound.
std::int32_t readCount(const char* section, const char* key) {
  const float v = getProfileFloat(section, key, 0.0f);
  if (!std::isfinite(v) || v <= 0.0f) return 0;
  if (v >= static_cast<float>(AirbaseTowerLayout::kMaxPoints)) return AirbaseTowerLayout::kMaxPoints;
  return static_cast<std::int32_t>(v);
}

// A heading in degrees, reduced to (-180, 180] and held in radians.
float headingRadians(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  // For example, 270 degrees reduces to -90 and comes out as about -1.571.
  return AngleDeg(degrees).value() * kPiF / 180.0f;
}

// Clearing the whole table first keeps points of an earlier load from surviving past a smaller
// count. Keys count from 0, as in ToTaxiPtX0, ToTaxiPtY0 and ToTaxiPtHdg0.
void readPoints(const char* section, const char* prefix, std::int32_t count, AirbaseTowerLayout::PointTable& table) {
  table.fill(SixDegFreedom{});
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string p(prefix);
    SixDegFreedom& point = table[static_cast<std::size_t>(i)];
    point.linVec.x = readCoordinate(section, p + "X" + n, 0.0f);
    point.linVec.y = readCoordinate(section, p + "Y" + n, 0.0f);
    point.angVec.yaw = headingRadians(getProfileFloat(section, p + "Hdg" + n, 0.0f));
  }
}

float horizontalSquared(float dx, float dy) { return dx * dx + dy * dy; }

}  // namespace

void AirbaseTowerLayout::read(const char* section) {
  location = Vector3(readCoordinate(section, "TowerLocX", 302020.0f), readCoordinate(section, "TowerLocY", 397900.0f),
                     readCoordinate(section, "TowerLocZ", 585.0f));
  lineup = Vector3(readCoordinate(section, "LineupLocX", 314800.0f),
                   readCoordinate(section, "LineupLocY", 408890.0f), readCoordinate(section, "LineupLocZ", 585.0f));
  const float heading = getProfileFloat(section, "RunwayNumber", 5.0f);
  // The bound keeps the cast defined; 92.7 becomes 92, and a value beyond 3600 either way becomes
  // 5.
  runwayHeading = std::isfinite(heading) && std::fabs(heading) <= 3600.0f ? static_cast<std::int32_t>(heading) : 5;
  toTaxiCount = readCount(section, "TaxiWayPtsTo");
  fromTaxiCount = readCount(section, "TaxiWayPtsFrom");
  // This one count sizes three tables, so a hangar and its two turn points share an index.
  hangarCount = readCount(section, "HangarsNum");
  readPoints(section, "ToTaxiPt", toTaxiCount, toTaxi);
  readPoints(section, "FromTaxiPt", fromTaxiCount, fromTaxi);
  readPoints(section, "HangarPt", hangarCount, hangars);
  readPoints(section, "ToHangarTurnPt", hangarCount, toHangarTurn);
  readPoints(section, "FromHangarTurnPt", hangarCount, fromHangarTurn);
  releaseAll();
}

// Finding a hangar does not reserve it: until occupySlot is called, the next search returns the
// same index.
std::int32_t AirbaseTowerLayout::findFreeSlot() const {
  for (std::int32_t i = 0; i < hangarCount; ++i)
    if (occupied[static_cast<std::size_t>(i)] != 1) return i;
  return -1;
}

std::int32_t AirbaseTowerLayout::findNearestPoint(float x, float y) const {
  std::int32_t best = -1;
  float bestSquared = kNearestReach * kNearestReach;
  for (std::int32_t i = 0; i < hangarCount; ++i) {
    const Vector3& p = hangars[static_cast<std::size_t>(i)].linVec;
    const float d = horizontalSquared(p.x - x, p.y - y);
    // Squared distances avoid a root. The strict comparison leaves out a point exactly at the
    // reach and gives a tie to the lower index.
    if (d < bestSquared) {
      bestSquared = d;
      best = i;
    }
  }
  return best;
}

void AirbaseTowerLayout::occupySlot(std::int32_t index) {
  // An index out of range is ignored, so the -1 of a failed search can be passed in without harm.
  if (validHangar(index)) occupied[static_cast<std::size_t>(index)] = 1;
}

void AirbaseTowerLayout::releaseSlot(std::int32_t index) {
  if (validHangar(index)) occupied[static_cast<std::size_t>(index)] = 0;
}

const char* AirbaseTowerTable::sectionName(int index) {
  return index >= 0 && index < kTowerCount ? kSections[index] : "";
}

void AirbaseTowerTable::load() {
  for (int i = 0; i < kTowerCount; ++i) _towers[static_cast<std::size_t>(i)].read(kSections[i]);
  _loaded = true;
}

AirbaseTowerLayout* AirbaseTowerTable::nearestTower(const Vector3& point) {
  if (!_loaded) load();
  AirbaseTowerLayout* best = &_towers[0];
  // Starting from tower 0 means the result is never null, whatever the distances. Height counts
  // here, unlike in the hangar search.
  float bestSquared = distanceSquared(best->lineup, point);
  for (AirbaseTowerLayout& tower : _towers) {
    const float d = distanceSquared(tower.lineup, point);
    if (d < bestSquared) {
      bestSquared = d;
      best = &tower;
    }
  }
  return best;
}

AirbaseTowerLayout* nearestAirbaseTower(const Vector3& point) {
  AirbaseTowerDirectory* directory = UpLink<AirbaseTowerDirectory>::get();
  // Callers must expect null, which is the answer while no directory is installed.
  return directory ? directory->nearestTower(point) : nullptr;
}
