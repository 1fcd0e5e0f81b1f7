// The full-screen display of view mode 11: a bezel picture around the weapon camera's
// picture (the flight window's second view), the TV or FLIR page's symbols over it and 20
// clickable bezel buttons. Loaded on entering the mode and released on leaving it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitview/cockpit_surfaces.h"

namespace kov::platform {
class Font;
}

namespace cockpitview {

// The steerpoint label of the full-screen pages: "T" for a special point, else its number;
// empty without steerpoints. The current index is held within the list.
std::string fullScreenSteerpointLabel(const CockpitViewState& v);

class FullScreenRender {
 public:
  // "NULL" empties the folder (false); any other text gets a trailing backslash.
  bool setDirectory(const std::string& dir);
  const std::string& directory() const { return _dir; }
  bool load(SurfaceMaker& maker, int mfd);
  bool reload(SurfaceMaker& maker) { return load(maker, _mfd); }
  bool loaded() const { return _loaded; }
  bool isPainting() const { return _paintState < 3; }
  int mfd() const { return _mfd; }
  // Paints the bezel and the keyed overlay pieces; 0 always.
  int draw(kov::platform::Surface& target);
  // The page's symbols and texts in the picture rectangle; 1.
  int drawTexts(kov::platform::DeviceContext& dc, const CockpitViewState& v, std::uint32_t frameTime);
  // 0 nothing, 1 the picture, 2..21 bezel button 1..20 plus 1.
  int hitTest(int x, int y);
  kov::platform::Rect pictureRect() const { return _picture; }
  void release();

  // What tests look at.
  bool horizonShown() const { return _horizonVisible; }
  int horizonPitch() const { return _horizonPitch; }
  const std::array<std::string, 5>& texts() const { return _texts; }

 private:
  void crossHairs(kov::platform::DeviceContext& dc, int gap);
  void steerpointMarker(kov::platform::DeviceContext& dc, const CockpitViewState& v);
  void horizon(kov::platform::DeviceContext& dc, const CockpitViewState& v, std::uint32_t frameTime);
  void say(kov::platform::DeviceContext& dc, int slot, int x, int y, const std::string& text);

  bool _loaded = false;
  std::array<std::unique_ptr<kov::platform::Surface>, 4> _overlay, _frame;
  std::array<kov::platform::Rect, 4> _frameRects{}, _overlayRects{};
  kov::platform::Rect _picture{};
  int _paintState = 0;
  std::string _dir;
  int _mfd = 0;
  int _lastX = 0, _lastY = 0, _lastHit = 0;
  // The picture's inner frame of this text pass.
  int _x0 = 0, _y0 = 0, _w = 0, _h = 0, _cx = 0, _cy = 0;
  std::uint32_t _lastTime = 0;
  bool _timeKnown = false;
  std::uint32_t _blinkSum = 0;
  bool _horizonVisible = true;
  int _horizonPitch = 0;
  std::array<std::string, 5> _texts;
  std::shared_ptr<kov::platform::Font> _font;
};

}  // namespace cockpitview
