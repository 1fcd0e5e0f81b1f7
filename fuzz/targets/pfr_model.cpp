// The program's binary .pfr mesh files (docs/models.md), read from a file as one frame.
#include "fuzz_target.h"
#include "modelwriters/model_writers.h"
#include "objects/layer/model_readers.h"
#include "platform/file_io.h"

// Passes the input through a scratch file and back, so the file reading runs together with the
// mesh parser. A file that cannot be read or a mesh the reader rejects ends the run normally, and
// only an accepted frame is flattened.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("model.pfr", data, size);
  const auto bytes = kov::platform::readFileBytes(path);
  if (!bytes) return 0;
  FrameData frame;
  std::string error;
  if (readPfrModel(*bytes, frame, error)) (void)flattenFrames(frame);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using namespace modelwriters;
  Mesh mixed;
  mixed.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}};
  mixed.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  // The quad and the triangle share vertices 1 and 2, and faceMaterials pairs them with the
  // textured and the untextured material.
  mixed.faces = {{0, 1, 2, 3}, {1, 2, 4}};
  Material a;
  a.texture = "camo.bmp";
  Material b;
  b.r = 0.2f;
  mixed.materials = {a, b};
  mixed.faceMaterials = {0, 1};
  seeds.add("mixed.pfr", encodePfr({pfrFromMesh(mixed, 3)}, translationMatrix(1, 2, 3)));
  PfrGroup group;
  group.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  group.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // Three indices, yet faceCount is 1, because it counts triangles rather than entries.
  group.faceData = {0, 1, 2};
  group.faceCount = 1;
  group.texture = "t.bmp";
  seeds.add("triangle.pfr", encodePfr({PfrMesh{0, {group}}}));
}
