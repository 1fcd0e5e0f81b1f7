// The look of a cockpit as its description files tell it: "Cockpits.ibx" in the cockpit
// folder names the cockpit of each type and holds the renderer's switches; "cockpit.ibx" in
// the cockpit's own folder lays out its panel, head-up display, gauges, lights and
// displays. Every value read is checked: a number out of its range takes the key's default.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cockpitview {

struct CockpitLightDesc {
  int active = 0;
  int left = 1, top = 1, right = 1, bottom = 1;  // first image in the light sheet
  int offsetX = 1, offsetY = 1;                  // top-left corner on the panel
  int blink = 0;
  int width = 0, height = 0, strip = 0;          // derived
};

struct AnimatedLightDesc : CockpitLightDesc {
  int animTime = 2000;
  int animFrames = 2;
};

struct ClockGaugeDesc {
  int active = 0;
  int centreX = 1;  // within its strip
  int centreY = 1;
  int radius = 1;
  int strip = 0;
  float angleOffset = 0.0f;
  float radiansPerUnit = 0.0f;
  std::uint32_t needleColour = 1;
  int needleWidth = 1;
};

struct TapeDesc {
  int active = 0, x = 0, y = 0, width = 0, tapeHeight = 0, windowHeight = 0;
  std::string fileName = "NULL";
};

struct CockpitDescription {
  static constexpr int kMaxOutline = 32;
  static constexpr int kMaxPanelHeight = 2048;
  // Gauge sections in their order.
  static constexpr std::array<const char*, 10> kGaugeSections = {
      "ALTITUDELOCK", "SPEEDCLOCK", "FUELCLOCK",  "VARIOCLOCK",    "RPMCLOCK",
      "RPMCLOCKSECONDARY", "TEMPCLOCK", "TEMPCLOCKSECONDARY", "THROTTLECLOCK", "THROTTLECLOCKSECONDARY"};

  // Cockpits.ibx
  std::string subdirectory = "NULL";
  int debug = 0;
  int frameRate = 0;
  int mapLeft = 233600, mapTop = 718080, mapRight = 481281, mapBottom = 257930;

  // PANEL
  std::string panelFile = "NULL";
  int panelHeight = 0;
  std::array<int, 6> stripTop{};
  int mainOffsetY = 0;
  int azimuthAngle = 90;
  int elevationAngle = 15;
  int nightRed = 0, nightGreen = 2, nightBlue = 4;
  // PANELST
  std::array<int, kMaxOutline> outline{};
  int outlineCount = 0;
  // HORIZON
  int horizonActive = 0, horizonOnMfd = 0, horizonX = 0, horizonY = 0, horizonStrip = 0, horizonRadius = 0;
  float horizonScale = 0.0f;
  std::uint32_t skyColour = 10513660, groundColour = 39860;
  // LENHORIZON
  int lensActive = 0, lensX = 0, lensY = 0, lensRadius = 0, lensStrip = 0, lensFactor = 0;
  std::string lensFile = "NULL";
  // PANELRWR
  int rwrActive = 0, rwrX = 0, rwrY = 0, rwrRadius = 0;
  // PANELVARIO, PANELAOA
  TapeDesc vario, aoa;
  // HUD
  std::string hudFile = "NULL";
  int hudWidth = 302, hudHeight = 183, hudMaskX = 37, hudMaskY = 17, hudMaskY2 = 141, hudCentreY = 130;
  int gunRetY = 150, boreY = 150, vertScaleOffY = -150, textOffX = 30, textOffY = 80;
  int hudLeft = -98, hudTop = -70, hudRight = 98, hudBottom = 70;
  int hudDash = 0, hudShowHorizon = 1, hudShowScales = 1;
  // MFD
  std::array<int, 3> mfdPresent{};
  std::array<int, 3> mfdX{};
  std::array<int, 3> mfdY{};
  int menuFlirOn = 0;
  // Lights
  std::array<CockpitLightDesc, 9> lights{};
  std::array<CockpitLightDesc, 4> threeState{};
  AnimatedLightDesc animated;
  std::string lightsFile = "NULL";
  int lightsWidth = 141, lightsHeight = 55;
  int lightsNightRed = 0, lightsNightGreen = 2, lightsNightBlue = 4;
  // Gauges in kGaugeSections order.
  std::array<ClockGaugeDesc, 10> gauges{};
  // FUELDIGITAL
  int fuelActive = 0, fuelX = 1, fuelY = 1;
  std::uint32_t fuelColour = 0xFFFFFF;
  // TEXTMESSAGE, CHAFF, FLARE
  int text1X = 1072, text1Y = 21, text2X = 1072, text2Y = 36, textLength = 20;
  int chaffX = 36, chaffY = 36, flareX = 36, flareY = 36;

  // Reads the cockpit list of the folder (ending in a separator, or empty) for the type;
  // the cockpit's own folder is written to ownFolder.
  bool readCockpitList(const std::string& cockpitDir, int cockpitType, std::string* ownFolder);
  // Reads the list and the cockpit's "cockpit.ibx".
  bool readCockpit(const std::string& cockpitDir, int cockpitType);
  // The cockpit's own folder followed by the section's FileName ("NULL" when missing).
  std::string bitmapFileName(const std::string& cockpitDir, const std::string& section) const;

  int mfdCount() const { return (mfdPresent[0] != 0) + (mfdPresent[1] != 0) + (mfdPresent[2] != 0); }

 private:
  std::string _ownFolder;
};

// A file name from a description file that stays inside its folder: no parent steps, no
// absolute path or drive; any other name becomes "NULL".
std::string safeFileName(const std::string& name);

}  // namespace cockpitview
