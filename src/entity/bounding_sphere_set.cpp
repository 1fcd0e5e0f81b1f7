/*
 * Builds sets of spheres in a local frame, places them in the world by a pose and tests them for
 * overlap. The constructors of the three shapes work out radii and offsets; assign() stores them
 * and update() derives the world positions, the centre and the enclosing radius. The tests read
 * those derived values, so update() must follow each change of pose.
 */
#include "entity/bounding_sphere_set.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"

namespace {

// The longest view cone built; parameters that would need more spheres are refused.
constexpr int kMaxChainSpheres = 4096;

}  // namespace

// The limit is sqrt(3) times the radius sum: two spheres of radius 1 overlap below a distance of
// about 3.46. Two zero radii never overlap, even at the same point.
bool spheresOverlap(const Vector3& c1, float r1, const Vector3& c2, float r2) {
  const float sum = r1 + r2;
  return distanceSquared(c1, c2) < 3.0f * sum * sum;
}

BoundingSphereSet::BoundingSphereSet(const SphereRecord* spheres, int count, const SixDegFreedom& pose) {
  std::vector<SphereRecord> copy;
  if (spheres && count > 0) copy.assign(spheres, spheres + count);
  assign(std::move(copy), pose);
}

void BoundingSphereSet::assign(std::vector<SphereRecord> spheres, const SixDegFreedom& pose) {
  _spheres = std::move(spheres);
  update(pose);
}

void BoundingSphereSet::update(const SixDegFreedom& pose) {
  _pose = pose;
  const Transform4x4 transform = poseTransform(pose);
  // The extents come from the local offsets and start at the origin, so turning the set does not
  // alter them. One sphere of radius 2 at (0, 10, 0) gives 12. This is the largest reach along an
  // axis; a sphere's centre off the axes can lie further out, by up to sqrt(3) times, which the
  // factor 3 in spheresOverlap() covers.
  float upper[3] = {0.0f, 0.0f, 0.0f};
  float lower[3] = {0.0f, 0.0f, 0.0f};
  for (SphereRecord& s : _spheres) {
    s.world = transformPoint(s.offset, transform);
    for (std::size_t a = 0; a < 3; ++a) {
      upper[a] = std::max(upper[a], s.offset.at(a) + s.radius);
      lower[a] = std::min(lower[a], s.offset.at(a) - s.radius);
    }
  }
  _enclosingRadius = 0.0f;
  for (std::size_t a = 0; a < 3; ++a) _enclosingRadius = std::max(_enclosingRadius, std::max(upper[a], std::fabs(lower[a])));
  _centre = pose.linVec;
}

bool BoundingSphereSet::overlapsSphere(const SphereRecord& sphere, bool deep) const {
  if (!spheresOverlap(_centre, _enclosingRadius, sphere.world, sphere.radius)) return false;
  if (!deep) return true;
  return std::any_of(_spheres.begin(), _spheres.end(), [&](const SphereRecord& s) {
    return spheresOverlap(s.world, s.radius, sphere.world, sphere.radius);
  });
}

bool BoundingSphereSet::overlapsSet(const BoundingSphereSet& other, bool deep) const {
  if (!spheresOverlap(_centre, _enclosingRadius, other._centre, other._enclosingRadius)) return false;
  if (!deep) return true;
  return std::any_of(other._spheres.begin(), other._spheres.end(),
                     [&](const SphereRecord& s) { return overlapsSphere(s, true); });
}

EntitySphereSet::EntitySphereSet(float radius, const SixDegFreedom& pose) {
  SphereRecord sphere;
  sphere.radius = radius;
  assign({sphere}, pose);
}

ModelSphereSet::ModelSphereSet(float angleDegrees, float r0, float length, float k, const SixDegFreedom& pose) {
  double theta = std::fmod(static_cast<double>(angleDegrees), 360.0);
  if (theta > 180.0) theta -= 360.0;
  theta = theta * static_cast<double>(kPiF) / 180.0;
  const double s = std::sin(theta);
  // An angle of 0 makes s zero and d0 infinite, and a k between 0 and 1 makes the root in c NaN;
  // the `grows` check refuses both.
  const double d0 = r0 / (s * k);
  const double end = d0 + length;
  const double u = d0 * s / r0;
  const double c = -std::sqrt(1.0 - u * u);
  const double p = std::sqrt(1.0 - s * s) * u + c * s;
  const double q = -2.0 * c * u;
  const double w = p * std::sqrt(1.0 - q * q) + q * std::sqrt(1.0 - p * p);

  // Each sphere lies `ratio` times as far out as the one before it, and is as much larger:
  // the chain reaches its end only when that ratio is above 1 and starts out ahead. Any
  // other opening angle and spread give no region at all rather than an endless chain.
  const double ratio = w / p;
  std::vector<SphereRecord> spheres;
  const bool grows = std::isfinite(d0) && std::isfinite(end) && d0 > 0.0 && end >= d0 && r0 > 0.0f &&
                     std::isfinite(ratio) && ratio > 1.0;
  // For 10 degrees, r0 1, length 100 and k 2, the ratio and d0 are both about 2.88 and end is
  // 102.88, which gives an estimate of 5. The loop then keeps 4 spheres, at distances of about
  // 2.88, 8.29, 23.9 and 68.7, as the next lies past the end.
  const double needed = grows ? std::ceil(std::log(end / d0) / std::log(ratio)) + 1.0 : 0.0;
  if (!grows || !(needed < kMaxChainSpheres)) {
    kov::platform::traceFormat("ModelSphereSet: angle %g, r0 %g, length %g, k %g give no view cone", angleDegrees,
                               r0, length, k);
  } else {
    SphereRecord first;
    first.radius = r0;
    spheres.push_back(first);
    // One pass: every sphere follows from the one before it, up to the first beyond the
    // length.
    double d = d0;
    double r = r0;
    while (spheres.size() < static_cast<std::size_t>(kMaxChainSpheres)) {
      // This reduces to d times ratio, and r / d stays constant along the chain.
      const double dNext = (w * r / s * d) / (p * r / s);
      r = dNext * r / d;
      d = dNext;
      if (!std::isfinite(d) || d > end) break;
      SphereRecord sphere;
      sphere.radius = static_cast<float>(r);
      // Offsets are measured from d0, which puts the first sphere at the set's origin.
      sphere.offset = Vector3(0.0f, static_cast<float>(d - d0), 0.0f);
      spheres.push_back(sphere);
    }
  }
  assign(std::move(spheres), pose);
}

SizedSphereSet::SizedSphereSet(float radius, int nx, int ny, int nz, const SixDegFreedom& pose) {
  std::vector<SphereRecord> spheres;
  if (nx > 0 && ny > 0 && nz > 0) {
    spheres.reserve(static_cast<std::size_t>(nx) * ny * nz);
    for (int kz = 0; kz < nz; ++kz)
      for (int jy = 0; jy < ny; ++jy)
        for (int ix = 0; ix < nx; ++ix) {
          SphereRecord sphere;
          sphere.radius = radius;
          // Neighbours are one diameter apart: three spheres of radius 2 lie at -4, 0 and 4, two
          // at -2 and 2.
          sphere.offset = Vector3((2 * ix + 1) * radius - nx * radius, (2 * jy + 1) * radius - ny * radius,
                                  (2 * kz + 1) * radius - nz * radius);
          spheres.push_back(sphere);
        }
  }
  assign(std::move(spheres), pose);
}
