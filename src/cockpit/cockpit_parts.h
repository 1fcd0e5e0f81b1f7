// The avionics the cockpit is composed of, each on the cockpit subsystem base: the stores
// management, navigation, failure flags, the ground radar, the indicator lights, the
// special indicators (gear legs and flaps), the engine gauges, the threat list and the
// off-view contacts. Each publishes its part of the cockpit display record in its update.
// Navigation and the off-view contacts stand here; the others have files of their own.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_failures.h"
#include "cockpit/cockpit_gauges.h"
#include "cockpit/cockpit_subsystem.h"
#include "cockpit/contact_list.h"
#include "kernel/math_types.h"

class CEntity;

// Navigation along the own route; publishes only after a change.
class NavigationSubsystem final : public CockpitSubsystem {
 public:
  std::int32_t update() override { return takeChange() ? 1 : 0; }
  // The steerpoint capture step of the slow update.
  void checkCapture(const Vector3& position) { _lastCheck = position; }

 private:
  Vector3 _lastCheck;
};

// The contacts outside the view, drawn at the screen edge; publishes after a change.
class OffViewContacts final : public CockpitSubsystem {
 public:
  std::int32_t update() override;
};
