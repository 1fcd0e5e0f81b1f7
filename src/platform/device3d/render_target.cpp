/*
 * Fills the depth grid with the far value 0xFFFF, sized from the already clamped sides, so never
 * empty.
 */
#include "platform/device3d/render_target.h"

#include <algorithm>

namespace kov::platform::device3d {

ZBuffer::ZBuffer(int width, int height, bool videoMemory)
    : _width(std::max(width, 1)),
      _height(std::max(height, 1)),
      _videoMemory(videoMemory),
      _values(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), 0xFFFF) {}

}  // namespace kov::platform::device3d
