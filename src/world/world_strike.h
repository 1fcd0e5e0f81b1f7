// The world's answer to the bombing loops: the impact point of a store an aircraft
// released now (a free fall from its motion's position and velocity onto the terrain) and
// the release through the aircraft's weapon handler, aimed at the point the loop names.
#pragma once

#include "autopilot/strike_services.h"

class WorldStrikeServices final : public StrikeServices {
 public:
  bool impactPoint(CEntity& aircraft, SimTime now, Vector3& impact) override;
  bool fireWhenReady(CEntity& aircraft, SimTime now, const Vector3& aim) override;
};
