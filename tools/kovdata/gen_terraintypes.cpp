// Writes the demo world's terrain-type map "TerrainType.dat" (water, runway and forest laid
// over the demo terrain, with the storm band along the world's edge and the warning band
// inside it) and its time-of-day colour sets "DefColorSet.tcs", both in the root folder.
#include <algorithm>
#include <array>
#include <cmath>

#include "kovdata/generator.h"
#include "streamwriter/demo_terrain.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/terrain_type_writer.h"

namespace {

using terrainwriters::SplitLine;
using terrainwriters::TypeNode;

// The map's frame: the facade shifts game coordinates by (+337, -410) before a lookup.
constexpr double kShiftX = 337.0, kShiftY = -410.0;

// Area kinds of the map (value 1 << kind in the general tree).
constexpr int kOpen = 0, kWater = 1, kRunway = 3, kForest = 4;

// The world's edge: the outermost band is the storm zone (type bit 64), the band inside it
// the warning zone (bit 256) that tells the player to turn back (widths in metres).
constexpr double kStormBand = 4000.0;
constexpr double kWarningBand = 6000.0;
constexpr int kStormBit = 64;
constexpr int kWarningBit = 256;

// The general tree's leaf type is what the flight model reads of the ground under the
// wheels: runway (16), rough ground that breaks an aircraft rolling fast over it (1 grass,
// 8 forest) and ground nothing rolls on (2, water).
int groundBits(int kind) {
  switch (kind) {
    case kRunway: return 16;
    case kWater: return 2;
    case kForest: return 8;
    default: return 1;
  }
}

std::unique_ptr<TypeNode> groundLeaf(int kind) { return TypeNode::leaf(groundBits(kind), 1 << kind); }

int kindAt(double u, double v) {
  switch (demoterrain::groundKind(u - kShiftX, v - kShiftY)) {
    case demoterrain::GroundKind::Water: return kWater;
    case demoterrain::GroundKind::Forest: return kForest;
    default: return kOpen;  // runways are carved in exactly afterwards
  }
}

double airfieldDistance(double u, double v) {
  double best = 1e18;
  for (const auto& a : demoterrain::airfields()) best = std::min(best, std::hypot(u - kShiftX - a.x, v - kShiftY - a.y));
  return best;
}

// A k-d tree of the ground kinds over a cell: split in half along the longer side until a
// cell shows one kind at its sample points or reaches the smallest size for its place.
std::unique_ptr<TypeNode> buildCell(double u0, double v0, double u1, double v1, int depth) {
  constexpr int kSamples = 4;
  std::array<int, 5> counts{};
  int first = -1;
  bool uniform = true;
  for (int j = 0; j <= kSamples; ++j) {
    for (int i = 0; i <= kSamples; ++i) {
      const int k = kindAt(u0 + (u1 - u0) * i / kSamples, v0 + (v1 - v0) * j / kSamples);
      ++counts[static_cast<std::size_t>(k)];
      if (first < 0) first = k;
      uniform = uniform && k == first;
    }
  }
  const double size = std::max(u1 - u0, v1 - v0);
  const double smallest = airfieldDistance((u0 + u1) / 2, (v0 + v1) / 2) < 30000.0 ? 400.0 : 1500.0;
  if (uniform || size <= smallest || depth >= 40) {
    const int kind = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return groundLeaf(kind);
  }
  if (u1 - u0 >= v1 - v0) {
    const double um = std::floor((u0 + u1) / 2);
    return TypeNode::split({1, 0, um, 0}, buildCell(u0, v0, um, v1, depth + 1), buildCell(um, v0, u1, v1, depth + 1));
  }
  const double vm = std::floor((v0 + v1) / 2);
  return TypeNode::split({0, 1, vm, 0}, buildCell(u0, v0, u1, vm, depth + 1), buildCell(u0, vm, u1, v1, depth + 1));
}

// A rectangle in an airfield's runway frame (along the runway from its reference point,
// across it to the right), as the bounding box it covers in the map's frame.
struct RunwayRect {
  const demoterrain::Airfield* field;
  double along0, along1, across0, across1;
  double u0, v0, u1, v1;
};

std::vector<RunwayRect> runwayRects() {
  std::vector<RunwayRect> rects;
  for (const auto& a : demoterrain::airfields()) {
    const double behind = demoterrain::kRunwayBehind, half = demoterrain::kRunwayWidth / 2;
    for (auto [al0, al1, ac0, ac1] : {std::array<double, 4>{-behind, demoterrain::kRunwayLength - behind, -half, half},
                                      std::array<double, 4>{300.0, 700.0, 80.0, 230.0}}) {
      RunwayRect r{&a, al0, al1, ac0, ac1, 1e18, 1e18, -1e18, -1e18};
      const double h = a.yaw * 3.14159265358979323846 / 180.0, s = std::sin(h), c = std::cos(h);
      for (double al : {al0, al1}) {
        for (double ac : {ac0, ac1}) {
          // along = dx s + dy c, across = dx c - dy s  =>  dx = along s + across c, dy = along c - across s
          const double u = a.x + al * s + ac * c + kShiftX, v = a.y + al * c - ac * s + kShiftY;
          r.u0 = std::min(r.u0, u);
          r.u1 = std::max(r.u1, u);
          r.v0 = std::min(r.v0, v);
          r.v1 = std::max(r.v1, v);
        }
      }
      rects.push_back(r);
    }
  }
  return rects;
}

// Replaces every leaf of a subtree (but runway leaves) by the rectangle carved out of it:
// four half-planes, inside the runway.
std::unique_ptr<TypeNode> carve(const RunwayRect& r, std::unique_ptr<TypeNode> leaf) {
  if (leaf->child0 || leaf->child1) {
    if (leaf->child0) leaf->child0 = carve(r, std::move(leaf->child0));
    if (leaf->child1) leaf->child1 = carve(r, std::move(leaf->child1));
    return leaf;
  }
  if (leaf->value == (1 << kRunway)) return leaf;
  const double h = r.field->yaw * 3.14159265358979323846 / 180.0, s = std::sin(h), c = std::cos(h);
  const double u0 = r.field->x + kShiftX, v0 = r.field->y + kShiftY;
  // along(u, v) = (u - u0) s + (v - v0) c, across(u, v) = (u - u0) c - (v - v0) s
  const double alongAt0 = u0 * s + v0 * c, acrossAt0 = u0 * c - v0 * s;
  const SplitLine lines[4] = {{s, c, alongAt0 + r.along0, 0},
                              {-s, -c, -alongAt0 - r.along1, 0},
                              {c, -s, acrossAt0 + r.across0, 0},
                              {-c, s, -acrossAt0 - r.across1, 0}};
  std::unique_ptr<TypeNode> inside = groundLeaf(kRunway);
  for (int i = 3; i >= 0; --i) inside = TypeNode::split(lines[i], TypeNode::leaf(leaf->type, leaf->value), std::move(inside));
  return inside;
}

// Calls onLeaf(leaf, u0, v0, u1, v1) for every leaf of a tree that splits along the axes
// only, with the cell the leaf covers.
template <typename OnLeaf>
void forEachLeafCell(std::unique_ptr<TypeNode>& node, double u0, double v0, double u1, double v1, OnLeaf&& onLeaf) {
  if (node->child0 || node->child1) {
    const SplitLine& l = node->line;
    if (l.a == 1) {
      forEachLeafCell(node->child0, u0, v0, l.c, v1, onLeaf);
      forEachLeafCell(node->child1, l.c, v0, u1, v1, onLeaf);
    } else {
      forEachLeafCell(node->child0, u0, v0, u1, l.c, onLeaf);
      forEachLeafCell(node->child1, u0, l.c, u1, v1, onLeaf);
    }
    return;
  }
  onLeaf(node, u0, v0, u1, v1);
}

void carveRunways(std::unique_ptr<TypeNode>& tree, double u0, double v0, double u1, double v1,
                  const std::vector<RunwayRect>& rects) {
  forEachLeafCell(tree, u0, v0, u1, v1,
                  [&](std::unique_ptr<TypeNode>& node, double cu0, double cv0, double cu1, double cv1) {
                    for (const RunwayRect& r : rects) {
                      if (r.u1 < cu0 || r.u0 > cu1 || r.v1 < cv0 || r.v0 > cv1) continue;
                      node = carve(r, std::move(node));
                    }
                  });
}

// The map's frame and its edge bands: the lines along each axis where a band begins.
struct EdgeBands {
  double u0, v0, u1, v1;
  std::array<double, 4> linesU() const {
    return {u0 + kStormBand, u0 + kStormBand + kWarningBand, u1 - kStormBand - kWarningBand, u1 - kStormBand};
  }
  std::array<double, 4> linesV() const {
    return {v0 + kStormBand, v0 + kStormBand + kWarningBand, v1 - kStormBand - kWarningBand, v1 - kStormBand};
  }
  // The band bits of a point: storm nearest the edge, then warning, none inside.
  int bitsAt(double u, double v) const {
    const double d = std::min({u - u0, u1 - u, v - v0, v1 - v});
    if (d < kStormBand) return kStormBit;
    if (d < kStormBand + kWarningBand) return kWarningBit;
    return 0;
  }
};

// Adds the edge bands' bits to every leaf they cover; a leaf that a band line crosses is
// split along it first. The general tree splits only along the axes here, so each node's
// cell is known.
void addEdgeBandsToLeaf(std::unique_ptr<TypeNode>& node, double u0, double v0, double u1, double v1,
                        const EdgeBands& bands);

void addEdgeBands(std::unique_ptr<TypeNode>& tree, double u0, double v0, double u1, double v1, const EdgeBands& bands) {
  forEachLeafCell(tree, u0, v0, u1, v1,
                  [&](std::unique_ptr<TypeNode>& node, double cu0, double cv0, double cu1, double cv1) {
                    addEdgeBandsToLeaf(node, cu0, cv0, cu1, cv1, bands);
                  });
}

void addEdgeBandsToLeaf(std::unique_ptr<TypeNode>& node, double u0, double v0, double u1, double v1,
                        const EdgeBands& bands) {
  for (double c : bands.linesU()) {
    if (c <= u0 || c >= u1) continue;
    node =
        TypeNode::split({1, 0, c, 0}, TypeNode::leaf(node->type, node->value), TypeNode::leaf(node->type, node->value));
    addEdgeBands(node, u0, v0, u1, v1, bands);
    return;
  }
  for (double c : bands.linesV()) {
    if (c <= v0 || c >= v1) continue;
    node =
        TypeNode::split({0, 1, c, 0}, TypeNode::leaf(node->type, node->value), TypeNode::leaf(node->type, node->value));
    addEdgeBands(node, u0, v0, u1, v1, bands);
    return;
  }
  // No band line crosses the cell: one band, or none, covers all of it.
  node->type |= bands.bitsAt((u0 + u1) / 2, (v0 + v1) / 2);
}

// The kind tree of one kind: the general tree with each leaf answering that kind or not.
std::unique_ptr<TypeNode> kindTree(const TypeNode& node, int kind) {
  if (!node.child0 && !node.child1) return TypeNode::leaf(1, node.value == (1 << kind) ? node.value : 0);
  auto copy = TypeNode::split(node.line, node.child0 ? kindTree(*node.child0, kind) : nullptr,
                              node.child1 ? kindTree(*node.child1, kind) : nullptr);
  // Collapse a split whose two sides answer alike.
  if (copy->child0 && copy->child1 && !copy->child0->child0 && !copy->child0->child1 && !copy->child1->child0 &&
      !copy->child1->child1 && copy->child0->value == copy->child1->value) {
    return TypeNode::leaf(1, copy->child0->value);
  }
  return copy;
}

bool writeTerrainTypes(const kovdata::WorldContext& world) {
  using namespace demoterrain;
  const double u0 = worldXFromGrid(kWorldGridX0) + kShiftX, u1 = worldXFromGrid(kWorldGridX1) + kShiftX;
  const double v0 = worldYFromGrid(kWorldGridY1) + kShiftY, v1 = worldYFromGrid(kWorldGridY0) + kShiftY;
  terrainwriters::TerrainTypeFile file;
  file.general = buildCell(std::floor(u0), std::floor(v0), std::ceil(u1), std::ceil(v1), 0);
  // Before the runways are carved: their cuts are not along the axes.
  addEdgeBands(file.general, std::floor(u0), std::floor(v0), std::ceil(u1), std::ceil(v1),
               EdgeBands{std::floor(u0), std::floor(v0), std::ceil(u1), std::ceil(v1)});
  carveRunways(file.general, std::floor(u0), std::floor(v0), std::ceil(u1), std::ceil(v1), runwayRects());
  for (int kind = 0; kind < terrainwriters::kKindTreeCount; ++kind) {
    file.kinds[static_cast<std::size_t>(kind)] =
        (kind == kWater || kind == kRunway || kind == kForest) ? kindTree(*file.general, kind) : TypeNode::leaf(0, 0);
  }
  if (!terrainwriters::writeTerrainTypeFile(world.out / "TerrainType.dat", file)) return false;
  return terrainwriters::writeColorSetFile(world.out / "DefColorSet.tcs", terrainwriters::demoColorSets(),
                                           "Colour sets of the demo world: night, dawn, noon, dusk");
}

}  // namespace

KOVDATA_GENERATOR("terraintypes", 20, writeTerrainTypes);
