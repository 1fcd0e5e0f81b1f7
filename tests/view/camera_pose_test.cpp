// The eye poses of the view modes: where the eye is and where it looks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/time.h"
#include "view/camera_fixture.h"

namespace {

// Puts a CameraManager into its view modes and compares the eye position and view angles with
// values worked out by hand. A typical test passes a time and an entity to a setter, calls update
// with the same or a later time and checks the returned pose. Time moves on between updates that
// should see a changed entity, because a repeated time can be answered from a cached pose. Heading
// 0 is north along +y, heading 90 is east along +x. The sample ring and CameraPath are tested on
// their own, without a camera.
float horizontalDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The tolerance holds per axis, not for the straight distance. A tolerance of 0 demands equal
// components, because EXPECT_NEAR accepts a difference no larger than its bound.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A chase of the entity from straight behind it (elevation and azimuth 0).
void chaseFromBehind(CameraManager& camera, const SimTime& t, CEntity& entity) {
  ChaseParams params;
  camera.attachToEntity(&t, &entity, &params, 1.0f, VIEW_CHASE, false);
}

TEST_F(CameraTest, TheDefaultPoseAndThePoseCache) {
  const SimTime t = 3.0;
  // No view mode has been chosen yet, so this is the default pose, the same point a camera returns
  // to when its entity is removed.
  const SixDegFreedom pose = camera.update(&t);
  expectNear(pose.linVec, Vector3(100.0f, 100.0f, 250.0f), 0.0f);

  SetPoseMotion& motion = setPoseMotion(*player);
  camera.setViewMode(&t, VIEW_COCKPIT, player.get());
  const SimTime t1 = 4.0;
  expectNear(camera.update(&t1).linVec, Vector3(1000.0f, 2000.0f, 500.0f), 1e-3f);
  // The entity moves while the time stays at t1, so the old position in the next check can only
  // come from the cache. Going on to t2 makes the camera read the motion again.
  motion.pose.linVec = Vector3(0.0f, 0.0f, 800.0f);
  expectNear(camera.update(&t1).linVec, Vector3(1000.0f, 2000.0f, 500.0f), 1e-3f);  // same time: the cache
  const SimTime t2 = 5.0;
  expectNear(camera.update(&t2).linVec, Vector3(0.0f, 0.0f, 800.0f), 1e-3f);
}

TEST_F(CameraTest, TheCockpitViewTurnsWithTheAircraftAndLooksBelowTheStatedPitch) {
  SetPoseMotion& motion = setPoseMotion(*player);
  motion.pose.angVec = Orientation(0.0f, 0.0f, 90.0f * kDeg);  // flying east
  struct Case {
    int mode;
    float heading;
    float pitch;
  };
  // Straight ahead the view looks 5.5 degrees down; looking right the floor is 0.
  const Case cases[] = {{VIEW_COCKPIT, 90.0f, -5.5f}, {VIEW_LOOK_90, 180.0f, 0.0f}, {VIEW_LOOK_0, 90.0f, 9.5f}};
  // A new camera per case keeps the state of one mode out of the next. The aircraft's own heading
  // is added to the look direction: looking right from 90 degrees gives 90 + 90 = 180.
  for (const Case& c : cases) {
    CameraManager cam;
    const SimTime t = 2.0;
    cam.setViewMode(&t, c.mode, player.get());
    const SimTime t1 = 3.0;
    const SixDegFreedom pose = cam.update(&t1);
    // The difference is wrapped before it is compared, so a yaw of -180 degrees counts as equal to
    // the expected 180 instead of being a full turn off.
    EXPECT_NEAR(std::fabs(wrapAngle(pose.angVec.yaw.value() - c.heading * kDeg)), 0.0f, 1e-3f) << c.mode;
    EXPECT_NEAR(pitchDeg(pose), c.pitch, 1e-3f) << c.mode;
    EXPECT_NEAR(pose.angVec.roll.value(), 0.0f, 1e-3f) << c.mode;
  }
}

TEST_F(CameraTest, TheCockpitShakeFollowsTheMotionsShakePair) {
  SetPoseMotion& motion = setPoseMotion(*player);
  // Element 0 drives the pitch and element 1 the heading: 2 * 0.2 = 0.4 degrees of pitch and 3 *
  // 0.08 = 0.24 degrees of heading at full amplitude.
  motion.shake[0] = 2.0f;
  motion.shake[1] = 3.0f;
  const SimTime t = 0.0;  // 40 t is 0: the full amplitude
  camera.setViewMode(&t, VIEW_COCKPIT, player.get());
  float h = 0.0f;
  float p = 0.0f;
  camera.getViewAngles(&t, &h, &p);
  EXPECT_NEAR(h / kDeg, 3.0f * 0.08f, 1e-5f);
  EXPECT_NEAR(p / kDeg, 2.0f * 0.2f, 1e-5f);
  const SimTime quarter = kPiF / 80.0f;  // 40 t = pi / 2: nearly no shake
  camera.getViewAngles(&quarter, &h, &p);
  // A fiftieth of the 0.24 degrees is left, 0.0048 degrees; the tolerance of 1e-4 still tells that
  // from zero.
  EXPECT_NEAR(h / kDeg, 3.0f * 0.08f * 0.0200f, 1e-4f);
}

TEST_F(CameraTest, TheRingKeepsTheHundredNewestSamples) {
  StaticRevRingBuffer<int> ring;
  EXPECT_EQ(ring[0], 0);  // empty: slot 0
  // Index 0 is the newest sample and higher indexes go back in time. After 150 pushes the values 1
  // to 50 are overwritten, so index 99 gives 150 - 99 = 51 and the count stays at the capacity.
  for (int i = 1; i <= 150; ++i) ring.push(i);
  EXPECT_EQ(ring.count(), 100);
  EXPECT_EQ(ring.capacity(), 100);
  EXPECT_EQ(ring[0], 150);
  EXPECT_EQ(ring[99], 51);
  LockedRevRingBuffer<int> locked;
  locked.push(7);
  locked.push(8);
  EXPECT_EQ(locked[1], 7);
}

TEST_F(CameraTest, TheChasePointFollowsTheTrailAndFallsBackWhenItFolds) {
  CameraPath path;
  path.setPathDistance(50.0f);
  path.resetAt(0.0, Vector3());
  SixDegFreedom north;
  north.linVec = Vector3();
  // Right after a reset the trail is too short: the point lies straight behind.
  expectNear(path.sample(0.0, north), Vector3(0.0f, -50.0f, 0.0f), 1e-4f);
  // Flying north in steps of 10 m: the point lies 50 m back along the trail.
  for (int i = 1; i <= 10; ++i) path.addSample(Vector3(0.0f, 10.0f * i, 0.0f), i);
  // The entity stands on the newest sample at y = 100, so the whole 50 m is measured back along
  // the recorded trail and ends at y = 50.
  north.linVec = Vector3(0.0f, 100.0f, 0.0f);
  expectNear(path.sample(10.0, north), Vector3(0.0f, 50.0f, 0.0f), 1e-3f);
  // Farther from the newest sample than the distance: on the line toward it.
  north.linVec = Vector3(0.0f, 200.0f, 0.0f);
  // The gap to the newest sample is 200 - 100 = 100 m, more than the 50 m wanted, so the point
  // falls inside that gap: 200 - 50 = 150.
  expectNear(path.sample(10.0, north), Vector3(0.0f, 150.0f, 0.0f), 1e-3f);

  // Turned east after a short trail: the point is moved back along the new heading.
  CameraPath folded;
  folded.setPathDistance(50.0f);
  folded.resetAt(0.0, Vector3());
  for (int i = 1; i <= 3; ++i) folded.addSample(Vector3(0.0f, 10.0f * i, 0.0f), i);
  SixDegFreedom east;
  east.linVec = Vector3(10.0f, 30.0f, 0.0f);
  east.angVec = Orientation(0.0f, 0.0f, 90.0f * kDeg);
  // Straight distance from the entity to the start of the trail at the origin, about 31.6 m. It is
  // short of 50 m, so the missing 18.4 m are laid off from the origin against the east heading,
  // which gives x = -18.4.
  const float reach = std::hypot(10.0f, 30.0f);
  expectNear(folded.sample(3.0, east), Vector3(-(50.0f - reach), 0.0f, 0.0f), 1e-3f);

  // A remote entity is looked at from straight behind.
  folded.setUseTrail(false);
  // Without the trail the same path gives 50 m due west of the entity: x = 10 - 50 = -40, with y
  // kept at 30.
  expectNear(folded.sample(3.0, east), Vector3(-40.0f, 30.0f, 0.0f), 1e-3f);
}

TEST_F(CameraTest, TheChaseEyeStartsBehindTheEntityAndFollowsItsTrail) {
  auto jet = entityAt(1, Vector3(0.0f, 0.0f, 500.0f));
  SetPoseMotion& motion = setPoseMotion(*jet);
  const SimTime t0 = 1.0;
  chaseFromBehind(camera, t0, *jet);
  // The distance is read from the camera state, so the test does not depend on its configured
  // value. The same d is used again 2.1 s later, so it must not change during the flight.
  const float d = camera.currentState()._distance.valueAt(t0);
  expectNear(camera.update(&t0).linVec, Vector3(0.0f, -d, 500.0f), 1e-3f);
  for (int i = 1; i <= 20; ++i) {
    motion.pose.linVec = Vector3(0.0f, 10.0f * i, 500.0f);
    const SimTime t = t0 + 0.1 * i;
    // The pose is dropped; the call lets the camera see each 10 m step of the flight in time order
    // before the final check.
    camera.update(&t);
  }
  const SimTime t = t0 + 2.1;
  motion.pose.linVec = Vector3(0.0f, 210.0f, 500.0f);
  const SixDegFreedom pose = camera.update(&t);
  expectNear(pose.linVec, Vector3(0.0f, 210.0f - d, 500.0f), 1e-3f);
  EXPECT_NEAR(headingDeg(pose), 0.0f, 1e-3f);  // looking at the jet
}

TEST_F(CameraTest, AFlyInStartsAwayFromTheChasePointAndClosesOnIt) {
  const SimTime t0 = 1.0;
  // The mode read back differs from the one requested: the chase fly-in becomes VIEW_FLY_BY with
  // an active fly-in. The entity is null, and the distances below are measured to the player's
  // position.
  camera.setViewMode(&t0, VIEW_CHASE_FLY_IN, nullptr);
  ASSERT_EQ(camera.currentState()._mode, VIEW_FLY_BY);
  ASSERT_TRUE(camera.currentState()._flyIn.active());
  const Vector3 jet(1000.0f, 2000.0f, 500.0f);
  const float start = distance(camera.update(&t0).linVec, jet);
  const SimTime late = t0 + 30.0;
  const float end = distance(camera.update(&late).linVec, jet);
  EXPECT_GT(start, 150.0f);
  EXPECT_NEAR(end, camera.currentState()._distance.valueAt(late), 0.5f);
}

TEST_F(CameraTest, OrbitRadii) {
  auto ship = entityAt(1, Vector3(5000.0f, 5000.0f, 0.0f));
  struct Case {
    int mode;
    double after;
    float radius;
  };
  // The closing orbit shrinks by 10 m per second, 900 - 10 * 15 = 750, and stops at 600 after 30
  // s, so 100 s still gives 600.
  const Case cases[] = {{VIEW_ORBIT_CLOSING, 0.0, 900.0f},  {VIEW_ORBIT_CLOSING, 15.0, 750.0f},
                        {VIEW_ORBIT_CLOSING, 30.0, 600.0f}, {VIEW_ORBIT_CLOSING, 100.0, 600.0f},
                        {VIEW_ORBIT, 0.0, 600.0f},          {VIEW_ORBIT, 15.0, 600.0f}};
  for (const Case& c : cases) {
    CameraManager cam;
    const SimTime t0 = 2.0;
    cam.setViewMode(&t0, c.mode, ship.get());
    // The camera is updated once, straight at the later time, so the radius has to follow from the
    // time since the mode was set and not from the number of updates.
    const SimTime t = t0 + c.after;
    const SixDegFreedom pose = cam.update(&t);
    EXPECT_NEAR(horizontalDistance(pose.linVec, Vector3(5000.0f, 5000.0f, 0.0f)), c.radius, 0.05f)
        << c.mode << " after " << c.after;
    EXPECT_NEAR(pose.linVec.z, 600.0f, 1e-3f);
  }
}

TEST_F(CameraTest, TheFollowViewOrbitsByRealTimeEvenWhileTheSimulationStands) {
  kov::platform::ManualTimeSource clock(0);
  // The scope refers to the clock, so it is declared after it and ends before it.
  kov::platform::ScopedTimeSource scoped(clock);
  auto ship = entityAt(1, Vector3(0.0f, 0.0f, 0.0f));
  const SimTime t = 2.0;
  camera.setFollowView(&t, ship.get(), 300.0f);
  const SixDegFreedom first = camera.update(&t);
  EXPECT_NEAR(horizontalDistance(first.linVec, Vector3()), 600.0f, 0.05f);
  EXPECT_NEAR(first.linVec.z, 300.0f, 1e-3f);
  // Both updates use simulation time 2.0, so here a cached pose must not be the answer. A quarter
  // turn in 5 s makes 20 s for a full one; radius 600 and height 300 stay.
  clock.advanceMilliseconds(5000);  // a quarter turn in 5 s of real time
  const SixDegFreedom second = camera.update(&t);
  expectNear(second.linVec, Vector3(0.0f, 600.0f, 300.0f), 0.1f);
}

TEST_F(CameraTest, TheTargetFramingEyeStandsBeyondTheAnchor) {
  auto target = entityAt(1, Vector3(1000.0f, 1000.0f, 500.0f));  // south of the player
  const SimTime t = 1.0;
  camera.setTargetView(&t, player.get(), target.get());
  const SixDegFreedom pose = camera.update(&t);
  // 150 m beyond the player on the line from the target, 30 m aside, 30 m up.
  expectNear(pose.linVec, Vector3(1000.0f - 30.0f, 2150.0f, 530.0f), 1e-2f);
  // Seen from the eye, the target lies 30 m east and 1150 m south, so the heading is about 1.5
  // degrees short of 180. The absolute value leaves the sign of the heading open.
  EXPECT_NEAR(std::fabs(headingDeg(pose)), 180.0f - std::atan2(30.0f, 1150.0f) / kDeg, 1e-2f);
}

TEST_F(CameraTest, PlayerToTargetAnglesSnapAndFloor) {
  struct Case {
    float headingDeg;
    float pitchDeg;
    float viewHeadingDeg;
    float viewPitchDeg;
  };
  // Dead ahead and a little below: straight ahead; far below: no lower than -12.
  const Case cases[] = {{3.0f, -8.0f, 0.0f, 0.0f}, {30.0f, -20.0f, 30.0f, -12.0f}, {-60.0f, 10.0f, -60.0f, 10.0f}};
  for (const Case& c : cases) {
    const float h = c.headingDeg * kDeg;
    const float p = c.pitchDeg * kDeg;
    // The target stands 3000 m from the player along the case's angles, with sine of the heading
    // for east and cosine for north, so the raw angles to it are those of the table.
    const Vector3 at = Vector3(1000.0f, 2000.0f, 500.0f) +
                       Vector3(std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p)).scaled(3000.0f);
    auto target = entityAt(1, at);
    CameraManager cam;
    const SimTime t0 = 1.0;
    cam.setPlayerToTargetView(&t0, target.get());
    const SimTime later = t0 + 16.0;  // after 15 s the view stands at the target angles
    cam.update(&later);
    float vh = 0.0f;
    float vp = 0.0f;
    cam.getViewAngles(&later, &vh, &vp);
    EXPECT_NEAR(vh / kDeg, c.viewHeadingDeg, 1e-3f) << c.headingDeg;
    EXPECT_NEAR(vp / kDeg, c.viewPitchDeg, 1e-3f) << c.headingDeg;
  }
}

TEST_F(CameraTest, TheWeaponCameraAimsWithinItsLimits) {
  struct Case {
    ObjectType type;
    Vector3 aimPoint;
    float first;
    float second;
  };
  // A weapon at the origin heading north; a mine may turn further.
  const Case cases[] = {
      {ObjectTypes::HomingWeapon, Vector3(100.0f, 1000.0f, 0.0f), std::atan2(100.0f, 1000.0f) / kDeg, 0.0f},
      {ObjectTypes::HomingWeapon, Vector3(1000.0f, 0.0f, -1000.0f), 30.0f, -45.0f},
      {ObjectTypes::HomingWeapon, Vector3(0.0f, 1000.0f, 1000.0f), 0.0f, 15.0f},
      {ObjectTypes::MineWeapon, Vector3(-1000.0f, 0.0f, -10000.0f), -45.0f, -80.0f},
  };
  // For the homing weapon a bearing of 90 is cut to 30 and a pitch of 45 up to 15; for the mine a
  // bearing of -90 is cut to -45 and a pitch of -84.3 to -80. The first point, at 5.7 degrees,
  // passes unchanged.
  for (const Case& c : cases) {
    auto weapon = entityAt(1, Vector3(), Orientation(), c.type);
    CameraManager cam;
    WeaponAim aim;
    aim.point[0] = c.aimPoint.x;
    aim.point[1] = c.aimPoint.y;
    aim.point[2] = c.aimPoint.z;
    const SimTime t = 1.0;
    cam.setWeaponView(&t, weapon.get(), &aim);
    const SixDegFreedom pose = cam.update(&t);
    EXPECT_NEAR(headingDeg(pose), c.first, 1e-3f) << c.type;
    EXPECT_NEAR(pitchDeg(pose), c.second, 1e-3f) << c.type;
  }
}

TEST_F(CameraTest, TheWeaponCameraPanTakesOverFromTheAim) {
  auto weapon = entityAt(1, Vector3(), Orientation(), ObjectTypes::HomingWeapon);
  WeaponAim aim;
  aim.point[0] = 100.0f;
  aim.point[1] = 1000.0f;
  const SimTime t = 1.0;
  camera.setWeaponView(&t, weapon.get(), &aim);
  // The heading, about 5.7 degrees, is taken before the pan switches the aim to steered. Steering
  // has to go on from this value, or the view would jump.
  const float aimed = headingDeg(camera.update(&t));
  camera.panView(&t, 5, 5);
  EXPECT_EQ(camera.currentState()._aimKind, AimKind::kWeaponSteered);
  EXPECT_EQ(camera.currentState()._weaponEyePoseValid, 1);
  const SimTime later = 2.0;
  EXPECT_NEAR(headingDeg(camera.update(&later)), aimed, 1e-3f);  // steering starts where the aim was
}

TEST_F(CameraTest, AWeaponThatIsGoneLeavesTheEyeAtItsLauncher) {
  // The id carries the player's id as the launcher, which ties the weapon to the place the eye
  // returns to. The unique pointer lets the test end the weapon's life halfway.
  auto weapon = std::make_unique<UnarmedObject>(EntityId(player->id(), ObjectTypes::HomingWeapon, 7));
  weapon->motion()->setInitialPose(0.0, Vector3(0.0f, 0.0f, 3000.0f), Orientation());
  const SimTime t = 1.0;
  camera.setWeaponView(&t, weapon.get(), nullptr);
  expectNear(camera.update(&t).linVec, Vector3(0.0f, 0.0f, 3000.0f), 1e-3f);
  weapon.reset();  // detonated and removed
  const SimTime t1 = 2.0;
  // A lost weapon does not send the camera to the default pose: the eye goes from z = 3000 to the
  // player's position and the mode stays.
  expectNear(camera.update(&t1).linVec, Vector3(1000.0f, 2000.0f, 500.0f), 1e-3f);
  EXPECT_EQ(camera.currentState()._mode, VIEW_WEAPON);
  // Without a weapon the weapon camera keeps its mode and only takes the new aim.
  camera.setWeaponView(&t1, nullptr, nullptr);
  EXPECT_EQ(camera.currentState()._mode, VIEW_WEAPON);
}

TEST_F(CameraTest, ACameraWhoseEntityIsRemovedFallsBackToTheDefaultPose) {
  using Setter = void (*)(CameraManager&, const SimTime&, CEntity*, CEntity*);
  // In the common signature e is the entity that will be removed and p the player that stays.
  // setTargetView is listed twice, with the removed entity once as the target and once as the
  // anchor.
  const Setter setters[] = {
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity*) { chaseFromBehind(c, t, *e); },
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity*) { c.setViewMode(&t, VIEW_ORBIT, e); },
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity*) { c.setViewMode(&t, VIEW_FIXED_POINT, e); },
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity*) { c.setStaticView(&t, e, 10.0f); },
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity* p) { c.setTargetView(&t, p, e); },
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity* p) { c.setTargetView(&t, e, p); },
      [](CameraManager& c, const SimTime& t, CEntity* e, CEntity*) { c.setPlayerToTargetView(&t, e); },
  };
  int index = 0;
  for (Setter set : setters) {
    auto followed = entityAt(1, Vector3(300.0f, 300.0f, 300.0f));
    CameraManager cam;
    const SimTime t = 1.0;
    set(cam, t, followed.get(), player.get());
    // Without this check a setter that did nothing would pass, since the default pose is also the
    // result expected at the end.
    ASSERT_NE(cam.currentState()._mode, VIEW_DEFAULT) << index;
    cam.update(&t);
    followed.reset();
    // A new time rules out the cached pose from the update before the removal.
    const SimTime t1 = 2.0;
    expectNear(cam.update(&t1).linVec, Vector3(100.0f, 100.0f, 250.0f), 0.0f);
    EXPECT_EQ(cam.currentState()._mode, VIEW_DEFAULT) << index;
    // The tracked pointer has to be cleared too, because the entity it named is destroyed.
    EXPECT_EQ(cam.getTrackedEntity(), nullptr) << index;
    ++index;
  }
}

}  // namespace
