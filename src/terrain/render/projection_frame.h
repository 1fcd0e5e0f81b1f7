// The projection frame: a virtual frame of 1024 x 800 units (a frame pixel is two units
// wide and one high) centred on (512, 400), the render rectangle inside it rotated by the
// camera roll, and the per-column limits of that rectangle.
#pragma once

#include <array>
#include <cstdint>


inline constexpr int kFrameWidthPixels = 512;
inline constexpr int kFrameRows = 800;
inline constexpr int kVirtualWidth = 1024;
inline constexpr int kCentreX = 512;
inline constexpr int kCentreY = 400;

struct FramePoint {
  int x = 0, y = 0;
};

// One pixel column of the visible area: rows times 1024.
struct ColumnLimit {
  std::int32_t bottom = 0;  // bottom row times 1024
  std::int32_t spare = 800;
  std::int32_t top = 800 * 1024;  // top row times 1024, minus 4
};

struct RotatedRectangle {
  FramePoint rightmost, leftmost, bottommost, topmost;
  std::array<ColumnLimit, 1024> columns{};

  int bottomRow(int column) const { return columns[static_cast<std::size_t>(column)].bottom >> 10; }
  int topRow(int column) const { return columns[static_cast<std::size_t>(column)].top >> 10; }
};

class ProjectionFrame {
 public:
  void Setup(int renderWidth, int renderHeight);
  // f from the effective horizontal field of view in degrees.
  void SetEffectiveFieldOfView(float degrees);

  // Corners and column limits of the render rectangle turned by roll (degrees).
  void ComputeRotatedRectangle(float roll, RotatedRectangle& out) const;

  int width = 640, height = 480;
  int left = 192, top = 160, right = 831, bottom = 639;
  float focal = 512.0f;
};

struct ViewGeometry {
  int viewWidth = 640, viewHeight = 480, viewLeft = 0, viewTop = 0;
  int renderWidth = 640, renderHeight = 480;
};

// A view pixel as a frame point (frame units, rolled).
FramePoint viewPixelToFrame(const ViewGeometry& view, float roll, int sx, int sy);

// Frame vertices (x, y as the first two of eight floats per vertex) to view pixels.
void frameVerticesToView(const ViewGeometry& view, float roll, float* vertices, int count);

