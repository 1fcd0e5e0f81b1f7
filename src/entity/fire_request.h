// The eight-word target record that a weapon and its motion receive before launch.
#pragma once

#include "kernel/math_types.h"

class CEntity;

struct FireRequest {
  SixDegFreedom aim;          // aim pose: the point to fly to and the aim orientation
  CEntity* target = nullptr;  // the entity aimed at, or none
  float factor = 1.0f;
};
