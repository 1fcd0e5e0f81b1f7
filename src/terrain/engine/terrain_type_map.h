// The terrain-type map: a general classification tree and eleven area-kind trees of binary
// space partitioning nodes over the plane, read once from "TerrainType.dat".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct BspNode {
  std::unique_ptr<BspNode> child0;
  std::unique_ptr<BspNode> child1;
  std::unique_ptr<std::array<double, 4>> line;  // a, b, c, d; null for a node without children
  std::int32_t type = 0;
  std::int32_t value = 0;
};

class TerrainTypeMap {
 public:
  static constexpr int kKindCount = 11;
  // Limits that keep a damaged or hostile file from exhausting the stack or the memory.
  static constexpr int kMaxDepth = 256;
  static constexpr int kMaxNodes = 1 << 20;

  // 1 when every tree was read; 0 when the file cannot be opened or is damaged (then
  // nothing of it is kept and the queries answer 0).
  int Load(const std::string& path);
  int LoadFromBytes(const std::string& bytes);
  void Free();
  bool loaded() const { return _loaded; }

  // The leaf type of the general tree at (x, y), its value through value; 0 when not loaded.
  int TerrainType(int x, int y, int* value) const;
  // 1 when (x, y) belongs to the area kind.
  int IsOfKind(int kind, int x, int y) const;

 private:
  std::unique_ptr<BspNode> _general;
  std::array<std::unique_ptr<BspNode>, kKindCount> _kinds;
  bool _loaded = false;
};

// The leaf that holds (x, y); a node whose chosen child is missing ends the search itself.
const BspNode* findTerrainTypeLeaf(const BspNode* root, int x, int y);
