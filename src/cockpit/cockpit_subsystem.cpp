/*
 * Checks that states stay in range and lets a pending change be taken once.
 */
#include "cockpit/cockpit_subsystem.h"

#include "platform/kov_assert.h"

void CockpitSubsystem::setState(std::int32_t state) {
  KOV_ASSERT(state >= kReset && state <= kChanged);
  _state = state;
}

bool CockpitSubsystem::takeChange() {
  if (_state != kChanged) return false;
  _state = kPublished;
  return true;
}
