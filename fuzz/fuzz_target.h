// What every fuzz target shares: the libFuzzer entry point it defines, the seed inputs it
// writes with our own writers, and a scratch folder for the readers that read a file.
//
// A target is one file in fuzz/targets/ that defines
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
//   void fuzzSeeds(FuzzSeeds& seeds);
// The same file builds into a libFuzzer program (make fuzz, clang) and into a replay
// program that runs the seeds and the saved reproducers once (make test, any compiler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The seed inputs of a target, each with a short name (the file name in the corpus).
class FuzzSeeds {
 public:
  void add(std::string name, std::vector<std::uint8_t> bytes) { _seeds.emplace_back(std::move(name), std::move(bytes)); }
  void add(std::string name, std::string_view text) { add(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())); }
  // A seed whose first byte is a flag the target reads before the file's bytes.
  void add(std::string name, std::uint8_t flag, std::string_view text) {
    add(std::move(name), flag, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  void add(std::string name, std::uint8_t flag, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), flag);
    add(std::move(name), std::move(bytes));
  }
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& all() const { return _seeds; }

 private:
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> _seeds;
};

void fuzzSeeds(FuzzSeeds& seeds);

namespace fuzz {

// A folder of this process, made on first use (in memory where /dev/shm exists, since
// every input is written there) and removed when the process ends.
const std::filesystem::path& scratchFolder();

// Writes the input as the file `name` in the scratch folder and returns its native path.
std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// A committed text source of the demo world (content/), for seeds of the text formats, and
// its path.
std::string contentFile(const std::string& relativePath);
std::filesystem::path contentPath(const std::string& relativePath);

// The input as text (for readers of text files given a string by the program).
inline std::string asText(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
