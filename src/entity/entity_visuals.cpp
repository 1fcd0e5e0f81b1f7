/*
 * Manages which graphic objects stand for an entity and answers questions about them. The
 * constructor rereads the render tunables and fills the four slots with defaults, setModel
 * replaces these by Scene objects, and the getters fall back to the "Unknown" record or to zero
 * when a slot has nothing usable. The slot count starts at 0 and becomes 1 when setModel fills
 * slot 1; slotDescriptor and clearSlots go by it.
 */
#include "entity/entity_visuals.h"

#include "cockpit/mcockpit.h"
#include "entity/animation_manager.h"
#include "entity/entity.h"
#include "entity/subpart_motion.h"
#include "kernel/settings.h"

namespace {

void readTunables() {
  VisualsTunables& t = visualsTunables();
  t.missileFlareDistance = getProfileFloat("SFX", "MissileFlareDistance", t.missileFlareDistance);
  t.subpartNearDistance = getProfileFloat("Cull", "SubpartNearDistance", t.subpartNearDistance);
  t.subpartFarDistance = getProfileFloat("Cull", "SubpartFarDistance", t.subpartFarDistance);
  t.missileTrailExpansion = getProfileFloat("SFX", "MissileTrailExpansion", t.missileTrailExpansion);
}

// The Scene's default object, else the one remembered as the program's default.
AircraftGraphicObject* defaultObject() {
  AircraftGraphicObject* object = findGraphicObject(BuiltInObjectId::kDefaultObject);
  return object ? object : defaultGraphicObject();
}

// The burned copy of the object, or the default object when none can be made.
const GraphicObject* burnedVariant(AircraftGraphicObject* object, int index, float factor) {
  AircraftGraphicObject* copy = object ? object->makeLinked(index, factor) : nullptr;
  return copy ? copy : defaultObject();
}

}  // namespace

VisualsTunables& visualsTunables() {
  static VisualsTunables tunables;
  return tunables;
}

EntityVisuals::EntityVisuals(CEntity* owner) : _owner(owner) {
  readTunables();
  _slots[0] = findGraphicObject(BuiltInObjectId::kDefaultObject);
  _slots[1] = findGraphicObject(BuiltInObjectId::kDefaultBurned1);
  _slots[2] = findGraphicObject(BuiltInObjectId::kDefaultBurned2);
  _slots[3] = &extraGraphicObject();
}

const GraphicObject* EntityVisuals::setModel(int index, int sceneId, int slot) {
  // Id 0 returns before any other step, whatever slot was asked for, and touches only display slot
  // 3.
  if (sceneId == 0) {
    _slots[2] = &unknownGraphicObject();
    return _slots[2];
  }
  AircraftGraphicObject* object = findGraphicObject(sceneId);
  if (!object) object = defaultObject();
  // The thrown canopy and seat of a revived aircraft belong to its new model.
  if (_owner && _owner->cockpit() && _slotCount > 0)
    if (auto* thrown = dynamic_cast<SubpartThrowMotion*>(_owner->subpartMotion())) thrown->findSubparts();
  // The flag is set on the Scene's object itself, not on this slot, and only while it is still 0.
  // A sprite with object id 0 qualifies only for slot 4.
  if (object && object->kind() == GraphicKind::kSprite && (object->objectId() != 0 || slot == 4) && object->flag() == 0 &&
      object->frameCount() >= 1)
    object->setFlag(1);
  switch (slot) {
    case 1:
      // Only level 0 is stored, but any level marks the slot as in use.
      if (index == 0) _slots[0] = object;
      if (_slotCount == 0) _slotCount = 1;
      break;
    case 2:
      // Level 0 takes the object as it is; other levels get a linked copy with factor 0.25, and
      // slot 3 does the same with 0.5.
      _slots[1] = index == 0 ? object : burnedVariant(object, AircraftGraphicObject::kQuarterBurned, kBurnedQuarter);
      break;
    case 3:
      _slots[2] = index == 0 ? object : burnedVariant(object, AircraftGraphicObject::kHalfBurned, kBurnedHalf);
      break;
    case 4:
      _slots[3] = object;
      // Links the extra object to whatever slot 1 holds at this moment, so slot 1 has to be set
      // first.
      if (object) object->setMainModel(_slots[0]);
      break;
    default:
      break;
  }
  // The caller gets the Scene object even where a burned copy went into the slot.
  return object;
}

SlotDescriptor EntityVisuals::slotDescriptor(int index) const {
  // Defaults placed by the constructor are not counted, so index 0 reads as "Unknown" until
  // setModel has run for slot 1.
  const GraphicObject* object = index >= 0 && index < _slotCount ? _slots[static_cast<std::size_t>(index)] : nullptr;
  if (!object) object = &unknownGraphicObject();
  return {object->kind(), object->objectId(), object->flag(), object->modelHandle()};
}

void EntityVisuals::clearSlots() {
  for (int i = 0; i < _slotCount && i < kSlots; ++i) _slots[static_cast<std::size_t>(i)] = nullptr;
  _slotCount = 0;
}

// The cast yields null for an empty slot or an object of another class; modelSize and eyeOffset
// turn that into zero.
const AircraftGraphicObject* EntityVisuals::model() const { return dynamic_cast<const AircraftGraphicObject*>(_slots[0]); }

Vector3 EntityVisuals::eyeOffset() const {
  const AircraftGraphicObject* object = model();
  if (!object) return Vector3();
  const Vector3& p = object->pylonOffset();
  return Vector3(p.x, p.y, -p.z);
}

float EntityVisuals::modelSize() const {
  const AircraftGraphicObject* object = model();
  return object ? object->modelSize() : 0.0f;
}

std::int32_t EntityVisuals::ownerCockpitState() const {
  const MCockpit* cockpit = _owner ? _owner->cockpit() : nullptr;
  return cockpit ? cockpit->stateWord() : 0;
}

void EntityVisuals::hide() {
  _visible = 0;
  _redraw = 0;
  // The animation is removed by the owner's motion, so an owner without one leaves nothing to look
  // up.
  if (_slots[0] && _slots[0]->kind() == GraphicKind::kAnimation && _owner && _owner->motion() && animationManagerPtr)
    animationManagerPtr->removeFor(_owner->motion());
}
