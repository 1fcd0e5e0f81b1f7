// Frame composition of the software terrain renderer: the 512 x 800 16-bit frame and its
// y-buffer, the sky gradient, the row rasteriser, and the copy of the frame to a 16-bit
// surface turned by the camera roll.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "terrain/render/projection_frame.h"
#include "terrain/render/terrain_raycaster.h"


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
  void SetFormat565(bool is565) { _format565 = is565; }
  bool format565() const { return _format565; }

  // The roll rotation in fixed point, with the exact axis cases.
  void SetupRoll(float rollDegrees);
  std::int32_t rollSin() const { return _rollSin; }
  std::int32_t rollCos() const { return _rollCos; }

  void ResetYBuffer(const RotatedRectangle& rect);
  void FillSky(int horizonRow, int extraRows, const Rgb8& horizon, const Rgb8& zenith, const RotatedRectangle& rect);
  void RasteriseRow(const TerrainRow& row, TerrainRaycaster& raycaster);
  void RasteriseRows(TerrainRaycaster& raycaster);
  // Copies the frame into the view rectangle of the surface.
  void CopyRotated(const SurfaceView16& surface, const ViewGeometry& view) const;

  std::uint16_t* frame() { return _frame.data(); }
  const std::uint16_t* frame() const { return _frame.data(); }
  std::uint16_t pixel(int x, int row) const { return _frame[static_cast<std::size_t>(row * kFrameWidthPixels + x)]; }
  // Per pixel column, the next row to fill (-1 once the column is filled to the top).
  const std::array<std::int16_t, 1024>& yBuffer() const { return _yBuffer; }
  int frameCounter = 0;

 private:
  std::uint16_t pack(int r, int g, int b) const;
  // The colour line of pixels [from, to) of a record of n pixels starting at frame column x0.
  void ColourLine(const TerrainRow& record, int x0, int n, int from, int to);
  // The smoothed rows of pixels [i0, i1] of a record of n pixels from the heights [s0, s1).
  void RowLine(const TerrainRow& record, int x0, int n, int s0, int s1, int i0, int i1);
  // Fills frame columns [first, last] from their y-buffer entries up to their line rows.
  void FillColumns(int first, int last);

  // The lines are read a vector's width past their last pixel.
  static constexpr int kLineEntries = kWorkEntries + 16;
  std::vector<std::uint16_t> _frame;
  std::array<std::int16_t, 1024> _yBuffer{};
  std::array<std::uint16_t, kLineEntries> _heights{};
  std::array<std::uint32_t, kLineEntries> _colours{};
  // Colour and smoothed row of each frame column, read eight columns at a time from a
  // multiple of eight.
  std::array<std::uint16_t, kFrameWidthPixels + 16> _colourLine{};
  std::array<std::int16_t, kFrameWidthPixels + 16> _rowLine{};
  std::array<std::int32_t, kLineEntries> _rawRows{};
  bool _format565 = true;
  std::int32_t _rollSin = 0, _rollCos = 65536;
};

