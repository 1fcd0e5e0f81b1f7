/*
 * Produces the mission briefings and the briefing map: RTF texts with bracketed links, binary link
 * tables, EMF map layers, icon and scroll bar bitmaps, and the palette records that place the
 * map's buttons. writeDemoBriefings starts with writeBriefingFiles, which writes mission 1 and the
 * Alder text and Convoy picture that the other missions link to as well, then adds a document and
 * a link table per further mission. The three EMF pictures convert world positions with mapUnits
 * and share kMapBounds, so they line up when laid over one another. The functions that write files
 * stop at the first failure and return false, leaving the files already written in place.
 */
#include "menuwriters/briefing_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "emfwriters/emf_writer.h"
#include "menuwriters/menu_writers.h"
#include "missionwriters/demo_missions.h"
#include "streamwriter/demo_terrain.h"
#include "platform/bmp.h"
#include "platform/file_io.h"
#include "platform/gdi.h"

namespace menuwriters {

namespace pf = kov::platform;

namespace {

// Writes no terminator of its own: the field must already be zeroed. Longer text is cut to
// kTextSize - 1 bytes, so the last byte of the field stays zero.
void putText(std::uint8_t* field, const std::string& text) {
  const std::size_t n = std::min(text.size(), LinkRecord::kTextSize - 1);
  std::memcpy(field, text.data(), n);
}

// Body text with its RTF specials escaped.
std::string escaped(const std::string& text) {
  // A backslash goes before each of the three characters RTF treats as syntax, so "a{b" becomes
  // "a\{b". Other bytes pass through unchanged, line breaks and non-ASCII characters included.
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> linkTableBytes(const std::vector<LinkRecord>& records) {
  // The table is the records back to back with no header or count, so no records give no bytes.
  // The zero fill ends the texts that putText copies and clears whatever is not written below.
  std::vector<std::uint8_t> bytes(records.size() * LinkRecord::kRecordSize, 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::uint8_t* r = bytes.data() + i * LinkRecord::kRecordSize;
    putText(r, records[i].text);
    const auto code = static_cast<std::uint32_t>(records[i].code);
    // The code is stored low byte first, whatever the byte order of the host: 3 becomes 03 00 00
    // 00. It sits between the two text fields.
    for (int k = 0; k < 4; ++k) r[LinkRecord::kTextSize + k] = static_cast<std::uint8_t>(code >> (8 * k));
    putText(r + LinkRecord::kTextSize + 4, records[i].argument);
  }
  return bytes;
}

// Turns each [text] in a line into an underlined run without its brackets. The link tables in this
// file carry the same words as their record texts, so a change to a bracketed phrase belongs in
// the table too.
std::string briefingDocument(const std::string& title, const std::vector<std::string>& lines) {
  std::string t = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}\r\n";
  // The lone semicolon fills colour 0, the default, so \cf1 is the yellow of the links and \cf2
  // the pale green of the title and body. Font sizes count half points: \fs28 is 14 points.
  t += "{\\colortbl;\\red255\\green255\\blue0;\\red200\\green255\\blue200;}\r\n";
  t += "\\pard\\plain\\f0\\fs28\\b\\cf2 " + escaped(title) + "\\b0\\par\r\n";
  for (const std::string& line : lines) {
    t += "\\fs20\\cf2 ";
    for (std::size_t at = 0; at < line.size();) {
      // In "go [Alder] now" open is 3 and close is 9: "go " is added plain, the five characters
      // from 4 on become the link, and the scan resumes at 10. With no bracket, or one that is
      // never closed, close is npos and the rest of the line is added as it stands.
      const std::size_t open = line.find('[', at), close = open == std::string::npos ? open : line.find(']', open);
      if (close == std::string::npos) {
        t += escaped(line.substr(at));
        break;
      }
      t += escaped(line.substr(at, open - at));
      // The braces limit the underline and link colour to this run; the text after it falls back
      // to \cf2 by itself.
      t += "{\\ul\\cf1 " + escaped(line.substr(open + 1, close - open - 1)) + "}";
      at = close + 1;
    }
    t += "\\par\r\n";
  }
  return t + "}\r\n";
}

// Mission 1's document and table go to Txt under briefingRoot. The files its links open go under
// resourceRoot, which is where the backslash paths in the records start; intro.avi is named here
// but not written.
bool writeBriefingFiles(const std::filesystem::path& briefingRoot, const std::filesystem::path& resourceRoot) {
  // Link codes: 0 a text, 1 a video, 3 a picture (names under the resource root).
  const std::vector<LinkRecord> links = {{"Alder", 0, "\\Briefing\\Alder.rtf"},
                                         {"the convoy", 1, "\\Avi\\intro.avi"},
                                         {"reconnaissance picture", 3, "\\Briefing\\Convoy.bmp"}};
  const std::string document = briefingDocument(
      "<header>", {"Take off from [Alder] and strike [the convoy] north of the runway.",
                   "Study the [reconnaissance picture] before you go: two trucks and a tank drive a loop about "
                   "2 km north of the field.",
                   "The SAM site at Birch covers 7 km: stay clear of it on the way home."});
  const std::string alder =
      briefingDocument("Alder", {"Home field: one east-west runway, the tower and the hangar on its south side.",
                                 "Land into the wind; the tower gives it with the landing clearance."});
  // Draws the scene the briefing text describes: a grey road across green ground with three boxes
  // on it, starting at x 60, 130 and 200. The third has its own colour, as the tank behind two
  // trucks.
  const pf::BmpImage picture = [] {
    pf::Surface surface(320, 200, pf::PixelFormat::XRGB8888);
    pf::DeviceContext dc(surface);
    dc.fillRect(surface.bounds(), {40, 70, 30});
    dc.fillRect({0, 96, 320, 104}, {90, 90, 90});
    for (int k = 0; k < 3; ++k)
      dc.fillRect({60 + 70 * k, 90, 90 + 70 * k, 110}, k == 2 ? pf::Rgb{70, 80, 40} : pf::Rgb{150, 140, 110});
    return pf::surfaceToBmp(surface);
  }();
  // The error code is not examined: if the folder cannot be made, the writes into it fail and turn
  // the result false.
  std::error_code ec;
  std::filesystem::create_directories(resourceRoot / "Briefing", ec);
  return pf::writeFileBytes(briefingRoot / "Txt" / "1.rtf", document, pf::MakeFolders::Yes) &&
         pf::writeFileBytes(briefingRoot / "Txt" / "1.brl", linkTableBytes(links), pf::MakeFolders::Yes) &&
         pf::writeFileBytes(resourceRoot / "Briefing" / "Alder.rtf", alder, pf::MakeFolders::Yes) &&
         pf::writeBmp((resourceRoot / "Briefing" / "Convoy.bmp").string(), picture);
}

}  // namespace menuwriters

// ---- the briefing map's files -------------------------------------------------------------

namespace menuwriters {

namespace {

constexpr int kUnits = 4;  // picture units per map pixel at zoom 1

// Maps world metres to picture units. y is flipped because north is up while picture rows grow
// downwards: world (0, 0) gives u 93.1 and v 578.3, hence the point (372, 2313). Nothing is
// clamped, so positions off the map give points outside kMapBounds.
pf::GdiPoint mapUnits(double x, double y) {
  const double u = (x + 166850.0) * 454.0 * 1.0071394 / 819200.0;
  const double v = 590.0 - (y + 21144.0) * 590.0 / 1064960.0;
  return {static_cast<int>(u * kUnits), static_cast<int>(v * kUnits)};
}

// The last unit on each axis, 1815 and 2359. The 454 by 590 size must agree with the factors in
// mapUnits.
const pf::Rect kMapBounds{0, 0, 454 * kUnits - 1, 590 * kUnits - 1};

// a and b are opposite corners, in either order; the sides run parallel to the axes.
void quad(emfwriters::EmfWriter& emf, pf::GdiPoint a, pf::GdiPoint b) {
  emf.polygon({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}});
}

// A band of the given half width in metres along the segment.
void band(emfwriters::EmfWriter& emf, double x0, double y0, double x1, double y1, double halfWidth) {
  // The lower limit of 1 avoids dividing by zero when both ends coincide, as for the road of a
  // lone airfield back to itself; the band then shrinks to a point.
  const double dx = x1 - x0, dy = y1 - y0, length = std::max(1.0, std::sqrt(dx * dx + dy * dy));
  // (-dy, dx) is the segment turned a quarter, scaled to the half width. A segment due east with
  // half width 400 gets its corners 400 m north and south of it.
  const double nx = -dy / length * halfWidth, ny = dx / length * halfWidth;
  emf.polygon({mapUnits(x0 + nx, y0 + ny), mapUnits(x1 + nx, y1 + ny), mapUnits(x1 - nx, y1 - ny),
               mapUnits(x0 - nx, y0 - ny)});
}

}  // namespace

// Later shapes cover earlier ones, so the order of the calls is the layering: sea, land, water,
// forest, roads, towns, runways.
std::vector<std::uint8_t> briefingMapPicture() {
  using namespace demoterrain;
  emfwriters::EmfWriter emf(kMapBounds);
  emf.brush(0x603010);  // the open sea beyond the land
  quad(emf, {0, 0}, {kMapBounds.right, kMapBounds.bottom});
  const double x0 = worldXFromGrid(kWorldGridX0), x1 = worldXFromGrid(kWorldGridX1);
  const double yTop = worldYFromGrid(kWorldGridY0), yBottom = worldYFromGrid(kWorldGridY1);
  emf.brush(0x3C6E50);
  quad(emf, mapUnits(x0, yTop), mapUnits(x1, yBottom));
  // The ground kinds on a coarse grid, each row's runs of one kind one polygon.
  constexpr int kCells = 96;
  // World y falls as the grid row grows, so yTop is the larger value and ch is positive; rows are
  // then stepped downwards from yTop.
  const double cw = (x1 - x0) / kCells, ch = (yTop - yBottom) / kCells;
  const struct {
    GroundKind kind;
    std::uint32_t colour;
  } layers[] = {{GroundKind::Water, 0x904810}, {GroundKind::Forest, 0x1E5028}};
  for (const auto& layer : layers) {
    emf.brush(layer.colour);
    for (int r = 0; r < kCells; ++r) {
      const double top = yTop - r * ch;
      // No step in the loop header: c moves on either past one cell of another kind or past a
      // whole run. With water in cells 0, 1 and 3, the water pass draws one quad for 0 to 1 and
      // one for 3.
      for (int c = 0; c < kCells;) {
        // The kind is sampled at the middle of the cell, so a feature smaller than a cell can be
        // missed.
        const auto kindAt = [&](int cc) { return groundKind(x0 + (cc + 0.5) * cw, top - 0.5 * ch); };
        if (kindAt(c) != layer.kind) {
          ++c;
          continue;
        }
        const int start = c;
        while (c < kCells && kindAt(c) == layer.kind) ++c;
        // c is now one past the run, which makes x0 + c * cw its right edge.
        quad(emf, mapUnits(x0 + start * cw, top), mapUnits(x0 + c * cw, top - ch));
      }
    }
  }
  // Roads between the fields, then each field's town and runway.
  const auto& fields = airfields();
  emf.brush(0x5A7890);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Airfield& a = fields[i];
    // The modulo closes the ring: three fields give roads 0 to 1, 1 to 2 and 2 to 0. An empty list
    // never gets here, so there is no division by zero.
    const Airfield& b = fields[(i + 1) % fields.size()];
    // Both ends are shifted 3000 m east, onto the town centres used below, so the roads meet in
    // the towns and not on the runways.
    band(emf, a.x + 3000.0, a.y, b.x + 3000.0, b.y, 400.0);
  }
  for (const Airfield& f : fields) {
    emf.brush(0x4080A0);
    std::vector<pf::GdiPoint> town;
    for (int k = 0; k < 8; ++k) {
      // Steps of 45 degrees in radians, giving an octagon of 2500 m radius.
      const double angle = k * 0.7853981633974483;
      town.push_back(mapUnits(f.x + 3000.0 + 2500.0 * std::cos(angle), f.y + 2500.0 * std::sin(angle)));
    }
    emf.polygon(town);
    emf.brush(0x404040);
    // Yaw counts degrees clockwise from north, hence sine for x and cosine for y: 90 runs due
    // east. The field's position is one end of the runway, not its middle.
    const double heading = f.yaw * 3.14159265358979323846 / 180.0;
    band(emf, f.x, f.y, f.x + std::sin(heading) * kRunwayLength, f.y + std::cos(heading) * kRunwayLength, 400.0);
  }
  return emf.finish();
}

std::vector<std::uint8_t> briefingGridPicture() {
  // The squares form 16 columns and 22 rows. The top row starts at y 1030000 and the right column
  // ends at x 650000, so both reach slightly beyond the picture's edge.
  emfwriters::EmfWriter emf(kMapBounds);
  emf.brush(0, true);
  // Hollow squares of 50 km: the playback outlines them with its pen.
  for (double x = -150000.0; x < 650000.0; x += 50000.0)
    for (double y = -20000.0; y < 1040000.0; y += 50000.0) quad(emf, mapUnits(x, y + 50000.0), mapUnits(x + 50000.0, y));
  return emf.finish();
}

std::vector<std::uint8_t> briefingTextPicture() {
  emfwriters::EmfWriter emf(kMapBounds);
  for (const demoterrain::Airfield& f : demoterrain::airfields()) {
    // The label starts 6000 m east of the field, 500 m past the eastern edge of its town at 3000 +
    // 2500.
    const pf::GdiPoint p = mapUnits(f.x + 6000.0, f.y + 4000.0);
    emf.text(p.x, p.y, f.name);
  }
  return emf.finish();
}

namespace {

// Side of one icon cell in pixels, with its centre at 7. The shapes in kindSheet use fixed
// coordinates that fit this size and would have to be redrawn for another.
constexpr int kIcon = 15;

// The icon colours by row: own side, the other side, and an aircraft that is no flight's lead.
constexpr pf::Rgb kRowColours[3] = {{80, 160, 255}, {255, 60, 60}, {160, 170, 200}};

pf::BmpImage aircraftSheet() {
  return drawPicture(8 * kIcon, 3 * kIcon, [](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), {0, 0, 0});
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 8; ++col) {
        // Column c shows the heading c x 45 degrees (north up, east right).
        const double a = col * 0.7853981633974483;
        const double cx = col * kIcon + 7.0, cy = row * kIcon + 7.0;
        // Turns a point given along the nose and to the right of it by the heading. At heading 0,
        // at(6, 0) lies 6 pixels above the centre; at 90 degrees, 6 pixels to its right.
        const auto at = [&](double along, double across) {
          return pf::GdiPoint{static_cast<int>(std::lround(cx + std::sin(a) * along + std::cos(a) * across)),
                              static_cast<int>(std::lround(cy - std::cos(a) * along + std::sin(a) * across))};
        };
        // Nose, right wing, tail notch and left wing. No corner is more than about 6.3 pixels from
        // the centre, so every heading stays inside its cell.
        const pf::GdiPoint shape[] = {at(6, 0), at(-2, 6), at(-4, 0), at(-2, -6)};
        dc.selectPen(pf::Pen::solid(kRowColours[row]));
        dc.selectBrush(pf::Brush::solid(kRowColours[row]));
        dc.polygon(shape, 4);
      }
  });
}

// A sheet of one column and two rows: own side above, the other side below.
pf::BmpImage kindSheet(int kind) {
  return drawPicture(kIcon, 2 * kIcon, [kind](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), {0, 0, 0});
    for (int row = 0; row < 2; ++row) {
      const int y = row * kIcon;
      dc.selectPen(pf::Pen::solid(kRowColours[row]));
      // Without a brush the shapes are outlines, and the black ground shows through them.
      dc.selectBrush(pf::Brush::none());
      switch (kind) {
        case 0: dc.rectangle(2, y + 4, 13, y + 11); break;                                 // vehicle
        case 1: dc.ellipse(1, y + 5, 14, y + 10); break;                                    // ship
        case 2: dc.rectangle(3, y + 3, 12, y + 12); dc.moveTo(3, y + 3); dc.lineTo(12, y + 12); break;  // structure
        case 3: {                                                                            // SAM
          const pf::GdiPoint t[] = {{7, y + 1}, {13, y + 13}, {1, y + 13}};
          dc.polygon(t, 3);
          break;
        }
        case 4: dc.ellipse(2, y + 2, 13, y + 13); dc.moveTo(7, y + 2); dc.lineTo(7, y + 13); break;  // AAA
        default: dc.rectangle(1, y + 6, 14, y + 9); dc.rectangle(6, y + 1, 9, y + 14); break;  // airport
      }
    }
  });
}

// A selection marker above its mask: the picture is drawn with OR over the mask's AND.
pf::BmpImage selectionMarker(int size) {
  return drawPicture(size, 2 * size, [size](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), {0, 0, 0});
    // White in the mask keeps the background under AND and black clears it. The picture's black
    // ground then changes nothing under OR, and its yellow lands on cleared pixels.
    dc.fillRect({0, size, size, 2 * size}, {255, 255, 255});
    for (int k = 0; k < 2; ++k) {
      // The same bars are drawn in both halves, shifted by size, so picture and mask match pixel
      // for pixel.
      const int y = k * size;
      const pf::Rgb c = k == 0 ? pf::Rgb{255, 255, 0} : pf::Rgb{0, 0, 0};
      // Eight bars, 2 pixels thick and size / 3 long, form the four corners; sizes 23 and 21 both
      // give a length of 7.
      for (const pf::Rect& r : {pf::Rect{0, y, size / 3, y + 2}, pf::Rect{size - size / 3, y, size, y + 2},
                                pf::Rect{0, y + size - 2, size / 3, y + size}, pf::Rect{size - size / 3, y + size - 2, size, y + size},
                                pf::Rect{0, y, 2, y + size / 3}, pf::Rect{size - 2, y, size, y + size / 3},
                                pf::Rect{0, y + size - size / 3, 2, y + size}, pf::Rect{size - 2, y + size - size / 3, size, y + size}})
        dc.fillRect(r, c);
    }
  });
}

}  // namespace

bool writeBriefingMapFiles(const std::filesystem::path& menuRoot) {
  const std::filesystem::path emf = menuRoot / "Emf", tsd = menuRoot / "Bmp" / "TSD";
  // Built once and written under three names, so the three map files are identical.
  const std::vector<std::uint8_t> map = briefingMapPicture();
  for (const char* name : {"hist1.emf", "hist2.emf", "hist3.emf"})
    if (!pf::writeFileBytes(emf / name, map, pf::MakeFolders::Yes)) return false;
  if (!pf::writeFileBytes(emf / "Grid.emf", briefingGridPicture(), pf::MakeFolders::Yes) ||
      !pf::writeFileBytes(emf / "Text.emf", briefingTextPicture(), pf::MakeFolders::Yes))
    return false;
  // The order must follow the case numbers in kindSheet: index 3 is the SAM triangle, and 5 takes
  // the default branch, the airport.
  const char* const kinds[] = {"icVeh.bmp", "icShp.bmp", "icStr.bmp", "icSAM.bmp", "icAAA.bmp", "icAirport.bmp"};
  for (int k = 0; k < 6; ++k)
    if (!putPicture(tsd / kinds[k], kindSheet(k))) return false;
  if (!putPicture(tsd / "icAir.bmp", aircraftSheet()) || !putPicture(tsd / "icSelAir.bmp", selectionMarker(23)) ||
      !putPicture(tsd / "icSelVeh.bmp", selectionMarker(21)))
    return false;
  // The scroll bars beside and below the map.
  const auto track = [](int w, int h) {
    return drawPicture(w, h, [](pf::Surface& s, pf::DeviceContext& dc) { dc.fillRect(s.bounds(), {8, 30, 14}); });
  };
  const auto thumb = [](int w, int h) {
    return drawPicture(w, h, [](pf::Surface& s, pf::DeviceContext& dc) { dc.fillRect(s.bounds(), {20, 120, 40}); });
  };
  return putPicture(tsd / "VScroll.bmp", track(12, 357)) && putPicture(tsd / "HScroll.bmp", track(462, 12)) &&
         putPicture(tsd / "VSlider.bmp", thumb(12, 30)) && putPicture(tsd / "HSlider.bmp", thumb(30, 12)) &&
         putButtonSet(tsd, "VSlUpB", 12, 12, "") && putButtonSet(tsd, "VSlDownB", 12, 12, "") &&
         putButtonSet(tsd, "HSlUpB", 12, 12, "") && putButtonSet(tsd, "HSlDownB", 12, 12, "");
}

// state is only a prefix of the three image names; inFlight changes a single button, so positions
// are the same in both cases.
std::vector<MenuPaletteRecord> briefingMapPalettes(const std::string& state, bool inFlight) {
  std::vector<MenuPaletteRecord> out(3);
  out[0].kind = "left";
  out[0].image = state + "Left";
  out[0].x = 0;
  out[0].y = 35;
  std::vector<std::pair<const char*, MenuButtonType>> left = {
      {"Alpha", MenuButtonType::Check}, {"Bravo", MenuButtonType::Check}, {"Charlie", MenuButtonType::Check},
      {"Delta", MenuButtonType::Check}, {"Echo", MenuButtonType::Check},  {"Foxtrot", MenuButtonType::Check}};
  // Either name takes the seventh place, at y 48 + 32 * 6 = 240, so the buttons below it do not
  // move.
  left.emplace_back(inFlight ? "Visit" : "Arm", MenuButtonType::Push);
  left.emplace_back("Fly", MenuButtonType::Push);
  left.emplace_back("Briefing", MenuButtonType::Check);
  left.emplace_back("Zoom_In", MenuButtonType::Push);
  left.emplace_back("Zoom_Out", MenuButtonType::Push);
  for (std::size_t i = 0; i < left.size(); ++i)
    out[0].buttons.push_back({left[i].first, 10, 48 + 32 * static_cast<int>(i), 128, 28, left[i].second, 0});
  // The position in this list decides the place on screen: the first 12 fill the first bottom
  // palette, up to Vehicles2, and the other 5 go to the second.
  const char* const layers[17] = {"Text",       "Waypoint",   "Grid",        "Aircrafts1", "Vehicles1",  "Ships1",
                                  "SAM_Sites1", "AAA_Sites1", "Structures1", "Airports1",  "Aircrafts2", "Vehicles2",
                                  "Ships2",     "SAM_Sites2", "AAA_Sites2",  "Structures2", "Airports2"};
  out[1].kind = "bottom1";
  out[1].image = state + "Bottom1";
  out[1].x = 115;
  out[1].y = 418;
  out[2].kind = "bottom2";
  out[2].image = state + "Bottom2";
  out[2].x = 494;
  out[2].y = 418;
  for (int k = 0; k < 17; ++k) {
    const bool first = k < 12;
    const int slot = first ? k : k - 12;
    const int w = first ? 60 : 32;
    MenuPaletteRecord& p = out[first ? 1 : 2];
    // Six columns in the first palette and three in the second, one pixel apart, on top of the
    // palette's own origin. AAA_Sites1 is k 7, so column 1 of row 1: x 115 + 2 + 61 = 178, y 418 +
    // 2 + 19 = 439.
    p.buttons.push_back({layers[k], p.x + 2 + (slot % (first ? 6 : 3)) * (w + 1), p.y + 2 + (slot / (first ? 6 : 3)) * 19,
                         w, 17, MenuButtonType::Check, 0});
  }
  return out;
}

bool writeDemoBriefings(const std::filesystem::path& briefingRoot, const std::filesystem::path& resourceRoot) {
  if (!writeBriefingFiles(briefingRoot, resourceRoot)) return false;
  const std::filesystem::path folder = resourceRoot / "Briefing";
  // The entity a target link follows: its exact name and nothing after it.
  if (!pf::writeFileBytes(folder / "Player1.tgt", std::string("Player1"), pf::MakeFolders::Yes) ||
      !pf::writeFileBytes(folder / "Viper.x", std::string("xof 0302txt 0032\n"), pf::MakeFolders::Yes) ||
      !pf::writeFileBytes(folder / "Viper.rtf",
                          briefingDocument("Viper", {"Single-seat fighter: gun, rockets and two infrared missiles.",
                                                     "Your wingman flies the same aircraft."}),
                          pf::MakeFolders::Yes))
    return false;
  // One table serves all the missions below, so the bracketed phrases in their shared text have to
  // stay equal to these five texts.
  const std::vector<LinkRecord> links = {{"Alder", 0, "\\Briefing\\Alder.rtf"},
                                         {"the situation", 1, "\\Avi\\intro.avi"},
                                         {"the objectives", 2, "\\Briefing\\Viper.x"},
                                         {"reconnaissance picture", 3, "\\Briefing\\Convoy.bmp"},
                                         {"your aircraft", 5, "\\Briefing\\Player1.tgt"}};
  for (int id : missionwriters::demoMissionNumbers()) {
    if (id == 1) continue;  // the first mission's own briefing stands
    const std::string name = missionwriters::demoMissionFile(id);
    // The mission is named by its file name up to the first dot; a name without a dot is used
    // whole.
    const std::string document = briefingDocument(
        "<header>", {"Mission " + std::to_string(id) + ": " + name.substr(0, name.find('.')) + ".",
                     "You fly from [Alder]; watch [the situation] and read [the objectives].",
                     "Study the [reconnaissance picture], then check [your aircraft] on the ramp.",
                     "Pick your flight on the map, arm it and fly."});
    const std::string stem = std::to_string(id);
    if (!pf::writeFileBytes(briefingRoot / "Txt" / (stem + ".rtf"), document, pf::MakeFolders::Yes) ||
        !pf::writeFileBytes(briefingRoot / "Txt" / (stem + ".brl"), linkTableBytes(links), pf::MakeFolders::Yes))
      return false;
  }
  return true;
}

}  // namespace menuwriters
