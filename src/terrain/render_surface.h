// The terrain engine's view of the back surface: its size, pitch and 16-bit pixel layout,
// the lock the software renderer draws through, and colour fills.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace kov::platform {
class Display;
}

class RenderSurface {
 public:
  int SetDirectDraw(kov::platform::Display* dd) {
    directDraw_ = dd;
    return 1;
  }
  // Reads the description and the layout; 1 once the description was read (also for a
  // layout that is not 16-bit: the bit counts are then 0), 0 without a surface.
  int Attach(kov::platform::Surface* surface);
  // The first pixel of the whole surface, or null when it cannot be locked.
  std::uint8_t* Lock();
  // The surface's result code of the unlock (0 for success).
  int Unlock();
  int GetBitCounts(int* red, int* green, int* blue) const;
  // Fills a rectangle (null: the whole surface) with a colour given as three bytes.
  int Fill(const kov::platform::Rect* rect, std::uint8_t r, std::uint8_t g, std::uint8_t b);

  kov::platform::Surface* surface() const { return surface_; }
  int pitch() const { return pitch_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return bitsPerPixel_; }

  // The 16-bit value of a colour for the attached layout (6 green bits: 5-6-5, else 5-5-5).
  std::uint16_t packColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

 private:
  kov::platform::Display* directDraw_ = nullptr;
  kov::platform::Surface* surface_ = nullptr;
  int pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  int redBits_ = 0;
  int greenBits_ = 0;
  int blueBits_ = 0;
};

// The engine's one render surface.
RenderSurface& renderSurface();
