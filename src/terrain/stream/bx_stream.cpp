#include "terrain/stream/bx_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ini.h"
#include "platform/notice.h"
#include "terrain/stream/stream_reader_thread.h"


namespace {

constexpr int kLargestViewerShift = 11;

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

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

}  // namespace

BXStream& bxStream() {
  static BXStream stream;
  return stream;
}

const std::uint8_t* BXStream::zeroBlock() {
  static const std::array<std::uint8_t, kBlockBytes> zero{};
  return zero.data();
}

std::uint16_t BXStream::rawHeight(const std::uint8_t* block, int index) {
  std::uint16_t v;
  std::memcpy(&v, block + kColourBytes + static_cast<std::size_t>(index) * 2, 2);
  return v;
}

int BXStream::toHeight(const std::uint8_t* block, int index) const {
  return static_cast<int>(static_cast<float>(rawHeight(block, index)) / heightScale);
}

int BXStream::openStream(const std::string& brixIniPath) {
  const std::string fileName = kov::platform::profileString("Zized", "FileName", "", brixIniPath, 259);
  if (fileName.empty()) {
    kov::platform::reportFileProblem(brixIniPath, "no [Zized] FileName names the terrain stream file");
    return 0;
  }
  return streamOpen(fileName.c_str());
}

int BXStream::closeStream() {
  streamClose();
  return 1;
}

void BXStream::applyMemorySettings(int m) {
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

void BXStream::updateViewer(double gridX, double gridZ, double gridHeight, int levelAtDistanceZero) {
  StreamViewer viewer;
  viewer.x = static_cast<int>(gridX);
  viewer.y = static_cast<int>(gridZ);
  viewer.z = static_cast<int>(gridHeight);
  if (redraw) {
    viewer.smallestShift = levelAtDistanceZero;
    viewer.largestShift = kLargestViewerShift;
    streamFlushLevels();
    redraw = 0;
  } else {
    viewer.smallestShift = std::max(nearLevel - 1, levelAtDistanceZero);
    viewer.largestShift = std::clamp(farLevel + 1, 9, kLargestViewerShift);
  }
  streamUpdate(viewer);
}

int BXStream::jumpTo(int x, int y) {
  streamFlushLevels();
  StreamViewer viewer;
  viewer.x = x;
  viewer.y = y;
  viewer.smallestShift = 0;
  viewer.largestShift = kLargestViewerShift;
  streamUpdate(viewer);
  int shift = levelShift;
  const std::uint8_t* block = streamGetBlock(x, y, &shift);
  return block ? toHeight(block, sampleIndex(x, y, shift)) : 0;
}

int BXStream::crossings(int start, int end, int step, int* out) const {
  const std::int64_t s = std::int64_t{kTile} << levelShift;
  const std::int64_t startColumn = (start / s) >> 10;
  const std::int64_t endColumn = (end / s) >> 10;
  int n = 0;
  if (startColumn == endColumn || step == 0 || (endColumn > startColumn) != (step > 0)) {
    out[n++] = firstStep;
    return n;
  }
  if (endColumn > startColumn) {
    for (std::int64_t b = startColumn + 1; b <= endColumn && n < kMaxCrossingsPerAxis; ++b)
      out[n++] = static_cast<int>(firstStep + ceilDiv(b * s * 1024 - start, step));
  } else {
    for (std::int64_t b = startColumn; b >= endColumn + 1 && n < kMaxCrossingsPerAxis; --b)
      out[n++] = static_cast<int>(firstStep + (b * s * 1024 - start) / step + 1);
  }
  return n;
}

int BXStream::getBlocksAlongRay(FixedPoint start, FixedPoint end, int* outSteps, int /*tileSideUnused*/,
                                int first, int last, int stepX, int stepY, const std::uint8_t** outBlocks) {
  int count = 0;
  // The level only ever grows during a walk; the bound is a guard, not a limit in practice.
  for (int pass = 0; pass <= kShiftCount; ++pass) {
    blockSide = kTile << levelShift;
    firstStep = first;
    lastStep = last;
    const int nx = crossings(start.x, end.x, stepX, xCrossings);
    const int ny = crossings(start.y, end.y, stepY, yCrossings);
    count = 0;
    int i = 0, j = 0;
    while (i < nx && j < ny) {
      if (xCrossings[i] < yCrossings[j]) {
        outSteps[count++] = xCrossings[i++];
      } else if (yCrossings[j] < xCrossings[i]) {
        outSteps[count++] = yCrossings[j++];
      } else {
        outSteps[count++] = xCrossings[i++];
        ++j;
      }
    }
    while (i < nx) outSteps[count++] = xCrossings[i++];
    while (j < ny) outSteps[count++] = yCrossings[j++];

    const int shiftBefore = levelShift;
    const std::uint8_t* block = streamGetBlock(start.x >> 10, start.y >> 10, &levelShift);
    outBlocks[0] = block ? block : zeroBlock();
    for (int k = 0; k < count; ++k) {
      const std::int64_t t = std::int64_t{outSteps[k]} - first;
      const auto px = static_cast<int>((start.x + t * stepX) >> 10);
      const auto py = static_cast<int>((start.y + t * stepY) >> 10);
      block = streamGetBlock(px, py, &levelShift);
      outBlocks[k + 1] = block ? block : zeroBlock();
    }
    if (levelShift == shiftBefore) break;
  }
  return count;
}

int BXStream::heightAtLevel(int x, int y, int shift) {
  int found = shift;
  const std::uint8_t* block = streamFindLoadedBlock(x, y, &found);
  return block ? toHeight(block, sampleIndex(x, y, found)) : 0;
}

int BXStream::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above, int* below) {
  int found = 0;
  const std::uint8_t* block = streamFindLoadedBlock(x, y, &found);
  if (!block) {
    *height = *left = *right = *above = *below = 0;
    return 0;
  }
  constexpr int last = kTile - 1;
  d = std::clamp(d, 0, last);
  const int px = (x >> found) & last;
  const int py = (y >> found) & last;
  auto H = [&](int r, int c) { return toHeight(block, r * kTile + c); };
  *height = H(py, px);
  *left = px - d < 0 ? H(py, 0) : H(py, px - d);
  *right = px + d > last ? H(py, last) : H(py, px + d);
  *above = py - d < 0 ? H(0, px) : H(py - d, px);
  *below = py + d > last ? H(last, px) : H(py + d, px);
  return found;
}

int BXStream::loadedHeight(int x, int y) { return heightAtLevel(x, y, 3); }

int BXStream::streamedHeight(int x, int y) {
  int found = 3;
  const std::uint8_t* block = streamGetBlock(x, y, &found);
  return block ? toHeight(block, sampleIndex(x, y, found)) : 0;
}
