/*
 * Checks the life cycle of ManageUnit, the object that builds the simulation's managers and takes
 * them down again. The tests observe it from outside, through the global pointers it fills and
 * clears and through the trace lines it emits on the way. A manual clock drives each test, so
 * simulation time stands still unless a test moves it. The trace sink is process-wide: a test that
 * installs one must remove it before the object it captures dies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/explosion_manager.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "kernel/game_events.h"
#include "kernel/kernel_fixture.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "mission/scenario_manager.h"
#include "net/net_game.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "world/world_links.h"
#include "world/manage_unit.h"

namespace {

using Strings = std::vector<std::string>;

// The creation and deletion steps ManageUnit and SimUnit report, in order.
class TraceRecorder {
 public:
  TraceRecorder() {
    // The sink captures this, so the recorder has to stay where it was built for as long as the
    // sink is installed.
    kov::platform::setTraceSink([this](std::string_view text) {
      for (const char* prefix : {"ManageUnit::init() - creating ", "SimUnit::createWorldManagers() - creating ",
                                 "ManageUnit::shutdown() - deleting ", "SimUnit::~SimUnit() - deleting "}) {
        // substr clamps its length, so a text shorter than the prefix just fails to match. The
        // recorded step is a copied string, as the view need not outlive the call.
        std::string_view p(prefix);
        if (text.substr(0, p.size()) == p) steps.emplace_back(text.substr(p.size()));
      }
    });
  }
  // An empty sink replaces the lambda before steps is destroyed, so no later trace writes into a
  // dead vector.
  ~TraceRecorder() { kov::platform::setTraceSink({}); }
  Strings steps;
};

class ManageUnitTest : public ::testing::Test {
 protected:
  // Declared before scopedClock, which refers to it: the time source is built first and destroyed
  // last.
  kov::platform::ManualTimeSource clock{0};
  kov::platform::ScopedTimeSource scopedClock{clock};
};

// The deletion order is not the creation order reversed. CollisionManager, for instance, is built
// last but goes after eight others, and SimulationClock appears only among the deletions. The
// recorder is declared before the unit so that it also outlives the unit's destruction.
TEST_F(ManageUnitTest, CreatesAndDeletesInTheFixedOrders) {
  TraceRecorder recorder;
  auto unit = std::make_unique<ManageUnit>();
  EXPECT_EQ(recorder.steps,
            (Strings{"RealTimeSource", "NetGameManager", "NetCommunicator", "MultiplayerSession", "SimSoundManager",
                     "CameraSet", "Scene", "SimUnit", "ScenarioManager", "ShapeRegistry", "AnimationManager",
                     "ExplosionManager", "SmokeTrailList", "TowersManager", "FlightController", "CollisionManager"}));
  EXPECT_TRUE(unit->initialised());
  // The constructor has already initialised the unit, so a repeated init() reports 0.
  EXPECT_EQ(unit->init(), 0);
  ASSERT_NE(realTimeSourcePtr, nullptr);
  EXPECT_TRUE(realTimeSourcePtr->isRunning());
  EXPECT_TRUE(simSoundManagerPtr->speechLoaded());
  EXPECT_EQ(cameraSetPtr->camera(0)._view, 0);
  EXPECT_EQ(cameraSetPtr->camera(1)._view, 1);
  EXPECT_EQ(cameraSetPtr->camera(2)._view, 0);
  EXPECT_NE(simulationClock(), nullptr);
  // The scenario manager, built after the Scene, loaded the Scene's built-in objects.
  EXPECT_TRUE(scenePtr->builtInLoaded());
  // The casts give the pointers one common type, which a braced list in a range-for needs.
  for (const void* p : {static_cast<const void*>(netGameManagerPtr), static_cast<const void*>(netCommunicatorPtr),
                        static_cast<const void*>(multiplayerSessionPtr), static_cast<const void*>(scenePtr),
                        static_cast<const void*>(simUnitPtr), static_cast<const void*>(scnMngrPtr),
                        static_cast<const void*>(shapeRegistryPtr), static_cast<const void*>(animationManagerPtr),
                        static_cast<const void*>(explosionManagerPtr), static_cast<const void*>(smokeTrailListPtr),
                        static_cast<const void*>(towersManagerPtr), static_cast<const void*>(flightControllerPtr),
                        static_cast<const void*>(collisionManagerPtr)}) {
    EXPECT_NE(p, nullptr);
  }
  // Reading a setting brings the profile table into being, so its absence after shutdown() proves
  // a release and not that it never existed.
  getProfileInt("Any", "Key", 0);
  ASSERT_TRUE(profileTableExists());

  recorder.steps.clear();
  EXPECT_EQ(unit->shutdown(), 1);
  EXPECT_EQ(recorder.steps,
            (Strings{"SimUnit", "FlightController", "TowersManager", "SmokeTrailList", "ExplosionManager",
                     "AnimationManager", "ScenarioManager", "ShapeRegistry", "SimulationClock", "CollisionManager",
                     "CameraSet", "Scene", "SimSoundManager", "NetGameManager", "MultiplayerSession", "NetCommunicator",
                     "RealTimeSource"}));
  // The first shutdown() returned 1 for work done; a repeated one finds nothing left and returns
  // 0.
  EXPECT_EQ(unit->shutdown(), 0);
  for (const void* p : {static_cast<const void*>(realTimeSourcePtr), static_cast<const void*>(netGameManagerPtr),
                        static_cast<const void*>(netCommunicatorPtr), static_cast<const void*>(multiplayerSessionPtr),
                        static_cast<const void*>(simSoundManagerPtr), static_cast<const void*>(cameraSetPtr),
                        static_cast<const void*>(scenePtr), static_cast<const void*>(simUnitPtr),
                        static_cast<const void*>(scnMngrPtr), static_cast<const void*>(shapeRegistryPtr),
                        static_cast<const void*>(animationManagerPtr), static_cast<const void*>(explosionManagerPtr),
                        static_cast<const void*>(smokeTrailListPtr), static_cast<const void*>(towersManagerPtr),
                        static_cast<const void*>(flightControllerPtr), static_cast<const void*>(collisionManagerPtr),
                        static_cast<const void*>(simulationClock())}) {
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_FALSE(profileTableExists());
  // A second ManageUnit after the first is gone builds everything again.
  unit = std::make_unique<ManageUnit>();
  // The new unit is built before the assignment destroys the old one, so this also shows that
  // destroying a unit already shut down leaves the new simUnitPtr alone.
  EXPECT_NE(simUnitPtr, nullptr);
}

TEST_F(ManageUnitTest, ScenarioManagerUnloadsTheBuiltInObjectsWhenItGoes) {
  WorldLinks links;  // the mission side reaches the Scene through them
  Scene scene;
  {
    // The inner scope ends the manager while the Scene still lives, so the unload can be read from
    // the Scene afterwards.
    ScenarioManager manager;
    EXPECT_TRUE(scene.builtInLoaded());
  }
  EXPECT_FALSE(scene.builtInLoaded());
}

TEST_F(ManageUnitTest, ShutdownStopsTheSimulationBeforeAnyManagerGoes) {
  auto unit = std::make_unique<ManageUnit>();
  ASSERT_EQ(ManageUnit::handleGameEvent(SIM_START, nullptr), 0);
  ASSERT_EQ(simUnitPtr->state(), SimUnit::kRunning);
  bool managersAliveAtDeletion = false;
  // A probe whose destructor samples the global pointers, recording which managers still exist at
  // the moment the SimUnit's pending events are dropped.
  struct WatchEvent final : SimEvent {
    bool* flag;
    explicit WatchEvent(bool* f) : flag(f) {}
    ~WatchEvent() override { *flag = towersManagerPtr && scnMngrPtr && cameraSetPtr && simSoundManagerPtr; }
    void execute() override {}
    std::unique_ptr<SimEvent> clone() const override { return std::make_unique<WatchEvent>(flag); }
    std::string describe() const override { return "WatchEvent"; }
  };
  // The clock is never advanced here, so the event stays pending until the unit goes.
  simUnitPtr->schedule(std::make_unique<WatchEvent>(&managersAliveAtDeletion), 1000.0, 0.0);
  // The reset is explicit because the flag is declared after the unit: at scope exit the flag
  // would die first, and the probe would write through a dangling pointer.
  unit.reset();
  EXPECT_TRUE(managersAliveAtDeletion);
}

TEST_F(ManageUnitTest, HandleGameEventPassesEverythingButNull) {
  auto unit = std::make_unique<ManageUnit>();
  Strings traces;
  // Installed after the unit is built, so the creation steps stay out of the list.
  kov::platform::setTraceSink([&](std::string_view text) { traces.emplace_back(text); });
  EXPECT_EQ(ManageUnit::handleGameEvent(GEV_NULL, nullptr), 0);
  EXPECT_EQ(ManageUnit::handleGameEvent(SIM_START, nullptr), 0);
  EXPECT_EQ(ManageUnit::handleGameEvent(125, nullptr), 0);
  // The sink goes before traces does; the unit, declared earlier, is destroyed later and still
  // emits its deletion steps.
  kov::platform::setTraceSink({});
  EXPECT_EQ(simUnitPtr->state(), SimUnit::kRunning);
  // Three events give five lines: GEV_NULL is only announced, while SIM_START and the unknown 125
  // are each announced and then passed on.
  EXPECT_EQ(traces, (Strings{"ManageUnit - handling GEV_NULL", "ManageUnit - handling SIM_START",
                             "ManageUnit::handleGameEvent() - passing the game event to the SimUnit",
                             "ManageUnit::handleGameEvent() - handling unknown(game event #125)",
                             "ManageUnit::handleGameEvent() - passing the game event to the SimUnit"}));
}

}  // namespace
