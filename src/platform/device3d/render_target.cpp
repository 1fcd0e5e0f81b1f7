#include "platform/device3d/render_target.h"

#include <algorithm>
#include <cstring>

namespace kov::platform::device3d {

MemoryRenderTarget::MemoryRenderTarget(int width, int height, PixelFormat format, int pitchPadding,
                                       bool systemMemory)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pitch_(width_ * 2 + std::max(pitchPadding, 0)),
      format_(format),
      systemMemory_(systemMemory),
      bytes_(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_), 0) {}

bool MemoryRenderTarget::lock(ImageView& view) {
  if (locked_ || lost_) return false;
  locked_ = true;
  view = ImageView{bytes_.data(), pitch_, width_, height_, format_};
  return true;
}

std::uint16_t MemoryRenderTarget::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  std::uint16_t v;
  std::memcpy(&v, bytes_.data() + static_cast<std::size_t>(y) * pitch_ + x * 2, 2);
  return v;
}

void MemoryRenderTarget::fill(std::uint16_t value) {
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(bytes_.data() + static_cast<std::size_t>(y) * pitch_);
    std::fill(row, row + width_, value);
  }
}

ZBuffer::ZBuffer(int width, int height, bool videoMemory)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      videoMemory_(videoMemory),
      values_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFF) {}

}  // namespace kov::platform::device3d
