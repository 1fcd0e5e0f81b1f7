// Writers of the cockpit folder: the cockpit list, each cockpit's description file, its
// panel, head-up display frame, light sheet and tapes, the shared display symbol sheet
// (with the 5 x 5 font and the cursor pictures), the threat symbol sheet and the two
// cursor files, the full-screen display's bezel and the tactical page's map. The pictures
// are drawn here by code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bmp.h"

namespace cockpitwriters {

// A 24-bit picture to draw on.
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t rgb);
  void fill(int left, int top, int right, int bottom, std::uint32_t rgb);
  void set(int x, int y, std::uint32_t rgb);
  std::uint32_t get(int x, int y) const;
  void frame(int left, int top, int right, int bottom, std::uint32_t rgb);
  void disc(int cx, int cy, int r, std::uint32_t rgb);
  void ring(int cx, int cy, int r, int thickness, std::uint32_t rgb);
  void line(int x0, int y0, int x1, int y1, std::uint32_t rgb);
  // Text in the 5 x 5 cockpit font (upper case, digits, . : + - %), 6 pixels a character.
  void text(int x, int y, const std::string& s, std::uint32_t rgb, int scale = 1);
  const kov::platform::BmpImage& image() const { return _image; }
  int width() const { return _image.width; }
  int height() const { return _image.height; }

 private:
  kov::platform::BmpImage _image;
};

// RGB of a COLORREF (0x00BBGGRR).
constexpr std::uint32_t fromColorRef(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline constexpr std::uint32_t kPanelKeyRgb = 0x00D2FF;  // COLORREF 0xFFD200
inline constexpr std::uint32_t kCyanRgb = 0x00FFFF;      // COLORREF 0xFFFF00

// The 5 rows of a glyph (bit 4 the left column); blank for a character the font lacks.
std::array<std::uint8_t, 5> glyphRows(char c);

// One cockpit of the demo world.
struct CockpitLayout {
  std::string folder;  // its subfolder name
  int mfds = 2;        // 1 to 3
  bool horizonOnMfd = false;
  bool lensHorizon = false;
  int engines = 2;
  bool panelRwr = false;
};
const std::vector<CockpitLayout>& demoCockpits();
// The cockpit list: the layout index of each type 0..8.
std::array<int, 9> demoCockpitOfType();

std::string cockpitListFile(const std::array<int, 9>& cockpitOfType, const std::vector<CockpitLayout>& cockpits);
std::string cockpitDescriptionFile(const CockpitLayout& layout);
kov::platform::BmpImage panelPicture(const CockpitLayout& layout);
kov::platform::BmpImage hudPicture();
kov::platform::BmpImage lightSheet();
kov::platform::BmpImage tapePicture(bool vario);
kov::platform::BmpImage lensPicture();
kov::platform::BmpImage mfdSheet();
kov::platform::BmpImage rwrSymbols();
// The radar map picture "isr.bmp": 8-bit, 256 x 256, the demo terrain's heights in shades
// of green, over the cockpit list's [MAPFRAME] (the demo world in map metres: world metres
// plus the offsets the radar map adds).
inline constexpr double kRadarMapOffsetX = 166828.0, kRadarMapOffsetY = 21164.0;
struct RadarMapFrame {
  double left, top, right, bottom;
};
RadarMapFrame demoRadarMapFrame();
kov::platform::BmpImage radarMapPicture();
// The full-screen display's bezel "FsMfd\FsMfd.bmp" (640 x 480, the picture's hole in the
// middle, rounded in its corners by white-keyed overlay pieces, 20 buttons in four strips)
// and its layout "FsMfd\Data.ibx".
kov::platform::BmpImage fullScreenMfdPicture();
std::string fullScreenMfdLayout();
// A cursor file of our ".cur" subset: one 32 x 32 image, 1 bit AND mask and 32-bit colour.
std::vector<std::uint8_t> cursorFile(bool pointing);

// Writes the whole cockpit folder; false on the first failure.
bool writeCockpitFolder(const std::string& folder);

}  // namespace cockpitwriters
