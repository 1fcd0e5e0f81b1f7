// kovjets: the flight simulator's program entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "shell/kov_app.h"

namespace {

struct Options {
  std::string root;
  bool headless = false;
  long frames = -1;
  std::string capture;
  std::string commandLine;  // everything that is not one of our -- options
};

void usage() {
  std::fprintf(stderr, "usage: kovjets [--root DIR] [--headless] [--frames N] [--capture FILE] [network switches]\n");
}

// Parses our own -- options; everything else is left for the program's command-line forms.
bool parseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      if (!options->commandLine.empty()) options->commandLine += ' ';
      options->commandLine += arg;
      continue;
    }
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
  const std::filesystem::path root = options.root.empty() ? kov::platform::executableFolder() : options.root;
  kov::platform::PathService::instance().setRoot(root);

  const std::string brixIni = kov::platform::resolvePath("brix.ini");
  const std::string kovIbx = kov::platform::resolvePath("KOV.ibx");
  if (!std::filesystem::exists(brixIni) || !std::filesystem::exists(kovIbx)) {
    std::fprintf(stderr, "kovjets: no brix.ini or KOV.ibx in %s (run kovdata first)\n", root.string().c_str());
    return 1;
  }
  // The display: a window when a display server is there and not told otherwise, else the
  // memory display.
  std::unique_ptr<kov::platform::Display> display;
  if (!options.headless) display = kov::platform::createSdlDisplay();
  if (!display) display = std::make_unique<kov::platform::HeadlessDisplay>();
  kov::platform::setActiveDisplay(display.get());

  int code = 0;
  {
    StartupOptions startup;
    startup.commandLine = options.commandLine;
    startup.frameLimit = options.frames;
    CKOVApp app(std::move(startup));
    if (!app.InitInstance()) {
      app.ExitInstance();
      kov::platform::setActiveDisplay(nullptr);
      return 1;
    }
    code = app.Run();
  }

  int result = code;
  if (!options.capture.empty()) {
    const kov::platform::Surface* frame = display->lastFrame();
    if (!frame) {
      std::fprintf(stderr, "kovjets: no frame was presented, nothing to capture\n");
      result = result ? result : 1;
    } else if (!kov::platform::writeBmp(options.capture, kov::platform::surfaceToBmp(*frame))) {
      std::fprintf(stderr, "kovjets: cannot write %s\n", options.capture.c_str());
      result = result ? result : 1;
    }
  }
  kov::platform::setActiveDisplay(nullptr);
  display.reset();
  return result;
}
