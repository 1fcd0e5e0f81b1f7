// Pixel formats of the software 3D device: the 16-bit render targets (5-6-5 and 5-5-5)
// and the texture formats (the two RGB ones, 4-4-4-4 and 1-5-5-5 with alpha, and 8-bit
// palette indices). Colours travel between them as 0xAARRGGBB words.
#pragma once

#include <array>
#include <cstdint>

namespace kov::platform::device3d {

enum class PixelFormat : std::uint8_t { Rgb565, Rgb555, Argb4444, Argb1555, Palette8 };

struct ChannelMasks {
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

constexpr int bytesPerPixel(PixelFormat f) { return f == PixelFormat::Palette8 ? 1 : 2; }
constexpr int bitsPerPixel(PixelFormat f) { return bytesPerPixel(f) * 8; }
constexpr bool hasAlphaChannel(PixelFormat f) { return f == PixelFormat::Argb4444 || f == PixelFormat::Argb1555; }

constexpr ChannelMasks channelMasks(PixelFormat f) {
  switch (f) {
    case PixelFormat::Rgb565: return {0xF800, 0x07E0, 0x001F, 0};
    case PixelFormat::Rgb555: return {0x7C00, 0x03E0, 0x001F, 0};
    case PixelFormat::Argb4444: return {0x0F00, 0x00F0, 0x000F, 0xF000};
    case PixelFormat::Argb1555: return {0x7C00, 0x03E0, 0x001F, 0x8000};
    case PixelFormat::Palette8: return {};
  }
  return {};
}

// Number of set bits of a channel mask (the bit counts the texture code reads).
constexpr int maskBits(std::uint32_t mask) {
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

// 0xAARRGGBB to a 16-bit pixel (truncating each channel). Palette8 has no packing: 0.
constexpr std::uint16_t packColour(PixelFormat f, std::uint32_t argb) {
  const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (f) {
    case PixelFormat::Rgb565: return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    case PixelFormat::Rgb555: return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case PixelFormat::Argb4444: return static_cast<std::uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    case PixelFormat::Argb1555:
      return static_cast<std::uint16_t>((a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case PixelFormat::Palette8: return 0;
  }
  return 0;
}

// A 16-bit pixel to 0xAARRGGBB, widening each channel by bit replication so that full
// intensity stays 255. Formats without alpha give alpha 255.
constexpr std::uint32_t unpackColour(PixelFormat f, std::uint16_t p) {
  auto widen5 = [](std::uint32_t v) { return (v << 3) | (v >> 2); };
  auto widen6 = [](std::uint32_t v) { return (v << 2) | (v >> 4); };
  auto widen4 = [](std::uint32_t v) { return (v << 4) | v; };
  std::uint32_t a = 255, r = 0, g = 0, b = 0;
  switch (f) {
    case PixelFormat::Rgb565: r = widen5(p >> 11); g = widen6((p >> 5) & 0x3F); b = widen5(p & 0x1F); break;
    case PixelFormat::Rgb555: r = widen5((p >> 10) & 0x1F); g = widen5((p >> 5) & 0x1F); b = widen5(p & 0x1F); break;
    case PixelFormat::Argb4444:
      a = widen4(p >> 12); r = widen4((p >> 8) & 0xF); g = widen4((p >> 4) & 0xF); b = widen4(p & 0xF);
      break;
    case PixelFormat::Argb1555:
      a = (p & 0x8000) ? 255 : 0; r = widen5((p >> 10) & 0x1F); g = widen5((p >> 5) & 0x1F); b = widen5(p & 0x1F);
      break;
    case PixelFormat::Palette8: return 0;
  }
  return a << 24 | r << 16 | g << 8 | b;
}

// One entry of an 8-bit texture's palette.
struct PaletteEntry {
  std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
using Palette = std::array<PaletteEntry, 256>;

}  // namespace kov::platform::device3d
