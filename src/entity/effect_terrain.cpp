#include "entity/effect_terrain.h"

namespace {

// The facade's null-engine answers.
class NullEffectTerrain final : public EffectTerrain {
 public:
  float GetHeight(float, float) override { return 0.0f; }
  int IsTerrainOfKind(int, int, int) override { return 0; }
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 0; }
  int GetObjectDimensions(ModelHandle, float*, float*, float*) override { return 0; }
  int StartEvent(const EffectEventDesc*) override { return 0; }
};

NullEffectTerrain nullTerrain;
EffectTerrain* installedTerrain = nullptr;

}  // namespace

EffectTerrain& effectTerrain() { return installedTerrain ? *installedTerrain : nullTerrain; }

void setEffectTerrain(EffectTerrain* terrain) { installedTerrain = terrain; }
