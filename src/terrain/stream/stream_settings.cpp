/*
 * Holds the program's single streaming settings record and the two ways to change it. The setters
 * write straight into the shared record, while read overlays values from the ini file, using what
 * each field already holds as the default. Order therefore matters: values set before read act as
 * its defaults, and values set after it replace what the file gave.
 */
#include "terrain/stream/stream_settings.h"

#include <algorithm>
#include <cstdio>

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/sync.h"

StreamSettings& streamSettings() {
  // Built on the first call; each later call returns the same object, so changes through the
  // reference are seen by all callers.
  static StreamSettings settings;
  return settings;
}

int StreamSettings::read(const char* streamFileName) {
  // The name serves only as a switch: the path below is fixed, and both outcomes return 1.
  if (!streamFileName) return 1;
  const std::string file = kov::platform::resolvePath(".\\stream.ini");
  // Every other value from the file is held to a range the stream can work with: lifetimes
  // are added to the 16-bit stream time, budgets are counted down, distances become window
  // loops. The two store sizes are read as they stand: the open refuses an unusable one and
  // names it.
  auto readInt = [&](const char* key, int& value, int lowest, int highest) {
    // The clamp also applies to the default, so an out-of-range value set earlier is corrected
    // here even without a key in the file.
    value = std::clamp(kov::platform::profileInt("Settings", key, value, file), lowest, highest);
  };
  auto readSize = [&](const char* key, int& value) { value = kov::platform::profileInt("Settings", key, value, file); };
  constexpr int kMaxLifetime = 16383;  // a quarter of the stream-time cycle
  constexpr int kMaxBytesPerStep = 1 << 28;
  for (int shift = 0; shift < kShiftCount; ++shift) {
    // The 11 letters, an int of at most 11 characters and the terminator need 23 bytes.
    char key[32];
    std::snprintf(key, sizeof key, "RPrediction%d", shift);
    readInt(key, predictionDistance[shift], 0, 4096);
  }
  readInt("IncTime2KillNewBlock", incTime2KillNewBlock, 0, kMaxLifetime);
  readInt("IncTime2KillExistingBlock", incTime2KillExistingBlock, 0, kMaxLifetime);
  readInt("IncTime2KillRequestedBlock", incTime2KillRequestedBlock, 0, kMaxLifetime);
  readSize("CompressedBlocksMem", compressedBlocksMem);
  readSize("DecompressedBlocksMem", decompressedBlocksMem);
  readInt("DecompressBytesPerFrame", decompressBytesPerFrame, 0, kMaxBytesPerStep);
  // The floor is 1, not 0: a file value of 0 becomes 1.
  readInt("ReadBytesPerCycle", readBytesPerCycle, 1, kMaxBytesPerStep);
  readInt("ReaderCycleTime", readerCycleTime, 0, 1000);
  readInt("ReaderThreadPriority", readerThreadPriority, kov::platform::kPriorityLowest, kov::platform::kPriorityTimeCritical);
  readInt("JPEGQualityColor", jpegQualityColor, 0, 100);
  readInt("JPEGQualityHeight", jpegQualityHeight, 0, 100);
  return 1;
}

void streamSetPredictionRadii(int count, const int* values) {
  if (!values) return;
  auto& distances = streamSettings().predictionDistance;
  // A negative count copies nothing and an oversized one stops at the array's end; a count of 1
  // changes shift 0 alone.
  const int n = std::clamp(count, 0, static_cast<int>(distances.size()));
  std::copy(values, values + n, distances.begin());
}

void streamSetKillTimes(int newBlock, int existingBlock, int requestedBlock) {
  auto& s = streamSettings();
  s.incTime2KillNewBlock = newBlock;
  s.incTime2KillExistingBlock = existingBlock;
  s.incTime2KillRequestedBlock = requestedBlock;
}

void streamSetCompressedBlocksMem(int bytes) { streamSettings().compressedBlocksMem = bytes; }
void streamSetDecompressedBlocksMem(int bytes) { streamSettings().decompressedBlocksMem = bytes; }
void streamSetDecompressBytesPerFrame(int bytes) { streamSettings().decompressBytesPerFrame = bytes; }
void streamSetReadBytesPerCycle(int bytes) { streamSettings().readBytesPerCycle = bytes; }
void streamSetReaderCycleTime(int value) { streamSettings().readerCycleTime = value; }
void streamSetReaderThreadPriority(int priority) { streamSettings().readerThreadPriority = priority; }
