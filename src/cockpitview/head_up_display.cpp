/*
 * Draws the head-up display over the cockpit view: tapes, pitch ladder, six data lines and the
 * symbols of the current weapon or navigation mode. draw works out the placement afresh on each
 * call, and the other methods read it from _place. Pass 4 draws lines into the device context,
 * queues the small texts and notes where the gun reticle belongs; pass 3 copies the reticle and
 * prints the queue onto the target surface. Pass 3 therefore shows what the latest pass 4 left
 * behind. Several blink timers and shown flags are kept as members between calls.
 */
#include "cockpitview/head_up_display.h"

#include "cockpitview/cockpit_instruments.h"

namespace cockpitview {

using kov::platform::DeviceContext;
using kov::platform::GdiPoint;
using kov::platform::Rect;

namespace {

constexpr double kDegreesPerRadian = 57.29577995691645;
constexpr double kFeetPerMetre = 3.2808398544653277;

bool panelViewMode(int mode) { return mode == 1 || mode == 18 || mode == 22; }
// For whole numbers the sideways limits are the same on both sides, 250 and -250. Vertically there
// is a limit in one direction only.
bool pannedFar(int h, int v) { return h >= 250 || h < -249 || v >= 200; }

// The target's angle off the nose in tens of degrees, right or left.
std::string targetAngleText(const CockpitViewState& v) {
  if (!v.hud.targetPresent) return "00";
  int a = wholeDegrees(v.hud.targetAngle);
  // Brings the angle to the shorter way round before the side is chosen. 350 becomes -10 and
  // prints as " 1L"; 35 prints as " 3R", as the division drops the units.
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a >= 0 ? printText("%2dR", a / 10) : printText("%2dL", -a / 10);
}

std::string waypointText(const CockpitViewState& v) {
  const float d = v.hud.waypointDistanceNm;
  if (!std::isfinite(d)) return "";
  // The index is held to 0..98, so the printed number stays within two digits. Index 4 at 12.3
  // miles gives "W05  12.3".
  const int index = std::clamp(v.currentSteerpoint, 0, 98) + 1;
  return printText("W%02d  %02.1f", index, std::clamp(static_cast<double>(d), 0.0, 9999.9));
}

// f must hold exactly one integer conversion, because a single int is passed for it. A time that
// is not finite gives an empty text, which text() later skips.
std::string secondsText(float t, const char* f) {
  if (!std::isfinite(t)) return "";
  return printText(f, std::clamp(wholePixels(t), -99, 999));
}

void polyline(DeviceContext& dc, std::initializer_list<GdiPoint> points) {
  dc.polyline(points.begin(), static_cast<int>(points.size()));
}

// The line sweeps to and fro through the rows from y - 2 to y + 2, so the pen alone fills the dot
// although no brush is selected.
void filledDot(DeviceContext& dc, int x, int y) {
  polyline(dc, {{x - 1, y - 2}, {x + 1, y - 2}, {x + 2, y - 1}, {x - 2, y - 1}, {x - 2, y}, {x + 2, y},
                {x + 2, y + 1}, {x - 2, y + 1}, {x - 1, y + 2}, {x + 2, y + 2}});
}

void box(DeviceContext& dc, int x, int y, int half) {
  // The first corner is repeated at the end because a polyline does not close itself.
  polyline(dc, {{x - half, y - half}, {x + half, y - half}, {x + half, y + half}, {x - half, y + half}, {x - half, y - half}});
}

}  // namespace

// Derives where the display stands from the view mode and the panel's pan. Mode 5 uses a fixed
// centre at double size, while the panel modes follow the pan at the default scale.
HudPlacement hudPlacement(const CockpitRender& render) {
  HudPlacement p;
  const CockpitViewState& v = render.viewState();
  const CockpitDescription& d = render.description();
  const int mode = v.viewMode;
  // In this case the caller gets the default placement, so shown must be tested before the other
  // fields are used.
  if (v.hud.failed || (!panelViewMode(mode) && mode != 5)) return p;
  p.shown = true;
  if (mode == 5) {
    p.scale = 2;
    p.centre = {320, 240};
  } else {
    p.reduced = d.hudDash != 0 && pannedFar(render.panelX(), render.panelY());
    // The display moves against a sideways pan: panelX 100 puts the centre at x 220. The reduced
    // form ignores the pan and stays at (320, 220).
    p.centre = p.reduced ? CockpitPoint{320, 220}
                          : CockpitPoint{320 - render.panelX(), render.panelY() + d.mainOffsetY - d.hudCentreY};
  }
  const int s = p.scale;
  // The window edges are offsets from the centre and grow with the scale: at scale 2 with the
  // centre at y 240, a hudTop of -50 gives 140.
  p.window = {p.centre.x + s * d.hudLeft, p.centre.y + s * d.hudTop, p.centre.x + s * d.hudRight,
              p.centre.y + s * d.hudBottom};
  // Screen y grows downwards, so a boreY 10 above hudCentreY in value puts the boresight 10 pixels
  // higher at scale 1 and 20 at scale 2. The gun origin follows the same rule.
  p.boresight = {p.centre.x, p.centre.y - s * (d.boreY - d.hudCentreY)};
  p.gunOrigin = {p.centre.x, p.centre.y - s * (d.gunRetY - d.hudCentreY)};
  return p;
}

// Entries 0 to 2 form the left column and 3 to 5 the right one. An entry that does not apply stays
// empty and keeps its place, so the others do not move up.
std::array<std::string, 6> hudDataLines(const CockpitViewState& v) {
  std::array<std::string, 6> l;
  const CockpitViewHud& h = v.hud;
  int stage = 0;
  float throttle = 0.0f;
  // One or two engines are read, and the higher afterburner stage and the larger throttle size
  // win, so a single engine at full power decides the line.
  const int engines = std::clamp(v.engineCount, 1, 2);
  for (int i = 0; i < engines; ++i) {
    const CockpitViewEngine& e = v.engines[static_cast<std::size_t>(i)];
    stage = std::max(stage, e.afterburner);
    throttle = std::max(throttle, std::fabs(e.throttle));
  }
  // A throttle of 0.5 prints "T 050%". From stage 1 on the stage replaces the percentage, as in
  // "AB 2".
  if (stage < 1) l[0] = printText("T %03d%%", std::clamp(wholePixels(throttle * 100.0), 0, 999));
  else l[0] = printText("AB %1d", std::min(stage, 9));
  // An autopilot mode of 1 or 2 takes the place of the g reading. Without either, a load that is
  // not finite leaves the line empty.
  if (h.autopilotMode == 1) l[1] = "AP LVL";
  else if (h.autopilotMode == 2) l[1] = "AP NAV";
  else if (std::isfinite(h.gLoad)) {
    const double g = std::clamp(static_cast<double>(h.gLoad), -99.9, 99.9);
    l[1] = g >= 0 ? printText("+%3.1fG", g) : printText("%4.1fG", g);
  }
  // Filled for all modes first; mode 0 overwrites it with "NAV" below. The name is cut to 19
  // characters and the count is held to five digits or fewer.
  l[2] = printText("%1d %s %s", std::clamp(h.weaponCount, -9999, 99999), h.weaponName.substr(0, 19).c_str(),
                   h.weaponReady ? "RDY" : "MAL");
  const bool target = h.targetPresent != 0;
  const std::string range =
      target && std::isfinite(h.targetRangeNm) ? printText("R %2.1f", std::clamp(static_cast<double>(h.targetRangeNm), 0.0, 9999.9)) : "";
  switch (h.cockpitMode) {
    case 0:
      l[2] = "NAV";
      l[3] = range;
      l[4] = waypointText(v);
      // A waypoint time of 60 minutes or more leaves the line empty.
      if (std::isfinite(h.waypointTimeMin) && h.waypointTimeMin < 60.0f)
        l[5] = printText("%3.1f MIN", std::max(static_cast<double>(h.waypointTimeMin), -99.9));
      break;
    case 1:
      l[3] = range;
      // A target has priority over the audio cue, so "AUD" appears only while there is no target.
      l[4] = target ? targetAngleText(v) : h.audio ? "AUD" : "";
      l[5] = secondsText(h.weaponTime, "%2d SEC");
      break;
    case 2:
    case 8:
      l[3] = range;
      l[4] = waypointText(v);
      l[5] = secondsText(h.weaponTime, "%2d SEC");
      break;
    case 3:
      l[3] = range;
      if (target) l[4] = targetAngleText(v);
      break;
    case 4:
      l[3] = range;
      l[4] = waypointText(v);
      l[5] = secondsText(h.weaponTime, "%2d");
      break;
    case 5:
      l[3] = range;
      l[4] = waypointText(v);
      // The time needs both its flag and a finite value. From 90 seconds on the number gives way
      // to "XX SEC".
      if (h.weaponTimeShown == 1 && std::isfinite(h.weaponTime))
        l[5] = h.weaponTime >= 90.0f ? "XX SEC" : secondsText(h.weaponTime, "%2d SEC");
      break;
    case 6:
    case 7:
      l[3] = range;
      l[4] = waypointText(v);
      break;
    default: break;
  }
  return l;
}


// At scale 2 the text goes straight into the device context; otherwise it is queued for
// printTexts, which writes it onto the surface in pass 3. Both ways also record it in _texts. With
// right set, x is the right end of the text.
void HeadUpDisplay::text(DeviceContext& dc, int x, int y, std::string s, bool right) {
  if (s.empty()) return;
  if (_place.scale == 2) {
    dc.setTextAlign((right ? kov::platform::TA_RIGHT : kov::platform::TA_LEFT) | kov::platform::TA_BOTTOM);
    dc.textOut(x, y, s);
    // Restores the left and baseline alignment that draw set up and that direct textOut calls
    // elsewhere count on.
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
  } else {
    // The queue takes a copy here because s is moved into _texts afterwards.
    _pending.push_back({x, y, s, right});
  }
  _texts.push_back({x, y, std::move(s), right});
}

void HeadUpDisplay::printTexts(CockpitRender& render) {
  kov::platform::Surface* screen = render.targetSurface();
  // Without a target surface the queue is kept; the next pass 4, or a hidden display, empties it.
  if (!screen) return;
  for (const HudText& t : _pending) {
    if (t.right) render.drawTextRight(t.x, t.y, *screen, t.text.c_str(), static_cast<int>(t.text.size()));
    else render.drawTextLeft(t.x, t.y, *screen, t.text.c_str(), static_cast<int>(t.text.size()));
  }
  _pending.clear();
}

int HeadUpDisplay::draw(CockpitRender& render, int pass, DeviceContext* dc) {
  _place = hudPlacement(render);
  if (!_place.shown) {
    // Dropping the queue keeps old texts from appearing when the display comes back.
    _pending.clear();
    return 0;
  }
  const CockpitViewState& v = render.viewState();
  if (pass == 3) {
    kov::platform::Surface* screen = render.targetSurface();
    // The position comes from gunReticle in pass 4. The image is the top-left 32 x 32 pixels of
    // the symbol surface, and clipping adjusts source and destination together at the screen's
    // edge.
    if (_reticleShown && !_place.reduced && render.symbol() && screen) {
      Rect from{0, 0, 32, 32};
      Rect to{_reticle.x, _reticle.y, _reticle.x + 32, _reticle.y + 32};
      if (clipBlitToScreen(from, to)) blitWithFallback(*screen, to.left, to.top, *render.symbol(), from, true);
    }
    printTexts(render);
    return 1;
  }
  // Returning before the resets below keeps the queue and the reticle for a later pass 3.
  if (pass != 4 || !dc) return 1;
  _texts.clear();
  _pending.clear();
  // Cleared here so that the reticle disappears once a mode no longer calls gunReticle.
  _reticleShown = false;
  const kov::platform::Rgb colour = rgbOfColour(render.stepColour());
  dc->selectPen(kov::platform::Pen::solid(colour, 1));
  dc->selectBrush(kov::platform::Brush::none());
  dc->setTextColor(colour);
  dc->setBkMode(kov::platform::BackgroundMode::Transparent);
  dc->setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
  const bool scales = render.description().hudShowScales != 0 && !_place.reduced;
  if (scales) {
    // The tapes are drawn before the window clip is set, since they may stand outside the window.
    altitudeTape(v, *dc);
    speedTape(v, *dc);
  }
  _reducedShown = false;
  if (_place.reduced) {
    reduced(render, *dc);
  } else {
    // The clip confines the heading tape and ladder to the window. It must be opened again before
    // symbols and the data lines, which are not bound to it.
    dc->setClip(_place.window);
    headingTape(v, *dc);
    if (render.description().hudShowHorizon) pitchLadder(v, *dc);
    dc->setClip(Rect{0, 0, 640, 480});
  }
  symbols(render, *dc);
  _lines = hudDataLines(v);
  const CockpitDescription& d = render.description();
  const int s = _place.scale;
  for (int i = 0; i < 6; ++i) {
    const bool right = i >= 3;
    // Entry 4 gives row 1 of the right column. Rows are 7 pixels apart at scale 1 and 16 at scale
    // 2.
    const int row = i % 3;
    if (s == 1) {
      const int x = _place.centre.x + (right ? d.textOffX : -d.textOffX);
      text(*dc, x, _place.centre.y + d.textOffY + 7 * row, _lines[static_cast<std::size_t>(i)], right);
    } else {
      const int x = 320 + (right ? 2 * d.textOffX : -2 * d.textOffX);
      text(*dc, x, _place.centre.y + 2 * d.textOffY + 20 + 16 * row, _lines[static_cast<std::size_t>(i)], right);
    }
  }
  return 1;
}

// The scale slides past a fixed centre where the current speed is boxed. The boxed value is
// written directly to the context, so it appears neither in the queue nor in _texts.
void HeadUpDisplay::speedTape(const CockpitViewState& v, DeviceContext& dc) {
  const int s = _place.scale;
  const int x = _place.centre.x - 60 * s, cy = _place.centre.y;
  const int half = 51 * s;
  drawSegment(dc, x, cy - half, x, cy + half);
  const CockpitViewHud& h = v.hud;
  float speed = v.speeds[3];
  const char* f = "% 3d";
  // Mode 0 shows speeds[0] marked T with a selection and speeds[1] marked G without one. Modes 4
  // to 8 show speeds[0] marked T, and the rest show speeds[3] with no letter.
  if (h.cockpitMode == 0) {
    speed = h.selection ? v.speeds[0] : v.speeds[1];
    f = h.selection ? "% 3dT" : "% 3dG";
  } else if (h.cockpitMode >= 4 && h.cockpitMode <= 8) {
    speed = v.speeds[0];
    f = "% 3dT";
  }
  const int knots = std::clamp(wholePixels(speed), -9999, 9999);
  // Ticks every 10 knots, 6 pixels apart at scale 1, labels every 50 knots.
  for (int k = (knots / 10 - 9) * 10; k <= (knots / 10 + 9) * 10; k += 10) {
    // At 423 knots the 450 tick is 27 knots higher: 27 * 6 / 10 gives 16, so it stands 16 pixels
    // above the centre at scale 1.
    const int y = cy - (k - knots) * 6 * s / 10;
    // The half height of 51 pixels covers 85 knots, less than the range of the loop, so ticks past
    // either end are dropped here.
    if (y < cy - half || y > cy + half) continue;
    const bool major = k % 50 == 0;
    drawSegment(dc, x, y, x + (major ? 6 : 3) * s, y);
    // Labels within 8 pixels of the centre are left out, as the value box reaches 7 pixels up and
    // down from it.
    if (major && k >= 0 && std::abs(y - cy) > 8 * s) text(dc, x - 3, y + (s == 1 ? -2 : 6), printText("%d", k), true);
  }
  dc.rectangle(x - 44 * s, cy - 7 * s, x - 2, cy + 7 * s);
  dc.setTextAlign(kov::platform::TA_RIGHT | kov::platform::TA_BASELINE);
  dc.textOut(x - 4, cy + 5 * s, printText(f, knots));
  dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
}

// Works like the speed tape, mirrored to the right side: 5 pixels per 100 feet with labels in
// thousands at 500-foot steps. The tape itself follows v.altitude even when the box shows the
// radar altitude.
void HeadUpDisplay::altitudeTape(const CockpitViewState& v, DeviceContext& dc) {
  const int s = _place.scale;
  const int x = _place.centre.x + 60 * s, cy = _place.centre.y;
  const int half = 51 * s;
  drawSegment(dc, x, cy - half, x, cy + half);
  const int feet = std::clamp(wholePixels(v.altitude * kFeetPerMetre), -999999, 999999);
  for (int k = (feet / 100 - 11) * 100; k <= (feet / 100 + 11) * 100; k += 100) {
    // At 12345 feet the 13000 mark is 655 feet higher, and 655 * 5 / 100 puts it 32 pixels above
    // the centre at scale 1, labelled "13.0".
    const int y = cy - (k - feet) * 5 * s / 100;
    if (y < cy - half || y > cy + half) continue;
    const bool major = k % 500 == 0;
    drawSegment(dc, x, y, x - (major ? 6 : 3) * s, y);
    if (major && std::abs(y - cy) > 8 * s) text(dc, x + 3, y + (s == 1 ? -2 : 6), printText("%4.1f", k / 1000.0), false);
  }
  const CockpitViewHud& h = v.hud;
  // Radar altitude, marked R, is shown in modes 0, 4 and 5 without a selection; otherwise the box
  // shows the tape's altitude marked B. A radar altitude that is not finite leaves the box empty.
  const bool radar = (h.cockpitMode == 0 || h.cockpitMode == 4 || h.cockpitMode == 5) && !h.selection;
  std::string value;
  if (radar) {
    if (std::isfinite(h.radarAltitude)) value = printText("%5d R", std::clamp(wholePixels(h.radarAltitude), 0, 999999));
  } else {
    value = printText("%5d B", feet);
  }
  dc.rectangle(x + 2, cy - 7 * s, x + 52 * s, cy + 7 * s);
  dc.setTextAlign(kov::platform::TA_RIGHT | kov::platform::TA_BASELINE);
  dc.textOut(x + 50 * s, cy + 5 * s, value);
  dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
}

void HeadUpDisplay::headingTape(const CockpitViewState& v, DeviceContext& dc) {
  const int s = _place.scale;
  const int cx = _place.centre.x, y = _place.window.top + 22 * s;
  const int half = 57 * s;
  drawSegment(dc, cx - half, y, cx + half, y);
  drawSegment(dc, cx, y, cx, y + 4);
  int heading = wholeDegrees(v.heading);
  // A negative heading is turned into its compass value, so -10 reads 350.
  if (heading < 0) heading += 360;
  // Ticks every 5 degrees, 10 pixels apart at scale 1, labels every 10 degrees.
  for (int k = heading / 5 * 5 - 30; k <= heading / 5 * 5 + 30; k += 5) {
    // Two pixels a degree: at heading 92 the mark for 100 lies 16 pixels right of the centre. The
    // half width of 57 pixels covers 28 degrees, so the loop's 30 to either side reach past both
    // ends.
    const int x = cx + (k - heading) * 2 * s;
    if (x < cx - half || x > cx + half) continue;
    const bool major = k % 10 == 0;
    drawSegment(dc, x, y, x, y + (major ? 4 : 2) * s);
    // The loop runs past north without wrapping, so the label is wrapped here: -10 becomes 350 and
    // prints 35, and 370 becomes 10 and prints 01.
    const int label = ((k % 360) + 360) % 360 / 10;
    // Labels within 12 pixels of the centre would run into the heading box, which is 11 pixels
    // wide to each side.
    if (major && std::abs(x - cx) > 12 * s) text(dc, x - 5 * s, y + (s == 1 ? 6 : 28), printText("%02d", label), false);
  }
  dc.rectangle(cx - 11 * s, y - 12 * s, cx + 11 * s, y - 1);
  dc.textOut(cx - 8 * s, y - 2 * s, printText("%03d", heading));
  // The steerpoint's bearing as a caret below the line, held within the scale.
  int off = wholeDegrees(v.hud.steerpointBearing - v.heading);
  // Takes the shorter way round: a difference of -340 becomes 20, so the caret goes 40 pixels to
  // the right at scale 1 and not to the far left end.
  if (off > 180) off -= 360;
  if (off < -180) off += 360;
  const int x = std::clamp(cx + off * 2 * s, cx - half, cx + half);
  polyline(dc, {{x, y + 1}, {x - 3 * s, y + 5 * s}, {x + 3 * s, y + 5 * s}, {x, y + 1}});
}

// Draws the flight-path marker and seven ladder rungs around the current pitch, turned with the
// roll about the centre. draw must have set the window clip beforehand, since the rungs can reach
// well past it.
void HeadUpDisplay::pitchLadder(const CockpitViewState& v, DeviceContext& dc) {
  const int s = _place.scale;
  // The flight-path marker, left out while held on the window's edge.
  bool held = false;
  const CockpitPoint fpm = hold({v.hud.flightPath.x, v.hud.flightPath.y}, &held);
  if (!held) {
    dc.ellipse(fpm.x - 2, fpm.y - 2, fpm.x + 3, fpm.y + 3);
    drawSegment(dc, fpm.x - 8, fpm.y, fpm.x - 2, fpm.y);
    drawSegment(dc, fpm.x + 3, fpm.y, fpm.x + 9, fpm.y);
    drawSegment(dc, fpm.x, fpm.y - 2, fpm.x, fpm.y - 6);
  }
  // Folding keeps the ladder upright in meaning when the aircraft goes over the vertical. The
  // result is in degrees, so the roll is turned back into radians for the sine and cosine.
  const FoldedAttitude a = foldAttitude(wholeDegrees(v.pitch), wholeDegrees(v.roll));
  const double r = a.roll / kDegreesPerRadian;
  const double cs = std::cos(r), sn = std::sin(r);
  const CockpitPoint c = _place.centre;
  // u runs along a rung and w down from the centre, both before the roll is applied.
  auto at = [&](int u, int w) {
    return GdiPoint{c.x + wholePixels(cs * u + sn * w), c.y + wholePixels(-sn * u + cs * w)};
  };
  // Pitch 12 gives a base of 10 and rungs from -5 to 25. The rung for 10 then has w = (12 - 10) *
  // 12 = 24, so it lies 24 pixels below the centre at scale 1.
  const int base = a.pitch / 5 * 5;
  for (int k = -3; k <= 3; ++k) {
    const int angle = base + 5 * k;
    // Near the vertical part of the seven rungs would lie beyond 90 degrees and is skipped.
    if (angle > 90 || angle < -90) continue;
    const int w = (a.pitch - angle) * 12 * s;  // rungs above the pitch are above the centre
    const int outer = (angle == 0 ? 45 : 30) * s, inner = 8 * s;
    // The end ticks point towards the horizon: downwards on rungs above it and upwards on those
    // below.
    const int tick = angle > 0 ? 4 * s : -4 * s;
    for (int side : {-1, 1}) {
      if (angle >= 0) {
        const GdiPoint p[3] = {at(side * inner, w), at(side * outer, w), at(side * outer, w + (angle == 0 ? 0 : tick))};
        dc.polyline(p, 3);
      } else {
        // Below the horizon the rungs are broken in two.
        const int mid = (inner + outer) / 2;
        // At scale 1 the rung runs from 8 to 30 with its middle at 19, so the two parts cover 8 to
        // 17 and 21 to 30.
        const GdiPoint p1[2] = {at(side * inner, w), at(side * (mid - 2 * s), w)};
        const GdiPoint p2[3] = {at(side * (mid + 2 * s), w), at(side * outer, w), at(side * outer, w + tick)};
        dc.polyline(p1, 2);
        dc.polyline(p2, 3);
      }
    }
    if (angle != 0 && angle % 10 == 0) {
      for (int side : {-1, 1}) {
        // The left label starts 10 pixels further out because its text extends to the right from
        // this point.
        const GdiPoint p = at(side * (outer + 5 * s) + (side < 0 ? -10 * s : 0), w - 2 * s);
        const kov::platform::Rect& win = _place.window;
        // Labels queued at scale 1 are printed in pass 3, after the window clip of this context
        // has gone, so the position has to be tested here.
        if (p.x > win.left && p.x < win.right - 10 && p.y > win.top && p.y < win.bottom)
          text(dc, p.x, p.y, printText("%02d", std::abs(angle)), false);
      }
    }
  }
}

// Draws a vertical range scale with a caret at the target's range, a bracket for the launch ranges
// and the closing speed beside the caret. symbols calls it only with a target present.
void HeadUpDisplay::rangeScale(const CockpitRender& render, DeviceContext& dc) {
  const CockpitViewState& v = render.viewState();
  const int s = _place.scale;
  const int x = _place.centre.x + 45 * s, top = _place.centre.y - 50 * s, height = 66 * s;
  const int nm = radarRangeNm(v.radarRangeIndex);
  drawSegment(dc, x, top, x, top + height);
  drawSegment(dc, x, top, x + 3 * s, top);
  drawSegment(dc, x, top + height, x + 3 * s, top + height);
  // Fraction 0 is the bottom and 1 the top, and values outside stop at the ends. A target at 20 on
  // a 40-mile scale stands 33 pixels above the bottom at scale 1.
  auto yOf = [&](double fraction) { return top + height - wholePixels(std::clamp(fraction, 0.0, 1.0) * height); };
  const float r = v.hud.targetRangeNm;
  const int caret = yOf(std::isfinite(r) ? r / nm : 0.0);
  polyline(dc, {{x - 1, caret}, {x - 5 * s, caret - 3 * s}, {x - 5 * s, caret + 3 * s}, {x - 1, caret}});
  // Launch ranges are divided by 1853 to bring them to the miles of the scale; the bracket joins
  // entries 0 and 2.
  const int y0 = yOf(v.launchRanges[0] / (nm * 1853.0)), y1 = yOf(v.launchRanges[2] / (nm * 1853.0));
  polyline(dc, {{x + 3 * s, y0}, {x + 6 * s, y0}, {x + 6 * s, y1}, {x + 3 * s, y1}});
  text(dc, x - 7 * s, caret + 2, printText("%3dK", std::clamp(wholePixels(2.0 * v.closureRate), -999, 9999)), true);
  text(dc, x - 5 * s, top - 7 * s, printText("%3d", nm), false);
}

// Draws a small horizon in place of the ladder while the view is panned far. The line moves one
// pixel per degree: pitch 15 puts it 15 pixels below the centre.
void HeadUpDisplay::reduced(const CockpitRender& render, DeviceContext& dc) {
  const CockpitViewState& v = render.viewState();
  const FoldedAttitude a = foldAttitude(wholeDegrees(v.pitch), wholeDegrees(v.roll));
  int p = a.pitch;
  if (p < -40 || p > 40) {
    p = std::clamp(p, -40, 40);
    // In the dark half of the blink the method leaves early, so _reducedShown keeps the false that
    // draw gave it.
    if (!_reducedBlink.step(render.frameTime())) return;
  } else {
    // Within 40 degrees the timer is restarted at each call and its answer ignored, so the line
    // stays steady.
    _reducedBlink.reset();
    _reducedBlink.step(render.frameTime());
  }
  const double r = a.roll / kDegreesPerRadian;
  const double cs = std::cos(r), sn = std::sin(r);
  const CockpitPoint c = _place.centre;
  auto at = [&](int u, int w) { return GdiPoint{c.x + wholePixels(u * cs + w * sn), c.y + p + wholePixels(w * cs - u * sn)}; };
  const GdiPoint left[3] = {at(-42, 2), at(-42, 0), at(-5, 0)};
  const GdiPoint right[3] = {at(42, 2), at(42, 0), at(5, 0)};
  dc.polyline(left, 3);
  dc.polyline(right, 3);
  _reducedShown = true;
}

CockpitPoint HeadUpDisplay::hold(CockpitPoint p, bool* held) const { return holdOnEdge(_place.window, _place.centre, p, held); }

// Draws a line from 35 pixels off the centre to the edge of a held box. With the box 135 pixels
// away and half 7 it runs from 35 to 128.
void HeadUpDisplay::locator(DeviceContext& dc, CockpitPoint p, int half) {
  const CockpitPoint c = _place.centre;
  const double dx = p.x - c.x, dy = p.y - c.y;
  const double d = std::hypot(dx, dy);
  // A box this close leaves no room for the line. The test also keeps a distance of zero out of
  // the divisions below.
  if (d <= 35.0 + half) return;
  const double ux = dx / d, uy = dy / d;
  drawSegment(dc, c.x + wholePixels(35 * ux), c.y + wholePixels(35 * uy), p.x - wholePixels(half * ux),
              p.y - wholePixels(half * uy));
}

// Picks the symbols by cockpit mode and then adds the ones common to all modes. It runs after the
// window clip has been opened, so symbols that must stay inside are held there by hold or by
// clamping.
void HeadUpDisplay::symbols(CockpitRender& render, DeviceContext& dc) {
  const CockpitViewState& v = render.viewState();
  const CockpitViewHud& h = v.hud;
  const int s = _place.scale;
  const CockpitPoint c = _place.centre;
  const bool target = h.targetPresent != 0;
  auto circle = [&](int radius) {
    // The radius stays between 10 pixels and the window's shorter side. That side must be at least
    // 10, since std::clamp needs its bounds in order.
    const int r = std::clamp(radius, 10, std::min(_place.window.right - _place.window.left, _place.window.bottom - _place.window.top));
    dc.ellipse(c.x - r, c.y - r, c.x + r, c.y + r);
    return r;
  };
  auto steeringCircle = [&]() {
    // During a break-away the circle is omitted and commonSymbols draws a large cross instead.
    if (h.breakAway) return;
    const int r = circle(wholePixels(12.0 * s * h.allowableSteering));
    if (!target) return;
    // A small triangle outside the circle at the target angle, clockwise from up.
    const double a = h.targetAngle + 3.141592653589793;
    // The half turn added to the angle means a target angle of 0 gives ux 0 and uy 1, the bottom
    // of the circle, and half a turn gives the top.
    const double ux = std::sin(a), uy = -std::cos(a);
    const GdiPoint tip{c.x + wholePixels(r * ux), c.y + wholePixels(r * uy)};
    // The base lies 4 pixels outside the circle and 2 to each side of the radius, so the triangle
    // points inwards with its tip on the circle.
    const GdiPoint b1{c.x + wholePixels((r + 4) * ux - 2 * uy), c.y + wholePixels((r + 4) * uy + 2 * ux)};
    const GdiPoint b2{c.x + wholePixels((r + 4) * ux + 2 * uy), c.y + wholePixels((r + 4) * uy - 2 * ux)};
    const GdiPoint tri[4] = {tip, b1, b2, tip};
    dc.polyline(tri, 4);
  };
  auto diamond = [&](CockpitViewPoint at) {
    const CockpitPoint p = hold({at.x, at.y}, nullptr);
    polyline(dc, {{p.x, p.y - 7}, {p.x + 7, p.y}, {p.x, p.y + 7}, {p.x - 7, p.y}, {p.x, p.y - 7}});
  };
  // Reset on each call because only some of the modes below set them again.
  _dotShown = false;
  _pipperShown = false;
  _arcDegrees = 0;
  switch (h.cockpitMode) {
    case 0:
      if (!_place.reduced && h.selection) {
        const kov::platform::Rect& w = _place.window;
        // A lateral deviation of one degree shifts the upright bar 12 pixels at scale 1. Both bars
        // are held one pixel inside the window, so a large deviation still shows its direction.
        const int X = std::clamp(c.x + wholePixels(12.0 * s * h.approachLateral * kDegreesPerRadian), w.left + 1, w.right - 1);
        const int Y = std::clamp(c.y + wholePixels(12.0 * s * h.approachVertical * kDegreesPerRadian), w.top + 1, w.bottom - 1);
        const int l = 16 * s;
        drawSegment(dc, c.x - l, Y, c.x + l, Y);
        drawSegment(dc, c.x - l, Y - 1, c.x - l, Y + 2);
        drawSegment(dc, c.x + l, Y - 1, c.x + l, Y + 2);
        drawSegment(dc, X, c.y - l, X, c.y + l);
        drawSegment(dc, X - 1, c.y - l, X + 2, c.y - l);
        drawSegment(dc, X - 1, c.y + l, X + 2, c.y + l);
      }
      break;
    case 1:
      steeringCircle();
      if (h.diamondShown) diamond(h.diamond);
      if (target) rangeScale(render, dc);
      break;
    case 2:
      steeringCircle();
      if (target) {
        bool held = false;
        const CockpitPoint p = hold({h.target.x, h.target.y}, &held);
        // The timer is stepped on each call but restarted while the target is inside the window.
        // The dot is therefore steady there and blinks only when held on the edge.
        const bool on = _dotBlink.step(render.frameTime());
        if (!held) _dotBlink.reset();
        _dotShown = !held || on;
        if (_dotShown) filledDot(dc, p.x, p.y);
        rangeScale(render, dc);
      }
      break;
    case 3:
    case 4:
      gunReticle(render, dc);
      if (target) rangeScale(render, dc);
      break;
    case 5:
    case 6: bombing(render, dc); break;
    case 7:
      if (v.seekerState) diamond(h.diamond);
      if (target) rangeScale(render, dc);
      break;
    case 8:
      if (h.diamondShown) diamond(h.diamond);
      break;
    default: break;
  }
  commonSymbols(render, dc);
}

// Draws what does not depend on the mode's own symbols: target box, boresight, direction markers,
// marked point, seeker box, steerpoint and crosses. Parts that change the text alignment put it
// back before going on.
void HeadUpDisplay::commonSymbols(CockpitRender& render, DeviceContext& dc) {
  const CockpitViewState& v = render.viewState();
  const CockpitViewHud& h = v.hud;
  const int s = _place.scale;
  const CockpitPoint c = _place.centre;
  _targetHeld = false;
  _rawBoxShown = false;
  if (h.targetPresent || v.radarMapTargetShown) {
    // Whole-number halving gives a half size of 5 from radar mode 7 upwards and 7 below it.
    const int size = v.radarMode >= 7 ? 10 : 15;
    const int half = size / 2;
    if (render.description().debug) {
      // The debug cockpit shows where the target stands before it is held in the window.
      dc.selectPen(kov::platform::Pen::solid({255, 255, 255}, 1));
      box(dc, h.rawTarget.x, h.rawTarget.y, half);
      dc.selectPen(kov::platform::Pen::solid(rgbOfColour(render.stepColour()), 1));
      _rawBoxShown = true;
    }
    bool held = false;
    const CockpitPoint p = hold({h.target.x, h.target.y}, &held);
    box(dc, p.x, p.y, half);
    // A target outside the window is crossed out on the edge and joined to the centre by a locator
    // line, so it cannot be taken for its true position.
    if (held) {
      locator(dc, p, half);
      drawSegment(dc, p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
      drawSegment(dc, p.x + half, p.y - half, p.x - half - 1, p.y + half + 1);
    }
    _targetHeld = held;
    if (h.targetExtra && (h.cockpitMode == 1 || h.cockpitMode == 2))
      polyline(dc, {{p.x, p.y + half - 6}, {p.x + 3, p.y + half}, {p.x - 3, p.y + half}, {p.x, p.y + half - 6}});
    if (!h.targetLabel.empty()) {
      dc.setTextAlign(kov::platform::TA_CENTER | kov::platform::TA_BOTTOM);
      dc.textOut(p.x, p.y - half - 1, h.targetLabel);
      dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
    }
  }
  // A selection hides the boresight cross; in mode 0 the approach bars occupy the centre then.
  if (!_place.reduced && !h.selection) {
    const CockpitPoint b = _place.boresight;
    drawSegment(dc, b.x - 4, b.y, b.x + 5, b.y);
    drawSegment(dc, b.x, b.y - 5, b.x, b.y + 10);
  }
  _directionsDrawn = 0;
  if (h.directionsShown) directionMarkers(render, dc);
  if (h.markedShown) {
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BOTTOM);
    dc.textOut(0, 15, h.markedText);
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
    // Unlike the target and the seeker, the marked point is not held in the window.
    filledDot(dc, h.marked.x, h.marked.y);
  }
  if (h.seekerShown && v.seekerState) {
    bool held = false;
    const CockpitPoint p = hold({h.seeker.x, h.seeker.y}, &held);
    box(dc, p.x, p.y, 5);
    drawSegment(dc, p.x, p.y - 5, p.x, p.y - 9);
    drawSegment(dc, p.x, p.y + 5, p.x, p.y + 9);
    drawSegment(dc, p.x - 5, p.y, p.x - 9, p.y);
    drawSegment(dc, p.x + 5, p.y, p.x + 9, p.y);
    if (held) locator(dc, p, 5);
  }
  const int count = std::clamp(v.steerpointCount, 0, CockpitViewState::kSteerpoints);
  const int current = std::max(v.currentSteerpoint, 0);
  // An index past the end draws nothing: with 3 steerpoints the indices 0 to 2 are shown. The
  // negative ones were raised to 0 above.
  if (h.steerpointShown && current < count) {
    const CockpitPoint p = hold({h.steerpoint.x, h.steerpoint.y}, nullptr);
    dc.ellipse(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
    const bool special = v.steerpoints[static_cast<std::size_t>(current)].kind == 5;
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
    dc.textOut(p.x + 6, p.y + 6, special ? std::string("T") : printText("%d", current + 1));
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_BASELINE);
  }
  _centreCross = v.radarMode == 3;
  if (_centreCross) {
    drawSegment(dc, c.x - 30 * s, c.y, c.x + 30 * s, c.y);
    drawSegment(dc, c.x, c.y - 20 * s, c.x, c.y + 20 * s);
  }
  if (h.breakAway) {
    const int l = 30 * s;
    drawSegment(dc, c.x - l, c.y - l, c.x + l, c.y + l);
    drawSegment(dc, c.x + l, c.y - l, c.x - l, c.y + l);
  }
}

// Each marker stands on the circle of half the view height around the view's middle, in
// the direction of its screen point: a coloured block with a line inward from it that
// lengthens as its value rises.
void HeadUpDisplay::directionMarkers(const CockpitRender& render, DeviceContext& dc) {
  const CockpitViewHud& h = render.viewState().hud;
  // In the panel modes the circle uses only the part of the screen above the panel. The lower
  // bound of 2 keeps half at 1 or more.
  const int height = panelViewMode(render.viewState().viewMode) ? std::clamp(render.panelTop(), 2, 480) : 480;
  const int half = height / 2;
  for (int i = 0; i < h.directionCount; ++i) {
    const CockpitViewDirection& d = h.directions[static_cast<std::size_t>(i)];
    // The angle is measured from straight down, so sine gives x and cosine gives y: a point level
    // with the middle and to its right gives ux 1 and uy 0.
    const double a = std::atan2(static_cast<double>(d.point.x - 320), static_cast<double>(std::min(d.point.y, height - 8) - half));
    const double ux = std::sin(a), uy = std::cos(a);
    const double value = std::clamp(static_cast<double>(d.value), 0.0, 1.0);
    const int inner = std::min(wholePixels((1.0 - value) * 100.0 + 0.8 * half), half);
    const int ox = 320 + wholePixels(half * ux), oy = half + wholePixels(half * uy);
    drawSegment(dc, ox, oy, 320 + wholePixels(inner * ux), half + wholePixels(inner * uy));
    const kov::platform::Rgb colour = d.flag ? kov::platform::Rgb{0, 0, 255} : kov::platform::Rgb{255, 0, 0};
    dc.fillRect(Rect{ox - 3, oy - 3, ox + 4, oy + 3}, colour);
    ++_directionsDrawn;
  }
}

// Places the reticle for pass 3 to copy and draws the range arc into the context now. Mode 3 works
// the centre out from the lead angles and the gun origin; mode 4 uses the given pipper position.
void HeadUpDisplay::gunReticle(CockpitRender& render, DeviceContext& dc) {
  if (_place.reduced) return;
  const CockpitViewState& v = render.viewState();
  const CockpitViewHud& h = v.hud;
  CockpitPoint centre{h.gunPipper.x, h.gunPipper.y};
  if (h.cockpitMode == 3) {
    centre = {_place.gunOrigin.x + wholePixels(12.0 * h.gunLeadAzimuth * kDegreesPerRadian),
              _place.gunOrigin.y + wholePixels(12.0 * h.gunLeadElevation * kDegreesPerRadian)};
  }
  const kov::platform::Rect& w = _place.window;
  // The centre of the 32-pixel image may reach the window's edges but not pass them. std::max
  // keeps the upper bound from falling below the lower one, which std::clamp requires.
  const int left = std::clamp(centre.x - 16, w.left - 16, std::max(w.left - 16, w.right - 16));
  const int top = std::clamp(centre.y - 16, w.top - 16, std::max(w.top - 16, w.bottom - 18));
  _reticle = {left, top};
  _reticleShown = true;
  if (!h.targetPresent || !std::isfinite(h.targetRangeNm)) return;
  const double r = std::max(0.0, static_cast<double>(h.targetRangeNm));
  if (r >= 1.95) return;
  // The sweep is half a turn per mile: a range of 0.5 gives 90 degrees and 1.0 gives 180. The
  // limit of 1.95 above stops it short of a full circle.
  const double a = r * 0.5 * 2.0 * 3.141592653589793;
  // Sweeps of 3 degrees or less are dropped. GDI draws the whole ellipse when the start and end of
  // an arc coincide, which a tiny sweep comes close to.
  if (a <= 0.05235987715) return;
  const int cx = left + 16, cy = top + 16;
  dc.selectPen(kov::platform::Pen::solid(rgbOfColour(render.stepColour()), 2));
  // GDI runs arcs counterclockwise by default, so the arc starts at the range angle and goes back
  // to the top, covering the sweep clockwise from up.
  dc.arc(left + 5, top + 5, left + 27, top + 27, cx + wholePixels(23 * std::sin(a)), cy - wholePixels(23 * std::cos(a)), cx,
         top);
  dc.selectPen(kov::platform::Pen::solid(rgbOfColour(render.stepColour()), 1));
  _arcDegrees = wholePixels(a * kDegreesPerRadian);
}

// Draws the bomb sight for modes 5 and 6. The sub-mode and the release cue choose between a pipper
// with its fall line, a steering line with a time cue, and a mark that travels along the fall
// line.
void HeadUpDisplay::bombing(CockpitRender& render, DeviceContext& dc) {
  const CockpitViewState& v = render.viewState();
  const CockpitViewHud& h = v.hud;
  if (_place.reduced) return;
  const CockpitPoint o = _place.boresight;
  CockpitPoint p{h.pipper.x, h.pipper.y};
  const kov::platform::Rect& w = _place.window;
  // The point is held relative to the boresight and not the window centre, because the fall line
  // starts there.
  p = holdOnEdge(w, o, p, nullptr);
  _pipper = p;
  // The timer is stepped even when blinking is off. In the dark half the method leaves with
  // _pipperShown still false, although _pipper already holds the new position.
  const bool on = _pipperBlink.step(render.frameTime());
  if (h.pipperBlink && !on) return;
  const double a = std::atan2(static_cast<double>(p.x - o.x), static_cast<double>(p.y - o.y));
  auto fallLine = [&]() {
    // Stopping 9 pixels short of the pipper keeps the line out of the ring of radius 8.
    drawSegment(dc, p.x - wholePixels(9 * std::sin(a)), p.y - wholePixels(9 * std::cos(a)), o.x, o.y);
  };
  auto ring = [&]() { dc.ellipse(p.x - 8, p.y - 8, p.x + 9, p.y + 9); };
  if (h.bombingSubMode == 0) {
    fallLine();
    ring();
    filledDot(dc, p.x, p.y);
  } else if (h.bombingSubMode == 1 && h.releaseCue) {
    ring();
    const double r = v.roll;
    // The steering line tilts with the roll and extends 400 pixels to both sides, hence the window
    // clip around it.
    const double ux = std::cos(r), uy = -std::sin(r);
    dc.setClip(w);
    drawSegment(dc, p.x - wholePixels(400 * ux), p.y - wholePixels(400 * uy), p.x + wholePixels(400 * ux),
                p.y + wholePixels(400 * uy));
    // The cue closes in on the pipper as time runs out: 10 seconds or more give 100 pixels, 5 give
    // 50 and 0 puts it on the pipper.
    const double t = std::clamp(h.timeToRelease * 0.1, 0.0, 1.0) * 100.0;
    // The cue stands across the steering line, t pixels along it from the pipper.
    const int qx = p.x - wholePixels(t * uy), qy = p.y + wholePixels(t * ux);
    drawSegment(dc, qx - wholePixels(10 * ux), qy - wholePixels(10 * uy), qx + wholePixels(10 * ux), qy + wholePixels(10 * uy));
    dc.setClip(Rect{0, 0, 640, 480});
    filledDot(dc, p.x, p.y);
  } else if (h.bombingSubMode == 1) {
    const double d = std::hypot(p.x - o.x, p.y - o.y);
    // Before the cue the mark moves from the boresight to the pipper over the last ten seconds:
    // with 4 seconds left it has covered 0.6 of the distance.
    const double t = std::clamp((10.0 - h.timeToRelease) * 0.1, 0.0, 1.0) * d;
    const double ux = std::sin(a), uy = std::cos(a);
    const int qx = o.x + wholePixels(t * ux), qy = o.y + wholePixels(t * uy);
    drawSegment(dc, qx - wholePixels(10 * uy), qy + wholePixels(10 * ux), qx + wholePixels(10 * uy), qy - wholePixels(10 * ux));
    fallLine();
  } else {
    // Other sub-modes draw nothing and must not reach the line that reports the pipper as shown.
    return;
  }
  _pipperShown = true;
}

// In mode 22 with the view panned far, draws a circle at the pointer and an arrow from the screen
// centre towards the place where the display would stand.
void HeadUpDisplay::drawPointer(CockpitRender& render, DeviceContext& dc) {
  const CockpitViewState& v = render.viewState();
  const int h = render.panelX(), vv = render.panelY();
  if (v.viewMode != 22 || !(h >= 250 || h <= -250 || vv >= 200)) return;
  const CockpitViewPoint p = v.hud.pointer;
  dc.ellipse(p.x - 20, p.y - 20, p.x + 20, p.y + 20);
  const CockpitDescription& d = render.description();
  // The same sum as in hudPlacement for the display that is not reduced, so the two must change
  // together.
  const CockpitPoint hud{320 - h, vv + d.mainOffsetY - d.hudCentreY};
  const double dx = hud.x - 320, dy = hud.y - 240;
  const double len = std::hypot(dx, dy);
  // With the display at the screen centre there is no direction to show, and the division below
  // would be by about zero.
  if (len < 1.0) return;
  const double ux = dx / len, uy = dy / len;
  const GdiPoint tip{320 + wholePixels(60 * ux), 240 + wholePixels(60 * uy)};
  drawSegment(dc, 320, 240, tip.x, tip.y);
  // The arrowhead's base lies 10 pixels behind the tip and 5 to each side of the line.
  const GdiPoint tri[4] = {tip, {tip.x - wholePixels(10 * ux - 5 * uy), tip.y - wholePixels(10 * uy + 5 * ux)},
                           {tip.x - wholePixels(10 * ux + 5 * uy), tip.y - wholePixels(10 * uy - 5 * ux)}, tip};
  dc.polyline(tri, 4);
}

}  // namespace cockpitview
