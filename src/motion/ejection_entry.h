// The eject key of the player's cockpit: the cockpit hands each press to the ejection,
// which lives in the entity framework above it (UpLink<EjectionEntry>, installed by the
// world layer). While none is installed a press does nothing.
#pragma once

#include "kernel/sim_time.h"

class CEntity;

class EjectionEntry {
 public:
  virtual ~EjectionEntry() = default;
  // One press of the eject key in the aircraft at the time.
  virtual void onEjectKey(CEntity* aircraft, const SimTime& now) = 0;
};

// One press of the eject key in the cockpit's aircraft at now (the current simulation
// time); the third quick press ejects.
void pressEjectKey(CEntity* aircraft, const SimTime& now);
