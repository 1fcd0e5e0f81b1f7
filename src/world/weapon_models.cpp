#include "world/weapon_models.h"

#include "entity/graphic_object.h"
#include "view/scene.h"

namespace {

// Weapon models are registered with the mission objects, clear of the mission's own ids
// (100 on) and of the built-in ones (30000 on).
constexpr int kFirstWeaponModelId = 20000;

struct WeaponModel {
  const char* file;
  float scale;
};

// The model file of each weapon family; a rocket's model is the heat seeker's body, scaled
// down here to a 2.75 inch rocket's length. The demo missions' weapon representations name
// the same files and scales.
const WeaponModel* modelOf(std::int32_t typeCode) {
  static constexpr WeaponModel kRocket{"weapons\\Rockets\\Rockets.x", 0.65f};
  static constexpr WeaponModel kMissile{"weapons\\AIM9\\AIM9.x", 1.0f};
  static constexpr WeaponModel kDesignated{"weapons\\AGM65\\AGM65.x", 1.0f};
  static constexpr WeaponModel kBomb{"weapons\\Mk82\\Mk82.x", 1.0f};
  switch (typeCode) {
    case 560: return &kRocket;
    case 570:
    case 580:
    case 590:
    case 600:
    case 610:
    case 620:
    case 630: return &kMissile;
    case 635:
    case 640: return &kDesignated;
    case 500:
    case 510:
    case 650: return &kBomb;
    default: return nullptr;
  }
}

}  // namespace

int weaponModelId(std::int32_t typeCode) {
  const WeaponModel* model = modelOf(typeCode);
  Scene* scene = getScene();
  if (!model || !scene) return 0;
  const int id = kFirstWeaponModelId + typeCode;
  AircraftGraphicObject* object = scene->findObject(id);
  if (!object) object = scene->loadObject(model->file, model->file, id, 0, model->scale, 0);
  // A file that did not load leaves the default object registered in its place: the
  // weapon is better off with the default object of its own visuals.
  const auto* loaded = dynamic_cast<const SceneModelObject*>(object);
  return loaded && loaded->ownsModel() ? id : 0;
}

int pylonModelId(std::int32_t typeCode) {
  if (typeCode == 560) {
    const Scene* scene = getScene();
    return scene && scene->findObject(Scene::kDetailObjectId) ? Scene::kDetailObjectId : 0;
  }
  return weaponModelId(typeCode);
}
