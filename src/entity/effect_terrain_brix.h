// The effect terrain of the program: forwards to its terrain facade. Only the program
// that installs it includes this header, so only it links the facade.
#pragma once

#include "entity/effect_terrain.h"
#include "terrain/brix_api.h"

class BrixEffectTerrain final : public EffectTerrain {
 public:
  explicit BrixEffectTerrain(BrixAPI* api) : _api(api) {}
  float GetHeight(float x, float y) override { return _api ? _api->GetHeight(x, y) : 0.0f; }
  int IsTerrainOfKind(int x, int y, int kind) override { return _api ? _api->IsTerrainOfKind(x, y, kind) : 0; }
  int LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                  float* hz) override {
    return _api ? _api->LineOfSight(x1, y1, z1, x2, y2, z2, hx, hy, hz) : 0;
  }
  int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) override {
    return _api ? _api->GetObjectDimensions(object, dx, dy, dz) : 0;
  }
  int StartEvent(const EffectEventDesc* desc) override { return _api ? _api->StartEvent(desc) : 0; }

 private:
  BrixAPI* _api;
};
