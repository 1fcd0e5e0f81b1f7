// A plain snapshot of the running mission for the screens that show it without touching
// the simulation (the briefing map, the seat selection, the cockpit): the mission time and
// name, the player's flight, every formation with its call sign, waypoints and active
// leader and wingman, and up to 300 map objects.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/sim_time.h"
#include "mission/scenario_document.h"

class CEntity;

struct MapObject {
  std::uint32_t objectClass = 0;
  std::uint32_t typeCode = 0;
  RecordEntityId id;
  std::uint32_t packedKey = 0;  // recomputed from the identity's four parts
  std::uint32_t storedKey = 0;
  std::int32_t category = 0;    // 1 to 6
  float x = 0.0f, y = 0.0f;
  float z = 0.0f;  // height: the briefing map's third coordinate
  float heading = 0.0f;
  std::array<char, 20> name{};
  std::int32_t model = 0;
  std::int32_t flightNumber = 0;
  bool activeLeader = false, activeWingman = false, activeMember = false;
  std::int32_t side = 0;
  float threatRange = 0.0f;
  bool valid = false;
};

struct RosterWaypoint {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  SimTime time = 0.0;
  std::array<char, 16> name{};
};

struct RosterFormation {
  static constexpr std::size_t kWaypoints = 20;
  std::array<RosterWaypoint, kWaypoints> waypoints{};
  std::int32_t waypointCount = 0;
  bool used = false;
  std::array<char, 16> callSign{};
  RecordEntityId leader;
  std::uint32_t leaderClass = 0, leaderType = 0;
  RecordEntityId wingman;
  std::uint32_t wingmanClass = 0, wingmanType = 0;
};

class MissionRoster {
 public:
  static constexpr std::size_t kMapObjects = 300;
  static constexpr std::size_t kSlots = 50;

  static MissionRoster& instance();

  // Rebuilds the snapshot from the formation manager, the scenario manager and the
  // registered entities; nothing without them.
  void refresh();
  // Moves a waypoint of the formation with that flight number: the route its aircraft and
  // their autopilot fly (the snapshot stays until the next refresh).
  void setMemberPosition(int flightNumber, int index, float x, float y);
  // Copies a snapshot waypoint back into its formation.
  void storeWaypoint(int flightNumber, int index);
  // The in-flight menus of a networked game hand the player's aircraft to its brain and back.
  void suspendPlayerControl();
  void resumePlayerControl();
  void reset();
  // Flies the aircraft with that identity: a networked game asks the session for it; alone,
  // the player's previous aircraft goes to its brain. The main camera then looks from its
  // cockpit.
  void takeSeat(const RecordEntityId& id);
  // takeSeat of the flight's active member (its leader, else its wingman), when there is one.
  void takeSeatOfEntry(int flightNumber);
  // The main camera flies by the entity, which (and the player aircraft) is drawn from outside.
  void focusMapObject(const RecordEntityId& id);
  // focusMapObject of the flight's active member, when there is one.
  void focusFlight(int flightNumber);
  // In a network game the leader and wingman of every used formation slot 1 to 8 take the
  // session's seats 2 x slot - 2 and 2 x slot - 1.
  void sendSeatAssignments();
  // The previous player aircraft remembered by takeSeat; null when none.
  CEntity* previousPlayerAircraft() const { return _previous; }
  // Index of the first map object with that stored key, else -1.
  int findMapObject(std::uint32_t key) const;

  // The threat range of a map object of class 8 by its type code.
  static float threatRangeOf(std::uint32_t objectClass, std::uint32_t typeCode);
  // The map category of an object class, 0 when it is not on the map.
  static int categoryOf(std::uint32_t objectClass);

  const std::array<MapObject, kMapObjects>& mapObjects() const { return _objects; }
  int mapObjectCount() const { return _objectCount; }
  const std::array<RosterFormation, kSlots>& formations() const { return _formations; }
  int playerFlightNumber() const { return _playerFlight; }
  int missionTime() const { return _missionTime; }
  const char* missionName() const { return _missionName.data(); }

 private:
  std::array<MapObject, kMapObjects> _objects{};
  int _objectCount = 0;
  std::array<RosterFormation, kSlots> _formations{};
  int _playerFlight = 0;
  int _missionTime = 0;
  std::array<char, 256> _missionName{};
  CEntity* _suspended = nullptr;
  CEntity* _previous = nullptr;
};
