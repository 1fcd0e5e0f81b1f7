// Fast packing and unpacking of the 16-bit pixel formats for the rasteriser's inner loops
// (the surface code's mask-driven conversions are general but too slow per pixel).
// Colours travel as 0xAARRGGBB words.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace kov::platform::device3d {

struct ChannelMasks {
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

constexpr bool hasAlphaChannel(PixelFormat f) { return f == PixelFormat::ARGB4444 || f == PixelFormat::ARGB1555; }

// Number of set bits of a channel mask (the bit counts the texture code reads).
constexpr int maskBits(std::uint32_t mask) {
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

// 0xAARRGGBB to a 16-bit pixel, truncating each channel; 0 for other formats.
constexpr std::uint16_t packPixel(PixelFormat f, std::uint32_t argb) {
  const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (f) {
    case PixelFormat::RGB565: return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    case PixelFormat::RGB555: return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case PixelFormat::ARGB4444: return static_cast<std::uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    case PixelFormat::ARGB1555:
      return static_cast<std::uint16_t>((a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    default: return 0;
  }
}

// A 16-bit pixel to 0xAARRGGBB, widening by bit replication so full intensity stays 255.
// Formats without alpha give alpha 255.
constexpr std::uint32_t unpackPixel(PixelFormat f, std::uint16_t p) {
  auto widen5 = [](std::uint32_t v) { return (v << 3) | (v >> 2); };
  auto widen6 = [](std::uint32_t v) { return (v << 2) | (v >> 4); };
  auto widen4 = [](std::uint32_t v) { return (v << 4) | v; };
  std::uint32_t a = 255, r = 0, g = 0, b = 0;
  switch (f) {
    case PixelFormat::RGB565: r = widen5(p >> 11); g = widen6((p >> 5) & 0x3F); b = widen5(p & 0x1F); break;
    case PixelFormat::RGB555: r = widen5((p >> 10) & 0x1F); g = widen5((p >> 5) & 0x1F); b = widen5(p & 0x1F); break;
    case PixelFormat::ARGB4444:
      a = widen4(p >> 12); r = widen4((p >> 8) & 0xF); g = widen4((p >> 4) & 0xF); b = widen4(p & 0xF);
      break;
    case PixelFormat::ARGB1555:
      a = (p & 0x8000) ? 255 : 0; r = widen5((p >> 10) & 0x1F); g = widen5((p >> 5) & 0x1F); b = widen5(p & 0x1F);
      break;
    default: return 0;
  }
  return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace kov::platform::device3d
