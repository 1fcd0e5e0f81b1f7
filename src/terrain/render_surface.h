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
    _directDraw = dd;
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

  kov::platform::Surface* surface() const { return _surface; }
  int pitch() const { return _pitch; }
  int width() const { return _width; }
  int height() const { return _height; }
  int bitsPerPixel() const { return _bitsPerPixel; }

  // The 16-bit value of a colour for the attached layout (6 green bits: 5-6-5, else 5-5-5).
  std::uint16_t packColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

 private:
  kov::platform::Display* _directDraw = nullptr;
  kov::platform::Surface* _surface = nullptr;
  int _pitch = 0;
  int _width = 0;
  int _height = 0;
  int _bitsPerPixel = 0;
  int _redBits = 0;
  int _greenBits = 0;
  int _blueBits = 0;
};

// The engine's one render surface.
RenderSurface& renderSurface();
