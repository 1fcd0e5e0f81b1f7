// Ground heights, surface normals and line of sight over the streamed terrain, in world
// coordinates: near the camera smoothed from the finest decoded samples, farther away
// from a coarser level. In the fixed terrain mode the ground is the flat plane z = 0.
#pragma once

#include "terrain/engine/grid_transform.h"
#include "terrain/terrain_block_source.h"


struct HeightQueryContext {
  TerrainBlockSource* source = nullptr;  // null in the fixed mode
  GridTransform grid;
  float seaLevelBase = 0.0f;       // as a float, for the line-of-sight ceiling
  float farDistance = 25000.0f;    // the preferences' far distance
  float cameraColumn = 0.0f;       // the camera's grid position decides what is near
  float cameraRow = 0.0f;
};

inline constexpr float kNearDistance = 7000.0f;

float terrainHeight(const HeightQueryContext& c, float x, float y);
float terrainHeightNow(const HeightQueryContext& c, float x, float y);
// Height and unit normal (x east, y north, z up); always 1.
int terrainHeightAndNormal(const HeightQueryContext& c, float x, float y, float* h, float* nx, float* ny, float* nz);
// 1 when the terrain does not block the segment; 0 with the blocking point (when hx is given).
int terrainLineOfSight(const HeightQueryContext& c, float x1, float y1, float z1, float x2, float y2, float z2, float* hx,
                       float* hy, float* hz);

