// The visuals component of an entity (slot 1): which of its display slots the drawing
// uses and whether the entity is shown. The graphic objects in the slots belong to the
// Scene; the visuals only point to them.
#pragma once

#include <array>
#include <cstdint>

class CEntity;
class GraphicObject;

class EntityVisuals {
 public:
  static constexpr int kSlots = 4;

  explicit EntityVisuals(CEntity* owner) : _owner(owner) {}
  virtual ~EntityVisuals() = default;
  EntityVisuals(const EntityVisuals&) = delete;
  EntityVisuals& operator=(const EntityVisuals&) = delete;

  CEntity* owner() const { return _owner; }
  // 1: the levels of detail of the slots in use; 2, 3 or 4: that display slot.
  int32_t displayState() const { return _displayState; }
  void setDisplayState(int32_t state) { _displayState = state; }
  // Whether display slot 1..4 holds a model.
  bool slotHasModel(int slot) const { return slot >= 1 && slot <= kSlots && _slots[slot - 1] != nullptr; }
  const GraphicObject* slot(int slot) const { return slot >= 1 && slot <= kSlots ? _slots[slot - 1] : nullptr; }
  void setSlot(int slot, const GraphicObject* object) {
    if (slot >= 1 && slot <= kSlots) _slots[slot - 1] = object;
  }
  bool visible() const { return _visible != 0; }
  void show() { _visible = 1; }
  void hide() { _visible = 0; }
  float maxDistance() const { return _maxDistance; }
  // The drawing redraws the entity's model on its next frame.
  void requestRedraw() { _redraw = 1; }
  bool redrawRequested() const { return _redraw != 0; }
  void clearRedraw() { _redraw = 0; }
  // The entity is followed by a camera and drawn even when the visibility test drops it.
  void setTracked(bool tracked) { _tracked = tracked ? 1 : 0; }
  bool tracked() const { return _tracked != 0; }

 private:
  CEntity* _owner;
  float _maxDistance = 17000.0f;
  int32_t _displayState = 1;
  int32_t _visible = 1;
  std::array<const GraphicObject*, kSlots> _slots{};
  int32_t _redraw = 0;
  int32_t _tracked = 0;
};
