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
  int width() const { return width_; }
  int height() const { return height_; }
  bool inVideoMemory() const { return videoMemory_; }
  std::uint16_t* row(int y) { return values_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  std::uint16_t at(int x, int y) const { return values_[static_cast<std::size_t>(y) * width_ + x]; }
  bool isLost() const { return lost_; }
  void setLost(bool lost) { lost_ = lost; }

 private:
  int width_, height_;
  bool videoMemory_;
  bool lost_ = false;
  std::vector<std::uint16_t> values_;
};

}  // namespace kov::platform::device3d
