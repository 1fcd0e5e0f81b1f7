// The .x and .pfr readers: what our writers write comes back, every demo model reads, and
// malformed files are refused with a diagnostic and without reading past the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "modelwriters/demo_models.h"
#include "modelwriters/model_writers.h"
#include "objects/layer/model_readers.h"

namespace {

using namespace modelwriters;

// Reads through a buffer of exactly the file's size, so that any read past it is caught.
bool readX(const std::string& file, FrameData& root, std::string& error) {
  std::vector<std::uint8_t> exact(file.begin(), file.end());
  return readXModel(exact, root, error);
}
bool readPfr(const std::string& file, FrameData& frame, std::string& error) {
  std::vector<std::uint8_t> exact(file.begin(), file.end());
  return readPfrModel(exact, frame, error);
}

Mesh quadMesh() {
  Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}};
  m.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, -1}};
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  m.colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80808080};
  m.faces = {{0, 1, 2, 3}, {0, 1, 4}};
  Material red;
  red.name = "Red";
  red.r = 1, red.g = 0, red.b = 0, red.a = 1;
  red.power = 12;
  red.specular[0] = 0.5f;
  red.emissive[2] = 0.25f;
  red.texture = "skin.bmp";
  Material plain;
  plain.r = 0.2f, plain.g = 0.4f, plain.b = 0.6f;
  m.materials = {red, plain};
  m.faceMaterials = {0, 1};
  return m;
}

TEST(XReader, FramesMeshesAndMaterialsComeBackAsWritten) {
  Frame child;
  child.name = "x3ds_canopy";
  child.matrix = translationMatrix(1, 2, 3);
  child.meshes.push_back(quadMesh());
  Frame root;
  root.name = "Plane";
  root.meshes.push_back(quadMesh());
  root.children.push_back(child);
  FrameData read;
  std::string error;
  ASSERT_TRUE(readX(encodeX({root}), read, error)) << error;
  ASSERT_EQ(read.children.size(), 1u);
  const FrameData& plane = read.children[0];
  EXPECT_EQ(plane.name, "Plane");
  ASSERT_EQ(plane.visuals.size(), 1u);
  ASSERT_EQ(plane.children.size(), 1u);
  EXPECT_EQ(plane.children[0].name, "x3ds_canopy");
  EXPECT_FLOAT_EQ(plane.children[0].transform.m[3][0], 1);
  EXPECT_FLOAT_EQ(plane.children[0].transform.m[3][2], 3);

  const MeshData& mesh = plane.visuals[0];
  ASSERT_EQ(mesh.groups.size(), 2u);  // one per material
  const MeshGroup& red = mesh.groups[0];
  EXPECT_EQ(red.triangles.size(), 2u);  // the quad as a fan
  EXPECT_EQ(red.vertices.size(), 4u);
  EXPECT_EQ(red.material.colour, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(red.material.power, 12);
  EXPECT_FLOAT_EQ(red.material.specular[0], 0.5f);
  EXPECT_FLOAT_EQ(red.material.emissive[2], 0.25f);
  EXPECT_EQ(red.material.texture, "skin.bmp");
  EXPECT_FLOAT_EQ(red.vertices[2].u, 1);
  EXPECT_FLOAT_EQ(red.vertices[2].v, 1);
  EXPECT_EQ(red.vertices[1].colour, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(red.vertices[0].ny, 1);
  const MeshGroup& plain = mesh.groups[1];
  EXPECT_EQ(plain.triangles.size(), 1u);
  EXPECT_EQ(plain.material.texture, "");
  EXPECT_EQ(plain.material.colour, 0xFF336699u);
  EXPECT_FLOAT_EQ(plain.vertices[2].nz, -1);

  const MeshData flat = flattenFrames(read);
  ASSERT_EQ(flat.groups.size(), 4u);
  float lo[3], hi[3];
  ASSERT_TRUE(meshBounds(flat, lo, hi));
  EXPECT_FLOAT_EQ(hi[0], 2);  // the child's mesh moved by its frame
  EXPECT_FLOAT_EQ(hi[2], 4);
  EXPECT_FLOAT_EQ(lo[1], 0);
}

TEST(XReader, UnknownObjectsTemplatesAndCommentsAreSkipped) {
  const std::string file =
      "xof 0302txt 0064\n"
      "template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; }\n"
      "# a comment\n"
      "AnimationSet Walk { Animation { { Plane } AnimationKey { 0; 1; 0; 3; 1.0, 2.0, 3.0;;; } } }\n"
      "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; // inline comment\n"
      "  VertexDuplicationIndices { 3; 3; 0, 1, 2; }\n"
      "}\n";
  FrameData root;
  std::string error;
  ASSERT_TRUE(readX(file, root, error)) << error;
  ASSERT_EQ(root.visuals.size(), 1u);
  EXPECT_EQ(root.visuals[0].groups[0].triangles.size(), 1u);
  // Without MeshNormals the normals are derived from the faces.
  EXPECT_NEAR(std::fabs(root.visuals[0].groups[0].vertices[0].nz), 1.0f, 1e-5f);
}

TEST(PfrReader, GroupsMaterialsShiftedNamesAndFaceLayoutsComeBack) {
  PfrGroup fixed;
  fixed.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  fixed.normals.assign(4, {0, 0, 1});
  fixed.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  fixed.colours = {0xFF112233, 0xFF112233, 0xFF112233, 0xFF445566};
  fixed.faceData = {0, 1, 2, 1, 3, 2};
  fixed.faceCount = 2;
  fixed.verticesPerFace = 3;
  fixed.emissive[1] = 0.3f;
  fixed.specular[0] = 0.7f;
  fixed.power = 9;
  fixed.quality = 5;
  fixed.colour = 0x80FF00FF;
  fixed.texture = "Camo.bmp";
  PfrGroup counted = fixed;
  counted.faceData = {4, 0, 1, 3, 2};
  counted.faceCount = 1;
  counted.verticesPerFace = 0;
  counted.texture.clear();
  PfrMesh mesh;
  mesh.shift = 200;  // name bytes wrap around
  mesh.groups = {fixed, counted};
  FrameData frame;
  std::string error;
  ASSERT_TRUE(readPfr(encodePfr({mesh}, translationMatrix(5, 6, 7)), frame, error)) << error;
  EXPECT_FLOAT_EQ(frame.transform.m[3][1], 6);
  ASSERT_EQ(frame.visuals.size(), 1u);
  ASSERT_EQ(frame.visuals[0].groups.size(), 2u);
  const MeshGroup& a = frame.visuals[0].groups[0];
  EXPECT_EQ(a.material.texture, "Camo.bmp");
  EXPECT_EQ(a.material.colour, 0x80FF00FFu);
  EXPECT_FLOAT_EQ(a.material.emissive[1], 0.3f);
  EXPECT_FLOAT_EQ(a.material.specular[0], 0.7f);
  EXPECT_FLOAT_EQ(a.material.power, 9);
  EXPECT_EQ(a.material.quality, 5u);
  EXPECT_EQ(a.triangles.size(), 2u);
  EXPECT_EQ(a.vertices[3].colour, 0xFF445566u);
  const MeshGroup& b = frame.visuals[0].groups[1];
  EXPECT_EQ(b.material.texture, "");  // a name length of 0: untextured
  EXPECT_EQ(b.triangles.size(), 2u);
}

TEST(ModelReaders, EveryDemoModelReads) {
  const auto files = demoModelFiles();
  int models = 0;
  for (const ModelFile& file : files) {
    SCOPED_TRACE(file.path);
    const std::string ext = file.path.substr(file.path.rfind('.'));
    FrameData frame;
    std::string error;
    if (ext == ".pfr") {
      ASSERT_TRUE(readPfr(file.bytes, frame, error)) << error;
    } else if (ext == ".x" || ext == ".xfr") {
      ASSERT_TRUE(readX(file.bytes, frame, error)) << error;
    } else {
      continue;
    }
    ++models;
    const MeshData flat = flattenFrames(frame);
    float lo[3], hi[3];
    ASSERT_TRUE(meshBounds(flat, lo, hi));
    EXPECT_GT(std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}), 0.5f);
  }
  EXPECT_GT(models, 30);
}

// Every cut of a valid file either reads or is refused cleanly (a .pfr cut always fails).
TEST(ModelReaders, TruncatedFilesAreRefusedAtEveryLength) {
  Frame root;
  root.name = "Cut";
  root.meshes.push_back(quadMesh());
  const std::string x = encodeX({root});
  for (std::size_t n = 0; n < x.size(); ++n) {
    FrameData frame;
    std::string error;
    if (!readX(x.substr(0, n), frame, error)) {
      EXPECT_FALSE(error.empty()) << n;
    }
  }
  const std::string pfr = encodePfr({pfrFromMesh(quadMesh(), 3)});
  for (std::size_t n = 0; n < pfr.size(); ++n) {
    FrameData frame;
    std::string error;
    EXPECT_FALSE(readPfr(pfr.substr(0, n), frame, error)) << n;
    EXPECT_FALSE(error.empty());
  }
}

void put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); }

TEST(ModelReaders, MalformedFilesAreRefusedWithADiagnostic) {
  const std::string header = "xof 0302txt 0032\n";
  const std::string deep = [&] {
    std::string s = header;
    for (int i = 0; i < 40; ++i) s += "Frame F" + std::to_string(i) + " {\n";
    for (int i = 0; i < 40; ++i) s += "}\n";
    return s;
  }();
  const std::string deepUnknown = [&] {
    std::string s = header + "Unknown {";
    for (int i = 0; i < 40; ++i) s += "{";
    for (int i = 0; i < 41; ++i) s += "}";
    return s;
  }();
  struct Case {
    const char* what;
    std::string file;
    const char* diagnostic;
  };
  const Case xCases[] = {
      {"binary .x", "xof 0302bin 0032\0\0\0\0", "only text"},
      {"no header", "Mesh { 3; }", "not a .x file"},
      {"vertex count larger than the file", header + "Mesh { 100000; 0;0;0;; }", "too many"},
      {"vertex count beyond the file", header + "Mesh { 4000; 0;0;0;; }", "larger than the file"},
      {"face index out of range", header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,7;; }", "index out of range"},
      {"face with two corners", header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 2;0,1;; }", "fewer than 3"},
      {"negative count", header + "Mesh { -3; }", "bad vertex count"},
      {"not a number", header + "Mesh { 1; 0;nan;0;; 0;; }", "where a number"},
      {"infinite number", header + "Mesh { 1; 0;1e999;0;; 0;; }", "bad number"},
      {"name past its bound", header + "Frame " + std::string(300, 'a') + " { }", "name longer"},
      {"texture name past its bound",
       header + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(300, 't') + "\"; } }",
       "string longer"},
      {"unterminated string", header + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"abc", "unterminated"},
      {"deep frames", deep, "nested deeper"},
      {"deep unknown blocks", deepUnknown, "nested deeper"},
      {"undefined material",
       header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Missing } } }",
       "not defined"},
      {"face material out of range",
       header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 4;; } }", "index out of range"},
      {"too few materials", header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; } }",
       "fewer materials"},
      {"texture coordinates short",
       header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;,1;1;; } }", "differs"},
      {"normal faces differ",
       header + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;1;0;; 2; 3;0,0,0;, 3;0,0,0;; } }",
       "differs"},
      {"unclosed frame", header + "Frame A { Frame B {", "file ends"},
      {"stray brace", header + "}", "unexpected"},
  };
  for (const Case& c : xCases) {
    FrameData frame;
    std::string error;
    EXPECT_FALSE(readX(c.file, frame, error)) << c.what;
    EXPECT_NE(error.find(c.diagnostic), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(frame.children.empty() && frame.visuals.empty()) << c.what;
  }

  // .pfr: offsets in a file of one mesh with one group of a triangle.
  PfrGroup tri;
  tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tri.faceData = {0, 1, 2};
  tri.faceCount = 1;
  tri.texture = "t.bmp";
  PfrMesh mesh;
  mesh.groups = {tri};
  const std::string good = encodePfr({mesh});
  const std::size_t meshCount = 68, groupCount = 73, vertexCount = 77, faceCount = 81, perFace = 85, words = 89;
  const std::size_t nameLength = 93 + 12 + 36;  // after the face data, two colours, power, quality, colour
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string s = good;
    put32(s, at, v);
    return s;
  };
  std::string nan = good;
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&nan[nameLength + 4 + 5], &notANumber, 4);
  const Case pfrCases[] = {
      {"mesh count larger than the file", patched(meshCount, 0x7FFFFFFF), "mesh count larger"},
      {"group count larger than the file", patched(groupCount, 1000000), "group count larger"},
      {"too many vertices", patched(vertexCount, 70000), "more than 65535"},
      {"vertex count beyond the file", patched(vertexCount, 60000), "vertex count larger"},
      {"face data beyond the file", patched(words, 0x40000000), "face data larger"},
      {"more faces than face data", patched(faceCount, 2), "face data"},
      {"face index out of range", patched(words + 4 + 8, 9), "index out of range"},
      {"corners per face past the bound", patched(perFace, 1000), "more than 64"},
      {"texture name past its bound", patched(nameLength, 300), "longer than 259"},
      {"texture name beyond the file", patched(nameLength, 200), "file ends"},
      {"vertex value not finite", nan, "bad vertex value"},
      {"trailing bytes", good + "x", "bytes after"},
  };
  for (const Case& c : pfrCases) {
    FrameData frame;
    std::string error;
    EXPECT_FALSE(readPfr(c.file, frame, error)) << c.what;
    EXPECT_NE(error.find(c.diagnostic), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(frame.visuals.empty()) << c.what;
  }
  FrameData frame;
  std::string error;
  EXPECT_TRUE(readPfr(good, frame, error)) << error;
}

}  // namespace
