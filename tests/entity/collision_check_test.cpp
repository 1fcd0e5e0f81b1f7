#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "entity/collision_manager.h"
#include "entity/collision_participant.h"
#include "entity/damage_assessment.h"
#include "entity/net_receiver.h"
#include "net/net_game.h"
#include "weapon_fixture.h"

namespace {

class CollisionTest : public WeaponWorld {
 protected:
  // An entity of a type at a place, in play, registered with the check.
  std::unique_ptr<UnarmedObject> body(uint32_t type, uint32_t seq, const Vector3& at, int enable) {
    auto e = std::make_unique<UnarmedObject>(makeEntityId(type, seq));
    e->motion()->setInitialPose(now(), at, Orientation());
    e->status()->revive(0, nullptr);
    e->collision()->configure(enable);
    return e;
  }
  std::unique_ptr<CEntity> weaponAt(uint32_t seq, const Vector3& at) {
    auto w = CEntity::Creator::createEntity(EntityId(makeEntityId(5, 90), ObjectTypes::BallisticWeapon, seq), 0);
    w->motion()->setInitialPose(now(), at, Orientation());
    w->collision()->configure(1);
    return w;
  }
  static int statusOf(const CEntity& e) { return e.status()->status(); }
};

TEST_F(CollisionTest, CategoriesMasksAndSizeByType) {
  struct Case {
    int type;
    bool registered;
    uint32_t category;
    uint32_t mask;
  };
  const Case cases[] = {{1, true, 2, 27},  {3, true, 2, 27},   {28, true, 2, 27}, {5, true, 8, 0},   {6, true, 8, 0},
                        {8, true, 1, 0},   {11, true, 1, 0},   {12, true, 1, 0},  {15, true, 16, 0}, {16, true, 16, 0},
                        {22, true, 4, 25}, {26, true, 4, 25},  {31, true, 32, 2}, {4, false, 0, 0},  {14, false, 0, 0},
                        {19, false, 0, 0}, {27, false, 0, 0}};
  for (const Case& c : cases) {
    const CollisionClass cls = collisionClassOf(c.type);
    EXPECT_EQ(cls.registered, c.registered) << c.type;
    EXPECT_EQ(cls.category, c.category) << c.type;
    EXPECT_EQ(cls.collideMask, c.mask) << c.type;
  }

  terrain.dims = {4.0f, 2.0f, 6.0f};  // ((4 + 2 + 6) / 4)^2 = 9
  auto plane = body(3, 1, {}, 1);
  EXPECT_FLOAT_EQ(plane->collision()->sizeSquared(), 9.0f);
  EXPECT_TRUE(collisions.isEnabled(plane.get()));
  plane->collision()->configure(0);
  EXPECT_EQ(plane->collision()->collideMask(), 0u) << "a disabled participant tests nothing";
  EXPECT_TRUE(collisions.isDisabled(plane.get()));
  EXPECT_FALSE(collisions.isEnabled(plane.get()));

  auto tree = body(14, 2, {}, 1);
  EXPECT_FALSE(collisions.isEnabled(tree.get()) || collisions.isDisabled(tree.get()));
  auto hangar = std::make_unique<UnarmedObject>(makeEntityId(12, 3));
  hangar->entityName()->setTypeCode(450);
  hangar->collision()->configure(1);
  EXPECT_FALSE(collisions.isEnabled(hangar.get()) || collisions.isDisabled(hangar.get()));

  plane.reset();
  EXPECT_EQ(collisions.disabledCount(), 0u) << "a destroyed entity leaves the check";
}

TEST_F(CollisionTest, TwoAircraftEachRespondOnceAndBothAreDestroyed) {
  auto a = body(3, 1, {0, 0, 100}, 1);
  auto b = body(3, 2, {2, 0, 100}, 1);
  auto far = body(3, 3, {500, 0, 100}, 1);
  EXPECT_EQ(collisions.check(now()), 2);
  EXPECT_EQ(statusOf(*a), LifeStatus::kKilled);
  EXPECT_EQ(statusOf(*b), LifeStatus::kKilled);
  EXPECT_EQ(statusOf(*far), LifeStatus::kIntact);
  EXPECT_FALSE(collisions.isEnabled(a.get())) << "the destroyed leave after the pass";
  EXPECT_TRUE(collisions.isEnabled(far.get()));
  EXPECT_EQ(collisions.pendingCount(), 0u);
}

TEST_F(CollisionTest, WeaponDetonatesOnVehicleWhichIgnoresWeapons) {
  auto sam = body(8, 1, {0, 0, 0}, 0);
  auto bomb = weaponAt(1, {1, 0, 0});
  MWeapon* weapon = bomb->asWeapon();
  weapon->launch(now(), motionPose(*bomb), {}, 0, WeaponEffect::kInert);
  ASSERT_TRUE(weapon->launched());
  EXPECT_EQ(collisions.check(now()), 2);
  EXPECT_FALSE(weapon->launched());
  EXPECT_EQ(statusOf(*sam), LifeStatus::kIntact);
}

// A participant whose removal is queued during the pass (a destroyed aircraft, a detonated
// weapon) still takes part in that pass: it is answered by everything it touches, and it
// still makes its own response in its own turn.
TEST_F(CollisionTest, AParticipantThatLeavesDuringThePassStillTakesPart) {
  struct Case {
    const char* name;
    bool weapon;            // the first participant is a weapon, else an aircraft
    bool secondAircraft;    // an aircraft touches the first one before its own turn
    int responses;
  };
  const Case cases[] = {
      {"aircraft touching two vehicles", false, false, 3},
      {"weapon touching two vehicles", true, false, 3},
      {"aircraft destroyed by another aircraft, then touching two vehicles", false, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CEntity> bomb;
    std::unique_ptr<UnarmedObject> plane, other;
    if (c.secondAircraft) other = body(3, 20, {-1.5f, -2, 0}, 1);
    if (c.weapon) {
      bomb = weaponAt(21, {0, 0, 0});
      bomb->asWeapon()->launch(now(), motionPose(*bomb), {}, 0, WeaponEffect::kInert);
    } else {
      plane = body(3, 21, {0, 0, 0}, 1);
    }
    auto first = body(6, 22, {1, 0, 0}, 0);
    auto second = body(6, 23, {0, 1, 0}, 0);
    EXPECT_EQ(collisions.check(now()), c.responses);
    EXPECT_EQ(statusOf(*second), c.weapon ? LifeStatus::kIntact : LifeStatus::kKilled);
    EXPECT_EQ(statusOf(*first), c.weapon ? LifeStatus::kIntact : LifeStatus::kKilled);
    if (c.weapon) {
      EXPECT_FALSE(bomb->asWeapon()->launched());
    } else {
      EXPECT_EQ(statusOf(*plane), LifeStatus::kKilled);
    }
  }
}

TEST_F(CollisionTest, AWeaponNeverCollidesWithItsOwnLauncher) {
  auto launcher = body(5, 90, {0, 0, 0}, 0);
  auto bomb = weaponAt(2, {0, 0, 1.5f});
  bomb->asWeapon()->launch(now(), motionPose(*bomb), {}, 0, WeaponEffect::kInert);
  EXPECT_EQ(collisions.check(now()), 0);
  EXPECT_TRUE(bomb->asWeapon()->launched()) << "it leaves its launcher";
  auto other = body(5, 91, {0, 1, 0}, 0);
  EXPECT_EQ(collisions.check(now()), 2);
  EXPECT_FALSE(bomb->asWeapon()->launched()) << "another vehicle is hit";
}

// Only P's mask and Q's category and size count, so the pair's verdict depends on which of
// the two comes first and on the size of the later one.
TEST_F(CollisionTest, ThePairIsTestedFromTheFirstWithTheOthersSize) {
  struct Case {
    bool surfaceFirst;
    bool surfaceEnabled;
    bool aircraftLarger;
    int responses;
  };
  const Case cases[] = {
      {true, true, false, 0},   // an enabled radar first: its mask of 0 never starts a test
      {true, true, true, 0},    //
      {false, true, false, 2},  // the aircraft first: the radar's size reaches
      {false, true, true, 0},   // the aircraft's own size does not count
      {true, false, true, 0},   // a disabled radar is found by the aircraft, with its own size
      {true, false, false, 2},  //
      {false, false, false, 2}, //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.surfaceFirst << c.surfaceEnabled << c.aircraftLarger);
    std::unique_ptr<UnarmedObject> radar, plane;
    auto makeRadar = [&] { radar = body(11, 10, {0, 0, 0}, c.surfaceEnabled ? 1 : 0); };
    auto makePlane = [&] { plane = body(3, 11, {3, 0, 0}, 1); };
    if (c.surfaceFirst) {
      makeRadar();
      makePlane();
    } else {
      makePlane();
      makeRadar();
    }
    // Distance 3 (9 squared): only a size of 16 reaches.
    (c.aircraftLarger ? plane : radar)->collision()->setSizeSquared(16.0f);
    (c.aircraftLarger ? radar : plane)->collision()->setSizeSquared(1.0f);
    EXPECT_EQ(collisions.check(now()), c.responses);
    const int expected = c.responses ? LifeStatus::kKilled : LifeStatus::kIntact;
    EXPECT_EQ(statusOf(*radar), expected);
    EXPECT_EQ(statusOf(*plane), expected);
  }
}

// Records every response of its owner, in order, into a list the test reads; with `act`
// it then responds as usual.
struct RecordingParticipant : CollisionParticipant {
  RecordingParticipant(CEntity* owner, std::vector<std::pair<uint32_t, uint32_t>>* log, bool act = true)
      : CollisionParticipant(owner), log(log), act(act) {}
  void respond(const SimTime& t, CEntity* other) override {
    log->push_back({owner()->id().SeqNm, other->id().SeqNm});
    if (act) CollisionParticipant::respond(t, other);
  }
  std::vector<std::pair<uint32_t, uint32_t>>* log;
  bool act;
};

// A, B and C in a row, each touching its neighbours only: B is destroyed by A in A's turn
// and still responds to C in its own, so four responses are made.
TEST_F(CollisionTest, AChainOfThreeMakesFourResponses) {
  std::vector<std::pair<uint32_t, uint32_t>> log;
  std::vector<std::unique_ptr<UnarmedObject>> chain;
  for (uint32_t i = 0; i < 3; ++i) {
    chain.push_back(body(3, i + 1, {2.5f * static_cast<float>(i), 0, 0}, 1));
    chain.back()->setCollision(std::make_unique<RecordingParticipant>(chain.back().get(), &log));
    chain.back()->collision()->configure(1);
  }
  EXPECT_EQ(collisions.check(now()), 4);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 2}, {2, 1}, {2, 3}, {3, 2}};
  EXPECT_EQ(log, expected);
  for (const auto& e : chain) EXPECT_EQ(statusOf(*e), LifeStatus::kKilled);
  EXPECT_EQ(collisions.enabledCount(), 0u) << "the three leave after the pass";
}

// A crowded world of every kind of participant, with sizes from none to far larger than
// the crowd: the broad phase finds exactly the plain loop's responses, in the same order.
TEST_F(CollisionTest, TheBroadPhaseMakesThePlainLoopsResponsesInItsOrder) {
  std::vector<std::pair<uint32_t, uint32_t>> log;
  std::vector<std::unique_ptr<UnarmedObject>> world;
  std::mt19937 random(43);
  std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
  std::uniform_real_distribution<float> size(0.0f, 40.0f);
  const uint32_t types[] = {3, 3, 6, 11, 15, 31};
  for (uint32_t i = 0; i < 600; ++i) {
    const uint32_t type = types[i % 6];
    world.push_back(body(type, i + 1, {spread(random), spread(random), spread(random) * 0.1f}, i % 5 != 0));
    world.back()->setCollision(std::make_unique<RecordingParticipant>(world.back().get(), &log, false));
    world.back()->collision()->configure(i % 5 != 0);
    float sizeSquared = size(random);
    if (i % 97 == 0) sizeSquared = 5.0e4f;  // reaches the whole crowd
    if (i % 89 == 0) sizeSquared = 0.0f;
    if (i == 300) sizeSquared = std::numeric_limits<float>::infinity();
    world.back()->collision()->setSizeSquared(sizeSquared);
  }
  collisions.setBroadPhase(false);
  const int plain = collisions.check(now());
  const auto plainLog = log;
  log.clear();
  collisions.setBroadPhase(true);
  EXPECT_EQ(collisions.check(now()), plain);
  EXPECT_GT(plain, 1000) << "the crowd is meant to touch";
  EXPECT_TRUE(log == plainLog);
}

// Registers its owner's partner while the check runs.
struct RegisteringParticipant : CollisionParticipant {
  using CollisionParticipant::CollisionParticipant;
  void respond(const SimTime&, CEntity* other) override {
    sawChecking = collisionManagerPtr->checking();
    pendingDuring = collisionManagerPtr->pendingCount();
    collisionManagerPtr->add(partner, true);
    collisionManagerPtr->remove(other);
    pendingAfter = collisionManagerPtr->pendingCount();
  }
  CEntity* partner = nullptr;
  bool sawChecking = false;
  std::size_t pendingDuring = 99;
  std::size_t pendingAfter = 0;
};

TEST_F(CollisionTest, RegistrationDuringACheckWaitsForTheEndOfThePass) {
  auto a = body(3, 1, {0, 0, 0}, 1);
  auto b = body(3, 2, {1, 0, 0}, 1);
  auto late = body(3, 3, {900, 0, 0}, 0);
  auto watcher = std::make_unique<RegisteringParticipant>(a.get());
  RegisteringParticipant* w = watcher.get();
  w->partner = late.get();
  a->setCollision(std::move(watcher));
  a->collision()->configure(1);
  a->collision()->setSizeSquared(9.0f);
  // b's own response destroys it, which queues its removal too.
  EXPECT_EQ(collisions.check(now()), 2);
  EXPECT_TRUE(w->sawChecking);
  // a was registered again after b, so b responds first and its removal is already waiting.
  EXPECT_EQ(w->pendingDuring, 1u);
  EXPECT_EQ(w->pendingAfter, 3u);
  EXPECT_FALSE(collisions.checking());
  EXPECT_EQ(collisions.pendingCount(), 0u);
  EXPECT_TRUE(collisions.isEnabled(late.get()));
  EXPECT_FALSE(collisions.isEnabled(b.get()));
}

TEST_F(CollisionTest, ResponsesByAuthorityImmunityAndPlayerOption) {
  // Without authority the owner is told instead; nothing changes here.
  netGameActive = 1;
  auto remote = body(3, 1, {0, 0, 0}, 1);
  remote->netReceiver()->disable(3);
  auto local = body(6, 2, {1, 0, 0}, 0);
  local->netReceiver()->enable();
  remote->collision()->respond(now(), local.get());
  EXPECT_EQ(communicator.count(NetMsg::kCollision), 1);
  EXPECT_EQ(statusOf(*remote), LifeStatus::kIntact);
  netGameActive = 0;

  auto immune = body(5, 3, {}, 0);
  immune->damageAssessment()->setImmune(true);
  immune->collision()->respond(now(), local.get());
  EXPECT_EQ(statusOf(*immune), LifeStatus::kIntact);

  auto player = body(3, 4, {}, 1);
  playerEntityPtr = player.get();
  SimPreferences::instance().setWord(7, 1);
  player->collision()->respond(now(), local.get());
  EXPECT_EQ(statusOf(*player), LifeStatus::kIntact) << "collisions ignored by the player's option";
  SimPreferences::instance().setWord(7, 0);
  player->collision()->respond(now(), local.get());
  EXPECT_EQ(statusOf(*player), LifeStatus::kKilled);
}

TEST_F(CollisionTest, PeriodicCheckStartsOnceAndStops) {
  auto a = body(3, 1, {0, 0, 0}, 1);
  auto b = body(3, 2, {1, 0, 0}, 1);
  collisions.start();
  const uint32_t id = collisions.checkEventId();
  collisions.start();
  EXPECT_EQ(collisions.checkEventId(), id);
  advance(0.001);
  EXPECT_EQ(statusOf(*a), LifeStatus::kKilled) << "the first check runs at once";
  collisions.stop();
  EXPECT_FALSE(collisions.running());
  EXPECT_FALSE(_unit->isScheduled(id));
}

TEST(CollisionIntervalTest, ShortIntervalsAreRaisedTo50Milliseconds) {
  ScopedSettingsFile settings("kov_collision_interval", "");
  for (const auto& [text, expected] : {std::pair{"0.01", 0.05}, std::pair{"0.5", 0.5}}) {
    settings.write(std::string("[MISC]\nCD_INTERVAL=") + text + "\n");
    CollisionManager manager;
    EXPECT_NEAR(collisionInterval, expected, 1e-6) << text;
  }
}

}  // namespace
