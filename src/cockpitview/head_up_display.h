// The head-up display: heading, speed and altitude scales with their value boxes, the pitch
// ladder with the flight-path marker, the range scale, six data lines and the symbols of the
// cockpit's master mode (designator and seeker boxes, steerpoint marker, gun reticle with
// its range arc, bombing pipper with fall line and release cue, approach bars, allowable-
// steering circle, break cross). Drawn over the panel views at scale 1 (or reduced to a
// horizon bar when the panel is panned far away), and alone in view 5 at twice the size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_render.h"

namespace cockpitview {

struct HudPlacement {
  bool shown = false;
  int scale = 1;
  bool reduced = false;
  CockpitPoint centre;
  CockpitPoint boresight;
  CockpitPoint gunOrigin;
  kov::platform::Rect window;
};
// Where the display stands this frame; shown is false when it is failed or the view mode
// has no head-up display.
HudPlacement hudPlacement(const CockpitRender& render);

// The six data lines (left column 1..3, right column 4..6); a value that is not finite
// leaves its line empty and every number is held within its field.
std::array<std::string, 6> hudDataLines(const CockpitViewState& v);

// A text the display prints: at scale 1 in the bitmap font in pass 3, at scale 2 with the
// display's font at once.
struct HudText {
  int x = 0, y = 0;
  std::string text;
  bool right = false;
};

class HeadUpDisplay {
 public:
  // Passes 2 (placement only), 3 and 4; 0 when nothing is drawn.
  int draw(CockpitRender& render, int pass, kov::platform::DeviceContext* dc);
  // The pointer toward the display when the panel of view 22 is panned away from it.
  void drawPointer(CockpitRender& render, kov::platform::DeviceContext& dc);
  // The last bombing pipper point, also while the pipper blinks off.
  CockpitPoint bombingPipper() const { return _pipper; }
  const HudPlacement& placement() const { return _place; }

  // What tests look at: the texts of the last pass 4, the data lines and whether the
  // blinking symbols showed.
  const std::vector<HudText>& texts() const { return _texts; }
  const std::array<std::string, 6>& dataLines() const { return _lines; }
  bool pipperShown() const { return _pipperShown; }
  bool targetDotShown() const { return _dotShown; }
  bool targetHeld() const { return _targetHeld; }
  bool centreCrossShown() const { return _centreCross; }
  int rangeArcDegrees() const { return _arcDegrees; }
  bool reducedShown() const { return _reducedShown; }
  bool rawTargetBoxShown() const { return _rawBoxShown; }
  int directionMarkersDrawn() const { return _directionsDrawn; }

 private:
  void text(kov::platform::DeviceContext& dc, int x, int y, std::string s, bool right);
  void printTexts(CockpitRender& render);
  void speedTape(const CockpitViewState& v, kov::platform::DeviceContext& dc);
  void altitudeTape(const CockpitViewState& v, kov::platform::DeviceContext& dc);
  void headingTape(const CockpitViewState& v, kov::platform::DeviceContext& dc);
  void pitchLadder(const CockpitViewState& v, kov::platform::DeviceContext& dc);
  void rangeScale(const CockpitRender& render, kov::platform::DeviceContext& dc);
  void reduced(const CockpitRender& render, kov::platform::DeviceContext& dc);
  void symbols(CockpitRender& render, kov::platform::DeviceContext& dc);
  void commonSymbols(CockpitRender& render, kov::platform::DeviceContext& dc);
  void directionMarkers(const CockpitRender& render, kov::platform::DeviceContext& dc);
  void gunReticle(CockpitRender& render, kov::platform::DeviceContext& dc);
  void bombing(CockpitRender& render, kov::platform::DeviceContext& dc);
  CockpitPoint hold(CockpitPoint p, bool* held) const;
  void locator(kov::platform::DeviceContext& dc, CockpitPoint p, int half);

  HudPlacement _place;
  std::vector<HudText> _texts;
  std::vector<HudText> _pending;  // scale 1: printed in the next pass 3
  std::array<std::string, 6> _lines;
  CockpitPoint _pipper;
  CockpitPoint _reticle;  // top-left corner of the gun reticle, kept for pass 3
  bool _reticleShown = false;
  BlinkState _pipperBlink, _dotBlink, _reducedBlink{301};
  bool _pipperShown = false;
  bool _dotShown = false;
  bool _targetHeld = false;
  bool _centreCross = false;
  int _arcDegrees = 0;
  bool _reducedShown = false;
  bool _rawBoxShown = false;
  int _directionsDrawn = 0;
};

}  // namespace cockpitview
