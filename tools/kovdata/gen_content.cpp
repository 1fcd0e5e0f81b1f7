// Copies the committed text sources and lays out the world's folder skeleton. The player's
// own settings files are copied only while they are missing (or with --force).
#include <optional>
#include <string>
#include <system_error>

#include "kovdata/generator.h"
#include "platform/file_io.h"

namespace {

bool copyContent(const kovdata::WorldContext& world) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(world.content, ec)) return false;
  for (auto it = fs::recursive_directory_iterator(world.content, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(world.content);
    // content/sources/ holds text sources that other generators turn into world files.
    if (*relative.begin() == "sources") {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const fs::path target = world.out / relative;
    if (it->is_directory()) {
      fs::create_directories(target, ec);
    } else if (it->is_regular_file() && !kovdata::keepPlayerFile(world, target)) {
      // Replaced whole, as every file of the world is: a program starting meanwhile reads
      // the old settings or the new ones.
      const std::optional<std::string> bytes = kov::platform::readFileText(it->path());
      if (!bytes || !kov::platform::writeFileBytes(target, *bytes)) return false;
    }
    if (ec) return false;
  }
  if (ec) return false;
  // Folders the program expects even while they are still empty.
  for (const char* folder : {"Resource/Terrain", "Resource/Avi", "Menu/Txt", "Menu/Bmp", "Menu/Wav", "Menu/Joy",
                             "Briefing", "Objects3D", "Missions", "Pilots"}) {
    fs::create_directories(world.out / folder, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace

KOVDATA_GENERATOR("content", 0, copyContent);
