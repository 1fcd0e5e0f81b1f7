/*
 * Draws the working parts of the cockpit panel: attitude dial, lens ball, gauges, tapes, head-up
 * display frame and multi-function displays. Loading builds the surfaces from the description;
 * after that, methods that take a pass number act only in the passes they know, with surface
 * copies in the early passes and pen work in pass 4. A display page has two layers: its fixed part
 * is painted into the panel strips when something changes, while live values go straight to the
 * screen over the restored panel. Button presses either change state kept here or go out as game
 * events.
 */
#include "cockpitview/cockpit_instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpitview/cockpit_draw.h"
#include "cockpit/cockpit_display_data.h"
#include "kernel/game_events.h"
#include "platform/trace.h"

namespace cockpitview {

using kov::platform::DeviceContext;
using kov::platform::GdiPoint;
using kov::platform::Rgb;

namespace {

constexpr double kDegreesPerRadian = 57.29577995691645;
// Side of a display page in pixels, the same on the image sheet, in the scratch picture and on the
// panel, so pages are copied without scaling.
constexpr int kMfdSize = 132;
// Sent with the wanted page and the display's number; the page itself changes only when the view
// state comes back with it.
constexpr int kGameEventMfdPage = 91;



void textLeft(CockpitRender& render, Surface& target, int x, int y, const std::string& s) {
  render.drawTextLeft(x, y, target, s.c_str(), static_cast<int>(s.size()));
}
void textRight(CockpitRender& render, Surface& target, int x, int y, const std::string& s) {
  render.drawTextRight(x, y, target, s.c_str(), static_cast<int>(s.size()));
}

// True only for a completed copy, so a lost surface counts as a failure like any other; callers
// that must reload after a loss call blitWithFallback themselves.
bool copyRect(Surface& dst, int x, int y, Surface& src, const Rect& rect, bool keyed) {
  return blitWithFallback(dst, x, y, src, rect, keyed) == BlitOutcome::Ok;
}

// Twelve wing and ladder segments of the attitude dial, in dial units.
constexpr int kDialSegments[12][4] = {{0, 0, 20, 6},    {0, 0, -20, 6},   {0, 0, 15, 15},  {0, 0, -15, 15},
                                      {-3, -4, 3, -4},  {-8, -8, 8, -8},  {-3, -12, 3, -12}, {-8, -16, 8, -16},
                                      {-3, 4, 3, 4},    {-8, 8, 8, 8},    {-3, 12, 3, 12},   {-8, 16, 8, 16}};
// The sky as a quad in dial units, resting on the horizon line at 0 and reaching 90 units up,
// since negative y is up. It is larger than the dial's markings so that it still covers the window
// when turned; the clip cuts off the rest.
constexpr int kSky[4][2] = {{-30, 0}, {30, 0}, {30, -90}, {-30, -90}};

// Stations of the stores page: count and name positions and alignment.
struct StationPlace {
  int station, countX, countY, nameX, nameY;
  // When set, the x values are the right end of the text, not its start.
  bool right;
};
constexpr StationPlace kStationPlaces[] = {{2, 4, 22, 4, 32, false},    {1, 4, 42, 4, 52, false},
                                           {0, 4, 62, 4, 72, false},    {6, 128, 22, 128, 32, true},
                                           {7, 128, 42, 128, 52, true}, {8, 128, 62, 128, 72, true},
                                           {3, 24, 3, 17, 12, false},   {4, 64, 3, 57, 12, false},
                                           {5, 104, 3, 97, 12, false}};

}  // namespace

// Keeps the sign of the angle: -370 degrees gives -10, so results lie in -359..359. foldAttitude
// relies on that range, as it adds 360 only once. A value that is not finite gives 0.
int wholeDegrees(float radians) { return wholePixels(static_cast<double>(radians) * kDegreesPerRadian) % 360; }

// Brings pitch into -90..90 for the dial and turns the roll by half a circle when the aircraft is
// past the vertical. Pitch -30 becomes 330 and then -30 again with the roll kept; pitch 120 with
// roll 10 becomes 60 with roll 190. The returned roll can exceed 360, which is harmless as it only
// feeds sine and cosine.
FoldedAttitude foldAttitude(int pitch, int roll) {
  if (pitch < 0) pitch += 360;
  if (roll < 0) roll += 360;
  // Past the vertical the dial is seen upside down. 270 itself is straight down: it folds
  // like the angles just below it (-90), not into a shift of 270 units.
  if (pitch > 90 && pitch < 270) {
    pitch = 180 - pitch;
    roll += 180;
  } else if (pitch >= 270) {
    pitch -= 360;
  }
  return {pitch, roll};
}

// The value's part is held at 0 or above before the offset is added, so a negative reading rests
// the needle at its zero mark instead of turning it backward. With 0.01 radians per unit and
// offset 1.5, a value of 20 gives 1.7 and -20 gives 1.5.
float needleAngle(float value, float radiansPerUnit, float angleOffset) {
  const float a = std::isfinite(value) && std::isfinite(radiansPerUnit) ? radiansPerUnit * value : 0.0f;
  return std::max(a, 0.0f) + (std::isfinite(angleOffset) ? angleOffset : 0.0f);
}

// The long needle turns once in 1000 feet and the short one once in 10000. At 762 metres, about
// 2500 feet, they stand at 2.5 turns and a quarter turn past the offset. Whole turns are left in,
// and heights below zero hold both needles at the offset.
AltimeterAngles altimeterAngles(float metres, float angleOffset) {
  const double feet = std::isfinite(metres) ? metres * 3.2808398544653277 : 0.0;
  const double offset = std::isfinite(angleOffset) ? angleOffset : 0.0;
  return {static_cast<float>(std::max(feet * 0.001 * 6.283185, 0.0) + offset),
          static_cast<float>(std::max(feet * 0.0001 * 6.283185, 0.0) + offset)};
}

// First tape row seen in the window: the window is centred on the tape, moved by the shift and
// then held inside it. For a tape of 200, a window of 50 and a shift of 90, the row would be 165
// and is held at 150. A window taller than the tape starts at 0.
int tapeTop(int panelHeight, int windowHeight, int shift) {
  const int t = panelHeight / 2 - windowHeight / 2 + shift;
  return std::clamp(t, 0, std::max(panelHeight - windowHeight, 0));
}

// One tape height stands for 60000 feet per minute, and a climb moves the window up the tape,
// hence the minus. A climb of 3000 on a tape 410 high gives 20.5, cut to 20, so the shift is -20.
int varioShift(float feetPerMinute, int panelHeight) {
  return -wholePixels(static_cast<double>(feetPerMinute) * panelHeight * 1.6666666666666667e-5);
}

// Each degree moves the window by a fiftieth of the tape's height. On a tape 400 high, 0.1 radians
// is 5.73 degrees at 8 pixels each, which gives 45.
int aoaShift(float radians, int panelHeight) {
  return wholePixels(panelHeight * 0.02 * static_cast<double>(radians) * kDegreesPerRadian);
}

// Indices count from 1, and one outside 1..6 reads as the shortest range. The ranges double from
// step to step, and blitRangeLabel depends on that to find a label.
int radarRangeNm(int rangeIndex) {
  constexpr int kRanges[] = {5, 10, 20, 40, 80, 160};
  return rangeIndex >= 1 && rangeIndex <= 6 ? kRanges[rangeIndex - 1] : 5;
}

// Gives the page's background square on the image sheet and the label to write on it. Whether a
// page is valid depends on its number alone, never on the mode or the source, so drawMfd may ask
// with zeros for both.
MfdPageLook mfdPageLook(int page, int radarMode, int tvSource) {
  switch (page) {
    case 0: return {true, 0, 0, ""};
    case 1: return {true, 0, 132, ""};
    case 2:
      // Modes 7 and 8 have backgrounds of their own and no label. The remaining modes share one
      // background and are told apart by the label, which stays empty for a mode outside 0..6.
      if (radarMode == 7) return {true, 132, 660, ""};
      if (radarMode == 8) return {true, 132, 528, ""};
      {
        constexpr const char* kModes[] = {"OFF", "STBY", "STT", "BORE", "LRS", "TWS", "ACM"};
        return {true, 0, 264, radarMode >= 0 && radarMode <= 6 ? kModes[radarMode] : ""};
      }
    case 3: return {true, 0, 396, ""};
    case 4: return {true, 0, 0, ""};
    // The background depends on whether a source is present, which is why buildMfdPage rebuilds
    // this page when the seeker state changes between zero and non-zero.
    case 5: return {true, 0, tvSource != 0 ? 792 : 0, ""};
    case 6: return {true, 0, 660, ""};
    case 7: return {true, 132, 0, ""};
    case 8: return {true, 0, 0, ""};
    case 9: return {true, 0, 0, ""};
    // From here to page 13 the pages share the sheet's first square and are told apart by their
    // label.
    case 10: return {true, 0, 0, "harm"};
    case 11: return {true, 0, 0, "inventory"};
    case 12: return {true, 0, 0, "lt"};
    case 13: return {true, 0, 0, "comm"};
    default: return {};
  }
}

// Makes the text lines of the damage page with their places inside the display. With two engines
// and only word 4 set, the left engine reads GO and the right one NOGO. With any other engine
// count the side letter is dropped and words 3 to 5 and 7 are not reported.
std::vector<DamageLine> damageLines(const std::array<int, 25>& d, int engines, bool ecm) {
  // Words 0..2 make the left engine line, 3..5 the right one, 6 and 7 the afterburners,
  // and each further line has one word of its own from 8 on.
  auto go = [&](std::initializer_list<int> words) {
    // One non-zero word among those of a line is enough to make the whole line NOGO.
    for (int w : words)
      if (d[static_cast<std::size_t>(w)] != 0) return "NOGO";
    return "GO";
  };
  const bool two = engines == 2;
  const char* side = two ? "L" : "";
  std::vector<DamageLine> out;
  out.push_back({printText("ENG %s %s", side, go({0, 1, 2})), 12, 10});
  out.push_back({printText("AB %s %s", side, go({6})), 72, 10});
  if (two) {
    out.push_back({printText("ENG R %s", go({3, 4, 5})), 12, 19});
    out.push_back({printText("AB R %s", go({7})), 72, 19});
  }
  struct Line {
    const char* f;
    int x, y;
  };
  constexpr Line kLines[] = {{"INS  %s", 72, 34},  {"FUEL %s", 12, 43},  {"RDR  %s", 72, 43}, {"AILN %s", 12, 52},
                             {"RWR  %s", 72, 52},  {"FLTC %s", 12, 61},  {"WPNS %s", 72, 61}, {"FLAP %s", 12, 70},
                             {"GUN  %s", 72, 70},  {"GEAR %s", 12, 79},  {"ECM  %s", 72, 79}, {"HUD  %s", 12, 88},
                             {"A/P  %s", 72, 88},  {"BRAK %s", 12, 97},  {"ELCT %s", 72, 97}, {"GNRT %s", 72, 106}};
  // The sixteen lines below use words 8 to 23 in table order, so a new line in the middle of the
  // table would shift the words of all lines after it.
  int word = 8;
  for (const Line& l : kLines) {
    // The word is counted before the line may be skipped. Without ECM its word 18 is passed over,
    // and the HUD line still reads word 19.
    const int w = word++;
    // The ECM line is recognised by its place on the page, so moving it in the table means
    // changing this test too.
    if (l.y == 79 && l.x == 72 && !ecm) continue;
    out.push_back({printText(l.f, go({w})), l.x, l.y});
  }
  return out;
}

// Loading.

bool CockpitInstrumentSet::load(CockpitRender& render) {
  // Starting from nothing makes a repeated load possible. Clearing the built and drawn marks below
  // makes every display rebuild its page, since the panel strips may no longer hold it.
  release();
  const CockpitDescription& d = render.description();
  SurfaceMaker& maker = render.surfaceMaker();
  const std::string dir = render.cockpitDir();
  _built = {};
  _drawn = {};
  // The horizon mask: the panel square of the dial, laid over the attitude page.
  if (d.horizonActive && d.horizonOnMfd && d.horizonRadius > 0) {
    const int r = d.horizonRadius;
    _horizonMask = maker.create(2 * r, 2 * r, kKeyPanel, false);
    if (_horizonMask) {
      const int px = d.horizonX - r, py = d.horizonY - r;
      // The dial's square can lie across the border of two strips, so two neighbouring strips are
      // tried. On the last strip both rounds copy the same pixels.
      for (int part = 0; part < 2 && px >= 0; ++part) {
        const int s = std::min(px / CockpitRender::kStripWidth + part, 5);
        Surface* strip = render.strip(s);
        if (!strip) continue;
        // Left edge of the square measured from this strip. If the square begins 30 pixels before
        // the strip, this is -30: the copy then starts at the strip's column 0 and lands 30 pixels
        // into the mask.
        const int sx = px - s * CockpitRender::kStripWidth;
        Rect from{std::max(sx, 0), py - d.stripTop[static_cast<std::size_t>(s)], 0, 0};
        from.right = std::min(sx + 2 * r, strip->width());
        from.bottom = std::min(from.top + 2 * r, strip->height());
        const int tx = from.left - sx, ty = from.top - (py - d.stripTop[static_cast<std::size_t>(s)]);
        if (from.top >= 0 && !from.empty()) copyRect(*_horizonMask, tx, ty, *strip, from, false);
      }
    } else {
      kov::platform::traceMessage("Can't create horizon mask");
    }
  }
  // The surface is required but the texture is not: without it the ball is never copied to the
  // screen, as drawLensHorizon asks whether the lens is loaded.
  if (d.lensActive && d.lensRadius > 0) {
    _lensSurface = maker.create(2 * d.lensRadius, 2 * d.lensRadius, kKeyCyan, false);
    if (!_lensSurface) return false;
    if (!_lens.load(*_lensSurface, d.bitmapFileName(dir, "LENHORIZON"), 2 * d.lensRadius, static_cast<float>(d.lensFactor)))
      kov::platform::traceMessage("Lens horizon texture missing");
  }
  // An inactive tape counts as success and leaves its surface empty, which drawTapes takes as
  // nothing to draw.
  auto loadTape = [&](const TapeDesc& t, const char* section, std::unique_ptr<Surface>& out) {
    if (!t.active) return true;
    out = maker.create(t.width, t.tapeHeight, kKeyCyan, false);
    if (!out) return false;
    loadBitmapToSurface(*out, d.bitmapFileName(dir, section));
    return true;
  };
  if (!loadTape(d.vario, "PANELVARIO", _varioTape) || !loadTape(d.aoa, "PANELAOA", _aoaTape)) return false;
  // The head-up display frame in four pieces around the glass.
  const int w = d.hudWidth, h = d.hudHeight, mx = d.hudMaskX, my = d.hudMaskY, my2 = d.hudMaskY2;
  // These limits give all four pieces a positive width and height. A description that breaks one
  // loads without a frame, and drawHudFrame then does nothing.
  if (d.hudFile != "NULL" && w > 0 && h > 0 && mx > 0 && 2 * mx < w && my > 0 && my < my2 && my2 < h) {
    auto frame = maker.create(w, h, kKeyCyan, true);
    if (!frame) return false;
    loadBitmapToSurface(*frame, d.bitmapFileName(dir, "HUD"));
    // The night shade is applied before the frame is cut up, so the four pieces match at their
    // seams.
    applyNightShade(*frame, render.lastTimeOfDay(), d.nightRed, d.nightGreen, d.nightBlue);
    // Top, bottom, left and right, an order drawHudFrame repeats when placing them. A 302 by 183
    // frame with masks 37, 17 and 141 gives a top of 302 by 17, a bottom of 302 by 42 and sides of
    // 37 by 124 around a glass of 228 by 124.
    const Rect pieces[4] = {{0, 0, w, my}, {0, my2, w, h}, {0, my, mx, my2}, {w - mx, my, w, my2}};
    for (std::size_t i = 0; i < 4; ++i) {
      _hudPieces[i] = maker.create(pieces[i].width(), pieces[i].height(), kKeyCyan, false);
      if (!_hudPieces[i]) {
        kov::platform::traceMessage(printText("can't create surface %d", static_cast<int>(i)).c_str());
        return false;
      }
      copyRect(*_hudPieces[i], 0, 0, *frame, pieces[i], false);
    }
  }
  return true;
}

// Can be called at any time, also twice. The radar map and the full-screen display are not dropped
// here; buildMfdPage and drawHud let go of them when their mode ends.
void CockpitInstrumentSet::release() {
  _horizonMask.reset();
  _lensSurface.reset();
  _varioTape.reset();
  _aoaTape.reset();
  for (auto& p : _hudPieces) p.reset();
  _lens.release();
}

// Puts back the panel around a centre given in panel coordinates. A square that begins left of the
// panel is made narrower, not moved: centre 20 with radius 30 restores columns 0 to 50. The result
// tells whether the area was restored.
bool CockpitInstrumentSet::restoreSquare(CockpitRender& render, int panelX, int panelY, int radius) {
  const int left = std::max(panelX - radius, 0);
  return render.restorePanelArea(left, panelY - radius, panelX + radius - left, 2 * radius);
}

// The attitude dial.

void CockpitInstrumentSet::drawDial(CockpitRender& render, DeviceContext& dc, int cx, int cy) {
  // The dial is drawn around a screen point, so both the panel's own horizon and the attitude page
  // use it. It leaves its own pen selected and the clip open to the whole screen, and callers have
  // to set back what they need.
  const CockpitDescription& d = render.description();
  const CockpitViewState& v = render.viewState();
  const int r = d.horizonRadius;
  const double scale = std::isfinite(d.horizonScale) ? d.horizonScale : 1.0;
  const FoldedAttitude a = foldAttitude(wholeDegrees(v.pitch), wholeDegrees(v.roll));
  const double angle = a.roll * 0.017453292;
  const double s = std::sin(angle) * scale, c = std::cos(angle) * scale;
  // The horizon moves half a dial unit for each degree of pitch, along the turned vertical. At
  // scale 1, level wings and pitch 21, it sinks by 10 pixels and shows more sky.
  const int dx = wholePixels(s * a.pitch * 0.5), dy = wholePixels(c * a.pitch * 0.5);
  // Turns a point in dial units by the roll, scales it and moves it to the shifted centre. Screen
  // y grows downward, so with a small positive roll the right end of a segment rises.
  auto at = [&](int u, int w) {
    return GdiPoint{cx + dx + wholePixels(s * w + c * u), cy + dy + wholePixels(c * w - s * u)};
  };
  dc.setClip(Rect{cx - r, cy - r, cx + r, cy + r});
  // The ground fills the whole square first and the sky is laid over it, so only the sky needs a
  // turned shape.
  dc.fillRect(Rect{cx - r, cy - r, cx + r, cy + r}, rgbOfColour(d.groundColour));
  dc.selectPen(kov::platform::Pen::solid({255, 255, 255}, 1));
  dc.selectBrush(kov::platform::Brush::solid(rgbOfColour(d.skyColour)));
  GdiPoint sky[4];
  for (int i = 0; i < 4; ++i) sky[i] = at(kSky[i][0], kSky[i][1]);
  dc.polygon(sky, 4);
  // An empty brush keeps later outlines on this context, such as the box around a selected
  // station, from being filled with the sky colour.
  dc.selectBrush(kov::platform::Brush::none());
  for (const auto& seg : kDialSegments) {
    const GdiPoint p = at(seg[0], seg[1]), q = at(seg[2], seg[3]);
    dc.moveTo(p.x, p.y);
    dc.lineTo(q.x, q.y);
  }
  dc.setClip(Rect{0, 0, kScreenWidth, kScreenHeight});
}

// Pass 3 puts the bare panel back and pass 4 draws the dial on it. Nothing happens when the
// horizon belongs to a display page, which drawMfdLines then draws.
void CockpitInstrumentSet::drawPanelHorizon(CockpitRender& render, int pass, DeviceContext* dc) {
  const CockpitDescription& d = render.description();
  if (!d.horizonActive || d.horizonOnMfd || d.horizonRadius <= 0) return;
  const int panelX = d.horizonStrip * CockpitRender::kStripWidth + d.horizonX;
  // A panel column becomes a screen column by taking off the panel's scroll and 640: with no
  // scroll, panel column 960 is at screen column 320, the line on which drawHudFrame centres the
  // frame.
  const int cx = panelX - render.panelX() - 640;
  const int cy = render.panelY() + d.mainOffsetY + d.horizonY;
  if (pass == 4 && dc) {
    drawDial(render, *dc, cx, cy);
    // drawDial leaves its white pen selected, so the pen of the current step is put back for
    // whoever draws next.
    dc->selectPen(kov::platform::Pen::solid(rgbOfColour(render.stepColour()), 1));
  } else if (pass == 3) {
    restoreSquare(render, panelX, d.horizonY, d.horizonRadius);
  }
}

// Pass 1 renders the ball into its own surface, and pass 2 copies the finished picture to the
// screen, so the copy shows the attitude rendered in pass 1.
void CockpitInstrumentSet::drawLensHorizon(CockpitRender& render, int pass) {
  const CockpitDescription& d = render.description();
  if (!d.lensActive || !_lensSurface || !render.targetSurface()) return;
  const int r = d.lensRadius;
  const CockpitViewState& v = render.viewState();
  if (pass == 1) {
    _lens.draw(*_lensSurface, Rect{0, 0, 2 * r, 2 * r}, 64, LensHorizon::rowOffsetOf(v.pitch), 0.55f, v.roll);
  } else if (pass == 2 && _lens.loaded()) {
    const int panelX = d.lensStrip * CockpitRender::kStripWidth + d.lensX;
    Rect from{0, 0, 2 * r, 2 * r};
    Rect to{panelX - render.panelX() - 640 - r, render.panelY() + d.mainOffsetY + d.lensY - r, 0, 0};
    to.right = to.left + 2 * r;
    to.bottom = to.top + 2 * r;
    // Clipping trims both rectangles together, so the parts still match; a ball wholly off the
    // screen ends the pass here.
    if (!clipBlitToScreen(from, to)) return;
    // After a loss the surfaces have to be reloaded, so the pass is given up and the ball is
    // missing until the next draw.
    if (blitWithFallback(*render.targetSurface(), to.left, to.top, *_lensSurface, from, false) == BlitOutcome::Lost) {
      render.reloadAfterLostSurface();
      return;
    }
    // The panel laid back over the ball gives it its round window; a whole panel redraw
    // that follows does the same.
    if (!render.redraw && !render.fullRedraw) restoreSquare(render, panelX, d.lensY, r);
  }
}

// Gauges and tapes.

void CockpitInstrumentSet::drawGauges(CockpitRender& render, int pass, DeviceContext* dc) {
  // Pass 2 puts the gauge faces back from the panel and pass 4 draws the needles over them. Other
  // passes do nothing.
  const CockpitDescription& d = render.description();
  const CockpitViewState& v = render.viewState();
  auto panelXOf = [](const ClockGaugeDesc& g) { return g.strip * CockpitRender::kStripWidth + g.centreX; };
  if (pass == 2) {
    // The altimeter, then the others in the panel's order.
    constexpr int kOrder[] = {0, 2, 1, 3, 4, 6, 8, 5, 7, 9};
    for (int i : kOrder) {
      const ClockGaugeDesc& g = d.gauges[static_cast<std::size_t>(i)];
      if (!g.active || g.radius <= 0) continue;
      const bool ok = restoreSquare(render, panelXOf(g), g.centreY, g.radius);
      // Only the altimeter's result is kept, because pass 4 makes its two needles depend on it.
      if (i == 0) _altimeterFace = ok;
    }
    return;
  }
  if (pass != 4 || !dc) return;
  const int ox = -render.panelX() - 640, oy = render.panelY() + d.mainOffsetY;
  // Angle 0 points right and growing angles turn clockwise, as screen y grows downward; an offset
  // of about -1.57 therefore makes a needle rest pointing up.
  auto needle = [&](const ClockGaugeDesc& g, float angle, int length) {
    const int cx = panelXOf(g) + ox, cy = g.centreY + oy;
    dc->selectPen(kov::platform::Pen::solid(rgbOfColour(g.needleColour), g.needleWidth));
    dc->moveTo(cx, cy);
    dc->lineTo(cx + wholePixels(std::cos(angle) * length), cy + wholePixels(std::sin(angle) * length));
  };
  // The altimeter's face is on the screen when pass 2 restored it or the whole panel was
  // drawn this frame; on an old face the needles would smear.
  const ClockGaugeDesc& alt = d.gauges[0];
  if (alt.active && (_altimeterFace || render.redraw || render.fullRedraw)) {
    const AltimeterAngles a = altimeterAngles(v.altitude, alt.angleOffset);
    needle(alt, a.longNeedle, alt.radius);
    needle(alt, a.shortNeedle, alt.radius - 3);
  }
  // The mark holds for one drawing only, so the next pass 4 needs a newly restored face or a full
  // panel redraw.
  _altimeterFace = false;
  // In the order of kGaugeSections. The first entry is only a filler, since the altimeter has been
  // drawn above and the loop starts at 1.
  const float values[10] = {0.0f,
                            v.speeds[0],
                            v.engines[0].fuel,
                            v.verticalSpeed,
                            v.engines[0].rpm,
                            v.engines[1].rpm,
                            v.engines[0].temperature,
                            v.engines[1].temperature,
                            v.engines[0].throttle,
                            v.engines[1].throttle};
  for (int i = 1; i < 10; ++i) {
    const ClockGaugeDesc& g = d.gauges[static_cast<std::size_t>(i)];
    if (g.active) needle(g, needleAngle(values[i], g.radiansPerUnit, g.angleOffset), g.radius);
  }
  dc->selectPen(kov::platform::Pen::solid(rgbOfColour(render.stepColour()), 1));
}

// Copies the visible window of each tape to the panel's place on the screen. The tape itself never
// changes; only the row at which the window starts does.
void CockpitInstrumentSet::drawTapes(CockpitRender& render, int pass) {
  if (pass != 2 || !render.targetSurface()) return;
  const CockpitDescription& d = render.description();
  const CockpitViewState& v = render.viewState();
  auto tape = [&](const TapeDesc& t, Surface* surface, int shift) {
    if (!t.active || !surface || t.windowHeight <= 0) return;
    const int top = tapeTop(t.tapeHeight, t.windowHeight, shift);
    // A window taller than its tape is cut to the tape, and the target below takes its size from
    // this rectangle, so the picture is not stretched.
    Rect from{0, top, t.width, std::min(top + t.windowHeight, t.tapeHeight)};
    Rect to{t.x - render.panelX() - 640, render.panelY() + d.mainOffsetY + t.y, 0, 0};
    to.right = to.left + from.width();
    to.bottom = to.top + from.height();
    if (!clipBlitToScreen(from, to)) return;
    if (blitWithFallback(*render.targetSurface(), to.left, to.top, *surface, from, false) == BlitOutcome::Lost)
      render.reloadAfterLostSurface();
  };
  // Each surface pointer is fetched just before its own call, so a reload caused by the first tape
  // cannot leave the second with an outdated pointer. Keep the fetch there.
  tape(d.vario, _varioTape.get(), varioShift(v.verticalSpeed, d.vario.tapeHeight));
  tape(d.aoa, _aoaTape.get(), aoaShift(v.angleOfAttack, d.aoa.tapeHeight));
}

// Stands the frame on the panel's upper edge and lets it move with the panel. With no scroll a
// frame 302 wide starts at column 169, that is 320 less half its width. The copies are keyed, so
// pixels in the key colour show the view behind.
void CockpitInstrumentSet::drawHudFrame(CockpitRender& render) {
  const CockpitDescription& d = render.description();
  Surface* target = render.targetSurface();
  if (!target || !_hudPieces[0]) return;
  const int x0 = 320 - render.panelX() - d.hudWidth / 2;
  const int y0 = render.panelY() + d.mainOffsetY - d.hudHeight;
  const CockpitPoint at[4] = {{x0, y0}, {x0, y0 + d.hudMaskY2}, {x0, y0 + d.hudMaskY}, {x0 + d.hudWidth - d.hudMaskX, y0 + d.hudMaskY}};
  for (std::size_t i = 0; i < 4; ++i) {
    Surface& piece = *_hudPieces[i];
    Rect from = piece.bounds();
    Rect to{at[i].x, at[i].y, at[i].x + from.width(), at[i].y + from.height()};
    if (clipBlitToScreen(from, to)) blitWithFallback(*target, to.left, to.top, piece, from, true);
  }
}

// The multi-function displays.

CockpitInstrumentSet::Corner CockpitInstrumentSet::mfdCorner(const CockpitRender& render, int mfd) const {
  // The display's place is described in panel coordinates and turned into a screen corner here; it
  // has to be asked for anew whenever the panel may have moved.
  const CockpitDescription& d = render.description();
  const auto m = static_cast<std::size_t>(mfd);
  return {d.mfdX[m] - render.panelX() - 640, d.mfdY[m] + render.panelY() + d.mainOffsetY};
}

// Copies a part of the scratch picture into the panel strips themselves. From then on restoring
// that panel area brings the page's fixed layer to the screen without building it again. The
// part's own offset is added to the display's place, so a small patch lands where it belongs.
bool CockpitInstrumentSet::paintMfdIntoPanel(CockpitRender& render, int mfd, const Rect& part) {
  const CockpitDescription& d = render.description();
  Surface* pic = render.mfdScratch();
  const int px = d.mfdX[static_cast<std::size_t>(mfd)] + part.left;
  const int py = d.mfdY[static_cast<std::size_t>(mfd)] + part.top;
  if (!pic || px < 0 || px >= CockpitRender::kPanelWidth) return false;
  const int s = px / CockpitRender::kStripWidth, c = px % CockpitRender::kStripWidth;
  // What fits into the first strip; the rest goes to column 0 of the next. A page 132 wide that
  // starts 100 pixels before a strip's end is cut into 100 and 32.
  const int first = std::min(part.width(), CockpitRender::kStripWidth - c);
  bool ok = true;
  for (int k = 0; k < 2; ++k) {
    const int strip = s + k;
    // There are six strips, so a part running past the last one is dropped without making the call
    // fail.
    Surface* target = strip < 6 ? render.strip(strip) : nullptr;
    const Rect from = k == 0 ? Rect{part.left, part.top, part.left + first, part.bottom}
                             : Rect{part.left + first, part.top, part.right, part.bottom};
    if (from.empty()) continue;
    if (!target) continue;
    const int x = k == 0 ? c : 0;
    const int y = py - d.stripTop[static_cast<std::size_t>(strip)];
    // Keep the copy inside the strip.
    Rect src = from;
    int tx = x, ty = y;
    // Rows above the strip's own top are cut off. With the target at panel row 10 and a strip
    // beginning at row 30, the copy skips 20 rows of the picture and starts at the strip's row 0.
    if (ty < 0) src.top -= ty, ty = 0;
    src.bottom = std::min(src.bottom, src.top + target->height() - ty);
    src.right = std::min(src.right, src.left + target->width() - tx);
    if (src.empty()) continue;
    const BlitOutcome r = blitWithFallback(*target, tx, ty, *pic, src, true);
    // The reload is run for its effect, and the result is false whatever it returns.
    if (r == BlitOutcome::Lost) return render.reloadAfterLostSurface() && false;
    ok = ok && r == BlitOutcome::Ok;
  }
  return ok;
}

// Finds the label by doubling 5 until it matches: 40 gives step 3 and sheet columns 156 to 164. A
// range not in the series ends at the last label, that of 160. The 8 by 5 label must match the
// patch buildMfdPage paints after a range change.
void CockpitInstrumentSet::blitRangeLabel(CockpitRender& render, Surface& pic, int nm) {
  Surface* sheet = render.mfdSheet();
  if (!sheet) return;
  int k = 0;
  while (k < 5 && (5 << k) != nm) ++k;
  copyRect(pic, 1, 33, *sheet, Rect{132 + 8 * k, 845, 140 + 8 * k, 850}, false);
}

// Brings the fixed layer of one display up to date and does nothing costly when nothing it depends
// on has changed. The page is put together in the scratch picture and then painted into the panel.
// False means an unknown page, missing surfaces or a failed copy.
bool CockpitInstrumentSet::buildMfdPage(CockpitRender& render, int mfd, bool force) {
  const auto m = static_cast<std::size_t>(mfd);
  const CockpitViewState& v = render.viewState();
  const CockpitViewState& prev = render.previousViewState();
  const int page = v.mfdPage[m];
  const MfdPageLook look = mfdPageLook(page, v.radarMode, v.seekerState);
  if (!look.valid) {
    kov::platform::traceMessage("Corrupted MFD mode");
    return false;
  }
  Surface* pic = render.mfdScratch();
  Surface* sheet = render.mfdSheet();
  if (!pic || !sheet) return false;
  // These cases need the whole page again. The built mark covers the time after a load or after an
  // invalid page, when the page number alone would show no change.
  bool changed = force || !_built[m] || page != prev.mfdPage[m] || render.fullRedraw;
  // Compared with the mode this display last handled, since the mode decides both background and
  // label.
  if (page == 2 && v.radarMode != _builtMode[m]) changed = true;
  if (page == 5 && (v.seekerState != 0) != (prev.seekerState != 0)) changed = true;
  if (!changed && page == 2 && v.radarMode > 1 && v.radarRangeIndex != prev.radarRangeIndex) {
    // Only the range label is new.
    blitRangeLabel(render, *pic, radarRangeNm(v.radarRangeIndex));
    // Covers just the 8 by 5 label; the scratch picture may hold another page around it, so
    // nothing more may be copied.
    paintMfdIntoPanel(render, mfd, Rect{1, 33, 9, 38});
    ++_rangeLabels[m];
  }
  if (changed) {
    if (!copyRect(*pic, 0, 0, *sheet, Rect{look.sheetX, look.sheetY, look.sheetX + kMfdSize, look.sheetY + kMfdSize}, false)) {
      kov::platform::traceMessage("Failed to SystemBlt.");
      return false;
    }
    if (*look.label) textLeft(render, *pic, 17, 3, look.label);
    switch (page) {
      case 0: buildNavPage(render, *pic); break;
      case 1: buildStoresPage(render, *pic); break;
      case 2:
        resetRadarLatches();
        // Modes 0 and 1 show no range, so the label is left out for them.
        if (v.radarMode >= 2 && v.radarMode <= 8) {
          blitRangeLabel(render, *pic, radarRangeNm(v.radarRangeIndex));
          ++_rangeLabels[m];
        }
        break;
      case 3:
        loadTacticalMap(render);
        blitRangeLabel(render, *pic, _tacticalZoom);
        break;
      case 4: buildDamagePage(render, *pic); break;
      case 10: _harmLatch = false; break;
      case 8: buildMenuPage(render, *pic); break;
      case 9: _adiCounter[m] = 0; break;
      default: break;
    }
    paintMfdIntoPanel(render, mfd, Rect{0, 0, kMfdSize, kMfdSize});
    _built[m] = true;
    ++_builds[m];
    // Remembers which list position was painted, so the check at the end of this method can see
    // when the list has moved.
    if (page == 0) _drawnScroll[m] = _listScroll;
  }
  // Done for whichever page the display shows, so the map is also let go when the mode ends while
  // another page is up.
  if (prev.radarMode == 8 && v.radarMode != 8) {
    _radarMap.unload();
    _radarMapTried = false;
  }
  if (page == 2 && v.radarMode == 8) {
    if (changed) drawRadarMap(render, 0, nullptr, mfd, mfdCorner(render, mfd));
    // The expanded map freezes the heading and centres on the last picked point (the
    // aircraft's own place while nothing was picked).
    if (v.radarMapExpanded != _mapExpanded) {
      _mapExpanded = v.radarMapExpanded;
      _frozenHeading = v.heading;
      _frozenX = _picked ? _pickedX : std::trunc(v.ownX);
      _frozenY = _picked ? _pickedY : std::trunc(v.ownY);
    }
  }
  // Kept on every call, also when nothing was rebuilt, so a mode change that happened on another
  // page is not taken for a new one later.
  _builtMode[m] = v.radarMode;
  // The steerpoint list follows the current steerpoint.
  const int current = std::clamp(v.currentSteerpoint, 0, std::max(v.steerpointCount, 0));
  // Moves the list just far enough to keep the current steerpoint among its three rows. From
  // position 0, steerpoint 5 moves it to 3, showing 3, 4 and 5; steerpoint 1 then moves it back to
  // 1. It reacts only to a change, so scrolling by button is not undone in each frame.
  if (current != prev.currentSteerpoint) {
    if (current < _listScroll) _listScroll = current;
    else if (current >= _listScroll + 3) _listScroll = std::max(current - 2, 0);
  }
  // The forced build records the new list position, so this call goes only one level deep.
  if (page == 0 && _drawnScroll[m] != _listScroll) return buildMfdPage(render, mfd, true);
  return true;
}

// Writes the parts that stay: row numbers counted from 1 and names cut to 12 characters. Distances
// and bearings are added by drawMfdTexts, whose row spacing of 20 has to match this one.
void CockpitInstrumentSet::buildNavPage(CockpitRender& render, Surface& pic) {
  const CockpitViewState& v = render.viewState();
  textLeft(render, pic, 72, 124, "ETA   :");
  const int count = std::clamp(v.steerpointCount, 0, CockpitViewState::kSteerpoints);
  for (int r = 0; r < 3 && _listScroll + r < count; ++r) {
    const int i = _listScroll + r;
    const int y = 42 + 20 * r;
    textRight(render, pic, 8, y, printText("%1d", i + 1));
    textLeft(render, pic, 12, y + 1, v.steerpoints[static_cast<std::size_t>(i)].name.substr(0, 12));
  }
  if (Surface* sheet = render.mfdSheet()) {
    copyRect(pic, 1, 22, *sheet, Rect{164, 792, 172, 796}, true);
    copyRect(pic, 1, 107, *sheet, Rect{164, 796, 172, 800}, true);
  }
}

// Counts and names are part of the fixed layer, so drawMfdTexts asks for a new build when the
// stations change.
void CockpitInstrumentSet::buildStoresPage(CockpitRender& render, Surface& pic) {
  const CockpitViewState& v = render.viewState();
  for (const StationPlace& p : kStationPlaces) {
    const CockpitViewStation& st = v.stations[static_cast<std::size_t>(p.station)];
    const std::string count = printText("%d", st.count);
    if (p.right) {
      textRight(render, pic, p.countX, p.countY, count);
      textRight(render, pic, p.nameX, p.nameY, st.name);
    } else {
      textLeft(render, pic, p.countX, p.countY, count);
      textLeft(render, pic, p.nameX, p.nameY, st.name);
    }
  }
  // Totals over all stations by id: 600 and 610 go into the first, 570 and 580 into the second.
  int missiles = 0, bombs = 0;
  for (const CockpitViewStation& st : v.stations) {
    if (st.id == 600 || st.id == 610) missiles += st.count;
    if (st.id == 570 || st.id == 580) bombs += st.count;
  }
  textRight(render, pic, 59, 53, printText("%d", missiles));
  textRight(render, pic, 59, 63, printText("%d", bombs));
}

void CockpitInstrumentSet::buildDamagePage(CockpitRender& render, Surface& pic) {
  const CockpitDescription& d = render.description();
  const CockpitViewState& v = render.viewState();
  // The ECM line appears only in a cockpit whose description has light 6 active.
  for (const DamageLine& l : damageLines(v.damage, v.engineCount, d.lights[6].active != 0))
    textLeft(render, pic, l.x, l.y, l.text);
}

// The optional entries follow the same conditions as their buttons in pressMfdButton; change both
// together, or a label will stand beside a dead button.
void CockpitInstrumentSet::buildMenuPage(CockpitRender& render, Surface& pic) {
  const CockpitDescription& d = render.description();
  const CockpitViewState& v = render.viewState();
  if (v.flirAvailable && d.menuFlirOn) textLeft(render, pic, 5, 22, "FLIR");
  textRight(render, pic, 124, 42, "NAV");
  textLeft(render, pic, 5, 62, "stores");
  textRight(render, pic, 124, 62, "damage");
  if (!d.rwrActive) textLeft(render, pic, 5, 82, "rwr");
  textRight(render, pic, 124, 82, "tactical");
  if (d.horizonOnMfd) textRight(render, pic, 124, 102, "adi");
  textLeft(render, pic, 5, 102, "radar");
  Rect bar{14, 124, 33, 129};
  pic.fill(&bar, 0);
}

// Writes the changing values straight to the screen. They are not kept in the panel, so restoring
// the display's area wipes them before the next drawing.
void CockpitInstrumentSet::drawMfdTexts(CockpitRender& render, int mfd, Corner c) {
  const CockpitViewState& v = render.viewState();
  const CockpitViewState& prev = render.previousViewState();
  Surface* screen = render.targetSurface();
  if (!screen) return;
  const int x = c.x, y = c.y;
  switch (v.mfdPage[static_cast<std::size_t>(mfd)]) {
    case 0: {
      // The upper limit is 99 hours, 59 minutes and 59 seconds, which keeps the hours to two
      // digits. 3725 seconds is shown as 01 02.
      const double t = std::clamp(v.timeToSteerpoint, 0.0, 359999.0);
      const int hours = static_cast<int>(t / 3600), minutes = static_cast<int>((t - 3600.0 * hours) / 60);
      textRight(render, *screen, x + 117, y + 124, printText("%02d %02d", hours, minutes));
      const int count = std::clamp(v.steerpointCount, 0, CockpitViewState::kSteerpoints);
      for (int r = 0; r < 3 && _listScroll + r < count; ++r) {
        const CockpitViewSteerpoint& s = v.steerpoints[static_cast<std::size_t>(_listScroll + r)];
        // The factor turns metres into nautical miles, and the fraction is dropped: 20000 metres
        // shows as 10.
        textLeft(render, *screen, x + 77, y + 43 + 20 * r, printText("% 3dM", wholePixels(s.distance * 0.0005396654074473826)));
        double bearing = s.bearing * kDegreesPerRadian;
        // Negative bearings are brought into the compass circle: -0.5 radians is -28.6 degrees and
        // shows as 331.
        if (bearing < 0) bearing += 360.0;
        textLeft(render, *screen, x + 102, y + 43 + 20 * r, printText("%03d", wholePixels(bearing)));
      }
      bool renamed = false;
      for (std::size_t i = 0; i < v.steerpoints.size(); ++i) renamed = renamed || v.steerpoints[i].name != prev.steerpoints[i].name;
      // The names belong to the fixed layer. The rebuild changes the panel, not the screen already
      // restored in this frame, so the new names appear with the next restore.
      if (renamed) buildMfdPage(render, mfd, true);
      break;
    }
    case 1: {
      if (v.stations != prev.stations) buildMfdPage(render, mfd, true);
      textLeft(render, *screen, x + 1, y + 94, printText("%dQnt", v.releaseQuantity));
      textRight(render, *screen, x + 131, y + 94, printText("int%d", v.releaseInterval));
      textLeft(render, *screen, x + 68, y + 85, printText("%03d", v.stations[9].count));
      textLeft(render, *screen, x + 55, y + 124, printText("Fuel : %5dLB", wholePixels(v.internalFuel)));
      break;
    }
    case 2:
      if (v.radarMode == 8) drawRadarMap(render, 3, nullptr, mfd, c);
      else drawRadarTexts(render, mfd, c);
      break;
    case 3: drawTacticalTexts(render, c); break;
    case 7: drawThreatPage(render, c); break;
    case 6: drawLaserTexts(render, c); break;
    case 10: drawHarmTexts(render, mfd, c); break;
    case 5: {
      if (v.seekerState != 0) {
        textRight(render, *screen, x + 11, y + 33, seekerZoomText(v.seekerZoom));
        textRight(render, *screen, x + 111, y + 110, printText("%3d", wholePixels(v.seekerValue)));
      }
      constexpr const char* kStates[] = {"NO SOURCE", "RDY", "TRA", "TER"};
      // A state outside 1..3 reads as no source.
      textRight(render, *screen, x + 114, y + 3, kStates[v.seekerState >= 1 && v.seekerState <= 3 ? v.seekerState : 0]);
      break;
    }
    case 9:
      if (_horizonMask) {
        const int r = render.description().horizonRadius;
        Rect from = _horizonMask->bounds();
        // The same centre as the dial in drawMfdLines, 65 across and 74 down; the two must be
        // moved together.
        Rect to{x + 65 - r, y + 74 - r, x + 65 + r, y + 74 + r};
        if (clipBlitToScreen(from, to)) blitWithFallback(*screen, to.left, to.top, *_horizonMask, from, true);
      }
      break;
    default: break;
  }
}

void CockpitInstrumentSet::drawHorizonBar(CockpitRender& render, DeviceContext& dc, Corner c) {
  const CockpitViewState& v = render.viewState();
  const std::uint32_t now = render.frameTime();
  // The unsigned difference stays right when the clock wraps, and the limit of a minute keeps a
  // long pause from adding a huge step.
  const std::uint32_t elapsed = std::min<std::uint32_t>(now - _lastBarTime, 60000u);
  _lastBarTime = now;
  const FoldedAttitude a = foldAttitude(wholeDegrees(v.pitch), wholeDegrees(v.roll));
  int p = a.pitch;
  // Beyond 40 degrees the bar stays at its limit and blinks to show that it no longer follows the
  // pitch. Within the limit it is steady, and the blink starts afresh the next time.
  if (p < -40 || p > 40) {
    p = std::clamp(p, -40, 40);
    _barTimer += elapsed;
    // Time is added frame by frame, so the flip comes at the first frame past 300 milliseconds:
    // with 50 milliseconds a frame that is the seventh.
    if (_barTimer >= 301) {
      _barTimer = 0;
      _barVisible = !_barVisible;
    }
    if (!_barVisible) return;
  } else {
    _barVisible = true;
    _barTimer = 0;
  }
  const double r = a.roll * 0.017453292;
  const double cs = std::cos(r), sn = std::sin(r);
  // One pixel of height for each degree of pitch, measured from the display's middle. The two
  // halves leave a gap of 10 pixels between them, and their outer ends are bent by 4.
  auto at = [&](int u, int w) {
    return GdiPoint{c.x + 66 + wholePixels(u * cs + w * sn), c.y + 66 + p + wholePixels(w * cs - u * sn)};
  };
  const GdiPoint left[3] = {at(-31, 4), at(-31, 0), at(-5, 0)};
  const GdiPoint right[3] = {at(31, 4), at(31, 0), at(5, 0)};
  dc.polyline(left, 3);
  dc.polyline(right, 3);
}

void CockpitInstrumentSet::drawMfdLines(CockpitRender& render, DeviceContext& dc, int mfd, Corner c) {
  const CockpitViewState& v = render.viewState();
  const int x = c.x, y = c.y;
  // Keeps the page's lines inside the display; clip and pen are set back at the end because the
  // context is shared with other instruments.
  dc.setClip(Rect{x, y, x + kMfdSize, y + kMfdSize});
  dc.selectPen(kov::platform::Pen::solid({0, 255, 0}, 1));
  switch (v.mfdPage[static_cast<std::size_t>(mfd)]) {
    case 1: {
      const int s = v.selectedStation;
      // The box is placed around the station's count as laid out in kStationPlaces: station 4
      // gives columns 62 to 77 and station 7 starts at row 40. Any other number leaves the box
      // empty and nothing is drawn.
      Rect box{};
      if (s >= 0 && s <= 2) box = {x + 2, y + (3 - s) * 20, x + 17, y + (3 - s) * 20 + 8};
      else if (s >= 3 && s <= 5) box = {x + 40 * s - 98, y + 1, x + 40 * s - 83, y + 9};
      else if (s >= 6 && s <= 8) box = {x + 114, y + (s - 5) * 20, x + 129, y + (s - 5) * 20 + 8};
      else if (s == 9) box = {x + 48, y + 82, x + 84, y + 92};
      if (!box.empty()) dc.rectangle(box.left, box.top, box.right, box.bottom);
      break;
    }
    case 2:
      if (v.radarMode == 8) drawRadarMap(render, 4, &dc, mfd, c);
      else drawRadarLines(render, dc, mfd, c);
      break;
    case 3: drawTacticalLines(render, dc, c); break;
    case 6: drawLaserLines(render, dc, c); break;
    case 10: drawHarmLines(render, dc, mfd, c); break;
    case 5:
      if (v.seekerState != 0) {
        // Full deflection is 56 pixels from the middle, positive azimuth to the left and positive
        // elevation downward. An azimuth of 0.5 puts the mark 28 pixels left, at column 38.
        const int X = x + 66 - wholePixels(56.0 * v.seekerAzimuth);
        const int Y = y + 66 + wholePixels(56.0 * v.seekerElevation);
        dc.moveTo(X, y + 64);
        dc.lineTo(X, y + 69);
        dc.moveTo(x + 63, Y);
        dc.lineTo(x + 69, Y);
      }
      break;
    case 9:
      if (render.description().horizonOnMfd) {
        drawDial(render, dc, x + 65, y + 74);
        // drawDial opened the clip to the whole screen, so the display's own is set again before
        // the texts.
        dc.setClip(Rect{x, y, x + kMfdSize, y + kMfdSize});
        dc.setBkMode(kov::platform::BackgroundMode::Opaque);
        dc.setBkColor({0, 0, 0});
        dc.setTextColor({255, 255, 255});
        dc.setTextAlign(kov::platform::TA_RIGHT | kov::platform::TA_BASELINE);
        // Held to three characters so that it cannot run out of its field.
        dc.textOut(x + 31, y + 27, printText("%03d", std::clamp(wholePixels(v.speeds[3]), -99, 999)));
        // The remainder keeps the sign, so a heading of -1 radian gives -57 and then 303.
        int heading = wholePixels(v.heading * kDegreesPerRadian) % 360;
        if (heading < 0) heading += 360;
        dc.textOut(x + 74, y + 12, printText("%03d", heading));
        dc.textOut(x + 124, y + 27, printText("%05d", std::clamp(wholePixels(v.altitude * 3.2808398544653277), -9999, 99999)));
        dc.setTextColor({0, 255, 0});
        if (_adiCounter[static_cast<std::size_t>(mfd)] > 0) --_adiCounter[static_cast<std::size_t>(mfd)];
      }
      break;
    default: break;
  }
  dc.setClip(Rect{0, 0, kScreenWidth, kScreenHeight});
  dc.selectPen(kov::platform::Pen::solid(rgbOfColour(render.stepColour()), 1));
}

// Runs one display through the frame: pass 0 builds the page, pass 2 restores its panel area, pass
// 3 writes texts and pass 4 draws lines. Passes 3 and 4 depend on the mark set in pass 2, as
// writing over an area that was not restored would pile up on the old values.
void CockpitInstrumentSet::drawMfd(CockpitRender& render, int pass, DeviceContext* dc, int mfd) {
  if (mfd < 0 || mfd > 2) return;
  const auto m = static_cast<std::size_t>(mfd);
  const CockpitDescription& d = render.description();
  if (!d.mfdPresent[m]) return;
  const int page = render.viewState().mfdPage[m];
  if (!mfdPageLook(page, 0, 0).valid) {
    // Noted once when the page word turns bad, not every frame it stays so.
    if (pass == 0 && page != render.previousViewState().mfdPage[m]) kov::platform::traceMessage("Corrupted MFD mode");
    _drawn[m] = false;
    // Makes the page build again when a valid number returns.
    _built[m] = false;
    return;
  }
  const Corner c = mfdCorner(render, mfd);
  switch (pass) {
    case 0: buildMfdPage(render, mfd, false); break;
    case 2: {
      int value = 1;
      // Done before the restore below, so new damage is visible in the same frame.
      if (page == 4 && render.viewState().damage != render.previousViewState().damage) buildMfdPage(render, mfd, true);
      if (page == 9) {
        if (render.previousViewState().mfdPage[m] != 9 || render.fullRedraw) _adiCounter[m] = render.complexTarget() ? 3 : 2;
        value = std::max(_adiCounter[m], 1);
      }
      if (render.redraw || render.fullRedraw) {
        _drawn[m] = true;  // the whole panel, this display with it, was drawn this frame
      } else if (value != 0) {
        _drawn[m] = render.restorePanelArea(d.mfdX[m], d.mfdY[m], kMfdSize, kMfdSize);
      }
      // The map goes over the area just restored, so it must come after it.
      if (page == 2 && render.viewState().radarMode == 8 && _drawn[m]) drawRadarMap(render, 2, nullptr, mfd, c);
      break;
    }
    case 3:
      if (_drawn[m]) drawMfdTexts(render, mfd, c);
      break;
    case 4:
      if (_drawn[m] && dc) drawMfdLines(render, *dc, mfd, c);
      break;
    default: break;
  }
}

// Turns a button from 1 to 20 into its effect on the page now shown. Page changes are only
// requested, so the page stays until the view state brings the new number. Button 6 asks for the
// menu from every other page.
void CockpitInstrumentSet::pressMfdButton(CockpitRender& render, int mfd, int button) {
  if (mfd < 0 || mfd > 2 || button < 1 || button > 20) return;
  const CockpitDescription& d = render.description();
  const CockpitViewState& v = render.viewState();
  const int page = v.mfdPage[static_cast<std::size_t>(mfd)];
  auto post = [&](int code, int a, int b) { render.sendGameEvent(code, a, b); };
  if (button == 6 && page != 8) post(kGameEventMfdPage, 8, mfd);
  switch (page) {
    case 0:
      // Only the position changes here; buildMfdPage sees that it differs from the painted one and
      // builds the list again.
      if (button == 11) _listScroll = std::max(_listScroll - 1, 0);
      if (button == 15) _listScroll = std::min(_listScroll + 1, std::max(v.steerpointCount, 0));
      break;
    case 1: {
      // Station for each button, -1 for none: button 1 selects station 3 and button 13 station 0.
      // The range check at the top keeps the index inside the table.
      constexpr int kStation[21] = {-1, 3, -1, 4, -1, 5, -1, -1, -1, -1, -1, 2, 1, 0, -1, -1, 6, 7, 8, -1, -1};
      if (kStation[button] >= 0) post(76, kStation[button], 0);
      if (button == 14) post(74, 1, 0);
      if (button == 15) post(74, 0, 0);
      if (button == 19) post(75, 1, 0);
      if (button == 20) post(75, 0, 0);
      break;
    }
    case 2:
      if (button == 11) post(GEV_NEXT_RDR_RANGE, 0, 0);
      if (button == 12) post(GEV_PREV_RDR_RANGE, 0, 0);
      if (button == 1) post(36, 0, 0);
      break;
    case 3:
      // Buttons 16 to 19 switch filters 0 to 3 on and off.
      if (button >= 16 && button <= 19) _filters[static_cast<std::size_t>(button - 16)] = !_filters[static_cast<std::size_t>(button - 16)];
      if (button == 11) stepTacticalZoom(render, mfd, true);
      if (button == 12) stepTacticalZoom(render, mfd, false);
      break;
    case 5:
    case 6:
      if (button == 11) post(GEV_ZOOMIN, 0, 11);
      if (button == 12) post(GEV_ZOOMOUT, 0, 11);
      if (page == 6 && button == 5) post(32, 0, 11);
      if (page == 6 && button == 3) post(106, 0, 0);
      break;
    case 8:
      // The view state is asked as well as the description, so a cockpit that has the entry still
      // refuses it while no FLIR is available.
      if (button == 11 && d.menuFlirOn && v.flirAvailable) post(kGameEventMfdPage, 6, mfd);
      if (button == 13) post(kGameEventMfdPage, 1, mfd);
      if (button == 15) post(kGameEventMfdPage, 2, mfd);
      if (button == 17) post(kGameEventMfdPage, 0, mfd);
      if (button == 18) post(kGameEventMfdPage, 4, mfd);
      if (button == 19) post(kGameEventMfdPage, 3, mfd);
      if (button == 14 && !d.rwrActive) post(kGameEventMfdPage, 7, mfd);
      if (button == 20 && d.horizonOnMfd) post(kGameEventMfdPage, 9, mfd);
      break;
    default: break;
  }
}

// The head-up display and the full-screen display.

void CockpitInstrumentSet::drawHud(CockpitRender& render, int pass, DeviceContext* dc) {
  // drawFullScreenMfd loads the full-screen display; it is released here once another view mode is
  // on.
  if (_fullScreen.loaded() && render.viewState().viewMode != CockpitDisplayData::kFullScreenViewMode) _fullScreen.release();
  _hud.draw(render, pass, dc);
}

void CockpitInstrumentSet::drawHudPointer(CockpitRender& render, DeviceContext& dc) { _hud.drawPointer(render, dc); }

// While the head-up display is not shown, the base class gives the rectangle, so callers get one
// in either case.
Rect CockpitInstrumentSet::hudRect(const CockpitRender& render) const {
  const HudPlacement p = hudPlacement(render);
  if (!p.shown) return CockpitInstruments::hudRect(render);
  return p.window;
}

CockpitPoint CockpitInstrumentSet::hudCentre(const CockpitRender& render) const {
  const HudPlacement p = hudPlacement(render);
  return p.shown ? p.centre : CockpitInstruments::hudCentre(render);
}

// The rectangle is written only when the result is true.
bool CockpitInstrumentSet::fullScreenPictureRect(Rect& out) const {
  if (!_fullScreen.loaded()) return false;
  out = _fullScreen.pictureRect();
  return true;
}

bool CockpitInstrumentSet::drawFullScreenMfd(CockpitRender& render) {
  // Loads the full-screen display on entering the mode, reloads it when the panel is redrawn or
  // the mouse is in use, and then draws picture and texts. The result tells whether it was still
  // painting when this frame began.
  const CockpitViewState& v = render.viewState();
  const bool entering = render.previousViewState().viewMode != CockpitDisplayData::kFullScreenViewMode;
  if (entering || !_fullScreen.loaded()) {
    // The display with the weapon camera's picture: the last one showing the TV or FLIR page.
    int mfd = 0;
    for (int m = 0; m < 3; ++m)
      if (v.mfdPage[static_cast<std::size_t>(m)] == 5 || v.mfdPage[static_cast<std::size_t>(m)] == 6) mfd = m;
    _fullScreen.setDirectory(render.cockpitDir() + "FsMfd");
    _fullScreen.load(render.surfaceMaker(), mfd);
  } else if (render.redraw || render.fullRedraw || render.mouseMode()) {
    _fullScreen.reload(render.surfaceMaker());
  }
  Surface* target = render.targetSurface();
  if (!target) return false;
  // Read before drawing, because drawing may finish the painting.
  const bool painting = _fullScreen.loaded() && _fullScreen.isPainting();
  _fullScreen.draw(*target);
  // The loaded state is asked again after drawing, and a lost or locked surface cannot take a
  // device context, so the texts are left out for this frame.
  if (!_fullScreen.loaded() || target->isLost() || target->locked()) return painting;
  DeviceContext dc(*target);
  _fullScreen.drawTexts(dc, v, render.frameTime());
  return painting;
}

}  // namespace cockpitview
