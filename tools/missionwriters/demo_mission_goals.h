// The goals of the demo missions that have no targets to destroy: the training flights and
// the escorts. Each goal is a beacon, an invisible target of the player's side that the
// mission's own trigger script destroys once the goal is met (the player reached the last
// point of the course, landed, or kept the escorted aircraft alive long enough): its loss
// leaves no target standing, so the mission is passed in flight like a strike whose targets
// all burn.
#pragma once

#include "missionwriters/sample_mission.h"

namespace missionwriters {

// The object type of the goal beacons in the demo database.
inline constexpr std::int32_t kGoalBeaconObject = 40;
// How close the player must come to a course point, and to the touchdown point of a landing.
inline constexpr std::int32_t kCoursePointReach = 1500;
inline constexpr std::int32_t kTouchdownReach = 400;
// How close to the SAM site the evasion flight must come: well inside its 8 km engagement.
inline constexpr std::int32_t kSamReach = 6000;
// How long an escorted aircraft must live, in seconds.
inline constexpr std::int32_t kEscortSeconds = 300;

// Adds the goal beacon's type to the database (every demo mission shares it) and, for the
// missions that need one, the goal's beacons, their trigger scripts and scenario events.
void addMissionGoals(int number, SampleMission& mission);

}  // namespace missionwriters
