// The fixed terrain's ground plane and its bitmap. Until it is built there is no ground
// plane: loading the bitmaps fails (so the fixed terrain mode does not start) and the
// fixed terrain's height is 0 everywhere.
#pragma once

#include <string>

#include "objects/layer/texture.h"

class Terrain : public Texture {
 public:
  explicit Terrain(const std::string& folder) : Texture(folder) {}

  int loadBitmaps(const std::string& /*fileName*/) { return 0; }
  void setGroundColour(int, int, int) {}
  void updateFootprint() {}
  void draw() {}
  static float fixedHeight(float, float) { return 0.0f; }
};
