// What the navigation loops ask of the mission side: the route of the aircraft's formation,
// its brain's waypoint index and the radio controller's passed-waypoint call. The world
// installs the answer (UpLink<AutopilotNavigation>); while none is installed no aircraft
// has a route, and the index is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;
class ModelMotion;

// The leader of an aircraft's formation as the airfield loops see it.
struct FormationLeader {
  const CEntity* entity = nullptr;
  // Its present motion model (position and speed).
  ModelMotion* model = nullptr;
  // Status intact and under some control (not UNCONTROLLED).
  bool intact = false;
  bool controlled = false;
};

// One point of a formation's route.
struct RoutePoint {
  Vector3 position;
  // When the point is to be reached (0.0: no time set).
  SimTime arrival = 0.0;
  // 7: the home base.
  std::int32_t type = 0;
};

class AutopilotNavigation {
 public:
  virtual ~AutopilotNavigation() = default;
  // The number of route points of the aircraft's formation; 0 when it flies in none.
  virtual std::int32_t routePointCount(const CEntity& aircraft) = 0;
  // Route point index (0 .. count - 1); false for any other index.
  virtual bool routePoint(const CEntity& aircraft, std::int32_t index, RoutePoint& point) = 0;
  virtual std::int32_t waypointIndex(const CEntity& aircraft) = 0;
  // Sets the brain's index and the cockpit's steerpoint.
  virtual void setWaypointIndex(CEntity& aircraft, std::int32_t index) = 0;
  // The radio controller's call for the aircraft named by its packed key, which may be
  // gone by the time the call is made.
  virtual void sayPassWaypoint(std::uint32_t aircraftKey, std::int32_t index) = 0;
  // The leader of the aircraft's formation; false when it flies in none.
  virtual bool formationLeader(const CEntity&, FormationLeader&) { return false; }
  // The controller's airborne and landed calls for the aircraft named by its packed key.
  virtual void sayAirborne(std::uint32_t) {}
  virtual void sayLanded(std::uint32_t) {}
};

// The radio's passed-waypoint call, made once, a few seconds after a leg began. It names
// the aircraft by its packed key: the aircraft may be destroyed before it runs.
class FlightControllerWayptReport final : public SimEvent {
 public:
  FlightControllerWayptReport(std::int32_t index, std::uint32_t aircraftKey) : _index(index), _key(aircraftKey) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerWayptReport>(*this); }
  std::string describe() const override;
  std::int32_t index() const { return _index; }
  std::uint32_t aircraftKey() const { return _key; }

 private:
  std::int32_t _index;
  std::uint32_t _key;
};
