/*
 * Encodes meshes and frames held in memory as text .x files or binary .pfr bytes. encodeX gathers
 * the named materials first, then the text helpers append materials, meshes and nested frames to
 * one string, each adding its indent. The binary path has two steps: pfrFromMesh splits a Mesh
 * into one group per material, and encodePfr writes such groups field by field. Face and material
 * indices go out as given, so keeping them in range is the caller's part.
 */
#include "modelwriters/model_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace modelwriters {

namespace {

// Fixed notation with six decimals, so 0.5 becomes 0.500000 and anything smaller than half a
// millionth prints as zero.
std::string number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(v));
  return buffer;
}

// The order is fixed: colour with alpha, power, specular, emissive. In a double semicolon the
// first ends the last number and the second ends the colour; power is a plain number and takes
// one.
void materialBody(std::string& out, const Material& m, const std::string& indent) {
  out += indent + "  " + number(m.r) + ";" + number(m.g) + ";" + number(m.b) + ";" + number(m.a) + ";;\n";
  out += indent + "  " + number(m.power) + ";\n";
  out += indent + "  " + number(m.specular[0]) + ";" + number(m.specular[1]) + ";" + number(m.specular[2]) + ";;\n";
  out += indent + "  " + number(m.emissive[0]) + ";" + number(m.emissive[1]) + ";" + number(m.emissive[2]) + ";;\n";
  if (!m.texture.empty()) out += indent + "  TextureFilename { \"" + m.texture + "\"; }\n";
}

void materialObject(std::string& out, const Material& m, const std::string& indent) {
  out += indent + "Material" + (m.name.empty() ? "" : " " + m.name) + " {\n";
  materialBody(out, m, indent);
  out += indent + "}\n";
}

// Two triangles give "2;", then "3;0,1,2;," and "3;0,2,3;;": a comma separates faces and a second
// semicolon ends the list. An empty list is just "0;".
void faceList(std::string& out, const std::vector<std::vector<int>>& faces, const std::string& indent) {
  out += indent + std::to_string(faces.size()) + ";\n";
  for (std::size_t f = 0; f < faces.size(); ++f) {
    out += indent + std::to_string(faces[f].size()) + ";";
    for (std::size_t i = 0; i < faces[f].size(); ++i) {
      if (i) out += ',';
      out += std::to_string(faces[f][i]);
    }
    out += f + 1 < faces.size() ? ";,\n" : ";;\n";
  }
}

void meshObject(std::string& out, const Mesh& mesh, const std::string& indent) {
  out += indent + "Mesh {\n";
  const std::string in = indent + "  ";
  out += in + std::to_string(mesh.positions.size()) + ";\n";
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vec3& p = mesh.positions[i];
    out += in + number(p.x) + ";" + number(p.y) + ";" + number(p.z) + (i + 1 < mesh.positions.size() ? ";,\n" : ";;\n");
  }
  faceList(out, mesh.faces, in);
  // A normal list that doesn't match the positions one to one is left out whole. Normals share the
  // position indices, which is why the same face list is written again inside the block.
  if (!mesh.normals.empty() && mesh.normals.size() == mesh.positions.size()) {
    out += in + "MeshNormals {\n";
    out += in + "  " + std::to_string(mesh.normals.size()) + ";\n";
    for (std::size_t i = 0; i < mesh.normals.size(); ++i) {
      const Vec3& n = mesh.normals[i];
      out += in + "  " + number(n.x) + ";" + number(n.y) + ";" + number(n.z) + (i + 1 < mesh.normals.size() ? ";,\n" : ";;\n");
    }
    faceList(out, mesh.faces, in + "  ");
    out += in + "}\n";
  }
  if (!mesh.uvs.empty() && mesh.uvs.size() == mesh.positions.size()) {
    out += in + "MeshTextureCoords {\n" + in + "  " + std::to_string(mesh.uvs.size()) + ";\n";
    for (std::size_t i = 0; i < mesh.uvs.size(); ++i)
      out += in + "  " + number(mesh.uvs[i][0]) + ";" + number(mesh.uvs[i][1]) + (i + 1 < mesh.uvs.size() ? ";,\n" : ";;\n");
    out += in + "}\n";
  }
  if (!mesh.colours.empty() && mesh.colours.size() == mesh.positions.size()) {
    out += in + "MeshVertexColors {\n" + in + "  " + std::to_string(mesh.colours.size()) + ";\n";
    for (std::size_t i = 0; i < mesh.colours.size(); ++i) {
      const std::uint32_t c = mesh.colours[i];
      // Each entry carries its own vertex index, and the alpha moves from the top byte to the end:
      // 0xFF800000 at index 0 becomes red 0.501961, green 0, blue 0, alpha 1.
      out += in + "  " + std::to_string(i) + ";" + number(((c >> 16) & 0xFF) / 255.0f) + ";" +
             number(((c >> 8) & 0xFF) / 255.0f) + ";" + number((c & 0xFF) / 255.0f) + ";" +
             number((c >> 24) / 255.0f) + (i + 1 < mesh.colours.size() ? ";;,\n" : ";;;\n");
    }
    out += in + "}\n";
  }
  if (!mesh.materials.empty()) {
    out += in + "MeshMaterialList {\n";
    out += in + "  " + std::to_string(mesh.materials.size()) + ";\n";
    // This count comes from faceMaterials and not from faces, so the two lists must be kept the
    // same length by whoever builds the mesh.
    out += in + "  " + std::to_string(mesh.faceMaterials.size()) + ";\n";
    for (std::size_t i = 0; i < mesh.faceMaterials.size(); ++i)
      out += in + "  " + std::to_string(mesh.faceMaterials[i]) + (i + 1 < mesh.faceMaterials.size() ? ",\n" : ";;\n");
    for (const Material& m : mesh.materials) {
      // A reference by name works only because encodeX has already written that material at the
      // top; unnamed ones have no such entry and are written out in place.
      if (!m.name.empty())
        out += in + "  { " + m.name + " }\n";
      else
        materialObject(out, m, in + "  ");
    }
    out += in + "}\n";
  }
  out += indent + "}\n";
}

// Recurses into the children inside the parent's braces, so the nesting of the text is the frame
// hierarchy.
void frameObject(std::string& out, const Frame& frame, const std::string& indent) {
  out += indent + "Frame" + (frame.name.empty() ? "" : " " + frame.name) + " {\n";
  const std::string in = indent + "  ";
  out += in + "FrameTransformMatrix {\n" + in + "  ";
  for (int i = 0; i < 16; ++i) out += number(frame.matrix[static_cast<std::size_t>(i)]) + (i < 15 ? "," : ";;\n");
  out += in + "}\n";
  for (const Mesh& m : frame.meshes) meshObject(out, m, in);
  for (const Frame& c : frame.children) frameObject(out, c, in);
  out += indent + "}\n";
}

// insert().second is true only for a name not met before. When two materials share a name, the
// first one found supplies the values for both.
void collectNamed(const Mesh& mesh, std::vector<Material>& named, std::set<std::string>& seen) {
  for (const Material& m : mesh.materials)
    if (!m.name.empty() && seen.insert(m.name).second) named.push_back(m);
}

void collectNamed(const Frame& frame, std::vector<Material>& named, std::set<std::string>& seen) {
  for (const Mesh& m : frame.meshes) collectNamed(m, named, seen);
  for (const Frame& c : frame.children) collectNamed(c, named, seen);
}

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// memcpy takes the bit pattern without breaking the aliasing rules; 1.0f is stored as 00 00 80 3F.
void putFloat(std::string& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}

}  // namespace

Matrix identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix translationMatrix(float x, float y, float z) {
  Matrix m = identityMatrix();
  // The offset sits in the last row when the sixteen values are read row by row, the layout for
  // row vectors.
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

void Mesh::append(const Mesh& other) {
  // Both bases must be read before anything is inserted. With 4 positions already here, an
  // appended face 0,1,2 becomes 4,5,6.
  const int base = static_cast<int>(positions.size());
  const int materialBase = static_cast<int>(materials.size());
  positions.insert(positions.end(), other.positions.begin(), other.positions.end());
  // If only one of the two meshes has normals, the joined list no longer matches the positions and
  // encodeX drops it; the same goes for uvs and colours.
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  colours.insert(colours.end(), other.colours.begin(), other.colours.end());
  for (const auto& f : other.faces) {
    std::vector<int> g = f;
    for (int& i : g) i += base;
    faces.push_back(std::move(g));
  }
  materials.insert(materials.end(), other.materials.begin(), other.materials.end());
  // Runs over the faces rather than the other mesh's faceMaterials, so each appended face gets an
  // entry; one without its own takes the appended mesh's first material.
  for (std::size_t f = 0; f < other.faces.size(); ++f)
    faceMaterials.push_back(materialBase + (f < other.faceMaterials.size() ? other.faceMaterials[f] : 0));
}

std::string encodeX(const std::vector<Frame>& frames, const std::vector<Mesh>& meshes) {
  std::string out = "xof 0302txt 0032\n";
  out += "// written by KOVJets' model writer\n";
  out += "Header {\n  1;\n  0;\n  1;\n}\n";
  std::vector<Material> named;
  std::set<std::string> seen;
  for (const Mesh& m : meshes) collectNamed(m, named, seen);
  for (const Frame& f : frames) collectNamed(f, named, seen);
  for (const Material& m : named) materialObject(out, m, "");
  for (const Mesh& m : meshes) meshObject(out, m, "");
  for (const Frame& f : frames) frameObject(out, f, "");
  return out;
}

std::string encodePfr(const std::vector<PfrMesh>& meshes, const Matrix& frame) {
  std::string out;
  for (float f : frame) putFloat(out, f);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(meshes.size()));
  for (const PfrMesh& mesh : meshes) {
    out.push_back(static_cast<char>(mesh.shift));
    put32(out, static_cast<std::uint32_t>(mesh.groups.size()));
    for (const PfrGroup& g : mesh.groups) {
      put32(out, static_cast<std::uint32_t>(g.positions.size()));
      // Face count and corner count are taken from the fields, not worked out from faceData, so a
      // group can be written whose numbers disagree. The length that follows counts 32-bit words,
      // not bytes.
      put32(out, g.faceCount);
      put32(out, g.verticesPerFace);
      put32(out, static_cast<std::uint32_t>(g.faceData.size()));
      for (std::uint32_t w : g.faceData) put32(out, w);
      for (float f : g.emissive) putFloat(out, f);
      for (float f : g.specular) putFloat(out, f);
      putFloat(out, g.power);
      put32(out, g.quality);
      put32(out, g.colour);
      put32(out, static_cast<std::uint32_t>(g.texture.size()));
      // The reader adds the shift back, so it is subtracted here, modulo 256: with a shift of 3,
      // 'a' (97) is stored as 94.
      for (char c : g.texture) out.push_back(static_cast<char>(static_cast<std::uint8_t>(c) - mesh.shift));
      for (std::size_t i = 0; i < g.positions.size(); ++i) {
        const Vec3 p = g.positions[i];
        // Every vertex takes 36 bytes, eight floats and a colour, so missing values need defaults:
        // a normal pointing up, uv 0,0 and opaque white.
        const Vec3 n = i < g.normals.size() ? g.normals[i] : Vec3{0, 1, 0};
        const std::array<float, 2> uv = i < g.uvs.size() ? g.uvs[i] : std::array<float, 2>{0, 0};
        for (float f : {p.x, p.y, p.z, n.x, n.y, n.z, uv[0], uv[1]}) putFloat(out, f);
        put32(out, i < g.colours.size() ? g.colours[i] : 0xFFFFFFFFu);
      }
    }
  }
  return out;
}

PfrMesh pfrFromMesh(const Mesh& mesh, std::uint8_t shift) {
  PfrMesh out;
  out.shift = shift;
  // A mesh without materials still needs one group to hold its faces.
  const std::size_t groups = std::max<std::size_t>(mesh.materials.size(), 1);
  out.groups.resize(groups);
  // For each group, maps a mesh position to its index within that group, or -1 while unused. A
  // position shared by two materials is copied into both groups.
  std::vector<std::vector<int>> remap(groups, std::vector<int>(mesh.positions.size(), -1));
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const std::size_t gi = mesh.materials.empty() ? 0 : static_cast<std::size_t>(mesh.faceMaterials[f]);
    PfrGroup& g = out.groups[gi];
    // Zero says that each face begins with its corner count. A first triangle 4,5,6 is stored as
    // 3,0,1,2, its corners renumbered in order of first use.
    g.verticesPerFace = 0;
    g.faceData.push_back(static_cast<std::uint32_t>(mesh.faces[f].size()));
    for (int p : mesh.faces[f]) {
      int& local = remap[gi][static_cast<std::size_t>(p)];
      if (local < 0) {
        local = static_cast<int>(g.positions.size());
        g.positions.push_back(mesh.positions[static_cast<std::size_t>(p)]);
        if (mesh.normals.size() == mesh.positions.size()) g.normals.push_back(mesh.normals[static_cast<std::size_t>(p)]);
        if (mesh.uvs.size() == mesh.positions.size()) g.uvs.push_back(mesh.uvs[static_cast<std::size_t>(p)]);
        if (mesh.colours.size() == mesh.positions.size()) g.colours.push_back(mesh.colours[static_cast<std::size_t>(p)]);
      }
      g.faceData.push_back(static_cast<std::uint32_t>(local));
    }
    ++g.faceCount;
  }
  for (std::size_t gi = 0; gi < groups && gi < mesh.materials.size(); ++gi) {
    const Material& m = mesh.materials[gi];
    PfrGroup& g = out.groups[gi];
    // Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5, so 128. The four bytes are packed as
    // 0xAARRGGBB.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    g.colour = byte(m.a) << 24 | byte(m.r) << 16 | byte(m.g) << 8 | byte(m.b);
    g.power = m.power;
    for (int i = 0; i < 3; ++i) g.specular[i] = m.specular[i], g.emissive[i] = m.emissive[i];
    g.texture = m.texture;
  }
  return out;
}

}  // namespace modelwriters
