// The text .x reader. A tokenizer turns the bytes into names, numbers, strings and braces
// (commas and semicolons only separate); the parser knows the templates listed in
// docs/models.md and skips any other object by its braces.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "objects/layer/model_readers.h"
#include "platform/checked_number.h"


namespace {

// Builds a FrameData tree from a text .x file and holds helpers that work on finished models.
// readXModel checks the header and hands the rest to XParser, which pulls single tokens from its
// Lexer with no step back, so each method must consume exactly its own part. Mesh data is gathered
// in a RawMesh and turned into groups when the mesh closes, because its optional parts may come in
// any order. Named materials are kept for the whole parse and must be defined before they are
// referenced. flattenFrames can later merge a tree into one mesh.
enum class Tok { End, Name, Number, String, Open, Close, Other, Bad };

// text is the name, the number as written, the string without its quotes or the one unknown
// character; for Bad it is the error message, and for braces and End it is empty.
struct Token {
  Tok kind = Tok::End;
  std::string text;
};

constexpr std::size_t kMaxNumberLength = 64;
// Also the size of the corner array in build, so faces must refuse a larger face before build sees
// it.
constexpr std::size_t kMaxFaceCorners = 64;

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Digits and '-' may continue a name but not start one, so "-1" stays a number.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Reads the caller's bytes in place, so they must outlive the Lexer. They need no terminating
// zero, as _p is compared with _end before each read.
class Lexer {
 public:
  explicit Lexer(std::span<const std::uint8_t> bytes) : _p(reinterpret_cast<const char*>(bytes.data())), _end(_p + bytes.size()) {}

  std::size_t remaining() const { return static_cast<std::size_t>(_end - _p); }
  const char* position() const { return _p; }
  void skip(std::size_t n) { _p += std::min(n, remaining()); }

  // The first character after the separators decides the kind of token. At the end of the bytes it
  // returns End, and does so again on further calls.
  Token next() {
    skipSeparators();
    Token t;
    if (_p >= _end) return t;
    const char c = *_p;
    if (c == '{') {
      ++_p;
      t.kind = Tok::Open;
    } else if (c == '}') {
      ++_p;
      t.kind = Tok::Close;
    } else if (c == '"') {
      ++_p;
      const char* start = _p;
      while (_p < _end && *_p != '"') ++_p;
      // Strings have no escapes: a backslash or a line break is an ordinary character, and the
      // next quote ends the string.
      if (_p >= _end || static_cast<std::size_t>(_p - start) > kMaxTextureNameLength) {
        t.kind = Tok::Bad;
        t.text = _p >= _end ? "unterminated string" : "string longer than 259 characters";
        return t;
      }
      t.kind = Tok::String;
      t.text.assign(start, _p);
      ++_p;
    } else if (isNameStart(c)) {
      const char* start = _p;
      while (_p < _end && isNameChar(*_p)) ++_p;
      if (static_cast<std::size_t>(_p - start) > kMaxNameLength) {
        t.kind = Tok::Bad;
        t.text = "name longer than 255 characters";
        return t;
      }
      t.kind = Tok::Name;
      t.text.assign(start, _p);
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      // Letters are taken in so that "1.5e-3" is one token. "12abc" and "1-2" also come out whole,
      // and number() then refuses them.
      const char* start = _p;
      while (_p < _end && (std::isalnum(static_cast<unsigned char>(*_p)) || *_p == '.' || *_p == '-' || *_p == '+')) ++_p;
      if (static_cast<std::size_t>(_p - start) > kMaxNumberLength) {
        t.kind = Tok::Bad;
        t.text = "number longer than 64 characters";
        return t;
      }
      t.kind = Tok::Number;
      t.text.assign(start, _p);
    } else {
      // An unknown byte becomes a token instead of an error, so that skipBlock can pass over it
      // inside objects the parser does not read.
      ++_p;
      t.kind = Tok::Other;
      t.text.assign(1, c);
    }
    return t;
  }

 private:
  // A single '/' is not a comment and is left for next() to return as Other. A '#' inside quotes
  // does not get here, because next() reads a string in one go.
  void skipSeparators() {
    while (_p < _end) {
      const char c = *_p;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
        ++_p;
      } else if (c == '#' || (c == '/' && _p + 1 < _end && _p[1] == '/')) {
        while (_p < _end && *_p != '\n') ++_p;
      } else {
        break;
      }
    }
  }

  const char* _p;
  const char* _end;
};

struct XMaterial {
  MeshMaterial material;
};

// object and frameBody call each other for nested frames; the depth they pass along is what bounds
// that recursion.
class XParser {
 public:
  explicit XParser(std::span<const std::uint8_t> bytes) : _lex(bytes) {}

  // root stands for the file itself: top-level frames become its children and top-level meshes its
  // visuals. Top-level objects have depth 1.
  bool parse(FrameData& root) {
    while (true) {
      Token t = _lex.next();
      if (t.kind == Tok::End) return true;
      if (t.kind == Tok::Bad) return fail(t.text);
      if (t.kind == Tok::Open) {
        if (!skipBlock(1)) return false;
        continue;
      }
      if (t.kind != Tok::Name) return fail("unexpected '" + t.text + "' at the top level");
      if (!object(t.text, root, 1)) return false;
    }
  }

  std::string error;

 private:
  // Keeps the first message, which is the one closest to the cause; callers may call fail again on
  // the way out without hiding it.
  bool fail(const std::string& text) {
    if (error.empty()) error = text;
    return false;
  }

  // After an object's name: an optional instance name, then its opening brace.
  bool openObject(std::string& instanceName) {
    Token t = _lex.next();
    if (t.kind == Tok::Name) {
      instanceName = t.text;
      t = _lex.next();
    }
    if (t.kind == Tok::Bad) return fail(t.text);
    if (t.kind != Tok::Open) return fail("missing '{' after an object name");
    return true;
  }

  // Skips to the brace that closes a block already opened.
  bool skipBlock(int depth) {
    // Counts braces in a loop, so skipping does not recurse. depth is the level of the block
    // itself: at depth 30 a block inside it is accepted (30 + 2 = 32) and another one inside that
    // is refused (33). Braces within strings do not count, as they are part of a String token.
    int open = 1;
    while (open > 0) {
      const Token t = _lex.next();
      if (t.kind == Tok::End) return fail("file ends inside a block");
      if (t.kind == Tok::Bad) return fail(t.text);
      if (t.kind == Tok::Open) {
        ++open;
        if (depth + open > kMaxFrameDepth) return fail("objects nested deeper than 32 levels");
      }
      if (t.kind == Tok::Close) --open;
    }
    return true;
  }

  // Ends objects of fixed size, so a surplus value in one is reported as a missing '}'.
  bool expectClose() {
    const Token t = _lex.next();
    if (t.kind == Tok::Close) return true;
    if (t.kind == Tok::Bad) return fail(t.text);
    return fail("missing '}'");
  }

  // Stays a double so that readCount and readIndex can test for whole numbers and limits before
  // converting. An empty result means that error is already set.
  std::optional<double> number() {
    const Token t = _lex.next();
    if (t.kind == Tok::Bad) {
      fail(t.text);
      return std::nullopt;
    }
    if (t.kind != Tok::Number) {
      fail(t.kind == Tok::End ? "file ends where a number was expected" : "'" + t.text + "' where a number was expected");
      return std::nullopt;
    }
    char* end = nullptr;
    const double v = std::strtod(t.text.c_str(), &end);
    // The whole token must have been used, which refuses "1-2", and an infinity such as "-inf" is
    // refused too. The 1e30 limit keeps the later cast to float within range.
    if (end != t.text.c_str() + t.text.size() || !std::isfinite(v) || std::fabs(v) > 1e30) {
      fail("bad number '" + t.text + "'");
      return std::nullopt;
    }
    return v;
  }

  bool readFloat(float& out) {
    const auto v = number();
    if (!v) return false;
    out = static_cast<float>(*v);
    return true;
  }

  // A count of items that each take at least bytesPerItem bytes of what is left.
  bool readCount(std::size_t& out, std::size_t bytesPerItem, std::size_t limit, const char* what) {
    const auto v = number();
    if (!v) return false;
    // The sign, fraction and limit tests come before the cast, since casting a double that does
    // not fit the integer type is undefined.
    if (*v < 0 || *v != std::floor(*v)) return fail(std::string("bad ") + what + " count");
    if (*v > static_cast<double>(limit)) return fail(std::string("too many ") + what);
    out = static_cast<std::size_t>(*v);
    // Stops a huge count before the caller allocates for it: with 100 bytes left and 5 bytes per
    // item, 20 passes and 21 fails.
    if (out > _lex.remaining() / bytesPerItem) return fail(std::string(what) + " count larger than the file");
    return true;
  }

  // The index must be a whole number from 0 to bound - 1; with a bound of 0 each index is refused.
  bool readIndex(std::size_t& out, std::size_t bound, const char* what) {
    const auto v = number();
    if (!v) return false;
    if (*v < 0 || *v != std::floor(*v) || *v >= static_cast<double>(bound))
      return fail(std::string(what) + " index out of range");
    out = static_cast<std::size_t>(*v);
    return true;
  }

  // Called with the object's kind already read, and returns true just past its closing brace. What
  // it reads goes into frame, so a matrix or mesh belongs to the frame whose body is being parsed.
  bool object(const std::string& kind, FrameData& frame, int depth) {
    if (depth > kMaxFrameDepth) return fail("objects nested deeper than 32 levels");
    if (kind == "template") {
      const Token name = _lex.next();
      if (name.kind != Tok::Name) return fail("template without a name");
      const Token open = _lex.next();
      if (open.kind != Tok::Open) return fail("missing '{' after a template name");
      return skipBlock(depth);
    }
    std::string name;
    if (!openObject(name)) return false;
    if (kind == "Frame") return frameBody(frame, name, depth);
    if (kind == "FrameTransformMatrix") return matrix(frame.transform);
    if (kind == "Mesh") return mesh(frame, depth);
    if (kind == "Material") {
      MeshMaterial m;
      if (!material(m, depth)) return false;
      // A later definition with the same name replaces the earlier one. An unnamed material is
      // parsed but dropped here, as nothing could refer to it.
      if (!name.empty()) _materials[name] = m;
      return true;
    }
    return skipBlock(depth);
  }

  // The child is filled first and moved into the parent at its closing brace, so a frame that
  // fails halfway is not attached. Nested objects get child as their frame, one level deeper.
  bool frameBody(FrameData& parent, const std::string& name, int depth) {
    FrameData child;
    child.name = name;
    while (true) {
      const Token t = _lex.next();
      if (t.kind == Tok::Close) break;
      if (t.kind == Tok::End) return fail("file ends inside frame '" + name + "'");
      if (t.kind == Tok::Bad) return fail(t.text);
      if (t.kind == Tok::Open) {
        if (!skipBlock(depth + 1)) return false;
        continue;
      }
      if (t.kind != Tok::Name) return fail("unexpected '" + t.text + "' in frame '" + name + "'");
      if (!object(t.text, child, depth + 1)) return false;
    }
    parent.children.push_back(std::move(child));
    return true;
  }

  // Sixteen numbers, row by row, then the closing brace.
  bool matrix(kov::platform::device3d::Matrix4& m) {
    for (auto& row : m.m)
      for (float& v : row)
        if (!readFloat(v)) return false;
    return expectClose();
  }

  bool colour(float* rgba, int n) {
    for (int i = 0; i < n; ++i)
      if (!readFloat(rgba[i])) return false;
    return true;
  }

  // Packs red, green, blue, alpha floats as 0xAARRGGBB, rounding to the nearest step and clamping
  // to 0..255: 1, 1, 1, 0.5 gives 0x80FFFFFF, since 0.5 * 255 + 0.5 is 128.
  static std::uint32_t colourWord(const float rgba[4]) {
    auto byte = [](float v) {
      return kov::platform::floatToInt<std::uint32_t>(v * 255.0f + 0.5f, 0u, 255u, kov::platform::OutOfRange::kClamp).value_or(0u);
    };
    return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
  }

  // Starts after the opening brace and consumes the closing one, so callers must not expect
  // another. The eleven numbers come in a fixed order: face colour, power, specular, emissive.
  // After them a texture name is optional, and if there are several the last one stays.
  bool material(MeshMaterial& m, int depth) {
    float face[4], specular[3], emissive[3];
    if (!colour(face, 4) || !readFloat(m.power) || !colour(specular, 3) || !colour(emissive, 3)) return false;
    m.colour = colourWord(face);
    for (int i = 0; i < 3; ++i) {
      // colourWord has already limited the face colour; these two stay floats and are limited
      // here.
      m.specular[i] = std::clamp(specular[i], 0.0f, 1.0f);
      m.emissive[i] = std::clamp(emissive[i], 0.0f, 1.0f);
    }
    while (true) {
      const Token t = _lex.next();
      if (t.kind == Tok::Close) return true;
      if (t.kind == Tok::End) return fail("file ends inside a material");
      if (t.kind == Tok::Bad) return fail(t.text);
      if (t.kind == Tok::Name && (t.text == "TextureFilename" || t.text == "TextureFileName")) {
        std::string ignored;
        if (!openObject(ignored)) return false;
        const Token file = _lex.next();
        if (file.kind == Tok::Bad) return fail(file.text);
        if (file.kind != Tok::String) return fail("texture file name is not a string");
        m.texture = file.text;
        if (!expectClose()) return false;
      } else if (t.kind == Tok::Name) {
        std::string ignored;
        if (!openObject(ignored) || !skipBlock(depth + 1)) return false;
      } else if (t.kind == Tok::Open) {
        if (!skipBlock(depth + 1)) return false;
      } else {
        return fail("unexpected '" + t.text + "' in a material");
      }
    }
  }

  // What a mesh object holds before it is split by material. A triangle followed by a quad gives
  // faceStart 0, 3, 7: one entry more than there are faces, so the end of the last face needs no
  // special case.
  struct RawMesh {
    std::vector<float> positions;  // 3 per vertex
    std::vector<std::uint32_t> faceStart, faceCorners;  // corners of face f: [faceStart[f], faceStart[f + 1])
    std::vector<float> normals;
    std::vector<std::uint32_t> normalCorners;  // one normal index per face corner
    // Two per vertex, or empty when the mesh has no texture coordinates.
    std::vector<float> uvs;
    std::vector<std::uint32_t> colours;
    // May be shorter than the face list; build then repeats the last entry.
    std::vector<std::uint32_t> faceMaterial;
    std::vector<MeshMaterial> materials;
    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t faceCount() const { return faceStart.empty() ? 0 : faceStart.size() - 1; }
  };

  // Faces: a corner count of at least 3, then that many indices below bound.
  bool faces(std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& corners, std::size_t bound,
             const std::vector<std::uint32_t>* shape, const char* what) {
    std::size_t count = 0;
    // The shortest face is 7 bytes, such as "3 0 0 0". The limits of 1 << 22 faces and 64 corners
    // allow at most 268435456 corners, which fits the 32-bit offsets.
    if (!readCount(count, 7, 1u << 22, what)) return false;
    // shape is the faceStart of the mesh's own faces. Face normals must match it in face count and
    // in corners per face, because build looks up a corner's position and its normal with the same
    // index.
    if (shape && count + 1 != shape->size()) return fail(std::string(what) + " count differs from the mesh's faces");
    start.reserve(count + 1);
    start.push_back(0);
    for (std::size_t f = 0; f < count; ++f) {
      std::size_t n = 0;
      if (!readCount(n, 2, kMaxFaceCorners, "face corner")) return false;
      if (n < 3) return fail("a face with fewer than 3 corners");
      if (shape && n != (*shape)[f + 1] - (*shape)[f]) return fail(std::string(what) + " corner count differs from its face");
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t index = 0;
        if (!readIndex(index, bound, what)) return false;
        corners.push_back(static_cast<std::uint32_t>(index));
      }
      start.push_back(static_cast<std::uint32_t>(corners.size()));
    }
    return true;
  }

  // Vertices and faces come first and in this order, because the face indices and the optional
  // parts are checked against them. The groups are built only at the closing brace, when normals,
  // texture coordinates, colours and materials have all been seen.
  bool mesh(FrameData& frame, int depth) {
    RawMesh raw;
    std::size_t vertices = 0;
    // Three one-digit numbers and two separators make 5 bytes, the least a vertex can take.
    if (!readCount(vertices, 5, kMaxGroupVertices, "vertex")) return false;
    raw.positions.resize(vertices * 3);
    for (float& v : raw.positions)
      if (!readFloat(v)) return false;
    if (!faces(raw.faceStart, raw.faceCorners, vertices, nullptr, "face")) return false;
    while (true) {
      const Token t = _lex.next();
      if (t.kind == Tok::Close) break;
      if (t.kind == Tok::End) return fail("file ends inside a mesh");
      if (t.kind == Tok::Bad) return fail(t.text);
      if (t.kind == Tok::Open) {
        if (!skipBlock(depth + 1)) return false;
        continue;
      }
      if (t.kind != Tok::Name) return fail("unexpected '" + t.text + "' in a mesh");
      std::string ignored;
      // When openObject fails it has already set its own message, which fail keeps; this text
      // therefore appears only for a template.
      if (t.text == "template" || !openObject(ignored)) return fail("unexpected template in a mesh");
      bool ok;
      if (t.text == "MeshNormals") ok = meshNormals(raw);
      else if (t.text == "MeshTextureCoords") ok = textureCoords(raw);
      else if (t.text == "MeshVertexColors") ok = vertexColours(raw);
      else if (t.text == "MeshMaterialList") ok = materialList(raw, depth + 1);
      else ok = skipBlock(depth + 1);
      if (!ok) return false;
    }
    MeshData data;
    if (!build(raw, data)) return false;
    frame.visuals.push_back(std::move(data));
    return true;
  }

  bool meshNormals(RawMesh& raw) {
    std::size_t count = 0;
    if (!readCount(count, 5, 1u << 22, "normal")) return false;
    // The number of normals is independent of the number of vertices; the face list after them
    // says which corner uses which normal.
    raw.normals.resize(count * 3);
    for (float& v : raw.normals)
      if (!readFloat(v)) return false;
    std::vector<std::uint32_t> start;
    if (!faces(start, raw.normalCorners, count, &raw.faceStart, "face normal")) return false;
    return expectClose();
  }

  bool textureCoords(RawMesh& raw) {
    std::size_t count = 0;
    if (!readCount(count, 3, kMaxGroupVertices, "texture coordinate")) return false;
    // Coordinates have no indices of their own: entry i belongs to vertex i, so the counts must be
    // equal.
    if (count != raw.vertexCount()) return fail("texture coordinate count differs from the vertex count");
    raw.uvs.resize(count * 2);
    for (float& v : raw.uvs)
      if (!readFloat(v)) return false;
    return expectClose();
  }

  bool vertexColours(RawMesh& raw) {
    std::size_t count = 0;
    if (!readCount(count, 9, kMaxGroupVertices, "vertex colour")) return false;
    // Each entry names its vertex, so the list may be partial or in any order. Vertices it leaves
    // out stay opaque white, and a repeated index takes the last colour.
    raw.colours.assign(raw.vertexCount(), 0xFFFFFFFF);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t index = 0;
      float rgba[4];
      if (!readIndex(index, raw.vertexCount(), "vertex colour") || !colour(rgba, 4)) return false;
      raw.colours[index] = colourWord(rgba);
    }
    return expectClose();
  }

  // The face indices come before the materials, so they are checked against the declared count.
  // The materials then follow inline or as a name in braces, and their number is compared with
  // that count.
  bool materialList(RawMesh& raw, int depth) {
    std::size_t materials = 0, indexes = 0;
    if (!readCount(materials, 2, 4096, "material")) return false;
    if (!readCount(indexes, 1, raw.faceCount(), "face material")) return false;
    if (materials == 0 && indexes > 0) return fail("face materials without materials");
    raw.faceMaterial.reserve(indexes);
    for (std::size_t i = 0; i < indexes; ++i) {
      std::size_t m = 0;
      if (!readIndex(m, materials, "material")) return false;
      raw.faceMaterial.push_back(static_cast<std::uint32_t>(m));
    }
    while (true) {
      const Token t = _lex.next();
      if (t.kind == Tok::Close) break;
      if (t.kind == Tok::End) return fail("file ends inside a material list");
      if (t.kind == Tok::Bad) return fail(t.text);
      if (t.kind == Tok::Open) {
        const Token name = _lex.next();
        if (name.kind != Tok::Name) return fail("bad material reference");
        const auto found = _materials.find(name.text);
        if (found == _materials.end()) return fail("material '" + name.text + "' is not defined before its use");
        // The material is copied, so a later redefinition of the name does not change this mesh.
        raw.materials.push_back(found->second);
        if (!expectClose()) return false;
      } else if (t.kind == Tok::Name && t.text == "Material") {
        std::string name;
        if (!openObject(name)) return false;
        MeshMaterial m;
        if (!material(m, depth + 1)) return false;
        // A named inline material can be referenced by later meshes as well.
        if (!name.empty()) _materials[name] = m;
        raw.materials.push_back(m);
      } else if (t.kind == Tok::Name) {
        std::string ignored;
        if (!openObject(ignored) || !skipBlock(depth + 1)) return false;
      } else {
        return fail("unexpected '" + t.text + "' in a material list");
      }
      if (raw.materials.size() > materials) return fail("more materials than the material list says");
    }
    // Needed because the face indices were accepted on the strength of the declared count; with
    // fewer materials build would pick a group that does not exist.
    if (raw.materials.size() < materials) return fail("fewer materials than the material list says");
    return true;
  }

  // One group per material; each face corner becomes a group vertex (shared while position
  // and normal agree), faces are split into triangle fans.
  bool build(const RawMesh& raw, MeshData& out) {
    // A mesh without materials still gets one group, with the default white material.
    const std::size_t groupCount = std::max<std::size_t>(raw.materials.size(), 1);
    out.groups.resize(groupCount);
    for (std::size_t g = 0; g < groupCount; ++g)
      if (g < raw.materials.size()) out.groups[g].material = raw.materials[g];
    std::vector<float> smooth;
    // Without normals in the file one is computed per position, so the position index also serves
    // as the normal index below.
    if (raw.normals.empty()) smooth = smoothNormals(raw);
    // One map per group, since indices count within a group: a corner used by two materials is
    // stored once in each.
    std::vector<std::map<std::uint64_t, std::uint16_t>> shared(groupCount);
    for (std::size_t f = 0; f < raw.faceCount(); ++f) {
      std::size_t g = 0;
      // A list shorter than the faces goes on with its last entry: with indices 0, 2 and ten
      // faces, face 0 goes to group 0 and the other nine to group 2.
      if (!raw.faceMaterial.empty()) g = raw.faceMaterial[std::min(f, raw.faceMaterial.size() - 1)];
      MeshGroup& group = out.groups[g];
      const std::uint32_t begin = raw.faceStart[f], end = raw.faceStart[f + 1];
      std::uint16_t corner[kMaxFaceCorners];
      for (std::uint32_t c = begin; c < end; ++c) {
        const std::uint32_t p = raw.faceCorners[c];
        const std::uint32_t n = raw.normals.empty() ? p : raw.normalCorners[c];
        // Position in the high half, normal in the low half: 5 and 7 give 0x0000000500000007.
        // Texture coordinates and colour follow from the position alone, so they need no place in
        // the key.
        const std::uint64_t key = std::uint64_t{p} << 32 | n;
        auto it = shared[g].find(key);
        if (it == shared[g].end()) {
          // Positions with several normals are stored several times, so a group can outgrow the
          // limit already checked on the mesh's vertices. Tested before adding, it keeps the
          // largest index at 65534.
          if (group.vertices.size() >= kMaxGroupVertices) return fail("a material group with more than 65535 vertices");
          MeshVertex v;
          v.x = raw.positions[p * 3], v.y = raw.positions[p * 3 + 1], v.z = raw.positions[p * 3 + 2];
          const std::vector<float>& normals = raw.normals.empty() ? smooth : raw.normals;
          v.nx = normals[n * 3], v.ny = normals[n * 3 + 1], v.nz = normals[n * 3 + 2];
          if (!raw.uvs.empty()) v.u = raw.uvs[p * 2], v.v = raw.uvs[p * 2 + 1];
          if (!raw.colours.empty()) v.colour = raw.colours[p];
          it = shared[g].emplace(key, static_cast<std::uint16_t>(group.vertices.size())).first;
          group.vertices.push_back(v);
        }
        corner[c - begin] = it->second;
      }
      // The same fan as in the .pfr reader: a quad gives corners 0 1 2 and 0 2 3.
      for (std::uint32_t i = 1; i + 1 < end - begin; ++i) group.triangles.push_back({corner[0], corner[i], corner[i + 1]});
    }
    return true;
  }

  // Gives each position the normalised sum of the normals of the faces around it. The cross
  // products are not normalised first, and their length is twice the triangle's area, so larger
  // faces weigh more.
  static std::vector<float> smoothNormals(const RawMesh& raw) {
    std::vector<float> n(raw.positions.size(), 0.0f);
    for (std::size_t f = 0; f < raw.faceCount(); ++f) {
      const std::uint32_t begin = raw.faceStart[f], end = raw.faceStart[f + 1];
      const float* a = &raw.positions[raw.faceCorners[begin] * 3];
      for (std::uint32_t i = begin + 1; i + 1 < end; ++i) {
        const float* b = &raw.positions[raw.faceCorners[i] * 3];
        const float* c = &raw.positions[raw.faceCorners[i + 1] * 3];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // Each fan triangle adds to all corners of its face, not just its own three, so both
        // halves of a quad count equally at its four corners.
        for (std::uint32_t k = begin; k < end; ++k)
          for (int j = 0; j < 3; ++j) n[raw.faceCorners[k] * 3 + j] += cross[j];
      }
    }
    for (std::size_t v = 0; v + 2 < n.size(); v += 3) {
      const float len = std::sqrt(n[v] * n[v] + n[v + 1] * n[v + 1] + n[v + 2] * n[v + 2]);
      // A vertex that no face uses, or whose faces have no area or cancel out, has no direction to
      // normalise; it gets an upward y instead of a division by zero.
      if (len > 1e-12f)
        for (int j = 0; j < 3; ++j) n[v + j] /= len;
      else
        n[v + 1] = 1.0f;
    }
    return n;
  }

  Lexer _lex;
  std::map<std::string, MeshMaterial> _materials;
};

}  // namespace

// The header is 16 bytes, of which bytes 0 to 3 and 8 to 11 are checked; the rest of it is
// ignored. The length test must come first, as the comparisons read those bytes. On failure root
// is left empty, even when parsing had already filled part of it.
bool readXModel(std::span<const std::uint8_t> bytes, FrameData& root, std::string& error) {
  root = FrameData{};
  error.clear();
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof ", 4) != 0) {
    error = "not a .x file (no \"xof \" header)";
    return false;
  }
  if (std::memcmp(bytes.data() + 8, "txt ", 4) != 0) {
    error = "only text .x files are read";
    return false;
  }
  XParser parser(bytes.subspan(16));
  if (!parser.parse(root)) {
    error = parser.error;
    root = FrameData{};
    return false;
  }
  return true;
}

namespace {

// Walks the tree depth first and adds a copy of each group, moved into the root's space. Triangles
// and material need no change, because the vertices keep their order within the group.
void appendPlaced(const FrameData& frame, const kov::platform::device3d::Matrix4& above, MeshData& out, bool isRoot) {
  // With row vectors the frame's own transform stands on the left and is applied before those
  // above it. The root's own transform is not applied.
  const kov::platform::device3d::Matrix4 placed = isRoot ? above : frame.transform * above;
  for (const MeshData& mesh : frame.visuals)
    for (const MeshGroup& group : mesh.groups) {
      MeshGroup g = group;
      for (MeshVertex& v : g.vertices) {
        const float x = v.x, y = v.y, z = v.z;
        v.x = x * placed.m[0][0] + y * placed.m[1][0] + z * placed.m[2][0] + placed.m[3][0];
        v.y = x * placed.m[0][1] + y * placed.m[1][1] + z * placed.m[2][1] + placed.m[3][1];
        v.z = x * placed.m[0][2] + y * placed.m[1][2] + z * placed.m[2][2] + placed.m[3][2];
        const float nx = v.nx, ny = v.ny, nz = v.nz;
        // Normals are directions, so the translation in row 3 is left out.
        v.nx = nx * placed.m[0][0] + ny * placed.m[1][0] + nz * placed.m[2][0];
        v.ny = nx * placed.m[0][1] + ny * placed.m[1][1] + nz * placed.m[2][1];
        v.nz = nx * placed.m[0][2] + ny * placed.m[1][2] + nz * placed.m[2][2];
        // A scale in the matrix changes the length of the normal, so it is brought back to 1; one
        // of almost no length is left as it is rather than divided.
        const float len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        if (len > 1e-12f) v.nx /= len, v.ny /= len, v.nz /= len;
      }
      out.groups.push_back(std::move(g));
    }
  for (const FrameData& child : frame.children) appendPlaced(child, placed, out, false);
}

}  // namespace

// The result holds one group for each group in the tree, a frame's own before its children's;
// groups with equal materials are not merged. root itself is unchanged.
MeshData flattenFrames(const FrameData& root) {
  MeshData out;
  appendPlaced(root, kov::platform::device3d::Matrix4::identity(), out, true);
  return out;
}

bool meshBounds(const MeshData& mesh, float minimum[3], float maximum[3]) {
  bool any = false;
  for (const MeshGroup& g : mesh.groups)
    for (const MeshVertex& v : g.vertices) {
      const float p[3] = {v.x, v.y, v.z};
      for (int i = 0; i < 3; ++i) {
        // The first vertex sets all three axes whatever the caller's arrays held, because any
        // turns true only after this loop. With no vertices the arrays are left untouched.
        if (!any || p[i] < minimum[i]) minimum[i] = p[i];
        if (!any || p[i] > maximum[i]) maximum[i] = p[i];
      }
      any = true;
    }
  return any;
}

// Scales positions about the origin and leaves normals alone. Bounds taken earlier no longer fit
// the mesh afterwards.
void scaleMesh(MeshData& mesh, float scale) {
  for (MeshGroup& g : mesh.groups)
    for (MeshVertex& v : g.vertices) v.x *= scale, v.y *= scale, v.z *= scale;
}
