#include "armwriters/arm_writers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "menuwriters/menu_writers.h"
#include "platform/file_io.h"
#include "platform/ini.h"

namespace pf = kov::platform;

namespace armwriters {

namespace {

constexpr pf::Rgb kGreen{0, 255, 0}, kDark{0, 60, 0}, kBlack{0, 0, 0}, kGrey{90, 100, 90};

// Nine pylons spread across the wings of a plan view 453 pixels wide, the centre line (5)
// under the fuselage.
std::vector<StationPlace> wingStations(int count) {
  static constexpr int kX[] = {20, 70, 120, 170, 201, 232, 282, 332, 382};
  std::vector<StationPlace> out;
  for (int i = 0; i < 9; ++i) {
    // With fewer pylons the outer ones go first, keeping the sides even.
    if (count < 9 && (i < (9 - count) / 2 || i >= 9 - (9 - count) / 2)) continue;
    out.push_back({i + 1, kX[i], 150 + (i == 4 ? 60 : 20 * (i < 4 ? 4 - i : i - 4) / 2)});
  }
  return out;
}

pf::BmpImage planView(const std::string& name) {
  return menuwriters::drawPicture(453, 357, [&](pf::Surface& s, pf::DeviceContext& dc) {
    s.fill(nullptr, 0);
    // The fuselage and the wings seen from above.
    dc.fillRect(pf::Rect{214, 30, 240, 330}, kGrey);
    dc.fillRect(pf::Rect{10, 140, 443, 175}, kGrey);
    dc.fillRect(pf::Rect{160, 290, 294, 310}, kGrey);
    menuwriters::drawLabel(dc, name, pf::Rect{0, 4, 453, 24}, 14, kGreen);
  });
}

// The weapon list's frame: the scroll bar's track at (2, 2) - (17, 261) and the list's six
// rows at (30, 4) - (102, 256), each cut out of this picture by the screen.
pf::BmpImage weaponsFrame() {
  return menuwriters::drawPicture(106, 264, [](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), pf::Rgb{4, 16, 8});
    dc.fillRect(pf::Rect{2, 2, 17, 261}, pf::Rgb{8, 30, 14});
    dc.fillRect(pf::Rect{30, 4, 102, 256}, kBlack);
    dc.selectBrush(pf::Brush::none());
    dc.selectPen(pf::Pen::solid(kDark));
    dc.rectangle(0, 0, 106, 264);
    dc.rectangle(28, 2, 104, 258);
  });
}

pf::BmpImage plain(int width, int height, pf::Rgb fill, const std::string& label = {}) {
  return menuwriters::drawPicture(width, height, [&](pf::Surface&, pf::DeviceContext& dc) {
    dc.fillRect(pf::Rect{0, 0, width, height}, fill);
    if (!label.empty()) menuwriters::drawLabel(dc, label, pf::Rect{0, 0, width, height}, 10, kGreen);
  });
}

// The mission creator's background: the names of its choice boxes above and beside them, in
// the window's coordinates; a networked session's adds the revival boxes, a lone player's the
// description.
pf::BmpImage creatorBackground(bool networked) {
  return menuwriters::drawPicture(453, 357, [&](pf::Surface& s, pf::DeviceContext& dc) {
    s.fill(nullptr, 0);
    constexpr pf::Rgb kLabel{0, 150, 0};
    const auto label = [&](const char* text, int x, int y, int width) {
      menuwriters::drawLabel(dc, text, pf::Rect{x, y, x + width, y + 13}, 10, kLabel);
    };
    label("Name", 70, 14, 52);
    // The flights: flights 1 and 2 are one side, 3 and 4 the other.
    for (const int x : {6, 232}) {
      label(x == 6 ? "Side 1" : "Side 2", x, 58, 50);
      label("Count", x + 51, 78, 50);
      label("Aircraft", x + 93, 78, 60);
      label("Role", x + 152, 78, 60);
    }
    label("Flight 1", 6, 98, 52);
    label("Flight 2", 6, 128, 52);
    label("Flight 3", 232, 98, 52);
    label("Flight 4", 232, 128, 52);
    label("Airfield", 6, 207, 71);
    label("Time", 91, 207, 52);
    label("Start", 158, 207, 52);
    label("Target", 232, 207, 101);
    label("SAM", 346, 207, 40);
    label("AAA", 399, 207, 40);
    label("Weapons", 6, 296, 92);
    label("Victory", 118, 296, 92);
    if (networked) {
      label("Revivals", 232, 296, 61);
      label("Delay", 306, 296, 61);
      label("Stores", 379, 296, 61);
    } else {
      label("Notes", 227, 269, 54);
    }
  });
}

}  // namespace

std::string hardPointText(const HardPointLayoutText& layout) {
  char line[96];
  std::snprintf(line, sizeof line, "%g\r\n%g\r\n%zu\r\n", static_cast<double>(layout.baseWeight),
                static_cast<double>(layout.weightLimit), layout.stations.size());
  std::string text = line;
  for (const StationPlace& s : layout.stations) {
    std::snprintf(line, sizeof line, "%d %d %d\r\n", s.number, s.x, s.y);
    text += line;
  }
  return text;
}

std::vector<ArmableAircraft> armableAircraft(const std::string& aircraftIni) {
  // Empty weights and the most the aircraft may weigh with stores, in pounds, for an
  // aircraft the database lacks.
  std::vector<ArmableAircraft> list = {
      {"F-16", "F-16", {18900.0f, 42300.0f, wingStations(9)}},    {"F-15", "F-15", {28000.0f, 68000.0f, wingStations(9)}},
      {"F4e", "F-4", {30300.0f, 61800.0f, wingStations(9)}},      {"Kestrel", "KESTREL", {13500.0f, 31000.0f, wingStations(7)}},
      {"Lynx2", "LYNX", {14900.0f, 37500.0f, wingStations(7)}},   {"Mig23", "MIG23", {22500.0f, 39250.0f, wingStations(7)}},
      {"Mig29", "MIG29", {24250.0f, 40800.0f, wingStations(7)}},  {"Mirage", "MIRAGE", {16500.0f, 37500.0f, wingStations(9)}},
      {"Phantom", "F-4", {30000.0f, 61000.0f, wingStations(9)}}};
  const auto pounds = [&](const char* section, const char* key) {
    const std::string text = pf::profileString(section, key, "", aircraftIni);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(value) && value >= 0.0f ? value : -1.0f;
  };
  for (ArmableAircraft& a : list) {
    const float empty = pounds(a.databaseSection, "EmptyWeight"), limit = pounds(a.databaseSection, "MaxWeight");
    if (empty >= 0.0f) a.layout.baseWeight = empty;
    if (limit >= 0.0f) a.layout.weightLimit = limit;
  }
  return list;
}

bool writeArmFiles(const std::filesystem::path& root, const std::string& aircraftIni) {
  const std::filesystem::path jets = root / "Bmp" / "Arm" / "Jets";
  for (const ArmableAircraft& a : armableAircraft(aircraftIni)) {
    if (!pf::writeFileBytes(jets / (std::string(a.file) + ".trx"), hardPointText(a.layout), pf::MakeFolders::Yes)) return false;
    if (!menuwriters::putPicture(jets / (std::string(a.file) + ".bmp"), planView(a.file))) return false;
  }
  // The weapon pictures are named after the folders of the weapons' graphic files.
  const std::filesystem::path weapons = root / "Bmp" / "Arm" / "Weapons";
  for (const char* name : {"Gun", "Missile", "Aim9", "Aim120", "Mk82", "Mk84", "Rockets", "Tank", "Ecm"})
    if (!menuwriters::putPicture(weapons / (std::string(name) + ".BMP"), plain(49, 30, kDark, name))) return false;
  const std::filesystem::path arm = root / "Bmp" / "Arm";
  const std::pair<const char*, pf::BmpImage> armPictures[] = {
      {"hiBox.bmp", plain(53, 34, kGreen)},       {"Item.bmp", plain(51, 32, kDark)},
      {"hiItem.bmp", plain(51, 32, pf::Rgb{0, 120, 0})}, {"WeaponsLB.bmp", weaponsFrame()},
      {"Slider.bmp", menuwriters::kitButton(15, 20, 1, "")}};
  for (const auto& [file, image] : armPictures)
    if (!menuwriters::putPicture(arm / file, image)) return false;
  if (!menuwriters::putButtonSet(arm, "DefBut", 60, 20, "Default") || !menuwriters::putButtonSet(arm, "SlUpB", 15, 15, "^") ||
      !menuwriters::putButtonSet(arm, "SlDownB", 15, 15, "v"))
    return false;
  const std::filesystem::path mc = root / "Bmp" / "MC";
  const std::pair<const char*, pf::BmpImage> mcPictures[] = {
      {"SPBack.bmp", creatorBackground(false)}, {"MPBack.bmp", creatorBackground(true)},
      {"listBack.bmp", plain(314, 13, kDark)},      {"listHi.bmp", plain(101, 13, pf::Rgb{0, 120, 0})},
      {"combBack.bmp", plain(101, 19, kDark)}};
  for (const auto& [file, image] : mcPictures)
    if (!menuwriters::putPicture(mc / file, image)) return false;
  return menuwriters::putButtonSet(mc, "but", 12, 19, "");
}

}  // namespace armwriters
