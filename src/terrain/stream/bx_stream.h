// The terrain engine's one connection to the stream library: opens the stream named in
// brix.ini, sizes it by memory, follows the camera, hands the renderer the blocks along a
// ray and answers height queries in whole height units. Game thread only.
#pragma once

#include <cstdint>
#include <string>

#include "terrain/stream/stream_format.h"

class BXStream {
 public:
  static constexpr int kMaxCrossingsPerAxis = 256;
  // The out arrays of getBlocksAlongRay: steps (both axes merged) and one block more.
  static constexpr int kMaxRaySteps = 2 * kMaxCrossingsPerAxis;
  static constexpr int kMaxRayBlocks = kMaxRaySteps + 1;

  // A point in full-resolution samples with 10 fraction bits.
  struct FixedPoint {
    int x = 0;
    int y = 0;
  };

  // Reads [Zized] "FileName" from the given brix.ini and opens that stream.
  int openStream(const std::string& brixIniPath);
  int closeStream();
  // Stream budgets, prediction distances and the detail ceiling by memory tier (MB).
  void applyMemorySettings(int memoryMb);
  // Once per streamed frame: the camera in grid units (column X, row Z, height H) and the
  // level the engine's LodTable gives for distance 0.
  void updateViewer(double gridX, double gridZ, double gridHeight, int levelAtDistanceZero);
  // Flush, update and read the height at a new place.
  int jumpTo(int x, int y);
  // The blocks a ray crosses: merged step indices into outSteps (at most kMaxRaySteps),
  // blocks into outBlocks (count + 1, the zero block for any gap). Returns the count.
  int getBlocksAlongRay(FixedPoint start, FixedPoint end, int* outSteps, int tileSideUnused, int firstStep,
                        int lastStep, int stepX, int stepY, const std::uint8_t** outBlocks);
  int heightAtLevel(int x, int y, int shift);
  // Height and the samples d to the left, right, above and below within the same block;
  // returns the level shift found (0 when none).
  int heightAndNeighbours(int x, int y, int distance, int* height, int* left, int* right, int* above, int* below);
  int loadedHeight(int x, int y);
  int streamedHeight(int x, int y);

  // The all-zero block that stands in for any block the stream cannot give.
  static const std::uint8_t* zeroBlock();
  // The sample (px, py) of a block's heights at the given shift.
  static int sampleIndex(int x, int y, int shift) {
    return ((y >> shift) & (kTile - 1)) * kTile + ((x >> shift) & (kTile - 1));
  }
  static std::uint16_t rawHeight(const std::uint8_t* block, int index);

  void setHeightScale(float scale) { heightScale = scale > 0.0f ? scale : 1.0f; }
  void invalidate() { redraw = 1; }
  void setNearFarLevels(int nearShift, int farShift) {
    nearLevel = nearShift;
    farLevel = farShift;
  }

  int levelShift = 0;
  int detailCeiling = 5;
  int blockSide = kTile;
  int firstStep = 0;
  int lastStep = 0;
  int xCrossings[kMaxCrossingsPerAxis] = {};
  int yCrossings[kMaxCrossingsPerAxis] = {};
  int nearLevel = 0;
  int farLevel = 11;
  int redraw = 1;
  // The engine's height stretch factor: raw samples divided by it are grid heights.
  float heightScale = 9.2575f;

 private:
  int toHeight(const std::uint8_t* block, int index) const;
  int crossings(int start, int end, int step, int* out) const;
};

// The program's one BXStream.
BXStream& bxStream();
