// The headless input script of --input, read from its file and replayed for a few passes
// through the scripted devices as the input manager reads them.
#include "fuzz_target.h"
#include "inputwriters/input_writers.h"
#include "platform/scripted_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("input.txt", data, size);
  std::string error;
  auto script = kov::platform::readInputScript(path, &error);
  if (!script) return 0;
  kov::platform::ScriptedInputSystem system(std::move(*script), nullptr);
  system.keyboard()->acquire();
  for (auto* stick : system.joysticks()) stick->acquire();
  for (int frame = 0; frame < 80; ++frame) {
    system.beginFrame();
    std::vector<kov::platform::KeyEvent> keys;
    system.keyboard()->readEvents(&keys, 32);
    for (auto* stick : system.joysticks()) {
      kov::platform::JoystickState state;
      stick->readState(&state);
      std::vector<kov::platform::ButtonEvent> buttons;
      stick->readButtons(&buttons, 1024);
    }
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) { seeds.add("input.txt", inputwriters::demoInputScript()); }
