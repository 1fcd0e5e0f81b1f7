#include "platform/device3d/render_target.h"

#include <algorithm>

namespace kov::platform::device3d {

ZBuffer::ZBuffer(int width, int height, bool videoMemory)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      videoMemory_(videoMemory),
      values_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFF) {}

}  // namespace kov::platform::device3d
