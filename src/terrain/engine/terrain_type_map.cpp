/*
 * Reads binary space partitioning trees from a byte string and finds the node for a point by
 * walking down from a root. One reader serves the general tree and then the kind trees, its offset
 * running on from tree to tree, so their order in the data is fixed. A load first drops the old
 * trees and installs new ones only after the last has been read, so the map holds either a
 * complete set or nothing.
 */
#include "terrain/engine/terrain_type_map.h"

#include <cmath>
#include <cstring>

#include "platform/file_io.h"
#include "platform/notice.h"

namespace {

// Holds only a reference to the bytes, so the string must outlive the reader. The offset never
// passes the end, which the unsigned size subtractions in the read methods rely on.
class NodeReader {
 public:
  explicit NodeReader(const std::string& bytes) : _bytes(bytes) {}

  std::unique_ptr<BspNode> readTree() { return readNode(0); }

 private:
  bool readInt32(std::int32_t& out) {
    if (_bytes.size() - _offset < 4) return false;
    std::uint32_t bits = 0;
    // Bytes are joined lowest first whatever the machine's own order: 01 02 00 00 reads as 513.
    // The cast to unsigned char keeps bytes above 127 from being sign-extended.
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(_bytes[_offset + i])) << (8 * i);
    _offset += 4;
    out = static_cast<std::int32_t>(bits);
    return true;
  }

  bool readDouble(double& out) {
    if (_bytes.size() - _offset < 8) return false;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(_bytes[_offset + i])) << (8 * i);
    _offset += 8;
    std::memcpy(&out, &bits, sizeof out);
    return std::isfinite(out);  // a line of NaN or infinities would choose no side soundly
  }

  // Reads the node, then its subtrees depth first, child 1 before child 0. A null from any level
  // is passed up and fails the whole tree.
  std::unique_ptr<BspNode> readNode(int depth) {
    // The depth starts again at 0 for each tree, while the node count runs over all trees of this
    // reader.
    if (depth >= TerrainTypeMap::kMaxDepth || ++_nodes > TerrainTypeMap::kMaxNodes) return nullptr;
    auto node = std::make_unique<BspNode>();
    std::int32_t hasChild1 = 0, hasChild0 = 0;
    if (!readInt32(node->type) || !readInt32(node->value) || !readInt32(hasChild1) || !readInt32(hasChild0)) return nullptr;
    // A child without a splitting line could never be chosen soundly: refuse the node.
    if (hasChild0 == 1 && hasChild1 != 1) return nullptr;
    if (hasChild1 == 1) {
      auto line = std::make_unique<std::array<double, 4>>();
      for (double& v : *line) {
        if (!readDouble(v)) return nullptr;
      }
      node->line = std::move(line);
      node->child1 = readNode(depth + 1);
      if (!node->child1) return nullptr;
    }
    if (hasChild0 == 1) {
      node->child0 = readNode(depth + 1);
      if (!node->child0) return nullptr;
    }
    return node;
  }

  const std::string& _bytes;
  std::size_t _offset = 0;
  int _nodes = 0;
};

}  // namespace

const BspNode* findTerrainTypeLeaf(const BspNode* node, int x, int y) {
  while (node && (node->child0 || node->child1) && node->line) {
    const auto& l = *node->line;
    const double v = x * l[0] + y * l[1];
    // With the line (1, 0, 100, 0), x = 50 gives 100 > 50 and takes child 0; x = 100 is a tie and
    // takes child 1.
    const BspNode* next = (l[2] - l[3] > v) ? node->child0.get() : node->child1.get();
    if (!next) break;
    node = next;
  }
  return node;
}

int TerrainTypeMap::Load(const std::string& path) {
  const auto bytes = kov::platform::readFileText(path);
  if (!bytes) return 0;  // no map: every terrain-type query answers 0
  if (LoadFromBytes(*bytes)) return 1;
  kov::platform::reportFileProblem(path, "not a terrain-type map (corrupt or truncated tree); no terrain types are known");
  return 0;
}

int TerrainTypeMap::LoadFromBytes(const std::string& bytes) {
  Free();
  NodeReader reader(bytes);
  std::unique_ptr<BspNode> general = reader.readTree();
  if (!general) return 0;
  std::array<std::unique_ptr<BspNode>, kKindCount> kinds;
  for (auto& kind : kinds) {
    kind = reader.readTree();
    if (!kind) return 0;  // everything read so far is freed with the locals
  }
  _general = std::move(general);
  _kinds = std::move(kinds);
  _loaded = true;
  return 1;
}

void TerrainTypeMap::Free() {
  _general.reset();
  for (auto& kind : _kinds) kind.reset();
  _loaded = false;
}

int TerrainTypeMap::TerrainType(int x, int y, int* value) const {
  if (!_loaded) return 0;
  const BspNode* leaf = findTerrainTypeLeaf(_general.get(), x, y);
  if (!leaf) return 0;
  if (value) *value = leaf->value;
  return leaf->type;
}

int TerrainTypeMap::IsOfKind(int kind, int x, int y) const {
  if (!_loaded) return 0;
  // Kind 0 holds everywhere once a map is loaded, without consulting its tree, although that tree
  // must still be present in the data.
  if (kind == 0) return 1;
  if (kind < 0 || kind >= kKindCount || !_kinds[kind]) return 0;
  const BspNode* leaf = findTerrainTypeLeaf(_kinds[kind].get(), x, y);
  const int value = (leaf && leaf->type == 1) ? leaf->value : -1;
  // The value must be exactly the kind's own bit: kind 3 needs a leaf of type 1 with value 8, and
  // 9 does not match. The -1 used for other leaves can equal no such bit.
  return value == (1 << kind) ? 1 : 0;
}
