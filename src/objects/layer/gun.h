// Gun fire of the object layer: the muzzle flash of a firing aircraft and the animations
// the tracers use; and the afterburner flames behind the engines.
#pragma once

#include <string>

#include "objects/layer/sprite.h"

struct GunAnimations {
  Animation* fire = nullptr;
  Animation* bullet = nullptr;
  Animation* haze = nullptr;
};
GunAnimations& gunAnimations();

class Gun : public Sprite {
 public:
  explicit Gun(const std::string& folder);
  ~Gun() override;  // removes its animations

  // Each handle must be a loaded animation; a foreign one is refused and not kept.
  int setAnimations(Animation* fire, Animation* bullet, Animation* haze);
  // The muzzle flash at the gun point, in the model's world transform.
  static int drawFire(float x, float y, float z, float scale);
};

class AfterBurner : public Sprite {
 public:
  explicit AfterBurner(const std::string& folder);
  ~AfterBurner() override;

  int setAnimation(Animation* flame);
  static Animation* flame();
};

// The flame of one engine (throttle 0..100) at its engine point, in the model's transform.
int renderAfterBurn(int throttle, float x, float y, float z, float radius, float scale);
