// The 2D screen overlay (rectangles, black-out). Until it is built it draws nothing.
#pragma once

#include <string>

#include "objects/layer/sprite.h"
#include "platform/surface.h"

class Overlay : public Sprite {
 public:
  explicit Overlay(const std::string& folder) : Sprite(folder) {}

  int drawRect(const kov::platform::Rect* /*rect*/, int /*r*/, int /*g*/, int /*b*/, int /*alpha*/) { return 1; }
  int updateBlackout(float /*value*/, int /*enabled*/) { return 1; }
};
