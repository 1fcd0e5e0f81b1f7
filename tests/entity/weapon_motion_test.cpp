#include <gtest/gtest.h>

#include "weapon_fixture.h"

namespace {

// A weapon motion model as the motion models provide them: a ModelMotion that also
// takes the weapon set-ups, flying straight at its speed and reporting its time to go.
class ScriptedWeaponModel final : public ModelMotion, public WeaponMotionControl {
 public:
  ScriptedWeaponModel() : ModelMotion(MT_BALLISTIC_28, EK_WEAPON, nullptr) {}
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    _startTime = t;
    _pose = pose;
    _velocity = velocity;
  }
  SixDegFreedom location(const SimTime& t) override {
    SixDegFreedom pose = _pose;
    pose.linVec += _velocity.scaled(static_cast<float>(t - _startTime));
    return pose;
  }
  SimTime timeLeftToUse(const SimTime&) override { return timeToGo; }
  void setTrajectory(const Vector3& point) override { trajectory = point; }
  bool recordedHit() const override { return true; }

  Vector3 trajectory;
  SimTime timeToGo = 0.0;

 private:
  SimTime _startTime = 0.0;
  SixDegFreedom _pose;
  Vector3 _velocity;
};

class WeaponMotionTest : public WeaponWorld {
 protected:
  // The default services: the weapon reaches its motion model directly.
  WeaponMotionTest() { setWeaponMotionServices(nullptr); }
};

TEST_F(WeaponMotionTest, TheWeaponReachesItsModelAndFliesWithIt) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {100, 0, 0});
  auto entity = CEntity::Creator::createEntity(EntityId(launcher.id(), ObjectTypes::BallisticWeapon, 1), 0);
  MWeapon* bomb = entity->asWeapon();
  bomb->load(5.0f, 10.0f, 0, 0, 0, 0, nullptr);
  auto model = std::make_unique<ScriptedWeaponModel>();
  ScriptedWeaponModel* m = model.get();
  bomb->motion()->setPendingMotion(std::move(model));
  bomb->motion()->commitPendingMotion();

  FireRequest request;
  request.aim.linVec = {100, 0, 0};
  bomb->setTarget(request, now());
  EXPECT_EQ(m->trajectory, Vector3(100, 0, 0));
  EXPECT_TRUE(bomb->motionControl()->recordedHit());

  const struct {
    SimTime toGo;
    SimTime reported;
  } impacts[] = {{-1.0, 0.0}, {12.5, 12.5}, {300.0, 300.0}, {301.0, 60.0}};
  for (const auto& c : impacts) {
    m->timeToGo = c.toGo;
    EXPECT_EQ(bomb->timeToImpact(), c.reported) << c.toGo;
  }

  // Launched toward the target at 50 m/s, it detonates where its motion took it.
  bomb->launch(now(), SixDegFreedom{}, {50, 0, 0}, 0, WeaponEffect::kNormal);
  advance(2.0);
  bomb->detonate(now(), bomb->motion()->location(now()), false);
  EXPECT_NEAR(bomb->statePose().linVec.x, 100.0f, 1e-3);
  EXPECT_GT(target.damage(), 0.0f);
}

}  // namespace
