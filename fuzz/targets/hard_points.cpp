// A hard-point layout file Bmp\Arm\Jets\<type>.trx: any text gives finite, non-negative
// weights and stations only among the nine.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "armwriters/arm_writers.h"
#include "fuzz_target.h"
#include "menu/arming_screen.h"

// The text is parsed in memory and the resulting layout checked, so broken text must still give
// usable values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const HardPointLayout l = HardPointLayout::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!std::isfinite(l.baseWeight) || !std::isfinite(l.weightLimit) || l.baseWeight < 0.0f || l.weightLimit < 0.0f)
    std::abort();
  // A station that is not present must keep zero coordinates, so a rejected entry may not leave
  // its position behind.
  for (const auto& s : l.stations)
    if (!s.present && (s.x != 0 || s.y != 0)) std::abort();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("f16.trx", armwriters::hardPointText(armwriters::HardPointLayoutText{18000.0f, 42300.0f, {{1, 20, 150}, {5, 220, 170}, {9, 420, 150}}}));
  for (const armwriters::ArmableAircraft& a : armwriters::armableAircraft({}))
    seeds.add(std::string(a.file) + ".trx", armwriters::hardPointText(a.layout));
  // Stations 0 and 10 lie just outside one to nine, and the last entry breaks off after its second
  // number.
  seeds.add("bad.trx", std::string_view("100 200 3\n0 1 1\n10 2 2\n4 5"));
}
