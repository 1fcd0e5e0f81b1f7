// Writers of the texture files the object layer reads: 8-bit palettised BMP, uncompressed
// 32-bit TGA and the .pal format (header 8, 1, two unread bytes, width, height, then 16-bit
// pixels row after row).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace texturewriters {

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;      // rows top to bottom
  std::array<std::uint32_t, 256> colours{};  // 0x00RRGGBB
  int colourCount = 256;
};

struct ArgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
};

struct Pal16Picture {
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;  // already in the alpha texture format
};

std::string encodeBmp8(const IndexedPicture& picture);
// rows in file order (the readers copy them so); idLength bytes of ID field are written
std::string encodeTga32(const ArgbPicture& picture, int idLength = 0, int pixelDepth = 32);
std::string encodePal(const Pal16Picture& picture, int formatByte = 8, int versionByte = 1);

bool writeFile(const std::string& path, const std::string& bytes);

// ARGB8888 to the 4-4-4-4 pixels a .pal file holds.
std::uint16_t toArgb4444(std::uint32_t argb);

}  // namespace texturewriters
