/*
 * Fills an animation component in two steps: setup() looks up the library object and stores the
 * graphic, motion and vector, and start() stores the timing. The library is a plain global pointer
 * that is set from outside and not owned here, so it must stay alive while set-ups use it.
 */
#include "entity/animation_component.h"

namespace {
AnimationObjectLibrary* installedLibrary = nullptr;
}  // namespace

void setAnimationObjectLibrary(AnimationObjectLibrary* library) { installedLibrary = library; }
AnimationObjectLibrary* animationObjectLibrary() { return installedLibrary; }

int animationFrameCount(int kind) {
  switch (kind) {
    case 14:
    case 46:
      return 9;
    case 15:
      return 7;
    case 24:
    case 25:
    case 26:
      return 10;
    case 27:
    case 28:
    case 29:
      return 15;
    case 30:
    case 31:
      return 16;
    case 32:
      return 19;
    case 38:
      return 5;
    default:
      return -1;
  }
}

// The key is kind + 30000, so kind 14 asks for 30014. A failed lookup returns before a member is
// written, leaving the component as it was.
bool AnimationComponent::build(int mode, int kind, int frames, MMotion* follow, const Vector3& vector, int32_t link1,
                               int32_t link2) {
  int32_t resourceId = 0;
  AnimationObjectLibrary* library = animationObjectLibrary();
  if (!library || !library->find(kind + kAnimationLibraryKeyBase, &resourceId)) return false;
  _graphic = AnimationGraphic{};
  _graphic.empty = false;
  _graphic.resourceId = resourceId;
  _graphic.mode = mode;
  _graphic.parameter = kind;
  _graphic.frames = frames;
  _graphic.linkWords[0] = link1;
  _graphic.linkWords[1] = link2;
  _pose = SixDegFreedom{};
  _follow = follow;
  _vector = vector;
  return true;
}

void AnimationComponent::setup(int mode, int kind, int frames, MMotion* follow, const Vector3& vector, int32_t link1,
                               int32_t link2) {
  build(mode, kind, frames, follow, vector, link1, link2);
}

void AnimationComponent::setup(int mode, int kind, int frames, MMotion* follow, const Vector3& vector, int32_t link1,
                               int32_t link2, float size1, float size2) {
  if (!build(mode, kind, frames, follow, vector, link1, link2)) return;
  // Set after build(), which replaces the whole graphic and with it the sizes.
  _graphic.sized = true;
  _graphic.sizes[0] = size1;
  _graphic.sizes[1] = size2;
}

void AnimationComponent::start(const SimTime& startTime, const SimTime& frameTime, int frames) {
  _startTime = startTime;
  // Nine frames of 0.1 s from 20.0 end at 20.9.
  _endTime = startTime + frameTime * frames;
  _frameTime = frameTime;
  _frameCount = frames;
}
