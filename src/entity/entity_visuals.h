// The visuals component of an entity (slot 1): four display slots (the normal model, two
// burned variants and one extra record), which of them the drawing uses, the draw
// distance and whether the entity is shown. The graphic objects in the slots belong to
// the Scene (or are the static records); the visuals only point to them.
#pragma once

#include <array>
#include <cstdint>

#include "entity/graphic_object.h"

class CEntity;

// The program-wide render tunables the per-view drawing reads; every construction of an
// EntityVisuals reads them again from KOV.ibx, each with its current value as default.
struct VisualsTunables {
  float missileFlareDistance = 1.0f;   // [SFX] MissileFlareDistance
  float subpartNearDistance = 6000.0f; // [Cull] SubpartNearDistance
  float subpartFarDistance = 9000.0f;  // [Cull] SubpartFarDistance
  float missileTrailExpansion = 0.15f; // [SFX] MissileTrailExpansion
};
VisualsTunables& visualsTunables();

// The identifying words of a display slot's object.
struct SlotDescriptor {
  std::int32_t kind = 0;
  std::int32_t objectId = 0;
  std::int32_t flag = 0;
  ModelHandle modelHandle = nullptr;
};

class EntityVisuals {
 public:
  static constexpr int kSlots = 4;
  static constexpr float kBurnedHalf = 0.5f;
  static constexpr float kBurnedQuarter = 0.25f;

  // Slots 1 to 3 get the Scene's default object and its two aliases, slot 4 the extra
  // record; the render tunables are read again.
  explicit EntityVisuals(CEntity* owner);
  virtual ~EntityVisuals() = default;
  EntityVisuals(const EntityVisuals&) = delete;
  EntityVisuals& operator=(const EntityVisuals&) = delete;

  // Puts the Scene object of sceneId into the display slot (1 normal model, 2 and 3 the
  // burned variants, 4 the extra record) and returns it; see the source for the rules.
  const GraphicObject* setModel(int index, int sceneId, int slot);
  // The words of the object in level-of-detail slot index while index < slotCount, else
  // those of the "Unknown" record.
  SlotDescriptor slotDescriptor(int index) const;
  // Empties the slots in use.
  void clearSlots();
  // Slot 1's model size (0 without a model object there).
  float modelSize() const;
  // The owner's cockpit state word, 0 without cockpit.
  std::int32_t ownerCockpitState() const;

  CEntity* owner() const { return _owner; }
  // 1: the levels of detail of the slots in use; 2, 3 or 4: that display slot.
  int32_t displayState() const { return _displayState; }
  void setDisplayState(int32_t state) { _displayState = state; }
  int32_t slotCount() const { return _slotCount; }
  // Whether display slot 1..4 holds an object.
  bool slotHasModel(int slot) const { return slot >= 1 && slot <= kSlots && _slots[slot - 1] != nullptr; }
  const GraphicObject* slot(int slot) const { return slot >= 1 && slot <= kSlots ? _slots[slot - 1] : nullptr; }
  // Slot 1's object as a model object, or null.
  const AircraftGraphicObject* model() const;
  void setSlot(int slot, const GraphicObject* object) {
    if (slot >= 1 && slot <= kSlots) _slots[slot - 1] = object;
  }
  bool visible() const { return _visible != 0; }
  void show() { _visible = 1; }
  // Hides the entity; an animation stops following the owner's motion.
  void hide();
  float maxDistance() const { return _maxDistance; }
  // The drawing redraws the entity's model on its next frame.
  void requestRedraw() { _redraw = 1; }
  bool redrawRequested() const { return _redraw != 0; }
  void clearRedraw() { _redraw = 0; }
  // The entity is followed by a camera and drawn even when the visibility test drops it.
  void setTracked(bool tracked) { _tracked = tracked ? 1 : 0; }
  bool tracked() const { return _tracked != 0; }
  // The frame in which the per-view drawing last drew the entity.
  int32_t lastDrawnFrame() const { return _lastDrawnFrame; }
  void setLastDrawnFrame(int32_t frame) { _lastDrawnFrame = frame; }

  // The object layer's trails the drawing feeds while the entity is drawn: the smoke
  // trail of a weapon in trail 0, or the two wing-tip contrails (0 left, 1 right).
  static constexpr int kTrails = 2;
  TrailHandle trail(int i) const { return i >= 0 && i < kTrails ? _trails[static_cast<std::size_t>(i)] : nullptr; }
  void setTrail(int i, TrailHandle trail) {
    if (i >= 0 && i < kTrails) _trails[static_cast<std::size_t>(i)] = trail;
  }
  bool hasTrail() const { return _trails[0] != nullptr || _trails[1] != nullptr; }
  // Lets the trails go: the object layer ages them out by itself; the next point starts
  // new ones.
  void dropTrails() { _trails.fill(nullptr); }
  // Where the eye sits in slot 1's model (its camera point, z negated); zero without a
  // model object.
  Vector3 eyeOffset() const;

 private:
  CEntity* _owner;
  float _maxDistance = 17000.0f;
  int32_t _displayState = 1;
  int32_t _visible = 1;
  int32_t _slotCount = 0;
  std::array<const GraphicObject*, kSlots> _slots{};
  int32_t _redraw = 0;
  int32_t _tracked = 0;
  int32_t _lastDrawnFrame = 0;
  std::array<TrailHandle, kTrails> _trails{};
};
