// The mouse cursor as a sprite the renderer draws itself in exclusive full-screen mode:
// the background under it is saved before it is drawn and put back when it moves or hides.
// On a two-buffer flip chain every save is kept twice, one for each buffer.
#pragma once

#include <array>
#include <memory>

#include "cockpitview/cockpit_surfaces.h"

namespace cockpitview {

class AnimClass {
 public:
  static constexpr int kMaxFrames = 4;
  // frames holds frameCount surfaces of width x height; false when the count is outside
  // 0..4, a surface is missing or the sprite is already initialised.
  bool init(int width, int height, int frameCount, std::array<std::unique_ptr<Surface>, 5> frames,
            std::unique_ptr<Surface> saveA, std::unique_ptr<Surface> saveB, bool complex);
  bool show(bool visible, int frame);
  // Draws the sprite with its top-left corner at (x, y). Parts above limit (a screen y) need
  // no saved background. restart saves the background afresh and draws nothing.
  int draw(int x, int y, Surface& target, int limit, bool restart);
  void release();

  bool initialised() const { return _initialised; }
  bool visible() const { return _visible; }
  int currentFrame() const { return _frame; }

 private:
  enum class Step { NotMoved, SaveFirst };
  void frameStep(Surface& target, int limit, Step step);
  bool restoreStep(Surface& target, int limit);
  void save(Surface& target, Surface& into, Point at);
  bool restore(Surface& target, Surface& from, Point at, int limit);
  void blitFrame(Surface& target);

  bool _initialised = false;
  bool _visible = false;
  bool _hideRequested = false;
  bool _hidePending = false;
  Point _saved;
  std::array<std::unique_ptr<Surface>, 5> _frames;
  int _frameCount = 0;
  int _frame = 0;
  std::unique_ptr<Surface> _saveA, _saveB;
  int _width = 0, _height = 0;
  bool _complex = false;
  bool _bPending = false;
  bool _alternate = false;
  Point _bPosition;
};

}  // namespace cockpitview
