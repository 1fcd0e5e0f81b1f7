// The raw pixels of an 8-bit palettised bitmap for the cockpit's hand-drawn instruments (the
// radar map and the lens horizon texture). IndexedBitmapFile reads the file through the
// platform's bitmap reader, which checks the headers against the bytes there are, honours
// the row stride, the header size and both row orders, and refuses what does not fit.
// IndexedImage16 turns it into 16-bit pixels of the display, or into 8-bit indices with a
// green palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/surface.h"

namespace cockpitview {

class IndexedBitmapFile {
 public:
  explicit IndexedBitmapFile(const std::string& fileName);
  IndexedBitmapFile(const std::uint8_t* data, std::size_t size);
  // Null when no pixels were read.
  const std::array<std::uint32_t, 256>* palette() const { return _ok ? &_image.palette : nullptr; }
  int width() const { return _ok ? _image.width : 0; }
  int height() const { return _ok ? _image.height : 0; }
  // Rows top-down, one index a pixel.
  const std::vector<std::uint8_t>& pixels() const { return _image.pixels; }
  bool ok() const { return _ok; }
  void release();

 private:
  void take(std::optional<kov::platform::BmpImage> image);
  kov::platform::BmpImage _image;
  bool _ok = false;
};

// A colour 0x00BBGGRR packed to RGB565 (green of 6 bits) or RGB555.
std::uint16_t packIndexedColour(std::uint32_t colour, bool rgb565);

class IndexedImage16 {
 public:
  ~IndexedImage16() { unload(); }
  // false when already loaded or the file could not be read. The surface's format chooses
  // RGB565 or RGB555.
  bool load(const kov::platform::Surface& surface, const std::string& fileName, bool indexed);
  bool load(kov::platform::PixelFormat format, const IndexedBitmapFile& file, bool indexed);
  bool unload();
  bool loaded() const { return _loaded; }
  bool indexed() const { return _indexed; }
  int width() const { return _width; }
  int height() const { return _height; }
  const std::vector<std::uint16_t>& pixels() const { return _pixels; }
  const std::vector<std::uint8_t>& indices() const { return _indices; }
  const std::array<std::uint16_t, 256>& palette() const { return _palette; }
  std::uint16_t fullGreen() const { return _fullGreen; }
  // Copies the image into a locked 16-bit surface: each pixel of destRect inside clipRect
  // maps back around (centreX, centreY) to the image point (imageX, imageY), scaled by
  // scale (image pixels a screen pixel) and turned by angle (radians, clockwise on the
  // screen); pixels outside the image are black. false when the surface is not 16-bit, is
  // locked, or a number is not finite.
  bool blitRotated(kov::platform::Surface& surface, const kov::platform::Rect& destRect, const kov::platform::Rect& clipRect,
                   int centreX, int centreY, double imageX, double imageY, double scale, double angle) const;
  // The 16-bit pixel at (x, y), 0 outside the image.
  std::uint16_t at(int x, int y) const;

 private:
  bool _loaded = false;
  bool _indexed = false;
  int _width = 0, _height = 0;
  std::vector<std::uint16_t> _pixels;
  std::vector<std::uint8_t> _indices;
  std::array<std::uint16_t, 256> _palette{};
  std::uint16_t _fullGreen = 0;
};

}  // namespace cockpitview
