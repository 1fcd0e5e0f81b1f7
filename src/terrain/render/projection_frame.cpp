/*
 * Places the rendered rectangle in the frame and works out, for a camera roll, which rows of each
 * frame column it covers. Setup stores the clamped size that ComputeRotatedRectangle later reads,
 * so it has to run first. Two free functions convert between view pixels and frame coordinates by
 * opposite rotations about the centre. Horizontal frame coordinates count two units per pixel
 * column, while vertical ones count single rows.
 */
#include "terrain/render/projection_frame.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Limits are stored in 1/1024 of a row, with top 4 units short of its row: rows 100 to 500 give
// top 102396 and bottom 512000. Both end columns are included.
void setColumns(RotatedRectangle& out, int leftX, int rightX, int topRow, int bottomRow) {
  topRow = std::clamp(topRow, 0, kFrameRows - 1);
  bottomRow = std::clamp(bottomRow, 0, kFrameRows - 1);
  for (int c = std::max(leftX / 2, 0); c <= std::min(rightX / 2, kFrameWidthPixels - 1); ++c) {
    out.columns[static_cast<std::size_t>(c)].bottom = bottomRow * 1024;
    out.columns[static_cast<std::size_t>(c)].top = topRow * 1024 - 4;
  }
}

// The row of the polyline a-b-c at frame x (a.x <= x <= c.x).
double rowOnPolyline(const FramePoint& a, const FramePoint& b, const FramePoint& c, double x) {
  const FramePoint& p = x <= b.x ? a : b;
  const FramePoint& q = x <= b.x ? b : c;
  // A segment without width would divide by zero, so one of its end rows is taken: the smaller on
  // the first segment, the larger on the second.
  if (q.x == p.x) return x <= b.x ? std::min(p.y, q.y) : std::max(p.y, q.y);
  return p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
}

}  // namespace

void ProjectionFrame::Setup(int renderWidth, int renderHeight) {
  width = std::clamp(renderWidth, 0, 640);
  height = std::clamp(renderHeight, 0, 480);
  left = (kVirtualWidth - width) / 2;
  top = (kFrameRows - height) / 2;
  right = left + width - 1;
  bottom = top + height - 1;
}

void ProjectionFrame::SetEffectiveFieldOfView(float degrees) {
  const double t = std::tan(degrees * kDegrees / 2.0);
  // Half the virtual width over the tangent of the half angle, so 90 degrees gives exactly half
  // the width. Zero or tiny angles fall back to 512 instead of dividing by almost nothing.
  focal = t > 1e-6 ? static_cast<float>(kVirtualWidth * 0.5 / t) : 512.0f;
}

void ProjectionFrame::ComputeRotatedRectangle(float roll, RotatedRectangle& out) const {
  out.columns.fill(ColumnLimit{});
  const int hw = width / 2, hh = height / 2;
  auto axisAligned = [&](int halfW, int halfH, int margin) {
    const int topRow = kCentreY - halfH - margin, bottomRow = kCentreY + halfH + margin;
    const int leftX = kCentreX - halfW - margin, rightX = kCentreX + halfW + margin;
    out.leftmost = {leftX, kCentreY};
    out.rightmost = {rightX, kCentreY};
    out.topmost = {kCentreX, topRow};
    out.bottommost = {kCentreX, bottomRow};
    setColumns(out, leftX, rightX, topRow, bottomRow);
  };
  const float r = roll;
  if (std::fabs(r) < 0.1f) {
    axisAligned(hw, hh, 1);
    return;
  }
  // Roll is expected within -180 to 180, since anything beyond 179.9 either way lands here; 270
  // would be treated as a half turn, not a quarter.
  if (std::fabs(r) >= 179.9f) {
    axisAligned(hw, hh, 0);
    return;
  }
  if ((r > 89.9f && r < 90.1f) || (r > -90.1f && r < -89.9f)) {
    axisAligned(hh, hw, 1);
    return;
  }
  const double c = std::cos(r * kDegrees), s = std::sin(r * kDegrees);
  FramePoint corners[4];
  const double cx[4] = {-(hw + 0.5), hw + 0.5, hw + 0.5, -(hw + 0.5)};
  const double cy[4] = {-(hh + 0.5), -(hh + 0.5), hh + 0.5, hh + 0.5};
  for (int i = 0; i < 4; ++i) {
    corners[i] = {static_cast<int>(cx[i] * c - cy[i] * s + kCentreX), static_cast<int>(cx[i] * s + cy[i] * c + kCentreY)};
  }
  out.leftmost = out.rightmost = out.topmost = out.bottommost = corners[0];
  for (const FramePoint& p : corners) {
    if (p.x < out.leftmost.x) out.leftmost = p;
    if (p.x > out.rightmost.x) out.rightmost = p;
    if (p.y < out.topmost.y) out.topmost = p;
    if (p.y > out.bottommost.y) out.bottommost = p;
  }
  // Pushing the four extremes outwards widens the outline by 12 units, or six columns, at each
  // side and 12 rows at top and bottom. It also keeps the left and right ends apart from the other
  // corners in x.
  out.leftmost.x -= 12;
  out.rightmost.x += 12;
  out.topmost.y -= 12;
  out.bottommost.y += 12;
  for (int col = std::max(out.leftmost.x / 2, 0); col <= std::min(out.rightmost.x / 2, kFrameWidthPixels - 1); ++col) {
    // Halving an odd end loses a unit: leftmost 115 gives column 57, whose x of 114 lies outside
    // the outline. The clamp brings it back to 115, so rowOnPolyline never extrapolates.
    const double x = std::clamp(2.0 * col, static_cast<double>(out.leftmost.x), static_cast<double>(out.rightmost.x));
    const int topRow = static_cast<int>(rowOnPolyline(out.leftmost, out.topmost, out.rightmost, x));
    const int bottomRow = static_cast<int>(rowOnPolyline(out.leftmost, out.bottommost, out.rightmost, x));
    out.columns[static_cast<std::size_t>(col)].top = std::clamp(topRow, 0, kFrameRows - 1) * 1024 - 4;
    out.columns[static_cast<std::size_t>(col)].bottom = std::clamp(bottomRow, 0, kFrameRows - 1) * 1024;
  }
}

// sx and sy count from the view's own corner, without viewLeft or viewTop. The width ratio scales
// both axes, and results are truncated to whole units.
FramePoint viewPixelToFrame(const ViewGeometry& view, float roll, int sx, int sy) {
  const double c = std::cos(roll * kDegrees), s = std::sin(roll * kDegrees);
  const double dx = sx - view.viewWidth / 2.0, dy = sy - view.viewHeight / 2.0;
  const double scale = view.viewWidth > 0 ? static_cast<double>(view.renderWidth) / view.viewWidth : 1.0;
  return {static_cast<std::int16_t>((dx * c - dy * s) * scale + kCentreX),
          static_cast<std::int16_t>((dx * s + dy * c) * scale + kCentreY)};
}

// Vertices are eight floats apart and only the first two are rewritten, in place. Scaling comes
// before the turn by -roll, and the view's offset is added last, giving surface positions.
void frameVerticesToView(const ViewGeometry& view, float roll, float* vertices, int count) {
  const double c = std::cos(-roll * kDegrees), s = std::sin(-roll * kDegrees);
  const double sxScale = view.renderWidth > 0 ? static_cast<double>(view.viewWidth) / view.renderWidth : 1.0;
  const double syScale = view.renderHeight > 0 ? static_cast<double>(view.viewHeight) / view.renderHeight : 1.0;
  for (int i = 0; i < count; ++i) {
    float* v = vertices + 8 * i;
    const double x = (v[0] - kCentreX) * sxScale, y = (v[1] - kCentreY) * syScale;
    v[0] = static_cast<float>(x * c - y * s + view.viewWidth / 2.0 + view.viewLeft);
    v[1] = static_cast<float>(x * s + y * c + view.viewHeight / 2.0 + view.viewTop);
  }
}

