/*
 * Checks how game events travel through the simulation unit to the cockpit, cameras, sound,
 * managers and windows. The fixture builds a real ManageUnit, then puts recording fakes in place
 * of the entity, shell and cockpit ends, so an event's effect is read from call lists, counters
 * and camera state. Events enter by post, which obeys the running state and may queue until the
 * next step, or by handle, which routes at once. Time is a manual clock: a test advances it and
 * then steps the simulation to let due events run.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "cockpit/recording_cockpit.h"
#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/entity_kinds.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "flight/aircraft_motion.h"
#include "kernel/game_events.h"
#include "kernel/kernel_fixture.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/weapon_motion_table.h"
#include "net/net_game.h"
#include "platform/time.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "view/recording_camera_watcher.h"
#include "world/game_event_routing.h"
#include "world/manage_unit.h"
#include "world/sim_services.h"

namespace {

using Strings = std::vector<std::string>;

// The routing's answers about an entity, beside a real entity that the cameras find again
// by its id.
struct FakeEntity {
  // With 3 the player's view requests are obeyed; ViewModeRequests sets 1 to have them ignored.
  int controlMode = 3;
  // With 1 a GEV_PLAYER_OUT for the player sends the windows no 127; PlayerOutAndNetworkRevival
  // sets 4 to get it.
  int status = 1;
  std::uint32_t key = 0;
  bool authority = true;
  int destroyed = 0;
  bool nullParent = true;
  CEntity* target = nullptr;
  std::unique_ptr<CEntity> entity;
  // Taken from `entity` once, in add, and usable only as long as that entity lives.
  MMotion* motion = nullptr;
};

// Answers come from a FakeEntity looked up by the entity's address, so a test changes an answer by
// writing a field through of(). Orders that would change an entity are only noted in `calls`, as a
// word and the decimal key. Asking about an entity that add did not make throws std::out_of_range
// from at().
class FakeEntities final : public EntityServices {
 public:
  // Both objects sit behind unique_ptr, so the handle and references from of() stay valid while
  // more entities are added. Keys are not checked for duplicates: two entities with one key would
  // both be kept, and findByPackedId would return whichever comes first in address order.
  CEntity* add(std::uint32_t key) {
    auto entity = std::make_unique<FakeEntity>();
    entity->key = key;
    entity->entity = std::make_unique<UnarmedObject>(EntityId::fromKey(key));
    CEntity* handle = entity->entity.get();
    entity->motion = handle->motion();
    _entities[handle] = std::move(entity);
    return handle;
  }
  FakeEntity& of(CEntity* e) { return *_entities.at(e); }

  int controlMode(const CEntity& e) const override { return get(e).controlMode; }
  int lifeStatus(const CEntity& e) const override { return get(e).status; }
  std::uint32_t packedId(const CEntity& e) const override { return get(e).key; }
  // Scans all entries, because the map is ordered by address and not by key. An unknown key gives
  // null, which the revival test uses with 0x0FFFFFFF.
  CEntity* findByPackedId(std::uint32_t key) const override {
    for (const auto& [handle, entity] : _entities)
      if (entity->key == key) return handle;
    return nullptr;
  }
  bool hasLocalAuthority(const CEntity& e) const override { return get(e).authority; }
  int timesDestroyed(const CEntity& e) const override { return get(e).destroyed; }
  void revivePlayer(CEntity& e) override { calls.push_back("revive " + std::to_string(get(e).key)); }
  MMotion* motion(const CEntity& e) const override { return get(e).motion; }
  MBrain* brain(const CEntity&) const override { return brainOfPlayer; }
  void enableCollision(CEntity& e) override { calls.push_back("collision " + std::to_string(get(e).key)); }
  void refreshVisuals(CEntity& e) override { calls.push_back("refresh " + std::to_string(get(e).key)); }
  void setVisualsTracked(CEntity& e) override { calls.push_back("tracked " + std::to_string(get(e).key)); }
  bool hasNullParentId(const CEntity& weapon) const override { return get(weapon).nullParent; }
  CEntity* weaponTarget(const CEntity& weapon) const override { return get(weapon).target; }

  Strings calls;
  // Borrowed from the test and null unless it sets one; with null, a wingman command must still
  // reach the cockpit.
  MBrain* brainOfPlayer = nullptr;

 private:
  // The map's keys are non-const pointers, so const is cast away for the lookup alone; the entity
  // is not touched.
  const FakeEntity& get(const CEntity& e) const { return *_entities.at(const_cast<CEntity*>(&e)); }
  std::map<CEntity*, std::unique_ptr<FakeEntity>> _entities;
};

// Notes orders as text in the order received, so a test can compare a whole sequence. The revival
// limit and delay are plain fields that a test may change between two events.
class FakeShell final : public ShellServices {
 public:
  void sendGameEventToWindows(int code, std::int32_t value) override {
    calls.push_back("1330 " + std::to_string(code) + " " + std::to_string(value));
  }
  // std::to_string writes a float with six decimals, so a zoom of 2 on view 1 reads "zoom 1
  // 2.000000".
  void setFlightWindowZoom(int view, float zoom) override {
    calls.push_back("zoom " + std::to_string(view) + " " + std::to_string(zoom));
  }
  void createAllForceEffects() override { calls.emplace_back("createEffects"); }
  void stopAllForceEffects() override { calls.emplace_back("stopEffects"); }
  void deleteMissionProgressBar() override { calls.emplace_back("deleteProgressBar"); }
  int revivalLimit() const override { return limit; }
  int revivalDelay() const override { return delay; }
  Strings calls;
  int limit = 4;
  int delay = 3;
};

class GameEventTest : public ::testing::Test {
 protected:
  // The ManageUnit comes first: the lines after it use the cameras and the simulation, and the
  // fakes must be installed later to replace its own services. The routing state is reset because
  // it lives outside the fixture and would carry a view toggle or a followed weapon into the next
  // test.
  void SetUp() override {
    manage = std::make_unique<ManageUnit>();
    cameraSetPtr->main().setWatcher(&mainCameraCalls);
    // In place of the entity answers the world installed, and of the shell's.
    UpLink<EntityServices>::install(&entities);
    UpLink<ShellServices>::install(&shell);
    sim = simUnitPtr;
    player = entities.add(0x0C000001);
    playerCockpit = std::make_unique<RecordingCockpit>(player);
    playerCockpitPtr = playerCockpit.get();
    playerAircraftPtr = player;
    playerEntityPtr = player;
    gameEventRoutingState() = GameEventRoutingState{};
  }
  // The ManageUnit goes first, while the cockpit, the entities and the camera watcher still exist.
  // The links are then cleared because the fakes are fixture members that die after TearDown,
  // which would leave the links dangling. `sim` must not be used after the reset.
  void TearDown() override {
    manage.reset();
    playerCockpit.reset();
    playerAircraftPtr = nullptr;
    playerEntityPtr = nullptr;
    UpLink<EntityServices>::install(nullptr);
    UpLink<ShellServices>::install(nullptr);
  }
  // Returns the simulation's verdict: -1 refused, 0 handled within the call, or a positive id when
  // the event is queued for the next step.
  int post(int code, std::int32_t d0 = 0, std::int32_t d1 = 0) {
    std::int32_t data[2] = {d0, d1};
    return sim->postGameEvent(code, data);
  }
  // Routes the event within the call instead of queueing it, so the effect can be checked without
  // a step.
  void handle(int code, std::int32_t d0 = 0, std::int32_t d1 = 0) {
    std::int32_t data[2] = {d0, d1};
    sim->handleGameEvent(code, data);
  }
  // A failed ASSERT returns from this helper only, so the calling test would still go on.
  void startFlight() {
    ASSERT_EQ(post(SIM_START), 0);
    sim->step();
  }
  // Moves the clock only; events that fall due wait for the next sim->step(). 3.0 becomes
  // 3,000,000 microseconds. The cast is to an unsigned type, so seconds must not be negative.
  void advance(double seconds) { clock.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6)); }
  CameraManager& mainCamera() { return cameraSetPtr->main(); }
  RecordingCameraWatcher mainCameraCalls;

  // Starts at 5 s. It is declared before scopedClock, which refers to it, so it is built earlier
  // and destroyed later.
  kov::platform::ManualTimeSource clock{5'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  FakeEntities entities;
  FakeShell shell;
  std::unique_ptr<ManageUnit> manage;
  SimUnit* sim = nullptr;
  CEntity* player = nullptr;
  std::unique_ptr<RecordingCockpit> playerCockpit;
};

// The same code can meet a different fate in each state: GEV_FIREWPN is queued while running but
// refused when stopped or paused, and SIM_FREEZE is handled only while running.
TEST_F(GameEventTest, GatingByState) {
  struct Case {
    int state;
    int code;
    int expected;  // -1 refused, 0 handled at once, 1 queued (an id)
  };
  const Case cases[] = {
      {SimUnit::kStopped, GEV_LOADMISSION, 0}, {SimUnit::kStopped, SIM_START, 0},  {SimUnit::kStopped, SIM_RESUME, 0},
      {SimUnit::kStopped, SIM_STOP, -1},       {SimUnit::kStopped, SIM_FREEZE, -1}, {SimUnit::kStopped, 131, -1},
      {SimUnit::kStopped, GEV_FIREWPN, -1},    {SimUnit::kRunning, SIM_START, -1},  {SimUnit::kRunning, GEV_LOADMISSION, -1},
      {SimUnit::kRunning, GEV_FIREWPN, 1},     {SimUnit::kRunning, SIM_FREEZE, 0},  {SimUnit::kRunning, SIM_RESUME, 0},
      {SimUnit::kRunning, SIM_STOP, 0},        {SimUnit::kRunning, 131, 0},         {SimUnit::kRunning, GEV_NULL, 1},
      {SimUnit::kPaused, SIM_STOP, 0},         {SimUnit::kPaused, SIM_RESUME, 0},   {SimUnit::kPaused, 131, 0},
      {SimUnit::kPaused, SIM_FREEZE, -1},      {SimUnit::kPaused, SIM_START, -1},   {SimUnit::kPaused, GEV_LOADMISSION, -1},
      {SimUnit::kPaused, GEV_FIREWPN, -1},
  };
  for (const auto& c : cases) {
    // Each case starts from a stop, because a handled SIM_START or SIM_FREEZE has itself changed
    // the state. Paused is reached by running first and then freezing.
    sim->stop();
    if (c.state != SimUnit::kStopped) sim->run();
    if (c.state == SimUnit::kPaused) sim->freeze();
    int result = post(c.code);
    // A queued event returns its own id, which differs from post to post, so any positive result
    // counts as 1.
    int kind = result > 0 ? 1 : result;
    EXPECT_EQ(kind, c.expected) << "state " << c.state << " code " << c.code;
  }
}

TEST_F(GameEventTest, QueuedCodesRunInTheNextStep) {
  startFlight();
  // Counted after the start, since SIM_START is itself a cockpit command and would otherwise be
  // taken for the shot.
  std::size_t before = playerCockpit->commands().size();
  EXPECT_GT(post(GEV_FIREWPN, 1), 0);
  EXPECT_EQ(playerCockpit->commands().size(), before);
  sim->step();
  ASSERT_EQ(playerCockpit->commands().size(), before + 1);
  EXPECT_EQ(playerCockpit->commands().back().code, GEV_FIREWPN);
  EXPECT_EQ(playerCockpit->commands().back().data0, 1);
  EXPECT_EQ(playerCockpit->commands().back().flag, 0);
}

// SIM_START is handled inside post, so the sound, managers, timers and cameras are checked before
// any step runs.
TEST_F(GameEventTest, StartSequence) {
  ASSERT_EQ(post(SIM_START, 0, 1), 0);  // data1: the flight starts paused
  EXPECT_EQ(sim->state(), SimUnit::kPaused);
  EXPECT_TRUE(simSoundManagerPtr->paused());
  EXPECT_TRUE(simSoundManagerPtr->inFlight());
  EXPECT_EQ(scnMngrPtr->resets(), 1);
  EXPECT_EQ(animationManagerPtr->setups(), 1);
  EXPECT_EQ(playerCockpit->commands().back().code, SIM_START);
  EXPECT_TRUE(smokeTrailListPtr->enabled());
  EXPECT_TRUE(collisionManagerPtr->running());
  EXPECT_NE(towersManagerPtr->timerId(), 0u);
  EXPECT_NE(flightControllerPtr->timerId(), 0u);
  // The cockpit view without an entity is the default pose.
  EXPECT_EQ(cameraSetPtr->second().currentState()._mode, VIEW_DEFAULT);
  EXPECT_EQ(cameraSetPtr->second().getEntity(), nullptr);
  EXPECT_EQ(mainCamera().currentState()._mode, VIEW_COCKPIT);
  EXPECT_EQ(mainCamera().getEntity(), player);
  // The whole list is compared, so the order counts: the progress bar goes before the force
  // effects are created.
  EXPECT_EQ(shell.calls, (Strings{"deleteProgressBar", "createEffects"}));
  // 201326593 is the player's key 0x0C000001 in decimal.
  EXPECT_EQ(entities.calls, (Strings{"collision 201326593"}));
  // The towers' timer runs once the flight goes on: 1 s after the start, then every 4 s
  // while no base lies near the player.
  post(SIM_RESUME);
  sim->step();
  // 3 s passes the first tick at 1 s but not the second at 5 s, so exactly one tick is expected.
  advance(3.0);
  sim->step();
  EXPECT_EQ(towersManagerPtr->ticks(), 1);
  EXPECT_FLOAT_EQ(towersManagerPtr->timerPeriod(), 4.0f);
}

TEST_F(GameEventTest, StopSequenceDeletesEventsAndEndsTheMission) {
  startFlight();
  std::vector<std::string> log;
  // Time 100.0 is far enough off that the event is still pending at the stop. The log must then
  // hold its deletion and nothing else.
  sim->schedule(std::make_unique<kernel_test::ProbeEvent>(&log, "pending"), 100.0, 0.0);
  // Drops the calls made by the start, so that the last check sees only those of the stop.
  shell.calls.clear();
  ASSERT_EQ(post(SIM_STOP), 0);
  EXPECT_EQ(sim->state(), SimUnit::kStopped);
  EXPECT_EQ(log, (Strings{"~pending"}));
  EXPECT_EQ(sim->pendingCount(), 0u);
  EXPECT_FALSE(simSoundManagerPtr->inFlight());
  EXPECT_EQ(playerCockpit->commands().back().code, SIM_STOP);
  EXPECT_EQ(scnMngrPtr->endedMissions(), 1);
  EXPECT_EQ(animationManagerPtr->clears(), 1);
  EXPECT_EQ(shapeRegistryPtr->clears(), 1);
  EXPECT_FALSE(smokeTrailListPtr->enabled());
  EXPECT_FALSE(collisionManagerPtr->running());
  EXPECT_EQ(shell.calls, (Strings{"stopEffects"}));
}

// Looks at the order inside the stop, which the end state cannot show: the pending event's
// destructor records the world at the moment of its deletion, when the sound, mission and smoke
// must still be up.
TEST_F(GameEventTest, StopDeletesTheEventsBeforeTheFlightIsTornDown) {
  startFlight();
  // What the world looked like when the pending event was deleted.
  struct Seen {
    // The starting values are the opposite of what is expected, so a destructor that never ran
    // cannot pass the test.
    bool deleted = false;
    bool soundInFlight = false;
    int endedMissions = -1;
    bool smokeEnabled = false;
  } seen;
  struct WatchEvent final : SimEvent {
    Seen* seen;
    explicit WatchEvent(Seen* s) : seen(s) {}
    // Runs inside post(SIM_STOP). It reads the global managers, so deleting events after the
    // flight is torn down would show here as changed values.
    ~WatchEvent() override {
      seen->deleted = true;
      seen->soundInFlight = simSoundManagerPtr->inFlight();
      seen->endedMissions = scnMngrPtr->endedMissions();
      seen->smokeEnabled = smokeTrailListPtr->enabled();
    }
    void execute() override {}
    std::unique_ptr<SimEvent> clone() const override { return nullptr; }
    std::string describe() const override { return "WatchEvent"; }
  };
  sim->schedule(std::make_unique<WatchEvent>(&seen), 100.0, 0.0);
  ASSERT_EQ(post(SIM_STOP), 0);
  ASSERT_TRUE(seen.deleted);
  EXPECT_TRUE(seen.soundInFlight);
  EXPECT_EQ(seen.endedMissions, 0);
  EXPECT_TRUE(seen.smokeEnabled);
}

TEST_F(GameEventTest, FreezeResumeAndPauseToggle) {
  startFlight();
  ASSERT_EQ(post(SIM_FREEZE, 1), 0);  // data0 1: sounds keep playing
  EXPECT_EQ(sim->state(), SimUnit::kPaused);
  EXPECT_FALSE(simSoundManagerPtr->paused());
  post(SIM_RESUME);
  EXPECT_EQ(sim->state(), SimUnit::kRunning);
  // Unlike the freeze above with data0 1, the toggle also pauses the sounds, and the second toggle
  // resumes both.
  post(131);
  EXPECT_EQ(sim->state(), SimUnit::kPaused);
  EXPECT_TRUE(simSoundManagerPtr->paused());
  post(131);
  EXPECT_EQ(sim->state(), SimUnit::kRunning);
  EXPECT_FALSE(simSoundManagerPtr->paused());
  // In a network game the pause toggle does nothing.
  multiplayerSessionPtr->setNetworked(true);
  multiplayerSessionPtr->setHost(true);
  post(131);
  EXPECT_EQ(sim->state(), SimUnit::kRunning);
  multiplayerSessionPtr->leaveSession();
}

TEST_F(GameEventTest, RoutingTable) {
  startFlight();
  struct Case {
    int code;
    std::int32_t d0;
    std::int32_t d1;
    const char* mainCameraCall;  // null: no camera call expected
    int cockpitFlag;             // -1: the cockpit gets nothing
  };
  // For the camera keys d0 is 1 on press and 0 on release, and the two give different moves:
  // GEV_CAMERA_RIGHT asks for move 0 when pressed and move 7 when released. GEV_EJECT shows d0
  // arriving as the cockpit's flag.
  const Case cases[] = {
      {GEV_THROTTLE, 5, 0, nullptr, 0},         {GEV_EJECT, 1, 0, nullptr, 1},
      {138, 0, 0, nullptr, 0},                  {GEV_CAMERA_RIGHT, 1, 0, "moveCamera 0", -1},
      {GEV_CAMERA_RIGHT, 0, 0, "moveCamera 7", -1}, {GEV_CAMERA_LEFT, 1, 0, "moveCamera 1", -1},
      {GEV_INC_CAM_HEIGHT, 0, 0, "moveCamera 9", -1}, {GEV_DEC_CAM_HEIGHT, 1, 0, "moveCamera 6", -1},
      {GEV_ZOOMIN, 1, 0, "moveCamera 2", -1},   {GEV_ZOOMOUT, 0, 0, "moveCamera 12", -1},
      {GEV_CHNGPREF, 0, 0, nullptr, -1},        {25, 0, 0, nullptr, -1},
  };
  // Leave the cockpit view so that look keys move the camera.
  mainCamera().setViewMode(nullptr, 6, player);
  // Both counts are taken anew for each case, so a code is judged by what it adds. One that
  // reaches the right receiver but also the other one fails too.
  for (const auto& c : cases) {
    std::size_t cockpitBefore = playerCockpit->commands().size();
    std::size_t cameraBefore = mainCameraCalls.calls().size();
    handle(c.code, c.d0, c.d1);
    if (c.cockpitFlag >= 0) {
      ASSERT_EQ(playerCockpit->commands().size(), cockpitBefore + 1) << c.code;
      EXPECT_EQ(playerCockpit->commands().back().flag, c.cockpitFlag) << c.code;
    } else {
      EXPECT_EQ(playerCockpit->commands().size(), cockpitBefore) << c.code;
    }
    if (c.mainCameraCall) {
      ASSERT_EQ(mainCameraCalls.calls().size(), cameraBefore + 1) << c.code;
      EXPECT_EQ(mainCameraCalls.calls().back(), c.mainCameraCall) << c.code;
    } else {
      EXPECT_EQ(mainCameraCalls.calls().size(), cameraBefore) << c.code;
    }
  }
  // The -8 in the second value ends in the same move as the release of GEV_INC_CAM_HEIGHT in the
  // table.
  handle(22, 0, -8);  // look direction key outside the cockpit: a camera move
  EXPECT_EQ(mainCameraCalls.calls().back(), "moveCamera 9");
  handle(GEV_TOWER_CALL);
  EXPECT_EQ(towersManagerPtr->playerCalls(), 1);
  shell.calls.clear();
  handle(129);
  EXPECT_EQ(shell.calls, (Strings{"1330 129 0"}));
}

// Sweeps the whole code range instead of samples, so a code newly sent to the cockpit, or no
// longer sent there, fails until the set below is changed with it.
TEST_F(GameEventTest, EveryCodeReachesTheCockpitOnlyWhereItShould) {
  startFlight();
  // The cockpit command codes, and the codes that also go to the cockpit beside their own
  // effect (eject, cockpit view, weapon notices, wingman command).
  std::set<int> cockpitCodes = {19, 60, 62, 87, 105, 106, 111, 123, 124, 138, 18, 31, 77, 78, 108};
  for (int c = 1; c <= 17; ++c) cockpitCodes.insert(c);
  for (int c = 32; c <= 57; ++c) cockpitCodes.insert(c);
  for (int c = 64; c <= 76; ++c) cockpitCodes.insert(c);
  for (int c = 90; c <= 103; ++c) cockpitCodes.insert(c);
  // The state and sequence codes change the simulation itself; they have tests of their own.
  const std::set<int> skipped = {GEV_LOADMISSION, SIM_START, SIM_STOP, SIM_FREEZE, SIM_RESUME, 126, 131};
  // The range runs one past each end; -1 and the code after the last are in neither set, so they
  // must leave the cockpit alone.
  for (int code = -1; code <= kLastGameEventCode + 1; ++code) {
    if (skipped.count(code)) continue;
    std::size_t before = playerCockpit->commands().size();
    handle(code);
    std::size_t expected = cockpitCodes.count(code) ? 1 : 0;
    // An ASSERT, because the next check calls back() and needs the command to be there.
    ASSERT_EQ(playerCockpit->commands().size(), before + expected) << "code " << code;
    if (expected) {
      EXPECT_EQ(playerCockpit->commands().back().code, code);
    }
  }
}

TEST_F(GameEventTest, ViewModeRequests) {
  startFlight();
  // Requests are routed at once, so each check below sees the state left by the request just
  // before it.
  auto request = [&](int r) { handle(GEV_SET_VIEW_MODE, r); };
  // Asking for mode 1 while already in it flips between 1 and 5, and altCockpitViewToggle
  // remembers which side is showing.
  request(1);  // current mode 1: the alternative cockpit view
  EXPECT_EQ(mainCamera().currentState()._mode, 5);
  EXPECT_EQ(gameEventRoutingState().altCockpitViewToggle, 1);
  request(1);
  EXPECT_EQ(mainCamera().currentState()._mode, 1);
  EXPECT_EQ(gameEventRoutingState().altCockpitViewToggle, 0);
  request(6);
  EXPECT_EQ(mainCamera().currentState()._mode, 6);
  EXPECT_EQ(gameEventRoutingState().lastViewModeRequest, 6);
  // While the hat holds the third camera, other requests are dropped and not even remembered: the
  // last request stays 30 after the 6 below.
  request(30);  // a hat direction: third camera, index 2
  EXPECT_EQ(cameraSetPtr->_current, 2);
  request(6);   // ignored while the hat looks
  EXPECT_EQ(gameEventRoutingState().lastViewModeRequest, 30);
  handle(22, 100, 0);  // an angle that is no direction: back to the main camera
  EXPECT_EQ(cameraSetPtr->_current, 0);
  // Target views need a designated target.
  CEntity* target = entities.add(0x14000002);
  // Without a target the request must not end in setTargetView; the same request succeeds once the
  // cockpit has a sensor target.
  request(25);
  EXPECT_NE(mainCameraCalls.calls().back(), "setTargetView");
  playerCockpit->setSensorTarget(target);  // the cockpit's last target
  request(25);
  EXPECT_EQ(mainCameraCalls.calls().back(), "setTargetView");
  request(22);
  EXPECT_EQ(playerCockpit->_viewTarget, target);
  EXPECT_EQ(mainCamera().currentState()._mode, 22);
  EXPECT_EQ(gameEventRoutingState().lastViewModeRequest, 25);  // 22 is not remembered
  // A player that does not control its aircraft changes no view.
  entities.of(player).controlMode = 1;
  std::size_t calls = mainCameraCalls.calls().size();
  request(6);
  EXPECT_EQ(mainCameraCalls.calls().size(), calls);
}

// Takes the full way of a key press, through post, the queue and a step, where ViewModeRequests
// calls the routing directly.
TEST_F(GameEventTest, CameraEventsPostedByTheKeysReachTheCameras) {
  startFlight();
  // A positive result is required, as an event that was refused or handled at once would not test
  // the queue.
  auto runPosted = [&](int code, std::int32_t d0) {
    ASSERT_GT(post(code, d0), 0) << code;  // queued, run by the next step
    sim->step();
  };
  runPosted(GEV_SET_VIEW_MODE, VIEW_ORBIT);
  EXPECT_EQ(mainCamera().currentState()._mode, VIEW_ORBIT);
  EXPECT_EQ(mainCamera().getTrackedEntity(), player);
  // The chase keys start and stop the chase camera's turn.
  runPosted(GEV_SET_VIEW_MODE, VIEW_CHASE);
  runPosted(GEV_CAMERA_RIGHT, 1);
  EXPECT_GT(mainCamera().currentState()._azimuth.rate(), 0.0f);
  runPosted(GEV_CAMERA_RIGHT, 0);
  EXPECT_EQ(mainCamera().currentState()._azimuth.rate(), 0.0f);
  // In the cockpit the hat looks through the third camera.
  runPosted(GEV_SET_VIEW_MODE, VREQ_COCKPIT);
  ASSERT_EQ(mainCamera().currentState()._mode, VIEW_COCKPIT);
  // The hat's value is in degrees and the camera's angle in radians, so 90 must come back as pi/2,
  // about 1.5708. The main camera stays as it is; index 2 is the third one.
  runPosted(GEV_LOOK_DIRECTION, 90);
  EXPECT_EQ(cameraSetPtr->_current, 2);
  const SimTime now = currentSimTime();
  float heading = 0.0f;
  cameraSetPtr->third().getViewAngles(&now, &heading, nullptr);
  EXPECT_NEAR(heading, kPiF / 2.0f, 1e-5f);
}

// Follows one weapon through three outcomes. With its target 500 away the camera goes to the
// target; with the target 5000 away it takes the 600 follow view and later returns to the cockpit;
// with no camera on the weapon nothing happens.
TEST_F(GameEventTest, WeaponCameraHandOver) {
  startFlight();
  CEntity* weapon = entities.add(0x58000401);
  CEntity* target = entities.add(0x14000003);
  entities.of(weapon).target = target;
  entities.of(weapon).motion->setInitialPose(0.0, {0, 0, 0}, {});
  entities.of(target).motion->setInitialPose(0.0, {0, 500, 0}, {});
  // The hand-over applies only to a weapon the camera follows, so the fly-by view has to be set
  // before each notice.
  mainCamera().setFlyByView(nullptr, weapon, 19);
  handle(GEV_WEAPON_DETONATED, static_cast<std::int32_t>(0x58000401));
  EXPECT_EQ(mainCameraCalls.calls().back(), "setFollowView 300");  // near its target: the target
  EXPECT_EQ(gameEventRoutingState().weaponCameraEntity, 0x58000401u);
  // A second notice for the same weapon ends the hand-over, and the remembered id goes back to 0.
  handle(GEV_WEAPON_DETONATED, static_cast<std::int32_t>(0x58000401));
  EXPECT_EQ(gameEventRoutingState().weaponCameraEntity, 0u);

  entities.of(target).motion->setInitialPose(0.0, {0, 5000, 0}, {});
  mainCamera().setFlyByView(nullptr, weapon, 19);
  // Taken just before the notice, so the one extra event is the delayed return to the cockpit.
  std::size_t pending = sim->pendingCount();
  handle(GEV_WEAPON_ANNOUNCED, static_cast<std::int32_t>(0x58000401));
  EXPECT_EQ(mainCameraCalls.calls().back(), "setFollowView 600");
  EXPECT_EQ(sim->pendingCount(), pending + 1);  // the camera returns to the cockpit later
  // 6 s is enough for that return to fall due; the step then runs it and the mode is 1 again.
  advance(6.0);
  sim->step();
  EXPECT_EQ(mainCamera().currentState()._mode, 1);
  // A weapon the camera does not follow is left alone.
  gameEventRoutingState().weaponCameraEntity = 0;
  std::size_t calls = mainCameraCalls.calls().size();
  handle(GEV_WEAPON_ANNOUNCED, static_cast<std::int32_t>(0x58000401));
  EXPECT_EQ(mainCameraCalls.calls().size(), calls);
}

TEST_F(GameEventTest, TheSecondViewsFieldOfViewFollowsTheWeaponCamerasZoom) {
  startFlight();
  CEntity* weapon = entities.add(0x58000402);
  entities.of(weapon).motion->setInitialPose(0.0, {0, 0, 1000}, {});
  const SimTime now = currentSimTime();
  // The zoom is passed to the window for the second camera, so that camera must be in the weapon
  // view before the key event.
  cameraSetPtr->second().setWeaponView(&now, weapon, nullptr);
  ASSERT_EQ(cameraSetPtr->second().currentState()._mode, VIEW_WEAPON);
  shell.calls.clear();
  handle(GEV_ZOOMIN, 0);  // the key's release zooms the weapon camera in
  EXPECT_EQ(shell.calls, Strings{"zoom 1 2.000000"});
  // The cockpit's overlay zoom asks the same of the window through its aircraft link.
  shell.calls.clear();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  ASSERT_NE(link, nullptr);
  // The link starts from the zoom the key left behind: 2 becomes 4, so the two ways share one
  // camera state.
  link->moveCamera(1, CAM_ZOOM_IN, now);
  link->followSecondViewZoom();
  EXPECT_EQ(shell.calls, Strings{"zoom 1 4.000000"});
}

// First the player's own loss, which tells the windows only when the life status is 4, then a
// network game, where another aircraft is revived after a wait if its losses allow it.
TEST_F(GameEventTest, PlayerOutAndNetworkRevival) {
  startFlight();
  handle(GEV_PLAYER_OUT, static_cast<std::int32_t>(0x0C000001));
  EXPECT_TRUE(shell.calls.empty() || shell.calls.back() != "1330 127 0");
  entities.of(player).status = 4;
  handle(GEV_PLAYER_OUT, static_cast<std::int32_t>(0x0C000001));
  EXPECT_EQ(shell.calls.back(), "1330 127 0");

  multiplayerSessionPtr->setNetworked(true);
  multiplayerSessionPtr->setHost(true);
  setMissionGameKind(666);
  CEntity* other = entities.add(0x0C000002);
  entities.of(other).destroyed = 2;
  // Only the limit changes between the two notices. Two losses are over a limit of 1 and under a
  // limit of 4, so just the second notice leads to a revival.
  shell.limit = 1;  // destroyed twice, limit 1: no revival
  handle(GEV_PLAYER_OUT, static_cast<std::int32_t>(0x0C000002));
  shell.limit = 4;
  handle(GEV_PLAYER_OUT, static_cast<std::int32_t>(0x0C000002));
  handle(GEV_PLAYER_OUT, static_cast<std::int32_t>(0x0FFFFFFF));  // no such entity
  // With the shell's delay of 3 the revival is not due after 29 s but is after 30 s. 201326594 is
  // the key 0x0C000002 in decimal.
  advance(29.0);
  sim->step();
  EXPECT_TRUE(entities.calls.empty() || entities.calls.back() != "revive 201326594");
  advance(1.0);
  sim->step();
  EXPECT_EQ(entities.calls.back(), "revive 201326594");
  setMissionGameKind(0);
  multiplayerSessionPtr->leaveSession();
}

TEST_F(GameEventTest, EndOfMissionNoticeStopsAndTellsTheWindows) {
  startFlight();
  handle(GEV_MISSION_END_NOTICE, 3);
  EXPECT_EQ(sim->state(), SimUnit::kStopped);
  // The notice is the last call, after those the stop itself makes, and it carries the event's
  // value 3 on.
  EXPECT_EQ(shell.calls.back(), "1330 125 3");
}

TEST_F(GameEventTest, CheatsAndMissionLoad) {
  ModelMotion* flight = entities.of(player).motion->setMotionType(MT_AIRCRAFT);
  // setMotionType only prepares the motion; it becomes the current one, which the cheats act on,
  // with this commit.
  entities.of(player).motion->commitPendingMotion();
  ASSERT_EQ(entities.of(player).motion->currentMotion(), flight);
  // The mission is loaded before the flight starts, because GEV_LOADMISSION is refused once the
  // simulation runs.
  ASSERT_EQ(post(GEV_LOADMISSION, 42), 0);
  EXPECT_EQ(scnMngrPtr->loadedMission(), 42);
  ASSERT_NE(simulationClock(), nullptr);
  startFlight();
  handle(GEV_CHEAT, 20);
  EXPECT_EQ(static_cast<AircraftMotion*>(flight)->debugFlag(), 1);
  handle(GEV_CHEAT, 21);
  EXPECT_EQ(static_cast<AircraftMotion*>(flight)->debugFlag(), 0);
  // The table is a singleton that may have been loaded before, so the check is for one more load
  // and not for a fixed count.
  int loads = WeaponMotionTable::instance().loadCount();
  handle(GEV_CHEAT, 26);
  EXPECT_EQ(WeaponMotionTable::instance().loadCount(), loads + 1);
  handle(GEV_CHEAT, 12);
  // A size of 1 after four cheats also shows that 20, 21 and 26 were not passed on to the cockpit.
  EXPECT_EQ(playerCockpit->cheats().size(), 1u);
  MBrain brain(player);
  entities.brainOfPlayer = &brain;
  handle(GEV_CMD_WINGMAN, 4);
  EXPECT_EQ(brain.wingmanCommands(), (std::vector<int>{4}));
}

// The cockpit and aircraft pointers are cleared before the start, so the start sequence runs
// without them too; playerEntityPtr stays set. There is nothing to compare: the test passes if no
// code crashes, including -5 and 500 outside the range.
TEST_F(GameEventTest, WithoutAPlayerTheRoutingDropsQuietly) {
  playerCockpitPtr = nullptr;
  playerAircraftPtr = nullptr;
  startFlight();
  for (int code = 1; code <= kLastGameEventCode; ++code) {
    // These codes would start, stop or reload the simulation in the middle of the sweep.
    if (code == SIM_START || code == SIM_STOP || code == 126 || code == GEV_LOADMISSION) continue;
    handle(code, 1, 1);
  }
  handle(-5);
  handle(500);
  SUCCEED();
}

// Needs no fixture, as the name lookup works without a simulation. A code missing from the table,
// such as 2, must have no name at all.
TEST(GameEventNameTest, NamedCodesAndTheUnnamedOnes) {
  struct Named {
    int code;
    const char* name;
  };
  const Named named[] = {
      {0, "GEV_NULL"}, {1, "GEV_JOYSTICK"}, {5, "GEV_INC_THROTTLE"}, {6, "GEV_DEC_THROTTLE"},
      {7, "GEV_STOP_INC_THROTTLE"}, {8, "GEV_STOP_DEC_THROTTLE"}, {9, "GEV_THROTTLE"}, {10, "GEV_RUDDER"},
      {11, "GEV_STOP_RUDDER"}, {12, "GEV_FLAPS"}, {13, "GEV_LANDING_HOOK"}, {14, "GEV_LANDING_GEAR"},
      {15, "GEV_TAKE_OFF_TRIM"}, {16, "GEV_TGL_AUTOPILOT"}, {17, "GEV_TGL_BRAKES"}, {18, "GEV_EJECT"},
      {20, "GEV_ZOOMIN"}, {21, "GEV_ZOOMOUT"}, {23, "GEV_CAMERA_RIGHT"}, {24, "GEV_CAMERA_LEFT"},
      {26, "GEV_INC_CAM_HEIGHT"}, {27, "GEV_DEC_CAM_HEIGHT"}, {28, "GEV_SET_VIEW_MODE"},
      {33, "GEV_NEXT_RDR_RANGE"}, {34, "GEV_PREV_RDR_RANGE"}, {35, "GEV_SET_RADAR_MODE"},
      {38, "GEV_NEXT_RADAR_TGT"}, {39, "GEV_PREV_RADAR_TGT"}, {40, "GEV_CFOV_LOCK_RDR"},
      {41, "GEV_REFRESH_RADAR"}, {57, "GEV_SELECTWPN"}, {58, "GEV_NEXT_WEAPON"}, {59, "GEV_PREV_WEAPON"},
      {64, "GEV_FIREWPN"}, {65, "GEV_STOPFIREWPN"}, {68, "GEV_MANCHAFF"}, {69, "GEV_MANFLARE"},
      {70, "GEV_TGLECM"}, {71, "GEV_TGLCAGE"}, {72, "GEV_PANIC"}, {73, "GEV_FIRE_EXTINGUISHER"},
      {79, "GEV_TGL_TD_FILTER"}, {80, "GEV_TGL_TD_FORMTN_FILTER"}, {81, "GEV_CHANGE_TD_ZOOM"},
      {82, "GEV_CHANGE_TD_CENTER"}, {83, "GEV_SET_CTRL_AIRCRAFT"}, {84, "GEV_SET_VISIT_AIRCRAFT"},
      {87, "GEV_UPDATE_WAYPOINT_DATA"}, {90, "GEV_SET_MFD_SCREEN"}, {92, "GEV_TGLRTMFD"}, {93, "GEV_TGLLTMFD"},
      {95, "GEV_BKTGLRTMFD"}, {96, "GEV_BKTGLLTMFD"}, {98, "GEV_SET_SYSTEM_MODE"}, {99, "GEV_NEXT_SYSTEM_MODE"},
      {100, "GEV_PREV_SYSTEM_MODE"}, {101, "GEV_NEXTSTP"}, {102, "GEV_PREVSTP"}, {108, "GEV_CMD_WINGMAN"},
      {109, "GEV_LOADMISSION"}, {110, "GEV_CHEAT"}, {111, "GEV_REFUEL"}, {112, "GEV_CHNGPREF"},
      {113, "GEV_REQGAMEEND"}, {114, "GEV_MISSIONEND"}, {115, "SIM_START"}, {116, "SIM_STOP"},
      {117, "SIM_FREEZE"}, {118, "SIM_RESUME"}, {119, "GEV_COMPRESSTIME"}, {120, "GEV_RESTORETIME"},
      {121, "GEV_SET_GAME_STATE"},
  };
  std::map<int, std::string> expected;
  for (const auto& n : named) expected[n.code] = n.name;
  // Both ends are overrun by one, so the lookup must answer null for -1 and for the code after the
  // last instead of reading past its names.
  for (int code = -1; code <= kLastGameEventCode + 1; ++code) {
    const char* name = gameEventName(code);
    auto found = expected.find(code);
    if (found == expected.end()) {
      EXPECT_EQ(name, nullptr) << code;
    } else {
      ASSERT_NE(name, nullptr) << code;
      // One side is a std::string, so the text is compared and not the pointers.
      EXPECT_EQ(found->second, name) << code;
    }
  }
  // The enumerators carry the same numbers.
  EXPECT_EQ(GEV_SET_GAME_STATE, 121);
  EXPECT_EQ(SIM_START, 115);
  EXPECT_EQ(GEV_FIREWPN, 64);
}

}  // namespace
