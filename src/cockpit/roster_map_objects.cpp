/*
 * Converts the roster's map objects to the display record's integer form and passes them on with
 * their classes in a parallel array; no class is filtered out here.
 */
#include "cockpit/roster_map_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "mission/mission_roster.h"

namespace {

// A position or range of the roster as a display word: whole metres, 0 when not finite.
std::int32_t displayWord(float v) {
  // The clamp keeps the cast within 32 bits; the fraction is cut off, so 1234.9 becomes 1234.
  return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
}

}  // namespace

void copyRosterMapObjects(const MapObject* objects, std::size_t count, CockpitDisplayData& record) {
  // A null array counts as empty, and the record is still called, with a count of 0.
  const std::size_t n = objects ? std::min(count, MissionRoster::kMapObjects) : 0;
  std::vector<MapObjectDisplay> shown(n);
  std::vector<std::int32_t> kinds(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MapObject& m = objects[i];
    shown[i] = {displayWord(m.x), displayWord(m.y), displayWord(m.threatRange), m.valid ? 1 : 0, m.side};
    kinds[i] = static_cast<std::int32_t>(m.objectClass);
  }
  record.copyMapObjects(shown.data(), kinds.data(), static_cast<std::int32_t>(n));
}
