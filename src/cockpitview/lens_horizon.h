// The ball instrument of the attitude: a horizon texture seen through a round glass that
// magnifies it toward the middle. The lens offsets are worked out once per load; a frame
// only rotates the table's offsets by the roll and fetches texture pixels.
#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "cockpitview/indexed_bitmap.h"
#include "platform/surface.h"

namespace cockpitview {

class LensHorizon {
 public:
  // The texture's rows run through 360 degrees of pitch; level flight shows row 62.
  static constexpr int kTextureRows = 128;
  static constexpr int kLevelRow = 62;

  // Builds the lens table for the diameter and factor and reads the texture; true when the
  // texture was read.
  bool load(const kov::platform::Surface& surface, const std::string& fileName, int diameter, float factor);
  bool load(kov::platform::PixelFormat format, const IndexedBitmapFile& file, int diameter, float factor);
  void release();
  bool loaded() const { return _loaded; }
  int diameter() const { return _diameter; }
  // The texture offsets (dx, dy) of the pixel (col, row) of the square.
  std::pair<int, int> tableAt(int col, int row) const;
  // Draws the ball centred in rect: columns from columnOffset, rows from rowOffset (16.16
  // fixed point), scaled by zoom and rolled by roll (radians). false when not loaded or the
  // surface cannot be locked or is not 16-bit.
  bool draw(kov::platform::Surface& surface, const kov::platform::Rect& rect, int columnOffset, std::int32_t rowOffset,
            float zoom, float roll) const;
  // The row offset of a pitch in radians.
  static std::int32_t rowOffsetOf(float pitch);

 private:
  bool _loaded = false;
  int _diameter = 0;
  std::vector<std::int16_t> _table;  // dx, dy for each pixel, row by row
  IndexedImage16 _texture;
};

}  // namespace cockpitview
