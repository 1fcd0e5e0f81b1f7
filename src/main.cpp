// kovjets: the flight simulator's program entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/sim_unit.h"
#include "platform/app_loop.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/ini.h"
#include "platform/input_devices.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/scripted_input.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "shell/kov_app.h"
#include "shell/launch_options.h"

int main(int argc, char** argv) {
  LaunchOptions options;
  std::string error;
  switch (parseLaunchOptions(argc, argv, &options, &error)) {
    case LaunchParse::Help: std::fputs(launchUsage().c_str(), stdout); return 0;
    case LaunchParse::Error:
      std::fprintf(stderr, "kovjets: %s (kovjets --help lists the options)\n", error.c_str());
      return 2;
    case LaunchParse::Run: break;
  }
  kov::platform::installTerminationSignals();
  const std::filesystem::path root = options.root.empty() ? kov::platform::executableFolder() : options.root;
  kov::platform::PathService::instance().setRoot(root);

  const std::string brixIni = kov::platform::resolvePath("brix.ini");
  const std::string kovIbx = kov::platform::resolvePath("KOV.ibx");
  for (const std::string& file : {brixIni, kovIbx}) {
    if (!std::filesystem::is_regular_file(file)) {
      // Named in full: the root folder itself may be the mistake.
      kov::platform::userNotice(file + ": missing (kovdata writes a world: kovdata OUTDIR)");
      return 1;
    }
  }
  // The display: a window when a display server is there and not told otherwise, else the
  // memory display.
  std::unique_ptr<kov::platform::Display> display;
  if (!options.headless) display = kov::platform::createSdlDisplay();
  if (!display) display = std::make_unique<kov::platform::HeadlessDisplay>();
  kov::platform::setActiveDisplay(display.get());
  // The game input: an input script drives a headless run; a window reads SDL's keyboard,
  // joysticks and haptics; otherwise there are no keys and no joystick.
  std::unique_ptr<kov::platform::InputSystem> input;
  if (!options.inputScript.empty()) {
    std::string why;
    auto script = kov::platform::readInputScript(options.inputScript, &why);
    if (!script) {
      std::fprintf(stderr, "kovjets: %s: %s\n", options.inputScript.c_str(), why.c_str());
      kov::platform::setActiveDisplay(nullptr);
      return 2;
    }
    input = std::make_unique<kov::platform::ScriptedInputSystem>(
        std::move(*script), dynamic_cast<kov::platform::HeadlessDisplay*>(display.get()));
  } else if (!display->isHeadless()) {
    input = kov::platform::createSdlInputSystem();
  }
  kov::platform::setActiveInputSystem(input.get());

  // A fixed step per idle pass instead of the wall clock: with a seed and an input script a
  // run flies the same flight every time.
  std::unique_ptr<kov::platform::ManualTimeSource> steppedClock;
  if (options.stepMs > 0) {
    steppedClock = std::make_unique<kov::platform::ManualTimeSource>(1000000);
    kov::platform::setTimeSource(steppedClock.get());
  }
  if (options.seed >= 0) SimUnit::setStartSeed(static_cast<std::uint32_t>(options.seed));

  int code = 0;
  {
    StartupOptions startup;
    startup.commandLine = options.commandLine;
    startup.frameLimit = options.frames;
    if (steppedClock) {
      const auto step = static_cast<std::uint64_t>(options.stepMs);
      startup.afterIdlePass = [clock = steppedClock.get(), step](long) { clock->advanceMilliseconds(step); };
    }
    CKOVApp app(std::move(startup));
    if (!app.InitInstance()) {
      app.ExitInstance();
      kov::platform::setActiveInputSystem(nullptr);
      kov::platform::setActiveDisplay(nullptr);
      kov::platform::setTimeSource(nullptr);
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
    } else if (std::string why; !kov::platform::writeBmp(options.capture, kov::platform::surfaceToBmp(*frame), &why)) {
      std::fprintf(stderr, "kovjets: %s: cannot be written: %s\n", options.capture.c_str(), why.c_str());
      result = result ? result : 1;
    }
  }
  kov::platform::setActiveInputSystem(nullptr);
  input.reset();
  kov::platform::setActiveDisplay(nullptr);
  display.reset();
  kov::platform::setTimeSource(nullptr);
  return result;
}
