// The mission list files "Dat\<screen>.trx": a list is read whole or refused, and what is
// read keeps to the records' limits.
#include <cstdlib>
#include <string_view>

#include "fuzz_target.h"
#include "menu/mission_list_format.h"
#include "menuwriters/mission_list_writers.h"

// Parses the input straight from memory and aborts if an accepted list has too many entries or a
// record with an overlong name, a negative size, a left position out of range or a forbidden path
// pattern in a name. A refused list ends the run normally. The seeds cover one, two and no
// records.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records = parseMissionList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!records) return 0;
  using L = MissionListLimits;
  if (records->size() > static_cast<std::size_t>(L::kMaxEntries)) std::abort();
  for (const MissionListRecord& r : *records) {
    // The left position may be negative, down to minus the limit, while width and height may not
    // fall below zero.
    if (r.button.size() > L::kMaxButtonName || r.titleName.size() > L::kMaxTextName ||
        r.descriptionName.size() > L::kMaxTextName || r.width < 0 || r.height < 0 || r.left > L::kMaxCoordinate ||
        r.left < -L::kMaxCoordinate)
      std::abort();
    if (r.titleName.find("..") != std::string::npos || r.descriptionName.find('\\') != std::string::npos) std::abort();
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  MissionListRecord r;
  r.missionId = 311;
  r.prerequisite = 1;
  r.launch = 1;
  r.maxPlayers = 8;
  r.button = "Mission_1";
  r.width = 200;
  r.height = 40;
  r.titleRect = {0, 0, 200, 12};
  r.titleName = "T311";
  // The two areas share the button's height of 40: the title takes 0 to 12 and the description 12
  // to 40.
  r.descriptionRect = {0, 12, 200, 40};
  r.descriptionName = "D311";
  seeds.add("one.trx", menuwriters::missionListText({r}));
  MissionListRecord s = r;
  s.missionId = -1;
  s.top = 50;
  seeds.add("two.trx", menuwriters::missionListText({r, s}));
  seeds.add("empty.trx", menuwriters::missionListText({}));
}
