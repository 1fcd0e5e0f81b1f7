// Reads any byte range of a file through whole-sector reads into one buffer of its own,
// which also serves small follow-up reads (header, level records) without another read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The file below the reader: whole-sector reads at sector-aligned offsets. Tests put a
// counting fake here; the program uses the disk file.
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  virtual std::uint32_t sectorSize() const = 0;
  virtual std::uint64_t fileSize() const = 0;
  // Reads up to length bytes at offset; bytesRead tells how many arrived (fewer at the end
  // of the file). False on an I/O error.
  virtual bool readAt(std::uint64_t offset, void* destination, std::size_t length, std::size_t& bytesRead) = 0;
};

// The disk file, read unbuffered (O_DIRECT) where the file system allows it, with the
// sector size its unbuffered reads need; through the page cache with 512-byte sectors where not.
std::unique_ptr<SectorSource> openDiskSectorSource(const std::string& nativePath);

class SectorFileReader {
 public:
  static constexpr std::size_t kRawBufferSize = 0x21000;  // 135,168 bytes

  SectorFileReader() = default;
  ~SectorFileReader() { close(); }
  SectorFileReader(const SectorFileReader&) = delete;
  SectorFileReader& operator=(const SectorFileReader&) = delete;

  // Opens a file by its Windows-style or native name (resolved below the program root).
  int open(const std::string& fileName);
  // Opens over a given source (tests); the sector size must be a power of two.
  int open(std::unique_ptr<SectorSource> source);
  // Copies [offset, offset + length) of the file to destination; 0 when any of it cannot
  // be read (including bytes past the end of the file).
  int read(std::uint64_t offset, std::size_t length, void* destination);
  void close();

  bool isOpen() const { return _source != nullptr; }
  std::uint64_t fileSize() const { return _source ? _source->fileSize() : 0; }
  std::uint32_t sectorSize() const { return _sectorSize; }
  int sectorShift() const { return _sectorShift; }
  std::uint64_t position() const { return _position; }
  std::uint64_t bufferOffset() const { return _bufferOffset; }
  std::size_t bufferedBytes() const { return _buffered; }
  std::size_t usableSize() const { return _usable; }

 private:
  int readParts(std::uint64_t offset, std::size_t length, std::uint8_t* destination);

  std::unique_ptr<SectorSource> _source;
  std::uint32_t _sectorSize = 0;
  int _sectorShift = 0;
  std::unique_ptr<std::uint8_t[]> _raw;
  std::uint8_t* _aligned = nullptr;
  std::size_t _usable = 0;
  std::uint64_t _bufferOffset = 0;
  std::size_t _buffered = 0;
  std::uint64_t _position = 0;
};
