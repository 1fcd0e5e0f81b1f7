// The chase path: the trail a followed entity has flown, kept in a ring of its 100 newest
// samples, and the chase point found along it (or straight behind the entity).
#pragma once

#include <array>
#include <cstddef>

#include "kernel/locks.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class MMotion;

struct PathSample {
  Vector3 position;
  SimTime time = 0.0;
  // Distance from the sample that was newest when this one was pushed.
  double step = 0.0;
};

// A fixed ring of 100 entries; index 0 is the newest, count - 1 the oldest.
template <typename T>
class StaticRevRingBuffer {
 public:
  static constexpr int kCapacity = 100;

  virtual ~StaticRevRingBuffer() = default;
  virtual void push(const T& value) {
    if (_count == 0) {
      _front = 0;
      _rear = 0;
    } else {
      _front = (_front + 1) % kCapacity;
      if (_rear == _front) _rear = (_rear + 1) % kCapacity;
    }
    _items[static_cast<std::size_t>(_front)] = value;
    if (_count < kCapacity) ++_count;
  }
  // The i-th newest entry (slot 0 while empty).
  virtual T operator[](int i) {
    if (_count == 0) return _items[0];
    int slot = ((_count + _front - i) % _count + _count) % _count;
    return _items[static_cast<std::size_t>(slot)];
  }
  virtual int count() { return _count; }
  virtual int capacity() { return kCapacity; }

 private:
  int _front = 0;
  int _rear = 0;
  std::array<T, kCapacity> _items{};
  int _count = 0;
};

// The ring with its push and lookup under a lock.
template <typename T>
class LockedRevRingBuffer : public StaticRevRingBuffer<T> {
 public:
  void push(const T& value) override {
    _lock.lock();
    StaticRevRingBuffer<T>::push(value);
    _lock.unlock();
  }
  T operator[](int i) override {
    _lock.lock();
    T value = StaticRevRingBuffer<T>::operator[](i);
    _lock.unlock();
    return value;
  }

 private:
  CriticalSectionLock _lock;
};

class CameraPath {
 public:
  // 100 samples at the motion's position at t, spaced 0.1 s back in time. The motion is
  // not kept: the camera finds its entity again at every use.
  void reset(const SimTime& t, MMotion* motion);
  // Also resets to a known position (for a motion-less start and for tests).
  void resetAt(const SimTime& t, const Vector3& position);
  void addSample(const Vector3& position, const SimTime& t);
  // The chase point for the followed entity's pose.
  Vector3 sample(const SimTime& t, const SixDegFreedom& pose);
  Vector3 sampleBehind(const SixDegFreedom& pose) const;
  Vector3 sampleAlongTrail(const SixDegFreedom& pose);

  void setPathDistance(float distance) { _pathDistance = distance; }
  float pathDistance() const { return _pathDistance; }
  void setUseTrail(bool useTrail) { _useTrail = useTrail ? 1 : 0; }
  bool usesTrail() const { return _useTrail != 0; }
  int sampleCount() { return _samples.count(); }
  PathSample newest() { return _samples[0]; }

 private:
  float _interval = 0.1f;
  float _pathDistance = 50.0f;
  LockedRevRingBuffer<PathSample> _samples;
  int _useTrail = 1;
};

// The forward axis of a pose (the second row of its attitude).
Vector3 forwardAxis(const SixDegFreedom& pose);
