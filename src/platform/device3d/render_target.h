// What the 3D device draws into: a locked view of a 16-bit surface, and the device's own
// 16-bit Z-buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace kov::platform::device3d {

// Locked pixels of a surface.
struct ImageView {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::RGB565;

  std::uint8_t* row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
  std::uint16_t* row16(int y) const { return reinterpret_cast<std::uint16_t*>(row(y)); }
};

// 16-bit depth values: 0 is the near plane, 0xFFFF the far plane and the cleared value.
class ZBuffer {
 public:
  ZBuffer(int width, int height, bool videoMemory);
  int width() const { return _width; }
  int height() const { return _height; }
  bool inVideoMemory() const { return _videoMemory; }
  std::uint16_t* row(int y) { return _values.data() + static_cast<std::ptrdiff_t>(y) * _width; }
  std::uint16_t at(int x, int y) const { return _values[static_cast<std::size_t>(y) * _width + x]; }
  bool isLost() const { return _lost; }
  void setLost(bool lost) { _lost = lost; }

 private:
  int _width, _height;
  bool _videoMemory;
  bool _lost = false;
  std::vector<std::uint16_t> _values;
};

}  // namespace kov::platform::device3d
