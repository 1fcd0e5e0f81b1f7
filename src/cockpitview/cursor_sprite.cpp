/*
 * Draws a sprite over a surface and puts the background back when it moves or hides. After init, a
 * draw with restart captures the background without drawing a visible sprite; later draws restore
 * the old spot through restoreStep, then save and blit through frameStep. In complex mode a second
 * save surface and the pending flags spread each move over two draws, one for each buffer of a
 * flip chain.
 */
#include "cockpitview/cursor_sprite.h"

#include <algorithm>

namespace cockpitview {

// Takes ownership of the surfaces. It refuses a second call until release, and a frame count of 0
// is accepted but draws nothing.
bool AnimClass::init(int width, int height, int frameCount, std::array<std::unique_ptr<Surface>, 5> frames,
                     std::unique_ptr<Surface> saveA, std::unique_ptr<Surface> saveB, bool complex) {
  if (_initialised || frameCount < 0 || frameCount > kMaxFrames || !saveA || !saveB) return false;
  if (width < 1 || height < 1) return false;
  for (int i = 0; i < frameCount; ++i)
    if (!frames[static_cast<std::size_t>(i)]) return false;
  _frames = std::move(frames);
  _frameCount = frameCount;
  _frame = 0;
  _saveA = std::move(saveA);
  _saveB = std::move(saveB);
  _width = width;
  _height = height;
  _complex = complex;
  _visible = true;
  _hideRequested = _hidePending = _bPending = _alternate = false;
  _initialised = true;
  return true;
}

bool AnimClass::show(bool visible, int frame) {
  if (!_initialised) return false;
  if (visible && frame >= 0 && frame < _frameCount) _frame = frame;
  // Only the change from visible to hidden requests an erase; a frame number out of range keeps
  // the current frame.
  if (!visible && _visible) _hideRequested = true;
  _visible = visible;
  return true;
}

void AnimClass::release() {
  for (auto& f : _frames) f.reset();
  _saveA.reset();
  _saveB.reset();
  _frameCount = 0;
  _initialised = false;
}

void AnimClass::save(Surface& target, Surface& into, Point at) {
  Rect source{at.x, at.y, at.x + _width, at.y + _height};
  Rect dest = source;
  if (!clipBlitToScreen(dest, source)) return;  // dest follows source: the part on screen
  // The visible part keeps its place within the save surface: at x = -4 it is stored from column
  // 4.
  const int dx = source.left - at.x, dy = source.top - at.y;
  blitWithFallback(into, dx, dy, target, source, false);
}

bool AnimClass::restore(Surface& target, Surface& from, Point at, int limit) {
  Rect t{at.x, at.y, at.x + _width, at.y + _height};
  if (t.bottom <= limit) return true;  // above the limit the screen is redrawn anyway
  Rect s{0, 0, _width, _height};
  // Only rows from the limit down are restored. With the top at 90 and the limit at 100, the copy
  // starts at row 10 of the saved picture.
  if (t.top < limit) {
    s.top += limit - t.top;
    t.top = limit;
  }
  if (!clipBlitToScreen(s, t)) return true;
  return blitWithFallback(target, t.left, t.top, from, s, false) == BlitOutcome::Ok;
}

void AnimClass::blitFrame(Surface& target) {
  if (!_visible || _frame >= _frameCount) return;
  Surface* frame = _frames[static_cast<std::size_t>(_frame)].get();
  if (!frame) return;
  Rect s{0, 0, _width, _height};
  Rect t{_saved.x, _saved.y, _saved.x + _width, _saved.y + _height};
  if (!clipBlitToScreen(s, t)) return;
  blitWithFallback(target, t.left, t.top, *frame, s, true);
}

void AnimClass::frameStep(Surface& target, int limit, Step step) {
  // Above the limit nothing is saved; otherwise the save goes first where the background
  // changed under the sprite (a move, or the other buffer's turn on a flip chain).
  if (_saved.y + _height > limit) {
    if (_alternate) {
      _alternate = false;
      save(target, *_saveA, _saved);
    } else if (_bPending) {
      _alternate = true;
    } else if (step == Step::SaveFirst) {
      save(target, *_saveA, _saved);
    }
  }
  blitFrame(target);
}

bool AnimClass::restoreStep(Surface& target, int limit) {
  if (_bPending) {
    _bPending = false;
    return restore(target, *_saveB, _bPosition, limit);
  }
  if (_complex) {
    // The old background and position move to B before A is reused, so the next restoreStep can
    // clean the other buffer.
    blitWithFallback(*_saveB, 0, 0, *_saveA, Rect{0, 0, _width, _height}, false);
    _bPosition = _saved;
    _bPending = true;
  }
  return restore(target, *_saveA, _saved, limit);
}

int AnimClass::draw(int x, int y, Surface& target, int limit, bool restart) {
  if (!_initialised) return 0;
  if (restart) {
    save(target, *_saveA, {x, y});
    save(target, *_saveB, {x, y});
    _saved = _bPosition = {x, y};
    _bPending = _alternate = false;
  }
  if (!_visible) {
    // The request becomes pending after the first hidden draw, so the erase runs on two draws and
    // then stops.
    if (!_hideRequested && !_hidePending) return 1;
    frameStep(target, limit, Step::NotMoved);
    restoreStep(target, limit);
    _hidePending = _hideRequested;
    _hideRequested = false;
    return 1;
  }
  if (restart) return 0;
  if (Point{x, y} == _saved) {
    frameStep(target, limit, Step::NotMoved);
    return 1;
  }
  if (!restoreStep(target, limit)) return 0;
  // While _alternate is set the new position waits: after a move to 20, a draw at 30 still paints
  // 20 on the other buffer, and the following draw goes to 30.
  if (!_alternate) _saved = {x, y};
  frameStep(target, limit, Step::SaveFirst);
  return 1;
}

}  // namespace cockpitview
