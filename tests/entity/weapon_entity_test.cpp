/*
 * Follows weapons from creation through launch to detonation, using real weapon classes with
 * scripted motions and a recording terrain. A test makes a weapon for a launcher, sets how the
 * scripted flight ends, fires it, and then advances the clock or calls detonate() directly.
 * Results are read from the targets' damage, the explosion events, the listener, the messages and
 * the sounds. In a flight, aiming comes before launch and launch before detonation.
 */
#include <gtest/gtest.h>

#include <limits>

#include <set>

#include "cockpit/mcockpit.h"
#include "cockpit/recording_cockpit.h"
#include "entity/damage_assessment.h"
#include "entity/entity_directory.h"
#include "entity/entity_visuals.h"
#include "kernel/game_events.h"
#include "net/net_game.h"
#include "sound/entity_sound.h"
#include "weapon_fixture.h"
#include "world/world_links.h"

namespace {

// Keeps the detonations in the order they come, so a test can check both which weapon went off
// last and how many did.
struct RecordingListener : WeaponExplosionListener {
  void handleWpnExplosion(const EntityId& id, const SimTime& t) override {
    ids.push_back(id);
    times.push_back(t);
  }
  std::vector<EntityId> ids;
  std::vector<SimTime> times;
};

class WeaponTest : public WeaponWorld {
 protected:
  // A weapon of the kind made for the launcher through the creator registry, loaded.
  std::unique_ptr<MWeapon> make(ObjectType kind, int32_t code, CEntity& launcher, uint32_t seq = 1, float radius = 10.0f) {
    // The launcher's id becomes the parent part of the weapon's id. The result is null when
    // nothing is created or the entity is no weapon, and in the second case entity still owns and
    // frees it.
    auto entity = CEntity::Creator::createEntity(EntityId(launcher.id(), kind, seq), 0);
    if (!entity || !entity->asWeapon()) return nullptr;
    // release() gives up the entity pointer and the new pointer takes over the same object, so
    // there is one owner at a time.
    std::unique_ptr<MWeapon> weapon(entity.release()->asWeapon());
    weapon->entityName()->setTypeCode(code);
    weapon->load(5.0f, radius, 0.0f, 0.0f, 0.0f, 7, &listener);
    return weapon;
  }
  // The cast is unchecked. It holds only because the fixture's motions supply ScriptedControl
  // objects.
  ScriptedControl& control(MWeapon& w) { return *static_cast<ScriptedControl*>(w.motionControl()); }
  void fireAt(MWeapon& w, CEntity* target, const Vector3& point, int effect = WeaponEffect::kNormal) {
    FireRequest request;
    request.target = target;
    request.aim.linVec = point;
    // The target must be set before launch(): after it, setTarget() no longer re-aims the flight.
    w.setTarget(request, now());
    w.launch(now(), launcherPose, {}, 0, effect);
  }
  std::size_t explosionEvents() const { return terrain.events.size(); }

  RecordingListener listener;
  SixDegFreedom launcherPose;
};

TEST_F(WeaponTest, EachKindIsMadeByItsCreatorAndLoadedWithItsMotion) {
  ArmedObject launcher(makeEntityId(5, 4));
  launcher.entityName()->setSide(2);
  struct Case {
    ObjectType kind;
    int motion;
  };
  // The motion number is not the kind number: 23 and 24 are crossed, so are 25 and 26, and 22 uses
  // 28.
  const Case cases[] = {{22, 28}, {23, 24}, {24, 23}, {25, 26}, {26, 25}};
  uint32_t seq = 1;
  for (const Case& c : cases) {
    auto w = make(c.kind, 500, launcher, seq++, 12.0f);
    ASSERT_NE(w, nullptr) << c.kind;
    EXPECT_EQ(w->objectType(), c.kind);
    EXPECT_EQ(w->asWeapon(), w.get());
    EXPECT_EQ(motions.motionTypes.back(), c.motion) << c.kind;
    EXPECT_EQ(w->launcher(), &launcher);
    EXPECT_EQ(w->id().PrntTyp, 5u);
    EXPECT_EQ(w->id().PrntNum, 4u);
    EXPECT_EQ(w->entityName()->side(), 2);
    // Loaded with a blast radius of 12, the weapon has a hit radius 20 larger.
    EXPECT_FLOAT_EQ(w->hitRadius(), 32.0f);
    EXPECT_FLOAT_EQ(w->blastPower(), 5.0f);
    EXPECT_FLOAT_EQ(w->blastRadius(), 12.0f);
    EXPECT_FALSE(w->visuals()->visible()) << "a loaded weapon waits hidden";
    EXPECT_FALSE(w->launched());
    EXPECT_EQ(EntityDirectory::find(w->id()), w.get());
  }
}

// Who receives the blast, by kind: the target only, or everything in the hit sphere.
TEST_F(WeaponTest, DetonationHitsByKind) {
  ArmedObject ai(makeEntityId(5, 1));
  ArmedObject player(makeEntityId(5, 2));
  playerEntityPtr = &player;
  playerAircraftPtr = &player;
  struct Case {
    const char* what;
    ObjectType kind;
    int32_t code;
    bool withTarget;
    bool byPlayer;
    bool bystanderHit;
  };
  // The bystander stands 4 from the target, well inside the blast radius of 10, so the kind, the
  // launcher and the aim decide whether it is hurt, not the distance. A ballistic weapon spares it
  // when fired at a target and hits it when fired at a point. A homing weapon spares it for the AI
  // but not for the player.
  const Case cases[] = {
      {"ballistic at a target", 22, 500, true, false, false}, {"ballistic at a point", 22, 500, false, false, true},
      {"AI homing", 24, 590, true, false, false},             {"player homing", 24, 590, true, true, true},
      {"guided", 25, 600, true, false, true},                  {"mine", 26, 620, true, false, false},
      {"gun burst that hit", 23, 565, true, false, false},
  };
  uint32_t seq = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target target(makeEntityId(6, 100 + seq), {100, 0, 0});
    Target bystander(makeEntityId(6, 200 + seq), {104, 0, 0});
    auto w = make(c.kind, c.code, c.byPlayer ? player : ai, seq++);
    ASSERT_NE(w, nullptr);
    // The script reports a hit on the first target, which a gun burst needs to do damage.
    control(*w).hit = true;
    control(*w).index = 0;
    fireAt(*w, c.withTarget ? &target : nullptr, {100, 0, 0});
    ASSERT_TRUE(w->launched());
    ASSERT_TRUE(w->inAir());
    advance(1.0);  // the scripted flight
    // A weapon whose own explode event ran during the flight is already finished. The others are
    // set off by hand at the target's place.
    if (w->launched()) w->detonate(now(), target.motion()->location(now()), false);
    EXPECT_FALSE(w->launched());
    EXPECT_FALSE(w->inAir());
    EXPECT_GT(target.damage(), 0.0f);
    EXPECT_EQ(bystander.damage() > 0.0f, c.bystanderHit);
    ASSERT_FALSE(listener.ids.empty());
    EXPECT_EQ(listener.ids.back(), w->id());
  }
}

TEST_F(WeaponTest, EffectModesInertNormalAndSureKill) {
  ArmedObject launcher(makeEntityId(5, 1));
  // near stands exactly where the weapons go off, and far is 5000 away, out of reach of the blast.
  Target near(makeEntityId(6, 1), {0, 0, 0});
  Target far(makeEntityId(6, 2), {5000, 0, 0});

  auto inert = make(22, 500, launcher, 1);
  fireAt(*inert, nullptr, {}, WeaponEffect::kInert);
  inert->detonate(now(), {}, false);
  EXPECT_EQ(near.damage(), 0.0f);
  EXPECT_EQ(explosionEvents(), 0u) << "an inert weapon makes no explosion";

  auto sure = make(22, 500, launcher, 2);
  // The weapon goes off at the origin, yet far dies because the mode kills the chosen target
  // directly. near stays unhurt, since a weapon with a target hits only that one; the last check
  // relies on this.
  fireAt(*sure, &far, {}, WeaponEffect::kSureKill);
  sure->detonate(now(), {}, false);
  EXPECT_EQ(far.status()->status(), LifeStatus::kKilled) << "a sure kill needs no blast";
  EXPECT_GE(explosionEvents(), 1u);

  auto decoy = make(23, 540, launcher, 3);
  fireAt(*decoy, nullptr, {});
  const std::size_t before = explosionEvents();
  decoy->detonate(now(), {}, false);
  EXPECT_EQ(explosionEvents(), before) << "flares never explode";
  EXPECT_EQ(near.damage(), 0.0f) << "nor damage";
}

TEST_F(WeaponTest, GunImpactExplosionOnlyOnHitOrGround) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {300, 0, 0});
  struct Case {
    bool hit;
    bool ground;
    std::size_t explosions;
  };
  uint32_t seq = 1;
  // A burst that neither hits nor reaches the ground ends its flight without an impact explosion.
  // Either one gives exactly one.
  for (const Case c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, false, 1}}) {
    auto gun = make(23, 565, launcher, seq++);
    control(*gun).hit = c.hit;
    control(*gun).index = 0;
    control(*gun).ground = c.ground;
    const std::size_t before = explosionEvents();
    fireAt(*gun, &target, {300, 0, 0});
    advance(1.0);  // the explode event of the burst runs after its time of flight
    EXPECT_FALSE(gun->launched());
    std::size_t made = 0;
    // Only events with this flag value are counted, so other events from the same flight do not
    // matter. Each match adds 1.
    for (std::size_t i = before; i < terrain.events.size(); ++i) made += terrain.events[i].flags == 0x10000000u;
    EXPECT_EQ(made, c.explosions) << c.hit << c.ground;
  }
}

TEST_F(WeaponTest, FixedWeaponLaunchChecksSightAndCapsDecoyFlight) {
  ArmedObject launcher(makeEntityId(5, 1));
  auto rocket = make(23, 560, launcher, 1);
  terrain.clearSight = false;
  // The shot is aimed at x = 100 but sight is blocked at 40, so the aim point moves to the block.
  terrain.blockX = 40.0f;
  control(*rocket).flight = 2.0;
  fireAt(*rocket, nullptr, {100, 0, 0});
  EXPECT_FLOAT_EQ(rocket->aimPoint().x, 40.0f) << "the blocking point becomes the aim point";
  EXPECT_EQ(control(*rocket).calls.back(), "fixed");
  EXPECT_TRUE(_unit->isScheduled(control(*rocket).explodeEventId()));

  auto flare = make(23, 540, launcher, 2);
  // The script offers 9 s of flight. At 4.5 s the flare has ended, which it could not have done
  // without the 4 s cap.
  control(*flare).flight = 9.0;
  fireAt(*flare, nullptr, {100, 0, 0});
  advance(4.5);
  EXPECT_FALSE(flare->launched()) << "a decoy flies at most 4 s";
}

TEST_F(WeaponTest, ABurstThatWentOffEarlyDoesNotGoOffAgainAtTheEndOfItsFlight) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {100, 0, 0});
  auto rocket = make(23, 560, launcher, 1);
  control(*rocket).flight = 2.0;
  fireAt(*rocket, nullptr, {100, 0, 0});
  // The id is taken before the detonation so that the same event can be looked up afterwards.
  const uint32_t timer = control(*rocket).explodeEventId();
  ASSERT_TRUE(_unit->isScheduled(timer));
  advance(0.5);
  rocket->detonate(now(), target.motion()->location(now()), false);  // struck on the way
  EXPECT_FALSE(_unit->isScheduled(timer));
  const float damage = target.damage();
  EXPECT_GT(damage, 0.0f);
  // This reaches 2.5 s after launch, past the planned end at 2 s, where a timer left behind would
  // have fired a second time.
  advance(2.0);
  EXPECT_EQ(listener.ids.size(), 1u) << "one detonation";
  EXPECT_EQ(target.damage(), damage);
}

TEST_F(WeaponTest, SetTargetAfterLaunchLeavesTheAimAlone) {
  ArmedObject launcher(makeEntityId(5, 1));
  FireRequest later;
  later.aim.linVec = {9, 9, 9};
  uint32_t seq = 1;
  for (ObjectType kind : {22, 23, 24, 25, 26}) {
    auto w = make(kind, 500, launcher, seq++);
    fireAt(*w, nullptr, {1, 1, 1});
    const std::size_t calls = control(*w).calls.size();
    // Kind 25 takes the new aim point even in flight, while the others keep {1, 1, 1}. The motion
    // control gets no call in either case.
    w->setTarget(later, now());
    EXPECT_EQ(control(*w).calls.size(), calls) << kind << " is not re-aimed";
    EXPECT_EQ(w->aimPoint() == later.aim.linVec, kind == 25) << kind;
  }
}

TEST_F(WeaponTest, GuidanceUpdateClampsTheTargetCount) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target a(makeEntityId(6, 1), {10, 0, 0});
  auto gun = make(23, 565, launcher, 1);
  MWeapon* fixed = gun.get();
  // The count is held within 0 to 10: 25 becomes 10, -3 becomes 0, and 2 passes unchanged.
  for (const auto& [count, expected] : {std::pair{25, 10}, std::pair{-3, 0}, std::pair{2, 2}}) {
    FixedWeaponGuidance g;
    g.count = count;
    // Every slot gets a valid pointer, so the test stays sound whatever count is accepted.
    g.targets.fill(&a);
    g.aim.aim.linVec = {7, 0, 0};
    fixed->updateGuidance(g);
    EXPECT_EQ(static_cast<FixedWeapon*>(fixed)->targetCount(), expected) << count;
    // The motion control must receive the limited count too, not the one that came in.
    EXPECT_EQ(control(*gun).guidanceCount, expected);
    EXPECT_EQ(gun->aimPoint().x, 7.0f);
  }
}

TEST_F(WeaponTest, OnlyTheMachineWithAuthorityDetonates) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {0, 0, 0});
  auto w = make(22, 500, launcher, 1);
  fireAt(*w, &target, {});
  // The launch above took place before the net game was active, so it sent no message and the
  // launch count further down belongs to the second weapon.
  netGameActive = 1;
  w->netReceiver()->disable(2);

  w->detonate(now(), {}, false);
  EXPECT_TRUE(w->launched()) << "a peer's own impact is ignored";
  // The last argument marks a detonation ordered by the owner. It ends the flight here but applies
  // no damage and sends nothing on.
  w->detonate(now(), {}, true);
  EXPECT_FALSE(w->launched()) << "the owner's message sets it off";
  EXPECT_EQ(target.damage(), 0.0f) << "damage is the owner's to apply";
  EXPECT_EQ(communicator.count(WeaponMsg::kDetonate), 0);

  auto owned = make(22, 500, launcher, 2);
  owned->netReceiver()->enable();
  fireAt(*owned, &target, {3, 4, 5});
  EXPECT_EQ(communicator.count(WeaponMsg::kLaunch), 1);
  owned->detonate(now(), {}, false);
  EXPECT_EQ(communicator.count(WeaponMsg::kDetonate), 1);
  EXPECT_GT(target.damage(), 0.0f);
}

TEST_F(WeaponTest, LaunchMessageStartsTheRemoteCopy) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {0, 0, 0});
  auto remote = make(24, 590, launcher, 1);
  remote->netReceiver()->disable(2);
  WeaponLaunchNetMessage sent(remote->id(), target.id().pack(), {1000.0f, -250.5f, 80.0f});
  NetBitStream bits;
  sent.pack(bits);
  // Reading starts at the cursor, so it has to go back to the beginning after packing.
  bits.resetCursor();
  EXPECT_EQ(remote->netReceiver()->handleMessage(bits, WeaponMsg::kLaunch, 2), 1);
  EXPECT_TRUE(remote->launched());
  EXPECT_EQ(remote->targetEntity(), &target);
  // The coordinates are coded for the message, so they are compared with a tolerance of 1 and not
  // exactly.
  EXPECT_NEAR(remote->aimPoint().x, 1000.0f, 1.0f);
  EXPECT_NEAR(remote->aimPoint().y, -250.5f, 1.0f);
  EXPECT_EQ(remote->effectMode(), WeaponEffect::kNormal);

  WeaponDetonateNetMessage gone(remote->id());
  NetBitStream more;
  gone.pack(more);
  more.resetCursor();
  remote->netReceiver()->handleMessage(more, WeaponMsg::kDetonate, 2);
  EXPECT_FALSE(remote->launched());

  // An aim beyond the field's range is held at its end, never wrapped to the other side.
  WeaponLaunchNetMessage far(remote->id(), 0, {3.0e6f, -3.0e6f, 0.0f});
  NetBitStream farBits;
  far.pack(farBits);
  farBits.resetCursor();
  WeaponLaunchNetMessage farDecoded;
  ASSERT_TRUE(farDecoded.unpack(farBits));
  // The aim of 3.0e6 in x and -3.0e6 in y comes out near the two ends of the range, each with its
  // sign kept.
  EXPECT_GT(farDecoded.aimPoint().x, 1.9e6f);
  EXPECT_LT(farDecoded.aimPoint().y, -1.9e6f);
  // An aim that is no finite number goes as 0.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  WeaponLaunchNetMessage odd(remote->id(), 0, {nan, inf, -inf});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(odd.coordinate(i), 0) << i;

  // A message about another weapon changes nothing.
  WeaponLaunchNetMessage stranger(makeEntityId(22, 77), 0, {});
  NetBitStream other;
  stranger.pack(other);
  other.resetCursor();
  remote->netReceiver()->handleMessage(other, WeaponMsg::kLaunch, 2);
  // The weapon had already gone off, so a message taken for its own would have launched it again.
  EXPECT_FALSE(remote->launched());
}

TEST_F(WeaponTest, AnnounceOncePerFlightAndTimeToImpact) {
  ArmedObject launcher(makeEntityId(5, 1));
  auto w = make(24, 590, launcher, 1);
  fireAt(*w, nullptr, {});
  EXPECT_EQ(w->announce(), 1);
  EXPECT_EQ(w->announce(), 0);
  // The detonation ends the flight, and the launch after it begins one that has not been announced
  // yet.
  w->detonate(now(), {}, false);
  fireAt(*w, nullptr, {});
  EXPECT_EQ(w->announce(), 1) << "a new flight announces again";
  EXPECT_EQ(w->timeToImpact(), 0.0) << "a homing motion of no record has no flight time";
}

// The player's cockpit hears of every announcement and detonation with the weapon's key.
TEST_F(WeaponTest, AnnounceAndDetonationAreGameEventsOfTheWeapon) {
  // The world routes the weapon's game events to the cockpit.
  WorldLinks world;
  ArmedObject launcher(makeEntityId(5, 1));
  // The cockpit is a local, so the global pointer is cleared again before the test ends.
  RecordingCockpit cockpit(&launcher);
  playerCockpitPtr = &cockpit;
  auto w = make(24, 590, launcher, 1);
  fireAt(*w, nullptr, {});
  w->announce();
  w->announce();
  w->detonate(now(), {}, false);
  // The events are delivered through the queue. The clock has to run while the cockpit pointer is
  // still set.
  advance(0.1);
  playerCockpitPtr = nullptr;
  std::vector<std::pair<int, uint32_t>> seen;
  // The cockpit may record other commands too, so only the two weapon codes are kept. Two
  // announce() calls still give one event.
  for (const MCockpit::Command& c : cockpit.commands())
    if (c.code == GEV_WEAPON_ANNOUNCED || c.code == GEV_WEAPON_DETONATED)
      seen.push_back({c.code, static_cast<uint32_t>(c.data0)});
  const std::vector<std::pair<int, uint32_t>> expected = {{GEV_WEAPON_ANNOUNCED, w->id().pack()},
                                                          {GEV_WEAPON_DETONATED, w->id().pack()}};
  EXPECT_EQ(seen, expected);
}

TEST_F(WeaponTest, LaunchSoundsAndCategories) {
  ArmedObject launcher(makeEntityId(5, 1));
  auto missile = make(24, 590, launcher, 1);
  fireAt(*missile, nullptr, {});
  // 590 is 0x24E; with 0x14000 set it becomes 0x1424E, and the shift by 12 bits appends three zero
  // digits.
  EXPECT_EQ(soundCalls("playSound 0x1424E000"), 1) << "(590 | 0x14000) << 12";
  EXPECT_EQ(soundCalls("playSound 0x0E"), 1) << "the missile's own sound (category 14) starts with it";
  missile->detonate(now(), {}, false);
  EXPECT_FALSE(missile->sound()->enginePlaying());

  // The category does not rise with the code: 500 gives 2, 520 gives 3, 540 gives 1 and 565 gives
  // 0.
  const std::pair<int, int> categories[] = {{500, 2}, {650, 2}, {540, 1}, {610, 1}, {565, 0}, {520, 3}, {660, 3}};
  for (const auto& [code, category] : categories) EXPECT_EQ(MWeapon::weaponCategory(code), category) << code;
}

TEST_F(WeaponTest, EntityEventsToggleTheFlightState) {
  ArmedObject launcher(makeEntityId(5, 1));
  auto w = make(22, 500, launcher, 1);
  // Event 5 puts the weapon in the air and event 6 takes it out again, with visibility and shape
  // following. Event 9 changes nothing.
  w->handleEntityEvent(5, nullptr);
  EXPECT_TRUE(w->inAir());
  EXPECT_TRUE(w->visuals()->visible()) << "a weapon with a model is shown while it flies";
  EXPECT_TRUE(w->shape()->active());
  // Time passes between the two events, so the state time checked below can only come from the
  // second.
  advance(0.5);
  w->handleEntityEvent(6, nullptr);
  EXPECT_FALSE(w->inAir());
  EXPECT_EQ(w->stateTime(), now());
  EXPECT_FALSE(w->visuals()->visible());
  EXPECT_FALSE(w->shape()->active());
  w->handleEntityEvent(9, nullptr);
  EXPECT_FALSE(w->inAir());
}

TEST_F(WeaponTest, AGoneWeaponLeavesNoEventOrTrailBehind) {
  ArmedObject launcher(makeEntityId(5, 1));
  auto gun = make(23, 570, launcher, 1);
  control(*gun).flight = 3.0;
  fireAt(*gun, nullptr, {50, 0, 0});
  // The id is copied now because the control is gone once the weapon is destroyed.
  const uint32_t id = control(*gun).explodeEventId();
  ASSERT_TRUE(_unit->isScheduled(id));
  smoke.enable();
  smoke.add(gun.get(), 2);
  gun.reset();
  EXPECT_FALSE(_unit->isScheduled(id));
  EXPECT_EQ(smoke.count(), 0);
  // Runs past the 3 s flight, so an explode event left in the queue would act on the freed weapon.
  advance(5.0);
}

}  // namespace
