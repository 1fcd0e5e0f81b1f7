// Sets of spheres placed by a pose, with a coarse (enclosing sphere) and a fine
// (per-sphere) overlap test, and the three shapes the simulation builds from them.
#pragma once

#include <vector>

#include "kernel/math_types.h"

// One sphere: its radius, its offset in the set's frame and its world position.
struct SphereRecord {
  float radius = 0.0f;
  Vector3 offset;
  Vector3 world;
};

// Two spheres overlap when the squared centre distance is below 3 (r1 + r2)^2.
bool spheresOverlap(const Vector3& c1, float r1, const Vector3& c2, float r2);

class BoundingSphereSet {
 public:
  BoundingSphereSet() = default;
  BoundingSphereSet(const SphereRecord* spheres, int count, const SixDegFreedom& pose);
  virtual ~BoundingSphereSet() = default;
  BoundingSphereSet(const BoundingSphereSet&) = default;
  BoundingSphereSet& operator=(const BoundingSphereSet&) = default;

  // Set against set: coarse test of both enclosing spheres, then (deep) any sphere of the
  // other set against this set.
  virtual bool overlapsSet(const BoundingSphereSet& other, bool deep) const;
  // Coarse test against the enclosing sphere, then (deep) any of the set's spheres.
  bool overlapsSphere(const SphereRecord& sphere, bool deep) const;

  // Places every sphere at the pose and recomputes the enclosing radius; the centre is
  // the pose's position.
  void update(const SixDegFreedom& pose);

  const std::vector<SphereRecord>& spheres() const { return _spheres; }
  int count() const { return static_cast<int>(_spheres.size()); }
  float enclosingRadius() const { return _enclosingRadius; }
  const Vector3& offset() const { return _offset; }
  const Vector3& centre() const { return _centre; }
  const SixDegFreedom& pose() const { return _pose; }

 protected:
  void assign(std::vector<SphereRecord> spheres, const SixDegFreedom& pose);

 private:
  std::vector<SphereRecord> _spheres;
  float _enclosingRadius = 0.0f;
  Vector3 _offset;  // mirrored into shape records; nothing here moves it off zero
  Vector3 _centre;
  SixDegFreedom _pose;
};

// One sphere of the given radius at the set's origin.
class EntitySphereSet : public BoundingSphereSet {
 public:
  EntitySphereSet(float radius, const SixDegFreedom& pose);
};

// A widening chain of spheres along the local y axis: the view region of a camera with
// the given opening angle (degrees), first radius r0, length and spread factor k.
class ModelSphereSet : public BoundingSphereSet {
 public:
  ModelSphereSet(float angleDegrees, float r0, float length, float k, const SixDegFreedom& pose);
};

// A box of nx * ny * nz spheres of radius r, centred on the origin.
class SizedSphereSet : public BoundingSphereSet {
 public:
  SizedSphereSet(float radius, int nx, int ny, int nz, const SixDegFreedom& pose);
};
