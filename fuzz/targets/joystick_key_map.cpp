// Joystick key maps (Menu\Joy\*.JOY), read from their folder as the input manager reads
// them when a stick is set up, against product names the map may or may not match.
#include <filesystem>

#include "fuzz_target.h"
#include "inputwriters/input_writers.h"
#include "menu/key_table.h"
#include "shell/joystick_key_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool folderMade = std::filesystem::create_directories(fuzz::scratchFolder() / "Joy");
  (void)folderMade;
  const std::string path = fuzz::writeInput("Joy/STICK.JOY", data, size);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (const char* product : {"Logitech Extreme 3D Pro", ""}) {
    KeyTable table = builtInKeyTable();
    loadJoystickKeyMapFrom(folder, product, &table);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  for (const auto& [name, text] : inputwriters::demoJoystickKeyMaps()) seeds.add(name, text);
  seeds.add("last-line.JOY", std::string_view("Extreme 3D\n70\n117\n0\n118\n-1\n59"));
}
