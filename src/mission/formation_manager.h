// The flights of the running mission: each formation's leader and wingman, the target each
// was given, its flight number (which names its call sign) and its waypoints, keyed by the
// mission file's formation id. Searches by entity or flight number walk the formations in
// the map's iteration order, so the first one that order meets answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/sim_time.h"
#include "mission/number_keyed_map.h"
#include "mission/scenario_document.h"

class CEntity;

// What the formations ask of the entity directory: the entity with an identity. Installed
// by the world layer (UpLink<FormationEntities>); without it no entity is found.
class FormationEntities {
 public:
  virtual ~FormationEntities() = default;
  virtual CEntity* findEntity(const RecordEntityId& id) = 0;
};

struct FormationWaypoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  SimTime time = 0.0;
  std::uint32_t reserved = 0;
  std::int32_t action = 0;
  char name[16] = {};  // at most 15 characters and the terminator
};

class Formation {
 public:
  // A formation made without mission data: flight 8, inactive, no aircraft.
  Formation() = default;
  // A formation of the mission: its aircraft looked up by identity (null when absent); a
  // flight number outside 1 to 10 becomes 8.
  Formation(int flightNumber, const RecordEntityId& leader, const RecordEntityId& wingman);

  void addWaypoint(float x, float y, float z, SimTime time, std::int32_t action, const std::string& name);
  // The waypoint at the index; null outside 0 to count - 1.
  const FormationWaypoint* getWaypoint(std::size_t index) const;
  void setWaypointXY(std::size_t index, float x, float y);
  std::size_t getWaypointCount() const { return _waypoints.size(); }
  // The target of the leader or of the wingman; null for any other entity.
  const RecordEntityId* getTargetIdOf(const CEntity* entity) const;
  // 0 sets the leader's target, any other value the wingman's.
  void setTargetId(int which, const RecordEntityId& id);

  CEntity* leader() const { return _leader; }
  CEntity* wingman() const { return _wingman; }
  int getId() const { return _id; }
  void setId(int id) { _id = id; }
  int getNumber() const { return _flightNumber; }
  bool active() const { return _active; }
  // The flight's radio call sign.
  const char* callSignName() const { return callSignOf(_flightNumber); }
  static const char* callSignOf(int flightNumber);

 private:
  CEntity* _leader = nullptr;
  RecordEntityId _leaderTarget;
  CEntity* _wingman = nullptr;
  RecordEntityId _wingmanTarget;
  int _id = 0;
  bool _active = false;
  int _flightNumber = 8;
  std::vector<FormationWaypoint> _waypoints;
};

class FormationManager {
 public:
  // Makes a formation and keeps it under its id. An id already present is refused: the
  // first formation stays, a diagnostic names the id, and false is returned.
  bool createFormation(int id, int flightNumber, const RecordEntityId& leader, const RecordEntityId& leaderTarget,
                       const RecordEntityId& wingman, const RecordEntityId& wingmanTarget);
  // Fills the manager from a loaded document's formation and waypoint queries.
  void fillFrom(DbInterface& document);

  void addWaypoint(int id, float x, float y, float z, SimTime time, std::int32_t action, const std::string& name);
  void setWaypointPosition(int id, std::size_t index, float x, float y);
  // A copy of the waypoint; zero-filled for an id or index that does not exist.
  FormationWaypoint getWaypoint(int id, std::size_t index) const;
  std::size_t getWaypointCount(int id) const;
  Formation* getFormation(int id) const;
  bool hasFormation(int id) const { return getFormation(id) != nullptr; }
  CEntity* getFormationLeader(int id) const;
  CEntity* getWingman(const CEntity* entity) const;
  CEntity* getLeaderOf(const CEntity* entity) const;
  Formation* getFormationOf(const CEntity* entity) const;
  // The entity's target in its formation, looked up in the entity directory.
  CEntity* getTargetOf(const CEntity* entity) const;
  // The id of the first formation with the flight number; -1 when none.
  int getFormationIdByNumber(int flightNumber) const;
  std::size_t count() const { return _formations.size(); }
  bool isEmpty() const { return _formations.empty(); }
  void removeAll() { _formations = {}; }
  // Calls visit(formation) for every formation, whatever its id.
  template <class Visit>
  void forEachFormation(Visit&& visit) const {
    _formations.forEach([&](std::uint32_t, const std::unique_ptr<Formation>& f) { visit(*f); });
  }

  // The refusals of duplicate ids, newest last.
  const std::vector<std::string>& diagnostics() const { return _diagnostics; }

 private:
  template <class Match>
  Formation* firstWhere(Match match) const;

  NumberKeyedMap<std::unique_ptr<Formation>> _formations;
  std::vector<std::string> _diagnostics;
};

// The formation manager of the running mission; null while none exists.
extern FormationManager* frmtnMngrPtr;
