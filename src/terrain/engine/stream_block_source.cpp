/*
 * Feeds the renderer from the stream that bxStream() gives: blocks come through the streamGetBlock
 * lookup, while heights, viewer position and frame levels pass straight on. The level table is
 * held by reference, so it must outlive this object.
 */
#include "terrain/engine/stream_block_source.h"

#include "terrain/stream/bx_stream.h"
#include "terrain/stream/stream_reader_thread.h"


const std::uint8_t* StreamBlockSource::blockAt(int x, int y, int* levelShift) {
  const std::uint8_t* block = streamGetBlock(x, y, levelShift);
  // levelShift is then whatever streamGetBlock left there.
  return block ? block : BXStream::zeroBlock();
}

int StreamBlockSource::heightAtLevel(int x, int y, int levelShift) { return bxStream().heightAtLevel(x, y, levelShift); }

int StreamBlockSource::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above,
                                           int* below) {
  return bxStream().heightAndNeighbours(x, y, d, height, left, right, above, below);
}

int StreamBlockSource::loadedHeight(int x, int y) { return bxStream().loadedHeight(x, y); }
int StreamBlockSource::streamedHeight(int x, int y) { return bxStream().streamedHeight(x, y); }
int StreamBlockSource::jumpTo(int x, int y) { return bxStream().jumpTo(x, y); }

void StreamBlockSource::updateViewer(float column, float row, float height) {
  // The table is looked up on each call, so refilling it takes effect with the next viewer update.
  bxStream().updateViewer(column, row, height, _lod.Lookup(0.0f));
}

void StreamBlockSource::setFrameLevels(int nearLevel, int farLevel) { bxStream().setNearFarLevels(nearLevel, farLevel); }
void StreamBlockSource::invalidate() { bxStream().invalidate(); }

