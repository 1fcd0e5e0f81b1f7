/*
 * Loads the metafile picture once and draws its polygons turned, scaled and clipped. In draw() the
 * turned bounds of a polygon are tested against the clip rectangle first; then its points are
 * placed into a reused buffer, cut by clipPolygon() and filled. Because the const draw() writes
 * those buffers, two draws of one map must not overlap.
 */
#include "cockpitview/vector_map.h"

#include <algorithm>
#include <cmath>

#include "cockpitview/cockpit_draw.h"

namespace cockpitview {

using kov::platform::GdiPoint;
using kov::platform::Rect;

// A failed read leaves _picture empty, so the next call tries again; after a success the path is
// ignored until release().
bool VectorMap::load(const std::string& path) {
  if (_picture) return true;
  _picture = kov::platform::loadEmf(path);
  return _picture.has_value();
}

void clipPolygon(std::vector<GdiPoint>& points, const Rect& rect, std::vector<GdiPoint>& scratch) {
  std::vector<GdiPoint>& in = points;
  std::vector<GdiPoint>& out = scratch;
  for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
    auto inside = [&](const GdiPoint& p) {
      switch (edge) {
        case 0: return p.x > rect.left;
        case 1: return p.y > rect.top;
        case 2: return p.x <= rect.right;
        default: return p.y <= rect.bottom;
      }
    };
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
      // The modulus joins the last point to the first, so the closing side is clipped too.
      const GdiPoint a = in[i], b = in[(i + 1) % in.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) {
        const Point q = clipSegmentToEdge(rect, Point{a.x, a.y}, Point{b.x, b.y}, edge);
        out.push_back({q.x, q.y});
      }
    }
    // Swapping the references' vectors keeps both buffers' capacities.
    in.swap(out);
  }
}

std::vector<GdiPoint> clipPolygon(std::vector<GdiPoint> points, const Rect& rect) {
  std::vector<GdiPoint> scratch;
  clipPolygon(points, rect, scratch);
  return points;
}

void VectorMap::draw(kov::platform::DeviceContext& dc, const Rect& clip, GdiPoint pivot, double scale, double heading,
                     int offsetX, int offsetY) const {
  if (!_picture || !std::isfinite(scale) || !std::isfinite(heading)) return;
  const double s = std::sin(heading) * scale, c = std::cos(heading) * scale;
  const int ox = clip.left + offsetX, oy = clip.top + offsetY;
  // At heading 0 and scale 2, a point 3 columns and 4 rows past the pivot lands (6, 8) from the
  // origin. At a heading of a quarter turn, growing columns run up the page, so east is on top.
  auto place = [&](GdiPoint p) {
    const double row = static_cast<double>(p.y) - pivot.y, col = static_cast<double>(p.x) - pivot.x;
    return GdiPoint{wholePixels(s * row + c * col) + ox, wholePixels(c * row - s * col) + oy};
  };
  dc.selectPen(kov::platform::Pen::none());
  std::vector<GdiPoint>& points = _points;
  for (const kov::platform::EmfPolygon& polygon : _picture->polygons) {
    const GdiPoint corners[4] = {place({polygon.bounds.left, polygon.bounds.top}),
                                 place({polygon.bounds.right, polygon.bounds.top}),
                                 place({polygon.bounds.right, polygon.bounds.bottom}),
                                 place({polygon.bounds.left, polygon.bounds.bottom})};
    // Any corner of a turned rectangle can be its extreme, so all four are measured. The test
    // below matches the clipper's open left and top sides: a box ending exactly at clip.left has
    // nothing to draw.
    int l = corners[0].x, t = corners[0].y, r = l, b = t;
    for (const GdiPoint& q : corners) l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
    if (r <= clip.left || l > clip.right || b <= clip.top || t > clip.bottom) continue;
    points.clear();
    for (const GdiPoint& q : polygon.points) points.push_back(place(q));
    clipPolygon(points, clip, _scratch);
    const std::vector<GdiPoint>& clipped = points;
    if (clipped.size() < 3) continue;
    const std::uint32_t colour = polygon.brush.colour;
    dc.selectBrush(polygon.brush.hollow ? kov::platform::Brush::none() : kov::platform::Brush::solid(rgbOfColour(colour)));
    dc.polygon(clipped.data(), static_cast<int>(clipped.size()));
  }
}

}  // namespace cockpitview
