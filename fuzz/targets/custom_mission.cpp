// A custom-mission record file from the MCR folder: any bytes give a record whose strings
// end within their fields and whose values are choices the creator can show.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "menu/custom_mission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCustomMission record;
  const bool complete = record.fromBytes(std::span<const std::uint8_t>(data, size));
  if (complete != (size >= CCustomMission::kSize)) std::abort();
  if (strnlen(record.name.data(), record.name.size()) >= record.name.size() ||
      strnlen(record.description.data(), record.description.size()) >= record.description.size())
    std::abort();
  for (int code = 101; code <= 129; ++code) {
    if (code >= 107 && code <= 110) continue;  // the types: below
    const std::int32_t* field = record.fieldOfCode(code);
    // Role 4, target 5 and level 4 lie one past the boxes' choices: the program writes them.
    if (field && (*field < 0 || *field > CCustomMission::choicesOfCode(code))) std::abort();
  }
  for (const CCustomMission::Entry& e : record.entries)
    if (e.type < 0 || e.type >= CCustomMission::kTypes || e.airfield < 0 || e.airfield > 2) std::abort();
  CCustomMission again;
  if (!again.fromBytes(record.toBytes()) || again.toBytes() != record.toBytes()) std::abort();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  CCustomMission record;
  const auto emptyBytes = record.toBytes();
  seeds.add("empty.mcr", std::vector<std::uint8_t>(emptyBytes.begin(), emptyBytes.end()));
  record.setName("Dusk raid");
  record.setDescription("Two flights against a bunker.");
  record.entries[0] = {2, 1, 2, 1};
  record.entries[2] = {1, 8, 0, 1};
  record.setAirfield(1);
  record.target = 1;
  record.victory = 1;
  const auto bytes = record.toBytes();
  seeds.add("raid.mcr", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  seeds.add("cut.mcr", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1000));
}
