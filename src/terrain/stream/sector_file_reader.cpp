/*
 * Serves reads of arbitrary byte ranges while asking the source only for whole sectors. read()
 * takes what it can from the bytes the last disk read left in the aligned buffer and hands the
 * remaining ranges to readParts(), which refills that buffer and copies out of it. The disk source
 * tries unbuffered access first and falls back to the page cache when opening, when checking the
 * alignment or even in the middle of reading. The buffer and the position are shared by the calls
 * without a lock, so calls on one reader must not overlap.
 */
#include "terrain/stream/sector_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace {

// Owns the descriptor and closes it on destruction. The size is the one taken when the file was
// opened, so later growth is not seen.
class DiskSectorSource final : public SectorSource {
 public:
  DiskSectorSource(int fd, std::uint64_t size, std::uint32_t sector, bool direct)
      : _fd(fd), _size(size), _sector(sector), _direct(direct) {}
  ~DiskSectorSource() override { ::close(_fd); }
  std::uint32_t sectorSize() const override { return _sector; }
  std::uint64_t fileSize() const override { return _size; }
  // pread may deliver less than asked, so the loop goes on from where it stopped until the length,
  // the recorded size or a zero-byte read ends it. Starting at or past the end succeeds with
  // bytesRead 0, so the caller has to compare the counts.
  bool readAt(std::uint64_t offset, void* destination, std::size_t length, std::size_t& bytesRead) override {
    bytesRead = 0;
    auto* out = static_cast<std::uint8_t*>(destination);
    while (bytesRead < length && offset + bytesRead < _size) {
      const ssize_t n = ::pread(_fd, out + bytesRead, length - bytesRead, static_cast<off_t>(offset + bytesRead));
      if (n < 0) {
        if (errno == EINTR) continue;
        // A file system that refuses this unbuffered read is read through the page cache.
        if (errno == EINVAL && _direct && dropDirect()) continue;
        return false;
      }
      if (n == 0) break;  // end of file
      bytesRead += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  // Clearing _direct makes this a one-time step: a second EINVAL ends readAt with false instead of
  // looping.
  bool dropDirect() {
    const int flags = ::fcntl(_fd, F_GETFL);
    if (flags < 0 || ::fcntl(_fd, F_SETFL, flags & ~O_DIRECT) != 0) return false;
    _direct = false;
    return true;
  }

  int _fd;
  std::uint64_t _size;
  std::uint32_t _sector;
  bool _direct;
};

// v & (v - 1) clears the lowest set bit, so only a single-bit value gives 0: 4096 & 4095 is 0,
// while 6 & 5 is 4.
bool isPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The alignment unbuffered reads of this file need (offset, length and buffer address): the
// file system's own answer where it gives one, else a page, which suits every common device.
// 0 when the file system does not read this file unbuffered at all.
std::uint32_t directReadAlignment(int fd) {
  constexpr std::uint32_t kDefaultAlignment = 4096;
#ifdef STATX_DIOALIGN
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) != 0) {
    if (sx.stx_dio_offset_align == 0) return 0;
    // One value has to serve offset, length and address. Among powers of two the largest is a
    // multiple of the others, so an offset alignment of 512 with a memory alignment of 4 gives
    // 512.
    const std::uint32_t alignment = std::max({sx.stx_dio_offset_align, sx.stx_dio_mem_align, 512u});
    return isPowerOfTwo(alignment) ? alignment : 0;
  }
#endif
  (void)fd;
  return kDefaultAlignment;
}

}  // namespace

std::unique_ptr<SectorSource> openDiskSectorSource(const std::string& nativePath) {
  // Unbuffered where the file system allows it: the reader keeps its own sector buffer.
  bool direct = true;
  int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  // EINVAL is how open refuses O_DIRECT; other errors, such as a missing file, are not retried.
  if (fd < 0 && errno == EINVAL) {
    direct = false;
    fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::uint32_t sector = 512;
  if (direct) {
    const std::uint32_t alignment = directReadAlignment(fd);
    // SectorFileReader::open refuses sectors above half of its buffer, so a file that needs them
    // is read through the page cache instead.
    if (alignment == 0 || alignment > SectorFileReader::kRawBufferSize / 2) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
      direct = false;
    } else {
      sector = alignment;
    }
  }
  // The stream is read at scattered places; read-ahead would only waste the page cache.
  if (!direct) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return std::make_unique<DiskSectorSource>(fd, static_cast<std::uint64_t>(st.st_size), sector, direct);
}

int SectorFileReader::open(const std::string& fileName) {
  close();
  if (fileName.empty()) return 0;
  return open(openDiskSectorSource(kov::platform::resolvePath(fileName)));
}

int SectorFileReader::open(std::unique_ptr<SectorSource> source) {
  close();
  if (!source) return 0;
  const std::uint32_t sector = source->sectorSize();
  // Aligning the start can cost up to sector - 1 bytes; with a sector of at most half the buffer,
  // one whole sector still fits after that.
  if (!isPowerOfTwo(sector) || sector > kRawBufferSize / 2) return 0;
  int shift = 0;
  while ((1u << shift) != sector) ++shift;
  _raw = std::make_unique<std::uint8_t[]>(kRawBufferSize);
  const auto rawAddress = reinterpret_cast<std::uintptr_t>(_raw.get());
  // Rounds the address up to a sector boundary. With 4096-byte sectors at most 4095 of the 135,168
  // bytes are lost, which leaves at least 131,072 usable bytes, or 32 sectors.
  const std::uintptr_t alignedAddress = (rawAddress + sector - 1) & ~static_cast<std::uintptr_t>(sector - 1);
  _aligned = _raw.get() + (alignedAddress - rawAddress);
  _usable = ((kRawBufferSize - (alignedAddress - rawAddress)) >> shift) << shift;
  _sectorSize = sector;
  _sectorShift = shift;
  _source = std::move(source);
  return 1;
}

void SectorFileReader::close() {
  _source.reset();
  _raw.reset();
  _aligned = nullptr;
  _usable = 0;
  _sectorSize = 0;
  _sectorShift = 0;
  _bufferOffset = 0;
  _buffered = 0;
  _position = 0;
}

int SectorFileReader::read(std::uint64_t offset, std::size_t length, void* destination) {
  if (!_source) return 0;
  auto* out = static_cast<std::uint8_t*>(destination);
  if (length == 0) {
    _position = offset;
    return 1;
  }
  const std::uint64_t end = offset + length;
  // The first test catches a sum that wrapped around. A refused read leaves _position as it was.
  if (end < offset || end > _source->fileSize()) return 0;

  const std::uint64_t windowStart = _bufferOffset;
  const std::uint64_t windowEnd = _bufferOffset + _buffered;
  if (_buffered == 0 || end <= windowStart || windowEnd <= offset) {
    if (!readParts(offset, length, out)) return 0;
  } else if (offset < windowStart) {
    // Front part from the file, the overlap from the buffer, then any tail from the file.
    const std::size_t front = static_cast<std::size_t>(windowStart - offset);
    // With bytes 4096 to 8192 buffered, a read of 200 bytes at 4000 has a front of 96 and an
    // overlap of 104.
    const std::size_t overlap = static_cast<std::size_t>(std::min(end, windowEnd) - windowStart);
    // Copy the overlap first: reading the front part replaces the buffer.
    std::memcpy(out + front, _aligned, overlap);
    if (!readParts(offset, front, out)) return 0;
    if (end > windowEnd) {
      if (!readParts(windowEnd, static_cast<std::size_t>(end - windowEnd), out + front + overlap)) return 0;
    }
  } else {
    const std::size_t overlap = static_cast<std::size_t>(std::min(end, windowEnd) - offset);
    std::memcpy(out, _aligned + (offset - windowStart), overlap);
    if (overlap < length) {
      if (!readParts(offset + overlap, length - overlap, out + overlap)) return 0;
    }
  }
  _position = end;
  return 1;
}

int SectorFileReader::readParts(std::uint64_t offset, std::size_t length, std::uint8_t* destination) {
  while (length > 0) {
    // At offset 5000 with 512-byte sectors the read starts at 4608 with a lead of 392; 100 bytes
    // then need 492, rounded up to 512. The rounding cannot pass _usable, which is itself a
    // multiple of the sector.
    const std::uint64_t aligned = (offset >> _sectorShift) << _sectorShift;
    const std::size_t lead = static_cast<std::size_t>(offset - aligned);
    std::size_t want = std::min(_usable, length + lead);
    want = ((want + _sectorSize - 1) >> _sectorShift) << _sectorShift;
    std::size_t got = 0;
    if (!_source->readAt(aligned, _aligned, want, got) || got > want) {
      // The buffer may be partly overwritten, so the window it had no longer holds.
      _buffered = 0;
      return 0;
    }
    _bufferOffset = aligned;
    _buffered = got;
    if (got <= lead) return 0;  // the file ends before the bytes asked for
    const std::size_t n = std::min(length, got - lead);
    std::memcpy(destination, _aligned + lead, n);
    destination += n;
    offset += n;
    length -= n;
    // A short read marks the end of the file, so the missing rest cannot follow.
    if (length > 0 && got < want) return 0;
  }
  return 1;
}
