// The terrain services that weapons, collisions, explosions, smoke trails and animated
// effects ask for: heights, terrain kinds, line of sight, model sizes and effect events.
// The simulation reaches them through this small interface: the main window, which owns
// the terrain facade, installs its adapter (entity/effect_terrain_brix.h) through
// UpLink<EffectTerrain>, and tests install recorders. While none is installed the answers
// are those of the facade's null engine: height 0, line of sight blocked, no terrain
// kind, no model size, no effect started.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "objects/effect_event_desc.h"
#include "terrain/terrain_engine.h"

class CEntity;

class EffectTerrain {
 public:
  virtual ~EffectTerrain() = default;
  // The 3-D model of the entity's first display slot, and the id the effect records
  // carry for it (null and 0 while the entity shows no model the layer knows). By
  // default both are read from the entity's visuals.
  virtual ModelHandle entityModel(const CEntity& entity);
  virtual std::uint32_t entityModelId(const CEntity& entity);
  // The offset of a sub-part of the model in the entity's first display slot; false
  // when the model has no such sub-part.
  virtual bool subpartOffset(const CEntity& entity, int subpart, Vector3* offset);
  virtual float GetHeight(float x, float y) = 0;
  virtual int IsTerrainOfKind(int x, int y, int kind) = 0;
  // 1 when the line is clear; 0 when blocked, with the blocking point in (hx, hy, hz).
  virtual int LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                          float* hz) = 0;
  virtual int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) = 0;
  virtual int StartEvent(const EffectEventDesc* desc) = 0;
};

// The installed terrain (the null answers while none is installed).
EffectTerrain& effectTerrain();
