#include "entity/effect_terrain.h"

#include "kernel/uplink.h"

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

}  // namespace

EffectTerrain& effectTerrain() {
  EffectTerrain* installed = UpLink<EffectTerrain>::get();
  return installed ? *installed : nullTerrain;
}
