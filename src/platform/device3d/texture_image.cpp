/*
 * Holds pictures as padded rows of raw pixels and copies rectangles between them, plain or
 * stretched. Pictures come from create, which bounds their size before the constructor allocates.
 * The lock flag only stops a second lock: view, copyFrom and both blits work without looking at
 * it. The blits check formats and rectangles before the first write, so a refused call leaves the
 * destination unchanged.
 */
#include "platform/device3d/texture_image.h"

#include <cstring>

namespace kov::platform::device3d {

std::shared_ptr<TextureImage> TextureImage::create(int width, int height, PixelFormat format) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  return std::shared_ptr<TextureImage>(new TextureImage(width, height, format));
}

// The pitch rounds a row up to a multiple of four bytes: three 2-byte pixels take 6, and (6 + 3) &
// ~3 gives 8.
TextureImage::TextureImage(int width, int height, PixelFormat format)
    : width_(width),
      height_(height),
      pitch_((width * bytesPerPixel(format) + 3) & ~3),
      format_(format),
      bytes_(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height), 0) {}

bool TextureImage::lock(ImageView& view) {
  if (locked_) return false;
  locked_ = true;
  view = this->view();
  return true;
}

void TextureImage::unlock() { locked_ = false; }

// The const_cast lets one view serve readers and the blits, which write through the destination's
// view.
ImageView TextureImage::view() const {
  return ImageView{const_cast<std::uint8_t*>(bytes_.data()), pitch_, width_, height_, format_};
}

bool TextureImage::copyFrom(const TextureImage& source) {
  if (source.width_ != width_ || source.height_ != height_ || source.format_ != format_) return false;
  bytes_ = source.bytes_;
  palette_ = source.palette_;
  colourKey_ = source.colourKey_;
  return true;
}

namespace {

// Right and bottom are exclusive, and an empty or inverted rectangle counts as outside, so
// stretching never divides by zero.
bool rectInside(const Rect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

}  // namespace

BlitResult blitImage(TextureImage& destination, int x, int y, const TextureImage& source, const Rect& sourceRect) {
  if (destination.format() != source.format()) return BlitResult::FormatMismatch;
  if (!rectInside(sourceRect, source.width(), source.height())) return BlitResult::OutOfBounds;
  if (x < 0 || y < 0 || x + sourceRect.width() > destination.width() || y + sourceRect.height() > destination.height())
    return BlitResult::OutOfBounds;
  const int bpp = bytesPerPixel(source.format());
  const ImageView from = source.view();
  const ImageView to = destination.view();
  // Moves raw pixels only: palette indices arrive unchanged and are then read through the
  // destination's own palette.
  for (int row = 0; row < sourceRect.height(); ++row)
    std::memcpy(to.row(y + row) + x * bpp, from.row(sourceRect.top + row) + sourceRect.left * bpp,
                static_cast<std::size_t>(sourceRect.width() * bpp));
  return BlitResult::Ok;
}

BlitResult stretchBlitImage(TextureImage& destination, const Rect& destinationRect, const TextureImage& source,
                            const Rect& sourceRect) {
  if (destination.format() != source.format()) return BlitResult::FormatMismatch;
  if (source.format() == PixelFormat::Palette8) return BlitResult::Unsupported;
  if (!rectInside(sourceRect, source.width(), source.height()) ||
      !rectInside(destinationRect, destination.width(), destination.height()))
    return BlitResult::OutOfBounds;
  const ImageView from = source.view();
  const ImageView to = destination.view();
  for (int row = 0; row < destinationRect.height(); ++row) {
    // Integer division rounds down, so the source row stays above the bottom edge: from 4 rows to
    // 8, row 5 reads 5 * 4 / 8 = 2.
    const int sy = sourceRect.top + row * sourceRect.height() / destinationRect.height();
    const std::uint16_t* in = from.row16(sy);
    std::uint16_t* out = to.row16(destinationRect.top + row);
    for (int col = 0; col < destinationRect.width(); ++col)
      out[destinationRect.left + col] = in[sourceRect.left + col * sourceRect.width() / destinationRect.width()];
  }
  return BlitResult::Ok;
}

}  // namespace kov::platform::device3d
