// Open ground everywhere, for the effects: every line of sight is clear, the ground lies at
// sea level and every object measures 4 m a side.
#pragma once

#include "entity/effect_terrain.h"

struct OpenGround final : EffectTerrain {
  float GetHeight(float, float) override { return 0.0f; }
  int IsTerrainOfKind(int, int, int) override { return 0; }
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 1; }
  int GetObjectDimensions(ModelHandle, float* dx, float* dy, float* dz) override {
    *dx = *dy = *dz = 4.0f;
    return 1;
  }
  int StartEvent(const EffectEventDesc*) override { return 1; }
};
