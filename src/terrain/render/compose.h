// Frame composition of the software terrain renderer: the 512 x 800 16-bit frame and its
// y-buffer, the sky gradient, the row rasteriser, and the copy of the frame to a 16-bit
// surface turned by the camera roll.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "terrain/render/projection_frame.h"
#include "terrain/render/terrain_raycaster.h"

namespace terrain {

// A locked 16-bit surface: pixels, pitch in pixels, size.
struct SurfaceView16 {
  std::uint16_t* pixels = nullptr;
  int pitchPixels = 0;
  int width = 0;
  int height = 0;
};

class Compose {
 public:
  static constexpr int kWorkEntries = 516;

  Compose();

  // Pixel layout of the frame: true for 5-6-5, false for 5-5-5.
  void SetFormat565(bool is565) { format565_ = is565; }
  bool format565() const { return format565_; }

  // The roll rotation in fixed point, with the exact axis cases.
  void SetupRoll(float rollDegrees);
  std::int32_t rollSin() const { return rollSin_; }
  std::int32_t rollCos() const { return rollCos_; }

  void ResetYBuffer(const RotatedRectangle& rect);
  void FillSky(int horizonRow, int extraRows, const Rgb8& horizon, const Rgb8& zenith, const RotatedRectangle& rect);
  void RasteriseRow(const TerrainRow& row, TerrainRaycaster& raycaster);
  void RasteriseRows(TerrainRaycaster& raycaster);
  // Copies the frame into the view rectangle of the surface.
  void CopyRotated(const SurfaceView16& surface, const ViewGeometry& view) const;

  std::uint16_t* frame() { return frame_.data(); }
  const std::uint16_t* frame() const { return frame_.data(); }
  std::uint16_t pixel(int x, int row) const { return frame_[static_cast<std::size_t>(row * kFrameWidthPixels + x)]; }
  // Per pixel column, the next row to fill (-1 once the column is filled to the top).
  const std::array<std::int16_t, 1024>& yBuffer() const { return yBuffer_; }
  int frameCounter = 0;

 private:
  std::uint16_t pack(int r, int g, int b) const;

  std::vector<std::uint16_t> frame_;
  std::array<std::int16_t, 1024> yBuffer_{};
  std::array<std::uint16_t, kWorkEntries> heights_{};
  std::array<Rgb8, kWorkEntries> colours_{};
  std::array<std::uint16_t, kWorkEntries> colourLine_{};
  std::array<std::int32_t, kWorkEntries> rowLine_{};
  std::array<std::int32_t, kWorkEntries> rawRows_{};
  bool format565_ = true;
  std::int32_t rollSin_ = 0, rollCos_ = 65536;
};

}  // namespace terrain
