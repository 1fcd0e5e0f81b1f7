/*
 * Puts radar locks, unlocks, launches and missile endings into a cockpit and checks what they
 * leave in its contact list, warning lamps, sounds, display record and network messages. A test
 * gets its cockpit from start() and places its entities with body(). Tests of the whole chain send
 * events through the cockpit, while tests of the list's own rules call contacts() directly. The
 * display record is read after update().
 */
#include <gtest/gtest.h>

#include "net/aircraft_messages.h"
#include "panel_fixture.h"

namespace {

// In these tests a lock by a SAM site lights this lamp and a lock by an aircraft lights the other
// one.
constexpr int kWeaponLamp = IndicatorLights::kWeaponThreat;
constexpr int kOtherLamp = IndicatorLights::kOtherThreat;
constexpr std::int32_t kSamSite = 8;

using ThreatListTest = PanelTest;

TEST_F(ThreatListTest, ThreatsAreClassifiedByDistanceKindAndBearing) {
  MCockpit& cp = start();
  struct Case {
    const char* what;
    float x, y;
    std::int32_t objectType;
    std::int32_t threat;
  };
  // Positions are in metres with y ahead of the cockpit. At 1854 m to the mile, 20 nm is 37,080 m,
  // so the SAM site at 30 km is a threat and the one at 38 km is not. The range limit holds for
  // aircraft too: the one 38 km behind gives 0. Exactly 90 degrees still counts as ahead.
  const Case cases[] = {
      {"an aircraft straight ahead", 0.0f, 10000.0f, 3, 0},
      {"an aircraft abeam (90 degrees)", 10000.0f, 0.0f, 3, 0},
      {"an aircraft behind the beam", 3000.0f, -10000.0f, 3, 1},
      {"a SAM site ahead within 20 nm", 0.0f, 30000.0f, kSamSite, 1},
      {"a ship", 0.0f, 1000.0f, 16, 1},
      {"a SAM site 38 km away", 0.0f, 38000.0f, kSamSite, 0},
      {"an aircraft 38 km behind", 0.0f, -38000.0f, 3, 0},
  };
  for (const Case& c : cases) {
    CEntity* locker = body(c.x, c.y, c.objectType);
    EXPECT_EQ(cp.contacts().classify(locker), c.threat) << c.what;
    // The entry must carry the same threat value that classify() gave before the locker was
    // listed.
    ASSERT_TRUE(cp.contacts().addLocker(locker)) << c.what;
    EXPECT_EQ(cp.contacts().isThreat(locker), c.threat) << c.what;
    // Each case starts from an empty list, so an earlier entry cannot affect its result.
    cp.contacts().clearAll();
  }
  EXPECT_EQ(cp.contacts().classify(nullptr), 0);
}

// A locker stays listed while it either holds its lock or has a missile in flight. The SAM here
// loses its lock first, so its entry rests on its two missiles and leaves with the second one.
TEST_F(ThreatListTest, ALockRaisesLampAndToneAndItsReleaseWaitsForTheMissiles) {
  MCockpit& cp = start();
  CEntity* sam = body(0.0f, 20000.0f, kSamSite);
  CEntity* first = body(0.0f, 15000.0f, 23, 600);
  CEntity* second = body(0.0f, 12000.0f, 23, 600);
  cp.onRadarLock(sam, false);
  EXPECT_TRUE(cp.lights().isOn(kWeaponLamp));
  EXPECT_FALSE(cp.lights().isOn(kOtherLamp));
  // Sound 24/2 is the lock tone and 24/3, counted below, is the missile warning. The repeated lock
  // that follows must add no second entry.
  EXPECT_EQ(sounds.count(24, 2), 1);
  cp.onRadarLock(sam, false);  // every scan repeats the lock
  EXPECT_EQ(cp.contacts().count(), 1u);

  cp.onMissileLaunch(sam, first);
  cp.onMissileLaunch(sam, second);
  EXPECT_EQ(sounds.count(24, 3), 1) << "one missile warning for both";
  ASSERT_EQ(cp.contacts().missileQueue().size(), 2u);
  // The second missile was launched later but is at 12 km against 15 km, so distance decides and
  // not launch order.
  EXPECT_EQ(cp.contacts().nearestMissileRecord()->missile, second) << "nearest first";

  cp.onRadarUnlock(sam, false);
  EXPECT_EQ(cp.contacts().count(), 1u) << "listed while its missiles fly";
  EXPECT_TRUE(cp.lights().isOn(kWeaponLamp));
  cp.onMissileGone(sam, first);
  EXPECT_EQ(cp.contacts().count(), 1u);
  // One missile is still flying, so the shared warning has to go on sounding.
  EXPECT_TRUE(sounds.stopped.empty());
  cp.onMissileGone(sam, second);
  EXPECT_EQ(cp.contacts().count(), 0u) << "gone with its last missile";
  EXPECT_EQ(sounds.stopped.size(), 1u) << "the missile warning stops";
  // The weapon lamp and its copy in the display record are both read after this update.
  cp.update();
  EXPECT_FALSE(cp.lights().isOn(kWeaponLamp));
  EXPECT_EQ(cockpitDisplayDataPtr->_lights[kWeaponLamp], 0);

  // An air locker behind lights the other lamp; its release puts it out at once.
  CEntity* fighter = body(0.0f, -5000.0f);
  cp.onRadarLock(fighter, false);
  EXPECT_TRUE(cp.lights().isOn(kOtherLamp));
  cp.onRadarUnlock(fighter, false);
  EXPECT_FALSE(cp.lights().isOn(kOtherLamp));
}

// Releasing the first of three lockers must move the others up in the display: 402 and 403 then
// fill slots 0 and 1, and a reader can take the first _contactCount slots without testing for
// gaps.
TEST_F(ThreatListTest, TheDisplayGetsEveryListedThreatWithoutHoles) {
  MCockpit& cp = start();
  CEntity* a = body(0.0f, 1000.0f, kSamSite, 401);
  CEntity* b = body(0.0f, 2000.0f, kSamSite, 402);
  CEntity* c = body(0.0f, 3000.0f, kSamSite, 403);
  for (CEntity* e : {a, b, c}) cp.onRadarLock(e, false);
  cp.onRadarUnlock(a, false);
  cp.update();
  // A reference to the shared record, so the values written by the second update() below are seen
  // through it as well.
  const CockpitDisplayData& r = *cockpitDisplayDataPtr;
  ASSERT_EQ(r._contactCount, 2);
  EXPECT_EQ(r._contacts[0].typeCode, 402);
  EXPECT_EQ(r._contacts[1].typeCode, 403);
  EXPECT_FLOAT_EQ(r._contacts[1].position[1], 3000.0f);
  EXPECT_EQ(r._contacts[1].threat, 1);
  // A new locker takes the next slot after the listed ones.
  CEntity* d = body(0.0f, 4000.0f, kSamSite, 404);
  cp.onRadarLock(d, false);
  cp.update();
  ASSERT_EQ(r._contactCount, 3);
  EXPECT_EQ(r._contacts[2].typeCode, 404);
}

// The list holds ten entries. Nine come from addLocker() and the tenth from addMissile(), which
// lists a launcher that is not there yet.
TEST_F(ThreatListTest, TenSlotsAndMissileCountsThatNeverWrap) {
  MCockpit& cp = start();
  ContactList& list = cp.contacts();
  std::vector<CEntity*> lockers;
  for (int i = 0; i < 9; ++i) lockers.push_back(body(100.0f * static_cast<float>(i), 5000.0f));
  for (CEntity* e : lockers) EXPECT_TRUE(list.addLocker(e));
  EXPECT_FALSE(list.addLocker(lockers[0])) << "listed already";
  CEntity* tenth = body(0.0f, 7000.0f);
  CEntity* eleventh = body(0.0f, 8000.0f);
  CEntity* missile = body(0.0f, 6000.0f, 23, 600);
  list.addMissile(tenth, missile);
  EXPECT_EQ(list.count(), 10u);
  EXPECT_EQ(list.entry(9).missileCount, 1) << "the launcher taking the tenth slot gets its missile";
  EXPECT_EQ(list.entry(9).threat, 1) << "a launcher is a threat";
  // With ten listed, a launch by an eleventh entity is dropped without disturbing the others, and
  // addLocker() reports the same by returning false.
  list.addMissile(eleventh, nullptr);
  EXPECT_FALSE(list.addLocker(eleventh));
  EXPECT_EQ(list.count(), 10u);

  // More endings than launches leave the count at 0, and the next launch counts again.
  list.missileGone(tenth, missile);
  // The first ending took the count from 1 to 0. This repeat must leave it there, because a count
  // below zero would swallow the next launch or wrap to a huge number.
  list.missileGone(tenth, missile);
  EXPECT_EQ(list.entry(9).missileCount, 0);
  EXPECT_FALSE(list.hasMissiles());
  // A launch without a missile entity still counts for its launcher, and an ending without one
  // takes it back.
  list.addMissile(tenth, nullptr);
  EXPECT_EQ(list.entry(9).missileCount, 1);
  list.missileGone(tenth, nullptr);
  EXPECT_FALSE(list.hasMissiles());
}

// The queue and the launcher's count follow different rules. Of the four launches far, near, far,
// fooled, the queue keeps near and far, while the count goes to 4.
TEST_F(ThreatListTest, MissilesAreQueuedOnceAndNotWhileTheyChaseADecoy) {
  MCockpit& cp = start();
  CEntity* launcher = body(0.0f, -9000.0f);
  CEntity* far = body(0.0f, -8000.0f, 23, 600);
  CEntity* near = body(0.0f, -2000.0f, 23, 600);
  CEntity* fooled = body(0.0f, -1000.0f, 23, 570);
  CEntity flare;
  // At 1000 m this missile would be first in the queue; only its decoy keeps it out.
  weapons.decoyed[fooled] = &flare;
  for (CEntity* m : {far, near, far, fooled}) cp.contacts().addMissile(launcher, m);
  EXPECT_EQ(cp.contacts().incomingMissiles(), (std::vector<CEntity*>{near, far}));
  EXPECT_EQ(cp.contacts().entry(0).missileCount, 4) << "the launcher counts every launch";
  cp.contacts().missileGone(launcher, near);
  EXPECT_EQ(cp.contacts().incomingMissiles(), (std::vector<CEntity*>{far}));
}

// At 1854 m to the mile, 200 nm is 370,800 m, so the locker at 380,000 m is listed but never
// returned as nearest.
TEST_F(ThreatListTest, TheNearestThreatLiesWithin200NauticalMilesAndDestroyedLockersLeave) {
  MCockpit& cp = start();
  CEntity* remote = body(0.0f, 380000.0f);
  CEntity* closer = body(0.0f, 50000.0f);
  CEntity* closest = body(0.0f, 20000.0f);
  cp.contacts().addLocker(remote);
  EXPECT_EQ(cp.contacts().nearestThreat(), nullptr);
  cp.contacts().addLocker(closest);
  cp.contacts().addLocker(closer);
  EXPECT_EQ(cp.contacts().nearestThreat(), closest);
  // Status 5 means destroyed. The entry is passed over and leaves the list, so the count of 2
  // stands for remote and closer.
  world.body(closest).status = 5;
  EXPECT_EQ(cp.contacts().nearestThreat(), closer);
  EXPECT_EQ(cp.contacts().count(), 2u);
}

// The failure clears the list, puts out the lamp and stops the missile warning without waiting for
// update(). Later events must then change nothing.
TEST_F(ThreatListTest, AFailedWarningReceiverIgnoresEveryEvent) {
  MCockpit& cp = start();
  CEntity* sam = body(0.0f, 20000.0f, kSamSite);
  cp.onRadarLock(sam, false);
  cp.onMissileLaunch(sam, body(0.0f, 10000.0f, 23, 600));
  cp.applyFailure(FailureFlags::kRwr);
  EXPECT_EQ(cp.contacts().count(), 0u);
  EXPECT_FALSE(cp.lights().isOn(kWeaponLamp));
  EXPECT_EQ(sounds.stopped.size(), 1u) << "the missile warning stops";
  // Sounds played before this point are part of the total, so the check compares with it and not
  // with zero.
  const int played = static_cast<int>(sounds.played.size());
  cp.onRadarLock(body(0.0f, 5000.0f, kSamSite), false);
  cp.onMissileLaunch(sam, nullptr);
  EXPECT_EQ(cp.contacts().count(), 0u);
  EXPECT_FALSE(cp.lights().isOn(kWeaponLamp));
  EXPECT_EQ(static_cast<int>(sounds.played.size()), played);
}

// An ordinary aircraft 3 km behind would be a threat, so only the type codes 220, 250 and 270 keep
// these off the list. A null locker is ignored as well.
TEST_F(ThreatListTest, SupportAircraftLockersAreNotListed) {
  MCockpit& cp = start();
  for (std::int32_t type : {220, 250, 270}) cp.onRadarLock(body(0.0f, -3000.0f, 3, type), false);
  cp.onRadarLock(nullptr, false);
  EXPECT_EQ(cp.contacts().count(), 0u);
}

// The second argument tells a local event (false) from one received over the network (true).
// Sending a received lock again would make the peers echo it between them.
TEST_F(ThreatListTest, InANetworkGameALockIsSentOnceAndAReceivedOneIsNotSentBack) {
  joinNetworkGame();
  MCockpit& cp = start();
  CEntity* sam = body(0.0f, 20000.0f, kSamSite);
  cp.onRadarLock(sam, false);
  cp.onRadarLock(sam, false);
  ASSERT_EQ(peers.messages.size(), 1u);
  NetBitStream stream;
  // The sent bytes are unpacked again, so the keys and the lock flag are checked in the form a
  // peer receives.
  stream.load(peers.messages[0].data(), peers.messages[0].size());
  RadarLockMessage lock;
  ASSERT_TRUE(lock.unpack(stream));
  EXPECT_EQ(lock.entityKey(), kOwnKey);
  EXPECT_EQ(lock.lockerKey(), world.body(sam).key);
  EXPECT_EQ(lock.lock(), 1);
  // The received unlock comes first, so the lock after it is a new one and not a repeat, and it
  // still must not be sent.
  cp.onRadarUnlock(sam, true);
  cp.onRadarLock(sam, true);
  EXPECT_EQ(peers.messages.size(), 1u);
}

}  // namespace
