// The .pfr reader: a frame matrix, then meshes of groups, each group with its face data,
// material, texture name and 36-byte vertices (docs/models.md). Little-endian throughout.
#include <cmath>
#include <cstring>

#include "objects/layer/model_readers.h"

namespace {

// Turns the bytes of one .pfr model into a FrameData. readPfrModel fills the frame matrix and
// calls readGroup for each group of each mesh; readGroup leaves the triangles to faceTriangles
// once its own fields are read. They share one Reader whose position only moves forward, so the
// reads must stay in file order. Counts from the file are compared with the bytes left before
// memory is sized from them. A false return comes with a message in error.
constexpr std::size_t kVertexBytes = 36;
// The fixed part of a group: four counts, six colour floats, power, quality, colour, name length.
constexpr std::size_t kGroupFixedBytes = 4 * 4 + 7 * 4 + 4 + 4 + 4;
constexpr std::size_t kMaxFaceCorners = 64;

// Each read checks the bytes left before it moves _at, so _at never passes the end and remaining()
// cannot wrap below zero. The span is not copied, so the caller's bytes must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}
  std::size_t remaining() const { return _bytes.size() - _at; }
  bool u8(std::uint8_t& out) {
    if (remaining() < 1) return false;
    out = _bytes[_at++];
    return true;
  }
  bool u32(std::uint32_t& out) {
    if (remaining() < 4) return false;
    out = std::uint32_t{_bytes[_at]} | std::uint32_t{_bytes[_at + 1]} << 8 | std::uint32_t{_bytes[_at + 2]} << 16 |
          std::uint32_t{_bytes[_at + 3]} << 24;
    _at += 4;
    return true;
  }
  // False means either too few bytes or an infinity or NaN; in the second case the four bytes are
  // already consumed.
  bool f32(float& out) {
    std::uint32_t bits = 0;
    if (!u32(bits)) return false;
    std::memcpy(&out, &bits, 4);
    return std::isfinite(out);
  }
  bool bytes(std::size_t n, std::string& out) {
    if (remaining() < n) return false;
    out.assign(reinterpret_cast<const char*>(_bytes.data() + _at), n);
    _at += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> _bytes;
  std::size_t _at = 0;
};

// Triangles of the face data: with a fixed corner count every face has that many indices,
// with 0 each face begins with its own count.
bool faceTriangles(const std::vector<std::uint32_t>& data, std::uint32_t faceCount, std::uint32_t perFace,
                   std::uint32_t vertexCount, MeshGroup& group, std::string& error) {
  std::size_t at = 0;
  for (std::uint32_t f = 0; f < faceCount; ++f) {
    std::uint32_t n = perFace;
    if (perFace == 0) {
      if (at >= data.size()) {
        error = "face data shorter than its faces";
        return false;
      }
      n = data[at++];
    }
    if (n < 3 || n > kMaxFaceCorners) {
      error = "a face with " + std::to_string(n) + " corners";
      return false;
    }
    // at never exceeds data.size() here, so the subtraction cannot wrap.
    if (data.size() - at < n) {
      error = "face data shorter than its faces";
      return false;
    }
    for (std::uint32_t i = 0; i < n; ++i)
      if (data[at + i] >= vertexCount) {
        error = "face vertex index out of range";
        return false;
      }
    // Splits the face into a fan around its first corner: corners a b c d e give abc, acd and ade,
    // so n corners make n - 2 triangles. The casts lose nothing, as each index is below
    // vertexCount, which readGroup holds to 65535.
    for (std::uint32_t i = 1; i + 1 < n; ++i)
      group.triangles.push_back({static_cast<std::uint16_t>(data[at]), static_cast<std::uint16_t>(data[at + i]),
                                 static_cast<std::uint16_t>(data[at + i + 1])});
    at += n;
  }
  // Leftover words mean the counts and the data disagree, so the group is refused.
  if (at != data.size()) {
    error = "face data longer than its faces";
    return false;
  }
  return true;
}

bool readGroup(Reader& r, std::uint8_t shift, MeshGroup& group, std::string& error) {
  auto truncated = [&error] {
    error = "file ends inside a group";
    return false;
  };
  std::uint32_t vertexCount = 0, faceCount = 0, perFace = 0, words = 0;
  if (!r.u32(vertexCount) || !r.u32(faceCount) || !r.u32(perFace) || !r.u32(words)) return truncated();
  if (vertexCount > kMaxGroupVertices) {
    error = "a group with more than 65535 vertices";
    return false;
  }
  if (perFace > kMaxFaceCorners) {
    error = "a group with more than 64 vertices per face";
    return false;
  }
  // A face has at least 3 corners and so at least 3 words: 30 words can hold at most 10 faces.
  // This also bounds the loop in faceTriangles.
  if (words > r.remaining() / 4 || faceCount > words / 3) {
    error = "face data larger than the file";
    return false;
  }
  // The indices come before the vertices in the file, so they are held here until the end of the
  // group.
  std::vector<std::uint32_t> data(words);
  for (std::uint32_t& w : data)
    if (!r.u32(w)) return truncated();
  MeshMaterial& m = group.material;
  for (float* c : {m.emissive, m.specular})
    for (int i = 0; i < 3; ++i)
      if (!r.f32(c[i])) {
        error = "bad colour value in a group";
        return false;
      }
  std::uint32_t nameLength = 0;
  if (!r.f32(m.power) || !r.u32(m.quality) || !r.u32(m.colour) || !r.u32(nameLength)) return truncated();
  if (nameLength > kMaxTextureNameLength) {
    error = "texture name longer than 259 characters";
    return false;
  }
  if (!r.bytes(nameLength, m.texture)) return truncated();
  // The mesh's shift is added to each byte modulo 256: with shift 1 a stored 'a' becomes 'b', and
  // with shift 255 it becomes '`'.
  for (char& c : m.texture) c = static_cast<char>(static_cast<std::uint8_t>(c) + shift);
  // Tested after the shift, since only then is a zero visible: byte 255 with shift 1 becomes 0.
  // Such a name would end early wherever it is used as a C string.
  if (m.texture.find('\0') != std::string::npos) {
    error = "texture name holds a zero byte";
    return false;
  }
  if (vertexCount > r.remaining() / kVertexBytes) {
    error = "vertex count larger than the file";
    return false;
  }
  group.vertices.resize(vertexCount);
  for (MeshVertex& v : group.vertices) {
    float* f[8] = {&v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz, &v.u, &v.v};
    for (float* p : f)
      if (!r.f32(*p)) {
        error = "bad vertex value";
        return false;
      }
    if (!r.u32(v.colour)) return truncated();
  }
  return faceTriangles(data, faceCount, perFace, vertexCount, group, error);
}

}  // namespace

bool readPfrModel(std::span<const std::uint8_t> bytes, FrameData& frame, std::string& error) {
  frame = FrameData{};
  error.clear();
  Reader r(bytes);
  for (auto& row : frame.transform.m)
    for (float& v : row)
      if (!r.f32(v)) {
        error = "file too short for its frame matrix or a matrix value is not finite";
        return false;
      }
  std::uint32_t discarded = 0, meshCount = 0;
  if (!r.u32(discarded) || !r.u32(meshCount)) {
    error = "file too short for its mesh count";
    return false;
  }
  // A mesh takes at least 5 bytes, one for the shift and four for the group count, so 50 bytes
  // left allow at most 10 meshes.
  if (meshCount > r.remaining() / 5) {
    error = "mesh count larger than the file";
    return false;
  }
  frame.visuals.reserve(meshCount);
  for (std::uint32_t i = 0; i < meshCount; ++i) {
    std::uint8_t shift = 0;
    std::uint32_t groupCount = 0;
    if (!r.u8(shift) || !r.u32(groupCount)) {
      error = "file ends inside a mesh";
      return false;
    }
    if (groupCount > r.remaining() / kGroupFixedBytes) {
      error = "group count larger than the file";
      return false;
    }
    MeshData mesh;
    mesh.groups.resize(groupCount);
    for (MeshGroup& g : mesh.groups)
      if (!readGroup(r, shift, g, error)) {
        // Puts the mesh's index, counted from 0, in front of readGroup's message.
        error = "mesh " + std::to_string(i) + ": " + error;
        frame = FrameData{};
        return false;
      }
    frame.visuals.push_back(std::move(mesh));
  }
  if (r.remaining() != 0) {
    error = "bytes after the last mesh";
    frame = FrameData{};
    return false;
  }
  return true;
}
