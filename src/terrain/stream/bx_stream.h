// The terrain engine's one connection to the stream library: opens the stream named in
// brix.ini, sizes it by memory, follows the camera and hands the renderer and the height
// queries the blocks and heights they ask for. It owns the stream manager and its reader
// thread; whoever needs the stream is given this object. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "terrain/stream/stream_manager.h"
#include "terrain/stream/stream_reader_thread.h"
#include "terrain/terrain_block_source.h"

class BXStream final : public TerrainBlockSource {
 public:
  BXStream() = default;
  ~BXStream() override { closeStream(); }
  BXStream(const BXStream&) = delete;
  BXStream& operator=(const BXStream&) = delete;

  // Reads [Zized] "FileName" from the given brix.ini and opens that stream.
  int openStream(const std::string& brixIniPath);
  // Reads .\stream.ini, opens the stream file and starts the reader thread at the
  // configured priority.
  int openFile(const std::string& fileName);
  // Stops the reader thread, then closes the file and releases every store.
  int closeStream();
  // Stream budgets, prediction distances and the detail ceiling by memory tier (MB).
  void applyMemorySettings(int memoryMb);

  // The renderer's and the height queries' block source.
  const std::uint8_t* blockAt(int x, int y, int* levelShift) override;
  int heightAtLevel(int x, int y, int shift) override;
  // Height and the samples d to the left, right, above and below within the same block;
  // returns the level shift found (0 when none).
  int heightAndNeighbours(int x, int y, int distance, int* height, int* left, int* right, int* above,
                          int* below) override;
  int loadedHeight(int x, int y) override;
  int streamedHeight(int x, int y) override;
  // Flush, update and read the height at a new place.
  int jumpTo(int x, int y) override;
  // Once per streamed frame: the camera in grid units (column X, row Z, height H) and the
  // level the engine's LodTable gives for distance 0.
  void updateViewer(float gridX, float gridZ, float gridHeight, int levelAtDistanceZero) override;
  void setFrameLevels(int nearShift, int farShift) override { setNearFarLevels(nearShift, farShift); }
  void invalidate() override { redraw = 1; }

  void setHeightScale(float scale) { heightScale = scale > 0.0f ? scale : 1.0f; }
  void setNearFarLevels(int nearShift, int farShift) {
    nearLevel = nearShift;
    farLevel = farShift;
  }
  StreamManager& manager() { return _manager; }
  const StreamManager& manager() const { return _manager; }

  int levelShift = 0;
  int detailCeiling = 5;
  int nearLevel = 0;
  int farLevel = 11;
  int redraw = 1;
  // The engine's height stretch factor: raw samples divided by it are grid heights.
  float heightScale = 9.2575f;

 private:
  int heightIn(const std::uint8_t* block, int x, int y, int shift) const {
    return block ? TerrainBlockView(block).height(TerrainBlockView::sampleIndex(x, y, shift), heightScale) : 0;
  }

  // Declared before the reader thread, which works on it and so is stopped first.
  StreamManager _manager;
  // Reads the blocks the last residency update asked for, on the calling thread, when no
  // reader thread runs.
  void readRequestedBlocks();

  std::unique_ptr<StreamReaderThread> _reader;
  bool _readsInline = false;
};
