// The force-feedback project file kovorce.ifr, read as the input manager reads it for a
// force-feedback stick, and every effect name asked for.
#include "fuzz_target.h"
#include "inputwriters/input_writers.h"
#include "shell/force_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("kovorce.ifr", data, size);
  std::string error;
  if (auto project = ForceProject::load(path, &error)) {
    std::size_t total = 0;
    for (const char* name : {"Attack", "Injured", "Burner", "Spin"}) total += project->effects(name).size();
    (void)total;
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("kovorce.ifr", inputwriters::demoForceProject());
  kov::platform::ForceEffectParams burner;
  burner.kind = kov::platform::ForceKind::kCustom;
  burner.durationUs = 450000;
  burner.samples = {0, 3800, -4600, 300, 0};
  seeds.add("custom.ifr", inputwriters::forceProject({{"Burner", burner}}));
}
