/*
 * Builds an enhanced metafile in memory and draws the demo terrain's tactical map with it. The
 * drawing calls append complete records to one byte buffer through a shared helper that also
 * counts them; finish() then puts a header with the totals in front and an end record behind. A
 * polygon record carries no colour, so the brush has to be selected before the polygons it fills.
 * The map converts world coordinates to map units point by point and takes its bounds from two
 * opposite corners.
 */
#include "emfwriters/emf_writer.h"

#include <algorithm>
#include <cmath>

#include "cockpitview/tactical_map_units.h"
#include "platform/emf.h"
#include "streamwriter/demo_terrain.h"

namespace emfwriters {

using kov::platform::EmfRecordType;
using kov::platform::GdiPoint;
using kov::platform::Rect;

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Low byte first whatever the host's byte order, so the header's 0x464D4520 lands as 20 45 4D
  // 46.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t word(int v) { return static_cast<std::uint32_t>(v); }

}  // namespace

EmfWriter::EmfWriter(Rect bounds) : _bounds(bounds) {}

void EmfWriter::record(std::uint32_t type, const std::vector<std::uint32_t>& words) {
  put32(_body, type);
  // The size includes the type and size words themselves: selecting a brush, with one word of
  // data, takes 8 + 4 = 12 bytes.
  put32(_body, static_cast<std::uint32_t>(8 + 4 * words.size()));
  for (std::uint32_t w : words) put32(_body, w);
  ++_records;
}

void EmfWriter::brush(std::uint32_t colour, bool hollow) {
  // Handles start at 1 because entry 0 of the table belongs to the metafile itself. None is freed
  // or reused, so _nextHandle is also the table's size in the header.
  const std::uint32_t handle = _nextHandle++;
  record(EmfRecordType::kCreateBrushIndirect, {handle, hollow ? 1u : 0u, colour & 0xFFFFFFu, 0});
  record(EmfRecordType::kSelectObject, {handle});
}

void EmfWriter::polygon(const std::vector<GdiPoint>& points) {
  // points[0] seeds the bounds below, so an empty list has to leave here; it adds no record and is
  // not counted.
  if (points.empty()) return;
  int l = points[0].x, t = points[0].y, r = l, b = t;
  bool small = true;
  for (const GdiPoint& p : points) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    small = small && p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
  }
  std::vector<std::uint32_t> words = {word(l), word(t), word(r), word(b), static_cast<std::uint32_t>(points.size())};
  for (const GdiPoint& p : points) {
    if (small) {
      // x takes the low half and y the high half: (-1, 2) gives 0x0002FFFF. Without the mask the
      // sign bits of a negative x would overwrite y.
      words.push_back((static_cast<std::uint32_t>(p.x) & 0xFFFF) | (static_cast<std::uint32_t>(p.y) << 16));
    } else {
      words.push_back(word(p.x));
      words.push_back(word(p.y));
    }
  }
  record(small ? EmfRecordType::kPolygon16 : EmfRecordType::kPolygon, words);
  ++_polygons;
}

void EmfWriter::text(int x, int y, const std::string& s) {
  // Bounds, graphics mode 1, scales 0, then the text record: reference point, count,
  // offset of the characters (after the 76 bytes of the record's fixed part), options,
  // clip rectangle, offset of the spacing (none).
  std::vector<std::uint32_t> words = {word(x), word(y), word(x), word(y), 1, 0, 0, word(x), word(y),
                                      static_cast<std::uint32_t>(s.size()), 76, 0, 0, 0, 0, 0, 0};
  // Two characters share a word, each byte widened to 16 bits: "ABC" gives 0x00420041 and
  // 0x00000043. The zero half pads an odd length to whole words.
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const std::uint32_t a = static_cast<unsigned char>(s[i]);
    const std::uint32_t b = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    words.push_back(a | b << 16);
  }
  record(EmfRecordType::kExtTextOutW, words);
}

std::vector<std::uint8_t> EmfWriter::finish() const {
  constexpr std::uint32_t kHeaderSize = 108;
  constexpr std::uint32_t kEofSize = 20;
  std::vector<std::uint8_t> out;
  const auto total = static_cast<std::uint32_t>(kHeaderSize + _body.size() + kEofSize);
  put32(out, EmfRecordType::kHeader);
  put32(out, kHeaderSize);
  for (int v : {_bounds.left, _bounds.top, _bounds.right, _bounds.bottom}) put32(out, word(v));
  for (int v : {_bounds.left, _bounds.top, _bounds.right, _bounds.bottom}) put32(out, word(v));  // frame
  put32(out, 0x464D4520u);  // " EMF"
  put32(out, 0x10000u);
  put32(out, total);
  // The header and the end record do not pass through record(), hence the two extra.
  put32(out, _records + 2);
  put32(out, _nextHandle);  // handles (16 bits) and the reserved word
  put32(out, 0);            // description: none
  put32(out, 0);
  put32(out, 0);  // palette entries
  put32(out, 640), put32(out, 480);  // reference device in pixels
  put32(out, 169), put32(out, 127);  // and in millimetres
  for (int i = 0; i < 5; ++i) put32(out, 0);  // pixel format, OpenGL flag, micrometres
  out.insert(out.end(), _body.begin(), _body.end());
  put32(out, EmfRecordType::kEof);
  put32(out, kEofSize);
  put32(out, 0), put32(out, 16), put32(out, kEofSize);
  return out;
}

GdiPoint tacticalMapPoint(double x, double y) {
  const cockpitview::TacticalMapPoint p = cockpitview::tacticalMapPoint(x, y);
  return {p.col, p.row};
}

std::vector<std::uint8_t> demoTacticalMap() {
  using namespace demoterrain;
  const double x0 = worldXFromGrid(kWorldGridX0), x1 = worldXFromGrid(kWorldGridX1);
  const double yTop = worldYFromGrid(kWorldGridY0), yBottom = worldYFromGrid(kWorldGridY1);
  const GdiPoint a = tacticalMapPoint(x0, yTop), b = tacticalMapPoint(x1, yBottom);
  EmfWriter emf(Rect{a.x, a.y, b.x, b.y});
  // The ground kinds sampled on a coarse grid; each row's runs of one kind become one
  // polygon, so the map stays a few hundred polygons.
  constexpr int kCells = 64;
  const double cw = (x1 - x0) / kCells, ch = (yTop - yBottom) / kCells;
  struct Layer {
    GroundKind kind;
    std::uint32_t colour;
  };
  const Layer layers[] = {{GroundKind::Water, 0x804000}, {GroundKind::Forest, 0x004000}};
  for (const Layer& layer : layers) {
    emf.brush(layer.colour);
    for (int r = 0; r < kCells; ++r) {
      const double top = yTop - r * ch, bottom = top - ch;
      int c = 0;
      while (c < kCells) {
        // A cell's kind is that of its centre, so features narrower than a cell can be missed.
        auto kindAt = [&](int cc) { return groundKind(x0 + (cc + 0.5) * cw, top - 0.5 * ch); };
        if (kindAt(c) != layer.kind) {
          ++c;
          continue;
        }
        const int start = c;
        while (c < kCells && kindAt(c) == layer.kind) ++c;
        // c now stands one past the run: cells 3 to 5 leave start = 3 and c = 6, so the right edge
        // is x0 + 6 * cw.
        const GdiPoint p = tacticalMapPoint(x0 + start * cw, top), q = tacticalMapPoint(x0 + c * cw, bottom);
        emf.polygon({{p.x, p.y}, {q.x, p.y}, {q.x, q.y}, {p.x, q.y}});
      }
    }
  }
  // The towns: an octagon of 2 km beside each airfield.
  emf.brush(0x4080A0);
  for (const Airfield& f : airfields()) {
    std::vector<GdiPoint> town;
    for (int k = 0; k < 8; ++k) {
      // Steps of a quarter of pi, so eight corners close the circle.
      const double angle = k * 0.7853981633974483;
      town.push_back(tacticalMapPoint(f.x + 3000.0 + 2000.0 * std::cos(angle), f.y + 2000.0 * std::sin(angle)));
    }
    emf.polygon(town);
  }
  return emf.finish();
}

}  // namespace emfwriters
