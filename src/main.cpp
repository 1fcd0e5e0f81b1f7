// kovjets: the flight simulator's program entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/trace.h"

namespace {

struct Options {
  std::string root;
  bool headless = false;
  long frames = -1;
  std::string capture;
};

void usage() {
  std::fprintf(stderr, "usage: kovjets [--root DIR] [--headless] [--frames N] [--capture FILE] [network switches]\n");
}

// Parses our own -- options; everything else is left for the program's command-line forms.
bool parseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) continue;
    auto needValue = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string value;
    if (arg == "--root") {
      if (!needValue(&options->root)) return false;
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--frames") {
      if (!needValue(&value)) return false;
      char* end = nullptr;
      options->frames = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || options->frames < 0) return false;
    } else if (arg == "--capture") {
      if (!needValue(&options->capture)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, &options)) {
    usage();
    return 2;
  }
  namespace plat = kov::platform;
  const std::filesystem::path root = options.root.empty() ? plat::executableFolder() : options.root;
  plat::PathService::instance().setRoot(root);

  const std::string brixIni = plat::resolvePath("brix.ini");
  const std::string kovIbx = plat::resolvePath("KOV.ibx");
  if (!std::filesystem::exists(brixIni) || !std::filesystem::exists(kovIbx)) {
    std::fprintf(stderr, "kovjets: no brix.ini or KOV.ibx in %s (run kovdata first)\n", root.string().c_str());
    return 1;
  }
  const std::string resourceRoot = plat::profileString("Resource", "Resource", "", brixIni, 259);
  const std::string menuRoot = plat::profileString("MENU", "DataPath", "", brixIni, 259);
  const int configured = plat::profileInt("Config", "Done", 0, kovIbx);
  plat::traceFormat("kovjets: root %s, resource root '%s', menu root '%s', configured %d", root.string().c_str(),
                    resourceRoot.c_str(), menuRoot.c_str(), configured);
  return 0;
}
