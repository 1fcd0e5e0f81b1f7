// The reference database of the demo world under brix.ini [MENU] ReferencePath
// ("Reference"): refers.ref, each entry's description and picture, and a short movie of
// each entry from the movie writer.
#include <cmath>

#include "kovdata/generator.h"
#include "menuwriters/reference_writers.h"
#include "moviewriters/movie_writer.h"

namespace {

// A two-second movie: the entry's colour band sweeping across a sky over the ground.
moviewriters::MovieRecipe entryMovie(int seed) {
  moviewriters::MovieRecipe m;
  m.width = 160;
  m.height = 120;
  m.framesPerSecond = 10;
  m.frames = 20;
  m.toneHz = 0.0;
  m.picture = [seed, w = m.width, h = m.height](int frame, std::vector<std::uint8_t>& rgb) {
    const int band = (frame * 8 + seed * 13) % w;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
        const bool ground = y > h * 2 / 3;
        const bool lit = std::abs(x - band) < 12 && !ground;
        p[0] = static_cast<std::uint8_t>(lit ? 220 : ground ? 50 : 30);
        p[1] = static_cast<std::uint8_t>(lit ? 220 : ground ? 70 : 50);
        p[2] = static_cast<std::uint8_t>(lit ? 200 : ground ? 40 : 90);
      }
  };
  return m;
}

bool writeReference(const kovdata::WorldContext& world) {
  const std::filesystem::path root = world.out / "Reference";
  if (!menuwriters::writeReferenceFiles(root)) return false;
  int seed = 0;
  for (const ReferenceEntry& e : menuwriters::demoReferenceEntries())
    if (!moviewriters::writeMovie(root / e.name / (e.name + "_0.avi"), entryMovie(seed++))) return false;
  return true;
}

}  // namespace

KOVDATA_GENERATOR("reference", 12, writeReference);
