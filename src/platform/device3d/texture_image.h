// A picture in one of the device's pixel formats, held in system memory: the image and
// texture surfaces of the object layer. Rows are padded to four bytes, so code that walks
// a picture must use its pitch. An 8-bit picture carries a palette; any picture may carry a
// source colour key (a range of raw pixel values that textures treat as transparent).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device3d/pixel_format.h"

namespace kov::platform::device3d {

// A view of locked pixels: what the device draws into and the readers write.
struct ImageView {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Rgb565;

  std::uint8_t* row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
  std::uint16_t* row16(int y) const { return reinterpret_cast<std::uint16_t*>(row(y)); }
};

struct ColourKey {
  std::uint16_t low = 0, high = 0;
  bool contains(std::uint16_t v) const { return v >= low && v <= high; }
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

class TextureImage {
 public:
  static constexpr int kMaxSide = 4096;

  // Null for a size outside 1..kMaxSide.
  static std::shared_ptr<TextureImage> create(int width, int height, PixelFormat format);

  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  PixelFormat format() const { return format_; }
  std::size_t byteSize() const { return bytes_.size(); }

  // The picture's pixels; fails (false) while the picture is locked already.
  bool lock(ImageView& view);
  void unlock();
  bool locked() const { return locked_; }
  // Read access for the device, which samples textures between locks.
  ImageView view() const;

  Palette& palette() { return palette_; }
  const Palette& palette() const { return palette_; }
  const std::optional<ColourKey>& colourKey() const { return colourKey_; }
  void setColourKey(std::optional<ColourKey> key) { colourKey_ = key; }

  // Copies pixels, palette and key of a picture of the same size and format.
  bool copyFrom(const TextureImage& source);

 private:
  TextureImage(int width, int height, PixelFormat format);

  int width_, height_, pitch_;
  PixelFormat format_;
  std::vector<std::uint8_t> bytes_;
  Palette palette_{};
  std::optional<ColourKey> colourKey_;
  bool locked_ = false;
};

enum class BlitResult { Ok, Unsupported, OutOfBounds, FormatMismatch };

// Copies the source rectangle to (x, y) of the destination; both in one format.
BlitResult blitImage(TextureImage& destination, int x, int y, const TextureImage& source, const Rect& sourceRect);
// Scales the source rectangle onto the destination rectangle by nearest pixels. Palette
// pictures are not stretched (Unsupported), as on the display cards whose blitter cannot.
BlitResult stretchBlitImage(TextureImage& destination, const Rect& destinationRect, const TextureImage& source,
                            const Rect& sourceRect);

}  // namespace kov::platform::device3d
