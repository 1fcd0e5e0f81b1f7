// The demo world's missions as mission files: number 1 a free flight from Alder's runway,
// number 2 a landing from a long final to it, 311 the first training flight (take-off and
// circuit), 321 the first combat training flight (gunnery on trucks). All share one object
// database.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "missionwriters/sample_mission.h"

namespace missionwriters {

// The file names the mission list gives the demo missions, and their object database.
inline constexpr const char* kDemoDatabase = "KOVDEMO.ODB";
// The first mission of the basic training course: take-off and circuit at Alder.
inline constexpr int kTakeOffAndCircuit = 311;
// The first mission of the combat training course: gunnery on three parked trucks.
inline constexpr int kGunnery = 321;
// The custom missions' team game: four flights "Player1" to "Player4" that the custom-mission
// record fills, and the ground targets of the bombers.
inline constexpr int kTeamGame = 666;
// Every mission number the demo world ships, in list order.
std::vector<int> demoMissionNumbers();
// The mission file of a demo mission number; empty for a number the world does not ship.
std::string demoMissionFile(int number);
// The mission and its object database; nothing for a number the world does not ship.
std::optional<SampleMission> demoMission(int number);
// A point on the ground along Alder's runway from its reference point and across it (to the
// right of its heading): x, y, z.
std::array<float, 3> alderRunwayPoint(float along, float across);
// A crowded mission on the demo database for measuring the simulation: the player on
// Alder's runway, `aircraft` brain-flown fighters over the field and `sites` defended SAM and
// AAA sites round it.
SampleMission crowdedDemoMission(int aircraft, int sites);

}  // namespace missionwriters
