/*
 * Opens the terrain stream, keeps its residency in step with the camera and answers block and
 * height queries from the stream manager. Each update passes a viewer position and a range of
 * level shifts to the manager; the blocks are then read by the reader thread or, in inline mode,
 * on the calling thread before the update returns. Height queries look up a block first and then
 * sample it at the shift the lookup reported.
 */
#include "terrain/stream/bx_stream.h"

#include <algorithm>
#include <array>

#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/time.h"
#include "terrain/stream/stream_reader_thread.h"


namespace {

constexpr int kLargestViewerShift = 11;

struct MemoryTier {
  int compressed, decompressed, bytesPerFrame, readBytes;
  std::array<int, 12> prediction;
};

constexpr MemoryTier kTierLarge{8000000, 24000000, 400000, 100000,
                                {320, 320, 320, 320, 320, 320, 320, 320, 256, 320, 320, 256}};
constexpr MemoryTier kTierMedium{8000000, 22000000, 400000, 300000,
                                 {320, 320, 320, 320, 320, 320, 320, 320, 256, 320, 256, 256}};
constexpr MemoryTier kTierSmall{5000000, 16000000, 400000, 300000,
                                {0, 256, 256, 320, 320, 320, 320, 320, 256, 320, 256, 256}};
constexpr MemoryTier kTierTiny{3000000, 8000000, 320000, 100000,
                               {0, 0, 0, 0, 128, 128, 128, 128, 128, 256, 128, 256}};

// Truncates a grid coordinate toward zero; false for NaN, infinities and values beyond int.
bool toGridUnit(float value, int& out) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  // Written as a negated range test because every comparison with NaN is false, so NaN is turned
  // away too. The limit keeps the cast defined: INT_MAX itself would round up to 2^31 as a float.
  if (!(value >= -kLimit && value <= kLimit)) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int BXStream::openStream(const std::string& brixIniPath) {
  const std::string fileName = kov::platform::profileString("Zized", "FileName", "", brixIniPath, 259);
  // Returns before openFile is reached, so a stream that is already open stays open.
  if (fileName.empty()) {
    kov::platform::reportFileProblem(brixIniPath, "no [Zized] FileName names the terrain stream file");
    return 0;
  }
  return openFile(fileName);
}

int BXStream::openFile(const std::string& fileName) {
  closeStream();
  if (fileName.empty()) return 0;
  StreamSettings& settings = streamSettings();
  settings.read(fileName.c_str());
  if (!_manager.open(fileName)) return 0;
  // Under a clock that moves by fixed steps (a scripted run) the blocks are read on the game
  // thread right after each residency update: what the flight finds loaded then never
  // depends on how fast a reader thread ran, so the same script and seed fly the same flight.
  _readsInline = dynamic_cast<kov::platform::ManualTimeSource*>(&kov::platform::timeSource()) != nullptr;
  if (_readsInline) return 1;
  _reader = std::make_unique<StreamReaderThread>(_manager);
  // When the thread cannot start, the manager is closed again, so a failed open leaves no stream
  // without a reader.
  if (!_reader->start(settings.readerThreadPriority)) {
    _reader.reset();
    _manager.close();
    return 0;
  }
  return 1;
}

int BXStream::closeStream() {
  // The thread works on the manager, so it has to be stopped before the manager closes its file.
  if (_reader) {
    _reader->stop();
    _reader.reset();
  }
  _manager.close();
  _readsInline = false;
  return 1;
}

void BXStream::readRequestedBlocks() {
  if (!_readsInline) return;
  // Repeats reader cycles until one returns false; this empty loop is where inline mode does its
  // reading.
  while (_manager.readerCycle()) {
  }
}

void BXStream::applyMemorySettings(int m) {
  // The tiers meet at 60/61, 90/91 and 110/111: 90 selects the small tier, 91 and 110 the medium
  // one, 111 the large one.
  const MemoryTier* tier = &kTierTiny;
  if (m > 110)
    tier = &kTierLarge;
  else if (m >= 91)
    tier = &kTierMedium;
  else if (m >= 61)
    tier = &kTierSmall;
  detailCeiling = m <= 60 ? m / 10 : 5;
  streamSetCompressedBlocksMem(tier->compressed);
  streamSetDecompressedBlocksMem(tier->decompressed);
  streamSetDecompressBytesPerFrame(tier->bytesPerFrame);
  streamSetReadBytesPerCycle(tier->readBytes);
  streamSetPredictionRadii(static_cast<int>(tier->prediction.size()), tier->prediction.data());
  streamSetKillTimes(0, 0, 0);
  streamSetReaderCycleTime(0);
  streamSetReaderThreadPriority(kov::platform::kPriorityLowest);
}

void BXStream::updateViewer(float gridX, float gridZ, float gridHeight, int levelAtDistanceZero) {
  StreamViewer viewer;
  // A camera that is not at a finite place an int can hold (a flight that went wrong) moves
  // nothing: the stream keeps what it holds for the last good position.
  if (!toGridUnit(gridX, viewer.x) || !toGridUnit(gridZ, viewer.y) || !toGridUnit(gridHeight, viewer.z)) return;
  // After invalidate() the levels are flushed and the full range of shifts is asked for once. The
  // flag is cleared only here, so a camera position refused above leaves the request pending for
  // the next good one.
  if (redraw) {
    viewer.smallestShift = levelAtDistanceZero;
    viewer.largestShift = kLargestViewerShift;
    _manager.flushLevels();
    redraw = 0;
  } else {
    // Asks for one level beyond the frame's range on either side, within limits. With near level
    // 2, far level 6 and level 0 at distance zero, the shifts run from 1 to 9, as 7 is raised to
    // 9; a far level of 11 stays at 11.
    viewer.smallestShift = std::max(nearLevel - 1, levelAtDistanceZero);
    viewer.largestShift = std::clamp(farLevel + 1, 9, kLargestViewerShift);
  }
  _manager.applyRuntimeSettings(streamSettings());
  _manager.update(viewer);
  readRequestedBlocks();
}

// A lookup without a block yields the shared zero block, so the renderer can read samples without
// testing for null.
const std::uint8_t* BXStream::blockAt(int x, int y, int* shift) {
  const std::uint8_t* block = _manager.getBlock(x, y, shift);
  return block ? block : TerrainBlockView::zeroBlock();
}

// Leaves the redraw flag alone, so a pending invalidate() still flushes again at the next
// updateViewer.
int BXStream::jumpTo(int x, int y) {
  _manager.flushLevels();
  StreamViewer viewer;
  viewer.x = x;
  viewer.y = y;
  viewer.smallestShift = 0;
  viewer.largestShift = kLargestViewerShift;
  _manager.applyRuntimeSettings(streamSettings());
  _manager.update(viewer);
  readRequestedBlocks();
  int shift = levelShift;
  const std::uint8_t* block = _manager.getBlock(x, y, &shift);
  return heightIn(block, x, y, shift);
}

int BXStream::heightAtLevel(int x, int y, int shift) {
  // The lookup may change the shift, and the sample index depends on the block's own shift, so the
  // height is read with the shift found, not the one asked for.
  int found = shift;
  const std::uint8_t* block = _manager.findLoadedBlock(x, y, &found);
  return heightIn(block, x, y, found);
}

int BXStream::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above, int* below) {
  int found = 0;
  const std::uint8_t* block = _manager.findLoadedBlock(x, y, &found);
  // All five outputs are set even when nothing is loaded, so none of the pointers may be null.
  if (!block) {
    *height = *left = *right = *above = *below = 0;
    return 0;
  }
  TerrainBlockView(block).heightAndNeighbours(x, y, found, d, heightScale, height, left, right, above, below);
  return found;
}

int BXStream::loadedHeight(int x, int y) { return heightAtLevel(x, y, 3); }

// Differs from loadedHeight in the lookup: getBlock here, findLoadedBlock there. Both start from
// shift 3 and give 0 without a block.
int BXStream::streamedHeight(int x, int y) {
  int found = 3;
  const std::uint8_t* block = _manager.getBlock(x, y, &found);
  return heightIn(block, x, y, found);
}
