#include "entity/collision_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kernel/math_types.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<std::uint32_t> candidates(const CollisionGrid& grid, float x, float y, std::uint32_t after) {
  std::vector<std::uint32_t> out;
  grid.forEachCandidate(x, y, after, [&](std::uint32_t i) { out.push_back(i); });
  return out;
}

// Every item the exact test finds is a candidate, and the candidates ascend without repeats.
void expectCovers(const CollisionGrid& grid, const std::vector<CollisionGrid::Item>& items, float x, float y,
                  std::uint32_t after) {
  const std::vector<std::uint32_t> found = candidates(grid, x, y, after);
  for (std::size_t k = 1; k < found.size(); ++k) ASSERT_LT(found[k - 1], found[k]) << x << ' ' << y;
  std::size_t next = 0;
  for (std::uint32_t i = after + 1; i < items.size(); ++i) {
    while (next < found.size() && found[next] < i) ++next;
    const bool touches = distanceSquared({x, y, 0.0f}, {items[i].x, items[i].y, 0.0f}) < items[i].sizeSquared;
    if (touches) {
      ASSERT_TRUE(next < found.size() && found[next] == i) << "item " << i << " at " << x << ' ' << y;
    }
  }
}

TEST(CollisionGridTest, EveryTouchingItemIsACandidateInAscendingOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-500.0f, 500.0f);
  std::uniform_real_distribution<float> size(0.0f, 900.0f);
  std::vector<CollisionGrid::Item> items;
  for (int i = 0; i < 2000; ++i) items.push_back({place(random), place(random), size(random)});
  // Discs just reaching a point, a huge one, and ones far out or at the edge of a float.
  items.push_back({0.0f, 0.0f, 1.0e9f});
  items.push_back({1.0e30f, -1.0e30f, 4.0f});
  items.push_back({3.0e38f, 3.0e38f, 3.0e38f});
  items.push_back({-3.0e38f, 0.0f, kInf});
  items.push_back({1.0e-30f, 0.0f, 1.0e-40f});
  CollisionGrid grid;
  grid.build(items);
  for (int k = 0; k < 3000; ++k) {
    const float x = place(random);
    const float y = place(random);
    expectCovers(grid, items, x, y, static_cast<std::uint32_t>(k % 2000));
  }
  // Points just inside the edge of each disc, on both axes and both sides.
  for (std::uint32_t i = 1; i < 2000; i += 2) {
    const float r = std::sqrt(items[i].sizeSquared) * (1.0f - 0x1p-20f);
    for (const float sign : {-1.0f, 1.0f}) {
      expectCovers(grid, items, items[i].x + sign * r, items[i].y, i - 1);
      expectCovers(grid, items, items[i].x, items[i].y + sign * r, i - 1);
    }
  }
  // Points on the items themselves, where the distance is 0, and far ones.
  for (std::uint32_t i = 0; i < items.size(); i += 7) expectCovers(grid, items, items[i].x, items[i].y, 0);
  for (const float far : {1.0e30f, -1.0e30f, 3.0e38f, -3.0e38f, 1.0e-30f})
    expectCovers(grid, items, far, -far, 0);
}

TEST(CollisionGridTest, ItemsAndPointsThatCannotTouchAreLeftOut) {
  const std::vector<CollisionGrid::Item> items = {
      {0, 0, 4},  {0, 0, 0}, {0, 0, -1}, {0, 0, kNaN}, {kNaN, 0, 4}, {0, kInf, 4}, {kInf, kInf, kInf}, {0, 0, kInf},
  };
  CollisionGrid grid;
  grid.build(items);
  EXPECT_EQ(candidates(grid, 1.0f, 1.0f, 0), (std::vector<std::uint32_t>{7}));
  EXPECT_TRUE(candidates(grid, kNaN, 0.0f, 0).empty());
  EXPECT_TRUE(candidates(grid, 0.0f, -kInf, 0).empty());

  // A grid of nothing, and one with only discs of infinite size.
  grid.build({});
  EXPECT_TRUE(candidates(grid, 0.0f, 0.0f, 0).empty());
  const std::vector<CollisionGrid::Item> endless = {{0, 0, 1}, {5, 5, kInf}, {6, 6, kInf}};
  grid.build(endless);
  EXPECT_EQ(candidates(grid, 1.0e6f, 0.0f, 0), (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
