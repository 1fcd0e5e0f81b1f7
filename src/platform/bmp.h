// Windows bitmap files, 8-bit palettised and 24-bit, read (bottom-up or top-down, BI_RGB)
// and written (bottom-up). Readers never trust the header: sizes are checked against the
// bytes there are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace kov::platform {

struct BmpImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 8 or 24
  // Rows top to bottom without padding: 8-bit indices, or r, g, b triples.
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 256> palette{};  // 0xFFRRGGBB (8-bit images)
  int paletteSize = 0;

  Rgba8 colorAt(int x, int y) const;
};

std::optional<BmpImage> decodeBmp(const std::uint8_t* data, std::size_t size);
std::optional<BmpImage> readBmp(const std::string& path);
std::vector<std::uint8_t> encodeBmp(const BmpImage& image);
bool writeBmp(const std::string& path, const BmpImage& image, std::string* reason = nullptr);

// How colours are reduced to a format with fewer bits per channel.
enum class ColorReduction { Truncate, OrderedDither };

// A surface of the image in the given format (Palette8 keeps the indices and the palette).
// Ordered dithering hides the bands of smooth gradients in 16-bit pictures.
std::unique_ptr<Surface> bmpToSurface(const BmpImage& image, PixelFormat format,
                                      ColorReduction reduction = ColorReduction::Truncate);
std::unique_ptr<Surface> loadBmpSurface(const std::string& path, PixelFormat format,
                                        ColorReduction reduction = ColorReduction::Truncate);
// The 24-bit image of a surface (the screenshot and --capture form).
BmpImage surfaceToBmp(const Surface& surface);

}  // namespace kov::platform
