/*
 * Checks the map that classifies ground points by walking binary trees of splitting lines. A file
 * holds one general tree, which gives a type and a value, followed by eleven trees that answer
 * whether a point is of a given kind. The helpers build such files in memory, and the tests load
 * them from bytes or from disk and query points on both sides of the lines. Damaged input must be
 * refused as a whole, even when a good map was loaded before.
 */
#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>

#include "terrain/engine/terrain_type_map.h"
#include "terrainwriters/terrain_type_writer.h"
#include "test_folder.h"

namespace {

using terrainwriters::SplitLine;
using terrainwriters::TerrainTypeFile;
using terrainwriters::TypeNode;

// Puts the same leaf in the general tree and in each kind tree, so no query depends on position.
TerrainTypeFile oneLeafEverywhere(int type, int value) {
  TerrainTypeFile file;
  file.general = TypeNode::leaf(type, value);
  for (auto& kind : file.kinds) kind = TypeNode::leaf(type, value);
  return file;
}

// x >= 100 is water (type 3, value 7); west of it land (type 2, value 5). Kind 4 marks the
// square 0 <= x < 50, 0 <= y < 50.
TerrainTypeFile splitMap() {
  TerrainTypeFile file;
  // A split compares a * x + b * y with the third number: below it the first child is taken,
  // otherwise the second. With {1, 0, 100, 0}, x = 99 is land and x = 100 is water.
  file.general = TypeNode::split({1, 0, 100, 0}, TypeNode::leaf(2, 5), TypeNode::leaf(3, 7));
  for (auto& kind : file.kinds) kind = TypeNode::leaf(0, 0);
  // Kind 4 is marked by bit 4 of the leaf's value, hence 1 << 4.
  auto inside = TypeNode::leaf(1, 1 << 4);
  // A function rather than one shared leaf, because four places in the tree each need a node of
  // their own.
  auto outside = [] { return TypeNode::leaf(1, 0); };
  // x < 50, then y < 50, then x >= 0, then y >= 0.
  auto yLow = TypeNode::split({0, 1, 0, 0}, outside(), std::move(inside));
  auto xLow = TypeNode::split({1, 0, 0, 0}, outside(), std::move(yLow));
  auto yHigh = TypeNode::split({0, 1, 50, 0}, std::move(xLow), outside());
  // The tree is built from the innermost test outwards because each child is moved into its
  // parent. Point (49, 49) passes all four tests and reaches the marked leaf, while (50, 10)
  // already leaves at this first one.
  file.kinds[4] = TypeNode::split({1, 0, 50, 0}, std::move(yHigh), outside());
  return file;
}

TEST(TerrainTypeMap, OneLeafPerTreeClassifiesEveryPoint) {
  TerrainTypeMap map;
  ASSERT_EQ(map.LoadFromBytes(terrainwriters::encodeTerrainTypeFile(oneLeafEverywhere(1, 4))), 1);
  for (auto [x, y] : {std::pair{0, 0}, {-100000, 5}, {123456, -98765}}) {
    int value = 0;
    EXPECT_EQ(map.TerrainType(x, y, &value), 1);
    EXPECT_EQ(value, 4);
    // The value 4 has only bit 2 set, so kind 2 matches and kind 3 does not. Kind 0 answers 1
    // although bit 0 is clear, so it does not follow the bit rule. Kinds run from 0 to 10, and
    // numbers outside that range answer 0.
    EXPECT_EQ(map.IsOfKind(2, x, y), 1);
    EXPECT_EQ(map.IsOfKind(3, x, y), 0);
    EXPECT_EQ(map.IsOfKind(0, x, y), 1);
    EXPECT_EQ(map.IsOfKind(11, x, y), 0);
    EXPECT_EQ(map.IsOfKind(-1, x, y), 0);
  }
}

TEST(TerrainTypeMap, NothingLoadedAnswersZero) {
  TerrainTypeMap map;
  int value = 99;
  EXPECT_EQ(map.Load("/nonexistent/TerrainType.dat"), 0);
  EXPECT_EQ(map.TerrainType(1, 1, &value), 0);
  // A query without a map leaves the caller's value untouched.
  EXPECT_EQ(value, 99);
  for (int kind = 0; kind < 11; ++kind) EXPECT_EQ(map.IsOfKind(kind, 1, 1), 0);
}

TEST(TerrainTypeMap, KnownPointsOfASplitMap) {
  const TestFolder folder("kov-terrain-type");
  const auto path = folder / "TerrainType.dat";
  ASSERT_TRUE(terrainwriters::writeTerrainTypeFile(path, splitMap()));
  TerrainTypeMap map;
  ASSERT_EQ(map.Load(path.string()), 1);
  // The file is deleted before the first query, so the answers must come from memory.
  std::filesystem::remove(path);
  struct Case {
    int x, y, type, value, kind4;
  };
  const Case cases[] = {
      {99, 0, 2, 5, 0},    {100, 0, 3, 7, 0},  // on the line: child 1
      {-5, 10, 2, 5, 0},   {0, 0, 2, 5, 1},     {49, 49, 2, 5, 1},
      {50, 10, 2, 5, 0},   {10, 50, 2, 5, 0},   {500, -3, 3, 7, 0},
  };
  for (const Case& c : cases) {
    int value = -1;
    EXPECT_EQ(map.TerrainType(c.x, c.y, &value), c.type) << c.x << "," << c.y;
    EXPECT_EQ(value, c.value) << c.x << "," << c.y;
    EXPECT_EQ(map.IsOfKind(4, c.x, c.y), c.kind4) << c.x << "," << c.y;
  }
}

TEST(TerrainTypeMap, DamagedFilesAreRefusedAndNothingIsKept) {
  std::string oneChildNoLine;
  terrainwriters::appendNodeRecord(oneChildNoLine, 0, 0, 0, 1, {});
  terrainwriters::appendNodeRecord(oneChildNoLine, 1, 4, 0, 0, {});

  std::string tooDeep;
  // Each record has a single child, which makes a chain deeper than kMaxDepth. The limit bounds
  // how far a file can make the loader descend.
  for (int i = 0; i < TerrainTypeMap::kMaxDepth + 5; ++i) terrainwriters::appendNodeRecord(tooDeep, 0, 0, 1, 0, {1, 0, 0, 0});
  terrainwriters::appendNodeRecord(tooDeep, 1, 4, 0, 0, {});

  // Splitting lines that are no numbers choose no side.
  std::string nanLine, infiniteLine;
  terrainwriters::appendNodeRecord(nanLine, 1, 8, 1, 0, {1, std::numeric_limits<double>::quiet_NaN(), 10, 0});
  terrainwriters::appendNodeRecord(nanLine, 1, 16, 0, 0, {});
  terrainwriters::appendNodeRecord(infiniteLine, 1, 8, 1, 0, {1, 0, std::numeric_limits<double>::infinity(), 0});
  terrainwriters::appendNodeRecord(infiniteLine, 1, 16, 0, 0, {});

  const std::string good = terrainwriters::encodeTerrainTypeFile(splitMap());
  const std::string truncated = good.substr(0, good.size() - 10);

  for (const std::string& bytes : {oneChildNoLine, tooDeep, truncated, std::string("abc"), nanLine, infiniteLine}) {
    TerrainTypeMap map;
    // A good map is loaded first so that the refusal has something to discard. Afterwards the old
    // map must not answer either.
    ASSERT_EQ(map.LoadFromBytes(good), 1);
    EXPECT_EQ(map.LoadFromBytes(bytes), 0);
    EXPECT_FALSE(map.loaded());
    int value = 0;
    EXPECT_EQ(map.TerrainType(0, 0, &value), 0);
    EXPECT_EQ(map.IsOfKind(0, 0, 0), 0);
  }
}

TEST(TerrainTypeMap, ANodeWithOnlyChildOneStopsWhereChildZeroIsMissing) {
  std::string bytes;
  terrainwriters::appendNodeRecord(bytes, 1, 8, 1, 0, {1, 0, 10, 0});
  terrainwriters::appendNodeRecord(bytes, 1, 16, 0, 0, {});
  // The loader expects all eleven kind trees after the general one, so each is given as an empty
  // node.
  for (int i = 0; i < 11; ++i) terrainwriters::appendNodeRecord(bytes, 0, 0, 0, 0, {});
  TerrainTypeMap map;
  ASSERT_EQ(map.LoadFromBytes(bytes), 1);
  int value = 0;
  // x = 20 is past the line at 10 and reaches the child's 16. x = 0 would need the missing child,
  // so the walk ends at the parent and returns its own 8.
  EXPECT_EQ(map.TerrainType(20, 0, &value), 1);
  EXPECT_EQ(value, 16);
  EXPECT_EQ(map.TerrainType(0, 0, &value), 1);
  EXPECT_EQ(value, 8);
}

}  // namespace
