// The 16-bit surfaces the 3D device draws into and its Z-buffer. A render target is any
// 5-6-5 or 5-5-5 surface that can be locked; MemoryRenderTarget is the plain one used
// headless and by tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device3d/texture_image.h"

namespace kov::platform::device3d {

class RenderTarget {
 public:
  virtual ~RenderTarget() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual PixelFormat format() const = 0;
  // Locks the whole surface; false when it is lost or already locked.
  virtual bool lock(ImageView& view) = 0;
  virtual void unlock() = 0;
  virtual bool isLost() const = 0;
  virtual bool inSystemMemory() const = 0;
};

class MemoryRenderTarget final : public RenderTarget {
 public:
  // pitchPadding adds bytes to every row, so code that assumes width x 2 shows up.
  MemoryRenderTarget(int width, int height, PixelFormat format = PixelFormat::Rgb565, int pitchPadding = 0,
                     bool systemMemory = false);

  int width() const override { return width_; }
  int height() const override { return height_; }
  PixelFormat format() const override { return format_; }
  bool lock(ImageView& view) override;
  void unlock() override { locked_ = false; }
  bool isLost() const override { return lost_; }
  bool inSystemMemory() const override { return systemMemory_; }

  void setLost(bool lost) { lost_ = lost; }
  int pitch() const { return pitch_; }
  std::uint16_t pixel(int x, int y) const;
  void fill(std::uint16_t value);

 private:
  int width_, height_, pitch_;
  PixelFormat format_;
  bool systemMemory_;
  bool locked_ = false;
  bool lost_ = false;
  std::vector<std::uint8_t> bytes_;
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
