// The animation component of animated-effect entities (slot 10). The effect itself comes
// with the animation manager; this side holds the owner.
#pragma once

class CEntity;

class AnimationComponent {
 public:
  explicit AnimationComponent(CEntity* owner) : _owner(owner) {}
  virtual ~AnimationComponent() = default;
  AnimationComponent(const AnimationComponent&) = delete;
  AnimationComponent& operator=(const AnimationComponent&) = delete;
  CEntity* owner() const { return _owner; }

 private:
  CEntity* _owner;
};
