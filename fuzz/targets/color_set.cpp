// The time-of-day colour sets "DefColorSet.tcs" as the terrain renderer reads them, and the
// sky colours and sunlight computed from them through a day.
#include "fuzz_target.h"
#include "terrain/render/color_set.h"
#include "terrainwriters/color_set_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("DefColorSet.tcs", data, size);
  ColorSet set;
  set.Load(path);
  for (std::uint32_t hour = 0; hour <= 24; hour += 3) {
    const std::uint32_t ms = hour * 3600u * 1000u;
    const ColorSetOutput out = set.Compute(ms, static_cast<int>(hour * 40) - 400);
    computeSunLight(ms, packColourWord(out.horizon), static_cast<float>(out.hazeAmount) / 255.0f, 1);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("demo.tcs", terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets(), "demo day"));
  terrainwriters::ColorSetRecord one;
  one.hour = 23;
  one.minute = 59;
  seeds.add("one_record.tcs", terrainwriters::encodeColorSetFile({one}));
}
