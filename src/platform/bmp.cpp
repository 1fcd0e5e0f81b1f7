/*
 * Converts between BMP files, plain pixel arrays and drawing surfaces. Reading goes from readBmp
 * through decodeBmp to a BmpImage, which bmpToSurface then packs into the surface's format, with
 * optional dithering; writing goes from surfaceToBmp through encodeBmp to writeBmp. A BmpImage
 * holds its rows top first and unpadded, as palette indices or red, green, blue bytes, so the row
 * order, padding and blue-first order of the file are dealt with only in decodeBmp and encodeBmp.
 * Only uncompressed pictures of 8 or 24 bits are read.
 */
#include "platform/bmp.h"

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"

namespace kov::platform {

namespace {

// Put together byte by byte, as BMP fields are little-endian and need not be aligned in the
// buffer.
std::uint32_t readU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

constexpr std::size_t kFileHeader = 14;
// Limits what a header can make decodeBmp allocate, and keeps the size arithmetic small.
constexpr int kMaxDimension = 16384;

}  // namespace

// Reads either kind of picture as an opaque colour. Coordinates outside it give a default Rgba8,
// so callers need not check them.
Rgba8 BmpImage::colorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::size_t i = static_cast<std::size_t>(y) * width + x;
  if (bitsPerPixel == 8) {
    // Palette entries are 0xAARRGGBB; their top byte is ignored and the alpha is 255.
    const std::uint32_t c = palette[pixels[i]];
    return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 255};
  }
  return {pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2], 255};
}

std::optional<BmpImage> decodeBmp(const std::uint8_t* data, std::size_t size) {
  // The smallest file has a 14-byte file header and a 40-byte info header; with 54 bytes present,
  // the fixed fields below can be read without further checks.
  if (!data || size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  std::uint32_t pixelOffset = readU32(data + 10);
  const std::uint8_t* info = data + kFileHeader;
  const std::uint32_t infoSize = readU32(info);
  // Longer info headers are accepted: the fields used here lie in the first 40 bytes, and infoSize
  // tells where the palette begins.
  if (infoSize < 40 || kFileHeader + infoSize > size) return std::nullopt;
  const std::int32_t width = static_cast<std::int32_t>(readU32(info + 4));
  const std::int32_t rawHeight = static_cast<std::int32_t>(readU32(info + 8));
  const int bpp = readU16(info + 14);
  const std::uint32_t compression = readU32(info + 16);
  std::uint32_t colours = readU32(info + 32);
  if (compression != 0 || (bpp != 8 && bpp != 24)) return std::nullopt;
  // The height may be negative, so both ends are tested. This also rules out the lowest 32-bit
  // value, which could not be negated below.
  if (width <= 0 || width > kMaxDimension || rawHeight == 0 || rawHeight < -kMaxDimension ||
      rawHeight > kMaxDimension)
    return std::nullopt;
  // A negative height marks a file stored top row first; the usual positive one is stored bottom
  // row first.
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  // A pixel offset of 0 means the pixels follow the headers and the palette.
  if (pixelOffset == 0) {
    // A count of 0 stands for the full 256 colours. An 8-bit file with a 40-byte info header then
    // has its pixels at 14 + 40 + 1024 = 1078.
    const std::uint32_t paletteColours = bpp == 8 ? (colours == 0 || colours > 256 ? 256 : colours) : 0;
    pixelOffset = kFileHeader + infoSize + paletteColours * 4;
  }

  BmpImage image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bpp;
  if (bpp == 8) {
    if (colours == 0 || colours > 256) colours = 256;
    const std::size_t paletteAt = kFileHeader + infoSize;
    // A short palette is tolerated as far as the bytes before the pixels reach.
    const std::size_t available = pixelOffset > paletteAt ? (std::min<std::size_t>(pixelOffset, size) - paletteAt) / 4 : 0;
    image.paletteSize = static_cast<int>(std::min<std::size_t>(colours, available));
    for (int i = 0; i < image.paletteSize; ++i) {
      const std::uint8_t* q = data + paletteAt + static_cast<std::size_t>(i) * 4;
      // The file holds blue, green, red and an unused byte; the entry becomes 0xFFRRGGBB, whatever
      // the unused byte was.
      image.palette[static_cast<std::size_t>(i)] = 0xFF000000u | q[2] << 16 | q[1] << 8 | q[0];
    }
  }
  // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
  // stored in 16.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bpp / 8 + 3) & ~static_cast<std::size_t>(3);
  // The offset is tested first, since size - pixelOffset would wrap if it were larger. Checked
  // before the allocation, so a short file is refused without one.
  if (pixelOffset > size || rowBytes * height > size - pixelOffset) return std::nullopt;
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bpp / 8);
  image.pixels.resize(static_cast<std::size_t>(width) * height * bytesPerPixel);
  for (int y = 0; y < height; ++y) {
    // For a bottom-up picture of height 3, row 0 comes from file row 2, row 1 from 1 and row 2
    // from 0.
    const int fileRow = topDown ? y : height - 1 - y;
    const std::uint8_t* src = data + pixelOffset + rowBytes * fileRow;
    std::uint8_t* dst = image.pixels.data() + static_cast<std::size_t>(y) * width * bytesPerPixel;
    if (bpp == 8) {
      std::memcpy(dst, src, static_cast<std::size_t>(width));
    } else {
      for (int x = 0; x < width; ++x) {
        // Swaps the file's blue, green, red into red, green, blue.
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      }
    }
  }
  return image;
}

// Gives nullopt both when the file cannot be read and when its contents are refused; the caller
// cannot tell which.
std::optional<BmpImage> readBmp(const std::string& path) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return decodeBmp(bytes->data(), bytes->size());
}

// Builds a whole BMP file in memory, bottom row first. An empty result means the picture had no
// size or too few pixels, which writeBmp relies on. Any depth other than 8 is written as 24 bits.
std::vector<std::uint8_t> encodeBmp(const BmpImage& image) {
  std::vector<std::uint8_t> out;
  const int bpp = image.bitsPerPixel == 8 ? 8 : 24;
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bpp / 8);
  // Negative sizes are raised to 0 before the multiplication, where they would turn into huge
  // unsigned values.
  const std::size_t need = static_cast<std::size_t>(std::max(image.width, 0)) * std::max(image.height, 0) * bytesPerPixel;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < need) return out;
  const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * bytesPerPixel + 3) & ~static_cast<std::size_t>(3);
  const std::uint32_t paletteBytes = bpp == 8 ? 256 * 4 : 0;
  // Pixels start at byte 54 for 24 bits and at 1078 for 8 bits. A 2 x 2 picture of 24 bits has
  // 8-byte rows, so its total is 54 + 16 = 70.
  const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeader + 40 + paletteBytes);
  const std::uint32_t total = offset + static_cast<std::uint32_t>(rowBytes * image.height);
  out.reserve(total);
  out.push_back('B');
  out.push_back('M');
  // From here on the order and width of each put is the file layout itself; a field moved or
  // resized would shift all that follow.
  putU32(out, total);
  putU32(out, 0);
  putU32(out, offset);
  putU32(out, 40);
  putU32(out, static_cast<std::uint32_t>(image.width));
  // Written positive, which declares the bottom-up order that the row loop below produces.
  putU32(out, static_cast<std::uint32_t>(image.height));
  putU16(out, 1);
  putU16(out, static_cast<std::uint16_t>(bpp));
  putU32(out, 0);
  putU32(out, static_cast<std::uint32_t>(rowBytes * image.height));
  putU32(out, 2835);
  putU32(out, 2835);
  // Must agree with the 256 entries reserved in paletteBytes, or the pixel offset would no longer
  // match.
  putU32(out, bpp == 8 ? 256 : 0);
  putU32(out, 0);
  if (bpp == 8) {
    for (std::uint32_t c : image.palette) {
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(0);
    }
  }
  for (int y = image.height - 1; y >= 0; --y) {
    const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * bytesPerPixel;
    const std::size_t start = out.size();
    if (bpp == 8) {
      out.insert(out.end(), src, src + image.width);
    } else {
      for (int x = 0; x < image.width; ++x) {
        out.push_back(src[x * 3 + 2]);
        out.push_back(src[x * 3 + 1]);
        out.push_back(src[x * 3]);
      }
    }
    // Fills the row with zero bytes up to its padded length, counted from where this row began.
    out.resize(start + rowBytes, 0);
  }
  return out;
}

// The reason is optional and is filled in here for an empty picture, otherwise by writeFileBytes.
bool writeBmp(const std::string& path, const BmpImage& image, std::string* reason) {
  const std::vector<std::uint8_t> bytes = encodeBmp(image);
  if (bytes.empty()) {
    if (reason) *reason = "the picture has no pixels";
    return false;
  }
  return writeFileBytes(path, bytes, MakeFolders::No, reason);
}

namespace {

// The 4 x 4 Bayer matrix, thresholds 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Each pass clears the lowest set bit, so the passes count the bits: 0xF800 gives 5.
int channelBits(std::uint32_t mask) {
  int bits = 0;
  for (; mask; mask &= mask - 1) ++bits;
  return bits;
}

// Adds a position-dependent fraction of one quantisation step before the channel is cut.
std::uint8_t dither(std::uint8_t value, int bits, int x, int y) {
  // A channel of 8 bits loses nothing in the cut, and one without bits has nothing to show.
  if (bits <= 0 || bits >= 8) return value;
  const int step = 1 << (8 - bits);
  // For 5 bits the step is 8 and the offset runs from 0 to 7. A value of 100 lies halfway between
  // the levels 96 and 104: thresholds of 8 and up lift it to 104 or more, lower ones do not, so
  // half the pixels of each 4 x 4 tile get the brighter level.
  const int offset = (kBayer[y & 3][x & 3] * step) / 16;
  // Capped at 255, since a bright value would otherwise wrap round to a dark one.
  return static_cast<std::uint8_t>(std::min(255, value + offset));
}

}  // namespace

std::unique_ptr<Surface> bmpToSurface(const BmpImage& image, PixelFormat format, ColorReduction reduction) {
  auto surface = Surface::create(image.width, image.height, format);
  if (!surface) return nullptr;
  if (format == PixelFormat::Palette8) {
    // An 8-bit picture keeps its indices, so the palette has to come along with them. The
    // reduction plays no part here.
    surface->palette() = image.palette;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        surface->setPixel(x, y, image.bitsPerPixel == 8 ? image.pixels[static_cast<std::size_t>(y) * image.width + x] : 0);
    return surface;
  }
  const PixelFormatInfo info = pixelFormatInfo(format);
  // Counted for each channel because they can differ: a 6-bit green needs a step of 4 where a
  // 5-bit red needs 8.
  const int redBits = channelBits(info.redMask);
  const int greenBits = channelBits(info.greenMask);
  const int blueBits = channelBits(info.blueMask);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Rgba8 c = image.colorAt(x, y);
      if (reduction == ColorReduction::OrderedDither) {
        c.r = dither(c.r, redBits, x, y);
        c.g = dither(c.g, greenBits, x, y);
        c.b = dither(c.b, blueBits, x, y);
      }
      surface->setPixel(x, y, packColor(format, c.r, c.g, c.b, 255));
    }
  }
  return surface;
}

// Null when the file cannot be read or decoded, or when the surface cannot be created.
std::unique_ptr<Surface> loadBmpSurface(const std::string& path, PixelFormat format, ColorReduction reduction) {
  const auto image = readBmp(path);
  return image ? bmpToSurface(*image, format, reduction) : nullptr;
}

// The result has 24 bits whatever the surface's format: palette indices are resolved to colours
// and alpha is dropped, so it can go straight to writeBmp.
BmpImage surfaceToBmp(const Surface& surface) {
  BmpImage image;
  image.width = surface.width();
  image.height = surface.height();
  image.bitsPerPixel = 24;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Rgba8 c;
      if (surface.format() == PixelFormat::Palette8) {
        // The mask keeps the index within 0 to 255.
        const std::uint32_t p = surface.palette()[surface.pixel(x, y) & 0xFF];
        c = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), 255};
      } else {
        c = unpackColor(surface.format(), surface.pixel(x, y));
      }
      // Rows follow each other without padding here; encodeBmp adds it when the file is built.
      std::uint8_t* d = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
      d[0] = c.r;
      d[1] = c.g;
      d[2] = c.b;
    }
  }
  return image;
}

}  // namespace kov::platform
