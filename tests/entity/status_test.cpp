/*
 * Exercises the life state, damage and control mode of an entity through its status component. A
 * test builds real entities, drives them with setStatus, revive, applyDamage or handleExplosion,
 * and reads the results from the status itself and from recording doubles for hooks, messages and
 * the scenario. Part of the work is delayed, so several tests advance the simulated clock before
 * they look. The code under test shares global pointers and net flags, which a test sets for its
 * own case; pointers to locals must not outlive them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cockpit/mcockpit.h"
#include "entity/collision_participant.h"
#include "entity/damage_assessment.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/scenario_link.h"
#include "entity/shape.h"
#include "entity/smoke_trail_list.h"
#include "entity/status.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"
#include "motion/stationary_motion.h"
#include "sim_fixture.h"
#include "sound/radio.h"

namespace {

// The overrides do not call the base class, so a test sees only how often the status component
// starts, stops or resets the cockpit.
struct CountingCockpit : MCockpit {
  using MCockpit::MCockpit;
  void start() override { ++starts; }
  void stop() override { ++stops; }
  void reset() override { ++resets; }
  int starts = 0;
  int stops = 0;
  int resets = 0;
};

// The flight models, and a stand-in for the destruction motion, which the motion unit
// builds once it exists: it holds the pose it was started at.
class DestructionStandIn final : public StationaryMotion {
 public:
  DestructionStandIn(int kind, MMotion* owner) : StationaryMotion(kind, owner) {}
  // The reported type is what tells a test that the status has switched the entity to the
  // destruction motion.
  int motionType() const override { return MT_DESTRUCTION; }
};

// Only the destruction code is answered here. Other codes go on to the real flight models, so an
// aircraft in these tests still gets its true motion.
class FlightAndDestruction final : public MotionModelFactory {
 public:
  std::unique_ptr<ModelMotion> createMotionModel(int code, int kind, MMotion* owner) override {
    if (code == MT_DESTRUCTION) return std::make_unique<DestructionStandIn>(kind, owner);
    return _flight.createMotionModel(code, kind, owner);
  }

 private:
  FlightMotionModels _flight;
};

class StatusTest : public SimFixture {
 protected:
  // Radio reports are counted by this controller, reached through a global pointer. The destructor
  // clears the pointer so that it never refers to a finished test's fixture.
  StatusTest() { flightControllerPtr = &controller; }
  ~StatusTest() override { flightControllerPtr = nullptr; }

  FlightAndDestruction _models;
  // Declared after _models, so it is destroyed first and the link never outlasts the factory it
  // points to.
  UpLink<MotionModelFactory>::Scope _modelsLink{&_models};

  // Brings a fresh object into the given life state.
  static void bringTo(UnarmedObject& e, int state) {
    // A new UnarmedObject is already in state 2. The other states are reached through revive(),
    // which gives state 1, because setStatus() alone cannot leave state 2.
    if (state == 2) return;
    e.status()->revive(0, nullptr);
    if (state == 3) e.status()->setStatus(0.5f, 3, nullEntityId());
    if (state == 4 || state == 5) e.status()->setStatus(0.0f, state, nullEntityId());
  }

  FlightController controller;
};

// Each row starts a new entity in one state, makes one setStatus() call and checks the state, the
// stored damage and the number of explosions.
TEST_F(StatusTest, LifeStateMachine) {
  struct Case {
    int from;
    float damage;
    int request;
    int to;
    float damageAfter;
    std::size_t explosions;
  };
  // A request of -1 lets the damage choose: from state 1, 0.79 stays in 1, 0.8 gives 3 and 1.0
  // gives 5 with an explosion. An explicit request wins over the damage, as 0.9 with request 5
  // shows. State 2 stores the damage but refuses these requests, and states 4 and 5 are not left
  // this way.
  const Case cases[] = {
      {2, 0.5f, 3, 2, 0.5f, 0},   {2, 0.0f, 4, 2, 0.0f, 0},   {2, 0.0f, 5, 2, 0.0f, 0},
      {1, 0.5f, 3, 3, 0.5f, 0},   {1, 0.8f, -1, 3, 0.8f, 0},  {1, 0.79f, -1, 1, 0.79f, 0},
      {1, 1.0f, -1, 5, 1.0f, 1},  {1, 0.0f, 4, 4, 0.0f, 1},   {3, 0.0f, 4, 4, 0.0f, 1},
      {3, 0.9f, 5, 5, 0.9f, 1},   {4, 0.0f, 5, 4, 0.0f, 0},   {4, 0.0f, 3, 4, 0.0f, 0},
      {5, 0.2f, 1, 5, 0.0f, 0},   {1, 1.5f, 3, 3, 0.0f, 0},  // damage outside 0..1 is not stored
  };
  for (const Case& c : cases) {
    UnarmedObject e(makeEntityId(6, 1));
    bringTo(e, c.from);
    // Bringing the entity to state 4 or 5 already makes an explosion. Clearing here leaves only
    // those of the call under test.
    hooks.explosions.clear();
    e.status()->setStatus(c.damage, c.request, nullEntityId());
    EXPECT_EQ(e.status()->status(), c.to) << c.from << " x " << c.request;
    EXPECT_FLOAT_EQ(e.status()->damage(), c.damageAfter) << c.from << " x " << c.request;
    EXPECT_EQ(hooks.explosions.size(), c.explosions) << c.from << " x " << c.request;
  }
}

TEST_F(StatusTest, RevivalFromEachState) {
  struct Case {
    int from;
    int force;
    int to;
  };
  // States 2 and 3 revive without force. The destroyed states 4 and 5 stay as they are unless
  // force is 1.
  for (const Case& c : {Case{2, 0, 1}, Case{3, 0, 1}, Case{4, 0, 4}, Case{4, 1, 1}, Case{5, 0, 5}, Case{5, 1, 1}}) {
    UnarmedObject e(makeEntityId(6, 1));
    bringTo(e, c.from);
    e.status()->revive(c.force, nullptr);
    EXPECT_EQ(e.status()->status(), c.to) << c.from << " force " << c.force;
    if (c.to == 1) {
      EXPECT_FLOAT_EQ(e.status()->damage(), 0.0f);
      // Revival also has to switch the shape back on, not just reset the numbers.
      EXPECT_TRUE(e.shape()->active());
    }
  }
}

// One setStatus() call into state 4 must reach the registry, the explosion hook and the smoke
// hook. The revival comes first because only a live entity is in the registry and can be
// destroyed.
TEST_F(StatusTest, DestructionFansOut) {
  UnarmedObject e(makeEntityId(6, 1));
  e.entityName()->setTypeCode(410);
  e.status()->revive(0, nullptr);
  ASSERT_TRUE(registry.contains(&e));
  e.status()->setStatus(0.0f, 4, nullEntityId());
  EXPECT_FALSE(registry.contains(&e));  // destroyed leaves the registry
  ASSERT_EQ(hooks.explosions.size(), 1u);
  EXPECT_EQ(hooks.explosions[0].id, e.id());
  EXPECT_EQ(hooks.explosions[0].typeCode, 410);
  EXPECT_EQ(hooks.smokeRemoved, std::vector<CEntity*>{&e});
}

TEST_F(StatusTest, RadioReportOnlyOnTheWayIntoDestruction) {
  UnarmedObject launcher(makeEntityId(3, 2));
  UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
  UnarmedObject e(makeEntityId(6, 1));
  e.status()->revive(0, nullptr);
  e.status()->setStatus(0.5f, 3, weapon.id());  // the hit names the killer
  e.status()->setStatus(0.0f, 4, weapon.id());
  e.status()->setStatus(0.0f, 4, weapon.id());  // hit again while destroyed: no new report
  e.status()->setStatus(0.0f, 5, weapon.id());
  // The report is a delayed event, so the clock has to run before the count means anything. Four
  // calls with a killer still give one report.
  advance(6.0);
  EXPECT_EQ(controller.reports(), 1);

  CONTROLLEDAIRCRAFT crashed(makeEntityId(28, 1));
  // A crash has no killer and is reported all the same. The controller counts on from the first
  // part, so 1 + 1 = 2.
  crashed.status()->setStatus(0.0f, 5, nullEntityId());
  advance(3.0);
  EXPECT_EQ(controller.reports(), 2);
}

TEST_F(StatusTest, KillCountsForTheEnemyLauncher) {
  CONTROLLEDAIRCRAFT launcher(makeEntityId(28, 2));
  launcher.entityName()->setSide(1);
  // The weapon's id carries the launcher's id, and that is how the kill finds its way to the
  // launcher. The victim keeps the weapon's id, not the launcher's, as its killer.
  UnarmedObject weapon(EntityId(launcher.id(), 24, 1));
  CONTROLLEDAIRCRAFT victim(makeEntityId(28, 3));
  victim.entityName()->setSide(2);
  victim.status()->setStatus(0.0f, 5, weapon.id());
  EXPECT_EQ(victim.status()->deaths(), 1);
  EXPECT_EQ(launcher.status()->kills(), 1);
  EXPECT_EQ(victim.status()->killerId(), weapon.id());
}

TEST_F(StatusTest, DamageSmokeLastsTwentySecondsUnlessHeavy) {
  struct Case {
    float damage;
    bool removed;
  };
  // Damage 0.3 starts smoke that ends by itself, 0.6 starts smoke that stays, and 0.2 is below the
  // 0.25 limit and starts none, so there is nothing to remove.
  for (const Case& c : {Case{0.3f, true}, Case{0.6f, false}, Case{0.2f, false}}) {
    hooks.smokeAdded.clear();
    hooks.smokeRemoved.clear();
    CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
    aircraft.status()->setStatus(c.damage, 1, nullEntityId());
    EXPECT_EQ(hooks.smokeAdded.size(), c.damage >= 0.25f ? 1u : 0u) << c.damage;
    // 19 s and then 19 + 2 = 21 s look just before and just after the end at 20 s.
    advance(19.0);
    EXPECT_TRUE(hooks.smokeRemoved.empty());
    advance(2.0);
    EXPECT_EQ(!hooks.smokeRemoved.empty(), c.removed) << c.damage;
  }
}

TEST_F(StatusTest, WithoutInstalledHooksSmokeTrailsReachTheWorldList) {
  // With no hooks installed, the entity falls back to the global smoke list and explosion manager.
  // There is a list here but no manager, and the kill must cope with that.
  UpLink<EntityWorldHooks>::install(nullptr);
  SmokeTrailList trails;
  trails.enable();
  smokeTrailListPtr = &trails;
  {
    // The inner block destroys the aircraft while the list still exists and the global pointer is
    // still set.
    CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
    aircraft.status()->setStatus(0.3f, 1, nullEntityId());
    EXPECT_EQ(trails.count(), 1);
    aircraft.status()->setStatus(0.0f, 5, nullEntityId());  // no explosion manager: no explosion
    EXPECT_EQ(trails.count(), 0);
  }
  smokeTrailListPtr = nullptr;
}

TEST_F(StatusTest, ADestroyedEntityLeavesNoEventBehind) {
  {
    CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
    // The aircraft takes ownership through setCockpit(); the raw pointer is valid only as long as
    // the aircraft is.
    CountingCockpit* cockpit = new CountingCockpit(&aircraft);
    aircraft.setCockpit(std::unique_ptr<MCockpit>(cockpit));
    aircraft.status()->switchControlStatus(PLAYER_CONTROLLED);
    aircraft.status()->setStatus(0.4f, 1, nullEntityId());  // smoke end pending
    UnarmedObject launcher(makeEntityId(3, 2));
    UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
    aircraft.status()->setStatus(0.0f, 5, weapon.id());  // radio report and final status pending
    // The three are the smoke end, the radio report and the final status. The check makes sure
    // there is something to cancel, or the zero below would prove nothing.
    EXPECT_GE(_unit->pendingCount(), 3u);
  }
  EXPECT_EQ(_unit->pendingCount(), 0u);
  // The player globals do not outlive the player's aircraft.
  EXPECT_EQ(playerEntityPtr, nullptr);
  EXPECT_EQ(playerAircraftPtr, nullptr);
  EXPECT_EQ(playerCockpitPtr, nullptr);
  advance(30.0);  // nothing runs on the freed entity
}

TEST_F(StatusTest, HitAndKillReachTheScenarioTheMotionAndTheModelShown) {
  const int burnedModels[2] = {0, 0};  // stand for the models of display slots 2 and 3
  struct Case {
    bool client;                       // a client without authority over the entity
    std::vector<std::int32_t> events;  // scenario events fired by the hit and the kill
  };
  for (const Case& c : {Case{false, {11, 12}}, Case{true, {}}}) {
    ScenarioManager manager;
    scnMngrPtr = &manager;
    // An active net game without the host flag makes this machine a client. The flags are set
    // before the entity is built, since one built on a client gets no authority.
    netGameActive = c.client ? 1 : 0;
    netHostFlag = 0;
    ArmedObject e(makeEntityId(5, 1));
    ScenarioEntityDefinition definition;
    definition.hitEventId = 11;
    definition.destroyEventId = 12;
    e.scenarioLink()->initFromDefinition(definition);
    // The addresses only mark slots 2 and 3 as filled. No model lies behind them, so they must not
    // be dereferenced.
    e.visuals()->setSlot(2, reinterpret_cast<const GraphicObject*>(&burnedModels[0]));
    e.visuals()->setSlot(3, reinterpret_cast<const GraphicObject*>(&burnedModels[1]));
    e.status()->revive(0, nullptr);
    e.status()->switchControlStatus(MISSION_CONTROLLED);

    // The hit alone takes the entity out of mission control, starts the destruction motion and
    // shows slot 2. This happens on a client as well; only the scenario events differ.
    e.status()->setStatus(0.5f, 3, nullEntityId());
    EXPECT_EQ(e.status()->status(), 3);
    EXPECT_EQ(e.status()->controlMode(), UNCONTROLLED);
    EXPECT_EQ(e.motion()->currentMotion()->motionType(), MT_DESTRUCTION);
    EXPECT_EQ(e.visuals()->displayState(), 2);
    EXPECT_TRUE(e.scenarioLink()->dead());  // ended by leaving the mission mode

    e.status()->setStatus(0.0f, 5, nullEntityId());
    EXPECT_EQ(e.status()->status(), 5);
    EXPECT_EQ(e.visuals()->displayState(), 3);
    // The explosion is made with or without authority. The list is cleared for the next round,
    // which expects one again.
    EXPECT_EQ(hooks.explosions.size(), 1u);
    hooks.explosions.clear();
    // A killed scenario still reports the destruction; a client leaves both to the owner.
    EXPECT_EQ(manager.evokedEvents(), c.events) << c.client;
    scnMngrPtr = nullptr;
  }
}

// Leaving a mode must undo what entering it did: the scenario ends, and the cockpit and the
// collision check are switched off.
TEST_F(StatusTest, ControlModeSwitching) {
  ArmedObject armed(makeEntityId(5, 1));
  MStatus& status = *armed.status();
  ASSERT_NE(armed.brain(), nullptr);
  status.switchControlStatus(BRAIN_CONTROLLED);
  EXPECT_EQ(status.controlMode(), BRAIN_CONTROLLED);
  EXPECT_TRUE(armed.brain()->started());
  status.switchControlStatus(9);  // outside the range: the old mode is left, the mode stays
  EXPECT_EQ(status.controlMode(), BRAIN_CONTROLLED);
  status.switchControlStatus(MISSION_CONTROLLED);
  EXPECT_EQ(status.controlMode(), MISSION_CONTROLLED);
  EXPECT_FALSE(armed.scenarioLink()->dead());
  status.switchControlStatus(UNCONTROLLED);
  EXPECT_EQ(status.controlMode(), UNCONTROLLED);
  EXPECT_TRUE(armed.scenarioLink()->dead());  // leaving the mission ends the scenario

  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
  auto* cockpit = new CountingCockpit(&aircraft);
  aircraft.setCockpit(std::unique_ptr<MCockpit>(cockpit));
  aircraft.status()->switchControlStatus(PLAYER_CONTROLLED);
  // Entering player mode publishes the aircraft and its cockpit in the globals, starts the cockpit
  // once and enables the collision check.
  EXPECT_EQ(playerEntityPtr, &aircraft);
  EXPECT_EQ(playerCockpitPtr, cockpit);
  EXPECT_EQ(playerEntityIdCopy(), aircraft.id());
  EXPECT_EQ(cockpit->starts, 1);
  EXPECT_EQ(aircraft.collision()->enabled(), 1);
  aircraft.status()->switchControlStatus(PLAYER_CONTROLLED);  // the same mode: nothing
  EXPECT_EQ(cockpit->starts, 1);
  aircraft.status()->switchControlStatus(BRAIN_CONTROLLED);
  EXPECT_EQ(cockpit->stops, 1);
  EXPECT_EQ(aircraft.collision()->enabled(), 0);
}

// revivePlayer() brings back an aircraft in state 5 without a force argument, unlike a plain
// revive(). It also hands control to the player and resets the cockpit.
TEST_F(StatusTest, PlayerRevivalComesBackFarAwayAndHigh) {
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
  auto* cockpit = new CountingCockpit(&aircraft);
  aircraft.setCockpit(std::unique_ptr<MCockpit>(cockpit));
  aircraft.status()->setStatus(0.0f, 5, nullEntityId());  // the wreck's place becomes the respawn base
  aircraft.status()->revivePlayer();
  EXPECT_EQ(aircraft.status()->status(), 1);
  EXPECT_EQ(aircraft.status()->controlMode(), PLAYER_CONTROLLED);
  EXPECT_EQ(cockpit->resets, 1);
  const Vector3 p = aircraft.status()->respawnPose().linVec;
  // Either sign is accepted, so only the size of the offset in x and y is checked. The height is
  // fixed.
  EXPECT_FLOAT_EQ(std::abs(p.x), 10000.0f);
  EXPECT_FLOAT_EQ(std::abs(p.y), 10000.0f);
  EXPECT_FLOAT_EQ(p.z, 3500.0f);
  EXPECT_EQ(aircraft.motion()->currentMotion()->motionType(), MT_AIRCRAFT);
  EXPECT_FLOAT_EQ(aircraft.motion()->location(now()).linVec.z, 3500.0f);
  // The revival made this local aircraft the player, so the globals are cleared before it goes
  // away.
  playerEntityPtr = nullptr;
  playerAircraftPtr = nullptr;
  playerCockpitPtr = nullptr;
}

TEST_F(StatusTest, BlastsHurtAllButTheirLauncher) {
  UnarmedObject launcher(makeEntityId(3, 2));
  launcher.status()->revive(0, nullptr);
  UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
  UnarmedObject target(makeEntityId(6, 1));
  target.status()->revive(0, nullptr);
  ExplosionRecord blast;
  // With entities and blast left at their default places, the damage added is power / radius: 5 /
  // 10 = 0.5, and later 0.05 / 10 = 0.005.
  blast.power = 5.0f;
  blast.radius = 10.0f;
  blast.time = now();

  // The launcher is recognised through the weapon's id, which names it as parent, so its own blast
  // does nothing to it.
  launcher.status()->handleExplosion(weapon.id(), blast);
  EXPECT_FLOAT_EQ(launcher.status()->damage(), 0.0f);

  target.status()->handleExplosion(weapon.id(), blast);
  EXPECT_FLOAT_EQ(target.status()->damage(), 0.5f);
  EXPECT_EQ(target.status()->killerId(), weapon.id());

  blast.power = 0.05f;  // adds 0.005: below the 0.01 step, nothing changes
  target.status()->handleExplosion(weapon.id(), blast);
  EXPECT_FLOAT_EQ(target.status()->damage(), 0.5f);

  // 50 / 10 = 5 is far above full damage, and the target goes to state 5.
  blast.power = 50.0f;
  target.status()->handleExplosion(weapon.id(), blast);
  EXPECT_EQ(target.status()->status(), 5);
}

TEST_F(StatusTest, ThePlayersInvulnerabilityOptionKeepsBlastsOff) {
  CONTROLLEDAIRCRAFT player(makeEntityId(28, 1));
  // Setting the pointer is enough for the option to apply; the aircraft need not be in player
  // mode.
  playerEntityPtr = &player;
  UnarmedObject launcher(makeEntityId(3, 2));
  UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
  ExplosionRecord blast;
  blast.power = 5.0f;
  blast.radius = 10.0f;
  blast.time = now();
  SimPreferences::instance().setWord(7, 1);
  player.status()->handleExplosion(weapon.id(), blast);
  EXPECT_FLOAT_EQ(player.status()->damage(), 0.0f);
  SimPreferences::instance().setWord(7, 0);
  // The same blast with the option off does the full 0.5, so it was the option that kept the first
  // one away.
  player.status()->handleExplosion(weapon.id(), blast);
  EXPECT_FLOAT_EQ(player.status()->damage(), 0.5f);
  playerEntityPtr = nullptr;
}

TEST_F(StatusTest, TheAuthorityTellsThePeersAndAClientAsksTheOwner) {
  MultiplayerSession session;
  session._networked = 1;
  multiplayerSessionPtr = &session;
  netGameActive = 1;
  netHostFlag = 1;
  UnarmedObject launcher(makeEntityId(3, 2));
  UnarmedObject weapon(EntityId(launcher.id(), 22, 1));
  UnarmedObject hosted(makeEntityId(6, 1));
  hosted.status()->revive(0, nullptr);
  hosted.status()->setStatus(0.5f, 3, weapon.id());
  // The revival sends no kStatus message, so the count of one belongs to the hit.
  ASSERT_EQ(communicator.count(NetMsg::kStatus), 1);
  StatusNetMessage told;
  ASSERT_TRUE(told.unpack(communicator.sent.back().bits));
  EXPECT_EQ(told.status(), 3);
  // Damage travels as a whole number; 0.5 goes out as 25.
  EXPECT_EQ(told.damageField(), 25);
  EXPECT_EQ(told.killerKey(), weapon.id().pack());

  // The same machine now changes from host to client. remote has to be built after the change to
  // be without authority.
  netHostFlag = 0;
  localPlayerNumber = 4;
  UnarmedObject remote(makeEntityId(6, 2));  // built on a client: no authority
  remote.status()->revive(0, nullptr);
  ExplosionRecord blast;
  blast.power = 5.0f;
  blast.radius = 10.0f;
  remote.status()->handleExplosion(weapon.id(), blast);
  EXPECT_FLOAT_EQ(remote.status()->damage(), 0.0f);  // not applied here
  ASSERT_EQ(communicator.count(NetMsg::kHit), 1);
  EXPECT_EQ(communicator.sent.back().destination, 1);  // to the host, which decides for it
  // Still the one message from the host part: a client asks with kHit and does not announce a
  // status itself.
  EXPECT_EQ(communicator.count(NetMsg::kStatus), 1);
  localPlayerNumber = 0;
  multiplayerSessionPtr = nullptr;
}

TEST_F(StatusTest, ThePlayerFeelsHitsOnTheStick) {
  CONTROLLEDAIRCRAFT player(makeEntityId(28, 1));
  playerEntityPtr = &player;
  UnarmedObject launcher(makeEntityId(3, 2));
  UnarmedObject missile(EntityId(launcher.id(), 24, 1));
  missile.entityName()->setTypeCode(580);
  UnarmedObject gun(EntityId(launcher.id(), 23, 2));
  gun.entityName()->setTypeCode(565);
  // The gun hit gives only the weak force. The missile hit gives the normal force and then starts
  // the injured effect, and the killing hit gives the force again before it stops that effect and
  // plays the crash.
  player.status()->applyDamage(gun.id(), 0, 0.1f);
  player.status()->applyDamage(missile.id(), 0, 0.6f);  // heavy: the injured effect starts
  player.status()->applyDamage(missile.id(), 1, 1.0f);  // destroyed: injured stops, crash
  const std::vector<ForceEffect> expected = {ForceEffect::AttackedWeakForce, ForceEffect::AttackedForce,
                                             ForceEffect::Injured,           ForceEffect::AttackedForce,
                                             ForceEffect::StopInjured,       ForceEffect::Crash};
  // The order counts as well as the content: the injured effect has to stop before the crash
  // plays.
  EXPECT_EQ(hooks.effects, expected);
  EXPECT_EQ(player.status()->status(), 5);
  EXPECT_FALSE(playerInjuredEffectRunning());
  playerEntityPtr = nullptr;
}

}  // namespace
