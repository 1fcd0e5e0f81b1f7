// The instruments of the cockpit panel: the attitude dial (on the panel or as display page
// 9), the lens horizon ball, the needle gauges and the altimeter, the vertical-speed and
// angle-of-attack tapes, the head-up display frame, and the three multi-function displays
// with their pages and bezel buttons. CockpitRender runs them in its drawing passes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitview/full_screen_mfd.h"
#include "cockpitview/head_up_display.h"
#include "cockpitview/lens_horizon.h"
#include "cockpitview/vector_map.h"

namespace cockpitview {

// Whole degrees of an angle in radians: truncated, remainder of 360 with the angle's sign.
int wholeDegrees(float radians);
// The attitude of a dial with pitch and roll in whole degrees, folded so that the pitch
// stays within -90..90: past the vertical the dial shows the aircraft inverted.
struct FoldedAttitude {
  int pitch = 0;
  int roll = 0;
  bool operator==(const FoldedAttitude&) const = default;
};
FoldedAttitude foldAttitude(int pitchDegrees, int rollDegrees);
// The angle of a needle: negative values point at the gauge's zero.
float needleAngle(float value, float radiansPerUnit, float angleOffset);
// The long (one turn a thousand feet) and the short (one turn ten thousand feet) needle of
// the altimeter at an altitude in metres.
struct AltimeterAngles {
  float longNeedle = 0.0f;
  float shortNeedle = 0.0f;
};
AltimeterAngles altimeterAngles(float metres, float angleOffset);
// The first tape row shown: the middle of the tape, moved by the shift, kept on the tape.
int tapeTop(int panelHeight, int windowHeight, int shift);
int varioShift(float feetPerMinute, int panelHeight);
int aoaShift(float radians, int panelHeight);
// The radar range in nautical miles of a range index 1..6 (anything else: 5).
int radarRangeNm(int rangeIndex);
// The MFD page's label, background in the symbol sheet (x, y), and whether it is a page.
struct MfdPageLook {
  bool valid = false;
  int sheetX = 0, sheetY = 0;
  const char* label = "";
};
MfdPageLook mfdPageLook(int page, int radarMode, int tvSource);
// The damage lines of the damage page: text and position, for a cockpit of one or two
// engines, with or without the countermeasure lamp.
struct DamageLine {
  std::string text;
  int x = 0, y = 0;
};
std::vector<DamageLine> damageLines(const std::array<int, 25>& damage, int engines, bool ecm);

// A contact's place on the air radar pages (B-scope): azimuth across (112 pixels span the
// scan width), range up from the bottom. Nothing when the scan width is 0 or not finite, or
// when the point is not strictly inside the drawing window (x + 8 .. x + 124).
std::optional<CockpitPoint> bScopePoint(int x, int y, float azimuthOffset, float azimuth, float scanWidth,
                                        float range, double metresPerPixel);
// The eighth of the compass a contact's heading vector points to: -4..4, 0 straight up.
int headingOctant(float headingRadians);
// A contact's heading in tens of degrees, right or left of north: " 1L", "18R".
std::string contactHeadingText(float headingRadians);
// The steerpoint's bearing off the nose in whole degrees (-180..180).
int steerpointBearing(float ownX, float ownY, float steerX, float steerY, float ownHeading);

// The seeker zoom as the TV and laser pages show it (1..10).
std::string seekerZoomText(float zoom);
// The laser range in nautical miles, "XXX.X" from 20 on.
std::string laserRangeText(float metres);
// The one-character symbol of an emitter type.
char emitterSymbol(int typeCode);
// An emitter's place on the anti-radiation page; nothing for a field of no width or a point
// outside the window.
std::optional<CockpitPoint> emitterPoint(int x, int y, float azimuthOffset, float elevationOffset, float azimuth,
                                         float elevation, float fieldWidth);

// The tactical page's zoom after a step forward (10, 20, 40, 80, 10) or back (80, 40, 20,
// 10, 80); any other zoom becomes 20.
int tacticalZoomAfter(int zoom, bool next);
// The threat symbol's column in the symbol sheet, -1 for a type that is not shown.
int threatSymbolColumn(int typeCode);
// A threat's place around (cx, cy): heading up, 20 nautical miles at the radius, farther
// threats held on the edge.
CockpitPoint threatPoint(const CockpitViewState& v, const CockpitViewThreat& t, int cx, int cy, int radius);

class CockpitInstrumentSet : public CockpitInstruments {
 public:
  bool load(CockpitRender& render) override;
  void release() override;
  void drawMfd(CockpitRender& render, int pass, kov::platform::DeviceContext* dc, int mfd) override;
  void drawLensHorizon(CockpitRender& render, int pass) override;
  void drawGauges(CockpitRender& render, int pass, kov::platform::DeviceContext* dc) override;
  void drawTapes(CockpitRender& render, int pass) override;
  void drawPanelHorizon(CockpitRender& render, int pass, kov::platform::DeviceContext* dc) override;
  void drawHudFrame(CockpitRender& render) override;
  void pressMfdButton(CockpitRender& render, int mfd, int button) override;
  void drawPanelThreats(CockpitRender& render, int pass) override;
  void drawHud(CockpitRender& render, int pass, kov::platform::DeviceContext* dc) override;
  void drawHudPointer(CockpitRender& render, kov::platform::DeviceContext& dc) override;
  bool hasFullScreenMfd() const override { return true; }
  bool drawFullScreenMfd(CockpitRender& render) override;
  int hitFullScreenMfd(int x, int y) override { return _fullScreen.hitTest(x, y); }
  int fullScreenMfd() const override { return _fullScreen.mfd(); }
  bool fullScreenPictureRect(kov::platform::Rect& out) const override;
  kov::platform::Rect hudRect(const CockpitRender& render) const override;
  CockpitPoint hudCentre(const CockpitRender& render) const override;
  CockpitPoint bombingPipper() const override { return _hud.bombingPipper(); }

  // What tests look at.
  int listScroll() const { return _listScroll; }
  long pageBuilds(int mfd) const { return _builds[static_cast<std::size_t>(mfd)]; }
  long rangeLabels(int mfd) const { return _rangeLabels[static_cast<std::size_t>(mfd)]; }
  bool mfdDrawn(int mfd) const { return _drawn[static_cast<std::size_t>(mfd)]; }
  const LensHorizon& lens() const { return _lens; }
  bool radarClickLatched() const { return _radar.clickLatch; }
  bool radarMapLoaded() const { return _radarMap.loaded(); }
  std::pair<double, double> radarMapCentre() const { return {_frozenX, _frozenY}; }
  const HeadUpDisplay& hud() const { return _hud; }
  const FullScreenRender& fullScreen() const { return _fullScreen; }
  int tacticalZoom() const { return _tacticalZoom; }
  bool tacticalFilter(int k) const { return k >= 0 && k < 4 && _filters[static_cast<std::size_t>(k)]; }
  bool tacticalMapLoaded() const { return _map.loaded(); }
  int threatsDrawn() const { return _threatsDrawn; }
  int samRingsDrawn() const { return _samRingsDrawn; }

 private:
  struct Corner {
    int x = 0, y = 0;
  };
  Corner mfdCorner(const CockpitRender& render, int mfd) const;
  bool buildMfdPage(CockpitRender& render, int mfd, bool force);
  bool paintMfdIntoPanel(CockpitRender& render, int mfd, const kov::platform::Rect& part);
  void buildNavPage(CockpitRender& render, kov::platform::Surface& pic);
  void buildStoresPage(CockpitRender& render, kov::platform::Surface& pic);
  void buildDamagePage(CockpitRender& render, kov::platform::Surface& pic);
  void buildMenuPage(CockpitRender& render, kov::platform::Surface& pic);
  void blitRangeLabel(CockpitRender& render, kov::platform::Surface& pic, int rangeNm);
  void drawThreats(CockpitRender& render, int cx, int cy, int radius);
  void drawThreatPage(CockpitRender& render, Corner c);
  void stepTacticalZoom(CockpitRender& render, int mfd, bool next);
  void drawTacticalTexts(CockpitRender& render, Corner c);
  void drawTacticalLines(CockpitRender& render, kov::platform::DeviceContext& dc, Corner c);
  void loadTacticalMap(CockpitRender& render);
  void drawMfdTexts(CockpitRender& render, int mfd, Corner c);
  void drawMfdLines(CockpitRender& render, kov::platform::DeviceContext& dc, int mfd, Corner c);
  void drawDial(CockpitRender& render, kov::platform::DeviceContext& dc, int cx, int cy);
  void drawRadarLines(CockpitRender& render, kov::platform::DeviceContext& dc, int mfd, Corner c);
  void drawHorizonBar(CockpitRender& render, kov::platform::DeviceContext& dc, Corner c);
  void drawRadarTexts(CockpitRender& render, int mfd, Corner c);
  void drawAntennaMarks(const CockpitRender& render, kov::platform::DeviceContext& dc, Corner c);
  void drawSteerpointMark(const CockpitRender& render, kov::platform::DeviceContext& dc, Corner c, double metresPerPixel);
  void drawRangeScale(CockpitRender& render, int pass, kov::platform::DeviceContext* dc, Corner c, int contact);
  bool cursorOn(const CockpitRender& render, int mfd) const;
  void drawHarmTexts(CockpitRender& render, int mfd, Corner c);
  void drawHarmLines(CockpitRender& render, kov::platform::DeviceContext& dc, int mfd, Corner c);
  void drawLaserTexts(CockpitRender& render, Corner c);
  void drawRadarMap(CockpitRender& render, int pass, kov::platform::DeviceContext* dc, int mfd, Corner c);
  void drawLaserLines(CockpitRender& render, kov::platform::DeviceContext& dc, Corner c);
  void resetRadarLatches() {
    _radar.clickLatch = false;
    _radar.doubleLatch = false;
  }
  bool restoreSquare(CockpitRender& render, int panelX, int panelY, int radius);

  // The radar page's state, shared by the displays: what pass 4 found, read by pass 3.
  struct RadarState {
    bool found = false;
    int target = -1;
    CockpitPoint at;
    bool hovered = false;
    int hoveredIndex = -1;
    int pendingId = 0;
    bool clickLatch = false;
    bool doubleLatch = false;
    int caret = 0;
    double metresPerPixel = 1.0;
  } _radar;
  // The radar map: its image, the expanded mode's frozen heading and centre, the last
  // picked ground point and the mode button's latch.
  IndexedImage16 _radarMap;
  bool _radarMapTried = false;
  int _mapExpanded = 0;
  float _frozenHeading = 0.0f;
  double _frozenX = 0.0, _frozenY = 0.0;
  double _pickedX = 0.0, _pickedY = 0.0;
  bool _picked = false;
  bool _mapButtonLatch = false;
  bool _harmLatch = false;
  int _harmPending = 0;
  std::array<int, 3> _builtMode{};
  std::array<bool, 3> _built{};
  std::array<bool, 3> _drawn{};
  std::array<int, 3> _drawnScroll{};
  std::array<int, 3> _adiCounter{};
  std::array<long, 3> _builds{};
  std::array<long, 3> _rangeLabels{};
  int _listScroll = 0;
  bool _altimeterFace = false;
  // The horizon bar's blink.
  bool _barVisible = true;
  std::uint32_t _barTimer = 0;
  std::uint32_t _lastBarTime = 0;
  std::unique_ptr<kov::platform::Surface> _horizonMask, _lensSurface, _varioTape, _aoaTape;
  std::array<std::unique_ptr<kov::platform::Surface>, 4> _hudPieces;
  LensHorizon _lens;
  HeadUpDisplay _hud;
  FullScreenRender _fullScreen;
  // The tactical page: the map, the "sa", "wp", "ma", "sc" filters and the zoom, shared by
  // the displays and kept over page changes.
  VectorMap _map;
  bool _mapTried = false;
  std::array<bool, 4> _filters{true, true, true, true};
  int _tacticalZoom = 40;
  BlinkState _threatBlink;
  int _threatsDrawn = 0;
  int _samRingsDrawn = 0;
};

}  // namespace cockpitview
