#include "view/camera_manager.h"

#include <gtest/gtest.h>

#include "view/recording_camera_watcher.h"
#include "view/scene.h"

namespace {

CEntity* fakeEntity(int& storage) { return reinterpret_cast<CEntity*>(&storage); }  // compared only

TEST(CameraManagerTest, ViewModesAreStoredAsTheirFamily) {
  struct Case {
    int requested;
    int stored;
  };
  const Case cases[] = {
      {VIEW_CHASE, VIEW_CHASE},
      {VIEW_LOOK_0, VIEW_COCKPIT},
      {VIEW_LOOK_315, VIEW_COCKPIT},
      {VIEW_COCKPIT_EYE_REQUEST, VIEW_COCKPIT_EYE},
      {VIEW_CHASE_FLY_IN, VIEW_FLY_BY},
  };
  for (const Case& c : cases) {
    CameraManager camera;
    camera.setViewMode(nullptr, c.requested, nullptr);
    EXPECT_EQ(camera.currentState()._mode, c.stored) << c.requested;
  }
}

TEST(CameraManagerTest, AnUnknownModeKeepsTheCurrentOne) {
  CameraManager camera;
  camera.setViewMode(nullptr, VIEW_CHASE, nullptr);
  camera.setViewMode(nullptr, 0, nullptr);
  camera.setViewMode(nullptr, VIEW_LOOK_CENTRED, nullptr);
  EXPECT_EQ(camera.currentState()._mode, VIEW_CHASE);
}

TEST(CameraManagerTest, TheCockpitEyeHidesItsOwnEntity) {
  int own = 0;
  CameraManager camera;
  camera.setViewMode(nullptr, VIEW_COCKPIT_EYE, fakeEntity(own));
  EXPECT_EQ(camera.getHiddenEntity(), fakeEntity(own));
  camera.setViewMode(nullptr, VIEW_CHASE, fakeEntity(own));
  EXPECT_EQ(camera.getHiddenEntity(), nullptr);
  EXPECT_EQ(camera.getEntity(), fakeEntity(own));
}

TEST(CameraManagerTest, EditsReachTheCurrentStateOnlyAtTheCommit) {
  CameraManager camera;
  camera.editState()._zoom = 3.0f;
  EXPECT_NE(camera.currentState()._zoom, 3.0f);
  camera.commit();
  EXPECT_EQ(camera.currentState()._zoom, 3.0f);
  EXPECT_EQ(camera.editState()._zoom, 3.0f);  // the next edit starts from the committed state
}

TEST(CameraManagerTest, TheWeaponViewWithoutAWeaponGoesBackToTheDefault) {
  int weapon = 0;
  CameraManager camera;
  camera.setViewMode(nullptr, VIEW_CHASE, nullptr);
  camera.setWeaponView(nullptr, fakeEntity(weapon), nullptr);
  EXPECT_EQ(camera.currentState()._mode, VIEW_WEAPON);
  camera.setWeaponView(nullptr, nullptr, nullptr);  // still the weapon view: it stays
  EXPECT_EQ(camera.currentState()._mode, VIEW_WEAPON);
  camera.setViewMode(nullptr, VIEW_CHASE, nullptr);
  camera.setWeaponView(nullptr, nullptr, nullptr);
  EXPECT_EQ(camera.currentState()._mode, VIEW_DEFAULT);
}

TEST(CameraManagerTest, ModeChangesBumpTheSceneStamp) {
  Scene scene;
  scenePtr = &scene;
  CameraManager camera;
  const std::int32_t before = cameraChangeStamp;
  camera.setViewMode(nullptr, VIEW_CHASE, nullptr);
  EXPECT_NE(cameraChangeStamp, before);
  scenePtr = nullptr;
}

TEST(CameraManagerTest, AWatcherIsToldEveryRequest) {
  int entity = 0;
  RecordingCameraWatcher watcher;
  CameraManager camera;
  camera.setWatcher(&watcher);
  camera.setFlyByView(nullptr, fakeEntity(entity), VIEW_FLY_BY);
  camera.setFollowView(nullptr, fakeEntity(entity), 300.0f);
  camera.moveCamera(nullptr, CAM_LEFT);
  camera.panView(nullptr, 2, 3);
  EXPECT_EQ(watcher.calls(), (std::vector<std::string>{"setFlyByView 9", "attachToEntity 9", "setFollowView 300",
                                                        "moveCamera 1", "panView 2 3"}));
  camera.setWatcher(nullptr);
  camera.resetToDefaultView();
  EXPECT_EQ(watcher.calls().size(), 5u);
}

}  // namespace
