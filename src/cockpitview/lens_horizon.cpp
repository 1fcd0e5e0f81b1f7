/*
 * Draws a horizon texture as if seen through a round glass. load() works out once, for each pixel
 * of a square, how far from the centre it looks into the texture; draw() then only turns, zooms
 * and shifts those offsets. rowOffsetOf() turns a pitch in radians into a row shift of the kind
 * draw() takes. draw() refuses until a load() has succeeded.
 */
#include "cockpitview/lens_horizon.h"

#include <algorithm>
#include <cmath>

namespace cockpitview {

bool LensHorizon::load(const kov::platform::Surface& surface, const std::string& fileName, int diameter, float factor) {
  const IndexedBitmapFile file(fileName);
  return load(surface.format(), file, diameter, factor);
}

bool LensHorizon::load(kov::platform::PixelFormat format, const IndexedBitmapFile& file, int diameter, float factor) {
  // The texture refuses to load over a loaded one, so the old state goes first; a failed call
  // therefore loses the previous picture too.
  release();
  if (diameter < 2 || diameter > 1024 || !std::isfinite(factor)) return false;
  _diameter = diameter;
  const int r = diameter / 2;
  const double f = factor;
  _table.assign(static_cast<std::size_t>(diameter) * static_cast<std::size_t>(diameter) * 2, 0);
  for (int row = 0; row < diameter; ++row)
    for (int col = 0; col < diameter; ++col) {
      const int dx = col - r, dy = row - r;
      // Offsets are stored doubled because draw() scales by about one half (32766 / 65536).
      // Outside the circle that gives about one texel a pixel at zoom 1; inside, a factor of 0
      // leaves ox = dx, which shows the picture twice as large.
      double ox = 2.0 * dx, oy = 2.0 * dy;
      if (dx * dx + dy * dy < r * r) {
        const double q = std::sqrt(f * f + r * r - dx * dx - dy * dy);
        const double d = q + 1.0 + f;
        // A factor that makes the divisor vanish leaves the glass flat there.
        if (std::abs(d) > 1e-6) {
          ox = dx + 2.0 * f * dx / d;
          oy = dy + 2.0 * f * dy / d;
        }
      }
      const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(diameter) + static_cast<std::size_t>(col)) * 2;
      // A negative factor can make the divisor small and the offset huge, so it is held within 16
      // bits.
      _table[i] = static_cast<std::int16_t>(std::clamp(std::trunc(ox), -32000.0, 32000.0));
      _table[i + 1] = static_cast<std::int16_t>(std::clamp(std::trunc(oy), -32000.0, 32000.0));
    }
  // draw() clamps to width - 1 and takes a remainder by the row count, so an empty texture must
  // not count as loaded.
  _loaded = _texture.load(format, file, false) && _texture.width() > 0 && _texture.height() > 0;
  return _loaded;
}

void LensHorizon::release() {
  _texture.unload();
  _table.clear();
  _diameter = 0;
  _loaded = false;
}

std::pair<int, int> LensHorizon::tableAt(int col, int row) const {
  if (col < 0 || row < 0 || col >= _diameter || row >= _diameter) return {0, 0};
  const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(_diameter) + static_cast<std::size_t>(col)) * 2;
  return {_table[i], _table[i + 1]};
}

// The result is a texture row in 16.16 fixed point, with kTextureRows to a full turn: a pitch of
// 90 degrees lowers it by a quarter of them. A pitch that is not finite reads as level.
std::int32_t LensHorizon::rowOffsetOf(float pitch) {
  if (!std::isfinite(pitch)) pitch = 0.0f;
  const double degrees = std::fmod(static_cast<double>(pitch) * 57.29577995691645, 360.0);
  return static_cast<std::int32_t>((kLevelRow - degrees * (1.0 / 360.0) * kTextureRows) * 65536.0);
}

bool LensHorizon::draw(kov::platform::Surface& surface, const kov::platform::Rect& rect, int columnOffset,
                       std::int32_t rowOffset, float zoom, float roll) const {
  if (!_loaded || surface.bitsPerPixel() != 16 || surface.locked()) return false;
  if (!std::isfinite(zoom) || !std::isfinite(roll)) return false;
  kov::platform::LockedRect locked;
  if (surface.lock(nullptr, &locked) != kov::platform::SurfaceResult::Ok) return false;
  const std::int64_t s = static_cast<std::int64_t>(std::sin(roll) * zoom * 32766.0);
  const std::int64_t c = static_cast<std::int64_t>(std::cos(roll) * zoom * 32766.0);
  const int r = _diameter / 2;
  // Only the centre of rect counts; the size drawn is the table's diameter.
  const int left = (rect.left + rect.right) / 2 - r;
  const int top = (rect.top + rect.bottom) / 2 - r;
  const int tw = _texture.width();
  const int rows = std::min(_texture.height(), kTextureRows);
  for (int row = 0; row < _diameter; ++row) {
    const int y = top + row;
    if (y < 0 || y >= surface.height()) continue;
    auto* out = reinterpret_cast<std::uint16_t*>(surface.row(y));
    for (int col = 0; col < _diameter; ++col) {
      const int x = left + col;
      if (x < 0 || x >= surface.width()) continue;
      const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(_diameter) + static_cast<std::size_t>(col)) * 2;
      const std::int64_t a = _table[i], b = _table[i + 1];
      // The table can reach beyond the texture's width: the edge column is shown there.
      const int column = std::clamp(static_cast<int>(((a * c - b * s) >> 16) + columnOffset), 0, tw - 1);
      // rowOffset is 16.16 and is added before the shift, unlike columnOffset, which is in whole
      // texels. Rows wrap because pitch is circular; % keeps the sign, so with 100 rows a -1 is
      // brought to 99.
      int texRow = static_cast<int>(((b * c + a * s) + rowOffset) >> 16) % rows;
      if (texRow < 0) texRow += rows;
      out[x] = _texture.at(column, texRow);
    }
  }
  surface.unlock();
  return true;
}

}  // namespace cockpitview
