/*
 * Wraps the terrain engine's projection and height queries for the cockpit. The engine is looked
 * up again on each call, so it may be installed or removed between calls.
 */
#include "cockpit/screen_projection.h"

#include <cmath>

#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kProjectionDepth = 100.0f;

bool finitePoint(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

int projectClamped(const Vector3& point, ScreenPoint* out) {
  BrixAPI* terrain = motionTerrain();
  // On this early return the output keeps the caller's values, so 0 alone does not tell whether a
  // point was written.
  if (!out || !terrain || !finitePoint(point)) return 0;
  float depth = kProjectionDepth;
  int x = 0, y = 0;
  const int visible = terrain->ProjectClamped(0, point.x, point.y, point.z, &x, &y, &depth);
  *out = ScreenPoint{x, y};
  return visible;
}

int projectPoint(const Vector3& point, ScreenPoint* out) {
  BrixAPI* terrain = motionTerrain();
  if (!out || !terrain || !finitePoint(point)) return 0;
  float depth = kProjectionDepth;
  int x = 0, y = 0;
  // The point is stored whatever the flag says; a caller that needs visibility must test the
  // result.
  const int visible = terrain->Project(0, point.x, point.y, point.z, &x, &y, &depth);
  *out = ScreenPoint{x, y};
  return visible;
}

float EngineTerrainView::heightAt(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

void EngineTerrainView::projectClamped(float x, float y, float z, float depth, std::int32_t* sx, std::int32_t* sy) {
  BrixAPI* terrain = motionTerrain();
  if (!terrain || !sx || !sy) return;
  int px = 0, py = 0;
  // The engine receives the address of the local depth copy, so the caller's value does not
  // change.
  terrain->ProjectClamped(0, x, y, z, &px, &py, &depth);
  *sx = px;
  *sy = py;
}

CockpitTerrainView* EngineTerrainView::get() {
  static EngineTerrainView view;
  // Tested on every call, so a pointer obtained earlier says nothing about whether the engine is
  // still there.
  return motionTerrain() ? &view : nullptr;
}
