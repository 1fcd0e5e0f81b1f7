// The world layer's start-up installs the entity components' world hooks: the player's
// status reaches the real cameras.
#include <gtest/gtest.h>

#include <memory>

#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/status.h"
#include "entity/world_hooks.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "platform/time.h"
#include "view/camera_manager.h"
#include "world/manage_unit.h"
#include "world/world_hooks.h"

namespace {

constexpr int kCockpitViewMode = 1;
constexpr int kOrbitViewMode = 16;

// The clock comes first among the members because scopedClock refers to it; members are destroyed
// in reverse order, so the manual time source outlasts the unit and the player.
class WorldHooksTest : public ::testing::Test {
 protected:
  // The unit is built before the player is revived, so the world hooks are already in place when
  // the status first changes.
  void SetUp() override {
    manage = std::make_unique<ManageUnit>();
    player = std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 1));
    playerEntityPtr = player.get();
    player->status()->revive(0, nullptr);
  }
  // Undoes SetUp() backwards. Resetting the unit a second time does nothing, so a test may shut it
  // down itself.
  void TearDown() override {
    playerEntityPtr = nullptr;
    player.reset();
    manage.reset();
  }
  void setMainView(int mode, CEntity* entity) {
    const SimTime now = currentSimTime();
    cameraSetPtr->_current = 0;
    CameraManager& camera = cameraSetPtr->main();
    camera.setViewMode(&now, mode, entity);
    // The modes that only other setters reach are written into the record directly.
    if (camera.currentState()._mode != mode) {
      // editState() changes the record and commit() follows to put the change into effect.
      camera.editState()._mode = mode;
      camera.commit();
    }
  }

  kov::platform::ManualTimeSource clock{1'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  std::unique_ptr<ManageUnit> manage;
  std::unique_ptr<CONTROLLEDAIRCRAFT> player;
};

TEST_F(WorldHooksTest, StartUpInstallsThemAndShutdownRemovesThem) {
  ASSERT_NE(dynamic_cast<WorldEntityHooks*>(&entityWorldHooks()), nullptr);
  setMainView(kCockpitViewMode, player.get());
  EXPECT_EQ(entityWorldHooks().currentCameraViewMode(), kCockpitViewMode);
  manage.reset();
  EXPECT_EQ(UpLink<EntityWorldHooks>::get(), nullptr);
  // With the link gone, entityWorldHooks() still returns a usable object, which answers -1 for the
  // view mode.
  EXPECT_EQ(entityWorldHooks().currentCameraViewMode(), -1);
}

TEST_F(WorldHooksTest, AHitPlayerIsOrbitedByTheCurrentCamera) {
  setMainView(kCockpitViewMode, player.get());
  player->status()->setStatus(0.3f, LifeStatus::kHit, nullEntityId());
  EXPECT_EQ(cameraSetPtr->currentState()._mode, kOrbitViewMode);
  EXPECT_EQ(cameraSetPtr->current().getEntity(), player.get());
  EXPECT_EQ(player->visuals()->displayState(), 1);
}

TEST_F(WorldHooksTest, ACameraInAParachuteKeepsItsViewWhenThePlayerIsHit) {
  // The parachute is a separate entity from the player, so the hit on the player must leave mode 5
  // alone instead of switching to the orbit mode.
  UnarmedObject parachute(makeEntityId(4, 1));
  // View mode 5 sits the eye in its entity (the camera's second entity).
  setMainView(5, &parachute);
  ASSERT_EQ(cameraSetPtr->current().getHiddenEntity(), &parachute);
  player->status()->setStatus(0.3f, LifeStatus::kHit, nullEntityId());
  EXPECT_EQ(cameraSetPtr->currentState()._mode, 5);
}

TEST_F(WorldHooksTest, AnIntactPlayerShowsItsModelOnlyFromACockpitView) {
  struct Case {
    int viewMode;
    int displayState;
  };
  const Case cases[] = {{1, 1}, {5, 1}, {18, 1}, {22, 1}, {14, 4}, {16, 4}};
  for (const Case& c : cases) {
    setMainView(c.viewMode, player.get());
    // Starting from 4 tells the two outcomes apart: modes 1, 5, 18 and 22 make revive() set the
    // state to 1, while modes 14 and 16 leave the 4 standing.
    player->visuals()->setDisplayState(4);
    player->status()->revive(1, nullptr);
    EXPECT_EQ(player->visuals()->displayState(), c.displayState) << "view mode " << c.viewMode;
  }
}

}  // namespace
