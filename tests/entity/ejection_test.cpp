#include "entity/ejection_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "entity/destruction_services.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/subpart_motion.h"
#include "kernel/game_events.h"
#include "kernel/motion_types.h"
#include "kernel/settings.h"
#include "kernel/sim_world.h"
#include "motion/ejection_entry.h"
#include "motion/mmotion.h"
#include "motion/motion_services.h"
#include "motion/parachute_motion.h"
#include "motion/stationary_motion.h"
#include "platform/paths.h"
#include "sim_fixture.h"
#include "test_folder.h"

namespace {

::testing::AssertionResult nearVector(const Vector3& actual, const Vector3& expected) {
  // One hundredth of a unit absorbs the float rounding of heights around 1100.
  if (distance(actual, expected) <= 0.01f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

constexpr float kDeg = 3.1415927f / 180.0f;

// The aircraft's motion: it stands at its pose and keeps every input it is given.
struct InputRecordingMotion : StationaryMotion {
  using StationaryMotion::StationaryMotion;
  void handleMotionInput(const MotionInput* input) override { inputs.push_back(*input); }
  std::vector<MotionInput> inputs;
};

// Stands in for the camera, radio and debriefing. Camera 1 is the one that exists here; a test
// sets what it watches and in which mode, and reads the recorded calls afterwards.
struct RecordingServices : MotionServices {
  struct Attach {
    SimTime time;
    CEntity* entity;
    CameraViewRequest view;
  };
  void detonateWeapon(CEntity&, const SimTime&, const SixDegFreedom&) override {}
  int notifyNearTarget(CEntity&, const SimTime&) override { return 0; }
  int currentCameraIndex() override { return 1; }
  int cameraViewMode(int camera) override { return camera == 1 ? mode : -1; }
  CEntity* cameraEntity(int camera) override { return camera == 1 ? viewed : nullptr; }
  float currentCameraZoom() override { return 1.0f; }
  void attachCameraToEntity(const SimTime& t, CEntity* entity, const CameraViewRequest& view) override {
    attaches.push_back({t, entity, view});
  }
  // The call carries no time, so the simulation clock is noted with it.
  void sayEjected(CEntity& aircraft) override { phrases.emplace_back(&aircraft, currentSimTime()); }
  void debriefingEvent(CEntity& entity, int code) override { debriefings.emplace_back(&entity, code); }

  int mode = 0;
  CEntity* viewed = nullptr;
  std::vector<Attach> attaches;
  std::vector<std::pair<CEntity*, SimTime>> phrases;
  std::vector<std::pair<CEntity*, int>> debriefings;
};

struct RecordingWorld : SimWorld {
  int handleGameEvent(SimUnit&, int code, const std::int32_t* data) override {
    // Just the first data word is kept; for the player-out event it holds the packed id of the
    // aircraft.
    events.push_back({code, data[0], currentSimTime()});
    return 0;
  }
  void createWorldManagers(SimUnit&) override {}
  void destroyWorldManagers(SimUnit&) override {}
  void afterStep(const SimTime&) override {}
  struct Event {
    int code;
    std::int32_t data;
    SimTime time;
  };
  std::vector<Event> events;
  std::vector<Event> playerOut() const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.code == GEV_PLAYER_OUT) out.push_back(e);
    return out;
  }
};

struct PilotLibrary : GraphicObjectLibrary {
  AircraftGraphicObject* findObject(int id) override { return id == 30043 ? &pilot : nullptr; }
  AircraftGraphicObject pilot{GraphicKind::kPolygon};
};

class EjectionTest : public SimFixture {
 protected:
  // Subparts 20 and 21 are the seats, one on either side of the centre line, and 22 and 23 are the
  // parts that fly off first. The two parachuters are handed to the manager as plain pointers,
  // while the fixture owns them.
  EjectionTest() {
    model.addSubpart(std::make_unique<SubpartGraphicObject>(model, 20, nullptr), Vector3{0.0f, 1.0f, 0.01f}, 1);
    model.addSubpart(std::make_unique<SubpartGraphicObject>(model, 21, nullptr), Vector3{0.0f, -1.0f, 0.01f}, 1);
    model.addSubpart(std::make_unique<SubpartGraphicObject>(model, 22, nullptr), Vector3{0.0f, 2.0f, 0.5f}, 1);
    model.addSubpart(std::make_unique<SubpartGraphicObject>(model, 23, nullptr), Vector3{0.0f, 3.0f, 0.5f}, 1);
    for (std::uint32_t i = 1; i <= 2; ++i) {
      reserve.push_back(std::make_unique<UnarmedObject>(makeEntityId(4, i)));
      EjectionManager::instance().addParachuter(reserve.back().get());
    }
    advance(1.0);
  }
  // Runs before the members are destroyed, so the manager is gone before the parachuters it points
  // to.
  ~EjectionTest() override { EjectionManager::destroyInstance(); }

  // A player's aircraft standing at the height above the flat ground, with the roll.
  CONTROLLEDAIRCRAFT& aircraftAt(float height, float roll = 0.0f) {
    // Held by pointer, so references handed to a test stay valid when the vector grows.
    auto& a = *aircraft.emplace_back(std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, ++seq)));
    a.visuals()->setSlot(1, &model);
    // The component looks its subparts up in the model, so the model has to be in its slot first.
    thrower(a).findSubparts();
    // Hidden visuals and flag 1 are the state of a player sitting in the cockpit. A successful
    // ejection has to undo both.
    a.visuals()->hide();
    a.subpartMotion()->setFlag(1);
    MMotion& unit = *a.motion();
    auto motion = std::make_unique<InputRecordingMotion>(EK_AIRCRAFT, &unit);
    // The motion unit takes ownership below; this pointer lets the test read the inputs and refers
    // to the aircraft made last.
    inputs = motion.get();
    unit.setPendingMotion(std::move(motion));
    unit.switchToPendingMotionAt(now(), SixDegFreedom{{0.0f, 0.0f, 0.1f + height}, Orientation(0.0f, roll, 0.0f)},
                                 zeroVector());
    // This also makes the aircraft the player's own, so the one created last is what
    // playerAircraftPtr points to.
    a.status()->switchControlStatus(PLAYER_CONTROLLED);
    return a;
  }
  static SubpartThrowMotion& thrower(CEntity& a) { return *dynamic_cast<SubpartThrowMotion*>(a.subpartMotion()); }
  void triplePress(CEntity& a) {
    // The presses lie 0.3 s apart, well inside the one second allowed between neighbours.
    for (double gap : {0.0, 0.3, 0.3}) {
      advance(gap);
      pressEjectKey(&a, now());
    }
  }
  // Advances in steps of 0.05 s and may pass t by less than one step. The small slack keeps a
  // clock that rounding left just short of t from taking a whole step more.
  void runUntil(SimTime t) {
    while (now() < t - 1e-9) advance(0.05);
  }

  // Members are destroyed in reverse order, so a link ends before the object it points to, and the
  // aircraft go before the model and the services they use.
  AircraftGraphicObject model{GraphicKind::kPolygon};
  PilotLibrary library;
  UpLink<GraphicObjectLibrary>::Scope libraryLink{&library};
  RecordingServices services;
  UpLink<MotionServices>::Scope servicesLink{&services};
  RecordingWorld world;
  UpLink<SimWorld>::Scope worldLink{&world};
  EntityEjectionEntry entry;
  UpLink<EjectionEntry>::Scope entryLink{&entry};
  std::vector<std::unique_ptr<UnarmedObject>> reserve;
  std::vector<std::unique_ptr<CONTROLLEDAIRCRAFT>> aircraft;
  InputRecordingMotion* inputs = nullptr;
  std::uint32_t seq = 0;
};

TEST_F(EjectionTest, TheThirdQuickPressEjects) {
  struct Case {
    std::vector<double> presses;
    bool ejects;
  };
  // The limit of 1 s applies between neighbouring presses, not to the whole series: 0, 0.9 and 1.8
  // eject. A gap of exactly 1.0 starts a new count, so 0, 1.0, 1.5 has reached two presses and the
  // one at 2.0 is the third.
  const Case cases[] = {{{0.0, 0.9, 1.8}, true}, {{0.0, 1.0, 1.5}, false}, {{0.0, 1.0, 1.5, 2.0}, true}};
  for (const Case& c : cases) {
    CONTROLLEDAIRCRAFT& a = aircraftAt(1000.0f);
    const SimTime base = now();
    for (double t : c.presses) EjectionManager::instance().onEjectKey(&a, base + t);
    EXPECT_EQ(thrower(a).isEjected(), c.ejects) << c.presses.size();
    EXPECT_EQ(a.status()->controlMode(), c.ejects ? UNCONTROLLED : PLAYER_CONTROLLED);
    advance(5.0);  // the next series starts afresh
  }
}

TEST_F(EjectionTest, ASuccessfulEjectionRunsItsSequence) {
  CONTROLLEDAIRCRAFT& a = aircraftAt(1000.0f);
  triplePress(a);
  // The third press is the zero point of the times checked below.
  const SimTime t = now();
  // The three inputs come in this order while the aircraft still has its motion: autopilot word 0,
  // then type 25 with word 0, then a fixed stick deflection.
  ASSERT_EQ(inputs->inputs.size(), 3u);
  EXPECT_EQ(inputs->inputs[0].type, MI_AUTOPILOT);
  EXPECT_EQ(inputs->inputs[0].word1, 0);
  EXPECT_EQ(inputs->inputs[1].type, 25);
  EXPECT_EQ(inputs->inputs[1].word1, 0);
  EXPECT_EQ(inputs->inputs[2].type, MI_JOYSTICK);
  EXPECT_FLOAT_EQ(inputs->inputs[2].value1, 0.2f);
  EXPECT_FLOAT_EQ(inputs->inputs[2].value2, 0.1f);
  EXPECT_EQ(a.status()->controlMode(), UNCONTROLLED);
  EXPECT_EQ(services.debriefings, (std::vector<std::pair<CEntity*, int>>{{&a, 0}}));
  // The aircraft is now seen from outside, so the cockpit hiding set up by the fixture has been
  // taken back.
  EXPECT_TRUE(a.visuals()->visible());
  EXPECT_EQ(a.subpartMotion()->flag(), 0);
  ASSERT_EQ(services.attaches.size(), 1u);
  EXPECT_EQ(services.attaches[0].entity, &a);
  EXPECT_EQ(services.attaches[0].view.offset, Vector3(1500.0f, 900.0f, -200.0f));
  EXPECT_NEAR(services.attaches[0].view.angles.yaw, 120.0f * kDeg, 1e-5f);
  EXPECT_EQ(services.attaches[0].view.mode, 19);
  EXPECT_FLOAT_EQ(services.attaches[0].view.scale, 2.0f);
  EXPECT_TRUE(world.playerOut().empty());

  // The parts fly off at once and are gone after 34 steps; the seats wait for 2 s.
  SubpartThrowMotion& parts = thrower(a);
  // The attached records are the two seats; the parts 22 and 23 are tracked separately by their
  // subpart number.
  EXPECT_EQ(parts.attachedCount(), 2);
  runUntil(t + 1.0);
  // At 3 units a step, about twenty steps have carried the part some 60 units up.
  EXPECT_GT(parts.partOffset(22).z, 50.0f);
  EXPECT_EQ(parts.partsShown(), 1);
  runUntil(t + 1.8);
  EXPECT_EQ(parts.partsShown(), 0);
  EXPECT_EQ(parts.attachedAt(0)->offset, Vector3(0.0f, 1.0f, 0.01f)) << "the seats have not moved yet";
  runUntil(t + 2.05);
  EXPECT_GT(parts.attachedAt(0)->offset.z, 0.0f);

  // Each seat becomes a parachuter at its place after 34 steps, the 34th 1.65 s after the first.
  runUntil(t + 3.6);
  EXPECT_FALSE(reserve[0]->visuals()->visible());
  while (!reserve[0]->visuals()->visible() && now() < t + 4.0) advance(0.05);
  // The first step is at 2 s and the 34th comes 33 steps of 0.05 s later, at 3.65 s. The tolerance
  // is one step of the loop plus rounding.
  EXPECT_NEAR(now(), t + 3.65, 0.051);
  EXPECT_EQ(parts.attachedCount(), 0);
  ASSERT_TRUE(reserve[0]->visuals()->visible());
  ASSERT_TRUE(reserve[1]->visuals()->visible());
  EXPECT_EQ(EjectionManager::instance().nextIndex(), 0u) << "both used, the next is the first again";
  auto* chute = dynamic_cast<CMParachuteMotion*>(reserve[0]->motion()->currentMotion());
  ASSERT_NE(chute, nullptr);
  // Where the seats were, straight above the aircraft.
  EXPECT_TRUE(nearVector(reserve[0]->motion()->position(now()), Vector3(0.0f, 1.0f, 1000.1f + 102.01f)));
  EXPECT_TRUE(nearVector(reserve[1]->motion()->position(now()), Vector3(0.0f, -1.0f, 1000.1f + 102.01f)));

  // The radio at T + 4.5, the camera onto the first parachuter at T + 5.
  runUntil(t + 4.45);
  EXPECT_TRUE(services.phrases.empty());
  runUntil(t + 4.55);
  ASSERT_EQ(services.phrases.size(), 1u);
  EXPECT_EQ(services.phrases[0].first, &a);
  runUntil(t + 5.05);
  ASSERT_EQ(services.attaches.size(), 2u);
  EXPECT_EQ(services.attaches[1].entity, reserve[0].get());
  EXPECT_NEAR(services.attaches[1].time, t + 5.0, 1e-6);
  EXPECT_EQ(services.attaches[1].view.offset, Vector3(1000.0f, 600.0f, 200.0f));

  // Game event 127 when the parachute flight ends, once per parachuter brought into play.
  runUntil(chute->lastTimeToUse() + 0.1);
  const auto out = world.playerOut();
  ASSERT_FALSE(out.empty());
  EXPECT_NEAR(out[0].time, chute->lastTimeToUse(), 0.06);
  EXPECT_EQ(static_cast<std::uint32_t>(out[0].data), a.id().pack());

  // A second triple press does nothing.
  services.attaches.clear();
  triplePress(a);
  EXPECT_TRUE(services.attaches.empty());
}

TEST_F(EjectionTest, LowOrUpsideDownTheEjectionTakesThePlayerOutAtOnce) {
  struct Case {
    float height;
    float rollDegrees;
    bool fails;
  };
  // At 49 the ejection fails even when level. At 150 it depends on the roll: 80 degrees succeeds
  // and 100 fails, while -300 is the same attitude as 60 and succeeds. At 250 even 170 degrees
  // does no harm.
  const Case cases[] = {{49.0f, 0.0f, true},   {150.0f, 100.0f, true}, {150.0f, 80.0f, false},
                        {250.0f, 170.0f, false}, {150.0f, -300.0f, false}};
  for (const Case& c : cases) {
    world.events.clear();
    services.attaches.clear();
    CONTROLLEDAIRCRAFT& a = aircraftAt(c.height, c.rollDegrees * kDeg);
    triplePress(a);
    // A failed ejection reports the player out within this hundredth of a second; a successful one
    // does so when the parachute flight ends.
    advance(0.01);
    EXPECT_TRUE(thrower(a).isEjected()) << c.height << " " << c.rollDegrees;
    EXPECT_EQ(world.playerOut().size(), c.fails ? 1u : 0u) << c.height << " " << c.rollDegrees;
    EXPECT_EQ(services.attaches.size(), c.fails ? 0u : 1u) << c.height << " " << c.rollDegrees;
    advance(5.0);
    EXPECT_EQ(services.phrases.back().first, &a) << "the radio report comes all the same";
    // Gives the parachute flights of this case time to run on before the next one clears the
    // recorded events and draws on the same two parachuters.
    advance(60.0);
  }
}

TEST_F(EjectionTest, AnotherAircraftMovesOnlyACameraThatWatchesItAndReusesTheReserveInTurn) {
  CONTROLLEDAIRCRAFT& other = aircraftAt(1000.0f);
  CONTROLLEDAIRCRAFT& player = aircraftAt(1000.0f);
  // The aircraft made second took over as the player's, so the first one ejects as somebody
  // else's.
  ASSERT_EQ(playerAircraftPtr, &player);

  services.mode = 6;
  services.viewed = &player;  // the camera watches someone else
  triplePress(other);
  EXPECT_TRUE(thrower(other).isEjected());
  EXPECT_TRUE(services.attaches.empty());
  advance(10.0);

  CONTROLLEDAIRCRAFT& third = aircraftAt(1000.0f);
  // Creating the third aircraft made it the player's, so the role is handed back before it ejects.
  playerAircraftPtr = &player;
  services.viewed = &third;
  triplePress(third);
  ASSERT_EQ(services.attaches.size(), 1u);
  EXPECT_EQ(services.attaches[0].entity, &third);
  runUntil(now() + 5.1);
  ASSERT_EQ(services.attaches.size(), 2u) << "the camera change follows";
  // The first ejection's parachuters were brought into play again: their earlier flights
  // were stopped first, so no update of theirs is left queued.
  for (auto& man : reserve) {
    auto* earlier = dynamic_cast<CMParachuteMotion*>(man->motion()->previousMotion());
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->updateEventId(), 0u);
  }
  runUntil(now() + 60.0);
  EXPECT_TRUE(world.playerOut().empty()) << "not the player's ejection";
}

TEST_F(EjectionTest, TheThrowComponentAnswersItsSubparts) {
  CONTROLLEDAIRCRAFT& a = aircraftAt(1000.0f);
  SubpartThrowMotion& parts = thrower(a);
  // Starts from -1, so a subpart the component does not answer for comes back as -1, apart from 0
  // for hidden and 1 for shown.
  auto shown = [&](int id) {
    std::int32_t s = -1;
    Vector3 offset;
    Orientation o;
    parts.animateSubpart(now(), id, &s, &offset, &o);
    return s;
  };
  for (int id : {20, 21, 22, 23}) EXPECT_EQ(shown(id), 0) << "hidden from the cockpit " << id;
  parts.setFlag(0);
  for (int id : {20, 21, 22, 23}) EXPECT_EQ(shown(id), 1) << id;
  EXPECT_EQ(shown(24), -1) << "answered by the aircraft's motion";

  // The start lies far in the future, yet the model's own seat is hidden at once because an
  // attached record has taken its place. Looking the subparts up again brings it back.
  parts.throwSeats(now() + 100.0);
  EXPECT_EQ(shown(20), 0);
  EXPECT_EQ(shown(22), 1);
  parts.findSubparts();
  EXPECT_EQ(shown(20), 1);

  // Ten degrees a question, whichever of the four spinners is asked.
  for (int i = 0; i < 36; ++i) shown(29 + i % 4);
  EXPECT_FLOAT_EQ(parts.spinAngle(), 360.0f);
  shown(31);
  EXPECT_FLOAT_EQ(parts.spinAngle(), 0.0f);

  // A record taken out of the list is freed and the others keep their order.
  const int before = parts.attachedCount();
  parts.attachObject(&library.pilot, Vector3{1.0f, 0.0f, 0.0f}, Orientation(), 0);
  parts.attachObject(&library.pilot, Vector3{2.0f, 0.0f, 0.0f}, Orientation(), 0);
  // Takes out the first of the two new records, so the second, at x = 2, moves down into its
  // index.
  parts.removeAttached(before);
  ASSERT_EQ(parts.attachedCount(), before + 1);
  EXPECT_EQ(parts.attachedAt(before)->offset.x, 2.0f);
}

TEST_F(EjectionTest, ADestroyedWreckEndsKilledOnce) {
  EntityDestructionServices destruction;
  CONTROLLEDAIRCRAFT& a = aircraftAt(1000.0f);
  destruction.markKilled(a);
  EXPECT_EQ(a.status()->status(), LifeStatus::kKilled);
  // Made directly, without the fixture's model, motion and player control; number 99 keeps clear
  // of the ids that aircraftAt counts up.
  auto& b = *aircraft.emplace_back(std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 99)));
  b.status()->setStatus(0.0f, LifeStatus::kDestroyed, nullEntityId());
  destruction.markKilled(b);
  EXPECT_EQ(b.status()->status(), LifeStatus::kDestroyed) << "a destroyed entity is not set again";
}

// The [Eject] settings: usable values are taken when the manager and the throw component
// are made, unusable ones keep the values held so far.
TEST_F(EjectionTest, TheSettingsKeepTheirValuesWhereTheFileHoldsNoUsableOne) {
  TestFolder folder("kov-eject");
  const std::filesystem::path previousRoot = kov::platform::PathService::instance().root();
  kov::platform::PathService::instance().setRoot(folder.path());
  // Writes a settings file and has it read afresh. The stream is a temporary, so the file is
  // closed before anything reads it. The cached table and the old manager must both go, or the
  // earlier values would be used; the throw component is built just so that its constructor reads
  // Speed.
  auto reread = [&](const char* text) {
    std::ofstream(folder / "KOV.ibx") << "[Eject]\n" << text;
    releaseProfileTable();
    EjectionManager::destroyInstance();
    SubpartThrowMotion parts(nullptr);
    return EjectionManager::instance().settings();
  };
  // Negative, zero and not-a-number values are refused here and the old ones stay: 5 for the
  // fly-by, 1 for the key distance, 3 for the speed. For RandomFlyby, 0 is a usable value and is
  // taken.
  EjectionSettings s = reread("Interval=3.5\nParachuterFlyBy=-2\nRandomFlyby=0\nEjectKeyTimeDistance=nan\nSpeed=0\n");
  EXPECT_FLOAT_EQ(s.interval, 3.5f);
  EXPECT_FLOAT_EQ(s.parachuterFlyBy, 5.0f);
  EXPECT_EQ(s.randomFlyby, 0);
  EXPECT_FLOAT_EQ(s.keyTimeDistance, 1.0f);
  EXPECT_FLOAT_EQ(subpartThrowSpeed(), 3.0f);
  // Sets 2.0, 1 and 3.0 again, as values held beyond one manager would otherwise carry the first
  // file's numbers into later tests.
  s = reread("Interval=2.0\nRandomFlyby=1\nSpeed=3.0\n");
  EXPECT_FLOAT_EQ(s.interval, 2.0f);
  EXPECT_EQ(s.randomFlyby, 1);
  // Drops the table read from the temporary folder before the path root goes back.
  releaseProfileTable();
  kov::platform::PathService::instance().setRoot(previousRoot);
}

}  // namespace
