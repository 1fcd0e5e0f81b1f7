// The cockpit's command handler, system modes, MFD pages and its network side.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "fake_store_weapons.h"
#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"

namespace {

// Records what the cockpit hands its aircraft.
class RecordingAircraft final : public CockpitAircraft {
 public:
  // The answer comes from a field the tests switch: with player false the cockpit belongs to an
  // aircraft flown by someone else, and unforced commands are ignored.
  bool playerControlled(const CEntity&) override { return player; }
  void motionInput(CEntity&, const MotionInput& input) override { inputs.push_back(input); }
  // Parameter 26 tells whether the aircraft stands on the ground and 5 is its speed. Every other
  // parameter reads 0.5, so a command that consults one gets the same middling value in all tests.
  float motionParameter(CEntity&, int parameter, const SimTime&) override {
    if (parameter == 26) return onGround;
    if (parameter == 5) return airspeed;
    return 0.5f;
  }
  void rackWeapons(CEntity&) override { calls.push_back("rack"); }
  void ejectPressed(CEntity&, const SimTime&) override { calls.push_back("eject"); }
  int viewMode(int camera) override { return camera == 0 ? mainMode : secondMode; }
  void panView(int camera, int second, int first, const SimTime&) override {
    calls.push_back("pan " + std::to_string(camera) + " " + std::to_string(second) + " " + std::to_string(first));
  }
  void setWeaponView(CEntity& weapon, const SimTime&) override { weaponViews.push_back(&weapon); }
  bool localAuthority(const CEntity&) override { return authority; }
  void readPlayerThrottle(CEntity&, const SimTime&) override { calls.push_back("throttle axis"); }
  void moveCamera(int camera, int command, const SimTime&) override {
    calls.push_back("move " + std::to_string(camera) + " " + std::to_string(command));
  }

  bool player = true;
  // Separate from player: authority decides whether this machine tells the peers, player whether
  // unforced commands act at all.
  bool authority = true;
  int mainMode = 1;
  int secondMode = 0;
  float onGround = 0.0f;
  // In the unit of the flight model, not knots: 100 is about 194 knots by the factor used in the
  // gear test, well below the 300 knot limit for lowering the gear.
  float airspeed = 100.0f;
  std::vector<CEntity*> weaponViews;
  std::vector<MotionInput> inputs;
  std::vector<std::string> calls;
};

class RecordingSounds final : public CockpitSounds {
 public:
  // A sound is recorded as one number, category * 1000 + index, so 25000 is category 25, index 0.
  // The id handed back is the count of sounds so far; it starts at 1, so it cannot be mistaken for
  // the 0 that playCode() returns.
  std::uint32_t play(const SoundKey& key) override {
    played.push_back(static_cast<int>(key.category * 1000 + key.index));
    return static_cast<std::uint32_t>(played.size());
  }
  std::uint32_t playCode(int) override { return 0; }
  void stop(std::uint32_t id) override { stopped.push_back(id); }
  std::vector<int> played;
  std::vector<std::uint32_t> stopped;
};

// The messages the cockpit sends, unpacked again.
class RecordingCommunicator final : public NetCommunicator {
 public:
  // Each message is packed and unpacked before it is recorded, so the tests see the values a
  // receiver would get, not the ones the sender held. A message that fails to unpack is left out
  // and shows as a wrong count.
  int send(NetMessageBase* message, const SimTime*) override {
    NetBitStream bits;
    message->pack(bits);
    NetBitStream in(bits.buffer().data(), bits.byteLength(), bits.cursor());
    if (message->type() == NetMsg::kCockpitCommand) {
      CockpitCommandMessage m;
      if (m.unpack(in)) commands.push_back(m);
    } else if (message->type() == NetMsg::kCockpitFailure) {
      CockpitFailureMessage m;
      if (m.unpack(in)) failures.push_back(m.failure());
    }
    return 1;
  }
  std::vector<CockpitCommandMessage> commands;
  std::vector<int> failures;
};

class Descriptions final : public CockpitDescriptions {
 public:
  bool describe(std::int32_t, CockpitDescription* out) override {
    out->mfdCount = mfds;
    out->second = second;
    return true;
  }
  // Read when the cockpit starts, so a change has no effect until the next start(). layout()
  // depends on that.
  int mfds = 3;
  int second = 1;
};

// The click of an accepted key, in the numbering of RecordingSounds::play(): category 35, index 0.
constexpr int kClick = 35000;

class CockpitCommandsTest : public ::testing::Test {
 protected:
  // The cockpit is made the local player's before it starts. The aircraft's recordings are cleared
  // afterwards so that tests see only their own commands; the sounds are not, so a test that
  // counts clicks clears them itself.
  void SetUp() override {
    playerCockpitPtr = &cockpit;
    cockpit.start();
    aircraft.calls.clear();
    aircraft.inputs.clear();
  }
  // These are globals that outlive the test. The communicator is a local object of one test, so
  // its pointer would dangle if it were left set.
  void TearDown() override {
    playerCockpitPtr = nullptr;
    netGameActive = 0;
    netCommunicatorPtr = nullptr;
  }
  // Unforced is the player's key press. Forced is the way a state is imposed on the cockpit, and
  // it also works for an aircraft the player does not fly.
  void send(int code, std::int32_t d0 = 0, std::int32_t d1 = 0, int forced = 0) {
    const std::int32_t data[2] = {d0, d1};
    MCockpit::handleCommand(&cockpit, code, data, forced);
  }
  void arm(std::int32_t kind, const char* name, int station, int rounds = 4) {
    cockpit.sms().armStation(storesRecord(kind, name, rounds), station);
  }
  // The cockpit with this many MFDs showing these pages (the hidden entries too): the
  // pages go up with three MFDs through the command that sets an MFD's page, and a restart
  // reads the MFD count again.
  void layout(int mfds, const std::vector<std::int32_t>& shown) {
    descriptions.mfds = 3;
    cockpit.start();
    // All three entries are written whatever the final MFD count, so the list must hold three
    // pages even for a cockpit with one MFD.
    for (int i = 0; i < 3; ++i) send(91, shown[static_cast<std::size_t>(i)], i);
    descriptions.mfds = mfds;
    cockpit.start();
    // The page commands above may click; the count begins after them.
    sounds.played.clear();
  }
  std::vector<std::int32_t> pages() const {
    return {cockpit.mfdPage(0), cockpit.mfdPage(1), cockpit.mfdPage(2)};
  }
  int clicks() const {
    int n = 0;
    for (int s : sounds.played) n += s == kClick ? 1 : 0;
    return n;
  }

  // The order of these members matters. Each fake is linked before the cockpit is built, and
  // members are destroyed in reverse, so the cockpit goes first while its fakes, links and owner
  // still exist.
  RecordingAircraft aircraft;
  UpLink<CockpitAircraft>::Scope scope{&aircraft};
  RecordingSounds sounds;
  UpLink<CockpitSounds>::Scope soundsScope{&sounds};
  Descriptions descriptions;
  UpLink<CockpitDescriptions>::Scope descriptionsScope{&descriptions};
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  CEntity owner;
  MCockpit cockpit{&owner};
};

TEST_F(CockpitCommandsTest, AnAircraftThePlayerDoesNotFlyTakesOnlyForcedCommands) {
  aircraft.player = false;
  // The value 80 is beyond the half deflection that would disengage the autopilot, so the stick
  // command would have an effect if it were accepted.
  for (int code : {1, 9, 12, 16, 17, 64, 90, 123}) send(code, 80, 0);
  EXPECT_TRUE(aircraft.inputs.empty());
  EXPECT_EQ(cockpit.colourStep(), 0);
  send(16, 0, 0, 1);
  EXPECT_EQ(cockpit.autopilotMode(), 2) << "started in the air at 1; forced, the key acts";
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  // Codes outside the table do nothing, and play nothing.
  aircraft.player = true;
  aircraft.inputs.clear();
  sounds.played.clear();
  // Now the player flies, so it is the code alone that stops these commands.
  for (int code : {0, -5, 2, 13, 58, 139, 1000}) send(code, 1, 1);
  EXPECT_TRUE(aircraft.inputs.empty());
  EXPECT_TRUE(sounds.played.empty());
}

// The limit is strict: 50 stays with the autopilot and 51 takes over, in either direction. Code 1
// looks at both of its axes, code 10 at its first value.
TEST_F(CockpitCommandsTest, TheStickAndRudderDisengageTheAutopilotBeyondHalfDeflection) {
  ASSERT_EQ(cockpit.autopilotMode(), 1) << "a start in the air engages it";
  struct Case {
    int code;
    std::int32_t d0, d1;
    bool disengages;
  };
  const Case cases[] = {{1, 50, -50, false}, {1, 0, 51, true}, {1, -51, 0, true}, {10, 50, 0, false}, {10, -51, 0, true}};
  for (const Case& c : cases) {
    cockpit.lights().set(IndicatorLights::kAutopilot, true);
    // The key cycles 1, 2, 0, 1 in the air, so the loop below ends from any state: a case that
    // left the autopilot at 0 needs one press, one that left it at 1 needs three.
    send(16);  // engaged once more: 1 -> 2 -> ... keep it at 1
    while (cockpit.autopilotMode() != 1) send(16);
    // The presses above may have changed the lamp. It is lit again so that the check sees only
    // what the stick or rudder does to it.
    cockpit.lights().set(IndicatorLights::kAutopilot, true);
    aircraft.inputs.clear();
    aircraft.calls.clear();
    send(c.code, c.d0, c.d1);
    EXPECT_EQ(cockpit.autopilotMode(), c.disengages ? 0 : 1) << c.code << " " << c.d0 << " " << c.d1;
    EXPECT_EQ(cockpit.lights().isOn(IndicatorLights::kAutopilot), !c.disengages);
    bool stickHandedOn = false;
    for (const MotionInput& in : aircraft.inputs) stickHandedOn = stickHandedOn || in.type == MI_JOYSTICK;
    if (c.code == 1) {
      EXPECT_EQ(stickHandedOn, c.disengages) << "a small deflection stays with the autopilot";
    }
    // From level flight the throttle is read again only when leaving the route.
    for (const std::string& call : aircraft.calls) EXPECT_NE(call, "throttle axis");
  }
}

// The start in the air leaves the state at 1, so four presses give 2, 0, 1 and 2. Each press sends
// the new state to the flight model, not the fact that a key was pressed.
TEST_F(CockpitCommandsTest, TheAutopilotKeyStepsItsStatesAndReachesTheFlightModel) {
  aircraft.onGround = 0.0f;
  std::vector<int> states;
  for (int i = 0; i < 4; ++i) {
    aircraft.inputs.clear();
    send(16);
    ASSERT_EQ(aircraft.inputs.size(), 1u);
    EXPECT_EQ(aircraft.inputs[0].type, MI_AUTOPILOT);
    EXPECT_EQ(aircraft.inputs[0].word1, cockpit.autopilotMode());
    states.push_back(cockpit.autopilotMode());
  }
  EXPECT_EQ(states, (std::vector<int>{2, 0, 1, 2}));
  aircraft.onGround = 1.0f;
  send(16);
  EXPECT_EQ(cockpit.autopilotMode(), 0) << "on the ground the key turns it off";
  EXPECT_FALSE(cockpit.lights().isOn(IndicatorLights::kAutopilot));
  // Failure 6 blocks the key.
  aircraft.onGround = 0.0f;
  // The state is 0 here and the next press would make it 1, so an unchanged 0 proves that the
  // failure stopped it.
  cockpit.failures().set(6);
  aircraft.inputs.clear();
  send(16);
  EXPECT_TRUE(aircraft.inputs.empty());
  EXPECT_EQ(cockpit.autopilotMode(), 0);
}

// With an engine cut out, a lever position above 5 is swallowed altogether. From 5 down it reaches
// the flight model, but the engine restarts only if neither fire nor damage stands against it:
// with failures 2 and 16 set, position 5 is handed on and failure 2 remains.
TEST_F(CockpitCommandsTest, ThrottleRestartsACutEngineOnlyFromIdleAndWhenItCan) {
  struct Case {
    const char* what;
    std::vector<int> failures;
    std::int32_t position;
    bool handedOn;
    bool restarted;
  };
  const Case cases[] = {
      {"cut out, throttle 6", {2}, 6, false, false},
      {"cut out, throttle 5", {2}, 5, true, true},
      {"cut out and burning", {2, 16}, 5, true, false},
      {"cut out, afterburner damaged", {2, 8}, 0, true, false},
      {"cut out, permanently damaged", {2, 22}, 0, true, false},
      {"right cut out, throttle 3", {3}, 3, true, true},
  };
  for (const Case& c : cases) {
    cockpit.failures().reset();
    for (int f : c.failures) cockpit.failures().set(f);
    aircraft.inputs.clear();
    send(9, c.position);
    EXPECT_EQ(aircraft.inputs.size(), c.handedOn ? 1u : 0u) << c.what;
    // The first failure in each list is the cut-out that gets checked, so it must stay in front.
    const int engine = c.failures.front();
    EXPECT_EQ(cockpit.failures().isSet(engine), !c.restarted) << c.what;
  }
  // The steps clear a cut-out with its afterburner failure; on the route they reach nothing.
  cockpit.failures().reset();
  cockpit.failures().set(2);
  cockpit.failures().set(8);
  aircraft.inputs.clear();
  // A throttle step is more lenient than the lever: failure 8 stops a restart through code 9, but
  // here it is cleared together with the cut-out.
  send(5);
  EXPECT_FALSE(cockpit.failures().isSet(2));
  EXPECT_FALSE(cockpit.failures().isSet(8));
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, MI_THROTTLE_UP);
  // With the autopilot on the route the throttle belongs to it, so neither a step nor a lever
  // position gets through.
  send(16);  // 1 -> 2: the route
  aircraft.inputs.clear();
  send(6);
  send(9, 50);
  EXPECT_TRUE(aircraft.inputs.empty());
}

// An indicator holds 0 for retracted, 1 for moving and 2 for extended. Index 3 is the flaps; 0 to
// 2 are the legs of the gear.
TEST_F(CockpitCommandsTest, FlapsMoveForThePlayerAndFollowTheForcedValueOtherwise) {
  SpecialIndicators& ind = cockpit.specialIndicators();
  ASSERT_EQ(ind.position(3), 0);
  send(12);
  EXPECT_EQ(ind.position(3), 1) << "the player's flaps take their time";
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, MI_FLAPS);
  EXPECT_EQ(aircraft.inputs[0].word1, 1);
  EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), 25000), 1);
  // While they move the key leaves the indicator alone.
  send(12);
  EXPECT_EQ(ind.position(3), 1);
  // A copy (not the local player) sets the state it is given at once; the same state twice
  // forced does nothing.
  playerCockpitPtr = nullptr;
  // The same cockpit now counts as a copy of somebody else's. Putting the flaps back to 0 gives
  // the forced value something to change.
  ind.setPosition(3, 0);
  aircraft.inputs.clear();
  send(12, 1, 0, 1);
  EXPECT_EQ(ind.position(3), 2);
  send(12, 1, 0, 1);
  // Two identical forced commands leave one input, so a repeated message does not move the flaps
  // again.
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].word1, 1);
  cockpit.failures().set(4);
  send(12, 0, 0, 1);
  EXPECT_EQ(ind.position(3), 2) << "failure 4 holds the flaps";
}

TEST_F(CockpitCommandsTest, TheGearRisesOnlyInTheAirAndComesDownOnlyBelow300Knots) {
  // The flight model's own configuration: forced, at once.
  send(14, 1, 0, 1);
  ASSERT_TRUE(cockpit.lights().isOn(IndicatorLights::kGearDown));
  // A forced command skips the moving state: all three legs are at 2 at once, where the player's
  // key leaves them at 1.
  for (int leg = 0; leg < 3; ++leg) EXPECT_EQ(cockpit.specialIndicators().position(leg), 2);
  aircraft.inputs.clear();
  aircraft.onGround = 1.0f;
  send(14);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kGearDown)) << "not on the ground";
  EXPECT_TRUE(aircraft.inputs.empty());
  aircraft.onGround = 0.0f;
  send(14);
  EXPECT_FALSE(cockpit.lights().isOn(IndicatorLights::kGearDown));
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].type, MI_GEAR);
  EXPECT_EQ(aircraft.inputs[0].word1, 0);
  EXPECT_EQ(cockpit.specialIndicators().position(0), 1) << "the legs take their time";
  EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), 30000), 1);
  // Lowering it fast moves no leg: nothing changes.
  for (int leg = 0; leg < 3; ++leg) cockpit.specialIndicators().setPosition(leg, 0);
  // 1.9427955 converts the flight model's speed to knots: 310 knots is about 159.6 and is refused,
  // 290 knots is about 149.3 and is accepted.
  aircraft.airspeed = 310.0f / 1.9427955f;
  aircraft.inputs.clear();
  send(14);
  EXPECT_FALSE(cockpit.lights().isOn(IndicatorLights::kGearDown));
  EXPECT_TRUE(aircraft.inputs.empty());
  aircraft.airspeed = 290.0f / 1.9427955f;
  send(14);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kGearDown));
  // Failure 7 holds the gear, forced or not.
  cockpit.failures().set(7);
  send(14, 0, 0, 1);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kGearDown));
}

// The player's key flips the brakes and ignores the value sent with it. On a copy the forced value
// is the state itself, so sending 0 while they are in leaves them in.
TEST_F(CockpitCommandsTest, SpeedBrakesToggleForThePlayerAndFollowTheForcedValueOtherwise) {
  send(17);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kSpeedBrakes));
  ASSERT_EQ(aircraft.inputs.size(), 1u);
  EXPECT_EQ(aircraft.inputs[0].word1, 1);
  EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), 28000), 1) << "the noise in the air";
  send(17);
  EXPECT_FALSE(cockpit.lights().isOn(IndicatorLights::kSpeedBrakes));
  // The brake noise goes on until it is stopped by its id, so retracting must produce exactly one
  // stop.
  EXPECT_EQ(sounds.stopped.size(), 1u);
  playerCockpitPtr = nullptr;
  send(17, 0, 0, 1);
  EXPECT_FALSE(cockpit.lights().isOn(IndicatorLights::kSpeedBrakes));
  send(17, 1, 0, 1);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kSpeedBrakes));
  cockpit.failures().set(5);
  send(17, 0, 0, 1);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kSpeedBrakes));
}

TEST_F(CockpitCommandsTest, FireNeedsAWeaponModeAndWithTheGearDownOnlyTheOverriddenGunFires) {
  arm(565, "Gun", 9, 100);
  arm(560, "Rocket", 1, 19);
  struct Case {
    const char* what;
    // The step command matters only together with presses; with no presses the cockpit stays in
    // navigation mode.
    int step;  // 0 none, 60 or 62 to choose a mode first
    int presses;
    bool gearDown;
    bool override_;
    // Zero means that no failure is set.
    int failure;
    bool fires;
  };
  const Case cases[] = {
      {"navigation mode", 0, 0, false, false, 0, false},
      {"gun in its air-to-air mode", 62, 1, false, false, 0, true},
      {"gun, gear down", 62, 1, true, false, 0, false},
      {"gun, gear down, override", 62, 1, true, true, 0, true},
      {"rockets, gear down", 60, 2, true, false, 0, false},
      {"rockets, gear down, override", 60, 2, true, true, 0, false},
      {"rockets", 60, 2, false, false, 0, true},
      {"weapons failed", 62, 1, false, false, 20, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own cockpit, because a weapon step depends on the mode and weapon the
    // earlier steps left behind.
    MCockpit fresh(&owner);
    playerCockpitPtr = &fresh;
    // The stores go on before start(), since the first start picks the gun from what is loaded.
    fresh.sms().armStation(storesRecord(565, "Gun", 100), 9);
    fresh.sms().armStation(storesRecord(560, "Rocket", 19), 1);
    fresh.selectType();
    fresh.start();  // the first start selects the gun
    const std::int32_t data[2] = {0, 0};
    // One press of 62 enters the gun's air-to-air mode. For 60 the first press enters the gun's
    // ground mode and only the second reaches the rockets, hence two presses in those cases.
    for (int i = 0; i < c.presses; ++i) MCockpit::handleCommand(&fresh, c.step, data, 0);
    fresh.lights().set(IndicatorLights::kGearDown, c.gearDown);
    fresh.setSafetyOverride(c.override_ ? 1 : 0);
    if (c.failure) fresh.failures().set(c.failure);
    weapons.launches.clear();
    MCockpit::handleCommand(&fresh, 64, data, 0);
    // Rockets leave in a ripple of scheduled releases: a running release counts.
    EXPECT_EQ(!weapons.launches.empty() || fresh.sms().releaseBusy(), c.fires) << c.what;
    MCockpit::handleCommand(&fresh, 65, data, 0);
    fresh.stop();
  }
  // The last fresh cockpit is gone, so the global must not keep pointing at it.
  playerCockpitPtr = &cockpit;
}

TEST_F(CockpitCommandsTest, WeaponStepsEnterTheWeaponsSystemModeAndItsPages) {
  arm(565, "Gun", 9, 100);
  arm(560, "Rocket", 1, 19);
  arm(570, "AIM-9", 2, 2);
  // The cockpit started in SetUp() without any stores, so the gun has to be selected by hand here.
  cockpit.sms().stations().selectStation(9);
  ASSERT_EQ(cockpit.systemMode(), 0);
  // In navigation with the gun selected, the first air-to-ground press only enters the
  // gun's ground mode; the next steps to the rockets.
  send(60);
  // Mode and index are checked together because several weapons share a mode: the gun's ground use
  // is mode 2 with index 4, the rockets are mode 1 with index 5, and the air-to-air missile is
  // mode 4 with index 1.
  EXPECT_EQ(cockpit.systemMode(), 2);
  EXPECT_EQ(cockpit.modeIndex(), 4);
  EXPECT_EQ(cockpit.sms().currentWeaponModel(), 565);
  send(60);
  EXPECT_EQ(cockpit.sms().currentWeaponModel(), 560);
  EXPECT_EQ(cockpit.systemMode(), 1);
  EXPECT_EQ(cockpit.modeIndex(), 5);
  EXPECT_TRUE(cockpit.isPageShown(1));
  send(62);
  EXPECT_EQ(cockpit.sms().currentWeaponModel(), 570);
  EXPECT_EQ(cockpit.systemMode(), 4);
  EXPECT_EQ(cockpit.modeIndex(), 1);
  // Back to navigation with the missile selected: the next 62 only enters its mode.
  send(98, 0);
  send(62);
  // The weapon is the same as before navigation: the press was spent on entering its mode, not on
  // stepping to another one.
  EXPECT_EQ(cockpit.sms().currentWeaponModel(), 570);
  EXPECT_EQ(cockpit.systemMode(), 4);
  // Selecting a station chooses its mode; an empty one is refused without a click.
  sounds.played.clear();
  send(76, 1);
  EXPECT_EQ(cockpit.systemMode(), 1);
  // Station 7 carries nothing, so the mode from station 1 stays, and the two commands together
  // make one click.
  send(76, 7);
  EXPECT_EQ(cockpit.systemMode(), 1);
  EXPECT_EQ(clicks(), 1);
}

// Both missiles are system mode 4; the index tells them apart, 8 for the anti-radiation one and 1
// for the other. Only index 8 brings page 10 and switches its radar on.
TEST_F(CockpitCommandsTest, SystemModesPutTheirPagesUpAndTheAntiRadiationRadar) {
  arm(590, "HARM", 1, 2);
  arm(570, "AIM-9", 2, 2);
  send(76, 1);
  EXPECT_EQ(cockpit.systemMode(), 4);
  EXPECT_EQ(cockpit.modeIndex(), 8);
  EXPECT_TRUE(cockpit.isPageShown(10));
  EXPECT_FALSE(cockpit.radar().isOff());
  // Kept now, because selecting the other missile must put exactly this page back in place of page
  // 10.
  const std::int32_t replaced = cockpit.pageBeforeAntiRadiation();
  send(76, 2);
  EXPECT_EQ(cockpit.modeIndex(), 1);
  EXPECT_TRUE(cockpit.radar().isOff()) << "another weapon switches the radar off";
  EXPECT_FALSE(cockpit.isPageShown(10));
  EXPECT_TRUE(cockpit.isPageShown(replaced)) << "and gives the page back";
  // Mode 5 (the guided bomb) cannot be chosen directly; mode 6 needs a pod.
  send(98, 5);
  EXPECT_EQ(cockpit.systemMode(), 4);
  send(98, 6);
  EXPECT_EQ(cockpit.systemMode(), 4);
  send(98, 0);
  EXPECT_EQ(cockpit.modeIndex(), 0);
  EXPECT_TRUE(cockpit.isPageShown(0));
}

TEST_F(CockpitCommandsTest, LeavingTheFlirModeForABombModeRestoresItsPageAndForNavigationKeepsIt) {
  // The pod and the Mk82 share kind 500, so the name is what makes one of them a pod.
  arm(500, "FLIR POD", 4, 1);
  arm(650, "GBU-15", 1, 2);
  arm(500, "Mk82", 2, 4);
  // Stores are searched for a pod at the start, and this one was loaded after SetUp() had started
  // the cockpit.
  cockpit.start();  // the pod is found
  ASSERT_EQ(cockpit.flirPod(), 1);
  // The guided bomb brings mode 5, the FLIR page 6 and the overlay with it, although mode 5 cannot
  // be asked for with code 98.
  send(76, 1);
  EXPECT_EQ(cockpit.systemMode(), 5);
  EXPECT_EQ(cockpit.modeIndex(), 6);
  EXPECT_EQ(cockpit.overlayIndex(), 2);
  EXPECT_TRUE(cockpit.isPageShown(6));
  send(76, 2);
  EXPECT_EQ(cockpit.systemMode(), 1);
  EXPECT_EQ(cockpit.overlayIndex(), 0) << "the overlay closes";
  EXPECT_FALSE(cockpit.isPageShown(6));
  EXPECT_TRUE(cockpit.isPageShown(1)) << "the bombs' page in its place";
  // With the navigation page on show already, navigation changes no page.
  send(91, 0, 2);
  send(76, 1);
  send(98, 0);
  EXPECT_EQ(cockpit.modeIndex(), 0);
  EXPECT_EQ(cockpit.overlayIndex(), 2) << "navigation keeps the overlay";
  EXPECT_TRUE(cockpit.isPageShown(6));
}

// The free MFD is the first entry that does not show page 2, the radar. With {2, 7, 3} that is 1
// and with {1, 2, 2} it is 0. If every entry shows the radar, or the cockpit has a single MFD, the
// answer is 0.
TEST_F(CockpitCommandsTest, FreeMfdAndPageUpFollowTheMfdCount) {
  struct Case {
    int mfds;
    std::vector<std::int32_t> pages;
    int free;
  };
  const Case cases[] = {
      {3, {2, 7, 3}, 1}, {3, {2, 2, 2}, 0}, {3, {1, 2, 2}, 0}, {2, {2, 2, 4}, 2}, {2, {2, 2, 2}, 0}, {1, {2, 7, 3}, 0},
  };
  for (const Case& c : cases) {
    layout(c.mfds, c.pages);
    EXPECT_EQ(cockpit.freeMfd(), c.free) << c.mfds << " MFDs";
  }
}

// Code 90 names only a page and lets the cockpit find the MFD, by the rule of the test above. Code
// 91 names the page first and then the MFD. A refused command must leave all three entries as they
// were, the hidden ones included.
TEST_F(CockpitCommandsTest, MfdPageCommandsAndTheirRefusals) {
  struct Case {
    const char* what;
    int mfds;
    std::vector<std::int32_t> before;
    int code;
    std::int32_t d0, d1;
    bool flirPod;
    std::vector<std::int32_t> after;
  };
  const Case cases[] = {
      {"radar on MFD 0: the page goes to MFD 1", 3, {2, 7, 3}, 90, 1, 0, false, {2, 1, 3}},
      {"MFD 0 takes it when it shows no radar", 3, {4, 2, 3}, 90, 1, 0, false, {1, 2, 3}},
      {"one MFD takes every page", 1, {2, 7, 3}, 90, 4, 0, false, {4, 7, 3}},
      {"page 5 never", 3, {2, 7, 3}, 90, 5, 0, false, {2, 7, 3}},
      {"a page shown is not put up twice", 3, {2, 7, 3}, 90, 3, 0, false, {2, 7, 3}},
      {"the FLIR page needs a pod", 3, {2, 7, 3}, 90, 6, 0, false, {2, 7, 3}},
      {"the FLIR page with a pod", 3, {2, 7, 3}, 90, 6, 0, true, {2, 6, 3}},
      {"91 sets the MFD named", 3, {2, 7, 3}, 91, 4, 2, false, {2, 7, 4}},
      {"91 never page 5", 3, {2, 7, 3}, 91, 5, 1, false, {2, 7, 3}},
      {"91 with an MFD the cockpit has not", 2, {2, 7, 3}, 91, 4, 2, false, {2, 7, 3}},
      {"91 with a negative MFD", 3, {2, 7, 3}, 91, 4, -1, false, {2, 7, 3}},
      {"91 far outside", 3, {2, 7, 3}, 91, 4, 1000000, false, {2, 7, 3}},
  };
  for (const Case& c : cases) {
    // Loaded before layout(), because the restarts inside it are what find the pod.
    if (c.flirPod) arm(500, "FLIR POD", 4, 1);
    layout(c.mfds, c.before);
    send(c.code, c.d0, c.d1);
    EXPECT_EQ(pages(), c.after) << c.what;
    if (c.flirPod) {
      EXPECT_EQ(cockpit.overlayIndex(), 2) << c.what;
      // Page 7 was on the MFD that took the FLIR page. It is remembered so that leaving the FLIR
      // mode can restore it.
      EXPECT_EQ(cockpit.pageBeforeFlir(), 7) << c.what;
      // The pod comes off again, or the next case would start with one.
      cockpit.sms().stations().clear();
    }
  }
}

// Each press moves on through groups 1, 2 and 0. Only MFD 1 changes its page, 7, then 1, then 0,
// while the radar page and page 3 stay beside it.
TEST_F(CockpitCommandsTest, TheNextSystemGroupCyclesGroupsPagesAndBands) {
  arm(565, "Gun", 9, 100);
  cockpit.sms().stations().selectStation(9);
  send(99);
  EXPECT_EQ(cockpit.systemGroup(), 1);
  EXPECT_EQ(pages(), (std::vector<std::int32_t>{2, 7, 3}));
  EXPECT_TRUE(cockpit.sensors().inAirBand());
  send(99);
  EXPECT_EQ(cockpit.systemGroup(), 2);
  EXPECT_EQ(pages(), (std::vector<std::int32_t>{2, 1, 3}));
  send(99);
  EXPECT_EQ(cockpit.systemGroup(), 0);
  EXPECT_EQ(cockpit.systemMode(), 0);
  EXPECT_EQ(pages(), (std::vector<std::int32_t>{2, 0, 3}));
  // The anti-radiation missile's group page.
  arm(590, "HARM", 1, 2);
  send(76, 1);
  send(99);
  send(99);
  // Two presses gave page 1 with the gun; with this missile the same two presses end on page 10,
  // with its radar on.
  EXPECT_EQ(cockpit.mfdPage(1), 10);
  EXPECT_FALSE(cockpit.radar().isOff());
}

TEST_F(CockpitCommandsTest, SmallCommandsAndTheirClicks) {
  struct Case {
    const char* what;
    int code;
    std::int32_t d0;
    // Looks at the cockpit after the command and tells whether it had its effect. A refused
    // command is tested the same way, by finding the state unchanged.
    std::function<bool(MCockpit&)> holds;
    bool clicks;
  };
  const Case cases[] = {
      {"colour step", 123, 0, [](MCockpit& c) { return c.colourStep() == 1 && cockpitColourStep == 1; }, false},
      {"off-view display", 124, 0, [](MCockpit& c) { return c.offViewDisplay() == 1; }, true},
      {"master caution off", 105, 0, [](MCockpit& c) { return !c.lights().isOn(0); }, true},
      {"point designation needs a pod", 106, 0, [](MCockpit& c) { return c.pointDesignation() == 0; }, false},
      {"select weapon", 57, 0, [](MCockpit&) { return true; }, true},
      {"ripple quantity up", 74, 1, [](MCockpit& c) { return c.sms().rippleQuantity() == 3; }, true},
      {"ripple spacing down, clamped", 75, 0, [](MCockpit& c) { return c.sms().rippleSpacing() == 10; }, true},
      {"next steerpoint", 101, 0, [](MCockpit& c) { return c.navigation().steerpointIndex() == 1; }, true},
      {"radar range up puts the radar page up", 33, 0, [](MCockpit& c) { return c.isPageShown(2); }, true},
  };
  for (const Case& c : cases) {
    // A new cockpit takes its colour step from this global, so it must be zero before each one is
    // built, or one case would carry over into the next.
    cockpitColourStep = 0;
    MCockpit fresh(&owner);
    playerCockpitPtr = &fresh;
    fresh.start();
    fresh.navigation().setRoute({NavWaypoint{}, NavWaypoint{}});  // two steerpoints to step through
    // The master caution lamp is lit first, so that the case which puts it out has something to
    // do.
    fresh.lights().set(0, true);
    sounds.played.clear();
    const std::int32_t data[2] = {c.d0, 0};
    MCockpit::handleCommand(&fresh, c.code, data, 0);
    EXPECT_TRUE(c.holds(fresh)) << c.what;
    EXPECT_EQ(clicks(), c.clicks ? 1 : 0) << c.what;
  }
  playerCockpitPtr = &cockpit;
  cockpitColourStep = 0;
  // Eleven colour steps come round to the start, and the next cockpit starts there.
  for (int i = 0; i < 11; ++i) send(123);
  // The steps run from 0 to 10 and the eleventh returns to 0.
  EXPECT_EQ(cockpit.colourStep(), 0);
  send(123);
  EXPECT_EQ(MCockpit(&owner).colourStep(), 1);
  cockpitColourStep = 0;
}

// The nine commands below give seven messages: firing (64) and putting up an MFD page (90) stay on
// this machine.
TEST_F(CockpitCommandsTest, CommandsThePeersMustSeeTravelOnlyFromTheDecidingMachine) {
  RecordingCommunicator communicator;
  netCommunicatorPtr = &communicator;
  netGameActive = 1;
  // With the legs up the gear key means lowering, so the state that should travel is known to be
  // 1.
  for (int leg = 0; leg < 3; ++leg) cockpit.specialIndicators().setPosition(leg, 0);
  send(14);  // the gear comes down
  send(12);
  send(17);
  send(18, 3, 4);
  send(19, 5, 6);
  send(70, 7, 8);
  send(73, 9, 10);
  send(64);
  send(90, 1);
  ASSERT_EQ(communicator.commands.size(), 7u);
  struct Expect {
    int code, d0, d1;
  };
  // The keys for gear, flaps and brakes were sent with 0, yet 1 travels: the message carries the
  // resulting state, not the key press, so a copy that receives it need not know what state it was
  // in. The other codes pass both of their values through unchanged.
  const Expect expected[] = {{14, 1, 0}, {12, 1, 0}, {17, 1, 0}, {18, 3, 4}, {19, 5, 6}, {70, 7, 8}, {73, 9, 10}};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(communicator.commands[i].code(), expected[i].code);
    EXPECT_EQ(communicator.commands[i].argument(0), expected[i].d0) << expected[i].code;
    EXPECT_EQ(communicator.commands[i].argument(1), expected[i].d1) << expected[i].code;
    EXPECT_EQ(communicator.commands[i].commandFlag(), 0);
  }
  // Flaps, gear and brakes go out only for the local player; nothing without authority.
  communicator.commands.clear();
  // The cockpit is no longer the local player's, but this machine still has authority. Code 12
  // therefore stays at home while code 18 still goes out.
  playerCockpitPtr = nullptr;
  send(12, 0, 0, 1);
  send(18);
  ASSERT_EQ(communicator.commands.size(), 1u);
  EXPECT_EQ(communicator.commands[0].code(), 18);
  aircraft.authority = false;
  send(18);
  send(73);
  // The count is still the one message from before, so neither of the two commands sent without
  // authority went out.
  EXPECT_EQ(communicator.commands.size(), 1u);
  // A failure the deciding machine applies goes out once; a copy's does not.
  aircraft.authority = true;
  cockpit.applyFailure(4);
  aircraft.authority = false;
  // A failure that arrives from the network is set here but not sent on, so it cannot travel back
  // and forth between the machines.
  cockpit.receiveNetworkFailure(5);
  EXPECT_EQ(communicator.failures, (std::vector<int>{4}));
  EXPECT_TRUE(cockpit.failures().isSet(5));
}

TEST_F(CockpitCommandsTest, APeersCommandRunsOnlyTheCodesThatTravel) {
  arm(565, "Gun", 9, 100);
  // The gun is loaded and its mode entered first, so that code 64 would really fire if a peer's
  // command could reach it.
  send(62);
  playerCockpitPtr = nullptr;
  aircraft.player = false;
  // Pages and mode are noted after the weapon step, since that step may have changed them.
  const std::vector<std::int32_t> before = pages();
  const std::int32_t mode = cockpit.systemMode();
  weapons.launches.clear();
  // Hostile codes with hostile data: MFD pages far outside, fire, cheats, camera, start.
  struct Hostile {
    int code;
    std::int32_t d0, d1;
  };
  const Hostile hostile[] = {{91, 4, 32767},  {91, 4, -32768}, {90, 6, 0},  {64, 0, 0},   {66, 0, 0},
                             {98, 3, 0},      {99, 0, 0},      {76, 9, 0},  {110, 12, 0}, {123, 0, 0},
                             {116, 0, 0},     {115, 0, 0},     {16, 0, 0},  {1, 100, 100}, {0, 0, 0},
                             {65535, 0, 0},   {-1, 0, 0}};
  // The result must be the same whether the code is known but local, such as 91, or outside the
  // table, such as 65535 and -1: nothing on this cockpit moves.
  for (const Hostile& h : hostile) cockpit.receiveNetworkCommand(h.code, h.d0, h.d1, 1);
  EXPECT_EQ(pages(), before);
  EXPECT_EQ(cockpit.systemMode(), mode);
  EXPECT_TRUE(weapons.launches.empty());
  EXPECT_EQ(cockpit.colourStep(), 0);
  EXPECT_EQ(cockpit.state(), CockpitSubsystem::kStarted);
  EXPECT_TRUE(aircraft.inputs.empty());
  // The codes that travel do act on the copy.
  cockpit.receiveNetworkCommand(14, 1, 0, 1);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kGearDown));
  cockpit.receiveNetworkCommand(17, 1, 0, 1);
  EXPECT_TRUE(cockpit.lights().isOn(IndicatorLights::kSpeedBrakes));
  // The same seven codes that the test before this one sees going out. A code added to one side
  // has to be added to the other, or the copies would ignore it.
  for (int code : {12, 14, 17, 18, 19, 70, 73}) EXPECT_TRUE(MCockpit::isNetworkCommand(code)) << code;
  for (int code : {1, 16, 64, 91, 110, 115, 116}) EXPECT_FALSE(MCockpit::isNetworkCommand(code)) << code;
}

}  // namespace
