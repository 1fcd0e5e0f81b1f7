// A running simulation for entity tests: a manual clock, the scheduler, a shape registry
// and recorders of the world hooks and of the messages sent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/motion_owner.h"
#include "entity/net_message.h"
#include "entity/shape_registry.h"
#include "entity/status.h"
#include "entity/world_hooks.h"
#include "flight/aircraft_motion.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "net/net_game.h"
#include "platform/time.h"

// Stands in for the world and only notes each call. The entity pointers are kept for comparison
// and own nothing.
struct RecordingHooks : EntityWorldHooks {
  struct Explosion {
    EntityId id;
    int typeCode;
  };
  void createExplosion(const SixDegFreedom&, const EntityId& id, int typeCode) override {
    explosions.push_back({id, typeCode});
  }
  void addSmokeTrail(CEntity* entity, int kind) override {
    smokeAdded.push_back(entity);
    lastKind = kind;
  }
  void removeSmokeTrail(CEntity* entity) override { smokeRemoved.push_back(entity); }
  void forceFeedback(ForceEffect effect) override { effects.push_back(effect); }
  void addParachuter(CEntity* entity) override { parachuters.push_back(entity); }

  std::vector<Explosion> explosions;
  std::vector<CEntity*> smokeAdded;
  std::vector<CEntity*> smokeRemoved;
  std::vector<ForceEffect> effects;
  std::vector<CEntity*> parachuters;
  int lastKind = 0;
};

// Keeps a packed copy of every message handed to the communication object.
class RecordingCommunicator : public NetCommunicator {
 public:
  // Packs at once, so a later change to the message or its end does not affect the record. The
  // send time is ignored and 1 is returned for every message.
  int send(NetMessageBase* message, const SimTime*) override {
    NetBitStream bits;
    message->pack(bits);
    sent.push_back({message->type(), message->destination(), bits});
    return 1;
  }
  struct Sent {
    int type;
    int destination;
    NetBitStream bits;
  };
  std::vector<Sent> sent;
  int count(int type) const {
    int n = 0;
    for (const Sent& s : sent) n += s.type == type;
    return n;
  }
};

// The base constructor runs before the members of a derived test, so entities held there find the
// clock, scheduler and registry in place. They are also destroyed before this destructor starts to
// take those away.
class SimFixture : public ::testing::Test {
 protected:
  SimFixture() : _scopedTime(_time) {
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    shapeRegistryPtr = &registry;
    UpLink<EntityWorldHooks>::install(&hooks);
    netCommunicatorPtr = &communicator;
  }
  // Resets the globals that tests change, since they would carry over into the next test. The
  // scheduler pointer is cleared before the unit is destroyed, while the time source stays
  // installed until the unit is gone.
  ~SimFixture() override {
    UpLink<EntityWorldHooks>::install(nullptr);
    netCommunicatorPtr = nullptr;
    shapeRegistryPtr = nullptr;
    netGameActive = 0;
    netHostFlag = 0;
    playerEntityPtr = nullptr;
    playerAircraftPtr = nullptr;
    playerCockpitPtr = nullptr;
    playerEntityIdCopy() = nullEntityId();
    SimPreferences::instance().reset();
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
  }

  // Advances the manual clock and runs one scheduler step.
  void advance(double seconds) {
    // Adding 0.5 rounds to the nearest microsecond, since the cast alone would cut 1899999.9999 to
    // 1899999. The result is unsigned, so seconds must not be negative.
    _time.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
    // One step covers the whole interval, however long, so an event due early in it runs late, at
    // the new time.
    _unit->step();
  }
  SimTime now() const { return currentSimTime(); }

  // The motion units' links to the entities and the flight models, as the world installs them.
  EntityMotionOwner _motionOwner;
  FlightMotionModels _flightModels;
  // Declared after the two objects they point to, so the links are destroyed first.
  UpLink<MotionOwner>::Scope _motionOwnerLink{&_motionOwner};
  UpLink<MotionModelFactory>::Scope _flightModelsLink{&_flightModels};
  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime;
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;

 public:
  ShapeRegistry registry;
  RecordingHooks hooks;
  RecordingCommunicator communicator;
};
