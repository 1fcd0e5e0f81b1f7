// A generated mission with every record kind, for benchmarks and fuzz seeds: a number of
// entities (each with a motion and a trigger script and its own armament) on a few object
// types, with brains, weapons, formations, paths, events and debriefing texts.
#pragma once

#include "missionwriters/mission_writer.h"

namespace missionwriters {

struct SampleMission {
  MissionFile mission;
  ObjectDatabase database;
};

SampleMission sampleMission(int entities, std::int32_t version = 9);

}  // namespace missionwriters
