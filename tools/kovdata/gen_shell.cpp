// The shell's files of the demo world under the menu data root: the menu background, the
// message-box background and button pictures, and the two interface click sounds (the text
// tables are content).
#include "kovdata/generator.h"
#include "shellwriters/shell_writers.h"

namespace {

bool writeShellFiles(const kovdata::WorldContext& world) {
  namespace fs = std::filesystem;
  const fs::path menu = world.out / "Menu";
  std::error_code ec;
  fs::create_directories(menu / "Bmp" / "Misc", ec);
  fs::create_directories(menu / "Wav", ec);
  if (ec) return false;
  for (const shellwriters::ButtonSet& set : shellwriters::messageBoxButtonSets()) {
    for (int state = 0; state < 4; ++state) {
      const std::string name = std::string(set.base) + "_" + std::to_string(state) + ".bmp";
      if (!kov::platform::writeBmp((menu / "Bmp" / "Misc" / name).string(), shellwriters::messageBoxButton(set.label, state)))
        return false;
    }
  }
  return kov::platform::writeBmp((menu / "Bmp" / "Back0.bmp").string(), shellwriters::menuBackground(640, 480)) &&
         kov::platform::writeBmp((menu / "Bmp" / "Misc" / "Mbgback.bmp").string(),
                                 shellwriters::messageBoxBackground(360, 170)) &&
         shellwriters::writeWav((menu / "Wav" / "ButtonIn.wav").string(), shellwriters::clickSound(1800.0, 40)) &&
         shellwriters::writeWav((menu / "Wav" / "ButtonOut.wav").string(), shellwriters::clickSound(1200.0, 40));
}

}  // namespace

KOVDATA_GENERATOR("shell", 10, writeShellFiles);
