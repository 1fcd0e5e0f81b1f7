// What the demo missions add to the missions their tables build: the convoys that drive
// their roads (a motion script for each vehicle) and the free-for-all game of All Out War.
#pragma once

#include <cstdint>
#include <vector>

#include "missionwriters/mission_writer.h"

namespace missionwriters {

// The free-for-all game's mission: All Out War (menu mission 541) loads it for the
// players' aircraft.
inline constexpr int kFreeForAll = 777;

// The records of the demo database the extras name.
struct DemoRecords {
  std::int32_t fighterObject = 0;  // the object type the players' aircraft stand in for
  std::int32_t fighterBrain = 0;
  std::vector<std::int32_t> vehicleObjects;  // the object types that drive in a convoy
  float fieldX = 0.0f, fieldY = 0.0f, fieldZ = 0.0f;  // the free-for-all's field (m)
};

// The speed (m/s) and spacing (m) of a convoy on its road.
inline constexpr float kConvoySpeed = 8.0f;
inline constexpr float kConvoySpacing = 50.0f;

// Drives the convoy whose first vehicle is entity `firstVehicle` (it and the vehicles that
// follow it in the entity list) along path 1 to the road's end, each vehicle keeping its
// place in the column and the convoy's speed. A mission whose path 1 does not pass the
// column (or that has none) gets a road through the column and on past its head. The
// vehicles are set onto the road facing along it; each carries a motion script of one
// entry, a path entry of the duration its drive takes. False when there is no such convoy.
bool driveConvoy(MissionFile& mission, std::int32_t firstVehicle, const DemoRecords& records);

// The free-for-all: "Player1" to "Player8" on a ring round the field facing its middle, each
// the leader of a flight of its own (flights 1 to 6, the two flights numbered 8 for players
// 7 and 8), flown by the fighter brain until its pilot takes it.
MissionFile buildFreeForAll(const DemoRecords& records);

}  // namespace missionwriters
