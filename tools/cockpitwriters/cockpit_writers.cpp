/*
 * Draws and writes a complete set of demo cockpit files. writeCockpitFolder() drives it: it writes
 * the files shared by the cockpits first, then one folder for each layout in demoCockpits(). Most
 * pictures are painted on a Canvas and handed over as a BmpImage, while the lens and the radar map
 * fill 8-bit images directly. The description texts and the pictures share tables such as
 * lightPlaces() and mfdCorners(), but many positions are repeated as plain numbers in both, so a
 * moved instrument must be moved in both places. Key colours mark the areas where something else
 * shows through.
 */
#include "cockpitwriters/cockpit_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "emfwriters/emf_writer.h"
#include "streamwriter/demo_terrain.h"

namespace cockpitwriters {

using kov::platform::BmpImage;

// Rows are packed without padding, three bytes to a pixel. The storage must have its full size
// before fill() runs, because set() writes into existing bytes.
Canvas::Canvas(int width, int height, std::uint32_t rgb) {
  _image.width = width;
  _image.height = height;
  _image.bitsPerPixel = 24;
  _image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
  fill(0, 0, width, height, rgb);
}

// Points outside the picture are dropped, which lets discs, lines and text run over an edge
// without checks of their own. The bytes are stored red first: 0xFFB000 becomes FF, B0, 00. The
// row is widened to size_t before multiplying so that the index is not computed in int.
void Canvas::set(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= _image.width || y >= _image.height) return;
  std::uint8_t* p = &_image.pixels[(static_cast<std::size_t>(y) * _image.width + x) * 3];
  p[0] = static_cast<std::uint8_t>(rgb >> 16);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb);
}

// Reads the three bytes back into the form set() takes. A point outside gives 0, which a caller
// cannot tell from a black pixel.
std::uint32_t Canvas::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= _image.width || y >= _image.height) return 0;
  const std::uint8_t* p = &_image.pixels[(static_cast<std::size_t>(y) * _image.width + x) * 3];
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// The right and bottom edges are exclusive, so fill(0, 0, 2, 2) paints four pixels, and a
// rectangle whose right is not beyond its left paints nothing. The limits are clamped before
// looping, so a rectangle far larger than the picture costs no extra steps.
void Canvas::fill(int left, int top, int right, int bottom, std::uint32_t rgb) {
  for (int y = std::max(top, 0); y < std::min(bottom, _image.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, _image.width); ++x) set(x, y, rgb);
}

// The border is one pixel wide and lies inside the rectangle; since right and bottom are
// exclusive, its far sides are at right - 1 and bottom - 1.
void Canvas::frame(int left, int top, int right, int bottom, std::uint32_t rgb) {
  fill(left, top, right, top + 1, rgb);
  fill(left, bottom - 1, right, bottom, rgb);
  fill(left, top, left + 1, bottom, rgb);
  fill(right - 1, top, right, bottom, rgb);
}

// The centre pixel counts, so the disc is 2r + 1 pixels across: radius 5 gives 11, and radius 0 a
// single pixel.
void Canvas::disc(int cx, int cy, int r, std::uint32_t rgb) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r) set(cx + x, cy + y, rgb);
}

// Keeps the pixels beyond the inner radius and up to the outer one: radius 24 with thickness 1
// takes squared distances from 530 to 576. The inner radius stops at 0, because a negative one
// would be squared into a positive limit; a very thick ring is then a disc without its centre
// pixel.
void Canvas::ring(int cx, int cy, int r, int thickness, std::uint32_t rgb) {
  const int inner = std::max(0, r - thickness);
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      const int d = x * x + y * y;
      if (d <= r * r && d > inner * inner) set(cx + x, cy + y, rgb);
    }
}

// Takes one step per pixel along the longer axis and rounds the other, so the line has no gaps and
// includes both ends. When the two ends coincide there are no steps, and t is set to 0 to avoid
// dividing by zero.
void Canvas::line(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps ? static_cast<double>(i) / steps : 0.0;
    set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), rgb);
  }
}

// Returns a 5 x 5 glyph as five rows of bits, with 0x10 as the leftmost column; a row written
// 01110 becomes 0x0E. Each picture is 25 characters read row by row, and the pairs of literals in
// the tables are joined by the compiler into one string.
std::array<std::uint8_t, 5> glyphRows(char c) {
  static const char* const kLetters[26] = {
      "01110100011111110001" "10001", "11110100011111010001" "11110", "01111100001000010000" "01111",
      "11110100011000110001" "11110", "11111100001111010000" "11111", "11111100001111010000" "10000",
      "01111100001001110001" "01111", "10001100011111110001" "10001", "01110001000010000100" "01110",
      "00111000100001010010" "01100", "10010101001100010100" "10010", "10000100001000010000" "11111",
      "10001110111010110001" "10001", "10001110011010110011" "10001", "01110100011000110001" "01110",
      "11110100011111010000" "10000", "01110100011010110010" "01101", "11110100011111010010" "10001",
      "01111100000111000001" "11110", "11111001000010000100" "00100", "10001100011000110001" "01110",
      "10001100011000101010" "00100", "10001100011010111011" "10001", "10001010100010001010" "10001",
      "10001010100010000100" "00100", "11111000100010001000" "11111"};
  static const char* const kDigits[10] = {
      "01110100111010111001" "01110", "00100011000010000100" "01110", "11110000010111010000" "11111",
      "11110000010111000001" "11110", "10010100101111100010" "00010", "11111100001111000001" "11110",
      "01110100001111010001" "01110", "11111000010001000100" "00100", "01110100010111010001" "01110",
      "01110100010111100001" "01110"};
  const char* bits = nullptr;
  // Lower case shares the capitals' shapes, so it is folded before the table lookup.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') bits = kLetters[c - 'A'];
  else if (c >= '0' && c <= '9') bits = kDigits[c - '0'];
  else if (c == '.') bits = "0000000000000000000000100";
  else if (c == ':') bits = "0000000100000000010000000";
  else if (c == '+') bits = "0000000100011100010000000";
  else if (c == '-') bits = "0000000000011100000000000";
  else if (c == '%') bits = "1000100010001000100010001";
  std::array<std::uint8_t, 5> rows{};
  // A character without a picture, the space among them, is returned as five empty rows instead of
  // an error.
  if (!bits) return rows;
  for (int r = 0; r < 5; ++r)
    for (int x = 0; x < 5; ++x)
      if (bits[r * 5 + x] == '1') rows[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x10 >> x);
  return rows;
}

// Each set bit becomes a square of scale pixels. The pen moves on by six columns, five for the
// glyph and one for the gap, also for blank characters, which is how spaces work.
void Canvas::text(int x, int y, const std::string& s, std::uint32_t rgb, int scale) {
  for (const char c : s) {
    const auto rows = glyphRows(c);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 5; ++col)
        if (rows[static_cast<std::size_t>(r)] & (0x10 >> col)) fill(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, rgb);
    x += 6 * scale;
  }
}

// ---------------------------------------------------------------------------------------
// The layouts.

namespace {

// Used for both the panel picture and the PanelHeight entry of its description, so the two cannot
// drift apart.
constexpr int kPanelHeight = 260;
constexpr int kMainOffsetY = 220;
constexpr int kCut1 = 70;
constexpr int kCut2 = 30;

// The panel's top edge at a panel column: a low glare shield ahead, the side consoles lower.
int panelTopEdge(int x) {
  // A parabola up to 330 columns from the centre, then a straight slope that starts from the
  // parabola's last value, so the edge has no step. It gives row 22 at the centre, 35 at a
  // distance of 330 and 111 at column 0.
  const double d = std::abs(x - 960);
  if (d <= 330) return static_cast<int>(22 + d * d / 8000.0);
  return static_cast<int>(22 + 330.0 * 330.0 / 8000.0 + (d - 330) * 0.12);
}

struct Point2 {
  int x, y;
};

// The order is left, right, middle, and three corners are returned whatever the number of
// displays; the callers use that number to decide which ones are active. With three displays the
// corners are evenly spaced, 218 pixels apart.
std::array<Point2, 3> mfdCorners(const CockpitLayout& l) {
  if (l.mfds == 3) return {{{676, 65}, {1112, 65}, {894, 65}}};
  return {{{723, 65}, {1065, 63}, {894, 65}}};
}

// One lamp: x and y place it on the panel, while sheetX and sheetY give its first picture in
// lights.bmp, with the other states stacked below. The first letter of the section decides the
// kind: L for two states with a Blink entry, S for three states.
struct LightPlace {
  const char* section;
  const char* label;
  int x, y;
  std::uint32_t on;     // RGB of the lit lamp
  std::uint32_t third;  // RGB of the third state (three-state lights)
  int sheetX, sheetY;
  bool blink;
};

constexpr int kLampW = 24;
constexpr int kLampH = 12;

// The sheet positions follow the lamp size. Nine two-state lamps of 24 pixels fill the sheet's
// 216-pixel width in rows 0 to 23, and the three-state ones take rows 40 to 75. A new lamp needs a
// free slot there, and LIGHT009 is already taken by the gear lever.
const std::vector<LightPlace>& lightPlaces() {
  static const std::vector<LightPlace> kPlaces = {
      {"LIGHT000", "MC", 690, 222, 0xFFB000, 0, 0, 0, true},
      {"LIGHT001", "FIR1", 720, 222, 0xFF2020, 0, 24, 0, true},
      {"LIGHT002", "FIR2", 750, 222, 0xFF2020, 0, 48, 0, true},
      {"LIGHT003", "FUEL", 780, 222, 0xFFB000, 0, 72, 0, false},
      {"LIGHT004", "HYD", 810, 222, 0xFFB000, 0, 96, 0, false},
      {"LIGHT005", "BRK", 840, 222, 0x30FF30, 0, 120, 0, false},
      {"LIGHT006", "ECM", 870, 222, 0x30FF30, 0, 144, 0, false},
      {"LIGHT007", "LOCK", 900, 222, 0xFF2020, 0, 168, 0, true},
      {"LIGHT008", "AP", 930, 222, 0x30FF30, 0, 192, 0, false},
      {"SLIGHT000", "SPD", 990, 240, 0x30FF30, 0xFFB000, 0, 40, false},
      {"SLIGHT001", "HOOK", 1020, 240, 0x30FF30, 0xFFB000, 24, 40, false},
      {"SLIGHT002", "AB", 1050, 240, 0x30FF30, 0xFF5000, 48, 40, false},
      {"SLIGHT003", "FLAP", 1080, 240, 0x30FF30, 0xFFB000, 72, 40, false},
  };
  return kPlaces;
}
// The gear frames are stacked from row 40 to 87 of the light sheet, to the right of the
// three-state lamps, and so stay within its height of 100.
constexpr int kGearX = 1110, kGearY = 236, kGearW = 24, kGearH = 16, kGearFrames = 3, kGearSheetX = 120,
              kGearSheetY = 40;

constexpr std::uint32_t kPanelGrey = 0x3A3F46;
constexpr std::uint32_t kPanelDark = 0x23272C;
constexpr std::uint32_t kPanelLight = 0x5A616B;
constexpr std::uint32_t kLabel = 0xD8D8D0;

// Draws the face and then the ticks, starting at the top and going clockwise: sine gives the
// offset to the right, and the cosine is subtracted because rows count downwards. Even ticks are 5
// pixels long and odd ones 2. The needle is not drawn here; the description gives the gauge its
// place and radius.
void drawDial(Canvas& c, int cx, int cy, int r, const std::string& label, int ticks) {
  c.disc(cx, cy, r + 3, kPanelDark);
  c.disc(cx, cy, r, 0x0A0A0A);
  c.ring(cx, cy, r + 3, 2, kPanelLight);
  for (int i = 0; i < ticks; ++i) {
    const double a = 6.283185 * i / ticks;
    const int x0 = cx + static_cast<int>(std::lround(std::sin(a) * (r - 1)));
    const int y0 = cy - static_cast<int>(std::lround(std::cos(a) * (r - 1)));
    const int x1 = cx + static_cast<int>(std::lround(std::sin(a) * (r - (i % 2 ? 3 : 6))));
    const int y1 = cy - static_cast<int>(std::lround(std::cos(a) * (r - (i % 2 ? 3 : 6))));
    c.line(x0, y0, x1, y1, 0xF0F0F0);
  }
  // Centres the label: n characters are 6n - 1 pixels wide, so KTS covers 17 pixels, from 8 left
  // of the centre to 8 right of it.
  c.text(cx - static_cast<int>(label.size()) * 3 + 1, cy + r / 3, label, kLabel);
}

// Takes the top left corner of the 132-pixel display, not of the bezel, which reaches 18 pixels
// beyond the display on each side.
void drawMfdBezel(Canvas& c, int x, int y) {
  c.fill(x - 18, y - 18, x + 150, y + 150, kPanelDark);
  c.fill(x - 14, y - 14, x + 146, y + 146, 0x2E3238);
  c.frame(x - 18, y - 18, x + 150, y + 150, kPanelLight);
  c.fill(x + 8, y + 8, x + 124, y + 124, 0x101410);
  c.fill(x + 10, y + 10, x + 122, y + 122, 0x051005);
  // Bezel buttons where the hot areas find them: d / 20 of 1..5 along each side.
  for (int k = 1; k <= 5; ++k) {
    const int d = 20 * k;
    c.fill(x + d - 1, y - 15, x + d + 8, y - 2, 0x6A707A);
    c.fill(x + d - 1, y + 133, x + d + 8, y + 145, 0x6A707A);
    c.fill(x - 15, y + d - 1, x - 2, y + d + 8, 0x6A707A);
    c.fill(x + 134, y + d - 1, x + 147, y + d + 8, 0x6A707A);
    c.frame(x + d - 1, y - 15, x + d + 8, y - 2, 0x8C939E);
    c.frame(x + d - 1, y + 133, x + d + 8, y + 145, 0x8C939E);
    c.frame(x - 15, y + d - 1, x - 2, y + d + 8, 0x8C939E);
    c.frame(x + 134, y + d - 1, x + 147, y + d + 8, 0x8C939E);
  }
}

}  // namespace

// demoCockpitOfType() refers to these entries by position, so reordering or removing one means
// changing the numbers there too.
const std::vector<CockpitLayout>& demoCockpits() {
  static const std::vector<CockpitLayout> kCockpits = {
      {"Eagle", 2, false, false, 2, true},
      {"Falcon", 1, false, true, 1, false},
      {"Hornet", 3, true, false, 2, false},
  };
  return kCockpits;
}

// One entry for each of the nine aircraft types. cockpitListFile() uses the values as indices
// without a range check, so each must be below the number of layouts.
std::array<int, 9> demoCockpitOfType() { return {0, 1, 2, 0, 1, 2, 0, 1, 2}; }

std::string cockpitListFile(const std::array<int, 9>& cockpitOfType, const std::vector<CockpitLayout>& cockpits) {
  std::ostringstream s;
  s << "; The cockpit of every aircraft type: its folder under this one.\n[COCKPITS]\n";
  for (int t = 0; t < 9; ++t) {
    char key[32];
    std::snprintf(key, sizeof key, "Cockpit%03d", t);
    s << key << "=" << cockpits[static_cast<std::size_t>(cockpitOfType[static_cast<std::size_t>(t)])].folder << "\n";
  }
  // The frame's edges are already whole numbers, so the casts to long below lose nothing and the
  // text agrees with the frame that radarMapPicture() samples.
  const RadarMapFrame f = demoRadarMapFrame();
  s << "DoNotLoad=0\nDebug=0\nAddFrMessage=0\n\n[MAPFRAME]\nleft=" << static_cast<long>(f.left) << "\ntop="
    << static_cast<long>(f.top) << "\nright=" << static_cast<long>(f.right) << "\nbottom=" << static_cast<long>(f.bottom)
    << "\n";
  return s.str();
}

// Builds the text that tells where the instruments of panelPicture() are. Dial centres and radii
// appear here as numbers and again in the drawing calls, so a change to one side alone puts the
// instrument beside its painted face.
std::string cockpitDescriptionFile(const CockpitLayout& l) {
  std::ostringstream s;
  s << "; Cockpit \"" << l.folder << "\": panel coordinates are pixels of the 1920-wide panel.\n";
  s << "[PANEL]\nFileName=panel.bmp\nPanelHeight=" << kPanelHeight << "\nMainOffsetY=" << kMainOffsetY
    << "\nAzimutAngleDeg=90\nElevationAngleDeg=15\nMaskOffsetY1=" << kCut1 << "\nMaskOffsetY2=" << kCut2
    << "\nNightRScale=1\nNightGScale=2\nNightBScale=2\n\n";
  s << "[PANELST]\nNUM=16\n";
  // Samples the top edge at 16 columns spread over the whole panel. Multiplying before dividing
  // keeps the last sample on the last column: 15 * 1919 / 15 is 1919, while a step rounded first
  // to 127 would end at 1905.
  for (int i = 0; i < 16; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "OFFSET%02d", i);
    s << key << "=" << panelTopEdge(i * 1919 / 15) << "\n";
  }
  s << "\n[HORIZON]\nActive=1\nOnMfd=" << (l.horizonOnMfd ? 1 : 0) << "\nClockCenterX=960\nClockCenterY=120\nRadius=38\nScale=2.5\nSkyColor=15111760\nGndColor=2644620\n\n";
  s << "[LENHORIZON]\nActive=" << (l.lensHorizon ? 1 : 0) << "\nCenterX=960\nCenterY=192\nRadius=28\nFactor=3\nFileName=lens.bmp\n\n";
  s << "[PANELRWR]\nActive=" << (l.panelRwr ? 1 : 0) << "\nCenterX=1340\nCenterY=120\nRadius=36\n\n";
  // The tapes are switched off with three displays, because the outer bezels then cover their
  // columns: the left one spans 658 to 825, and the tape starts at 668. panelPicture() leaves out
  // the tape windows under the same condition.
  const int tapes = l.mfds < 3 ? 1 : 0;
  s << "[PANELVARIO]\nActive=" << tapes << "\nOffsetX=1232\nOffsetY=70\nWidth=20\nPanelHeight=400\nHeight=100\nFileName=vario.bmp\n\n";
  s << "[PANELAOA]\nActive=" << tapes << "\nOffsetX=668\nOffsetY=70\nWidth=20\nPanelHeight=400\nHeight=100\nFileName=aoa.bmp\n\n";
  s << "[HUD]\nFileName=hud.bmp\nWidth=302\nHeight=183\nMaskOffsetX=37\nMaskOffsetY=17\nMaskOffsetY2=141\nCenterY=130\n"
       "GunRetPositionY=150\nBorePositionY=150\nVertSclOffY=150\nTxtOffX=50\nTxtOffY=40\nLeftBorder=98\nTopBorder=70\n"
       "RightBorder=98\nBottomBorder=70\nDash=1\nShowHorizon=1\nShowLRScales=1\n\n";
  // All three positions are written whatever the count; the Active flags above them say which
  // displays exist.
  const auto corners = mfdCorners(l);
  s << "[MFD]\nLeftActive=1\nRightActive=" << (l.mfds >= 2 ? 1 : 0) << "\nMiddleActive=" << (l.mfds >= 3 ? 1 : 0)
    << "\nLeftOffsetX=" << corners[0].x << "\nLeftOffsetY=" << corners[0].y << "\nRightOffsetX=" << corners[1].x
    << "\nRightOffsetY=" << corners[1].y << "\nMiddleOffsetX=" << corners[2].x << "\nMiddleOffsetY=" << corners[2].y
    << "\nMenuFlirOn=1\n\n";
  for (const LightPlace& p : lightPlaces()) {
    // The rectangle covers the first state alone; lightSheet() draws the further states directly
    // below it at the same size.
    s << "[" << p.section << "]\nActive=1\nLeft=" << p.sheetX << "\nTop=" << p.sheetY << "\nRight=" << p.sheetX + kLampW
      << "\nBottom=" << p.sheetY + kLampH << "\nOffsetX=" << p.x << "\nOffsetY=" << p.y << "\n";
    if (p.section[0] == 'L') s << "Blink=" << (p.blink ? 1 : 0) << "\n";
    s << "\n";
  }
  // The gear lever takes the number after the last two-state lamp, and has animation entries in
  // place of Blink.
  s << "[LIGHT009]\nActive=1\nLeft=" << kGearSheetX << "\nTop=" << kGearSheetY << "\nRight=" << kGearSheetX + kGearW
    << "\nBottom=" << kGearSheetY + kGearH << "\nOffsetX=" << kGearX << "\nOffsetY=" << kGearY
    << "\nAnimTime=1500\nAnimFrames=" << kGearFrames << "\n\n";
  s << "[LIGHTSON]\nFileName=lights.bmp\nWidth=216\nHeight=100\nNightRScale=0\nNightGScale=1\nNightBScale=1\n\n";
  // The full-scale value is kept as text so that it reaches the file exactly as written here.
  struct Gauge {
    const char* section;
    int x, y, r;
    const char* full;
  };
  std::vector<Gauge> gauges = {{"SPEEDCLOCK", 500, 110, 26, "1000.0"}, {"ALTITUDELOCK", 570, 110, 26, "1000.0"},
                               {"VARIOCLOCK", 500, 175, 22, "12000.0"}, {"FUELCLOCK", 570, 175, 22, "20000.0"},
                               {"RPMCLOCK", 1380, 200, 22, "1.25"},      {"TEMPCLOCK", 1440, 200, 22, "1200.0"},
                               {"THROTTLECLOCK", 1500, 200, 22, "1.25"}};
  // The second engine's gauges sit 50 pixels above the first engine's, where panelPicture() draws
  // the same three dials under the same condition.
  if (l.engines == 2) {
    gauges.push_back({"RPMCLOCKSECONDARY", 1380, 150, 22, "1.25"});
    gauges.push_back({"TEMPCLOCKSECONDARY", 1440, 150, 22, "1200.0"});
    gauges.push_back({"THROTTLECLOCKSECONDARY", 1500, 150, 22, "1.25"});
  }
  // The radius written is 4 less than the dial's, so 26 becomes 22 and the needle ends short of
  // the rim.
  for (const Gauge& g : gauges)
    s << "[" << g.section << "]\nActive=1\nOffsetX=" << g.x << "\nOffsetY=" << g.y << "\nRadius=" << g.r - 4
      << "\nAngleOffset=0.0\nFullClock=" << g.full << "\nNeedleColor=16777215\nNeedleWidth=2\n\n";
  s << "[FUELDIGITAL]\nActive=1\nOffsetX=1180\nOffsetY=232\nColorR=255\nColorG=200\nColorB=40\n\n";
  s << "[TEXTMESSAGE]\nOffsetX1=880\nOffsetY1=26\nOffsetX2=880\nOffsetY2=37\nLengthChar=20\n\n";
  s << "[CHAFF]\nOffX=1150\nOffY=220\n\n[FLARE]\nOffX=1150\nOffY=238\n";
  return s.str();
}

// Paints from back to front, since later shapes simply replace earlier pixels. The canvas starts
// in the key colour, and what lies above the top edge keeps it. The openings for the attitude dial
// and the lens are cut back to that colour after their surroundings are drawn, so they must stay
// behind those calls.
BmpImage panelPicture(const CockpitLayout& l) {
  Canvas c(1920, kPanelHeight, kPanelKeyRgb);
  // The panel body below its top edge, a little lighter towards the top, with a rim.
  for (int x = 0; x < 1920; ++x) {
    const int top = panelTopEdge(x);
    for (int y = top; y < kPanelHeight; ++y) {
      // Adds up to 14 levels at the top and one less every 4 rows, reaching 0 after 56.
      // Multiplying by 0x010101 raises red, green and blue alike, and none overflows into its
      // neighbour: the largest, 0x46, ends at 0x54.
      const int shade = std::max(0, 14 - (y - top) / 4);
      c.set(x, y, kPanelGrey + (static_cast<std::uint32_t>(shade) * 0x010101));
    }
    // Drawn after the body so that the three dark rows replace its lightest ones.
    for (int y = top; y < top + 3 && y < kPanelHeight; ++y) c.set(x, y, 0x16181B);
  }
  // Side consoles: a throttle quadrant on the left, switch rows on both sides.
  c.fill(380, 150, 440, 250, kPanelDark);
  c.frame(380, 150, 440, 250, kPanelLight);
  c.fill(398, 170, 422, 200, 0x7A7F88);
  c.fill(404, 160, 416, 230, 0x50555D);
  c.text(388, 238, "THR", kLabel);
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 6; ++i) {
      const int x = 60 + i * 36, y = 150 + row * 30;
      c.fill(x, y, x + 24, y + 16, kPanelDark);
      c.fill(x + 9, y + 3, x + 15, y + 13, 0xB0B4BA);
      const int rx = 1680 + i * 36;
      c.fill(rx, y, rx + 24, y + 16, kPanelDark);
      c.disc(rx + 12, y + 8, 5, 0x8A8F98);
    }
  c.text(60, 130, "ELEC  LIGHTS  FUEL", kLabel);
  c.text(1680, 130, "NAV  COMM  IFF", kLabel);
  // Engine and flight dials on the side panels.
  drawDial(c, 500, 110, 26, "KTS", 20);
  drawDial(c, 570, 110, 26, "ALT", 20);
  drawDial(c, 500, 175, 22, "VVI", 12);
  drawDial(c, 570, 175, 22, "FUEL", 12);
  drawDial(c, 1380, 200, 22, "RPM", 12);
  drawDial(c, 1440, 200, 22, "TEMP", 12);
  drawDial(c, 1500, 200, 22, "THR", 12);
  if (l.engines == 2) {
    drawDial(c, 1380, 150, 22, "RPM", 12);
    drawDial(c, 1440, 150, 22, "TEMP", 12);
    drawDial(c, 1500, 150, 22, "THR", 12);
  }
  // The opening's radius of 36 matches the PANELRWR entry, and the inner rings divide it into
  // thirds at 12 and 24.
  if (l.panelRwr) {
    c.disc(1340, 120, 40, kPanelDark);
    c.disc(1340, 120, 36, 0x041004);
    c.ring(1340, 120, 24, 1, 0x1C5A1C);
    c.ring(1340, 120, 12, 1, 0x1C5A1C);
    c.text(1325, 164, "RWR", kLabel);
  }
  // The displays.
  const auto corners = mfdCorners(l);
  const int order[3] = {0, 1, 2};
  for (int i : order) {
    // The corners come as left, right, middle, so stopping at the number of displays gives one on
    // the left, or left and right, and adds the middle one for three.
    if (i >= l.mfds) break;
    drawMfdBezel(c, corners[static_cast<std::size_t>(i)].x, corners[static_cast<std::size_t>(i)].y);
  }
  // The attitude dial, or the lens horizon's rim.
  // Their glass is the panel's key colour: the instrument drawn under the panel shows
  // through it.
  if (!l.horizonOnMfd && l.mfds < 3) {
    drawDial(c, 960, 120, 38, "", 24);
    // Cutting the glass out to radius 33 also removes the inner ends of the ticks. The loop below
    // redraws the long ones, from 37 in to 32, by taking every second of the 24 positions.
    c.disc(960, 120, 33, kPanelKeyRgb);
    for (int i = 0; i < 24; i += 2) {
      const double a = 6.283185 * i / 24;
      c.line(960 + static_cast<int>(std::lround(std::sin(a) * 37)), 120 - static_cast<int>(std::lround(std::cos(a) * 37)),
             960 + static_cast<int>(std::lround(std::sin(a) * 32)), 120 - static_cast<int>(std::lround(std::cos(a) * 32)),
             0xF0F0F0);
    }
  }
  // On the attitude page the dial shows through a round window of the display's glass.
  if (l.horizonOnMfd) c.disc(960, 120, 36, kPanelKeyRgb);
  if (l.lensHorizon) {
    // Below the attitude dial's square, which is filled under the panel.
    c.disc(960, 192, 32, kPanelDark);
    c.ring(960, 192, 32, 3, kPanelLight);
    // Matches the radius in the LENHORIZON section, so the opening has the size given to the
    // instrument.
    c.disc(960, 192, 28, kPanelKeyRgb);
  }
  // Tape windows beside the displays (no room for them beside three).
  if (l.mfds < 3) {
    // The openings repeat the offsets, the width of 20 and the height of 100 from the PANELVARIO
    // and PANELAOA sections, with a dark margin of 3 pixels around them.
    for (const int x : {1232, 668}) {
      c.fill(x - 3, 67, x + 23, 173, kPanelDark);
      c.fill(x, 70, x + 20, 170, 0x0A0A0A);
    }
    c.text(1229, 176, "VVI", kLabel);
    c.text(665, 176, "AOA", kLabel);
  }
  // Message lines, lamp frames, counters.
  c.fill(877, 24, 983, 48, 0x0C0E0C);
  c.frame(876, 23, 984, 49, kPanelLight);
  // Only dark wells are painted here, 2 pixels wider than a lamp on each side; the lamp pictures
  // themselves are in lightSheet().
  for (const LightPlace& p : lightPlaces()) c.fill(p.x - 2, p.y - 2, p.x + kLampW + 2, p.y + kLampH + 2, 0x101215);
  c.fill(kGearX - 2, kGearY - 2, kGearX + kGearW + 2, kGearY + kGearH + 2, 0x101215);
  c.text(1110, 227, "GEAR", kLabel);
  c.fill(1148, 218, 1172, 250, 0x0C0E0C);
  c.text(1137, 221, "CH", kLabel);
  c.text(1137, 239, "FL", kLabel);
  c.fill(1178, 230, 1257, 243, 0x0C0E0C);
  return c.image();
}

// The size and the inner edges agree with the HUD section: the side bars end 37 pixels from either
// edge, as in MaskOffsetX, and the lower bar starts at row 141, as in MaskOffsetY2.
BmpImage hudPicture() {
  // The head-up display's frame around its glass; the glass itself is the key colour.
  Canvas c(302, 183, kCyanRgb);
  c.fill(0, 141, 302, 183, 0x2A2E33);
  c.fill(20, 0, 37, 141, 0x2A2E33);
  c.fill(265, 0, 282, 141, 0x2A2E33);
  c.frame(20, 0, 282, 183, 0x5A616B);
  c.fill(120, 150, 182, 176, 0x15171A);
  c.text(128, 158, "HUD", 0x8A9098);
  return c.image();
}

// Stacks the states of each lamp downwards from its sheet position: dark, lit and, for the
// three-state lamps, the third colour. SLIGHT000 starts at row 40, so its states begin at rows 40,
// 52 and 64.
BmpImage lightSheet() {
  Canvas c(216, 100, kCyanRgb);
  for (const LightPlace& p : lightPlaces()) {
    const bool three = p.section[0] == 'S';
    const int rows = three ? 3 : 2;
    for (int r = 0; r < rows; ++r) {
      const std::uint32_t lamp = r == 0 ? 0x2A2C2E : r == 1 ? p.on : p.third;
      const int y = p.sheetY + r * kLampH;
      c.fill(p.sheetX, y, p.sheetX + kLampW, y + kLampH, lamp);
      c.frame(p.sheetX, y, p.sheetX + kLampW, y + kLampH, 0x101010);
      const std::string label = p.label;
      // Centres the label in the 24-pixel lamp. Four letters are 23 pixels wide and start at 0, so
      // a longer label would run into the next lamp.
      const int tx = p.sheetX + (kLampW - static_cast<int>(label.size()) * 6 + 1) / 2;
      c.text(tx, y + 4, label, r == 0 ? 0x707274 : 0x101010);
    }
  }
  // The gear lever: up, in transit, down.
  for (int f = 0; f < kGearFrames; ++f) {
    const int y = kGearSheetY + f * kGearH;
    c.fill(kGearSheetX, y, kGearSheetX + kGearW, y + kGearH, 0x202224);
    // The knob moves down 4 pixels a frame, to 3, 7 and 11, and its colour changes with it: light
    // when up, amber in between, green when down.
    const int knob = 3 + f * 4;
    c.fill(kGearSheetX + 10, y + 2, kGearSheetX + 14, y + kGearH - 2, 0x9A9EA4);
    c.disc(kGearSheetX + 12, y + knob, 3, f == kGearFrames - 1 ? 0x30FF30 : f == 0 ? 0xE0E0E0 : 0xFFB000);
  }
  return c.image();
}

// The picture is 400 rows high, as PanelHeight says in the description, although the window on the
// panel shows 100 of them. A short tick falls every 10 rows and a long one every 50, and the
// coloured band marks the middle at row 200.
BmpImage tapePicture(bool vario) {
  Canvas c(20, 400, 0x101010);
  for (int y = 0; y < 400; y += 10) {
    const bool major = (y / 10) % 5 == 0;
    c.fill(major ? 2 : 10, y, 20, y + 1, 0xE8E8E8);
  }
  c.fill(0, 198, 20, 202, vario ? 0x30FF30 : 0xFFB000);
  return c.image();
}

BmpImage lensPicture() {
  // 8-bit, 128 x 128: the rows run through 360 degrees of pitch, the horizon at row 62 with
  // sky above it and ground below, a pitch ladder every 30 degrees.
  BmpImage image;
  image.width = 128;
  image.height = 128;
  image.bitsPerPixel = 8;
  image.paletteSize = 4;
  image.palette[0] = 0xFF4A80D0;  // sky
  image.palette[1] = 0xFF8A5A2A;  // ground
  image.palette[2] = 0xFFF0F0F0;  // lines
  image.palette[3] = 0xFF202020;
  image.pixels.assign(128 * 128, 0);
  for (int y = 0; y < 128; ++y) {
    // Rows below the horizon (down to the nadir, 32 rows on) are ground; the half turn
    // beyond is the inverted picture.
    const int d = (y - 62 + 128) % 128;
    // d counts the rows down from the horizon and wraps at 128. Rows 62 to 125 are therefore
    // ground, and rows 126, 127 and 0 to 61 sky, so the picture joins up where its last row meets
    // its first.
    const std::uint8_t base = d < 64 ? 1 : 0;
    for (int x = 0; x < 128; ++x) image.pixels[static_cast<std::size_t>(y * 128 + x)] = base;
  }
  auto row = [&](int y, int x0, int x1, std::uint8_t c) {
    // Brings any row into 0 to 127; the second remainder is needed because % keeps the sign of a
    // negative row.
    y = (y % 128 + 128) % 128;
    for (int x = x0; x < x1; ++x) image.pixels[static_cast<std::size_t>(y * 128 + x)] = c;
  };
  row(62, 0, 128, 2);
  row(61, 0, 128, 2);
  for (int k = 1; k < 6; ++k) {
    // Turns 30-degree steps into rows, 128 to the full circle: the first mark is 10 rows away, and
    // the third, at 90 degrees, 32 rows.
    const int off = k * 128 * 30 / 360;
    row(62 - off, 50, 78, 2);
    row(62 + off, 50, 78, 3);
  }
  return image;
}

// Lays out the sheet from which the displays' pages, font and symbols are taken. Two columns of
// 132-pixel pages fill it, except for the last cell on the right, below row 792, which holds the
// font, cursors, labels and arrows. Whatever is not painted stays in the key colour.
BmpImage mfdSheet() {
  Canvas c(264, 924, kCyanRgb);
  // The 5 x 5 font: letters at (132, 850), digits, blank and . : + - % at (132, 840).
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The letters stand 5 pixels apart without a gap, so Canvas::text() with its step of 6 cannot be
  // used. All 26 take 130 pixels and just fit the column.
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const auto rows = glyphRows(letters[i]);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 5; ++col)
        if (rows[static_cast<std::size_t>(r)] & (0x10 >> col)) c.set(132 + static_cast<int>(i) * 5 + col, 850 + r, 0x00FF00);
  }
  // The order of this string fixes the cells: a character is at 132 plus 5 times its index, so the
  // plus sign, index 13, starts at 197. Inserting a character would shift those after it.
  const std::string rest = "0123456789 .:+-%";
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto rows = glyphRows(rest[i]);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 5; ++col)
        if (rows[static_cast<std::size_t>(r)] & (0x10 >> col)) c.set(132 + static_cast<int>(i) * 5 + col, 840 + r, 0x00FF00);
  }
  // The 32 x 32 symbol at (132, 792): a target box with a centre dot.
  c.frame(136, 796, 160, 820, 0x00FF00);
  c.frame(137, 797, 159, 819, 0x00FF00);
  c.fill(147, 807, 149, 809, 0x00FF00);
  // The cursors at (164, 862) (arrow) and (132, 862) (pointing hand), 32 x 32 each.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x <= y / 2 + y / 4 && x < 14; ++x) c.set(164 + 16 + x, 862 + 16 + y - 4, x == 0 || x == y / 2 + y / 4 ? 0x000000 : 0xFFFFFF);
  c.fill(132 + 14, 862 + 10, 132 + 18, 862 + 22, 0xFFFFFF);
  c.fill(132 + 12, 862 + 20, 132 + 24, 862 + 28, 0xFFFFFF);
  // The outlines come after both white shapes, since the second shape would otherwise cover part
  // of the first one's border.
  c.frame(132 + 14, 862 + 10, 132 + 18, 862 + 22, 0x000000);
  c.frame(132 + 12, 862 + 20, 132 + 24, 862 + 28, 0x000000);
  // The page backgrounds, 132 x 132 each: black glass, a dim frame, the bezel ticks, and
  // each page's fixed marks.
  const std::uint32_t dim = 0x00602A, green = 0x00FF00;
  // Clears one page cell and gives it the frame and ticks. The ticks start at 22 and step by 20,
  // which puts them beside the bezel buttons of drawMfdBezel(); the bottom edge gets none.
  auto page = [&](int x, int y) {
    c.fill(x, y, x + 132, y + 132, 0x000000);
    c.frame(x, y, x + 132, y + 132, dim);
    for (int k = 0; k < 5; ++k) {
      c.fill(x + 22 + k * 20, y + 1, x + 26 + k * 20, y + 2, dim);
      c.fill(x + 1, y + 22 + k * 20, x + 2, y + 26 + k * 20, dim);
      c.fill(x + 130, y + 22 + k * 20, x + 131, y + 26 + k * 20, dim);
    }
  };
  const int pages[][2] = {{0, 0}, {0, 132}, {0, 264}, {0, 396}, {0, 528}, {0, 660}, {0, 792}, {132, 0},
                          {132, 132}, {132, 264}, {132, 396}, {132, 528}, {132, 660}};
  // Blanks the pages before their own marks are drawn below; in the other order the black fill
  // would wipe the marks out. The cells do not reach the font and symbols drawn earlier.
  for (const auto& p : pages) page(p[0], p[1]);
  // Stores: the aircraft outline between the stations.
  c.line(66, 132 + 30, 66, 132 + 80, dim);
  c.line(36, 132 + 58, 96, 132 + 58, dim);
  c.line(52, 132 + 76, 80, 132 + 76, dim);
  // Radar: the B-scope's range ticks and the azimuth marks.
  for (int k = 1; k < 4; ++k)
    for (int x = 12; x < 120; x += 4) c.set(x, 264 + 10 + k * 28, dim);
  for (int k = 1; k < 4; ++k)
    for (int y = 264 + 12; y < 264 + 120; y += 4) c.set(12 + k * 27, y, dim);
  // Tactical and threat pages: range rings around the own aircraft.
  c.ring(66, 396 + 66, 30, 1, dim);
  c.ring(66, 396 + 66, 58, 1, dim);
  c.ring(132 + 66, 66, 30, 1, dim);
  c.ring(132 + 66, 66, 58, 1, dim);
  // FLIR and TV: a centre reticle.
  for (const int y : {660, 792}) {
    c.frame(66 - 12, y + 66 - 12, 66 + 12, y + 66 + 12, dim);
  }
  // Ground map and radar map: heading-up range arcs around the own aircraft.
  // Only the arcs inside the page: the sheet's font and symbols lie below it.
  for (const int r : {47, 94})
    for (int k = 0; k < 720; ++k) {
      // Half-degree steps around the full circle, centred on the own aircraft at (66, 109) within
      // the page.
      const double a = 3.14159265 * k / 360.0;
      const int px = 132 + 66 + static_cast<int>(std::lround(std::cos(a) * r));
      const int py = 660 + 109 - static_cast<int>(std::lround(std::sin(a) * r));
      // Canvas::set() clips at the sheet's edge and not at the page's, so the page limits are
      // tested here. The small circle would otherwise reach row 816, among the symbols.
      if (px > 132 && px < 263 && py > 660 && py < 791) c.set(px, py, dim);
    }
  c.frame(132 + 15, 528 + 15, 132 + 117, 528 + 110, dim);
  // The radar range labels, 8 x 5 each at (132 + 8k, 845): 5, 10, 20, 40, 80, 160.
  const char* ranges[] = {"5", "10", "20", "40", "80", "16"};
  for (int k = 0; k < 6; ++k) {
    const std::string r = ranges[k];
    // A cell is 8 pixels wide and a digit takes 4 of them, so two digits fit; this is why the last
    // label is stored as 16 and the fifth glyph column is left out.
    for (std::size_t i = 0; i < r.size() && i < 2; ++i) {
      const auto rows = glyphRows(r[i]);
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col)
          if (rows[static_cast<std::size_t>(row)] & (0x10 >> col)) c.set(132 + 8 * k + static_cast<int>(i) * 4 + col, 845 + row, green);
    }
  }
  // The list arrows, 8 x 4 each: up at (164, 792), down at (164, 796).
  for (int row = 0; row < 4; ++row) {
    // The up arrow grows from 2 pixels wide to 8 over its four rows, and the down arrow shrinks
    // from 8 to 2.
    c.fill(164 + 3 - row, 792 + row, 164 + 5 + row, 792 + row + 1, green);
    c.fill(164 + row, 796 + row, 164 + 8 - row, 796 + row + 1, green);
  }
  return c.image();
}

BmpImage radarMapPicture() {
  // The demo terrain seen by a ground-mapping radar: brighter with height and on slopes
  // facing the north-west, the sea dark.
  const RadarMapFrame f = demoRadarMapFrame();
  BmpImage image;
  image.width = 256;
  image.height = 256;
  image.bitsPerPixel = 8;
  image.paletteSize = 256;
  // A green ramp: the index goes into the green byte, and the top byte stays at FF.
  for (std::uint32_t i = 0; i < 256; ++i) image.palette[i] = 0xFF000000u | (i << 8);
  image.pixels.resize(256 * 256);
  // World y grows upwards, so the height is top minus bottom, and the rows below are subtracted
  // from the top edge. Adding 0.5 samples the middle of a cell.
  const double cellX = (f.right - f.left) / 256.0, cellY = (f.top - f.bottom) / 256.0;
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col) {
      // Map metres to world metres.
      const double x = f.left + (col + 0.5) * cellX - kRadarMapOffsetX;
      const double y = f.top - (row + 0.5) * cellY - kRadarMapOffsetY;
      const double h = demoterrain::heightAt(x, y, cellX);
      // Compares the point with its neighbour one cell to the north-west; a positive difference
      // means that the ground rises away from there.
      const double slope = h - demoterrain::heightAt(x - cellX, y + cellY, cellX);
      // Height 500 with a rise of 50 gives 60 + 60 + 40 = 160. The clamp below keeps high or steep
      // ground from wrapping around in the byte.
      int value = h <= 0.5 ? 8 : static_cast<int>(60.0 + h * 0.12 + slope * 0.8);
      image.pixels[static_cast<std::size_t>(row * 256 + col)] = static_cast<std::uint8_t>(std::clamp(value, 4, 250));
    }
  return image;
}

// Turns the terrain's grid limits into map coordinates by adding the offsets that
// radarMapPicture() subtracts again. Cutting off the fractions keeps the picture and the list
// file, which writes whole numbers, on the same frame.
RadarMapFrame demoRadarMapFrame() {
  const double x0 = demoterrain::worldXFromGrid(demoterrain::kWorldGridX0);
  const double x1 = demoterrain::worldXFromGrid(demoterrain::kWorldGridX1);
  const double yTop = demoterrain::worldYFromGrid(demoterrain::kWorldGridY0);
  const double yBottom = demoterrain::worldYFromGrid(demoterrain::kWorldGridY1);
  return {std::trunc(x0 + kRadarMapOffsetX), std::trunc(yTop + kRadarMapOffsetY), std::trunc(x1 + kRadarMapOffsetX),
          std::trunc(yBottom + kRadarMapOffsetY)};
}

// Thirty cells of 10 x 10 pixels, digits first and then letters, so A is cell 10 and starts at
// 100. The glyph sits 2 pixels in from the cell's top left corner.
BmpImage rwrSymbols() {
  Canvas c(300, 10, kCyanRgb);
  const std::string names = "0123456789ABCDEFGHIJKLMNOPQRST";
  for (std::size_t i = 0; i < names.size(); ++i) c.text(static_cast<int>(i) * 10 + 2, 2, std::string(1, names[i]), 0x00FF00);
  return c.image();
}

// Builds the file in memory byte by byte, so the order of the calls is the file's layout.
std::vector<std::uint8_t> cursorFile(bool pointing) {
  // ICONDIR, one ICONDIRENTRY, then a BITMAPINFOHEADER of height 64, 32-bit colour rows
  // bottom up, and the 1-bit AND mask.
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // The low half goes first, giving little-endian order as the format needs.
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // The header, 4096 bytes of colour and 128 bytes of mask, 4264 in total. It must match what is
  // pushed below, since the directory entry announces it.
  constexpr std::uint32_t kImageBytes = 40 + 32 * 32 * 4 + 32 * 4;
  u16(0);
  // Type 2 marks a cursor. It also makes the two fields after the reserved byte the hot spot,
  // where an icon has its planes and bit depth.
  u16(2);
  u16(1);
  out.push_back(32);
  out.push_back(32);
  out.push_back(0);
  out.push_back(0);
  u16(pointing ? 14 : 0);  // hot spot
  u16(pointing ? 10 : 0);
  u32(kImageBytes);
  // The image starts right after the 6-byte header and the single 16-byte entry.
  u32(6 + 16);
  u32(40);
  u32(32);
  // Twice the 32 visible rows, because the format counts the colour rows and the mask rows
  // together.
  u32(64);
  u16(1);
  u16(32);
  // The remaining six header fields, from the compression on, may be zero; they complete the 40
  // bytes.
  for (int i = 0; i < 6; ++i) u32(0);
  std::array<std::uint32_t, 32 * 32> argb{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool on = false;
      if (pointing) on = (x >= 12 && x < 18 && y >= 8 && y < 22) || (x >= 10 && x < 24 && y >= 20 && y < 30);
      else on = x <= y / 2 + y / 4 && y < 20;
      argb[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)] = on ? 0xFFFFFFFFu : 0;
    }
  for (int y = 31; y >= 0; --y)
    for (int x = 0; x < 32; ++x) u32(argb[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)]);
  for (int y = 31; y >= 0; --y) {
    // A set mask bit leaves the screen visible, so it is set where the colour is 0. The leftmost
    // pixel is the highest bit and its byte goes out first, which is why u32(), with its low byte
    // first, is not used here.
    std::uint32_t mask = 0;
    for (int x = 0; x < 32; ++x)
      if (!argb[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)]) mask |= 0x80000000u >> x;
    out.push_back(static_cast<std::uint8_t>(mask >> 24));
    out.push_back(static_cast<std::uint8_t>(mask >> 16));
    out.push_back(static_cast<std::uint8_t>(mask >> 8));
    out.push_back(static_cast<std::uint8_t>(mask));
  }
  return out;
}

namespace {

// The bezel's layout: the four frame pieces around the picture and the four corner pieces
// laid over the picture's corners.
struct FsRect {
  // Right and bottom are exclusive, as Canvas::fill() expects.
  int left, top, right, bottom;
};
constexpr FsRect kFsPicture{120, 44, 518, 436};
// Top, bottom, left and right. Together with the picture they cover the 640 x 480 area without
// overlap, so moving an edge of the picture means changing its neighbours too.
constexpr FsRect kFsFrames[4] = {{0, 0, 640, 44}, {0, 436, 640, 480}, {0, 44, 120, 436}, {518, 44, 640, 436}};
constexpr FsRect kFsCorners[4] = {{120, 44, 136, 60}, {502, 44, 518, 60}, {120, 420, 136, 436}, {502, 420, 518, 436}};

}  // namespace

BmpImage fullScreenMfdPicture() {
  constexpr std::uint32_t kBezel = 0x303438, kButton = 0x585C60, kWhite = 0xFFFFFF;
  Canvas c(640, 480, kBezel);
  c.fill(kFsPicture.left, kFsPicture.top, kFsPicture.right, kFsPicture.bottom, 0x000000);
  for (int k = 0; k < 5; ++k) {
    c.fill(193 + 57 * k, 12, 193 + 57 * k + 27, 39, kButton);
    c.fill(192 + 57 * k, 441, 192 + 57 * k + 27, 470, kButton);
    c.fill(88, 108 + 57 * k, 116, 108 + 57 * k + 27, kButton);
    c.fill(522, 109 + 57 * k, 550, 109 + 57 * k + 27, kButton);
  }
  // The corner pieces: bezel outside a quarter circle, white (transparent) inside it.
  for (const FsRect& r : kFsCorners) {
    // The circle's centre is the corner of the piece that points into the picture, found by
    // checking which picture edges the piece touches. For the top left piece it is (136, 60), so
    // its outermost pixel, 16 away both ways, stays bezel.
    const int cx = r.left == kFsPicture.left ? r.right : r.left, cy = r.top == kFsPicture.top ? r.bottom : r.top;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const int dx = x - cx, dy = y - cy;
        c.set(x, y, dx * dx + dy * dy <= 16 * 16 ? kWhite : kBezel);
      }
  }
  c.frame(kFsPicture.left - 2, kFsPicture.top - 2, kFsPicture.right + 2, kFsPicture.bottom + 2, 0x101010);
  return c.image();
}

// Writes the rectangles that fullScreenMfdPicture() paints. The CORNER sections hold the four
// frame strips, and the RENDERCORNER sections the small pieces over the picture's corners.
std::string fullScreenMfdLayout() {
  std::string out;
  auto section = [&](const std::string& name, const FsRect& r) {
    out += "[" + name + "]\nleft=" + std::to_string(r.left) + "\ntop=" + std::to_string(r.top) +
           "\nright=" + std::to_string(r.right) + "\nbottom=" + std::to_string(r.bottom) + "\n";
  };
  char name[24];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "CORNER%03d", i);
    section(name, kFsFrames[i]);
  }
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "RENDERCORNER%03d", i);
    section(name, kFsCorners[i]);
  }
  section("RENDER_RECT", kFsPicture);
  return out;
}

namespace {

bool writeText(const std::filesystem::path& path, const std::string& text) {
  return kov::platform::writeFileBytes(path, text);
}
bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return kov::platform::writeFileBytes(path, bytes);
}
bool writePicture(const std::filesystem::path& path, const BmpImage& image) {
  return kov::platform::writeBmp(path.string(), image);
}

}  // namespace

// Writes the whole set under one folder and returns false at the first failure, leaving the files
// written so far in place. The folders are created before the files that go into them; one that
// already exists is not an error.
bool writeCockpitFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path root(folder);
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return false;
  const auto& cockpits = demoCockpits();
  if (!writeText(root / "Cockpits.ibx", cockpitListFile(demoCockpitOfType(), cockpits))) return false;
  if (!writePicture(root / "mfds.bmp", mfdSheet()) || !writePicture(root / "RwrSymb.bmp", rwrSymbols()) ||
      !writePicture(root / "isr.bmp", radarMapPicture()))
    return false;
  if (!writeBytes(root / "Normal.cur", cursorFile(false)) || !writeBytes(root / "point.cur", cursorFile(true))) return false;
  fs::create_directories(root / "FsMfd", ec);
  if (ec || !writeText(root / "FsMfd" / "Data.ibx", fullScreenMfdLayout()) ||
      !writePicture(root / "FsMfd" / "FsMfd.bmp", fullScreenMfdPicture()))
    return false;
  fs::create_directories(root / "Emf", ec);
  if (ec || !writeBytes(root / "Emf" / "map.emf", emfwriters::demoTacticalMap())) return false;
  for (const CockpitLayout& l : cockpits) {
    const fs::path dir = root / l.folder;
    fs::create_directories(dir, ec);
    if (ec) return false;
    // Each cockpit gets the full set of pictures, also for instruments that its description
    // switches off; the panel and the description are the two that depend on the layout.
    if (!writeText(dir / "cockpit.ibx", cockpitDescriptionFile(l)) || !writePicture(dir / "panel.bmp", panelPicture(l)) ||
        !writePicture(dir / "hud.bmp", hudPicture()) || !writePicture(dir / "lights.bmp", lightSheet()) ||
        !writePicture(dir / "vario.bmp", tapePicture(true)) || !writePicture(dir / "aoa.bmp", tapePicture(false)) ||
        !writePicture(dir / "lens.bmp", lensPicture()))
      return false;
  }
  return true;
}

}  // namespace cockpitwriters
