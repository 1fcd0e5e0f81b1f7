// Screen positions of world points: the cockpit places its head-up symbols and contact cues
// by projecting them through the terrain engine's main view (view 0).
#pragma once

#include <cstdint>

#include "cockpit/cockpit_display_data.h"
#include "kernel/math_types.h"

// A point of the 640 x 480 screen.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The projection of a world point on view 0; a point behind the eye lands on the screen edge
// in its direction. Returns the visibility flag (0 without a terrain engine).
int projectClamped(const Vector3& point, ScreenPoint* out);
// The plain projection; a point behind the eye is not visible.
int projectPoint(const Vector3& point, ScreenPoint* out);

// The terrain view the display record projects the steerpoint with: the program's terrain
// facade, or nothing while none is installed.
class EngineTerrainView final : public CockpitTerrainView {
 public:
  float heightAt(float x, float y) override;
  void projectClamped(float x, float y, float z, float depth, std::int32_t* sx, std::int32_t* sy) override;
  // Null without a terrain facade.
  static CockpitTerrainView* get();
};
