// Copies the committed text sources and lays out the world's folder skeleton.
#include <system_error>

#include "kovdata/generator.h"

namespace {

bool copyContent(const kovdata::WorldContext& world) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(world.content, ec)) return false;
  // content/sources/ holds text sources that other generators turn into world files.
  for (const auto& entry : fs::directory_iterator(world.content, ec)) {
    if (entry.path().filename() == "sources") continue;
    fs::copy(entry.path(), world.out / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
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
