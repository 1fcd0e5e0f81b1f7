// The enhanced-metafile subset the program reads: the header with its bounds, polygons with
// 32-bit and 16-bit points, solid brushes (created and selected), wide text-out and the end
// record. One record walk checks every record before anything uses it and serves every
// reader: the picture parse behind stretched playback, the briefing map's own walk and the
// tactical map's polygon list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace kov::platform {

struct EmfRecordType {
  static constexpr std::uint32_t kHeader = 1;
  static constexpr std::uint32_t kPolygon = 3;
  static constexpr std::uint32_t kEof = 14;
  static constexpr std::uint32_t kSelectObject = 37;
  static constexpr std::uint32_t kCreateBrushIndirect = 39;
  static constexpr std::uint32_t kExtTextOutW = 84;
  static constexpr std::uint32_t kPolygon16 = 86;
};

// One record as it stands in the file: its type and all its bytes (the 8-byte head too).
struct EmfRecord {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> bytes;
  std::uint32_t u32(std::size_t offset) const;
  std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
};

// Walks the records in file order up to the end record (or the end of the file), handing each
// to visit; visit returning false stops the walk early (still a success). false when a record
// is shorter than 8 bytes, not a multiple of 4, reaches past the file, when the first record
// is no header of at least 88 bytes, or when a record the subset reads holds a count that
// runs past the record. Records of other types are handed on unchecked beyond their size.
bool walkEmf(std::span<const std::uint8_t> file, const std::function<bool(const EmfRecord&)>& visit);

// The points of a polygon record (type 3 or 86), widened to 32 bits; empty for another record.
std::vector<GdiPoint> emfPolygonPoints(const EmfRecord& record);

struct EmfBrush {
  bool hollow = false;
  std::uint32_t colour = 0;  // COLORREF 0x00BBGGRR
};

struct EmfPolygon {
  EmfBrush brush;
  std::vector<GdiPoint> points;
  Rect bounds;  // of the points, right and bottom inclusive
};

struct EmfText {
  GdiPoint at;
  std::string text;  // the wide characters cut to 8 bits
};

struct EmfPicture {
  Rect bounds;  // the header's bounds (inclusive), in the picture's own units
  std::vector<EmfPolygon> polygons;
  std::vector<EmfText> texts;
};

// The whole picture, or nothing for a file the walk refuses.
std::optional<EmfPicture> parseEmf(std::span<const std::uint8_t> file);
std::optional<EmfPicture> loadEmf(const std::filesystem::path& path);

// Draws the picture stretched so that its bounds fill dest: polygons filled with their
// brushes and outlined with the context's pen, texts with its font and text colour.
void playEmf(DeviceContext& dc, const EmfPicture& picture, const Rect& dest);

}  // namespace kov::platform
