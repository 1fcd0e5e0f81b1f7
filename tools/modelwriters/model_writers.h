// Writers of the two model formats the object layer reads (docs/models.md): the text .x
// subset and the binary .pfr mesh file. A model is built in code as frames of meshes; the
// writers only encode it, so tests can also write files the readers must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modelwriters {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Material {
  std::string name;  // written as a named top-level material when not empty
  float r = 1, g = 1, b = 1, a = 1;
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;
};

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;                  // per position; none: the reader derives them
  std::vector<std::array<float, 2>> uvs;      // per position, or none
  std::vector<std::uint32_t> colours;         // per position (0xAARRGGBB), or none
  std::vector<std::vector<int>> faces;        // corner indices, 3 or more each
  std::vector<int> faceMaterials;             // per face, into materials
  std::vector<Material> materials;

  // Appends another mesh's geometry and materials.
  void append(const Mesh& other);
};

using Matrix = std::array<float, 16>;
Matrix identityMatrix();
Matrix translationMatrix(float x, float y, float z);

struct Frame {
  std::string name;
  Matrix matrix = identityMatrix();
  std::vector<Mesh> meshes;
  std::vector<Frame> children;
};

// A text .x file ("xof 0302txt 0032") of top-level meshes and frames. Named materials are
// written once at the top and referenced by name from the meshes.
std::string encodeX(const std::vector<Frame>& frames, const std::vector<Mesh>& meshes = {});

struct PfrGroup {
  std::vector<Vec3> positions, normals;
  std::vector<std::array<float, 2>> uvs;
  std::vector<std::uint32_t> colours;
  std::vector<std::uint32_t> faceData;  // as the file holds it
  std::uint32_t faceCount = 0;
  std::uint32_t verticesPerFace = 3;    // 0: each face starts with its corner count
  float emissive[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
  float power = 0;
  std::uint32_t quality = 0;
  std::uint32_t colour = 0xFFFFFFFF;
  std::string texture;
};

struct PfrMesh {
  std::uint8_t shift = 0;  // added to every texture name byte by the reader
  std::vector<PfrGroup> groups;
};

std::string encodePfr(const std::vector<PfrMesh>& meshes, const Matrix& frame = identityMatrix());

// One .pfr group per material of the mesh, faces of mixed corner counts written with their
// own counts.
PfrMesh pfrFromMesh(const Mesh& mesh, std::uint8_t shift = 0);

}  // namespace modelwriters
