/*
 * Flattens in-memory trees of splitting lines into one byte string and saves it. The trees follow
 * one another with no count, offset or separator, so where each ends shows only in the child words
 * of its records, and one stray byte would shift everything after it. Control runs from the file
 * function through the encoder to a recursive walk that emits a record per node.
 */
#include "terrain_type_writer.h"

#include <cstring>

#include "platform/file_io.h"

namespace terrainwriters {
namespace {

void appendInt32(std::string& out, std::int32_t value) {
  // Unsigned bits make the shifts well defined for negative values too: -2 goes out as FE FF FF
  // FF.
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void appendDouble(std::string& out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

std::unique_ptr<TypeNode> TypeNode::leaf(std::int32_t type, std::int32_t value) {
  auto node = std::make_unique<TypeNode>();
  node->type = type;
  node->value = value;
  return node;
}

std::unique_ptr<TypeNode> TypeNode::split(const SplitLine& line, std::unique_ptr<TypeNode> below,
                                          std::unique_ptr<TypeNode> atOrAbove) {
  auto node = std::make_unique<TypeNode>();
  node->line = line;
  node->child0 = std::move(below);
  node->child1 = std::move(atOrAbove);
  return node;
}

void appendNodeRecord(std::string& out, std::int32_t type, std::int32_t value, std::int32_t hasChild1,
                      std::int32_t hasChild0, const SplitLine& line) {
  appendInt32(out, type);
  appendInt32(out, value);
  appendInt32(out, hasChild1);
  appendInt32(out, hasChild0);
  // A record takes 16 bytes, or 48 with its line. Only exactly 1 brings the line: a 2 is written
  // as a word but adds nothing.
  if (hasChild1 == 1) {
    appendDouble(out, line.a);
    appendDouble(out, line.b);
    appendDouble(out, line.c);
    appendDouble(out, line.d);
  }
}

void appendTree(std::string& out, const TypeNode& node) {
  const bool hasChildren = node.child0 || node.child1;
  // A node with children always carries its line, so the child-1 word is set for it; a
  // missing child 1 of such a node is written as an empty leaf.
  appendNodeRecord(out, node.type, node.value, hasChildren ? 1 : 0, node.child0 ? 1 : 0, node.line);
  if (!hasChildren) return;
  if (node.child1) {
    appendTree(out, *node.child1);
  } else {
    appendNodeRecord(out, 0, 0, 0, 0, {});
  }
  // A missing child 0 needs no filler, because its word already went out as 0. A node with two
  // leaves takes 48 + 16 + 16 = 80 bytes.
  if (node.child0) appendTree(out, *node.child0);
}

std::string encodeTerrainTypeFile(const TerrainTypeFile& file) {
  std::string out;
  const TypeNode emptyLeaf;
  appendTree(out, file.general ? *file.general : emptyLeaf);
  for (const auto& kind : file.kinds) appendTree(out, kind ? *kind : emptyLeaf);
  return out;
}

bool writeTerrainTypeFile(const std::filesystem::path& path, const TerrainTypeFile& file) {
  return kov::platform::writeFileBytes(path, encodeTerrainTypeFile(file));
}

}  // namespace terrainwriters
