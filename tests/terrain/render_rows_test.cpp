// The row rasteriser against a plain one written here: every sample read one at a time with
// its block looked up afresh whenever the block changes, every pixel of the record shaded and
// projected before the y-buffer test. The two must give the same frame and y-buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "render_engine_fixture.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/heightfield_block_source.h"
#include "terrain/terrain_block.h"
#include "terrainwriters/demo_terrain_blocks.h"

namespace {

using terraintest::EngineRig;
using terraintest::StandaloneSweep;

constexpr std::uint16_t kUntouched = 0x1234;

class PlainRows {
 public:
  PlainRows(TerrainBlockSource& source, bool format565) : _source(source), _format565(format565) {}

  void draw(const std::vector<TerrainRow>& rows, const RotatedRectangle& rect) {
    for (int c = 0; c < kFrameWidthPixels; ++c) yBuffer[static_cast<std::size_t>(c)] = std::clamp(rect.bottomRow(c), 0, kFrameRows - 1);
    for (const TerrainRow& row : rows) drawRow(row);
  }

  std::vector<std::uint16_t> frame = std::vector<std::uint16_t>(static_cast<std::size_t>(kFrameWidthPixels * kFrameRows), kUntouched);
  std::vector<int> yBuffer = std::vector<int>(kFrameWidthPixels);

 private:
  struct Sample {
    int height, r, g, b;
  };

  // Sample i at a + i * (b - a) / 512; a coarser block anywhere on the row makes the whole
  // row take its level.
  std::vector<Sample> sampleRow(const TerrainRow& row, int x0, int n) {
    std::vector<Sample> samples(static_cast<std::size_t>(n));
    int level = std::clamp(row.level, 0, 15);
    for (int attempt = 0; attempt < 16; ++attempt) {
      bool restart = false;
      for (int i = 0; i < n && !restart; ++i) {
        const std::int64_t column = (std::int64_t{row.aColumn} * 512 + (std::int64_t{row.bColumn} - row.aColumn) * (x0 + i));
        const std::int64_t gridRow = (std::int64_t{row.aRow} * 512 + (std::int64_t{row.bRow} - row.aRow) * (x0 + i));
        const auto u = static_cast<std::int32_t>(std::clamp<std::int64_t>(column >> 9, INT32_MIN, INT32_MAX));
        const auto v = static_cast<std::int32_t>(std::clamp<std::int64_t>(gridRow >> 9, INT32_MIN, INT32_MAX));
        int blockLevel = level;
        const std::uint8_t* block = _source.blockAt(u >> 10, v >> 10, &blockLevel);
        blockLevel = std::clamp(blockLevel, 0, 15);
        if (blockLevel != level && attempt < 15) {
          level = blockLevel;
          restart = true;
          break;
        }
        const TerrainBlockView view(block);
        const int index = TerrainBlockView::fixedSampleIndex(u, v, blockLevel);
        const std::uint8_t* c = view.colour(index);
        samples[static_cast<std::size_t>(i)] = {view.rawHeight(index), c[0], c[1], c[2]};
      }
      if (!restart) break;
    }
    return samples;
  }

  void drawRow(const TerrainRow& row) {
    const int x0 = std::clamp((row.firstX >> 1) & ~1, 0, kFrameWidthPixels - 2);
    const int x1 = std::clamp((row.lastX >> 1) & ~1, 0, kFrameWidthPixels - 2);
    if (x1 < x0) return;
    const int n = x1 - x0 + 1;
    const std::vector<Sample> s = sampleRow(row, x0, n);
    const int w = row.weight >> 2, shift = row.smoothing ? 2 : 0;
    std::vector<std::uint16_t> colours(static_cast<std::size_t>(n));
    std::vector<std::int32_t> raw(static_cast<std::size_t>(n)), rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const auto at = [&](int k) { return s[static_cast<std::size_t>(k)]; };
      const bool smooth = row.smoothing && i > 0 && i < n - 1;
      const int sr = smooth ? at(i - 1).r + 2 * at(i).r + at(i + 1).r : 4 * at(i).r;
      const int sg = smooth ? at(i - 1).g + 2 * at(i).g + at(i + 1).g : 4 * at(i).g;
      const int sb = smooth ? at(i - 1).b + 2 * at(i).b + at(i + 1).b : 4 * at(i).b;
      const int r = std::clamp(sr * w + (row.haze[0] >> shift), 0, 65535);
      const int g = std::clamp(sg * w + (row.haze[1] >> shift), 0, 65535);
      const int b = std::clamp(sb * w + (row.haze[2] >> shift), 0, 65535);
      colours[static_cast<std::size_t>(i)] =
          _format565 ? static_cast<std::uint16_t>((r & 0xF800) | ((g >> 5) & 0x7E0) | (b >> 11))
                     : static_cast<std::uint16_t>(((r >> 1) & 0x7C00) | ((g >> 6) & 0x3E0) | (b >> 11));
      const std::int64_t y = (row.projectionOffset - std::int64_t{at(i).height} * row.projectionSlope) >> 16;
      raw[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -65536, 65536));
    }
    for (int i = 0; i < n; ++i) {
      std::int32_t y = raw[static_cast<std::size_t>(i)];
      if (i >= 2 && i <= n - 2) y = (raw[i - 2] + raw[i - 1] + raw[i] + raw[i + 1]) >> 2;
      rows[static_cast<std::size_t>(i)] = std::clamp(y, -1, kFrameRows - 1);
    }
    for (int x = x0; x <= (x1 == x0 ? x0 : x1 - 1); ++x) {
      const std::int32_t y = rows[static_cast<std::size_t>(x - x0)];
      int& next = yBuffer[static_cast<std::size_t>(x)];
      for (int r = y + 1; r <= next; ++r) frame[static_cast<std::size_t>(r * kFrameWidthPixels + x)] = colours[static_cast<std::size_t>(x - x0)];
      next = std::min(next, y);
    }
  }

  TerrainBlockSource& _source;
  bool _format565;
};

// Draws the rows the plain way and holds every frame pixel and y-buffer entry of the compose
// to it.
void expectPlainFrame(const Compose& compose, const std::vector<TerrainRow>& rows, const RotatedRectangle& rect,
                      TerrainBlockSource& source, const std::string& name) {
  PlainRows plain(source, compose.format565());
  plain.draw(rows, rect);
  int differing = 0, first = -1;
  for (int i = 0; i < kFrameWidthPixels * kFrameRows; ++i) {
    if (compose.frame()[i] == plain.frame[static_cast<std::size_t>(i)]) continue;
    if (first < 0) first = i;
    ++differing;
  }
  EXPECT_EQ(differing, 0) << name << ": first at column " << first % kFrameWidthPixels << " row " << first / kFrameWidthPixels;
  for (int c = 0; c < kFrameWidthPixels; ++c)
    ASSERT_EQ(compose.yBuffer()[static_cast<std::size_t>(c)], plain.yBuffer[static_cast<std::size_t>(c)]) << name << " column " << c;
}

// The sweep's rows both ways.
void expectPlainRows(StandaloneSweep& sweep, TerrainBlockSource& source, bool format565, const std::string& name) {
  sweep.compose.SetFormat565(format565);
  std::fill_n(sweep.compose.frame(), kFrameWidthPixels * kFrameRows, kUntouched);
  sweep.drawFrame();
  ASSERT_GT(sweep.raycaster.rows().size(), 0u) << name;
  expectPlainFrame(sweep.compose, sweep.raycaster.rows(), sweep.raycaster.rectangle(), source, name);
}

struct Camera {
  const char* name;
  float altitude, pitch, heading, roll;
};

TEST(TerrainRows, DemoTerrainFramesMatchThePlainRasteriser) {
  EngineRig rig(terrainwriters::demoTerrain());
  ASSERT_EQ(rig.initResult, 1);
  const Camera cameras[] = {{"level", 300, 0, 0, 0},          {"rolled", 1500, -25, 120, 20},
                            {"low_rolled", 60, -5, 250, -45}, {"quarter_turn", 300, -5, 60, 90},
                            {"upside_down", 800, -10, 30, 180}, {"down", 2000, -89, 0, 10}};
  const auto& field = demoterrain::airfields()[0];
  for (const Camera& c : cameras) {
    rig.engine->SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + c.altitude,
                          c.pitch, static_cast<float>(field.yaw) + c.heading, c.roll);
    ASSERT_EQ(rig.engine->Render(terraintest::kNoon), 1) << c.name;
    StandaloneSweep sweep(terrainwriters::demoTerrain());
    sweep.copyEngine(*rig.engine);
    // With haze and smoothing, without haze, and without the colour smoothing.
    for (int variant = 0; variant < 3; ++variant) {
      if (variant == 1) sweep.settings.hazeWord = 0;
      if (variant == 2) sweep.raycaster.SetParameter(0);
      const std::string name = std::string(c.name) + " variant " + std::to_string(variant);
      expectPlainRows(sweep, terrainwriters::demoTerrain(), true, name);
      expectPlainRows(sweep, terrainwriters::demoTerrain(), false, name + " 555");
    }
  }
}

TEST(TerrainRows, CoarserBlocksGiveTheWholeRowTheirLevel) {
  // Hills of every colour held only from level 2 up: rows near the eye ask for finer blocks
  // and take the coarser level for the whole row.
  HeightfieldBlockSource source(
      [](int x, int y) {
        const auto h = static_cast<std::uint16_t>(2000 + ((x * 7) % 1500) + ((y * 13) % 900));
        return HeightfieldSample{h, static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 3),
                                 static_cast<std::uint8_t>((x + y) * 11)};
      },
      12.0f, 1 << 16, 2);
  StandaloneSweep sweep(source);
  for (const float roll : {0.0f, 30.0f}) {
    sweep.camera.Set({20000.0f, 400.0f, 20000.0f}, {-20.0f, 40.0f, roll});
    expectPlainRows(sweep, source, true, "roll " + std::to_string(roll));
  }
}

TEST(TerrainRows, RowsBehindColumnsFilledToTheTopMatchThePlainRasteriser) {
  // Along grid row 1000 two walls, at the ends of the frame, rise above the frame top and
  // close their columns; the rows behind them run over rough ground, every sample its own
  // height and colour, so a sample read from the wrong place or not read at all shows. One
  // row's offset has all 16 fraction bits set, so its rows round down at every fourth
  // height; the last row's heights alternate between far below and far above the frame,
  // so its projections are held at both limits before they are smoothed.
  HeightfieldBlockSource source(
      [](int x, int y) {
        if (y == 1000) return HeightfieldSample{static_cast<std::uint16_t>(x < 1300 || x > 1900 ? 400 : 0), 9, 9, 9};
        if (y == 9000) return HeightfieldSample{static_cast<std::uint16_t>(x % 2 ? 65000 : 0), 99, 99, 99};
        const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
        return HeightfieldSample{static_cast<std::uint16_t>(hash % 200), static_cast<std::uint8_t>(hash >> 8),
                                 static_cast<std::uint8_t>(hash >> 16), static_cast<std::uint8_t>(hash >> 24)};
      },
      1.0f, 1 << 16);
  StandaloneSweep sweep(source);
  RotatedRectangle rect;
  sweep.projection.ComputeRotatedRectangle(0.0f, rect);
  // Pixel i of a row samples column 1000 + about 2 i of its grid row.
  auto row = [](int gridRow, std::int64_t offset, std::int64_t slope, bool smoothing) {
    TerrainRow r;
    r.aColumn = 1000 << 10;
    r.bColumn = 2000 << 10;
    r.aRow = r.bRow = gridRow << 10;
    r.firstX = 0;
    r.lastX = 1023;
    r.projectionOffset = offset;
    r.projectionSlope = slope;
    r.weight = 200;
    r.haze = {3000, 9000, 20000};
    r.smoothing = smoothing ? 1 : 0;
    return r;
  };
  for (const bool smoothing : {true, false}) {
    constexpr std::int64_t kRow = 65536;
    const std::vector<TerrainRow> rows = {row(1000, 300 * kRow, kRow, smoothing),     row(3000, 100 * kRow - 1, 16384, smoothing),
                                          row(5000, 60 * kRow, 16384, smoothing),     row(7000, 20 * kRow, 16384, smoothing),
                                          row(9000, 70000 * kRow, 3 * kRow, smoothing)};
    Compose& compose = sweep.compose;
    std::fill_n(compose.frame(), kFrameWidthPixels * kFrameRows, kUntouched);
    compose.ResetYBuffer(rect);
    for (const TerrainRow& r : rows) compose.RasteriseRow(r, sweep.raycaster);
    const auto& next = compose.yBuffer();
    EXPECT_EQ(next[10], -1);
    EXPECT_EQ(next[500], -1);
    EXPECT_GE(next[250], 0);
    expectPlainFrame(compose, rows, rect, source, smoothing ? "smoothed" : "plain");
  }
}

}  // namespace
