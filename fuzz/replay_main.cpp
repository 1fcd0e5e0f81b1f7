// The replay program of a target: runs every seed and every file under the folders given
// once through the target, so a fault a campaign found stays fixed (make test). With
// --write-seeds DIR it writes the seeds as files instead (the corpus of make fuzz).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fuzz_target.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runOne(const std::vector<std::uint8_t>& bytes) {
  // A copy of exactly the input's size, so reading past it is caught.
  std::vector<std::uint8_t> copy(bytes);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  FuzzSeeds seeds;
  fuzzSeeds(seeds);
  if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) {
    for (const auto& [name, bytes] : seeds.all()) {
      if (!kov::platform::writeFileBytes(std::filesystem::path(argv[2]) / name, bytes, kov::platform::MakeFolders::Yes)) {
        std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
        return 1;
      }
    }
    std::printf("%zu seeds written to %s\n", seeds.all().size(), argv[2]);
    return 0;
  }
  if (seeds.all().empty()) {
    std::fprintf(stderr, "the target has no seeds\n");
    return 1;
  }
  std::size_t replayed = 0;
  for (const auto& seed : seeds.all()) {
    runOne(seed.second);
    ++replayed;
  }
  std::size_t reproducers = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec))
        if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") files.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(argv[i], ec)) {
      files.emplace_back(argv[i]);
    }
    for (const auto& file : files) {
      const auto bytes = kov::platform::readFileBytes(file);
      if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      std::printf("replaying %s\n", file.c_str());
      std::fflush(stdout);
      runOne(*bytes);
      ++reproducers;
    }
  }
  std::printf("%zu seeds and %zu reproducers replayed cleanly\n", replayed, reproducers);
  return 0;
}
