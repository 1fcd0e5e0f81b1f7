// AVI movies as the movie player reads them (the start-up movies), from memory: every
// picture and the sound track are decoded, and the movie is rewound once.
#include "platform/movie.h"
#include "fuzz_target.h"
#include "moviewriters/movie_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto movie = kov::platform::MovieFile::openMemory(std::vector<std::uint8_t>(data, data + size),
                                                    kov::platform::MovieOptions{true});
  if (!movie) return 0;
  (void)movie->setOutput(40, 30, kov::platform::PixelFormat::RGB555);
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n < 16 && movie->nextFrame() == kov::platform::MovieStep::Frame; ++n) (void)movie->takeSound();
    if (!movie->rewind()) break;
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("colours_tone.avi", moviewriters::encodeMovie(moviewriters::colourCycleMovie(32, 24, 4)));
  moviewriters::MovieRecipe mono = moviewriters::colourCycleMovie(16, 16, 2);
  mono.channels = 1;
  mono.sampleRate = 11025;
  seeds.add("mono.avi", moviewriters::encodeMovie(mono));
  seeds.add("silent.avi", moviewriters::encodeMovie(moviewriters::colourCycleMovie(48, 32, 3, 0.0)));
}
