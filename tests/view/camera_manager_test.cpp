/*
 * Drives CameraManager through its mode setters, key commands and panning, then checks the
 * committed state, the view angles and the effects outside the camera. The CameraTest fixture
 * supplies those surroundings: a player aircraft published through playerAircraftPtr, a scene that
 * receives the field of view, and a listener that records the modes told to the sound. Every call
 * takes its time as an argument, so a test can evaluate a movement at any chosen instant without
 * running frames. The change stamp is a global counter, so tests compare it with a copy taken
 * earlier, not with a fixed number.
 */
#include "view/camera_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "entity/effect_terrain.h"
#include "kernel/uplink.h"
#include "view/camera_fixture.h"

namespace {

TEST_F(CameraTest, ModeSettersGiveTheirModeZoomEyeAndAim) {
  auto other = entityAt(1, Vector3(0.0f, 0.0f, 100.0f));
  auto weapon = entityAt(2, Vector3(0.0f, 0.0f, 100.0f), Orientation(), ObjectTypes::HomingWeapon);
  UnarmedObject noIdentity{EntityId()};  // cannot be found again: never usable
  const SimTime t = 5.0;
  // One setter call and the state it must leave. The kinds are plain numbers because they tell how
  // the eye and the aim point are derived, separately from the mode.
  struct Case {
    std::string name;
    std::function<void(CameraManager&)> set;
    int mode;
    float zoom;
    int eyeKind;
    int aimKind;
  };
  const Case cases[] = {
      {"cockpit", [&](CameraManager& c) { c.setViewMode(&t, VIEW_COCKPIT, player.get()); }, 1, 0.75f, 1, 0},
      {"look 90", [&](CameraManager& c) { c.setViewMode(&t, VIEW_LOOK_90, player.get()); }, 1, 0.75f, 1, 0},
      {"cockpit eye", [&](CameraManager& c) { c.setViewMode(&t, VIEW_COCKPIT_EYE_REQUEST, player.get()); }, 5, 0.75f, 1,
       0},
      {"chase", [&](CameraManager& c) { c.setViewMode(&t, VIEW_CHASE, nullptr); }, 6, 0.5f, 3, 3},
      {"chase fly-in", [&](CameraManager& c) { c.setViewMode(&t, VIEW_CHASE_FLY_IN, nullptr); }, 9, 0.5f, 3, 3},
      {"fixed point", [&](CameraManager& c) { c.setViewMode(&t, VIEW_FIXED_POINT, other.get()); }, 8, 0.5f, 0, 3},
      {"orbit closing", [&](CameraManager& c) { c.setViewMode(&t, VIEW_ORBIT_CLOSING, other.get()); }, 15, 1.0f, 6, 3},
      {"orbit", [&](CameraManager& c) { c.setViewMode(&t, VIEW_ORBIT, other.get()); }, 16, 1.0f, 6, 3},
      {"fly-by object", [&](CameraManager& c) { c.setFlyByView(&t, other.get(), VIEW_FLY_BY); }, 9, 0.5f, 3, 3},
      {"target", [&](CameraManager& c) { c.setTargetView(&t, player.get(), other.get()); }, 6, 0.5f, 8, 3},
      {"follow", [&](CameraManager& c) { c.setFollowView(&t, other.get(), 300.0f); }, 21, 1.0f, 6, 3},
      {"static", [&](CameraManager& c) { c.setStaticView(&t, other.get(), 20.0f); }, 20, 1.0f, 0, 3},
      {"player to target", [&](CameraManager& c) { c.setPlayerToTargetView(&t, other.get()); }, 22, 0.75f, 1, 8},
      {"weapon", [&](CameraManager& c) { c.setWeaponView(&t, weapon.get(), nullptr); }, 11, 1.0f, 4, 1},
      {"weapon aimed",
       [&](CameraManager& c) {
         // An aim with an entity gives aim kind 2; the case above passes no aim and gets kind 1.
         WeaponAim aim;
         aim.entity = other.get();
         c.setWeaponView(&t, weapon.get(), &aim);
       },
       11, 1.0f, 4, 2},
      // Refusals: a mode that needs an entity falls back to the default pose; the other
      // setters leave the camera as it was (the default here).
      {"cockpit without entity", [&](CameraManager& c) { c.setViewMode(&t, VIEW_COCKPIT, nullptr); }, 14, 0.75f, 5, 5},
      {"orbit of an entity without identity", [&](CameraManager& c) { c.setViewMode(&t, VIEW_ORBIT, &noIdentity); }, 14,
       1.0f, 5, 5},
      {"fixed point without entity", [&](CameraManager& c) { c.setViewMode(&t, VIEW_FIXED_POINT, nullptr); }, 14, 0.5f,
       5, 5},
      {"unknown mode", [&](CameraManager& c) { c.setViewMode(&t, 40, player.get()); }, 14, 1.0f, 5, 5},
      {"target without target", [&](CameraManager& c) { c.setTargetView(&t, player.get(), nullptr); }, 14, 1.0f, 5, 5},
      {"weapon without weapon", [&](CameraManager& c) { c.setWeaponView(&t, nullptr, nullptr); }, 14, 1.0f, 5, 5},
      {"chase of nothing", [&](CameraManager& c) { c.attachToEntity(&t, nullptr, nullptr, 1.0f, 6, false); }, 14, 1.0f,
       5, 5},
  };
  for (const Case& c : cases) {
    // A new camera for each case, so a refused call shows the default mode 14 and kinds 5, not
    // what the previous case left behind.
    CameraManager cam;
    c.set(cam);
    const CameraState& s = cam.currentState();
    // The committed mode can differ from the requested one: VIEW_LOOK_90 is stored as mode 1, just
    // like the cockpit.
    EXPECT_EQ(s._mode, c.mode) << c.name;
    // A fallback to the default pose still takes the zoom of the requested mode: the cockpit
    // without an entity gets 0.75, the fixed point 0.5, and an unknown mode 1.0.
    EXPECT_FLOAT_EQ(s._zoom, c.zoom) << c.name;
    EXPECT_EQ(s._eyeKind, c.eyeKind) << c.name;
    EXPECT_EQ(s._aimKind, c.aimKind) << c.name;
    // The edit record always starts from the committed one.
    EXPECT_EQ(cam.editState()._mode, s._mode) << c.name;
  }
}

TEST_F(CameraTest, TheCockpitEyeHidesItsEntityAndTheWeaponCameraThePlayer) {
  auto parachute = entityAt(1, Vector3(), Orientation(), ObjectTypes::Parachute);
  const SimTime t = 1.0;
  camera.setViewMode(&t, VIEW_COCKPIT_EYE_REQUEST, parachute.get());
  EXPECT_EQ(camera.getHiddenEntity(), parachute.get());
  // An entity whose eye is used this way is reported as the hidden one only, not through
  // getEntity.
  EXPECT_EQ(camera.getEntity(), nullptr);
  camera.setViewMode(&t, VIEW_CHASE, nullptr);
  // Leaving the eye view must clear the hidden entity, or the parachute would stay hidden in the
  // chase view.
  EXPECT_EQ(camera.getHiddenEntity(), nullptr);
  // The chase was set with a null entity, which selects the player aircraft.
  EXPECT_EQ(camera.getTrackedEntity(), player.get());
  auto weapon = entityAt(2, Vector3(), Orientation(), ObjectTypes::GuidedWeapon);
  camera.setWeaponView(&t, weapon.get(), nullptr);
  // It is the player that is hidden here, not the weapon the camera rides with.
  EXPECT_EQ(camera.getHiddenEntity(), player.get());
}

TEST_F(CameraTest, ModeChangesSetTheFieldOfViewBumpTheStampAndTellTheSound) {
  // Selects which of the scene's views gets the field of view; the checks below read the same
  // index 0.
  camera._view = 0;
  const SimTime t = 1.0;
  const int stamp = cameraChangeStamp;
  camera.setViewMode(&t, VIEW_LOOK_90, player.get());
  // The field of view is 50 degrees divided by the zoom: 50 / 0.75 = 66.67 here, and 50 / 1.0 = 50
  // for the orbit below.
  EXPECT_NEAR(scene.fieldOfViewRadians(0) / kDeg, 66.67f, 0.01f);
  EXPECT_NE(cameraChangeStamp, stamp);
  // The sound hears the committed mode, not the look direction that was asked for.
  EXPECT_EQ(sound.modes.back(), VIEW_COCKPIT);
  camera.setViewMode(&t, VIEW_ORBIT, player.get());
  EXPECT_NEAR(scene.fieldOfViewRadians(0) / kDeg, 50.0f, 0.01f);
  EXPECT_EQ(sound.modes.back(), VIEW_ORBIT);

  // Neither the reset nor the pan nor the chase keys change the stamp.
  camera.setViewMode(&t, VIEW_CHASE, nullptr);
  // Both reference values are taken after the chase view is set, so that mode change does not
  // count against the calls below.
  const int before = cameraChangeStamp;
  const std::size_t told = sound.modes.size();
  camera.moveCamera(&t, CAM_RIGHT);
  camera.panView(&t, 2, 3);
  camera.resetToDefaultView();
  EXPECT_EQ(cameraChangeStamp, before);
  EXPECT_EQ(sound.modes.size(), told);
  // The weapon camera tells no sound.
  auto weapon = entityAt(3, Vector3(), Orientation(), ObjectTypes::HomingWeapon);
  camera.setWeaponView(&t, weapon.get(), nullptr);
  EXPECT_EQ(sound.modes.size(), told);
  // The weapon camera still bumps the stamp, although it stays silent towards the sound.
  EXPECT_NE(cameraChangeStamp, before);
}

TEST_F(CameraTest, LookDirectionsAndTheTurnBackToStraightAhead) {
  const SimTime t = 10.0;
  float h = 0.0f;
  float p = 0.0f;
  camera.setViewMode(&t, VIEW_LOOK_90, player.get());
  camera.getViewAngles(&t, &h, &p);
  EXPECT_NEAR(h / kDeg, 90.0f, 1e-3f);  // at once
  EXPECT_NEAR(p, 0.0f, 1e-6f);
  camera.setViewMode(&t, VIEW_LOOK_180, player.get());
  camera.getViewAngles(&t, &h, &p);
  // Looking back also raises the view by 12 degrees; positive pitch is up.
  EXPECT_NEAR(p / kDeg, 12.0f, 1e-3f);
  // From a look direction the cockpit view is straight ahead at once.
  const SimTime t2 = 11.0;
  camera.setViewMode(&t2, VIEW_COCKPIT, player.get());
  camera.getViewAngles(&t2, &h, &p);
  EXPECT_NEAR(h, 0.0f, 1e-6f);
  EXPECT_NEAR(p, 0.0f, 1e-6f);

  // From a player-to-target view turned to 90 degrees it turns back in 2 s.
  auto beside = entityAt(1, Vector3(2000.0f, 2000.0f, 500.0f));  // due east of the player
  const SimTime start = 20.0;
  camera.setPlayerToTargetView(&start, beside.get());
  const SimTime settled = 40.0;  // 15 s and more: the view stands at the target angles
  camera.update(&settled);
  camera.getViewAngles(&settled, &h, &p);
  // An assertion, because the turn back checked below only makes sense if it starts from 90
  // degrees.
  ASSERT_NEAR(h / kDeg, 90.0f, 1e-3f);
  camera.setViewMode(&settled, VIEW_COCKPIT, player.get());
  const SimTime half = settled + 1.0;
  const SimTime done = settled + 2.0;
  camera.getViewAngles(&half, &h, &p);
  // The turn is even: 90 degrees over 2 s leaves 45 after one second and 0 after two.
  EXPECT_NEAR(h / kDeg, 45.0f, 1e-2f);
  camera.getViewAngles(&done, &h, &p);
  EXPECT_NEAR(h, 0.0f, 1e-5f);
}

TEST_F(CameraTest, FreeLookSpeedsUpAndStopsWithinItsPitchLimits) {
  const SimTime t0 = 1.0;
  camera.setViewMode(&t0, VIEW_COCKPIT, player.get());
  camera.moveCamera(&t0, CAM_RIGHT);
  // The first movement key in the cockpit view switches the mode to free look by itself.
  EXPECT_EQ(camera.currentState()._mode, VIEW_COCKPIT_FREE_LOOK);
  float h = 0.0f;
  float p = 0.0f;
  const SimTime t1 = t0 + 1.0;
  camera.getViewAngles(&t1, &h, &p);
  // This comes to 9 degrees: a full rate of 90 degrees a second for 1 s, scaled by 1 - 0.9 = 0.1
  // because the turn is still gathering speed.
  EXPECT_NEAR(h, kPiF / 4.0f * 2.0f * 1.0f * (1.0f - 0.9f), 1e-5f);
  camera.moveCamera(&t1, CAM_STOP_RIGHT);
  const SimTime later = t1 + 5.0;
  float held = 0.0f;
  camera.getViewAngles(&later, &held, &p);
  EXPECT_NEAR(held, h, 1e-6f);  // the view stays where the free look left it

  struct Case {
    int command;
    float limitDeg;
  };
  // The pitch limits are not symmetric: far more room above the horizon than below it.
  for (const Case c : {Case{CAM_UP, 85.0f}, Case{CAM_DOWN, -12.0f}}) {
    CameraManager cam;
    cam.setViewMode(&t0, VIEW_COCKPIT, player.get());
    cam.moveCamera(&t0, c.command);
    // 30 s is long enough to run into the limit, so the check shows that the pitch stops there and
    // does not run past it.
    const SimTime far = t0 + 30.0;
    cam.getViewAngles(&far, &h, &p);
    EXPECT_NEAR(p / kDeg, c.limitDeg, 1e-3f) << c.command;
  }
}

TEST_F(CameraTest, ChaseKeysMoveTheRampsAtTheirRatesWithinTheLimits) {
  const SimTime t0 = 0.0;
  camera.setViewMode(&t0, VIEW_CHASE, nullptr);
  // Used only before the first key. Later checks call currentState() again, so they do not depend
  // on a command keeping the same record.
  const CameraState& s = camera.currentState();
  const float startAzimuth = s._azimuth.valueAt(t0);
  EXPECT_NEAR(startAzimuth / kDeg, 2.0f, 1e-4f);
  EXPECT_NEAR(s._elevation.valueAt(t0) / kDeg, 10.0f, 1e-4f);
  camera.moveCamera(&t0, CAM_RIGHT);
  const SimTime t1 = 2.0;
  camera.moveCamera(&t1, CAM_STOP_RIGHT);
  const SimTime t2 = 9.0;
  // Two seconds of the key give a quarter turn, so the rate is 45 degrees a second. Reading at 9
  // s, seven seconds after the stop, shows that the angle then holds.
  EXPECT_NEAR(camera.currentState()._azimuth.valueAt(t2), startAzimuth + kPiF / 2.0f, 1e-5f);
  // Closing in stops at the nearest distance, backing off at the farthest.
  const float nearest = camera.currentState()._distance.minimum();
  camera.moveCamera(&t2, CAM_ZOOM_IN);
  const SimTime t3 = 1000.0;
  // No update runs between the key and this read: the ramp works out its value for the time given
  // and clamps it to its own limits.
  EXPECT_FLOAT_EQ(camera.currentState()._distance.valueAt(t3), nearest);
  // Ends the inward movement at the nearest distance before the opposite key starts, so backing
  // off begins from there.
  camera.moveCamera(&t3, CAM_STOP_ZOOM_IN);
  camera.moveCamera(&t3, CAM_ZOOM_OUT);
  const SimTime t4 = 5000.0;
  // The farthest distance is a multiple of the nearest, so both grow with the size of the model.
  EXPECT_FLOAT_EQ(camera.currentState()._distance.valueAt(t4), 20.0f * nearest);
}

TEST_F(CameraTest, TheWeaponCameraZoomsByDoublingBetweenOneAndEight) {
  auto weapon = entityAt(1, Vector3(), Orientation(), ObjectTypes::HomingWeapon);
  // A view index other than 0, to show that the zoom reaches the scene view this camera belongs
  // to.
  camera._view = 1;
  const SimTime t = 1.0;
  camera.setWeaponView(&t, weapon.get(), nullptr);
  std::vector<float> zooms;
  int stamp = cameraChangeStamp;
  for (int i = 0; i < 4; ++i) {
    camera.moveCamera(&t, CAM_ZOOM_IN);
    zooms.push_back(camera.currentState()._zoom);
  }
  // Starting from 1, three steps reach 8 and the fourth changes nothing.
  EXPECT_EQ(zooms, (std::vector<float>{2.0f, 4.0f, 8.0f, 8.0f}));
  EXPECT_EQ(cameraChangeStamp, stamp);  // zooming in does not bump
  EXPECT_NEAR(scene.fieldOfViewRadians(1) / kDeg, 50.0f / 8.0f, 1e-3f);
  // Four steps back go 4, 2, 1 and 1 again, so the lower end is tried as well.
  for (int i = 0; i < 4; ++i) camera.moveCamera(&t, CAM_ZOOM_OUT);
  EXPECT_FLOAT_EQ(camera.currentState()._zoom, 1.0f);
  // Zooming out does bump the stamp, unlike zooming in.
  EXPECT_NE(cameraChangeStamp, stamp);
  // Another weapon keeps the weapon camera's zoom.
  camera.moveCamera(&t, CAM_ZOOM_IN);
  auto next = entityAt(2, Vector3(), Orientation(), ObjectTypes::HomingWeapon);
  camera.setWeaponView(&t, next.get(), nullptr);
  // Going from one weapon to another keeps the 2.0 just set, while entering the weapon camera from
  // a different view starts at 1.0.
  EXPECT_FLOAT_EQ(camera.currentState()._zoom, 2.0f);
}

TEST_F(CameraTest, OtherViewsOnlyKeepTheirZoomBetweenOneAndTen) {
  auto other = entityAt(1, Vector3());
  const SimTime t = 1.0;
  camera.setViewMode(&t, VIEW_FIXED_POINT, other.get());  // zoom 0.5
  camera.moveCamera(&t, CAM_ZOOM_IN);
  // A single step from 0.5 lands on 1.0, the lower end of the range.
  EXPECT_FLOAT_EQ(camera.currentState()._zoom, 1.0f);
}

TEST_F(CameraTest, PanActsOnceForEachNewPairOfInputs) {
  setPoseMotion(*player).speed = 280.0f;  // the offsets scale with the speed over 280 m/s
  const SimTime t0 = 1.0;
  camera.setViewMode(&t0, VIEW_COCKPIT, player.get());
  float a = 0.0f;
  float b = 0.0f;
  camera.panView(&t0, 6, 6);  // right after a mode change the pair 6, 6 acts
  const SimTime t1 = t0 + 1.0;
  camera.getViewOffsets(&t1, &a, &b);
  EXPECT_NEAR(a / kDeg, 1.0f, 1e-4f);
  // About 0.449 degrees. The speed factor is 1 at 280 m/s, so it does not appear in the product.
  EXPECT_NEAR(b / kDeg, 0.2f * 46.0f * 50.0f * 0.46875f / 480.0f, 1e-4f);
  // The same pair again does nothing; the offsets move over one second.
  camera.panView(&t1, 6, 6);
  // An unchanged start time proves that the repeated pair did not restart the movement.
  EXPECT_DOUBLE_EQ(camera.currentState()._offsetStartTime, t0);
  camera.panView(&t1, 5, 5);
  const SimTime halfway = t1 + 0.5;
  camera.getViewOffsets(&halfway, &a, &b);
  // The pair 5, 5 takes the first offset from 1 degree back towards 0, so half a second in it
  // stands at 0.5.
  EXPECT_NEAR(a / kDeg, 0.5f, 1e-4f);
}

TEST_F(CameraTest, AChangeCameraModeEventReturnsOnlyTheCameraThatFollowsItsEntity) {
  CameraSet cameras;
  // The event's execute() takes no camera; it reaches the cameras through this global pointer.
  cameraSetPtr = &cameras;
  auto weapon = entityAt(1, Vector3());
  auto other = entityAt(2, Vector3());
  const SimTime t = 0.0;
  cameras.main().setFollowView(&t, weapon.get(), 600.0f);
  // Names an entity that the camera does not follow, so the follow view must survive it.
  ChangeCameraModeEvent(other->id()).execute();
  EXPECT_EQ(cameras.main().currentState()._mode, VIEW_FOLLOW);
  // The original event is a temporary that is gone after this statement, so the clone has to carry
  // the entity id on its own.
  auto clone = ChangeCameraModeEvent(weapon->id()).clone();
  EXPECT_EQ(clone->describe(), "Change Camera Mode Event.");
  clone->execute();
  EXPECT_EQ(cameras.main().currentState()._mode, VIEW_COCKPIT);
  // The camera returns to the player's cockpit, not to the view it had before following.
  EXPECT_EQ(cameras.main().getEntity(), player.get());
  // The camera set is local to this test; the global must not point to it once the test ends.
  cameraSetPtr = nullptr;
}

}  // namespace

namespace {

// Answers every model's dimensions with one fixed box.
class FixedSizeTerrain final : public EffectTerrain {
 public:
  float GetHeight(float, float) override { return 0.0f; }
  int IsTerrainOfKind(int, int, int) override { return 0; }
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 0; }
  // The three sides differ so that the test can tell which one sets the distance. The return value
  // 1 reports that they were filled in.
  int GetObjectDimensions(ModelHandle, float* dx, float* dy, float* dz) override {
    *dx = 8.0f, *dy = 30.0f, *dz = 4.0f;
    return 1;
  }
  int StartEvent(const EffectEventDesc*) override { return 0; }
};

TEST_F(CameraTest, ChaseDistancesScaleWithTheLargestDimensionOfTheModel) {
  const SimTime t0 = 0.0;
  // Without dimensions from the object layer the chase takes a fighter's 15 m.
  camera.setViewMode(&t0, VIEW_CHASE, nullptr);
  // Read before the terrain is registered below, while no dimensions are available.
  const float fallback = camera.currentState()._distance.minimum();
  FixedSizeTerrain sized;
  // Declared after the terrain, so the registration ends before the object it points to is
  // destroyed.
  UpLink<EffectTerrain>::Scope scope(&sized);
  CameraManager other;
  other.setViewMode(&t0, VIEW_CHASE, nullptr);
  // The longest side, 30 m, is twice the 15 m fallback, so the nearest distance doubles; the 8 m
  // side would have made it shorter.
  EXPECT_FLOAT_EQ(other.currentState()._distance.minimum(), 2.0f * fallback);
}

}  // namespace
