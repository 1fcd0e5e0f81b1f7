/*
 * Packs in-memory pictures into the bytes of three texture formats and cuts 32-bit colours down to
 * 16. The encoders only build strings, and a separate call puts them on disk. TGA and .pal pixels
 * go out exactly as held, so the caller must supply width * height of them in the row order the
 * file needs.
 */
#include "texturewriters/texture_writers.h"

#include <filesystem>

#include "platform/bmp.h"
#include "platform/file_io.h"

namespace texturewriters {

namespace {

void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

std::string encodeBmp8(const IndexedPicture& picture) {
  kov::platform::BmpImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.bitsPerPixel = 8;
  image.pixels = picture.indices;
  // A short index list is filled up with colour 0 and a long one cut, so the image holds exactly
  // width * height pixels.
  image.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height, 0);
  for (int i = 0; i < 256; ++i) image.palette[i] = 0xFF000000u | (picture.colours[i] & 0xFFFFFF);
  image.paletteSize = picture.colourCount;
  const std::vector<std::uint8_t> bytes = kov::platform::encodeBmp(image);
  return std::string(bytes.begin(), bytes.end());
}

std::string encodeTga32(const ArgbPicture& picture, int idLength, int pixelDepth) {
  std::string out;
  out.push_back(static_cast<char>(idLength));
  out.push_back(0);  // no colour map
  out.push_back(2);  // uncompressed true colour
  put16(out, 0);
  put16(out, 0);
  out.push_back(0);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(picture.width));
  put16(out, static_cast<unsigned>(picture.height));
  // The depth changes this header byte only; each pixel below still takes four bytes.
  out.push_back(static_cast<char>(pixelDepth));
  // The origin bits stay clear, which in TGA means the first stored row is the bottom one.
  out.push_back(8);  // 8 alpha bits
  out.append(static_cast<std::size_t>(idLength), 'K');
  for (std::uint32_t p : picture.pixels) {
    // Blue goes first and alpha last: 0x80FF4020 becomes 20 40 FF 80.
    out.push_back(static_cast<char>(p & 0xFF));
    out.push_back(static_cast<char>((p >> 8) & 0xFF));
    out.push_back(static_cast<char>((p >> 16) & 0xFF));
    out.push_back(static_cast<char>(p >> 24));
  }
  return out;
}

std::string encodePal(const Pal16Picture& picture, int formatByte, int versionByte) {
  std::string out;
  out.push_back(static_cast<char>(formatByte));
  out.push_back(static_cast<char>(versionByte));
  put16(out, 0);
  put16(out, static_cast<unsigned>(picture.width));
  put16(out, static_cast<unsigned>(picture.height));
  for (std::uint16_t p : picture.pixels) put16(out, p);
  return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  return kov::platform::writeFileBytes(path, bytes, kov::platform::MakeFolders::Yes);
}

std::uint16_t toArgb4444(std::uint32_t argb) {
  // Keeps the top four bits of each channel, cutting rather than rounding: 0x80FF4020 becomes
  // 0x8F42.
  return static_cast<std::uint16_t>((argb >> 28) << 12 | ((argb >> 20) & 0xF) << 8 | ((argb >> 12) & 0xF) << 4 |
                                    ((argb >> 4) & 0xF));
}

}  // namespace texturewriters
