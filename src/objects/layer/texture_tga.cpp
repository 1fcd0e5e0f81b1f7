/*
 * Both formats go through the same steps: a header reader checks the file and yields its size,
 * then fillSurface pulls the pixels row by row into a locked surface while a small converter turns
 * each file pixel into one 16-bit value. The probe functions stop after the header, so a caller
 * can learn the size and create the surface before asking for the pixels. The reduced-size mode is
 * read from the texture module's state at fill time, so it must not change between sizing the
 * surface and reading into it. Results are 1 for success and 0 for failure.
 */
#include "objects/layer/texture_tga.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "objects/layer/device_errors.h"
#include "objects/layer/texture.h"

using kov::platform::LockedRect;
using kov::platform::Surface;
using kov::platform::SurfaceResult;

namespace {

struct TgaHeader {
  int idLength = 0;
  int colourMapBytes = 0;  // a colour map an uncompressed true-colour file may carry; skipped
  int width = 0, height = 0;
  int pixelDepth = 0;
};

constexpr int kTgaUncompressedTrueColour = 2;

// Reads exactly n bytes; false on a short file.
bool readExactly(std::ifstream& in, void* into, std::size_t n) {
  in.read(static_cast<char*>(into), static_cast<std::streamsize>(n));
  return in.good() && static_cast<std::size_t>(in.gcount()) == n;
}

// Skips exactly n bytes; false on a short file.
bool skipExactly(std::ifstream& in, std::size_t n) {
  in.ignore(static_cast<std::streamsize>(n));
  return in.good() && static_cast<std::size_t>(in.gcount()) == n;
}

// Puts the number together from bytes, low byte first, so neither host byte order nor alignment
// matters: bytes 0x40, 0x01 give 320.
int le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

bool readTgaHeader(std::ifstream& in, TgaHeader& header) {
  std::uint8_t raw[18];
  if (!readExactly(in, raw, sizeof raw)) return false;
  header.idLength = raw[0];
  // Entry count times the entry size rounded up to whole bytes: 256 entries of 24 bits take 768
  // bytes, and a 15-bit entry takes 2.
  header.colourMapBytes = raw[1] == 1 ? le16(raw + 5) * ((raw[7] + 7) / 8) : 0;
  header.width = le16(raw + 12);
  header.height = le16(raw + 14);
  header.pixelDepth = raw[16];
  // Run-length and colour-mapped pictures would be read as raw pixels: refused.
  return raw[2] == kTgaUncompressedTrueColour && header.pixelDepth == 32;
}

bool readPalHeader(std::ifstream& in, int& width, int& height) {
  std::uint8_t raw[8];
  if (!readExactly(in, raw, sizeof raw)) return false;
  // A rejected header leaves width and height untouched. The pixels follow directly after these 8
  // bytes.
  if (raw[0] != 8 || raw[1] != 1) return false;
  width = le16(raw + 4);
  height = le16(raw + 6);
  return true;
}

// The surface must hold the picture at the size the current mode gives it.
bool fits(const Surface& surface, int outWidth, int outHeight) {
  return surface.bitsPerPixel() == 16 && outWidth <= surface.width() && outHeight <= surface.height();
}

// Row by row through the locked surface's real pitch; every second pixel and row when
// shrinking. Whole file rows are read, so an odd width keeps the rows aligned.
template <class Convert>
int fillSurface(std::ifstream& in, Surface& surface, int width, int height, int bytesPerPixel, Convert convert) {
  const bool shrink = textureState().shrink != 0;
  const int step = shrink ? 2 : 1;
  // Halving rounds down: a 5 by 5 picture gives 2 by 2, taken from columns 0 and 2 of rows 0 and
  // 2. The size is checked before locking, so a refusal has no lock to undo.
  const int outWidth = width / step, outHeight = height / step;
  if (!fits(surface, outWidth, outHeight)) return 0;
  LockedRect locked;
  const SurfaceResult lr = surface.lock(nullptr, &locked);
  if (lr != SurfaceResult::Ok) {
    KOV_REPORT_DD(lr);
    return 0;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bytesPerPixel);
  bool ok = true;
  for (int y = 0; y < outHeight && ok; ++y) {
    ok = readExactly(in, row.data(), row.size());
    // The skipped row must be consumed from the stream, or the next output row would come from the
    // wrong file row.
    if (ok && shrink) ok = skipExactly(in, row.size());
    // Leaves the loop rather than the function, because the surface still has to be unlocked. Rows
    // already written stay in it.
    if (!ok) break;
    auto* out = reinterpret_cast<std::uint16_t*>(locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch);
    for (int x = 0; x < outWidth; ++x) out[x] = convert(row.data() + static_cast<std::size_t>(x) * step * bytesPerPixel);
  }
  const SurfaceResult ur = surface.unlock();
  if (ur != SurfaceResult::Ok) {
    KOV_REPORT_DD(ur);
    return 0;
  }
  return ok ? 1 : 0;
}

}  // namespace

int TextureTGA::probeTga(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  TgaHeader header;
  if (!in || !readTgaHeader(in, header)) return 0;
  width = header.width;
  height = header.height;
  return 1;
}

int TextureTGA::probePal(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !readPalHeader(in, width, height)) return 0;
  return 1;
}

int TextureTGA::readTga(const std::string& path, Surface& surface) {
  std::ifstream in(path, std::ios::binary);
  TgaHeader header;
  if (!in || !readTgaHeader(in, header)) return 0;
  // The pixels start behind the optional id text and colour map.
  in.seekg(header.idLength + header.colourMapBytes, std::ios::cur);
  if (!in) return 0;
  return fillSurface(in, surface, header.width, header.height, 4, [](const std::uint8_t* p) {
    const unsigned b = p[0], g = p[1], r = p[2], a = p[3];
    // Keeps the top four bits of each channel, alpha highest: a 255, r 128, g 64, b 16 becomes
    // 0xF841.
    return static_cast<std::uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
  });
}

int TextureTGA::readPal(const std::string& path, Surface& surface) {
  std::ifstream in(path, std::ios::binary);
  int width = 0, height = 0;
  if (!in || !readPalHeader(in, width, height)) return 0;
  const int ok = fillSurface(in, surface, width, height, 2, [](const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  });
  if (ok) {
    const int step = textureState().shrink ? 2 : 1;
    // Counts the bytes stored, not the file's size: a 64 by 64 picture adds 2048 when halved, 8192
    // otherwise.
    textureState().textureMemory += static_cast<long>(width / step) * (height / step) * 2;
  }
  return ok;
}
