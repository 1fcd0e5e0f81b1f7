// kovdata OUTDIR: writes the complete demo world (configuration, text tables, terrain,
// textures, sounds) from content/ and from generators.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "kovdata/generator.h"
#include "platform/file_io.h"

namespace kovdata {

std::vector<Generator>& generators() {
  static std::vector<Generator> list;
  return list;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  return kov::platform::writeFileBytes(path, bytes, kov::platform::MakeFolders::Yes);
}

}  // namespace kovdata

int main(int argc, char** argv) {
  std::string out;
  std::string content = KOVDATA_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--content") == 0 && i + 1 < argc) {
      content = argv[++i];
    } else if (argv[i][0] != '-' && out.empty()) {
      out = argv[i];
    } else {
      std::fprintf(stderr, "usage: kovdata [--content DIR] OUTDIR\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: kovdata [--content DIR] OUTDIR\n");
    return 2;
  }
  kovdata::WorldContext context{out, content};
  std::error_code ec;
  std::filesystem::create_directories(context.out, ec);
  if (ec) {
    std::fprintf(stderr, "kovdata: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  auto list = kovdata::generators();
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.rank != b.rank ? a.rank < b.rank : std::strcmp(a.name, b.name) < 0;
  });
  for (const auto& g : list) {
    if (!g.run(context)) {
      std::fprintf(stderr, "kovdata: generator '%s' failed\n", g.name);
      return 1;
    }
  }
  std::printf("kovdata: wrote the demo world to %s (%zu generators)\n", out.c_str(), list.size());
  return 0;
}
