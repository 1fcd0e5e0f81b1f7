// The airbase geometry the take-off, landing and taxi loops fly by: for each of the ten
// airbases its line-up point, runway heading, taxiways, hangar points and their turn
// points, with one occupancy flag per hangar. The radio's towers manager may later answer
// the directory (UpLink<AirbaseTowerDirectory>); the table here reads the same sections of
// the main settings file.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/math_types.h"

class AirbaseTowerLayout {
 public:
  static constexpr int kMaxPoints = 10;
  using PointTable = std::array<SixDegFreedom, kMaxPoints>;

  // Reads the tower from the main settings section of that name; counts are clamped to
  // 0 .. kMaxPoints and a value that is no place of the world keeps the default.
  void read(const char* section);
  // The index of the first hangar whose flag is not set; -1 when every hangar is taken or
  // the tower has none.
  std::int32_t findFreeSlot() const;
  // The hangar point nearest to (x, y) within 1000 m; -1 when none is.
  std::int32_t findNearestPoint(float x, float y) const;
  void occupySlot(std::int32_t index);
  void releaseSlot(std::int32_t index);
  void releaseAll() { occupied.fill(0); }
  bool validHangar(std::int32_t index) const { return index >= 0 && index < hangarCount; }
  bool slotOccupied(std::int32_t index) const { return validHangar(index) && occupied[index] == 1; }

  Vector3 location;
  Vector3 lineup;
  // Whole degrees, the landing and take-off direction.
  std::int32_t runwayHeading = 5;
  PointTable toTaxi = {};
  PointTable fromTaxi = {};
  PointTable hangars = {};
  PointTable toHangarTurn = {};
  PointTable fromHangarTurn = {};
  std::int32_t toTaxiCount = 0;
  std::int32_t fromTaxiCount = 0;
  std::int32_t hangarCount = 0;
  std::array<std::int32_t, kMaxPoints> occupied = {};
};

class AirbaseTowerDirectory {
 public:
  virtual ~AirbaseTowerDirectory() = default;
  // The tower whose line-up point is nearest in 3-D; null only when there are no towers.
  virtual AirbaseTowerLayout* nearestTower(const Vector3& point) = 0;
  // A new mission: the towers read again, every hangar free.
  virtual void resetForMission() {}
};

// The ten airbases of the main settings file, read on first use.
class AirbaseTowerTable final : public AirbaseTowerDirectory {
 public:
  static constexpr int kTowerCount = 10;
  // Reads (again) every tower and frees every hangar.
  void load();
  AirbaseTowerLayout* nearestTower(const Vector3& point) override;
  void resetForMission() override { load(); }
  AirbaseTowerLayout& tower(int index) { return _towers[static_cast<std::size_t>(index)]; }
  static const char* sectionName(int index);

 private:
  std::array<AirbaseTowerLayout, kTowerCount> _towers;
  bool _loaded = false;
};

// The installed directory's nearest tower, or null.
AirbaseTowerLayout* nearestAirbaseTower(const Vector3& point);
