// A started player cockpit in a world of bodies, on a scheduler driven by a manual clock,
// with its sounds, flight-model inputs, texts and network messages recorded: the fixture
// of the threat list, failure and panel tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "fake_sensor_world.h"
#include "fake_store_weapons.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "platform/random.h"
#include "platform/time.h"

// Records sounds instead of playing them. play() and playCode() share one counter, so ids start at
// 1, do not repeat between the two, and can be matched with those in stopped.
class RecordingCockpitSounds final : public CockpitSounds {
 public:
  struct Played {
    int category;
    int index;
  };
  std::uint32_t play(const SoundKey& key) override {
    played.push_back({static_cast<int>(key.category), static_cast<int>(key.index)});
    return ++lastId;
  }
  std::uint32_t playCode(int code) override {
    codes.push_back(code);
    return ++lastId;
  }
  void stop(std::uint32_t id) override { stopped.push_back(id); }
  // Counts plays by category and index since the fixture's start() last cleared the list; sounds
  // played by code are kept apart in codes.
  int count(int category, int index) const {
    return static_cast<int>(std::count_if(played.begin(), played.end(), [&](const Played& p) {
      return p.category == category && p.index == index;
    }));
  }

  std::vector<Played> played;
  std::vector<int> codes;
  std::vector<std::uint32_t> stopped;
  std::uint32_t lastId = 0;
};

class PanelAircraft final : public CockpitAircraft {
 public:
  bool playerControlled(const CEntity&) override { return player; }
  void motionInput(CEntity&, const MotionInput& input) override { inputs.push_back(input); }
  float motionParameter(CEntity&, int parameter, const SimTime&) override {
    // A parameter outside the table reads as 0, so a test sets just the values it cares about.
    return parameter >= 0 && parameter < 32 ? values[static_cast<std::size_t>(parameter)] : 0.0f;
  }
  void rackWeapons(CEntity&) override {}
  void ejectPressed(CEntity&, const SimTime&) override {}
  std::int32_t modelNumber(const CEntity&) override { return model; }
  bool localAuthority(const CEntity&) override { return authority; }

  bool player = true;
  bool authority = true;
  // 130: a single-engine type without voice warnings; 110: a twin with them.
  std::int32_t model = 130;
  std::array<float, 32> values{};
  std::vector<MotionInput> inputs;
};

// Keeps what the communicator hands the transport.
class RecordingPeers final : public NetPeerSender {
 public:
  void sendToPeer(int, std::span<const std::uint8_t> bytes, int) override {
    // The span does not own its bytes, so they are copied; one entry stands for one send, whoever
    // the peer is.
    messages.emplace_back(bytes.begin(), bytes.end());
  }
  std::vector<std::vector<std::uint8_t>> messages;
};

class PanelTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kOwnKey = 900;

  void SetUp() override {
    // The manual clock is a member and already installed at this point, so the time source starts
    // on it and tests do not depend on real time.
    realTime = std::make_unique<RealTimeSource>();
    realTimeSourcePtr = realTime.get();
    realTime->start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    sim->run();
    // The display record is shared by the whole program. It is saved here and put back in
    // TearDown(), so values from one test do not leak into the next.
    savedRecord = *cockpitDisplayDataPtr;
    *cockpitDisplayDataPtr = CockpitDisplayData{};
    cockpitMessageListPtr = &messages;
    FakeSensorWorld::Body self;
    self.at = Vector3(0.0f, 0.0f, 1000.0f);
    self.key = kOwnKey;
    own = world.add(self);
  }
  void TearDown() override {
    // Safe to call without a joined game, since it merely clears the flag and pointers that belong
    // to this fixture.
    leaveNetworkGame();
    kov::platform::setRandomSource(nullptr);
    SimPreferences::instance().reset();
    playerCockpitPtr = nullptr;
    // The cockpit goes before the scheduler and before the global pointers are cleared, so its
    // destructor still finds the services it ran with.
    cockpit.reset();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
    cockpitMessageListPtr = nullptr;
    *cockpitDisplayDataPtr = savedRecord;
  }
  // Builds, selects and starts the player's cockpit of the aircraft model.
  MCockpit& start(std::int32_t model = 130) {
    // Set before selectType(), so that a type choice based on the model number sees the requested
    // aircraft.
    aircraft.model = model;
    cockpit = std::make_unique<MCockpit>(own);
    world.body(own).cockpit = cockpit.get();
    // On a second start() the assignment above destroys the old cockpit, which unregisters itself,
    // so the pointer must be set afterwards.
    playerCockpitPtr = cockpit.get();
    cockpit->selectType();
    cockpit->start();
    // Drops what starting up produced, so tests count just their own sounds and inputs. The lists
    // codes and stopped are not cleared.
    sounds.played.clear();
    aircraft.inputs.clear();
    return *cockpit;
  }
  // Another entity at (x, y) metres from the own aircraft, which heads along +y.
  CEntity* body(float x, float y, std::int32_t objectType = 3, std::int32_t typeCode = 100) {
    FakeSensorWorld::Body b;
    // The own aircraft is at the origin at the same 1000 m, so x and y give the whole separation.
    b.at = Vector3(x, y, 1000.0f);
    b.objectType = objectType;
    b.typeCode = typeCode;
    return world.add(b);
  }
  void advance(double seconds) {
    // The clock jumps the full time and the scheduler steps once: advance(0.5) is one step after
    // 500000 µs, not a series of frames. Call it repeatedly where intermediate steps matter.
    clock.advanceMicroseconds(static_cast<std::int64_t>(seconds * 1e6));
    sim->step();
  }
  void joinNetworkGame() {
    session._networked = 1;
    multiplayerSessionPtr = &session;
    netCommunicatorPtr = &communicator;
    // The sender is in place before the players join, so messages go to the recorder. Player 2
    // gives the local player 1 somebody to send to.
    communicator.setPeerSender(&peers);
    communicator.setLocalPlayer(1);
    communicator.addPlayer(1);
    communicator.addPlayer(2);
    netGameActive = 1;
  }
  void leaveNetworkGame() {
    netGameActive = 0;
    // Compares first, so a session or communicator that a test installed itself is left alone.
    if (multiplayerSessionPtr == &session) multiplayerSessionPtr = nullptr;
    if (netCommunicatorPtr == &communicator) netCommunicatorPtr = nullptr;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // Index 0 is the newest line, so counting down returns the texts oldest first, without the
    // empty slots.
    for (int i = CockpitMessageList::kLines - 1; i >= 0; --i)
      if (!messages.line(i).empty()) out.emplace_back(messages.line(i));
    return out;
  }

  kov::platform::ManualTimeSource clock{1'000'000'000};
  // Declared straight after the clock it installs and destroyed before it. The link scopes below
  // follow the same rule: each comes after the object it points to.
  kov::platform::ScopedTimeSource scopedClock{clock};
  std::unique_ptr<RealTimeSource> realTime;
  std::unique_ptr<SimUnit> sim;
  CockpitDisplayData savedRecord;
  CockpitMessageList messages;
  FakeSensorWorld world;
  UpLink<SensorWorld>::Scope worldScope{&world};
  PanelAircraft aircraft;
  UpLink<CockpitAircraft>::Scope aircraftScope{&aircraft};
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  RecordingCockpitSounds sounds;
  UpLink<CockpitSounds>::Scope soundsScope{&sounds};
  MultiplayerSession session;
  NetCommunicator communicator;
  RecordingPeers peers;
  CEntity* own = nullptr;
  // The last member, and owned here; own is just a pointer to an entity of the fake world.
  std::unique_ptr<MCockpit> cockpit;
};
