/*
 * Reads an enhanced metafile into polygons and texts and draws them scaled into a rectangle.
 * walkEmf cuts the file into records and puts each through recordSound before the visitor gets it,
 * so the visitor in parseEmf can index the text bytes without checks of its own. That visitor
 * follows the brush records in file order, since a polygon takes whichever brush is current when
 * its record comes. playEmf works from the finished EmfPicture and needs no file bytes.
 */
#include "platform/emf.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/file_io.h"

namespace kov::platform {

namespace {

constexpr std::size_t kHeaderMinimum = 88;
constexpr std::uint32_t kStockObject = 0x80000000u;
// The top bit marks a stock object, which is never created by a record and has no slot in the
// handle table.
constexpr std::uint32_t kStockNullBrush = kStockObject | 5u;
// A brush created under a handle from 256 up is not stored, so it can be current but cannot be
// selected again later.
constexpr std::size_t kHandles = 256;

// The point count of a polygon record and the bytes of one point.
bool polygonLayout(const EmfRecord& r, std::size_t& count, std::size_t& pointBytes) {
  if (r.type != EmfRecordType::kPolygon && r.type != EmfRecordType::kPolygon16) return false;
  pointBytes = r.type == EmfRecordType::kPolygon ? 8 : 4;
  if (r.bytes.size() < 28) return false;
  count = r.u32(24);
  // Dividing the room left, not multiplying the count, keeps a huge count from wrapping round. A
  // 40-byte record with 16-bit points has room for (40 - 28) / 4 = 3 points.
  return count <= (r.bytes.size() - 28) / pointBytes;
}

bool recordSound(const EmfRecord& r) {
  const std::size_t n = r.bytes.size();
  switch (r.type) {
    case EmfRecordType::kPolygon:
    case EmfRecordType::kPolygon16: {
      std::size_t count = 0, pointBytes = 0;
      return polygonLayout(r, count, pointBytes);
    }
    case EmfRecordType::kCreateBrushIndirect: return n >= 24;
    case EmfRecordType::kSelectObject: return n >= 12;
    case EmfRecordType::kExtTextOutW: {
      if (n < 76) return false;
      const std::uint64_t chars = r.u32(44), offset = r.u32(48);
      // Two bytes a character, counted from the text's offset: with n = 84 and offset = 76 at most
      // 4 characters pass. The test of offset comes first because n - offset is unsigned.
      return offset <= n && chars <= (n - offset) / 2;
    }
    default: return true;
  }
}

}  // namespace

std::uint32_t EmfRecord::u32(std::size_t offset) const {
  // A field that does not lie wholly inside the record reads as 0. Comparing by subtraction keeps
  // a very large offset from wrapping past the test.
  if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

bool walkEmf(std::span<const std::uint8_t> file, const std::function<bool(const EmfRecord&)>& visit) {
  std::size_t at = 0;
  bool first = true;
  while (at < file.size()) {
    if (file.size() - at < 8) return false;
    EmfRecord head{0, file.subspan(at, 8)};
    const std::uint32_t type = head.u32(0);
    const std::uint32_t size = head.u32(4);
    // A size of at least 8 also guarantees that the walk moves on; a record of size 0 would
    // otherwise be visited for ever.
    if (size < 8 || size % 4 != 0 || size > file.size() - at) return false;
    const EmfRecord record{type, file.subspan(at, size)};
    if (first && (type != EmfRecordType::kHeader || size < kHeaderMinimum)) return false;
    first = false;
    if (!recordSound(record)) return false;
    if (!visit(record)) return true;
    if (type == EmfRecordType::kEof) return true;
    at += size;
  }
  // Reached when the records end exactly at the file's end without an end record, which is
  // accepted; an empty file is not.
  return !first;
}

std::vector<GdiPoint> emfPolygonPoints(const EmfRecord& r) {
  std::size_t count = 0, pointBytes = 0;
  std::vector<GdiPoint> points;
  if (!polygonLayout(r, count, pointBytes)) return points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 28 + i * pointBytes;
    if (pointBytes == 8) {
      points.push_back({r.i32(at), r.i32(at + 4)});
    } else {
      // The low half is x and the high half y; the casts restore the sign, so 0xFFF6000A becomes x
      // = 10, y = -10.
      const std::uint32_t w = r.u32(at);
      points.push_back({static_cast<std::int16_t>(w & 0xFFFF), static_cast<std::int16_t>(w >> 16)});
    }
  }
  return points;
}

std::optional<EmfPicture> parseEmf(std::span<const std::uint8_t> file) {
  EmfPicture picture;
  std::array<std::optional<EmfBrush>, kHandles> handles;
  // Until a brush record comes, polygons are filled solid with colour 0, which is black.
  EmfBrush current;
  const bool ok = walkEmf(file, [&](const EmfRecord& r) {
    switch (r.type) {
      case EmfRecordType::kHeader:
        picture.bounds = {r.i32(8), r.i32(12), r.i32(16), r.i32(20)};
        break;
      case EmfRecordType::kCreateBrushIndirect: {
        const std::uint32_t handle = r.u32(8);
        // Style 1 is the hollow brush; every other style is drawn solid in its colour.
        const EmfBrush brush{r.u32(12) == 1, r.u32(16) & 0xFFFFFFu};
        if (handle < kHandles) handles[handle] = brush;
        // The newest brush also serves a polygon that follows without a selection.
        current = brush;
        break;
      }
      case EmfRecordType::kSelectObject: {
        const std::uint32_t handle = r.u32(8);
        // Other stock handles lie far above kHandles, and a handle with no brush in the table may
        // be a pen or a font; both leave the current brush as it is.
        if (handle == kStockNullBrush) current = {true, 0};
        else if (handle < kHandles && handles[handle]) current = *handles[handle];
        break;
      }
      case EmfRecordType::kPolygon:
      case EmfRecordType::kPolygon16: {
        EmfPolygon p;
        p.brush = current;
        p.points = emfPolygonPoints(r);
        if (p.points.empty()) break;
        // Starts inside out so that the first point sets all four sides; the test above makes sure
        // there is one.
        Rect b{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
               std::numeric_limits<int>::min()};
        for (const GdiPoint& q : p.points) {
          b.left = std::min(b.left, q.x);
          b.top = std::min(b.top, q.y);
          b.right = std::max(b.right, q.x);
          b.bottom = std::max(b.bottom, q.y);
        }
        p.bounds = b;
        picture.polygons.push_back(std::move(p));
        break;
      }
      case EmfRecordType::kExtTextOutW: {
        EmfText t;
        t.at = {r.i32(36), r.i32(40)};
        const std::size_t chars = r.u32(44), offset = r.u32(48);
        for (std::size_t i = 0; i < chars; ++i) {
          const std::uint32_t c = static_cast<std::uint32_t>(r.bytes[offset + 2 * i]) |
                                  static_cast<std::uint32_t>(r.bytes[offset + 2 * i + 1]) << 8;
          t.text.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        picture.texts.push_back(std::move(t));
        break;
      }
      default: break;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return picture;
}

std::optional<EmfPicture> loadEmf(const std::filesystem::path& path) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return parseEmf(*bytes);
}

void playEmf(DeviceContext& dc, const EmfPicture& picture, const Rect& dest) {
  // At least 1, since place divides by it: a picture without width or height must not divide by
  // zero.
  const std::int64_t bw = std::max<std::int64_t>(1, std::int64_t{picture.bounds.right} - picture.bounds.left);
  const std::int64_t bh = std::max<std::int64_t>(1, std::int64_t{picture.bounds.bottom} - picture.bounds.top);
  const std::int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  auto place = [&](GdiPoint p) {
    // Multiplies before dividing to keep the fraction: with bounds 0 to 100 and dest 10 to 60, x =
    // 50 lands on 10 + 50 * 50 / 100 = 35.
    const std::int64_t x = dest.left + (std::int64_t{p.x} - picture.bounds.left) * dw / bw;
    const std::int64_t y = dest.top + (std::int64_t{p.y} - picture.bounds.top) * dh / bh;
    constexpr std::int64_t kFar = 1 << 20;  // far outside any surface, yet safe to scan
    return GdiPoint{static_cast<int>(std::clamp(x, -kFar, kFar)), static_cast<int>(std::clamp(y, -kFar, kFar))};
  };
  std::vector<GdiPoint> points;
  for (const EmfPolygon& p : picture.polygons) {
    points.clear();
    for (const GdiPoint& q : p.points) points.push_back(place(q));
    const std::uint32_t c = p.brush.colour;
    dc.selectBrush(p.brush.hollow ? Brush::none()
                                  : Brush::solid({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                                  static_cast<std::uint8_t>(c >> 16)}));
    dc.polygon(points.data(), static_cast<int>(points.size()));
  }
  // Texts come after all the polygons, whatever their order in the file, so they lie on top. Just
  // their position is scaled; the glyphs keep the size of the context's font.
  for (const EmfText& t : picture.texts) {
    const GdiPoint at = place(t.at);
    dc.textOut(at.x, at.y, t.text);
  }
}

}  // namespace kov::platform
