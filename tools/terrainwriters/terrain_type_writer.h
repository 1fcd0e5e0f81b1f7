// Writer of the terrain-type map file "TerrainType.dat": one general tree and eleven kind
// trees of binary space partitioning nodes, each written in pre-order (node record, then
// the subtree of child 1, then the subtree of child 0), little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace terrainwriters {

// The splitting line a, b, c, d: a point (x, y) lies on the child-1 side when
// x * a + y * b >= c - d.
struct SplitLine {
  double a = 0, b = 0, c = 0, d = 0;
};

struct TypeNode {
  std::int32_t type = 0;
  std::int32_t value = 0;
  SplitLine line;                    // used only when the node has children
  std::unique_ptr<TypeNode> child0;  // the side where x * a + y * b < c - d
  std::unique_ptr<TypeNode> child1;  // the side where x * a + y * b >= c - d

  static std::unique_ptr<TypeNode> leaf(std::int32_t type, std::int32_t value);
  // A node split by the line x * a + y * b = c - d.
  static std::unique_ptr<TypeNode> split(const SplitLine& line, std::unique_ptr<TypeNode> below,
                                         std::unique_ptr<TypeNode> atOrAbove);
};

inline constexpr int kKindTreeCount = 11;

struct TerrainTypeFile {
  std::unique_ptr<TypeNode> general;
  std::array<std::unique_ptr<TypeNode>, kKindTreeCount> kinds;  // a missing tree is written as one leaf (0, 0)
};

// One node record as it stands in the file (for well-formed and deliberately malformed
// content alike): the line is written only when hasChild1 is 1.
void appendNodeRecord(std::string& out, std::int32_t type, std::int32_t value, std::int32_t hasChild1,
                      std::int32_t hasChild0, const SplitLine& line);

// A tree in pre-order.
void appendTree(std::string& out, const TypeNode& node);

std::string encodeTerrainTypeFile(const TerrainTypeFile& file);
bool writeTerrainTypeFile(const std::filesystem::path& path, const TerrainTypeFile& file);

}  // namespace terrainwriters
