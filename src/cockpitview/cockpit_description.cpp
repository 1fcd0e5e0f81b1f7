/*
 * Loads a cockpit's layout from ini-style text into plain fields, replacing missing or unusable
 * values with defaults. readCockpit first runs readCockpitList, which finds the cockpit's folder
 * in the common list and stores it in _ownFolder; the detailed settings and bitmapFileName then
 * depend on that folder. Values go through Reader, which checks ranges, and bitmap names also go
 * through safeFileName. Many horizontal positions run from 0 to 1919 and are split into a
 * 320-pixel strip number and, for some items, an offset within that strip.
 */
#include "cockpitview/cockpit_description.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace cockpitview {

namespace {

// The range for coordinates whose call gives no limits of its own.
constexpr int kCoordLimit = 8192;

// Holds just the resolved path of one file; each lookup passes that path on to the profile
// functions.
class Reader {
 public:
  explicit Reader(const std::string& file) : _file(kov::platform::resolvePath(file)) {}

  // An integer in [lo, hi]; anything else (or a missing key) is the default.
  int integer(const char* section, const char* key, int def, int lo = -kCoordLimit, int hi = kCoordLimit) const {
    const int v = kov::platform::profileInt(section, key, def, _file);
    // A value out of range is replaced, not clamped: a HUD Width of 5000, with a limit of 1024,
    // becomes the default 302. The default itself is not checked against the range.
    if (v < lo || v > hi) {
      kov::platform::traceMessage(std::string("Cockpit description: ") + section + " " + key + " out of range");
      return def;
    }
    return v;
  }
  std::string text(const char* section, const char* key, const char* def) const {
    return kov::platform::profileString(section, key, def, _file);
  }
  // A finite float; present tells whether the key was there and readable.
  float real(const char* section, const char* key, float def, bool* present = nullptr) const {
    const std::string s = kov::platform::profileString(section, key, "", _file);
    if (present) *present = false;
    if (s.empty()) return def;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // Text that does not start with a number leaves end at the beginning, while "inf", "nan" and
    // overflow fail the finite test. Trailing text is tolerated: "1.5x" reads as 1.5.
    if (end == s.c_str() || !std::isfinite(v)) return def;
    if (present) *present = true;
    return v;
  }
  std::string fileName(const char* section) const {
    const std::string name = text(section, "FileName", "NULL");
    // The trace covers a missing name. A name that safeFileName refuses also comes back as "NULL",
    // but without a message.
    if (name == "NULL") kov::platform::traceMessage(std::string("Cockpit description: no FileName in ") + section);
    return safeFileName(name);
  }

 private:
  std::string _file;
};

// The range 0 to 1919 gives strips 0 to 5, matching the six entries of stripTop; 960 falls in
// strip 3.
int stripOf(int x) { return x / 320; }

// onOff decides whether Blink is read; the other lights get 0.
void readLight(const Reader& r, const char* section, CockpitLightDesc& l, bool onOff) {
  l.active = r.integer(section, "Active", 0, 0, 1 << 30);
  l.left = r.integer(section, "Left", 1, 0, 4096);
  l.top = r.integer(section, "Top", 1, 0, 4096);
  l.right = r.integer(section, "Right", 1, 0, 4096);
  l.bottom = r.integer(section, "Bottom", 1, 0, 4096);
  l.offsetX = r.integer(section, "OffsetX", 1, 0, 1919);
  l.offsetY = r.integer(section, "OffsetY", 1, -kCoordLimit, kCoordLimit);
  l.blink = onOff ? r.integer(section, "Blink", 0, 0, 1 << 30) : 0;
  // With all four edges missing, the width is 1 - 1 = 0, so the test below switches the light off
  // whatever Active says.
  l.width = l.right - l.left;
  l.height = l.bottom - l.top;
  l.strip = stripOf(l.offsetX);
  // A light without an image cannot be drawn.
  if (l.width <= 0 || l.height <= 0) l.active = 0;
}

void readTape(const Reader& r, const char* section, TapeDesc& t) {
  t.active = r.integer(section, "Active", 0, 0, 1 << 30);
  t.x = r.integer(section, "OffsetX", 0, 0, 1919);
  t.y = r.integer(section, "OffsetY", 0);
  t.width = r.integer(section, "Width", 0, 0, 640);
  t.tapeHeight = r.integer(section, "PanelHeight", 0, 0, 4096);
  t.windowHeight = r.integer(section, "Height", 0, 0, 480);
  // An inactive tape skips the lookup, so it causes no message about a missing FileName.
  t.fileName = t.active ? r.fileName(section) : "NULL";
}

}  // namespace

// Returns the name unchanged or "NULL", never a repaired version. Subfolders are allowed, but the
// name must stay relative, because callers append it to the cockpit's folder.
std::string safeFileName(const std::string& name) {
  if (name.empty() || name == "NULL") return "NULL";
  // Refuses rooted paths and anything with a colon, such as a drive letter.
  if (name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos) return "NULL";
  // Every component must be a plain name.
  std::size_t start = 0;
  // The <= lets a trailing separator count: for a name of one letter and a backslash, start
  // reaches 2, the size, and the empty last part is refused. After the last part start is size +
  // 1, which ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return "NULL";
    start = end + 1;
  }
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, and
  // accented names would be refused as control characters.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return "NULL";
  return name;
}

// Fills in the folder, the debug switches and the map frame. The result is always true; an entry
// that is missing shows up as subdirectory "NULL". ownFolder may be null.
bool CockpitDescription::readCockpitList(const std::string& cockpitDir, int cockpitType, std::string* ownFolder) {
  const Reader r(cockpitDir + "Cockpits.ibx");
  char key[32];
  // The type is padded to three digits, so type 7 looks up Cockpit007.
  std::snprintf(key, sizeof key, "Cockpit%03d", cockpitType);
  subdirectory = safeFileName(r.text("COCKPITS", key, "NULL"));
  if (subdirectory == "NULL") kov::platform::traceMessage(std::string("Cockpit description: ") + key + " is NULL");
  debug = r.integer("COCKPITS", "Debug", 0, -(1 << 30), 1 << 30);
  frameRate = r.integer("COCKPITS", "AddFrMessage", 0, -(1 << 30), 1 << 30);
  // Map coordinates go far beyond kCoordLimit (the default top is 718080), so they need this wider
  // range.
  constexpr int kWorld = 1 << 30;
  mapLeft = r.integer("MAPFRAME", "left", 233600, -kWorld, kWorld);
  mapTop = r.integer("MAPFRAME", "top", 718080, -kWorld, kWorld);
  mapRight = r.integer("MAPFRAME", "right", 481281, -kWorld, kWorld);
  mapBottom = r.integer("MAPFRAME", "bottom", 257930, -kWorld, kWorld);
  // With no usable entry this becomes the folder NULL under cockpitDir, the same one
  // bitmapFileName falls back to.
  _ownFolder = cockpitDir + subdirectory + "\\";
  if (ownFolder) *ownFolder = _ownFolder;
  return true;
}

bool CockpitDescription::readCockpit(const std::string& cockpitDir, int cockpitType) {
  readCockpitList(cockpitDir, cockpitType, nullptr);
  // Must follow readCockpitList, which has just set _ownFolder.
  const Reader r(_ownFolder + "cockpit.ibx");

  panelFile = r.fileName("PANEL");
  panelHeight = r.integer("PANEL", "PanelHeight", 0, 0, kMaxPanelHeight);
  mainOffsetY = r.integer("PANEL", "MainOffsetY", 0, -kCoordLimit, kCoordLimit);
  azimuthAngle = r.integer("PANEL", "AzimutAngleDeg", 90, 1, 360);
  elevationAngle = r.integer("PANEL", "ElevationAngleDeg", 15, 1, 180);
  const int cut1 = r.integer("PANEL", "MaskOffsetY1", 0, 0, kMaxPanelHeight);
  const int cut2 = r.integer("PANEL", "MaskOffsetY2", 0, 0, kMaxPanelHeight);
  // The cuts mirror around the middle: strips 0 and 5 use the first, 1 and 4 the second, and the
  // two centre strips start at 0.
  stripTop = {cut1, cut2, 0, 0, cut2, cut1};
  nightRed = r.integer("PANEL", "NightRScale", 0, 0, 15);
  nightGreen = r.integer("PANEL", "NightGScale", 2, 0, 15);
  nightBlue = r.integer("PANEL", "NightBScale", 4, 0, 15);

  // At most 32 outline points are kept, whatever NUM says.
  int count = kov::platform::profileInt("PANELST", "NUM", 16, kov::platform::resolvePath(_ownFolder + "cockpit.ibx"));
  // NUM is read without Reader's range check so that it can be clamped: 40 keeps 32 points, where
  // a range check would have fallen back to 16.
  if (count < 0) count = 0;
  if (count > kMaxOutline) count = kMaxOutline;
  outlineCount = count;
  // Filling first gives the entries past count a defined value, the same one a missing OFFSET key
  // gets.
  outline.fill(panelHeight);
  for (int i = 0; i < count; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "OFFSET%02d", i);
    outline[static_cast<std::size_t>(i)] = r.integer("PANELST", key, panelHeight, 0, kMaxPanelHeight);
  }

  horizonActive = r.integer("HORIZON", "Active", 1, -(1 << 30), 1 << 30);
  horizonOnMfd = r.integer("HORIZON", "OnMfd", 0, -(1 << 30), 1 << 30);
  const int hx = r.integer("HORIZON", "ClockCenterX", 960, 0, 1919);
  // On an MFD the position stays whole and the strip is 0. Otherwise it is split: the default 960
  // gives strip 3 and x 0.
  horizonStrip = horizonOnMfd ? 0 : stripOf(hx);
  horizonX = horizonOnMfd ? hx : hx % 320;
  horizonY = r.integer("HORIZON", "ClockCenterY", 191);
  horizonRadius = r.integer("HORIZON", "Radius", 40, 0, 1024);
  // The flag tells a missing or unreadable Scale from a written 0, as both leave horizonScale at
  // 0.
  bool scale = false;
  horizonScale = r.real("HORIZON", "Scale", 0.0f, &scale);
  if (!scale) kov::platform::traceMessage("Cockpit description: no HORIZON Scale");
  // The lower limit of 0 makes the cast to unsigned harmless, and the upper one keeps the colour
  // within 24 bits.
  skyColour = static_cast<std::uint32_t>(r.integer("HORIZON", "SkyColor", 10513660, 0, 0xFFFFFF));
  groundColour = static_cast<std::uint32_t>(r.integer("HORIZON", "GndColor", 39860, 0, 0xFFFFFF));

  lensActive = r.integer("LENHORIZON", "Active", 0, -(1 << 30), 1 << 30);
  const int lx = r.integer("LENHORIZON", "CenterX", 0, 0, 1919);
  lensStrip = stripOf(lx);
  lensX = lx % 320;
  lensY = r.integer("LENHORIZON", "CenterY", 0);
  lensRadius = r.integer("LENHORIZON", "Radius", 0, 0, 1024);
  lensFactor = r.integer("LENHORIZON", "Factor", 0);
  // Looked up only for an active lens, so a cockpit without one causes no message.
  lensFile = lensActive ? r.fileName("LENHORIZON") : "NULL";

  rwrActive = r.integer("PANELRWR", "Active", 0, -(1 << 30), 1 << 30);
  rwrX = r.integer("PANELRWR", "CenterX", 0, 0, 1919);
  rwrY = r.integer("PANELRWR", "CenterY", 0);
  rwrRadius = r.integer("PANELRWR", "Radius", 0, 0, 1024);
  readTape(r, "PANELVARIO", vario);
  readTape(r, "PANELAOA", aoa);

  hudFile = r.fileName("HUD");
  hudWidth = r.integer("HUD", "Width", 302, 1, 1024);
  hudHeight = r.integer("HUD", "Height", 183, 1, 1024);
  hudMaskX = r.integer("HUD", "MaskOffsetX", 37, 0, 1024);
  hudMaskY = r.integer("HUD", "MaskOffsetY", 17, 0, 1024);
  hudMaskY2 = r.integer("HUD", "MaskOffsetY2", 141, 0, 1024);
  hudCentreY = r.integer("HUD", "CenterY", 130, -2048, 2048);
  gunRetY = r.integer("HUD", "GunRetPositionY", 150, -2048, 2048);
  boreY = r.integer("HUD", "BorePositionY", 150, -2048, 2048);
  // The file holds a positive offset and the field its negative: 150 is stored as -150.
  vertScaleOffY = -r.integer("HUD", "VertSclOffY", 150, -2048, 2048);
  textOffX = r.integer("HUD", "TxtOffX", 30, -2048, 2048);
  textOffY = r.integer("HUD", "TxtOffY", 80, -2048, 2048);
  // Borders are distances from a centre, so left and top are negated. The defaults span -98 to 98
  // across and -70 to 70 down.
  hudLeft = -r.integer("HUD", "LeftBorder", 98, 0, 640);
  hudTop = -r.integer("HUD", "TopBorder", 70, 0, 480);
  hudRight = r.integer("HUD", "RightBorder", 98, 0, 640);
  hudBottom = r.integer("HUD", "BottomBorder", 70, 0, 480);
  hudDash = r.integer("HUD", "Dash", 0, -(1 << 30), 1 << 30);
  hudShowHorizon = r.integer("HUD", "ShowHorizon", 1, -(1 << 30), 1 << 30);
  hudShowScales = r.integer("HUD", "ShowLRScales", 1, -(1 << 30), 1 << 30);

  // The order left, right, middle is shared by mfdPresent, mfdX and mfdY; change all three
  // together.
  mfdPresent = {r.integer("MFD", "LeftActive", 1, -(1 << 30), 1 << 30), r.integer("MFD", "RightActive", 1, -(1 << 30), 1 << 30),
                r.integer("MFD", "MiddleActive", 1, -(1 << 30), 1 << 30)};
  mfdX = {r.integer("MFD", "LeftOffsetX", 723, 0, 1919), r.integer("MFD", "RightOffsetX", 1065, 0, 1919),
          r.integer("MFD", "MiddleOffsetX", 723, 0, 1919)};
  mfdY = {r.integer("MFD", "LeftOffsetY", 65), r.integer("MFD", "RightOffsetY", 63), r.integer("MFD", "MiddleOffsetY", 65)};
  menuFlirOn = r.integer("MFD", "MenuFlirOn", 1, -(1 << 30), 1 << 30);

  // The index is the section number, so lights[3] comes from LIGHT003.
  for (std::size_t i = 0; i < lights.size(); ++i) {
    char section[24];
    std::snprintf(section, sizeof section, "LIGHT%03d", static_cast<int>(i));
    readLight(r, section, lights[i], true);
  }
  for (std::size_t i = 0; i < threeState.size(); ++i) {
    char section[24];
    std::snprintf(section, sizeof section, "SLIGHT%03d", static_cast<int>(i));
    readLight(r, section, threeState[i], false);
  }
  readLight(r, "LIGHT009", animated, false);
  // The lower limits of 1 here and on AnimFrames rule out a zero time or frame count.
  animated.animTime = r.integer("LIGHT009", "AnimTime", 2000, 1, 600000);
  animated.animFrames = r.integer("LIGHT009", "AnimFrames", 2, 1, 64);
  lightsFile = r.fileName("LIGHTSON");
  lightsWidth = r.integer("LIGHTSON", "Width", 141, 1, 4096);
  lightsHeight = r.integer("LIGHTSON", "Height", 55, 1, 4096);
  lightsNightRed = r.integer("LIGHTSON", "NightRScale", 0, 0, 15);
  lightsNightGreen = r.integer("LIGHTSON", "NightGScale", 2, 0, 15);
  lightsNightBlue = r.integer("LIGHTSON", "NightBScale", 4, 0, 15);

  for (std::size_t i = 0; i < gauges.size(); ++i) {
    // kGaugeSections runs parallel to gauges: entry i names the section of gauge i, so both must
    // keep the same order and length.
    const char* section = kGaugeSections[i];
    ClockGaugeDesc& g = gauges[i];
    g.active = r.integer(section, "Active", 0, -(1 << 30), 1 << 30);
    if (!g.active) continue;  // an inactive section leaves the rest as it was
    const int x = r.integer(section, "OffsetX", 1, 0, 1919);
    // An OffsetX of 700 gives strip 2 and, within it, centreX 60.
    g.strip = stripOf(x);
    g.centreX = x % 320;
    g.centreY = r.integer(section, "OffsetY", 1);
    g.radius = r.integer(section, "Radius", 1, 0, 1024);
    g.angleOffset = r.real(section, "AngleOffset", 0.0f);
    // FullClock is the reading at which the needle has made one full turn. A missing key reads as
    // 0 and so switches the gauge off below.
    const float full = r.real(section, "FullClock", 0.0f);
    // A full turn of no value would turn the needle infinitely far: such a gauge is off.
    if (full == 0.0f || !std::isfinite(6.283185f / full)) {
      g.active = 0;
      g.radiansPerUnit = 0.0f;
    } else {
      // With a FullClock of 100 this is about 0.0628 radians per unit, so a reading of 50 turns
      // the needle half way round.
      g.radiansPerUnit = 6.283185f / full;
    }
    g.needleColour = static_cast<std::uint32_t>(r.integer(section, "NeedleColor", 1, 0, 0xFFFFFF));
    g.needleWidth = r.integer(section, "NeedleWidth", 1, 0, 16);
  }

  fuelActive = r.integer("FUELDIGITAL", "Active", 0, -(1 << 30), 1 << 30);
  fuelX = r.integer("FUELDIGITAL", "OffsetX", 1, 0, 1919);
  fuelY = r.integer("FUELDIGITAL", "OffsetY", 1);
  // Packs red into the low byte, green into the next and blue into the third. The 0 to 255 limits
  // keep one channel from spilling into another.
  fuelColour = static_cast<std::uint32_t>(r.integer("FUELDIGITAL", "ColorR", 255, 0, 255)) |
               static_cast<std::uint32_t>(r.integer("FUELDIGITAL", "ColorG", 255, 0, 255)) << 8 |
               static_cast<std::uint32_t>(r.integer("FUELDIGITAL", "ColorB", 255, 0, 255)) << 16;
  text1X = r.integer("TEXTMESSAGE", "OffsetX1", 1072, 0, 1919);
  text1Y = r.integer("TEXTMESSAGE", "OffsetY1", 21);
  text2X = r.integer("TEXTMESSAGE", "OffsetX2", 1072, 0, 1919);
  text2Y = r.integer("TEXTMESSAGE", "OffsetY2", 36);
  textLength = r.integer("TEXTMESSAGE", "LengthChar", 20, 0, 120);
  chaffX = r.integer("CHAFF", "OffX", 36, 0, 1919);
  chaffY = r.integer("CHAFF", "OffY", 36);
  flareX = r.integer("FLARE", "OffX", 36, 0, 1919);
  flareY = r.integer("FLARE", "OffY", 36);
  // True whatever was found, since each missing key has already been given its default.
  return true;
}

// Expects readCockpit or readCockpitList to have run; before that it uses the NULL folder. The
// file is read anew at each call, and a section without a usable name gives a path ending in
// "NULL".
std::string CockpitDescription::bitmapFileName(const std::string& cockpitDir, const std::string& section) const {
  const Reader r(_ownFolder.empty() ? cockpitDir + "NULL\\cockpit.ibx" : _ownFolder + "cockpit.ibx");
  return (_ownFolder.empty() ? cockpitDir + "NULL\\" : _ownFolder) + r.fileName(section.c_str());
}

}  // namespace cockpitview
