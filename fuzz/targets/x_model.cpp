// Text DirectX .x model files (the .x subset of docs/models.md): read from a file, then the
// frames flattened into one mesh as loading a whole file as one mesh does.
#include "fuzz_target.h"
#include "modelwriters/model_writers.h"
#include "objects/layer/model_readers.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("model.x", data, size);
  const auto bytes = kov::platform::readFileBytes(path);
  if (!bytes) return 0;
  FrameData root;
  std::string error;
  if (readXModel(*bytes, root, error)) (void)flattenFrames(root);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using namespace modelwriters;
  Mesh quad;
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad.colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  quad.faces = {{0, 1, 2, 3}};
  Material skin;
  skin.name = "Skin";
  skin.texture = "skin.bmp";
  quad.materials = {skin};
  quad.faceMaterials = {0};
  Mesh triangle;
  triangle.positions = {{0, 0, 0}, {2, 0, 0}, {0, 0, 3}};
  triangle.faces = {{0, 1, 2}};
  Frame child{"Rudder", translationMatrix(0, 1, -4), {triangle}, {}};
  Frame body{"Body", identityMatrix(), {quad}, {child}};
  seeds.add("frames.x", encodeX({body}));
  seeds.add("mesh_only.x", encodeX({}, {triangle}));
}
