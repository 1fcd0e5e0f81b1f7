// The 3D model view's ".cp" camera files: a file is read as two finite numbers with a
// positive distance, or not at all.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "fuzz_target.h"
#include "menu/model_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto camera = parseModelCameraFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!camera) return 0;
  if (!std::isfinite(camera->distance) || !std::isfinite(camera->height) || camera->distance <= 0.0f) std::abort();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("jet.cp", std::string("50 3\r\n"));
  seeds.add("ship.cp", std::string("220.5 -4.25\r\n"));
}
