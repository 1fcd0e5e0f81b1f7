// The demo world's 3D models and their textures in the 3D objects folder.
#include "kovdata/generator.h"
#include "modelwriters/demo_models.h"

namespace {

bool writeModels(const kovdata::WorldContext& world) {
  for (const modelwriters::ModelFile& file : modelwriters::demoModelFiles()) {
    std::string path = file.path;
    for (char& c : path)
      if (c == '\\') c = '/';
    if (!kovdata::writeFile(world.out / "Objects3D" / path, file.bytes)) return false;
  }
  return true;
}

}  // namespace

KOVDATA_GENERATOR("models", 11, writeModels);
