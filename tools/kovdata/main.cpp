// kovdata [--content DIR] [--force] OUTDIR: writes the complete demo world (configuration,
// text tables, terrain, textures, sounds) from content/ and from generators, or brings an
// existing one up to date (see world_builder.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "kovdata/generator.h"
#include "kovdata/world_builder.h"
#include "platform/ini.h"
#include "platform/notice.h"

namespace kovdata {

// The list is built on the first call, so code running during static initialisation can append to
// it whatever the order of the translation units. The caller gets the one shared list by
// reference, not a copy.
std::vector<Generator>& generators() {
  static std::vector<Generator> list;
  return list;
}

}  // namespace kovdata

namespace {

constexpr const char* kUsage = "usage: kovdata [--content DIR] [--force] OUTDIR\n";

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  // The separator is chosen before n is appended: "a" and "b" give "a, b", and an empty list gives
  // an empty string.
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  kovdata::BuildOptions options;
  options.content = KOVDATA_CONTENT_DIR;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::printf("%s"
                  "  --content DIR  the text sources of the world (default: the source tree's content/)\n"
                  "  --force        rewrite the player's own settings (brix.ini, KOV.ibx, stream.ini) too\n"
                  "                 and run every generator again\n",
                  kUsage);
      return 0;
    } else if (arg == "--content" && i + 1 < argc) {
      // Given as the last argument, --content has no value to take, matches no later branch
      // because of its dash and ends as a usage error.
      options.content = argv[++i];
    } else if (arg.rfind("--content=", 0) == 0) {
      options.content = arg.substr(std::strlen("--content="));
    } else if (arg == "--force") {
      options.force = true;
    } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
      out = arg;
    } else {
      std::fprintf(stderr, "kovdata: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  options.out = out;
  // Every generator lives in this program: when it changes, every stamp does.
  options.programStamp = kovdata::fileStamp("/proc/self/exe");
  // An executable that cannot be read gives an empty stamp; argv[0] stands in, so the stamps then
  // follow the name the program was started by.
  if (options.programStamp.empty()) options.programStamp = argv[0];

  kovdata::BuildReport report;
  // buildWorld sorts its own copy, so the registered list keeps its order. The count is right for
  // a fresh world, where no stamp exists yet and each generator runs.
  const std::size_t count = kovdata::generators().size();
  if (!kovdata::buildWorld(options, kovdata::generators(), &report)) {
    std::fprintf(stderr, "kovdata: %s\n", report.error.c_str());
    return 1;
  }
  // The build itself has succeeded by now; exit code 1 reports settings files that do not read as
  // settings, and the summary below is skipped.
  if (!report.damaged.empty()) {
    kov::platform::setProgramName("kovdata");
    for (const std::string& file : report.damaged)
      kov::platform::reportDamagedSettingsFile((std::filesystem::path(out) / file).string(), {},
                                               "run kovdata --force to write a new one");
    return 1;
  }
  if (!report.kept.empty())
    std::printf("kovdata: kept the player's %s (--force rewrites them)\n", joined(report.kept).c_str());
  if (report.fresh) std::printf("kovdata: wrote the demo world to %s (%zu generators)\n", out.c_str(), count);
  else if (report.ran.empty()) std::printf("kovdata: the demo world in %s is up to date\n", out.c_str());
  else std::printf("kovdata: brought the demo world in %s up to date (ran %s)\n", out.c_str(), joined(report.ran).c_str());
  return 0;
}
