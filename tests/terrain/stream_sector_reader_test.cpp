/*
 * Checks SectorFileReader against a known byte pattern: the data it returns, the device reads it
 * makes for it, and its position and buffer state. The fixture opens the reader over a
 * MemorySource that logs each call, which tells copies from the buffer apart from real reads. A
 * fixture test must call openOver first, because the read and matches helpers work on the reader
 * and bytes it sets up. The last two tests do without the fixture and cover a file on disk and the
 * sector sizes that open accepts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>

#include "terrain/stream_test_support.h"

namespace {

using stream_test::MemorySource;
using stream_test::ReadCall;

std::vector<std::uint8_t> countingBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, but byte 256 is 1793 mod
  // 256 = 1. Data taken from a neighbouring sector therefore never matches.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

class SectorReaderTest : public ::testing::Test {
 protected:
  void openOver(std::size_t fileBytes, std::uint32_t sector = 512) {
    bytes = countingBytes(fileBytes);
    auto source = std::make_unique<MemorySource>(bytes, sector, &log);
    // Ownership moves to the reader on the next line; this raw pointer lets a test set failAfter
    // later.
    _source = source.get();
    ASSERT_EQ(reader.open(std::move(source)), 1);
  }
  std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t length, int expected = 1) {
    // The filler makes bytes that a successful read leaves unwritten show up as a mismatch.
    std::vector<std::uint8_t> out(length, 0xCD);
    EXPECT_EQ(reader.read(offset, length, out.data()), expected);
    return out;
  }
  bool matches(const std::vector<std::uint8_t>& out, std::uint64_t offset) const {
    // std::equal does not check the end of bytes, so offset plus out.size() must stay within the
    // file.
    return std::equal(out.begin(), out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  }

  std::vector<std::uint8_t> bytes;
  // Declared before reader, so it outlives the source inside the reader, which holds a pointer to
  // it.
  std::vector<ReadCall> log;
  MemorySource* _source = nullptr;
  SectorFileReader reader;
};

TEST_F(SectorReaderTest, HeaderReadsUseOneSectorThenCopyFromTheBuffer) {
  openOver(20000);
  auto magic = read(0, 5);
  EXPECT_TRUE(matches(magic, 0));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].offset, 0u);
  EXPECT_EQ(log[0].length, 512u);
  EXPECT_EQ(reader.position(), 5u);

  // 507 bytes come from the buffer; the rest is read from 512 on in whole sectors.
  auto header = read(reader.position(), 4128);
  EXPECT_TRUE(matches(header, 5));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].offset, 512u);
  // 4128 - 507 leaves 3621 bytes; seven sectors hold 3584, so eight are read.
  EXPECT_EQ(log[1].length, 4096u);
  EXPECT_EQ(reader.position(), 4133u);

  // A read inside the buffered window touches nothing.
  auto inside = read(1000, 300);
  EXPECT_TRUE(matches(inside, 1000));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(SectorReaderTest, RequestAroundTheWindowIsReadAsFrontCopyAndTail) {
  openOver(40000);
  read(8192, 512);  // window [8192, 8704)
  // Drops the call that filled the window, leaving the split request's calls to be counted.
  log.clear();
  auto out = read(8000, 1000);
  EXPECT_TRUE(matches(out, 8000));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].offset, 7680u);  // front part [8000, 8192) from its sector
  EXPECT_EQ(log[0].length, 512u);
  EXPECT_EQ(log[1].offset, 8704u);  // tail part [8704, 9000)
  EXPECT_EQ(log[1].length, 512u);
}

TEST_F(SectorReaderTest, LongReadsStepThroughTheBuffer) {
  openOver(400000);
  auto out = read(3, 300000);
  EXPECT_TRUE(matches(out, 3));
  ASSERT_GE(log.size(), 3u);
  for (const ReadCall& call : log) {
    EXPECT_EQ(call.offset % 512, 0u);
    EXPECT_EQ(call.length % 512, 0u);
    EXPECT_LE(call.length, reader.usableSize());
  }
}

TEST_F(SectorReaderTest, EndOfFileAndErrors) {
  openOver(1000);
  // Up to the last byte is fine even though the last sector is short.
  EXPECT_TRUE(matches(read(900, 100), 900));
  // Past the end is refused, whatever the buffer holds.
  read(900, 101, 0);
  read(5000, 10, 0);
  // Offset plus length wraps around to 7 here, so a plain sum compared with the file size would
  // let it through.
  read(UINT64_MAX - 2, 10, 0);
  // A failing device fails the read and empties the buffer.
  _source->failAfter = static_cast<int>(log.size());
  // The source logs a call before comparing the count, so the very next device read already fails.
  read(0, 10, 0);
  EXPECT_EQ(reader.bufferedBytes(), 0u);
}

TEST(SectorReaderOpen, DiskFileReadsWholeAlignedSectors) {
  const auto bytes = countingBytes(20000);
  const std::string path = ::testing::TempDir() + "kov_sector_reader_disk.bin";
  // The temporary stream closes at the end of this statement, so the data is on file before open.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  SectorFileReader reader;
  ASSERT_EQ(reader.open(path), 1);
  EXPECT_GE(reader.sectorSize(), 512u);
  EXPECT_EQ(reader.sectorSize() & (reader.sectorSize() - 1), 0u);
  EXPECT_EQ(reader.fileSize(), bytes.size());
  // Unaligned ranges, one that ends in the file's short last sector, and one past the end.
  for (auto [offset, length] : {std::pair<std::uint64_t, std::size_t>{5, 4128}, {4095, 2}, {12345, 7655}, {0, 20000}}) {
    std::vector<std::uint8_t> out(length, 0xCD);
    ASSERT_EQ(reader.read(offset, length, out.data()), 1) << offset;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
    EXPECT_EQ(reader.bufferOffset() % reader.sectorSize(), 0u);
  }
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.read(20000, 1, &byte), 0);
  reader.close();
  std::remove(path.c_str());
}

TEST(SectorReaderOpen, SectorSizeMustBeAPowerOfTwo) {
  // Zero needs its own refusal, since 0 & (0 - 1) is 0 and passes the usual power-of-two test.
  for (std::uint32_t sector : {0u, 500u, 768u}) {
    SectorFileReader reader;
    EXPECT_EQ(reader.open(std::make_unique<MemorySource>(std::vector<std::uint8_t>(100), sector)), 0) << sector;
    EXPECT_FALSE(reader.isOpen());
  }
  SectorFileReader reader;
  EXPECT_EQ(reader.open(std::make_unique<MemorySource>(std::vector<std::uint8_t>(100), 4096)), 1);
  EXPECT_EQ(reader.sectorShift(), 12);
  EXPECT_EQ(reader.usableSize() % 4096, 0u);
  EXPECT_EQ(reader.open(std::string("/no/such/file.ptt")), 0);
}

}  // namespace
