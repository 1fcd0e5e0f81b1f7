// CMissionWeapons, the loadout of the mission: the weapons the mission offers (one record
// each, with the stations of the shown flight's aircraft they fit), and for every flight 1
// to 10 what its nine stations carry. The arming screen edits the working table; the
// loadouts reach the leader's and the wingman's cockpits directly alone and through window
// message 1361 in a network game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/skin_wnd.h"
#include "platform/window.h"

class CEntity;
class DbInterface;
class MCockpit;

// One station's cell: the weapon record's id and the units on the station (0: empty,
// whatever the id).
struct LoadoutEntry {
  std::int32_t weaponId = 0;
  std::int32_t count = 0;
  bool operator==(const LoadoutEntry&) const = default;
};

struct MissionWeaponRecord {
  static constexpr std::size_t kNameLength = 79;
  static constexpr std::size_t kBitmapLength = 259;
  std::int32_t weaponId = 0;
  std::int32_t typeCode = 0;
  std::int32_t category = 3;  // 0 "AA", 1 "AG", 2 "Misc", 3 not offered
  std::string name;
  std::string bitmapFile;
  float unitWeight = 0.0f;
  // The most units station i of the shown flight's aircraft may carry; 0: it does not fit.
  std::array<std::int32_t, 9> stationLimit{};
  float paramA = 0.0f, paramB = 0.0f;
  std::int32_t paramC = 0;
  float paramD = 0.0f;
  std::int32_t graphicId = 0;
  Picture bitmap;

  bool hasAnyStation() const;
};

// Where a flight's loadout goes in a network game; the shell answers (UpLink). Without it
// nothing is sent.
class LoadoutNetwork {
 public:
  virtual ~LoadoutNetwork() = default;
  // Window message 1361 with these parameters: to this machine's main window on the host,
  // to the host from a client.
  virtual void sendLoadoutStation(kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) = 0;
};

class CMissionWeapons {
 public:
  static constexpr int kFlights = 11;  // flight 0 is never filled
  static constexpr int kStations = 9;
  static constexpr int kCells = kFlights * kStations;
  static constexpr int kOffered = 3;
  using Table = std::array<LoadoutEntry, kCells>;

  // The list a weapon type code appears in (0 "AA", 1 "AG", 2 "Misc", 3 none).
  static int weaponCategory(int typeCode);
  // The picture named after the folder that holds a graphic file ("a\b\file" gives
  // "b.BMP"); empty (and legal false) for a path with fewer than two backslashes or whose
  // last backslash is its first character.
  static std::string bitmapFileOfPath(const std::string& path, bool* legal = nullptr);
  // wParam of message 1361: count (low 16 bits) << 16 | station << 8 | flight.
  static kov::platform::WPARAM packStation(int flight, int station, std::int32_t count);

  // The records of the scenario manager's mission document.
  void load();
  void load(DbInterface* document);
  void clear();
  // Each record's station limits for the aircraft of the flight's leader.
  void reset(int flight);
  void reset(int flight, DbInterface* document);
  // Raises each record's station limits by the weapon loads of a mission object record:
  // a station a load flags takes the largest count among the loads of that weapon.
  void applyWeaponLoads(DbInterface& document, int objectId);
  int findRecordIndex(std::int32_t weaponId) const;
  const MissionWeaponRecord* findRecord(std::int32_t weaponId) const;
  // The stations of the flight leader's aircraft into the working table.
  void getAircraftWeapon(int flight);
  // getAircraftWeapon of every flight present in the briefing-map snapshot; the default and
  // committed tables become copies of it.
  void initLoadouts();
  void applyFlightLoadout(int flight);
  void sendFlightLoadout(int flight);
  // Stores the cell and arms the station on the leader's and the wingman's aircraft;
  // false (nothing done) for a flight above 10 or a station above 8 (taken modulo 256).
  bool setAircraftWeapon(int flight, int station, std::int32_t count, std::int32_t weaponId);
  // Hands the loadouts to the aircraft (alone) or to the network.
  void update(int flight);

  MCockpit* cockpitOfFormationLeader(int flight) const;
  MCockpit* cockpitOfFormationWingman(int flight) const;

  const std::vector<MissionWeaponRecord>& records() const { return _records; }
  std::vector<MissionWeaponRecord>& records() { return _records; }
  int count() const { return static_cast<int>(_records.size()); }
  static int cell(int flight, int station) { return flight * kStations + station; }
  LoadoutEntry& working(int flight, int station) { return workingLoadout[static_cast<std::size_t>(cell(flight, station))]; }

  Table defaultLoadout{}, workingLoadout{}, committedLoadout{};

 private:
  std::vector<MissionWeaponRecord> _records;
};

CMissionWeapons& missionWeapons();
