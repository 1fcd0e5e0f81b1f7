/*
 * Exercises a launcher's weapon handler in a scripted world: filling racks, arm-safe rules, combat
 * fire at the brain's target, scenario fire at a point or an object, and replication of its state.
 * The tests follow the same path: place launchers, add racks, fire through one entry point, then
 * read what was launched. Refusals are told apart by what they leave behind, such as the rack's
 * next index, the count of line-of-sight questions or the requests that reached the motion
 * services. The truce between shots is shared by all handlers, so a test that fires twice has to
 * clear it or expect to be held back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "entity/entity_directory.h"
#include "kernel/message_stream.h"
#include "mission/scenario_manager.h"
#include "net/net_game.h"
#include "weapon_fixture.h"

namespace {

// Sets up a record for type 565 with three weapons to a rack. Any other code asked for gets the
// scripted services' default of two, which is why racks of 500 and 590 hold two weapons here.
class WeaponHandlerTest : public WeaponWorld {
 protected:
  WeaponHandlerTest() {
    WeaponMotionParams gun;
    // Speed and range give the lead test its numbers: a target at 500 m is 5 s away at 100 m/s,
    // and half of the 2000 m range puts the combat-fire limit at 1000 m.
    gun._limitVel = 100.0f;
    gun._limitDist = 2000.0f;
    gun._maxNumInAir = 3;
    gun._reactionTime = 0.5f;
    gun._fireReleaseInterval = 1.0f;
    motions.records[565] = gun;
  }
  // Makes a launcher that is in play but has no racks, so a test chooses its own or checks the
  // handler without any. The caller owns it and must keep it alive while another launcher has it
  // as its fire target.
  std::unique_ptr<ArmedObject> launcherAt(uint32_t seq, const Vector3& at) {
    auto e = std::make_unique<ArmedObject>(makeEntityId(ObjectTypes::ArmedVehicle, seq));
    e->motion()->setInitialPose(now(), at, Orientation());
    e->status()->revive(0, nullptr);
    return e;
  }
  // Passes on the handler's verdict, so a refused rack shows up as false. The closing 3 is the
  // model id that the weapons report back.
  static bool add(ArmedObject& e, ObjectType kind, int32_t code, const char* name = "Gun") {
    return e.weaponHandler()->addWeapon(kind, code, name, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f, 3);
  }
};

TEST_F(WeaponHandlerTest, RacksMakeNumberedWeaponsAndTakeThemInTurn) {
  auto tank = launcherAt(7, {});
  MWeaponHandler& h = *tank->weaponHandler();
  EXPECT_EQ(h.launcher(), tank.get());
  ASSERT_TRUE(add(*tank, 23, 565, "A very long weapon name here"));
  ASSERT_TRUE(add(*tank, 22, 500));
  EXPECT_FALSE(add(*tank, 22, 510)) << "two racks at most";
  EXPECT_EQ(h.rackCount(), 2u);
  // Three guns plus two weapons of the second rack; the refused third rack used up no numbers.
  EXPECT_EQ(h.weaponSequence(), 5u);

  WeaponRack& guns = *h.rack(0);
  ASSERT_EQ(guns.count(), 3u) << "the record's rack size";
  for (uint32_t i = 0; i < 3; ++i) {
    const EntityId& id = guns.at(i)->id();
    EXPECT_EQ(id.ObjTyp, 23u);
    EXPECT_EQ(id.SeqNm, i + 1);
    // The parent fields carry the launcher's own type and its sequence number, the 7 given to
    // launcherAt.
    EXPECT_EQ(id.PrntTyp, 5u);
    EXPECT_EQ(id.PrntNum, 7u);
    EXPECT_EQ(guns.at(i)->typeCode(), 565);
    EXPECT_EQ(guns.at(i)->listener(), &h);
    EXPECT_EQ(guns.at(i)->modelId(), 3);
  }
  // The 28 characters given are cut to 19, so the stored name ends in the space before "name".
  EXPECT_STREQ(guns.at(0)->entityName()->name(), "A very long weapon ");
  EXPECT_EQ(h.rack(1)->at(0)->id().SeqNm, 4u) << "numbers go on across racks";
  EXPECT_EQ(h.currentWeaponType(), 565);

  EXPECT_EQ(guns.takeNext(), guns.at(0));
  EXPECT_EQ(guns.takeNext(), guns.at(1));
  EXPECT_EQ(guns.takeNext(), guns.at(2));
  EXPECT_EQ(guns.takeNext(), guns.at(0));
  // Valid indices for three weapons are 0 to 2. Four takes have wrapped the index round to 1, and
  // the refused 3 leaves it there.
  guns.setNextIndex(3);
  EXPECT_EQ(guns.nextIndex(), 1u) << "an index past the rack is ignored";
}

TEST_F(WeaponHandlerTest, RacksThatCannotBeFilledAreRefused) {
  auto tank = launcherAt(1, {});
  MWeaponHandler& h = *tank->weaponHandler();
  WeaponMotionParams empty;
  empty._maxNumInAir = 0;
  motions.records[590] = empty;
  EXPECT_FALSE(add(*tank, 24, 590)) << "a rack of no weapons";
  EXPECT_FALSE(add(*tank, 40, 500)) << "a weapon kind without a creator";
  EXPECT_FALSE(add(*tank, ObjectTypes::Vehicle, 500)) << "a creator that makes no weapon";
  EXPECT_EQ(h.rackCount(), 0u);
  EXPECT_EQ(h.weaponSequence(), 0u);
  EXPECT_EQ(h.currentWeaponType(), 0);
  // With no rack there is nothing to fire or arm: both calls must return quietly, and no
  // combat-fire event may be scheduled.
  h.fireByScenarioAt({});
  h.setSafe(0);
  EXPECT_EQ(h.combatFireEventId(), 0u);

  // Sequence numbers must fit 10 bits: a rack that would pass 1023 is refused.
  WeaponMotionParams big;
  // The first 600 fit, but a second rack would end at 1200. It is refused as a whole, so the
  // sequence stays at 600 rather than stopping part way at the limit.
  big._maxNumInAir = 600;
  motions.records[500] = big;
  EXPECT_TRUE(add(*tank, 22, 500));
  EXPECT_FALSE(add(*tank, 22, 500));
  EXPECT_EQ(h.weaponSequence(), 600u);
}

TEST_F(WeaponHandlerTest, ArmSafeRules) {
  auto tank = launcherAt(1, {});
  MWeaponHandler& h = *tank->weaponHandler();
  struct Case {
    int32_t type;
    double t;
    int state;
  };
  // With the settings 10, 10 and 0, type 3 gives 0 from 0 up to 10 and 1 from 10 up to 20, then
  // repeats; type 4 is its mirror. Types 5 and 6 switch once at 10 and hold. A boundary belongs to
  // the phase it starts, so 9.99 and 10 differ. A negative time under type 3 and the unlisted type
  // 9 both give 0.
  const Case cases[] = {{0, 5, 0},   {1, 5, 0},    {2, 5, 1},   {3, 0, 0},    {3, 9.99, 0}, {3, 10, 1},
                        {3, 19.99, 1}, {3, 20, 0}, {3, -4, 0},  {4, 0, 1},    {4, 10, 0},   {4, 20, 1},
                        {5, 9.9, 0}, {5, 10, 1},   {5, 500, 1}, {6, 9.9, 1},  {6, 10, 0},   {6, 500, 0},
                        {9, 5, 0}};
  for (const Case& c : cases) {
    h.setArmSafeRule(c.type, 10.0f, 10.0f, 0.0f);
    EXPECT_EQ(h.currentState(c.t), c.state) << c.type << " at " << c.t;
  }
}

TEST_F(WeaponHandlerTest, SafeFlagSwitchesCombatFireAndTellsPeers) {
  auto tank = launcherAt(1, {});
  MWeaponHandler& h = *tank->weaponHandler();
  h.setSafe(0);
  EXPECT_EQ(h.safe(), 1) << "no racks, nothing changes";
  ASSERT_TRUE(add(*tank, 22, 500));
  ASSERT_TRUE(add(*tank, 23, 565));

  netGameActive = 1;
  // The arm state is sent only while the receiver is enabled; the same launcher is disabled
  // further down to show the silent case.
  tank->netReceiver()->enable();
  h.setSafe(0);
  EXPECT_EQ(h.safe(), 0);
  EXPECT_NE(h.combatFireEventId(), 0u);
  EXPECT_EQ(h.currentRack(), 0u);
  EXPECT_EQ(communicator.count(WeaponMsg::kArmState), 1);
  h.setSafe(0);
  EXPECT_EQ(communicator.count(WeaponMsg::kArmState), 1) << "the same value sends nothing";

  ArmStateMessage decoded;
  NetBitStream bits = communicator.sent.back().bits;
  // Unpacking reads from the cursor, so it has to stand at the start of the message first.
  bits.resetCursor();
  ASSERT_TRUE(decoded.unpack(bits));
  EXPECT_EQ(decoded.safe(), 0);
  EXPECT_EQ(decoded.entityKey(), tank->id().pack());

  // Kept because going safe resets the handler's own id to 0. The old id lets the scheduler be
  // asked whether the event was really cancelled and not merely forgotten.
  const uint32_t id = h.combatFireEventId();
  tank->netReceiver()->disable(2);
  h.setSafe(1);
  EXPECT_EQ(communicator.count(WeaponMsg::kArmState), 1) << "without authority nothing is sent";
  EXPECT_EQ(h.combatFireEventId(), 0u);
  EXPECT_FALSE(_unit->isScheduled(id));

  h.setArmSafeRule(ArmSafe::kAlwaysSafe, 10, 10, 0);
  h.setSafe(0);
  EXPECT_EQ(h.safe(), 1) << "an always-safe handler never arms";
}

// Keeps the velocity it was started with, from the start pose on.
class DrivingMotion final : public ModelMotion {
 public:
  DrivingMotion() : ModelMotion(MT_STRAIGHT_LINE, EK_GROUND, nullptr) {}
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    _start = t;
    _pose = pose;
    _velocity = velocity;
  }
  SixDegFreedom location(const SimTime& t) override {
    SixDegFreedom at = _pose;
    // Each call works from the start pose, so asking often or out of order builds up no error. The
    // times are subtracted as SimTime before the cast to float, which keeps precision late in a
    // run.
    at.linVec += _velocity.scaled(static_cast<float>(t - _start));
    return at;
  }
  Vector3 linVelocity(const SimTime&) override { return _velocity; }

 private:
  SimTime _start = 0.0;
  SixDegFreedom _pose;
  Vector3 _velocity;
};

TEST_F(WeaponHandlerTest, CombatFireLeadsTheTargetWithinHalfTheGunRange) {
  auto tank = launcherAt(1, {0, 0, 0});
  ASSERT_TRUE(add(*tank, 23, 565));
  MWeaponHandler& h = *tank->weaponHandler();
  struct Case {
    float distance;
    bool fires;
  };
  uint32_t seq = 100;
  for (const Case c : {Case{500.0f, true}, Case{1100.0f, false}}) {
    auto target = launcherAt(seq++, {c.distance, 0, 0});
    // The target drives north at 10 m/s.
    MMotion* drive = target->motion();
    drive->setPendingMotion(std::make_unique<DrivingMotion>());
    // The pose is read from the motion still in force, so the target takes up its velocity without
    // jumping from its place.
    drive->switchToPendingMotionAt(now(), drive->location(now()), {0, 10, 0});
    tank->brain()->setFireTarget(target.get());
    // The shot of the 500 m case starts a truce; left standing, it could hold back the 1100 m case
    // and hide whether the range did.
    fireTruce() = FireTruce{};
    motions.fireChecks.clear();
    h.combatFire();
    // The motion services are asked only after the handler's own range check has passed, so an
    // empty list means the shot was dropped before that.
    ASSERT_EQ(motions.fireChecks.size(), c.fires ? 1u : 0u) << c.distance;
    if (!c.fires) continue;
    // Time of flight 5 s at 100 m/s: the aim leads the target by 5 s x 10 m/s.
    const Vector3 aim = motions.fireChecks[0].aim.linVec;
    EXPECT_NEAR(aim.x, c.distance, 1e-3);
    EXPECT_NEAR(aim.y, 50.0f, 1e-3);
    EXPECT_EQ(h.lastFireTime(), now());
    EXPECT_TRUE(h.rack(0)->at(0)->launched());
  }
}

TEST_F(WeaponHandlerTest, HomingCombatFireStaysWithinTheEngagementRanges) {
  auto site = launcherAt(1, {0, 0, 0});
  ASSERT_TRUE(add(*site, 24, 590));
  motions.envelopeMin = 100.0f;
  motions.envelopeMax = 1000.0f;
  uint32_t seq = 100;
  // Keeps the targets alive beyond their turn of the loop: the last one, at 500 m, is still the
  // fire target in the check that follows.
  std::vector<std::unique_ptr<ArmedObject>> targets;
  for (const auto& [range, fires] : {std::pair{50.0f, false}, std::pair{1500.0f, false}, std::pair{500.0f, true}}) {
    targets.push_back(launcherAt(seq++, {range, 0, 0}));
    site->brain()->setFireTarget(targets.back().get());
    motions.fireChecks.clear();
    site->weaponHandler()->combatFire();
    EXPECT_EQ(motions.fireChecks.size(), fires ? 1u : 0u) << range;
  }
  motions.fireAllowed = false;
  // Clears the truce left by the 500 m shot, so the refusal can only come from the motion
  // services. That shot used the first weapon, hence the look at the second.
  fireTruce() = FireTruce{};
  site->weaponHandler()->combatFire();
  EXPECT_FALSE(site->weaponHandler()->rack(0)->at(1)->launched()) << "the launcher's motion must allow it";
}

TEST_F(WeaponHandlerTest, TruceSpacesCombatFireAcrossHandlers) {
  auto a = launcherAt(1, {0, 0, 0});
  auto b = launcherAt(2, {0, 50, 0});
  auto target = launcherAt(3, {300, 0, 0});
  for (auto* e : {a.get(), b.get()}) {
    ASSERT_TRUE(add(*e, 23, 565));
    e->brain()->setFireTarget(target.get());
    // Arming is what schedules combat fire; the test never calls combatFire itself.
    e->weaponHandler()->setSafe(0);
  }
  // Both combat-fire events fall due at the same step: only the first fires.
  advance(0.6);
  EXPECT_TRUE(a->weaponHandler()->rack(0)->at(0)->launched());
  EXPECT_FALSE(b->weaponHandler()->rack(0)->at(0)->launched());
  const FireTruce truce = fireTruce();
  EXPECT_EQ(truce.start, a->weaponHandler()->lastFireTime());
  // The truce lasts 0.1 s plus a random share of 0.9 s. The scripted draw of 16383 out of 32767
  // makes that about 0.55 s.
  EXPECT_NEAR(truce.end - truce.start, 0.1 + 0.9 * 16383.0 / 32767.0, 1e-9);

  // A dead target stops combat fire by itself.
  target->status()->setStatus(0.0f, LifeStatus::kKilled, nullEntityId());
  advance(1.0);
  EXPECT_EQ(a->weaponHandler()->combatFireEventId(), 0u);
}

TEST_F(WeaponHandlerTest, FireIsRefusedWithoutSightOrWhileTheWeaponFlies) {
  auto tank = launcherAt(1, {0, 0, 0});
  ASSERT_TRUE(add(*tank, 22, 500));
  MWeaponHandler& h = *tank->weaponHandler();
  SixDegFreedom aim;
  aim.linVec = {200, 0, 0};

  terrain.clearSight = false;
  // A shot refused for lack of sight still uses up the weapon's turn, so the next call gets the
  // second weapon.
  h.fireByScenarioAt(aim);
  EXPECT_FALSE(h.rack(0)->at(0)->launched());
  EXPECT_EQ(terrain.lineOfSightAsks, 1);

  terrain.clearSight = true;
  h.fireByScenarioAt(aim);  // takes the second weapon
  MWeapon* second = h.rack(0)->at(1);
  ASSERT_TRUE(second->launched());
  EXPECT_FLOAT_EQ(second->launchPose().linVec.z, 1.5f) << "launched 1.5 m above the launcher";
  EXPECT_EQ(second->aimPoint().x, 200.0f);
  h.fireByScenarioAt(aim);  // the first again, still on the ground
  EXPECT_TRUE(h.rack(0)->at(0)->launched());
  // The count is taken before the last call because a weapon in the air is turned away before the
  // terrain is asked, so the number must not move.
  const int asks = terrain.lineOfSightAsks;
  h.fireByScenarioAt(aim);  // the second, still in the air
  EXPECT_EQ(terrain.lineOfSightAsks, asks) << "a weapon in the air is not fired";
}

// The launch takes its heading from the launcher's turret: the single turret of type 250
// by its own angle, the hull turrets of types 290 to 340 relative to the hull, which also
// raise the launch toward the target; other launchers fire along their hull.
TEST_F(WeaponHandlerTest, TurretsAimTheLaunch) {
  constexpr float kPi = 3.14159265f;
  motions.turretDegrees = 450.0f;  // a full turn past 90 degrees
  motions.hullTurretDegrees = 30.0f;
  struct Case {
    const char* what;
    int32_t launcherCode;
    float yaw;
    float pitch;
  };
  // The single turret's 450 degrees come out as 90 and replace the hull's yaw of 0.5. The hull
  // turret's 30 degrees are added to it, and the aim 100 m out and 100 m up gives a pitch of 45
  // degrees. Codes 340 and 350 stand on either side of the end of the hull turret range.
  const Case cases[] = {
      {"single turret", 250, kPi / 2.0f, 0.0f},
      {"hull turret", 300, 0.5f + kPi / 6.0f, kPi / 4.0f},
      {"last hull turret", 340, 0.5f + kPi / 6.0f, kPi / 4.0f},
      {"no turret", 350, 0.5f, 0.0f},
  };
  uint32_t seq = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tank = std::make_unique<ArmedObject>(makeEntityId(ObjectTypes::ArmedVehicle, seq++));
    tank->motion()->setInitialPose(now(), {0, 0, 0}, Orientation(0.0f, 0.0f, 0.5f));
    tank->status()->revive(0, nullptr);
    // The type code picks the turret rule at launch, so it has to be set before firing.
    tank->entityName()->setTypeCode(c.launcherCode);
    ASSERT_TRUE(add(*tank, 22, 500));
    SixDegFreedom aim;
    aim.linVec = {100, 0, 100};
    tank->weaponHandler()->fireByScenarioAt(aim);
    MWeapon* w = tank->weaponHandler()->rack(0)->at(0);
    ASSERT_TRUE(w->launched());
    EXPECT_NEAR(w->launchPose().angVec.yaw.value(), c.yaw, 1e-4);
    EXPECT_NEAR(w->launchPose().angVec.pitch.value(), c.pitch, 1e-4);
  }
}

TEST_F(WeaponHandlerTest, ScenarioFireAtAnObjectChoosesTheEffect) {
  auto tank = launcherAt(1, {0, 0, 0});
  auto victim = launcherAt(2, {100, 0, 0});
  ASSERT_TRUE(add(*tank, 22, 500));
  MWeaponHandler& h = *tank->weaponHandler();
  h.fireByScenarioAtObject(victim->id(), 1);
  MWeapon* w = h.rack(0)->at(0);
  EXPECT_EQ(w->effectMode(), WeaponEffect::kSureKill);
  EXPECT_EQ(w->aimPoint().x, 100.0f) << "aimed at the target's pose";
  h.fireByScenarioAtObject(victim->id(), 0);
  EXPECT_EQ(h.rack(0)->at(1)->effectMode(), WeaponEffect::kInert);
  // Neither scenario shot stamps the fire time; it still has the value of a handler that never
  // fired.
  EXPECT_EQ(h.lastFireTime(), -1.0);
}

// An always-safe handler fires by no entry point and leaves no trace of a fire.
TEST_F(WeaponHandlerTest, AnAlwaysSafeHandlerFiresByNoEntryPoint) {
  auto tank = launcherAt(1, {0, 0, 0});
  auto victim = launcherAt(2, {100, 0, 0});
  ASSERT_TRUE(add(*tank, 22, 500));
  MWeaponHandler& h = *tank->weaponHandler();
  // A fire target is set so that combat fire has something to shoot at and is stopped by the rule,
  // not by an empty target.
  tank->brain()->setFireTarget(victim.get());
  playerAircraftPtr = victim.get();
  h.setArmSafeRule(ArmSafe::kAlwaysSafe, 10, 10, 0);
  SixDegFreedom aim;
  aim.linVec = {100, 0, 0};
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"scenario fire at a place", [&] { h.fireByScenarioAt(aim); }},
      {"scenario fire at the player, sure kill", [&] { h.fireByScenarioAtObject(victim->id(), 1); }},
      {"scenario fire at the player, inert", [&] { h.fireByScenarioAtObject(victim->id(), 0); }},
      {"combat fire", [&] { h.combatFire(); }},
      {"fire", [&] { h.fire(FireRequest{}, WeaponEffect::kNormal); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    EXPECT_EQ(h.lastFireTime(), -1.0);
    // The refusal comes before a weapon is taken, so the rack's turn does not move, unlike a shot
    // refused for lack of sight.
    EXPECT_EQ(h.rack(0)->nextIndex(), 0u);
    EXPECT_FALSE(h.rack(0)->at(0)->launched());
  }
  // The victim is local to this test, so the global pointer must be cleared before it is
  // destroyed.
  playerAircraftPtr = nullptr;
}

TEST_F(WeaponHandlerTest, StateTravelsAsTaggedWords) {
  auto tank = launcherAt(1, {});
  ASSERT_TRUE(add(*tank, 23, 565));
  MWeaponHandler& h = *tank->weaponHandler();
  h.rack(0)->setNextIndex(2);
  MessageStream out;
  h.insertState(out);
  // Two entries of five bytes: a tag and the four bytes of its word. The first tag, 6, is the
  // handler's replication kind; the second stands at byte 5.
  ASSERT_EQ(out.writeOffset(), 10u);
  EXPECT_EQ(out.data()[0], 6);
  EXPECT_EQ(out.data()[5], 7);

  auto copy = launcherAt(2, {});
  // The copy needs its rack before it reads the state, because the message restores the next index
  // of a rack but does not build one.
  ASSERT_TRUE(add(*copy, 23, 565));
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  copy->weaponHandler()->extractState(in);
  EXPECT_EQ(copy->weaponHandler()->safe(), 1);
  EXPECT_EQ(copy->weaponHandler()->rack(0)->nextIndex(), 2u);
  EXPECT_EQ(copy->weaponHandler()->combatFireEventId(), 0u) << "replication never starts combat fire";
  EXPECT_EQ(h.replicationKind(), 6);
  EXPECT_EQ(h.networkReceiver(), tank->netReceiver());
}

}  // namespace
