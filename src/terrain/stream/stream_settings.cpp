#include "terrain/stream/stream_settings.h"

#include <algorithm>
#include <cstdio>

#include "platform/ini.h"
#include "platform/paths.h"

StreamSettings& streamSettings() {
  static StreamSettings settings;
  return settings;
}

int StreamSettings::read(const char* streamFileName) {
  if (!streamFileName) return 1;
  const std::string file = kov::platform::resolvePath(".\\stream.ini");
  auto readInt = [&](const char* key, int& value) {
    value = kov::platform::profileInt("Settings", key, value, file);
  };
  for (int shift = 0; shift < kShiftCount; ++shift) {
    char key[32];
    std::snprintf(key, sizeof key, "RPrediction%d", shift);
    readInt(key, predictionDistance[shift]);
  }
  readInt("IncTime2KillNewBlock", incTime2KillNewBlock);
  readInt("IncTime2KillExistingBlock", incTime2KillExistingBlock);
  readInt("IncTime2KillRequestedBlock", incTime2KillRequestedBlock);
  readInt("CompressedBlocksMem", compressedBlocksMem);
  readInt("DecompressedBlocksMem", decompressedBlocksMem);
  readInt("DecompressBytesPerFrame", decompressBytesPerFrame);
  readInt("ReadBytesPerCycle", readBytesPerCycle);
  readInt("ReaderCycleTime", readerCycleTime);
  readInt("ReaderThreadPriority", readerThreadPriority);
  readInt("JPEGQualityColor", jpegQualityColor);
  readInt("JPEGQualityHeight", jpegQualityHeight);
  return 1;
}

void streamSetPredictionRadii(int count, const int* values) {
  if (!values) return;
  auto& distances = streamSettings().predictionDistance;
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
