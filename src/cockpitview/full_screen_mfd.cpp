/*
 * Loads the bezel artwork for the full-screen display, paints it around the camera picture, writes
 * the symbols of the current page over that picture and turns mouse positions into button codes.
 * load reads the rectangles and cuts eight pieces from one temporary sheet, and draw blits those
 * pieces. drawTexts first derives the inner frame from the picture rectangle, because the cross
 * hairs, steerpoint marker and horizon it calls take their coordinates from there. The horizon
 * also carries its blink time from one call to the next.
 */
#include "cockpitview/full_screen_mfd.h"

#include <algorithm>
#include <cmath>

#include "platform/font.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace cockpitview {

using kov::platform::DeviceContext;
using kov::platform::GdiPoint;
using kov::platform::Rect;
using kov::platform::Surface;

namespace {

constexpr std::uint32_t kKeyWhite = 0xFFFFFF;

// alongX names the axis on which the buttons of the strip follow one another; hitTest measures its
// distance along that axis.
struct Strip {
  Rect rect;
  bool alongX;
};
// The order fixes the hit codes: top 2 to 6, bottom 7 to 11, left 12 to 16, right 17 to 21. No
// strip is longer than 259 pixels, so dividing by 57 gives at most 4 and the codes of two strips
// never overlap.
constexpr Strip kStrips[4] = {{{193, 12, 447, 39}, true},
                              {{192, 441, 449, 470}, true},
                              {{88, 108, 116, 367}, false},
                              {{522, 109, 550, 366}, false}};

bool insideRect(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Holding the edges within 4096 keeps the later sums and differences far from integer overflow.
// Four edges of 0 make an empty rectangle, for which load creates no piece.
Rect readRect(const std::string& file, const std::string& section) {
  auto key = [&](const char* k) { return std::clamp(kov::platform::profileInt(section, k, 0, file), -4096, 4096); };
  return {key("left"), key("top"), key("right"), key("bottom")};
}

}  // namespace

// The index is held before use: with 3 steerpoints a current index of 7 becomes 2 and gives "3",
// or "T" if that point is of kind 5.
std::string fullScreenSteerpointLabel(const CockpitViewState& v) {
  const int count = std::clamp(v.steerpointCount, 0, CockpitViewState::kSteerpoints);
  if (count == 0) return "";
  const int index = std::clamp(v.currentSteerpoint, 0, count - 1);
  if (v.steerpoints[static_cast<std::size_t>(index)].kind == 5) return "T";
  return printText("%d", index + 1);
}

bool FullScreenRender::setDirectory(const std::string& dir) {
  if (dir == "NULL") {
    _dir.clear();
    return false;
  }
  // An empty folder is accepted and gets no backslash, so the file names are then resolved on
  // their own.
  _dir = dir;
  if (!_dir.empty() && _dir.back() != '\\' && _dir.back() != '/') _dir += '\\';
  return true;
}

// Everything held is dropped first, so a failure leaves the display unloaded. The display number
// is stored before anything can fail, which lets reload repeat the attempt.
bool FullScreenRender::load(SurfaceMaker& maker, int mfd) {
  release();
  _mfd = mfd;
  const std::string data = kov::platform::resolvePath(_dir + "Data.ibx");
  for (int i = 0; i < 4; ++i) {
    _frameRects[static_cast<std::size_t>(i)] = readRect(data, printText("CORNER%03d", i));
    _overlayRects[static_cast<std::size_t>(i)] = readRect(data, printText("RENDERCORNER%03d", i));
  }
  _picture = readRect(data, "RENDER_RECT");
  std::unique_ptr<Surface> sheet = maker.create(640, 480, kKeyCyan, true);
  if (!sheet) return false;
  // A missing picture leaves the pieces in pixel 0.
  loadBitmapToSurface(*sheet, kov::platform::resolvePath(_dir + "FsMfd.bmp"));
  // Cuts only the part of the rectangle that lies on the 640 x 480 sheet. A rectangle from -10 to
  // 50 gives a piece 50 wide, and draw places it at 0 by the same rule.
  auto cut = [&](const Rect& r, std::uint32_t key, std::unique_ptr<Surface>& piece) {
    Rect from = r;
    from.left = std::clamp(from.left, 0, 640), from.right = std::clamp(from.right, 0, 640);
    from.top = std::clamp(from.top, 0, 480), from.bottom = std::clamp(from.bottom, 0, 480);
    if (from.right <= from.left || from.bottom <= from.top) return true;  // an empty piece draws nothing
    piece = maker.create(from.right - from.left, from.bottom - from.top, key, true);
    if (!piece) return false;
    return blitWithFallback(*piece, 0, 0, *sheet, from, false) == BlitOutcome::Ok;
  };
  for (std::size_t i = 0; i < 4; ++i) {
    // One failed piece releases the others too, so a partly cut bezel is never drawn.
    if (!cut(_frameRects[i], kKeyCyan, _frame[i]) || !cut(_overlayRects[i], kKeyWhite, _overlay[i])) {
      kov::platform::traceMessage("FullScreenRender: cannot copy the bezel.");
      release();
      return false;
    }
  }
  _font = kov::platform::Font::create("Arial", 16);
  _loaded = true;
  _paintState = 0;
  return true;
}

int FullScreenRender::draw(Surface& target) {
  if (!_loaded) {
    kov::platform::traceMessage("Global fail detection.");
    return 0;
  }
  auto put = [&](Surface* piece, const Rect& at, bool keyed) {
    if (!piece) return;
    Rect from = piece->bounds();
    // The size comes from the piece and not from the rectangle, since cut may have made it
    // smaller.
    Rect to{std::max(at.left, 0), std::max(at.top, 0), std::max(at.left, 0) + from.right, std::max(at.top, 0) + from.bottom};
    if (clipBlitToScreen(from, to)) blitWithFallback(target, to.left, to.top, *piece, from, keyed);
  };
  // The bezel is painted in every frame: the flight window repaints the whole screen, so
  // nothing stays on the buffers from one frame to the next. The first three paints still
  // count as the painting phase, as the cursor handling expects.
  for (std::size_t i = 0; i < 4; ++i) put(_frame[i].get(), _frameRects[i], false);
  // The count stops at 3, so isPainting turns false with the third draw after a load.
  if (_paintState < 3) ++_paintState;
  // The overlay goes on after the frame and is keyed, so its white pixels let the bezel show
  // through.
  for (std::size_t i = 0; i < 4; ++i) put(_overlay[i].get(), _overlayRects[i], true);
  return 0;
}

// A slot outside 0 to 4 still draws the text but keeps no copy of it.
void FullScreenRender::say(DeviceContext& dc, int slot, int x, int y, const std::string& text) {
  dc.textOut(x, y, text);
  if (slot >= 0 && slot < 5) _texts[static_cast<std::size_t>(slot)] = text;
}

void FullScreenRender::crossHairs(DeviceContext& dc, int gap) {
  drawSegment(dc, _cx, _y0, _cx, _cy - gap);
  drawSegment(dc, _cx, _cy + gap, _cx, _y0 + _h);
  drawSegment(dc, _x0, _cy, _cx - gap, _cy);
  drawSegment(dc, _cx + gap, _cy, _x0 + _w, _cy);
}

int FullScreenRender::drawTexts(DeviceContext& dc, const CockpitViewState& v, std::uint32_t frameTime) {
  // Clearing first leaves the slots empty on pages other than 5 and 6, which write nothing.
  _texts = {};
  dc.setClip(_picture);
  dc.selectFont(_font);
  dc.selectBrush(kov::platform::Brush::none());
  dc.selectPen(kov::platform::Pen::solid({0, 255, 0}, 2));
  dc.setTextColor({0, 255, 0});
  dc.setBkMode(kov::platform::BackgroundMode::Transparent);
  dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
  // The inner frame lies 2 pixels inside the picture: a picture from 100 to 500 gives _x0 102, _w
  // 396 and _cx 300.
  _x0 = _picture.left + 2;
  _y0 = _picture.top + 2;
  _w = _picture.right - _picture.left - 4;
  _h = _picture.bottom - _picture.top - 4;
  _cx = _x0 + _w / 2;
  _cy = _y0 + _h / 2;
  const int page = v.mfdPage[static_cast<std::size_t>(std::clamp(_mfd, 0, 2))];
  const int zoom = std::clamp(wholePixels(v.seekerZoom), -9, 99);
  if (page == 5) {
    const int gap = v.seekerState == 3 ? 20 : 10;
    crossHairs(dc, gap);
    // A positive azimuth moves the mark left: with _w 396 an azimuth of 0.5 gives -99. A mark that
    // would fall inside the gap of the cross hairs is left out.
    const int dx = wholePixels(-v.seekerAzimuth * (_w / 2));
    if (dx > gap || dx < -gap) drawSegment(dc, _cx + dx, _cy - 4, _cx + dx, _cy + 5);
    const int dy = wholePixels((_h / 2) * v.seekerElevation);
    if (dy > gap || dy < -gap) drawSegment(dc, _cx - 5, _cy + dy, _cx + 5, _cy + dy);
    say(dc, 0, _x0 + 57, _y0 + 8, "TV");
    constexpr const char* kStates[] = {"NO SOURCE", "RDY", "TRA", "TER"};
    // A state outside 1 to 3 falls back to entry 0, which also keeps the index inside the table.
    say(dc, 1, _x0 + 273, _y0 + 8, kStates[v.seekerState >= 1 && v.seekerState <= 3 ? v.seekerState : 0]);
    say(dc, 2, _x0 + 10, _y0 + 94, printText("X%1d", zoom));
    const float t = v.hud.weaponTime;
    if (std::isfinite(t))
      say(dc, 3, _x0 + 248, _y0 + 348, t >= 250.0f ? std::string("XXX SEC") : printText("%3d SEC", std::max(wholePixels(t), -99)));
    say(dc, 4, _x0 + 124, _y0 + 8, printText("%1d %s ", std::clamp(v.hud.weaponCount, -9999, 99999), v.hud.weaponName.substr(0, 19).c_str()));
    // The marker gives way in the last 15 seconds unless the seeker state is 1. An unknown time,
    // being not finite, keeps it drawn.
    if (!(std::isfinite(t) && t <= 15.0f && v.seekerState != 1)) steerpointMarker(dc, v);
    horizon(dc, v, frameTime);
  } else if (page == 6) {
    drawSegment(dc, _cx, _y0 + 140, _cx, _cy - 10);
    drawSegment(dc, _cx, _cy + 10, _cx, _y0 + _h - 140);
    drawSegment(dc, _x0 + 140, _cy, _cx - 10, _cy);
    drawSegment(dc, _cx + 10, _cy, _x0 + _w - 140, _cy);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        const GdiPoint b[3] = {{_cx + sx * 80, _cy + sy * 50}, {_cx + sx * 80, _cy + sy * 80}, {_cx + sx * 50, _cy + sy * 80}};
        dc.polyline(b, 3);
      }
    const int tx = wholePixels(_cx - v.seekerAzimuth * (_w / 2)), ty = wholePixels(_cy + (_h / 2) * v.seekerElevation);
    const GdiPoint dot[10] = {{tx - 1, ty - 2}, {tx + 1, ty - 2}, {tx + 2, ty - 1}, {tx - 2, ty - 1}, {tx - 2, ty},
                              {tx + 2, ty},     {tx + 2, ty + 1}, {tx - 2, ty + 1}, {tx - 1, ty + 2}, {tx + 2, ty + 2}};
    dc.polyline(dot, 10);
    say(dc, 0, _x0 + 57, _y0 + 8, "FLIR");
    say(dc, 1, _x0 + 273, _y0 + 8, v.laserSpot ? "SPOT" : "WIDE");
    say(dc, 2, _x0 + 10, _y0 + 94, printText("X%1d", zoom));
    // The factor is 1 / 1853, so a range of 18530 reads 10.0; from 20 upwards the text is XXX.X.
    const double nm = v.laserRange * 0.0005396654074473826;
    say(dc, 3, _x0 + 248, _y0 + 348, nm < 20.0 ? printText("%3.1f", std::max(nm, -99.9)) : std::string("XXX.X"));
    say(dc, 4, _x0 + 154, _y0 + 8, v.laserOn ? "LASER ON" : "LASER OFF");
    steerpointMarker(dc, v);
    horizon(dc, v, frameTime);
  }
  // The clip goes back to the whole screen, since the picture's clip would cut off later drawing
  // on this context.
  dc.setClip(Rect{0, 0, 640, 480});
  dc.selectPen(kov::platform::Pen::solid({0, 255, 0}, 1));
  return 1;
}

void FullScreenRender::steerpointMarker(DeviceContext& dc, const CockpitViewState& v) {
  // The inset of 20 pixels leaves room for the circle of radius 15 when the point is held on the
  // edge.
  const Rect inner{_picture.left + 20, _picture.top + 20, _picture.right - 20, _picture.bottom - 20};
  const CockpitPoint centre{_cx, _cy};
  const CockpitPoint p = holdOnEdge(inner, centre, {v.hud.steerpoint.x, v.hud.steerpoint.y}, nullptr);
  const std::string label = fullScreenSteerpointLabel(v);
  if (!label.empty()) {
    dc.setTextAlign(kov::platform::TA_CENTER | kov::platform::TA_TOP);
    dc.textOut(p.x, p.y - 7, label);
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
  }
  dc.ellipse(p.x - 15, p.y - 15, p.x + 15, p.y + 15);
}

void FullScreenRender::horizon(DeviceContext& dc, const CockpitViewState& v, std::uint32_t frameTime) {
  double p = std::fmod(v.pitch * 57.29577995691645, 360.0);
  double r = std::fmod(v.roll * 57.29577995691645, 360.0);
  if (p < -0.0001) p += 360.0;
  if (r < 0) r += 360.0;
  // Past the vertical the pitch is mirrored and the roll turned half round: 120 becomes 60 with
  // 180 added to the roll, while 350 simply becomes -10.
  if (p > 90.0 && p < 270.0) {
    p = 180.0 - p;
    r += 180.0;
  } else if (p > 270.0 && p < 360.0) {
    p -= 360.0;
  }
  // The unsigned difference stays right when the 32-bit time wraps. The first call counts as no
  // time passed, and a long pause counts as 60000 at most.
  const std::uint32_t elapsed = _timeKnown ? std::min<std::uint32_t>(frameTime - _lastTime, 60000u) : 0;
  _timeKnown = true;
  _lastTime = frameTime;
  if (p >= -40.0 && p <= 40.0) {
    _horizonVisible = true;
    _blinkSum = 0;
  } else {
    p = std::clamp(p, -40.0, 40.0);
    _blinkSum += elapsed;
    // Beyond 40 degrees the line is pinned there and toggles once more than 300 time units have
    // built up; returning within the limit shows it steadily again.
    if (_blinkSum > 300) {
      _blinkSum = 0;
      _horizonVisible = !_horizonVisible;
    }
  }
  _horizonPitch = wholePixels(p);
  if (!_horizonVisible) return;
  const double a = r * 0.017453292;
  const double cs = std::cos(a), sn = std::sin(a);
  auto at = [&](int x, int y) {
    // Pitch is added after the rotation, so it shifts the line straight down the screen by 4
    // pixels a degree: pitch 10 puts it 40 pixels below the centre.
    return GdiPoint{wholePixels(_cx + cs * x + sn * y), wholePixels(_cy - sn * x + cs * y + 4 * p)};
  };
  const GdiPoint left[3] = {at(-162, 10), at(-162, 0), at(-10, 0)};
  const GdiPoint right[3] = {at(162, 10), at(162, 0), at(10, 0)};
  dc.polyline(left, 3);
  dc.polyline(right, 3);
}

int FullScreenRender::hitTest(int x, int y) {
  _lastX = x;
  _lastY = y;
  _lastHit = 0;
  for (int s = 0; s < 4; ++s) {
    const Strip& strip = kStrips[s];
    if (!insideRect(strip.rect, x, y)) continue;
    const int d = strip.alongX ? x - strip.rect.left : y - strip.rect.top;
    // A button takes the first 27 of 57 pixels. At (260, 20) on the top strip d is 67, the
    // remainder 10 and the quotient 1, so the code is 3. A point in a gap goes on to the picture
    // test.
    if (d % 57 < 27) {
      _lastHit = d / 57 + 5 * s + 2;
      return _lastHit;
    }
  }
  if (insideRect(_picture, x, y)) _lastHit = 1;
  return _lastHit;
}

// The folder, rectangles and display number stay, so reload needs nothing but a surface maker.
void FullScreenRender::release() {
  for (auto& piece : _overlay) piece.reset();
  for (auto& piece : _frame) piece.reset();
  _font.reset();
  _loaded = false;
}

}  // namespace cockpitview
