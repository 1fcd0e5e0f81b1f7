// The two start-up movies of the demo world, under the second drive's Resource\Avi folder
// (an unmapped drive is the world folder itself).
#include "kovdata/generator.h"
#include "moviewriters/movie_writer.h"

namespace {

bool writeStartupMovies(const kovdata::WorldContext& world) {
  const std::filesystem::path avi = world.out / "Resource" / "Avi";
  return moviewriters::writeMovie(avi / "morsk.avi", moviewriters::seaMovie()) &&
         moviewriters::writeMovie(avi / "intro.avi", moviewriters::titleMovie());
}

}  // namespace

KOVDATA_GENERATOR("movies", 10, writeStartupMovies);
