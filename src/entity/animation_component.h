// The animation component (slot 10) of an animated object: a copy of the effect's
// graphic object from the Scene's object library, the motion the effect follows and its
// frame timing, which the drawing code reads.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class MMotion;

// Effect objects are registered in the object library under kind + this.
inline constexpr int kAnimationLibraryKeyBase = 30000;

// Where the effect objects of the mission are found (the Scene's object library, first
// its first id map, then its second). Nothing is found while none is installed.
class AnimationObjectLibrary {
 public:
  virtual ~AnimationObjectLibrary() = default;
  // The resource id of the object registered under the key, or false.
  virtual bool find(int key, int32_t* resourceId) = 0;
};
void setAnimationObjectLibrary(AnimationObjectLibrary* library);
AnimationObjectLibrary* animationObjectLibrary();

// The effect's linked graphic object as the component keeps it: empty (kind 0) until a
// set-up finds the library object.
struct AnimationGraphic {
  bool empty = true;
  int32_t resourceId = 0;
  int32_t mode = 0;       // 1 plain, 2 linked
  int32_t parameter = 0;  // the effect kind
  int32_t frames = 0;
  int32_t linkWords[2] = {0, 0};
  float sizes[2] = {0.0f, 0.0f};
  bool sized = false;
};

// The frame count of an effect kind; -1 for a kind without one.
int animationFrameCount(int kind);

class AnimationComponent {
 public:
  explicit AnimationComponent(CEntity* owner) : _owner(owner) {}
  virtual ~AnimationComponent() = default;
  AnimationComponent(const AnimationComponent&) = delete;
  AnimationComponent& operator=(const AnimationComponent&) = delete;

  // Looks the kind's object up in the library; when found the graphic is built from it,
  // the pose zeroed and follow and vector kept. When not found the component stays
  // empty.
  void setup(int mode, int kind, int frames, MMotion* follow, const Vector3& vector, int32_t link1, int32_t link2);
  void setup(int mode, int kind, int frames, MMotion* follow, const Vector3& vector, int32_t link1, int32_t link2,
             float size1, float size2);
  // Records the timing: end = start + frameTime x frames.
  void start(const SimTime& startTime, const SimTime& frameTime, int frames);

  CEntity* owner() const { return _owner; }
  MMotion* follow() const { return _follow; }
  const AnimationGraphic& graphic() const { return _graphic; }
  const SixDegFreedom& pose() const { return _pose; }
  const Vector3& vector() const { return _vector; }
  const SimTime& startTime() const { return _startTime; }
  const SimTime& endTime() const { return _endTime; }
  const SimTime& frameTime() const { return _frameTime; }
  int32_t frameCount() const { return _frameCount; }

 private:
  bool build(int mode, int kind, int frames, MMotion* follow, const Vector3& vector, int32_t link1, int32_t link2);

  CEntity* _owner;
  AnimationGraphic _graphic;
  MMotion* _follow = nullptr;
  SixDegFreedom _pose;
  Vector3 _vector;
  SimTime _startTime = 0.0;
  SimTime _endTime = 0.0;
  SimTime _frameTime = 0.0;
  int32_t _frameCount = 0;
};
