/*
 * Passes eject key presses to the installed EjectionEntry, if any.
 */
#include "motion/ejection_entry.h"

#include "kernel/uplink.h"

void pressEjectKey(CEntity* aircraft, const SimTime& now) {
  if (EjectionEntry* entry = UpLink<EjectionEntry>::get()) entry->onEjectKey(aircraft, now);
}
