// prefs.dat as the game settings load it at start-up: any file leaves every preference in
// its range, and what loads saves back to a file of the full size.
#include <cmath>
#include <cstdlib>

#include "fuzz_target.h"
#include "kernel/settings.h"
#include "menu/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("prefs.dat", data, size);
  CGameSettings settings;
  settings.load(path);
  for (float v : {settings.engineVolume, settings.effectsVolume, settings.speechVolume, settings.musicVolume,
                  settings.terrainDetail, settings.detailLevel1, settings.detailLevel2})
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) std::abort();
  if (settings.simOption20 > 2 || settings.soundMuted > 1 || !(settings.scoreFactor >= 0.0f)) std::abort();
  for (const KeyAssignment& k : settings.keyTable)
    if (k.pressCode < 0 || k.pressCode > 255 || k.joystickButton < -1) std::abort();
  if (settings.prefsBytes().size() != CGameSettings::kPrefsFileSize) std::abort();
  SimPreferences::instance().reset();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  CGameSettings defaults;
  seeds.add("defaults.dat", defaults.prefsBytes());
  CGameSettings changed;
  changed.soundMuted = 1;
  changed.simOption20 = 2;
  changed.keyTable[5].joystickButton = 4;
  seeds.add("changed.dat", changed.prefsBytes());
  seeds.add("cut.dat", changed.prefsBytes().substr(0, 300));
  seeds.add("magic.dat", std::string_view("prefs"));
}
