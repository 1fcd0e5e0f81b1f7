#include "view/camera_path.h"

#include <cmath>

#include "motion/mmotion.h"

Vector3 forwardAxis(const SixDegFreedom& pose) { return poseAttitude(pose).row1(); }

void CameraPath::reset(const SimTime& t, MMotion* motion) { resetAt(t, motion ? motion->position(t) : Vector3{}); }

void CameraPath::resetAt(const SimTime& t, const Vector3& position) {
  _interval = 0.1f;
  const int n = _samples.capacity();
  for (int i = 0; i < n; ++i) {
    PathSample s;
    s.position = position;
    s.time = t - static_cast<double>(_interval) * (n - 1 - i);
    _samples.push(s);
  }
}

void CameraPath::addSample(const Vector3& position, const SimTime& t) {
  PathSample s;
  s.position = position;
  s.time = t;
  s.step = _samples.count() > 0 ? distance(position, _samples[0].position) : 0.0;
  _samples.push(s);
}

Vector3 CameraPath::sample(const SimTime&, const SixDegFreedom& pose) {
  return _useTrail ? sampleAlongTrail(pose) : sampleBehind(pose);
}

Vector3 CameraPath::sampleBehind(const SixDegFreedom& pose) const {
  return pose.linVec - forwardAxis(pose).scaled(_pathDistance);
}

Vector3 CameraPath::sampleAlongTrail(const SixDegFreedom& pose) {
  const Vector3 p = pose.linVec;
  const double d = _pathDistance;
  const int count = _samples.count();
  if (count == 0) return sampleBehind(pose);
  const Vector3 newest = _samples[0].position;
  const double d0 = distance(newest, p);
  Vector3 c;
  if (d0 > d && d0 != 0.0) {
    c = p + (newest - p).scaled(static_cast<float>(d / d0));
  } else {
    // Walk back along the trail until the distance covered reaches the path distance;
    // the last sample has no older neighbour, so the walk stops there.
    double covered = d0;
    int i = 0;
    while (i + 1 < count && covered + _samples[i].step < d) {
      covered += _samples[i].step;
      ++i;
    }
    if (i + 1 >= count) {
      c = _samples[count - 1].position;
    } else {
      const double step = _samples[i].step;
      const double f = step != 0.0 ? (d - covered) / step : d - covered;
      const Vector3 a = _samples[i].position;
      const Vector3 b = _samples[i + 1].position;
      c = a + (b - a).scaled(static_cast<float>(f));
    }
  }
  // A trail that folds back on itself leaves the point too near: move it back along the
  // entity's forward axis by what is missing.
  const double reach = distance(c, p);
  if (reach + 0.1 < d) c -= forwardAxis(pose).scaled(static_cast<float>(d - reach));
  return c;
}
