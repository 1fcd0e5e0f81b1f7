// The screen overlay: translucent rectangles over the finished view (the pause screen) and
// the red-out and black-out driven every frame by the player aircraft's load. A sustained
// high load darkens the view and closes a dark tunnel in from its edges; a sustained
// strongly negative load reddens it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "objects/layer/sprite.h"
#include "platform/surface.h"

class Overlay : public Sprite {
 public:
  static constexpr int kRingEntries = 24;

  explicit Overlay(const std::string& folder);
  ~Overlay() override;

  // 1 when drawn; the flag draws into the second viewport.
  int drawRect(const kov::platform::Rect* rect, int r, int g, int b, int alpha, int secondView = 0);
  // 1 when it drew this frame; only a hardware device draws, elsewhere nothing changes.
  int updateBlackout(float value, int enabled);

  float blackout() const { return _black; }
  float redout() const { return _red; }
  // The passes of the last black-out tunnel.
  int tunnelPasses() const { return _tunnelPasses; }

 private:
  int drawTunnel(float b);

  float _black = 0;  // 0..24
  float _red = 0;    // -3..0
  int _tunnelPasses = 0;
  std::array<float, kRingEntries * 2> _ring{};  // sin, cos of each 15 degrees
  std::array<std::uint16_t, 52> _ringIndices{};
  kov::platform::device3d::Handle _blackMaterial = 0;
};
