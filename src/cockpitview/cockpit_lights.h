// The panel's warning lights: on/off lights that may blink, three-state lights and the one
// animated light. A light is repainted only when its state, blink phase or frame changes,
// both into the panel strips (so later panel blits show it) and on the screen.
#pragma once

#include <array>
#include <memory>

#include "cockpitview/cockpit_description.h"
#include "cockpitview/cockpit_surfaces.h"

namespace cockpitview {

// Where a light is painted this frame.
struct LightTargets {
  Surface* sheet = nullptr;
  Surface* screen = nullptr;
  std::array<Surface*, 6> strips{};
  std::array<int, 6> stripTop{};
  int screenX = 0;  // screen x of panel x 0
  int screenY = 0;  // screen y of panel y 0
  bool complex = false;
  bool lost = false;  // set when a blit met a lost surface
};

class CockpitLight {
 public:
  CockpitLight() = default;
  explicit CockpitLight(const CockpitLightDesc& desc) : _desc(desc) {}
  virtual ~CockpitLight() = default;
  CockpitLight(const CockpitLight&) = default;
  CockpitLight& operator=(const CockpitLight&) = default;

  // Updates the light to the record's state; true when it was repainted.
  virtual bool update(int state, LightTargets& targets, bool fullRedraw, int elapsedMs);
  virtual Rect sourceRect() const;
  // Paints the current image into the panel strips (splitting at a strip edge).
  void paintIntoPanel(LightTargets& targets) const;
  void drawOnScreen(LightTargets& targets) const;

  const CockpitLightDesc& desc() const { return _desc; }
  int shownState() const { return _shown; }
  int blinkPhase() const { return _blinkPhase; }

 protected:
  CockpitLightDesc _desc;
  int _shown = 0;
  int _blinkPhase = 0;
  int _blinkTime = 0;
  bool _repeatPending = false;
};

class AnimatedCockpitLight final : public CockpitLight {
 public:
  AnimatedCockpitLight() = default;
  explicit AnimatedCockpitLight(const AnimatedLightDesc& desc);
  bool update(int state, LightTargets& targets, bool fullRedraw, int elapsedMs) override;
  Rect sourceRect() const override;
  int frame() const { return _frame; }

 private:
  int _frameTime = 1000;
  int _frames = 2;
  int _frame = 0;
  int _timer = 0;
  bool _animating = false;
};

// All lights of a cockpit.
class CockpitLights {
 public:
  void configure(const CockpitDescription& desc);
  // The per-frame pass; true when any light repainted.
  bool draw(const std::array<int, 9>& lights, int animated, const std::array<int, 4>& threeState, LightTargets& targets,
            bool fullRedraw, int elapsedMs);
  // Paints the image of every active light into the panel strips.
  void paintAll(LightTargets& targets) const;

  std::array<CockpitLight, 9>& onOff() { return _lights; }
  std::array<CockpitLight, 4>& threeState() { return _three; }
  AnimatedCockpitLight& animated() { return _animated; }

 private:
  std::array<CockpitLight, 9> _lights;
  std::array<CockpitLight, 4> _three;
  AnimatedCockpitLight _animated;
};

}  // namespace cockpitview
