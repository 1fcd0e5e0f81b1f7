/*
 * Cockpit lights are drawn here from image rows stacked in a sheet, both into the 320-pixel-wide
 * strips that hold the panel and straight onto the screen. CockpitLights::draw runs once a frame
 * and hands each light its new state; the light compares it with what it last showed and paints
 * only on a change, a blink, an animation step or a full redraw. The targets are shared by the
 * lights and collect a lost surface in one flag. configure has to run before draw, as it gives the
 * lights their descriptions.
 */
#include "cockpitview/cockpit_lights.h"

#include <algorithm>

namespace cockpitview {

namespace {

constexpr int kBlinkMs = 300;

// A lost surface is only noted in t.lost; nothing here clears it, so the flag covers all blits
// made with these targets.
void blitKeyed(LightTargets& t, Surface& dst, int x, int y, const Rect& source) {
  if (!t.sheet) return;
  if (blitWithFallback(dst, x, y, *t.sheet, source, true) == BlitOutcome::Lost) t.lost = true;
}

}  // namespace

// A blinking light picks its row by phase and ignores the state value. With top 40 and height 16,
// row 1 spans 56 to 72.
Rect CockpitLight::sourceRect() const {
  const int row = _desc.blink ? _blinkPhase : _shown;
  return {_desc.left, _desc.top + row * _desc.height, _desc.left + _desc.width, _desc.top + (row + 1) * _desc.height};
}

// A light may cross a strip border and is then split: offset 630 with width 20 puts 10 pixels at x
// 310 of strip 1 and 10 at x 0 of strip 2.
void CockpitLight::paintIntoPanel(LightTargets& t) const {
  if (!t.sheet) return;
  Rect source = sourceRect();
  if (source.right > t.sheet->width() || source.bottom > t.sheet->height()) return;  // image outside the sheet
  const int s = _desc.offsetX / 320;
  const int c = _desc.offsetX % 320;
  if (s < 0 || s > 5) return;
  const int first = std::min(_desc.width, 320 - c);
  if (Surface* strip = t.strips[static_cast<std::size_t>(s)]) {
    const Rect part{source.left, source.top, source.left + first, source.bottom};
    blitKeyed(t, *strip, c, _desc.offsetY - t.stripTop[static_cast<std::size_t>(s)], part);
  }
  if (first < _desc.width && s + 1 <= 5) {
    if (Surface* next = t.strips[static_cast<std::size_t>(s) + 1]) {
      const Rect rest{source.left + first, source.top, source.right, source.bottom};
      blitKeyed(t, *next, 0, _desc.offsetY - t.stripTop[static_cast<std::size_t>(s) + 1], rest);
    }
  }
}

void CockpitLight::drawOnScreen(LightTargets& t) const {
  if (!t.screen || !t.sheet) return;
  Rect source = sourceRect();
  if (source.right > t.sheet->width() || source.bottom > t.sheet->height()) return;
  Rect target{t.screenX + _desc.offsetX, t.screenY + _desc.offsetY, t.screenX + _desc.offsetX + _desc.width,
              t.screenY + _desc.offsetY + _desc.height};
  if (!clipBlitToScreen(source, target)) return;
  blitKeyed(t, *t.screen, target.left, target.top, source);
}

// Returns true when something was drawn. Blink time runs only while the state is non-zero.
bool CockpitLight::update(int state, LightTargets& t, bool fullRedraw, int elapsedMs) {
  if (!_desc.active) return false;
  bool flipped = false;
  if (_desc.blink && state != 0) {
    _blinkTime += elapsedMs;
    if (_blinkTime > kBlinkMs) {
      _blinkTime = 0;
      _blinkPhase ^= 1;
      flipped = true;
    }
  }
  // With complex targets each paint is followed by one more screen draw on the next call, which
  // leaves the new state to be compared on the call after.
  if (_repeatPending) {
    _repeatPending = false;
    drawOnScreen(t);
    return true;
  }
  if (state == _shown && !fullRedraw && !flipped) return false;
  _shown = state;
  // Must come before painting, so that a blinking light goes out on row 0.
  if (state == 0) _blinkPhase = 0;
  paintIntoPanel(t);
  drawOnScreen(t);
  if (t.complex) _repeatPending = true;
  return true;
}

// The total time is shared among the frames: 1000 ms over 8 frames gives 125 ms each. At least one
// frame is assumed, which avoids a division by zero.
AnimatedCockpitLight::AnimatedCockpitLight(const AnimatedLightDesc& desc)
    : CockpitLight(desc), _frameTime(desc.animTime / std::max(1, desc.animFrames)), _frames(std::max(1, desc.animFrames)) {}

Rect AnimatedCockpitLight::sourceRect() const {
  return {_desc.left, _desc.top + _frame * _desc.height, _desc.left + _desc.width, _desc.top + (_frame + 1) * _desc.height};
}

// Frames run forward when switched on and backward when switched off. A state change during a run
// is taken up only after the run has ended.
bool AnimatedCockpitLight::update(int state, LightTargets& t, bool fullRedraw, int elapsedMs) {
  if (!_desc.active) return false;
  if (_repeatPending) {
    _repeatPending = false;
    drawOnScreen(t);
    return true;
  }
  if (_animating) {
    _timer += elapsedMs;
    if (_timer > _frameTime) {
      _timer = 0;
      if (_shown) {
        if (_frame < _frames - 1) ++_frame;
        if (_frame >= _frames - 1) _animating = false;
      } else {
        if (_frame > 0) --_frame;
        if (_frame <= 0) _animating = false;
      }
    }
    paintIntoPanel(t);
  } else if (state != _shown) {
    _shown = state;
    // Start at the end opposite to the target; a single frame needs no run.
    _frame = state ? 0 : _frames - 1;
    _timer = 0;
    _animating = _frames > 1;
    paintIntoPanel(t);
  } else if (!fullRedraw) {
    return false;
  } else {
    paintIntoPanel(t);
  }
  drawOnScreen(t);
  if (t.complex) _repeatPending = true;
  return true;
}

void CockpitLights::configure(const CockpitDescription& desc) {
  for (std::size_t i = 0; i < _lights.size(); ++i) _lights[i] = CockpitLight(desc.lights[i]);
  for (std::size_t i = 0; i < _three.size(); ++i) _three[i] = CockpitLight(desc.threeState[i]);
  _animated = AnimatedCockpitLight(desc.animated);
}

bool CockpitLights::draw(const std::array<int, 9>& lights, int animated, const std::array<int, 4>& threeState,
                         LightTargets& targets, bool fullRedraw, int elapsedMs) {
  bool any = false;
  // One on/off light a frame: the others are compared again in the next frame.
  for (std::size_t i = 0; i < _lights.size(); ++i) {
    if (_lights[i].update(lights[i] != 0 ? 1 : 0, targets, fullRedraw, elapsedMs)) {
      any = true;
      break;
    }
  }
  const int on = animated != 0 ? 1 : 0;
  const bool animatedPainted = _animated.update(on, targets, fullRedraw, elapsedMs);
  any = any || animatedPainted;
  // A lit animated light that was just painted may cover three-state lights, so these are forced
  // to repaint on top.
  const bool threeFull = fullRedraw || (animatedPainted && on);
  bool threePainted = false;
  for (std::size_t i = 0; i < _three.size(); ++i) {
    const int v = threeState[i];
    // The update stands left of the || so that it runs for each light even after one has painted.
    // Values outside 0..2 count as 0.
    threePainted = _three[i].update(v >= 0 && v <= 2 ? v : 0, targets, threeFull, elapsedMs) || threePainted;
  }
  // A three-state light painted over the animated one's place: paint the animated one again.
  if (threePainted && !on) _animated.update(0, targets, true, 0);
  return any || threePainted;
}

// Fills only the panel strips with the images currently selected; the screen, timers and states
// stay as they are.
void CockpitLights::paintAll(LightTargets& targets) const {
  for (const CockpitLight& l : _lights)
    if (l.desc().active) l.paintIntoPanel(targets);
  if (_animated.desc().active) _animated.paintIntoPanel(targets);
  for (const CockpitLight& l : _three)
    if (l.desc().active) l.paintIntoPanel(targets);
}

}  // namespace cockpitview
