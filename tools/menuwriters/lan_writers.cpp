// The network game's pictures: the session list's frame, rows and slider under Bmp\Lan, and
// the session and side screens with the places their texts are drawn at.
#include <filesystem>

#include "menuwriters/menu_writers.h"

namespace menuwriters {

namespace {

namespace pf = kov::platform;

constexpr pf::Rgb kGreen{0, 255, 0};
constexpr pf::Rgb kDim{0, 110, 0};
constexpr pf::Rgb kGround{4, 12, 8};
constexpr int kScreenWidth = 453, kScreenHeight = 357;
// The list frame: five rows at (11, 19) and the scroll bar at (427, 22)-(438, 167).
constexpr int kFrameWidth = 453, kFrameHeight = 173, kRowWidth = 410, kRowHeight = 29;

// The dark line at the bottom separates stacked rows, and the one at x 242 divides a row into two
// columns. Both are drawn alike in the plain and the selected row.
pf::BmpImage row(bool selected) {
  return drawPicture(kRowWidth, kRowHeight, [&](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), selected ? pf::Rgb{10, 60, 22} : pf::Rgb{6, 22, 12});
    dc.fillRect({0, kRowHeight - 1, kRowWidth, kRowHeight}, kDim);
    dc.fillRect({242, 3, 243, kRowHeight - 3}, kDim);
  });
}

pf::BmpImage sessionScreen() {
  return drawPicture(kScreenWidth, kScreenHeight, [](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), kGround);
    // The empty brush keeps the ground colour inside the outlined box.
    dc.selectBrush(pf::Brush::none());
    dc.selectPen(pf::Pen::solid(kDim));
    dc.rectangle(20, 40, kScreenWidth - 20, 130);
    drawLabel(dc, "NETWORK SESSION", {0, 8, kScreenWidth, 34}, 18, kGreen);
    drawLabel(dc, "SESSIONS", {11, 160, 250, 182}, 12, kGreen);
    drawLabel(dc, "PLAYERS", {258, 160, 400, 182}, 12, kGreen);
  });
}

pf::BmpImage sideScreen() {
  return drawPicture(kScreenWidth, kScreenHeight, [](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), kGround);
    dc.selectBrush(pf::Brush::none());
    dc.selectPen(pf::Pen::solid(kDim));
    // The two side boxes are the same size, 160 x 135, and each name is centred over its box,
    // ending three pixels above it.
    dc.rectangle(54, 95, 214, 230);
    dc.rectangle(280, 95, 440, 230);
    drawLabel(dc, "CHOOSE YOUR SIDE", {0, 8, kScreenWidth, 34}, 18, kGreen);
    drawLabel(dc, "BLUE", {54, 70, 214, 92}, 14, {60, 140, 255});
    drawLabel(dc, "RED", {280, 70, 440, 92}, 14, {255, 70, 60});
  });
}

}  // namespace

bool writeLanFiles(const std::filesystem::path& root) {
  const std::filesystem::path lan = root / "Bmp" / "Lan", screens = root / "Bmp" / "Screens";
  const pf::BmpImage frame = drawPicture(kFrameWidth, kFrameHeight, [](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), {2, 8, 4});
    dc.selectBrush(pf::Brush::none());
    dc.selectPen(pf::Pen::solid(kDim));
    dc.rectangle(0, 0, kFrameWidth, kFrameHeight);
    // Outlines the rows one pixel outside them: five rows of 410 x 29 from (11, 19) end at (421,
    // 164), so the box runs from (10, 18) to (422, 165). The box below does the same for the
    // scroll bar.
    dc.rectangle(10, 18, 12 + kRowWidth, 20 + 5 * kRowHeight);
    dc.rectangle(426, 21, 439, 168);
  });
  // demoMenuStates names the screens "Session" and "Side" for its network states, so these two
  // file names have to change together with that table. The first failed write ends the chain.
  return putPicture(lan / "sessLB.bmp", frame) && putPicture(lan / "Item.bmp", row(false)) &&
         putPicture(lan / "HiItem.bmp", row(true)) && putPicture(lan / "sldCntrl.bmp", kitButton(11, 20, 1, "")) &&
         putPicture(screens / "Session.bmp", sessionScreen()) && putPicture(screens / "Side.bmp", sideScreen());
}

}  // namespace menuwriters
