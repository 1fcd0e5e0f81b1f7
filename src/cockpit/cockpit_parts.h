// The avionics the cockpit is composed of, each on the cockpit subsystem base, gathered for
// the cockpit that embeds them: the stores management, navigation, failure flags, the
// ground radar, the indicator lights, the special indicators (gear legs and flaps), the
// engine gauges, the threat list and the off-view contacts. Each publishes its part of the
// cockpit display record in its update.
#pragma once

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_failures.h"
#include "cockpit/cockpit_gauges.h"
#include "cockpit/cockpit_subsystem.h"
#include "cockpit/contact_list.h"
#include "cockpit/navigation.h"
#include "cockpit/off_view.h"
