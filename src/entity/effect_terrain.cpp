#include "entity/effect_terrain.h"

#include "entity/entity.h"
#include "entity/entity_visuals.h"
#include "kernel/uplink.h"
#include "objects/layer/event.h"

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

ModelHandle EffectTerrain::entityModel(const CEntity& entity) {
  const EntityVisuals* visuals = entity.visuals();
  const GraphicObject* object = visuals ? visuals->slot(1) : nullptr;
  return object ? object->modelHandle() : nullptr;
}

std::uint32_t EffectTerrain::entityModelId(const CEntity& entity) {
  // The object layer finds the model of an effect record by the number it gave that
  // model, not by the library number the entity's graphic object was loaded under.
  return Event::modelIdOf(entityModel(entity));
}

bool EffectTerrain::subpartOffset(const CEntity& entity, int subpart, Vector3* offset) {
  const EntityVisuals* visuals = entity.visuals();
  const AircraftGraphicObject* model = visuals ? visuals->model() : nullptr;
  const SubpartGraphicObject* part = model ? model->findSubpart(subpart) : nullptr;
  if (!part || !offset) return false;
  *offset = part->offset();
  return true;
}

EffectTerrain& effectTerrain() {
  EffectTerrain* installed = UpLink<EffectTerrain>::get();
  return installed ? *installed : nullTerrain;
}
