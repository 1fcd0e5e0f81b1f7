/*
 * Wraps malloc and free with bookkeeping under one mutex. An allocation raises the running totals
 * and the record of its source position; a free finds the block's size in the header in front of
 * it and lowers only the totals. Position records therefore show everything ever taken there since
 * the last report, while the totals show what is still held.
 */
#include "objects/layer/tracked_alloc.h"

#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/trace.h"

namespace {

struct PositionRecord {
  std::string source;
  int line = 0;
  long allocations = 0;
  std::size_t bytes = 0;
};

struct Tracker {
  std::mutex mutex;
  std::list<PositionRecord> records;  // newest first
  TrackedTotals totals;
};

Tracker& tracker() {
  // Built on first use, so allocations made while other static objects are being constructed
  // already find it.
  static Tracker t;
  return t;
}

// The last two components of a path ("layer/sprite.cpp").
std::string shortSource(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  // The cut > 0 test keeps cut - 1 from wrapping around when the only separator is the first
  // character.
  if (cut != std::string_view::npos && cut > 0) {
    const std::size_t before = path.find_last_of("/\\", cut - 1);
    if (before != std::string_view::npos) path.remove_prefix(before + 1);
  }
  return std::string(path.substr(0, 63));
}

// Each block carries its size in front, so frees can lower the totals.
struct alignas(std::max_align_t) BlockHeader {
  // The alignment also pads the struct's size, so the memory at header + 1 is aligned for any
  // ordinary type.
  std::size_t bytes;
};

}  // namespace

void* trackedAlloc(const char* sourceFile, int line, std::size_t bytes) {
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (!header) return nullptr;
  header->bytes = bytes;
  Tracker& t = tracker();
  std::lock_guard lock(t.mutex);
  t.totals.bytesOutstanding += bytes;
  t.totals.allocationsOutstanding += 1;
  if (t.totals.bytesOutstanding > t.totals.maximumBytes) t.totals.maximumBytes = t.totals.bytesOutstanding;
  const std::string source = shortSource(sourceFile ? sourceFile : "");
  bool found = false;
  for (PositionRecord& r : t.records)
    if (r.line == line && r.source == source) {
      ++r.allocations;
      r.bytes += bytes;
      found = true;
      break;
    }
  if (!found) t.records.push_front({source, line, 1, bytes});
  return header + 1;
}

void trackedFree(const char*, int, void* memory) {
  if (!memory) {
    kov::platform::traceMessage("free NULL pointer!");
    return;
  }
  // Steps back to the header, so only pointers from trackedAlloc may be passed here.
  BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
  Tracker& t = tracker();
  {
    std::lock_guard lock(t.mutex);
    t.totals.bytesOutstanding -= header->bytes;
    t.totals.allocationsOutstanding -= 1;
  }
  std::free(header);
}

void memoryReport() {
  Tracker& t = tracker();
  std::lock_guard lock(t.mutex);
  kov::platform::traceMessage("**************** Memory LOG ****************");
  for (const PositionRecord& r : t.records)
    kov::platform::traceFormat("%s(%d): %ld allocations, %zu bytes allocated.", r.source.c_str(), r.line, r.allocations,
                               r.bytes);
  // Only the position records start afresh; the totals carry on, because blocks still held will
  // lower them later.
  t.records.clear();
  if (t.totals.allocationsOutstanding || t.totals.bytesOutstanding)
    kov::platform::traceFormat("Leak detected: NumAlloc = %zu, Balance = %zu", t.totals.allocationsOutstanding,
                               t.totals.bytesOutstanding);
  kov::platform::traceFormat("Maximum %zu bytes allocated.", t.totals.maximumBytes);
}

TrackedTotals trackedTotals() {
  Tracker& t = tracker();
  std::lock_guard lock(t.mutex);
  return t.totals;
}
