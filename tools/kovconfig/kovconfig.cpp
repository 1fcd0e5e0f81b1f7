// kovconfig [--root DIR] [1]: the simulator's configuration tool. It detects the display,
// writes the display settings into brix.ini [RENDER] and marks the configuration done in
// KOV.ibx [Config]. The simulator runs it with the argument "1" while Done is 0.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::string root = kov::platform::executableFolder();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (std::strcmp(argv[i], "1") != 0) {
      std::fprintf(stderr, "usage: kovconfig [--root DIR] [1]\n");
      return 2;
    }
  }
  kov::platform::PathService::instance().setRoot(root);
  const std::string brixIni = kov::platform::resolvePath("brix.ini");
  const std::string kovIbx = kov::platform::resolvePath("KOV.ibx");

  // A display server gives a desktop to run in a window on; without one the simulator
  // runs on its memory display, where full screen means nothing.
  kov::platform::DisplayMode desktop{640, 480, 16};
  bool haveDisplay = false;
  if (auto display = kov::platform::createSdlDisplay()) {
    desktop = display->desktopMode();
    haveDisplay = true;
  }
  // A desktop larger than the picture shows it in a window; one no larger fills the screen.
  const bool roomForWindow = desktop.width > 640 || desktop.height > 480;
  bool ok = kov::platform::writeProfileString("RENDER", "DeviceDetect ", "1", brixIni);
  ok = kov::platform::writeProfileString("RENDER", "FullScreen", haveDisplay && !roomForWindow ? "1" : "0", brixIni) && ok;
  ok = kov::platform::writeProfileString("Config", "DisplayWidth", std::to_string(desktop.width), kovIbx) && ok;
  ok = kov::platform::writeProfileString("Config", "DisplayHeight", std::to_string(desktop.height), kovIbx) && ok;
  ok = kov::platform::writeProfileString("Config", "Done", "1", kovIbx) && ok;
  if (!ok) {
    std::fprintf(stderr, "kovconfig: cannot write the settings in %s\n", root.c_str());
    return 1;
  }
  std::printf("kovconfig: display %dx%d, settings written to %s\n", desktop.width, desktop.height, root.c_str());
  return 0;
}
