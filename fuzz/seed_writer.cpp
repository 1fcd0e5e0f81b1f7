// The libFuzzer program's seed writer: KOV_FUZZ_WRITE_SEEDS=DIR makes the program write its
// seeds into DIR and exit before any fuzzing (make fuzz builds the corpus so).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz_target.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("KOV_FUZZ_WRITE_SEEDS");
  if (!folder || !*folder) return 0;
  FuzzSeeds seeds;
  fuzzSeeds(seeds);
  for (const auto& [name, bytes] : seeds.all()) {
    if (!kov::platform::writeFileBytes(std::filesystem::path(folder) / name, bytes, kov::platform::MakeFolders::Yes)) {
      std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
      std::exit(1);
    }
  }
  std::printf("%zu seeds written to %s\n", seeds.all().size(), folder);
  std::exit(0);
}
