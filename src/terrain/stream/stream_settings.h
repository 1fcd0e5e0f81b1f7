// The tuning values of terrain streaming: static defaults, values pushed by the engine from
// the machine's memory size, and the overrides of .\stream.ini [Settings].
#pragma once

#include <array>
#include <string>

#include "terrain/stream/stream_format.h"

struct StreamSettings {
  std::array<int, kShiftCount> predictionDistance;  // "RPrediction%d", in level samples
  int incTime2KillNewBlock = 100;
  int incTime2KillExistingBlock = 100;
  int incTime2KillRequestedBlock = 50;
  int compressedBlocksMem = 2000000;
  int decompressedBlocksMem = 10000000;
  int decompressBytesPerFrame = 500000;
  int readBytesPerCycle = 50000;
  int readerCycleTime = 1;
  int readerThreadPriority = -2;
  int jpegQualityColor = 50;
  int jpegQualityHeight = 50;

  StreamSettings() { predictionDistance.fill(320); }

  // Reads every key of section "Settings" of .\stream.ini (below the program root), with
  // the current value as the default. A null stream file name reads nothing.
  int read(const char* streamFileName);
};

// The program's one settings record.
StreamSettings& streamSettings();

void streamSetPredictionRadii(int count, const int* values);
void streamSetKillTimes(int newBlock, int existingBlock, int requestedBlock);
void streamSetCompressedBlocksMem(int bytes);
void streamSetDecompressedBlocksMem(int bytes);
void streamSetDecompressBytesPerFrame(int bytes);
void streamSetReadBytesPerCycle(int bytes);
void streamSetReaderCycleTime(int value);
void streamSetReaderThreadPriority(int priority);
