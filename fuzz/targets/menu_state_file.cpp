// The menu state files "Dat\<state>.trx": a state is read whole or refused, and what is
// read keeps to the records' limits.
#include <cstdlib>

#include "fuzz_target.h"
#include "menu/menu_state_file.h"
#include "menuwriters/menu_writers.h"

// Stores the input as a file, because the reader takes a path, and aborts when an accepted record
// has a screen name, a palette list or a palette's button list above its limit. A refused file
// ends the run normally. The seeds write one demo state in two layouts and add a hand-written
// text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("Main.trx", data, size);
  MenuStateRecord state;
  // The record is looked at only after a successful read, so nothing is asked of what a refusal
  // leaves in it.
  if (readMenuStateFile(path, &state)) {
    if (state.screen.size() > MenuStateLimits::kMaxNameLength || state.palettes.size() > MenuStateLimits::kMaxPalettes)
      std::abort();
    for (const MenuPaletteRecord& p : state.palettes)
      if (p.buttons.size() > static_cast<std::size_t>(MenuStateLimits::kMaxButtons)) std::abort();
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  const auto states = menuwriters::demoMenuStates();
  seeds.add("main.trx", menuwriters::menuStateText(states.front().second));
  seeds.add("one-line.trx", menuwriters::menuStateText(states.front().second, true));
  seeds.add("groups.trx", std::string_view("S T 0 0 640 480 2 top T 0 0 1 a 1 2 3 4 CheckGroup 2 left L 0 35 1 "
                                           "b 1 2 3 4 RADIO\r\n"));
}
