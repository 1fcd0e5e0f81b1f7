/*
 * Gives the fuzz targets their files: inputs are written into a scratch folder owned by one static
 * object, seed texts are read from the content folder, and a failure of either ends the program.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "fuzz_target.h"
#include "platform/file_io.h"

namespace fuzz {

namespace {

struct Scratch {
  Scratch() {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    // A missing folder or a failed query both give false here, so the system's temporary folder is
    // used.
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    // The process id separates fuzz programs running side by side.
    path = base / ("kov_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path, ec);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& scratchFolder() {
  static Scratch scratch;
  return scratch.path;
}

std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = scratchFolder() / name;
  // Aborting keeps a target from reading an earlier input left under the same name.
  if (!kov::platform::writeFileBytes(path, data, size)) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  return path.string();
}

std::filesystem::path contentPath(const std::string& relativePath) {
  return std::filesystem::path(KOV_FUZZ_CONTENT_DIR) / relativePath;
}

std::string contentFile(const std::string& relativePath) {
  const auto text = kov::platform::readFileText(contentPath(relativePath));
  if (!text) {
    std::fprintf(stderr, "fuzz: no content file %s\n", relativePath.c_str());
    std::abort();
  }
  return *text;
}

}  // namespace fuzz
