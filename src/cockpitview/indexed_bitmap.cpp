/*
 * Reads 8-bit palettised bitmaps and makes 16-bit display pixels of them, either converted through
 * the palette or kept as indices beside a palette of greens. Pixels pass from the platform's
 * reader into IndexedBitmapFile, then into IndexedImage16::load, and come out through at(), from
 * which blitRotated takes its samples. An image that is loaded refuses another load until unload()
 * is called.
 */
#include "cockpitview/indexed_bitmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/paths.h"

namespace cockpitview {

IndexedBitmapFile::IndexedBitmapFile(const std::string& fileName) {
  take(kov::platform::readBmp(kov::platform::resolvePath(fileName)));
}

IndexedBitmapFile::IndexedBitmapFile(const std::uint8_t* data, std::size_t size) {
  take(kov::platform::decodeBmp(data, size));
}

void IndexedBitmapFile::take(std::optional<kov::platform::BmpImage> image) {
  // Only 8-bit pictures: a 24-bit one keeps no pixels.
  if (!image || image->bitsPerPixel != 8) return;
  _image = std::move(*image);
  _ok = true;
}

void IndexedBitmapFile::release() {
  _image = {};
  _ok = false;
}

// Red sits above green, so its shift follows the green width: 11 for RGB565 and 10 for RGB555.
// Full green 0x00FF00 becomes 0x07E0 in the first and 0x03E0 in the second.
std::uint16_t packIndexedColour(std::uint32_t colour, bool rgb565) {
  const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  const int greenBits = rgb565 ? 6 : 5;
  return static_cast<std::uint16_t>(((r >> 3) << (greenBits + 5)) | ((g >> (8 - greenBits)) << 5) | (b >> 3));
}

bool IndexedImage16::load(const kov::platform::Surface& surface, const std::string& fileName, bool indexed) {
  // Tested here as well as in the other overload, so that a loaded image costs no file read.
  if (_loaded) return false;
  const IndexedBitmapFile file(fileName);
  return load(surface.format(), file, indexed);
}

bool IndexedImage16::load(kov::platform::PixelFormat format, const IndexedBitmapFile& file, bool indexed) {
  if (_loaded || !file.ok()) return false;
  const bool rgb565 = format == kov::platform::PixelFormat::RGB565;
  _width = file.width();
  _height = file.height();
  _indexed = indexed;
  const auto& palette = *file.palette();
  if (indexed) {
    _indices = file.pixels();
    // Shades of green from each entry's green channel.
    for (std::size_t i = 0; i < 256; ++i) _palette[i] = packIndexedColour(palette[i] & 0xFF00, rgb565);
    _fullGreen = packIndexedColour(0x00FF00, rgb565);
  } else {
    _pixels.resize(file.pixels().size());
    for (std::size_t i = 0; i < _pixels.size(); ++i) {
      const std::uint32_t argb = palette[file.pixels()[i]];
      // 0xAARRGGBB to a colour 0x00BBGGRR.
      const std::uint32_t colour = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
      _pixels[i] = packIndexedColour(colour, rgb565);
    }
  }
  _loaded = true;
  return true;
}

bool IndexedImage16::unload() {
  _pixels.clear();
  _indices.clear();
  _palette = {};
  _width = _height = 0;
  _loaded = false;
  return true;
}

bool IndexedImage16::blitRotated(kov::platform::Surface& surface, const kov::platform::Rect& destRect,
                                 const kov::platform::Rect& clipRect, int centreX, int centreY, double imageX,
                                 double imageY, double scale, double angle) const {
  if (surface.bitsPerPixel() != 16 || surface.locked()) return false;
  if (!std::isfinite(imageX) || !std::isfinite(imageY) || !std::isfinite(scale) || !std::isfinite(angle)) return false;
  // The drawn area is the overlap of both rectangles and the surface, right and bottom exclusive,
  // which keeps the writes within each row. An empty overlap counts as success and takes no lock.
  const int left = std::max({destRect.left, clipRect.left, 0});
  const int top = std::max({destRect.top, clipRect.top, 0});
  const int right = std::min({destRect.right, clipRect.right, surface.width()});
  const int bottom = std::min({destRect.bottom, clipRect.bottom, surface.height()});
  if (left >= right || top >= bottom) return true;
  kov::platform::LockedRect locked;
  if (surface.lock(nullptr, &locked) != kov::platform::SurfaceResult::Ok) return false;
  // 16.16 fixed point steps along a screen row and down a column.
  const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  // Beyond this the floored value might not fit an int; such points come out black.
  const double limit = 1.0e9;
  for (int y = top; y < bottom; ++y) {
    auto* out = reinterpret_cast<std::uint16_t*>(surface.row(y));
    const double dy = y - centreY;
    for (int x = left; x < right; ++x) {
      const double dx = x - centreX;
      // Each screen pixel looks up its source, so turning leaves no holes. With angle 0 and scale
      // 2, the pixel 3 right of centreX reads column imageX + 6.
      const double u = imageX + dx * c - dy * s;
      const double v = imageY + dx * s + dy * c;
      // A plain cast would turn -0.5 into 0 and repeat the edge pixel; floor gives -1, which at()
      // answers with black.
      out[x] = std::abs(u) < limit && std::abs(v) < limit ? at(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v))) : 0;
    }
  }
  surface.unlock();
  return true;
}

std::uint16_t IndexedImage16::at(int x, int y) const {
  if (!_loaded || x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x);
  return _indexed ? _palette[_indices[i]] : _pixels[i];
}

}  // namespace cockpitview
