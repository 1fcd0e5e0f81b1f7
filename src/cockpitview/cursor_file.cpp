/*
 * Turns the bytes of a cursor file into a top-down ARGB image with its hot spot. readCursorFile
 * fetches the bytes and decodeCursor checks the directory entry, the bitmap header and the data
 * size before it reads a pixel. An unreadable file or a failed check gives nullopt.
 */
#include "cockpitview/cursor_file.h"

#include "platform/file_io.h"
#include "platform/paths.h"

namespace cockpitview {

namespace {

std::uint32_t u16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | u16(p + 2) << 16; }

}  // namespace

std::optional<CursorImage> decodeCursor(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 6 + 16) return std::nullopt;
  if (u16(data) != 0 || u16(data + 2) != 2 || u16(data + 4) < 1) return std::nullopt;
  const std::uint8_t* entry = data + 6;
  CursorImage c;
  // The size byte cannot hold 256, so the format stores it as 0.
  c.width = entry[0] ? entry[0] : 256;
  c.height = entry[1] ? entry[1] : 256;
  c.hotX = static_cast<int>(u16(entry + 4));
  c.hotY = static_cast<int>(u16(entry + 6));
  const std::uint64_t bytes = u32(entry + 8);
  const std::uint64_t offset = u32(entry + 12);
  // The offset is tested first so that the unsigned size - offset cannot wrap. The 40-byte minimum
  // covers the header fields read below.
  if (offset > size || bytes > size - offset || bytes < 40) return std::nullopt;
  if (c.hotX >= c.width || c.hotY >= c.height) return std::nullopt;
  const std::uint8_t* h = data + offset;
  const std::uint32_t headerSize = u32(h);
  if (headerSize < 40 || headerSize > bytes) return std::nullopt;
  const auto width = static_cast<std::int32_t>(u32(h + 4));
  const auto height = static_cast<std::int32_t>(u32(h + 8));
  // The header's height counts the colour rows and the mask rows together, so a 32-pixel cursor
  // stores 64.
  if (width != c.width || height != 2 * c.height || u16(h + 12) != 1 || u16(h + 14) != 32 || u32(h + 16) != 0)
    return std::nullopt;
  const std::size_t w = static_cast<std::size_t>(c.width), ht = static_cast<std::size_t>(c.height);
  const std::size_t colourBytes = w * ht * 4;
  // Mask rows are padded to whole 32-bit words: a width of 33 takes 8 bytes.
  const std::size_t maskStride = (w + 31) / 32 * 4;
  if (bytes - headerSize < colourBytes + maskStride * ht) return std::nullopt;
  const std::uint8_t* colours = h + headerSize;
  const std::uint8_t* mask = colours + colourBytes;
  c.argb.resize(w * ht);
  for (std::size_t y = 0; y < ht; ++y) {
    const std::size_t row = ht - 1 - y;  // stored bottom up
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t v = u32(colours + (row * w + x) * 4);
      // The leftmost pixel is the top bit of its mask byte.
      const bool transparent = (mask[row * maskStride + x / 8] >> (7 - x % 8)) & 1;
      // The stored alpha is ignored; the mask alone decides between fully opaque and zero.
      v = transparent ? 0 : (v | 0xFF000000u);
      c.argb[y * w + x] = v;
    }
  }
  return c;
}

std::optional<CursorImage> readCursorFile(const std::string& path) {
  const auto bytes = kov::platform::readFileBytes(kov::platform::resolvePath(path));
  if (!bytes) return std::nullopt;
  return decodeCursor(bytes->data(), bytes->size());
}

}  // namespace cockpitview
