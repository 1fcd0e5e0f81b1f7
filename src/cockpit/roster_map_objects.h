// The cockpit display record's map objects: the SAM sites (object class 8) of the mission
// roster's briefing-map snapshot, taken when the cockpit starts.
#pragma once

#include <cstddef>

struct CockpitDisplayData;
struct MapObject;

// Copies the snapshot's objects of class 8 (at most the record's 16, in snapshot order): x
// and y in whole metres, the threat range, the valid flag and the side.
void copyRosterMapObjects(const MapObject* objects, std::size_t count, CockpitDisplayData& record);
