// The block lookup of the renderer: the best decoded block for a point and level, decoding
// resident blocks within the frame's budget, deriving heights from a parent level, and
// enlarging coarse blocks where the file has no finer level.
#include <cstring>

#include "platform/kov_assert.h"
#include "terrain/stream/stream_manager.h"


namespace {

// Packs a block position into one number: row 2, column 5 gives 2 * 32768 + 5 = 65541. Columns
// from 0 to 32767 stay clear of the row's bits.
std::int64_t blockKey(std::int64_t column, std::int64_t row) { return (row << 15) | column; }

// The remainder of a negative key is negative in C++, so the bucket count is added to keep the
// index in range. Different blocks can share a bucket, which is why getBlock() compares column and
// row as well.
int bucketFor(std::int64_t column, std::int64_t row) {
  const std::int64_t m = blockKey(column, row) % StreamManager::kLookupBuckets;
  return static_cast<int>(m < 0 ? m + StreamManager::kLookupBuckets : m);
}

}  // namespace

void StreamManager::clearLookupCache() {
  for (auto& row : _lookup) row.fill(LookupEntry{});
}

// A new entry simply replaces whatever its bucket held. The shift is that of the data, not the one
// the caller asked for, so a coarser substitute is never found under the finer level.
void StreamManager::storeLookup(int x, int y, int shift, const std::uint8_t* data) {
  if (shift < 0 || shift >= kLookupRows) return;
  const int column = x >> (kTileShift + shift);
  const int row = y >> (kTileShift + shift);
  LookupEntry& e = _lookup[static_cast<std::size_t>(shift)][static_cast<std::size_t>(bucketFor(column, row))];
  e = {column, row, data};
}

// Starts at the level for the requested shift and walks towards coarser ones until a block can be
// returned. levelShift goes in as the wanted shift and comes out as the shift of the returned
// data; when the result is null it is left as it was.
const std::uint8_t* StreamManager::getBlock(int x, int y, int* levelShift) {
  KOV_ASSERT(levelShift != nullptr);
  if (!levelShift) return nullptr;
  const int s = *levelShift;
  if (s < 0 || s >= kShiftCount || _levelCount == 0) return nullptr;
  {
    const int column = x >> (kTileShift + s);
    const int row = y >> (kTileShift + s);
    const LookupEntry& e = _lookup[static_cast<std::size_t>(s)][static_cast<std::size_t>(bucketFor(column, row))];
    // Entries are filed under their own shift, so a hit has exactly the requested one and
    // levelShift needs no change.
    if (e.data && e.column == column && e.row == row) return e.data;
  }
  // Levels are sorted coarsest first, so counting the index down leads to coarser levels. Where no
  // level has this shift, the table already names the next coarser one.
  const int start = _levelByShift[static_cast<std::size_t>(s)];
  if (start < 0) return nullptr;
  // Stays true only while the levels passed so far have no block at this point. A block that
  // exists but is not loaded or decoded yet clears it, because then finer data can still arrive
  // and enlarging would be wasted.
  bool allAbsent = true;
  for (int i = start; i >= 0; --i) {
    StreamLevel& level = *_levels[static_cast<std::size_t>(i)];
    StreamBlock* b = level.blockAt(x, y);
    if (!b) continue;
    std::uint8_t* data = b->data.load(std::memory_order_acquire);
    if (!data) {
      allAbsent = false;
      continue;
    }
    if (b->decoded.load(std::memory_order_relaxed)) {
      // The enlargement aims at most three shifts below its source: for a request of 2, a source
      // at 7 aims at 4, and a source at 5 aims at 2.
      if (level.levelShift > s && allAbsent) {
        *levelShift = level.levelShift - s > 3 ? level.levelShift - 3 : s;
        const std::uint8_t* result = magnifyBlock(levelShift, level.levelShift, data, x, y);
        storeLookup(x, y, *levelShift, result);
        return result;
      }
    } else {
      allAbsent = false;
      // The budget is tested before a decode and charged after it, so the last decode of a frame
      // may take it below zero. Once it is spent, the walk goes on to blocks that are already
      // decoded.
      if (_budget <= 0) continue;
      StreamBlock* quad[4] = {};
      // A block without heights of its own is decoded only once the parent blocks around it are
      // ready, since its heights come from them.
      if (b->heightSize == 0 && !decodeParentQuad(level, x, y, quad)) continue;
      if (!level.decodeBlock(*this, *b)) continue;
      _budget -= static_cast<int>(b->compressedBytes());
      // This has to follow the decode, which clears the heights of such a block. The parent exists
      // here, because decodeParentQuad() fails without one.
      if (b->heightSize == 0) deriveHeights(quad, *level.parent, *b, level, x, y);
      data = b->data.load(std::memory_order_acquire);
    }
    b->killTime.store(kill(_settings.incTime2KillRequestedBlock), std::memory_order_relaxed);
    *levelShift = level.levelShift;
    storeLookup(x, y, level.levelShift, data);
    return data;
  }
  return nullptr;
}

// The read-only counterpart of getBlock(): it decodes nothing, spends no budget, renews no kill
// time and leaves the lookup cache alone.
const std::uint8_t* StreamManager::findLoadedBlock(int x, int y, int* levelShift) const {
  KOV_ASSERT(levelShift != nullptr);
  if (!levelShift) return nullptr;
  const int start = levelByShift(*levelShift);
  if (start < 0) return nullptr;
  for (int i = start; i >= 0; --i) {
    const StreamLevel& level = *_levels[static_cast<std::size_t>(i)];
    const StreamBlock* b = level.blockAt(x, y);
    if (!b) continue;
    const std::uint8_t* data = b->data.load(std::memory_order_acquire);
    if (data && b->decoded.load(std::memory_order_relaxed)) {
      *levelShift = level.levelShift;
      return data;
    }
  }
  return nullptr;
}

// Collects the parent block over the point and its right, lower and lower-right neighbours, whose
// first samples close the edges in deriveHeights(). Neighbours outside the parent level stay null,
// which is accepted.
bool StreamManager::decodeParentQuad(const StreamLevel& level, int x, int y, StreamBlock* quad[4]) {
  const StreamLevel* parent = level.parent;
  if (!parent) return false;
  const int index = parent->blockIndex(x, y);
  if (index < 0) return false;
  int column = 0, row = 0;
  parent->blockCoords(index, column, row);
  auto neighbour = [&](int dc, int dr) -> StreamBlock* {
    const int c = column + dc, r = row + dr;
    return c < parent->width && r < parent->height ? &parent->block(c, r) : nullptr;
  };
  quad[0] = &parent->block(column, row);
  quad[1] = neighbour(1, 0);
  quad[2] = neighbour(0, 1);
  quad[3] = neighbour(1, 1);
  // All four are checked before the first is decoded, so no budget goes into a set that cannot be
  // completed.
  for (int k = 0; k < 4; ++k)
    if (quad[k] && !quad[k]->resident()) return false;
  auto& parentLevel = const_cast<StreamLevel&>(*parent);
  for (int k = 0; k < 4; ++k) {
    StreamBlock* q = quad[k];
    if (!q || q->decoded.load(std::memory_order_relaxed)) continue;
    // Blocks decoded before a failure stay decoded, and a later call skips them.
    if (!parentLevel.decodeBlock(*this, *q)) return false;
    _budget -= static_cast<int>(q->compressedBytes());
    q->killTime.store(kill(_settings.incTime2KillRequestedBlock), std::memory_order_relaxed);
  }
  return true;
}

// Fills the block's heights by copying the parent's samples to a coarse grid and halving the gaps
// until each sample is set. The part of the parent that covers the block is span samples wide: two
// shifts apart, step is 4 and span is 32.
void StreamManager::deriveHeights(StreamBlock* const quad[4], const StreamLevel& parent, StreamBlock& block,
                                  const StreamLevel& level, int x, int y) {
  const int d = parent.levelShift - level.levelShift;
  // Outside this range there is no whole step within a tile, and the heights stay at the zeros the
  // decode left.
  if (d < 1 || d > kTileShift) return;
  const int step = 1 << d;
  const int span = kTile / step;
  auto dataOf = [](const StreamBlock* b) -> const std::uint8_t* {
    return b ? b->data.load(std::memory_order_acquire) : nullptr;
  };
  const std::uint8_t* p = dataOf(quad[0]);
  const std::uint8_t* right = dataOf(quad[1]);
  const std::uint8_t* lower = dataOf(quad[2]);
  const std::uint8_t* lowerRight = dataOf(quad[3]);
  std::uint16_t* out = TerrainBlockSpan(block.data.load(std::memory_order_acquire)).heights();

  // Finds the first parent sample of the part that holds the point; the double remainder keeps
  // negative coordinates within 0 to 127. With a parent shift of 3 and span 32, x = 1400 is parent
  // sample 175, which is 47 within its block, so ox is 32.
  const int ox = (((x >> parent.levelShift) % kTile + kTile) % kTile) / span * span;
  const int oy = (((y >> parent.levelShift) % kTile + kTile) % kTile) / span * span;
  auto H = [](const std::uint8_t* b, int r, int c) { return TerrainBlockView(b).rawHeight(r, c); };
  auto P = [&](int r, int c) { return H(p, r, c); };

  // The parent's samples at every step-th row and column.
  for (int i = 0; i < span; ++i)
    for (int j = 0; j < span; ++j) out[(i * step) * kTile + j * step] = P(oy + i, ox + j);

  // Edge values: the column right of the part, the row below it and their corner.
  const bool atRight = ox + span == kTile;
  // A part that touches the parent block's edge takes its closing values from the neighbour's
  // first row or column, so adjoining blocks meet. Without a neighbour the last sample is
  // repeated.
  const bool atBottom = oy + span == kTile;
  for (int i = 0; i < span; ++i) {
    std::uint16_t v;
    if (!atRight) v = P(oy + i, ox + span);
    else if (right) v = H(right, oy + i, 0);
    else v = P(oy + i, ox + span - 1);
    _scratchColumn[static_cast<std::size_t>(i * step)] = v;
  }
  for (int j = 0; j < span; ++j) {
    std::uint16_t v;
    if (!atBottom) v = P(oy + span, ox + j);
    else if (lower) v = H(lower, 0, ox + j);
    else v = P(oy + span - 1, ox + j);
    _scratchRow[static_cast<std::size_t>(j * step)] = v;
  }
  {
    // The corner may lie in any of the four blocks, depending on which edges the part touches.
    const std::uint8_t* source = atRight ? (atBottom ? lowerRight : right) : (atBottom ? lower : p);
    if (!source) _scratchCorner = P(oy + span - 1, ox + span - 1);
    else if (atRight && atBottom) _scratchCorner = H(source, 0, 0);
    else if (atRight) _scratchCorner = H(source, oy + span, 0);
    else if (atBottom) _scratchCorner = H(source, 0, ox + span);
    else _scratchCorner = H(source, oy + span, ox + span);
  }
  _scratchColumn[kTile] = _scratchCorner;
  _scratchRow[kTile] = _scratchCorner;

  // T(r, c) for 0 <= r, c <= tile: the block itself, the right column and the bottom row.
  auto T = [&](int r, int c) -> std::uint16_t& {
    if (c == kTile) return _scratchColumn[static_cast<std::size_t>(r)];
    if (r == kTile) return _scratchRow[static_cast<std::size_t>(c)];
    return out[r * kTile + c];
  };
  // Each pass relies on the values at multiples of full and sets the ones halfway between: a step
  // of 4 is filled at distance 2, then at 1.
  for (int full = step; full >= 2; full >>= 1) {
    const int half = full / 2;
    for (int r = 0; r < kTile; r += full) {
      for (int c = 0; c < kTile; c += full) {
        T(r, c + half) = static_cast<std::uint16_t>((T(r, c) + T(r, c + full)) >> 1);
        T(r + half, c) = static_cast<std::uint16_t>((T(r, c) + T(r + full, c)) >> 1);
        // The centre is the mean of the upper-left and lower-right samples only: 100 and 107 give
        // 103, as the shift rounds down.
        T(r + half, c + half) = static_cast<std::uint16_t>((T(r, c) + T(r + full, c + full)) >> 1);
      }
      // The right edge column is subdivided along its line.
      T(r + half, kTile) = static_cast<std::uint16_t>((T(r, kTile) + T(r + full, kTile)) >> 1);
    }
    // The bottom row has to be halved as well, because the next pass reads it at the finer
    // spacing.
    for (int c = 0; c < kTile; c += full)
      T(kTile, c + half) = static_cast<std::uint16_t>((T(kTile, c) + T(kTile, c + full)) >> 1);
  }
}

namespace {

// Doubles the quadrant of a 128-sample block into a full block and smooths it.
void magnifyQuadrant(const std::uint8_t* source, int quadrant, std::uint8_t* target, std::uint8_t* workColour,
                     std::uint16_t* workHeights) {
  constexpr int N = kTile;
  constexpr int H = kTile / 2;
  // Bit 0 of the quadrant picks the lower half and bit 1 the right half, matching how
  // magnifyBlock() builds the number.
  const int rowStart = (quadrant & 1) ? H : 0;
  const int columnStart = (quadrant & 2) ? H : 0;

  // Each source pixel becomes a 2 by 2 square in the work buffer. The smoothing reads from there
  // and writes to the target, so smoothed pixels never feed into their neighbours.
  for (int r = 0; r < N; ++r) {
    const std::uint8_t* in = source + ((rowStart + r / 2) * N + columnStart) * 3;
    std::uint8_t* out = workColour + r * N * 3;
    for (int c = 0; c < N; ++c) std::memcpy(out + c * 3, in + (c / 2) * 3, 3);
  }
  auto W = [&](int r, int c, int ch) -> int {
    r = r < 0 ? 0 : (r >= N ? N - 1 : r);
    c = c < 0 ? 0 : (c >= N ? N - 1 : c);
    return workColour[(r * N + c) * 3 + ch];
  };
  for (int r = 0; r < N; ++r) {
    for (int c = 0; c < N; ++c) {
      for (int ch = 0; ch < 3; ++ch) {
        int v;
        // The weights add up to the divisor, 8 along the edges and 16 inside, so an even colour
        // keeps its value. At the corners W() clamps the column, which counts the edge pixel
        // again.
        if (r == 0) {
          v = (4 * W(r, c, ch) + W(r, c - 1, ch) + W(r, c + 1, ch) + W(r + 1, c, ch) + W(r + 1, c - 1, ch)) >> 3;
        } else if (r == N - 1) {
          v = (4 * W(r, c, ch) + W(r, c - 1, ch) + W(r, c + 1, ch) + W(r - 1, c, ch) + W(r - 1, c - 1, ch)) >> 3;
        } else if (c == 0) {
          v = (4 * W(r, c, ch) + W(r - 1, c, ch) + W(r + 1, c, ch) + W(r, c + 1, ch) + W(r - 1, c + 1, ch)) >> 3;
        } else if (c == N - 1) {
          v = (4 * W(r, c, ch) + W(r - 1, c, ch) + W(r + 1, c, ch) + W(r, c - 1, ch) + W(r - 1, c - 1, ch)) >> 3;
        } else {
          v = (W(r - 1, c - 1, ch) + 2 * W(r - 1, c, ch) + W(r - 1, c + 1, ch) + 2 * W(r, c - 1, ch) +
               4 * W(r, c, ch) + 2 * W(r, c + 1, ch) + W(r + 1, c - 1, ch) + 2 * W(r + 1, c, ch) +
               W(r + 1, c + 1, ch)) >>
              4;
        }
        target[(r * N + c) * 3 + ch] = static_cast<std::uint8_t>(v);
      }
    }
  }

  const TerrainBlockView sourceBlock(source);
  std::uint16_t* targetHeights = TerrainBlockSpan(target).heights();
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) workHeights[r * N + c] = sourceBlock.rawHeight(rowStart + r / 2, columnStart + c / 2);
  auto S = [&](int r, int c) -> int { return workHeights[r * N + c]; };
  for (int r = 0; r < N; ++r) {
    for (int c = 0; c < N; ++c) {
      int v;
      const bool top = r == 0, bottom = r == N - 1, left = c == 0, rightEdge = c == N - 1;
      // S() does not clamp, so the border is treated case by case, with four samples divided by 4.
      // A corner takes the mean of the 2 by 2 square it belongs to.
      if ((top || bottom) && (left || rightEdge)) {
        const int r0 = top ? 0 : N - 2, c0 = left ? 0 : N - 2;
        v = (S(r0, c0) + S(r0, c0 + 1) + S(r0 + 1, c0) + S(r0 + 1, c0 + 1)) >> 2;
      } else if (top) {
        v = (S(r, c - 1) + S(r, c) + S(r, c + 1) + S(r + 1, c)) >> 2;
      } else if (bottom) {
        v = (S(r, c - 1) + S(r, c) + S(r, c + 1) + S(r - 1, c)) >> 2;
      } else if (left) {
        v = (S(r - 1, c) + S(r, c) + S(r + 1, c) + S(r, c + 1)) >> 2;
      } else if (rightEdge) {
        v = (S(r - 1, c) + S(r, c) + S(r + 1, c) + S(r, c - 1)) >> 2;
      } else {
        // Eight samples are summed, without the lower-right neighbour, so that a shift by 3 gives
        // their mean.
        v = (S(r - 1, c - 1) + S(r - 1, c) + S(r - 1, c + 1) + S(r, c - 1) + S(r, c) + S(r, c + 1) +
             S(r + 1, c - 1) + S(r + 1, c)) >>
            3;
      }
      targetHeights[r * N + c] = static_cast<std::uint16_t>(v);
    }
  }
}

}  // namespace

// Adds one level of enlargement per call, starting from the finest result already cached. From a
// source at shift 7 with a target of 4, successive calls return shifts 6, 5 and 4 as long as the
// cached steps survive, and levelShift reports which one was reached.
const std::uint8_t* StreamManager::magnifyBlock(int* levelShift, int sourceShift, const std::uint8_t* source, int x,
                                                int y) {
  const int t = *levelShift;
  const std::uint8_t* best = source;
  int bestShift = sourceShift;
  for (int s = t; s < sourceShift; ++s) {
    MagnifyCache& cache = magnifyCacheFor(s, sourceShift);
    MagnifyCache::Entry* hit =
        cache.find(blockKey(x >> (kTileShift + s), y >> (kTileShift + s)));
    if (hit && hit->buffer) {
      if (s == t) return hit->buffer;
      best = hit->buffer;
      bestShift = s;
      break;
    }
  }
  const int target = bestShift - 1;
  *levelShift = target;
  MagnifyCache& cache = magnifyCacheFor(target, sourceShift);
  MagnifyCache::Entry* slot = cache.chooseSlot(blockKey(x >> (kTileShift + target), y >> (kTileShift + target)));
  // With no free entry in this frame, or no memory for the cache, the best data so far is returned
  // under its own shift.
  if (!slot || !slot->buffer) {
    *levelShift = bestShift;
    return best;
  }
  const int column = ((x >> bestShift) % kTile + kTile) % kTile;
  const int row = ((y >> bestShift) % kTile + kTile) % kTile;
  // With bestShift 5, x = 3000 is sample 93 and y = 1000 is sample 31, so the quadrant is 2: right
  // half, upper half.
  const int quadrant = (column >= kTile / 2 ? 2 : 0) + (row >= kTile / 2 ? 1 : 0);
  magnifyQuadrant(best, quadrant, slot->buffer, _workColour.get(), _workHeights.get());
  return slot->buffer;
}
