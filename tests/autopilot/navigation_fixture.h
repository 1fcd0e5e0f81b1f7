// The mission side the navigation loops ask, recorded: routes per aircraft entity, the
// brains' waypoint indices, and the radio's passed-waypoint calls in order.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "autopilot/navigation_links.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace autopilot_test {

// The maps are keyed by entity address and own no entity, so an entry is of use only while its
// entity lives. The history vectors grow with each call and are not split by aircraft; assigning a
// fresh object clears everything between runs.
class RecordingNavigation final : public AutopilotNavigation {
 public:
  std::int32_t routePointCount(const CEntity& aircraft) override {
    auto it = routes.find(&aircraft);
    return it == routes.end() ? 0 : static_cast<std::int32_t>(it->second.size());
  }
  // With three points, indices 0 to 2 succeed; -1, 3 or an unknown aircraft give false and leave
  // point untouched.
  bool routePoint(const CEntity& aircraft, std::int32_t index, RoutePoint& point) override {
    auto it = routes.find(&aircraft);
    if (it == routes.end() || index < 0 || index >= static_cast<std::int32_t>(it->second.size())) return false;
    point = it->second[static_cast<std::size_t>(index)];
    return true;
  }
  // An aircraft with no entry is at waypoint 0, and using find keeps the lookup from adding one.
  std::int32_t waypointIndex(const CEntity& aircraft) override {
    auto it = indices.find(&aircraft);
    return it == indices.end() ? 0 : it->second;
  }
  // Only calls made here reach indexHistory; a test that fills indices directly sets the starting
  // waypoint without leaving a trace.
  void setWaypointIndex(CEntity& aircraft, std::int32_t index) override {
    indices[&aircraft] = index;
    indexHistory.push_back(index);
  }
  void sayPassWaypoint(std::uint32_t key, std::int32_t index) override {
    reports.emplace_back(key, index);
    passed.push_back(index);
  }
  bool formationLeader(const CEntity& aircraft, FormationLeader& leader) override {
    auto it = leaders.find(&aircraft);
    if (it == leaders.end()) return false;
    leader = it->second;
    return true;
  }
  // The key is dropped; only the simulation time of the call is kept.
  void sayAirborne(std::uint32_t) override { airborneAt.push_back(currentSimTime()); }
  void sayLanded(std::uint32_t) override { landedAt.push_back(currentSimTime()); }

  std::map<const CEntity*, std::vector<RoutePoint>> routes;
  std::map<const CEntity*, std::int32_t> indices;
  std::map<const CEntity*, FormationLeader> leaders;
  std::vector<std::int32_t> indexHistory;
  std::vector<std::pair<std::uint32_t, std::int32_t>> reports;
  std::vector<std::int32_t> passed;
  std::vector<SimTime> airborneAt;
  std::vector<SimTime> landedAt;
};

inline RoutePoint routePoint(float x, float y, float z, SimTime arrival = 0.0, std::int32_t type = 0) {
  RoutePoint p;
  p.position = Vector3(x, y, z);
  p.arrival = arrival;
  p.type = type;
  return p;
}

}  // namespace autopilot_test
