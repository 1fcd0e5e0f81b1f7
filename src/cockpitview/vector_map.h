// The tactical page's map: the filled polygons of the cockpit folder's metafile, turned
// heading-up about the aircraft's point and clipped to the page's square.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/emf.h"
#include "platform/gdi.h"

namespace cockpitview {

class VectorMap {
 public:
  // Reads the map once; a missing or damaged file leaves it unloaded (false).
  bool load(const std::string& path);
  void release() { _picture.reset(); }
  bool loaded() const { return _picture.has_value(); }
  std::size_t polygonCount() const { return _picture ? _picture->polygons.size() : 0; }
  // Draws every polygon whose turned bounds meet the clip rectangle; the pivot (map units)
  // lands on the clip rectangle's corner plus the offsets.
  void draw(kov::platform::DeviceContext& dc, const kov::platform::Rect& clip, kov::platform::GdiPoint pivot, double scale,
            double heading, int offsetX, int offsetY) const;

 private:
  std::optional<kov::platform::EmfPicture> _picture;
  // The turned points and the clipper's second buffer, kept so that a frame allocates
  // nothing once they have grown.
  mutable std::vector<kov::platform::GdiPoint> _points, _scratch;
};

// A polygon clipped to a rectangle edge by edge (inside: x > left, y > top, x <= right,
// y <= bottom), each crossing found by halving the segment in whole pixels. The polygon
// is clipped in place, with scratch as the second buffer.
void clipPolygon(std::vector<kov::platform::GdiPoint>& points, const kov::platform::Rect& rect,
                 std::vector<kov::platform::GdiPoint>& scratch);
std::vector<kov::platform::GdiPoint> clipPolygon(std::vector<kov::platform::GdiPoint> points, const kov::platform::Rect& rect);

}  // namespace cockpitview
