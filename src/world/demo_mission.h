// The demo mission (number 1) until missions are read from mission documents: the player's
// fighter on Alder's runway, parked aircraft, hangars and towers at the three home airfields,
// a convoy driving a loop beside Alder (its lead truck on a motion script, running away when
// threatened or hit), a SAM and an AAA site near Birch, a scripted patrol over Birch, one
// enemy fighter starting near Cedar (flown by its autopilot: it chases the player, clears
// its tail when the player gets behind it and runs away when badly hit), an enemy striker
// that dive-bombs Alder's hangar and then the tower, an enemy courier flown by its autopilot
// past Cedar (level flight, with a climb or descent of 1000 m every minute), an enemy two-ship
// flight on its autopilots round Birch (the leader flying the flight's route of waypoints, the
// wingman in close formation on it), and the reserves of parachuters and craters. It builds
// the entities the way a mission loader does (the entity kinds, their start state, names,
// models, weapons and motions) and owns them until the mission ends. The brains of the sites
// and of the enemy are stood in for: they enter combat against the player at the start, and
// one periodic fire event each shoots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/sensor_kinds.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "motion/motion_script_entry.h"
#include "world/mission_entities.h"

class CEntity;

class DemoMissionLoader final : public MissionLoader {
 public:
  static constexpr int kDemoMission = 1;
  // The same world with the player on a long final to Alder, for landing practice.
  static constexpr int kApproachMission = 2;
  // The mission's path of the convoy.
  static constexpr std::int32_t kConvoyPath = 1;
  // Sides: the player's and the enemy's.
  static constexpr std::int32_t kBlue = 1;
  static constexpr std::int32_t kRed = 2;

  // The reserves the ejection and the explosions take from.
  static constexpr int kParachuterReserve = 2;
  static constexpr int kCraterReserve = 8;
  // A vehicle on a script runs away from the player within this distance (m).
  static constexpr float kThreatRange = 1000.0f;
  // How often the scripted vehicles look for a threat (s).
  static constexpr SimTime kThreatWatchPeriod = 0.5;

  enum class Role {
    kPlayer,
    kParked,
    kBuilding,
    kVehicle,
    kSam,
    kAaa,
    kEnemy,
    kPatrol,
    kParachuter,
    kCrater,
    kCourier,
    kFlight,
    kStriker,
    kHomeFlight
  };
  // The courier's autopilot: level flight for this long, then an altitude change (s, m).
  static constexpr SimTime kCourierLevelHold = 60.0;
  static constexpr float kCourierClimb = 1000.0f;
  static constexpr SimTime kCourierWatchPeriod = 5.0;
  // The two-ship flight's formation id and how often its route is looked at (s).
  static constexpr int kFlightFormation = 9;
  static constexpr SimTime kFlightWatchPeriod = 5.0;
  // The enemy fighter's stand-in brain: how often it looks, how close behind it the player
  // makes it clear its tail (m), and the damage it runs away with.
  static constexpr SimTime kEnemyWatchPeriod = 1.0;
  static constexpr float kTailThreatRange = 2500.0f;
  static constexpr float kRunAwayDamage = 0.5f;
  // The striker: how far south of Alder it starts, how high above the field, its speed.
  static constexpr float kStrikerDistance = 25000.0f;
  static constexpr float kStrikerHeight = 5000.0f;
  static constexpr float kStrikerSpeed = 230.0f;
  // Viper 5's one-ship flight from its hangar at Birch, round its route and home.
  static constexpr int kHomeFormation = 10;
  // When Viper 5 leaves its hangar (simulation time, s).
  static constexpr SimTime kHomeFlightRoll = 60.0;

  // One step of an entity's motion script: its entry, and when the next step follows.
  struct ScriptStep {
    MotionScriptEntry entry;
    // Seconds from this step to the next one.
    SimTime hold = 0.0;
    // The next step follows when this step's motion arrives (its last time of use), this
    // long before it, so the next motion starts from the flight and not from the held pose.
    bool untilArrival = false;
    SimTime arrivalLead = 0.0;
  };

  DemoMissionLoader() = default;
  // Deletes what a mission left (without touching a scenario manager that may be gone).
  ~DemoMissionLoader() override;
  DemoMissionLoader(const DemoMissionLoader&) = delete;
  DemoMissionLoader& operator=(const DemoMissionLoader&) = delete;

  // Builds the demo missions 1 and 2 itself; any other mission is built from its file.
  bool loadMission(ScenarioManager& manager, int missionId) override;
  void startMission() override;
  void unloadMission() override;
  CEntity* createMissionEntity(const EntityInfo& info, const ObjectInfo& object,
                               const NumberKeyedMap<WeaponInfo>& weapons) override {
    return _fileEntities.create(info, object, weapons);
  }
  void loadGraphicRep(const GraphicRepInfo& rep) override { MissionEntityBuilder::loadGraphicRep(rep); }
  std::string missionListPath() override { return MissionEntityBuilder::missionListPath(); }
  void playerBound(CEntity* aircraft) override;
  void setTowersWind(std::int32_t windCode) override;
  void addScriptEntry(CEntity& entity, int kind, std::unique_ptr<ScriptEntry> entry) override;
  // The entities of a mission built from its file.
  const MissionEntityBuilder& fileEntities() const { return _fileEntities; }

  // The mission's entities of a role, in the order they were built.
  std::vector<CEntity*> entitiesOf(Role role) const;
  std::size_t entityCount() const { return _members.size(); }
  bool started() const { return _started; }

  // One run of a fire site's stand-in brain: it fires at the player aircraft while that is
  // alive and within the range of the site's weapon.
  void siteFire(std::size_t site);
  // How many times the sites have fired.
  int shotsFired() const { return _shots; }
  // How many times one site has fired.
  int shotsFiredBy(const CEntity* site) const;
  // The radar of a fire site's entity; null when it has none.
  const BrainSensor* siteSensor(const CEntity* entity) const;

  // Runs the next step of motion script `script` and schedules the one after it.
  void runScriptStep(std::size_t script);
  // One look of the scripted vehicles for a threat: a vehicle that is hit, or that the
  // player comes close to, runs away from the player.
  void watchThreats();
  // One look at the courier's autopilot: after its level hold it climbs or descends, and
  // once the altitude change has ended it flies level again (AI command 12).
  void watchCourier();
  // One look at the two-ship flight: once its leader has flown the last point of the
  // route, it flies the route again from the first (AI command 7 anew).
  void watchFlight();
  // The formations that hold the mission's flights: the mission start's, or the demo's own
  // while no mission manager provides them.
  const FormationManager& formations() const { return frmtnMngrPtr ? *frmtnMngrPtr : _formations; }
  // One look of the enemy's stand-in brains. The fighter chases the player (AI command 17),
  // clears its tail (20) while the player is close behind it and runs from the player (18)
  // once badly hit; with no player alive it flies level (12). The striker dive-bombs
  // (23) Alder's buildings one after the other and flies level once they are down.
  void watchEnemy();
  // The scripted entities' steps, for the tests: the index of the step that runs next.
  std::size_t scriptStepOf(const CEntity* entity) const;

 private:
  struct Member {
    std::unique_ptr<CEntity> entity;
    Role role;
  };
  struct FireSite {
    CEntity* entity = nullptr;
    float range = 0.0f;
    // The enemy fighter fires only with the player in front of it.
    bool needsNose = false;
    SimTime period = 1.0;
    std::uint32_t eventId = 0;
    int shots = 0;
    // The site's radar, sized by its ObjectType; null for types that carry none.
    std::unique_ptr<BrainSensor> sensor;
  };
  struct Placement {
    Vector3 at;
    float yaw = 0.0f;  // radians
  };
  struct MotionScript {
    CEntity* entity = nullptr;
    std::vector<ScriptStep> steps;
    // After the last step the script goes on from this one.
    std::size_t loopTo = 0;
    std::size_t next = 0;
    std::uint32_t eventId = 0;
    // A vehicle that runs away from a threat; once it does, the script is over.
    bool fleesThreats = false;
    bool fleeing = false;
  };

  template <class Kind>
  Kind& build(Role role, int objectType, std::int32_t typeCode, const char* name, std::int32_t side,
              const Placement& place, float size, int model, int ruinModel);
  void loadModels();
  void buildPlayer(ScenarioManager& manager);
  void buildAirfields();
  void buildConvoy(ScenarioManager& manager);
  void buildSites();
  void buildEnemy();
  void buildPatrol();
  void buildReserves();
  void buildCourier();
  void startCourier(CEntity& courier, SimTime now);
  void buildFlight();
  FormationManager& missionFormations();
  void startFlight(SimTime now);
  void startEnemy(CEntity& enemy, SimTime now);
  void buildStriker();
  void startStriker(CEntity& striker, SimTime now);
  void watchFighter();
  void watchStriker();
  void buildHomeFlight();
  void startHomeFlight(SimTime now);
  void watchHomeFlight();
  void startScript(std::size_t script);
  CEntity& addFireSite(CEntity& entity, int weaponObjectType, std::int32_t weaponCode, const char* weaponName,
                       float power, float radius, SimTime period, bool needsNose);
  void deleteEntities();

  std::vector<Member> _members;
  MissionEntityBuilder _fileEntities;
  std::vector<FireSite> _sites;
  std::vector<MotionScript> _scripts;
  std::uint32_t _threatWatchId = 0;
  std::uint32_t _courierWatchId = 0;
  std::uint32_t _flightWatchId = 0;
  int _homeFlightPhase = 0;
  FormationManager _formations;
  std::uint32_t _enemyWatchId = 0;
  SimTime _courierLevelSince = 0.0;
  bool _courierHigh = false;
  std::vector<std::uint32_t> _sequences;
  ScenarioManager* _manager = nullptr;
  bool _started = false;
  bool _approach = false;
  int _shots = 0;
};

// The periodic event of one fire site.
class DemoSiteFireEvent final : public SimEvent {
 public:
  DemoSiteFireEvent(DemoMissionLoader* loader, std::size_t site) : _loader(loader), _site(site) {}
  void execute() override {
    if (_loader) _loader->siteFire(_site);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<DemoSiteFireEvent>(_loader, _site); }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoSiteFireEvent"); }

 private:
  DemoMissionLoader* _loader;
  std::size_t _site;
};

// The one-shot event of a motion script's next step.
class DemoScriptStepEvent final : public SimEvent {
 public:
  DemoScriptStepEvent(DemoMissionLoader* loader, std::size_t script) : _loader(loader), _script(script) {}
  void execute() override {
    if (_loader) _loader->runScriptStep(_script);
  }
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<DemoScriptStepEvent>(_loader, _script);
  }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoScriptStepEvent"); }

 private:
  DemoMissionLoader* _loader;
  std::size_t _script;
};

// The periodic look at the courier's autopilot.
class DemoCourierWatchEvent final : public SimEvent {
 public:
  explicit DemoCourierWatchEvent(DemoMissionLoader* loader) : _loader(loader) {}
  void execute() override {
    if (_loader) _loader->watchCourier();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<DemoCourierWatchEvent>(_loader); }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoCourierWatchEvent"); }

 private:
  DemoMissionLoader* _loader;
};

// The periodic look at the two-ship flight's route.
class DemoFlightWatchEvent final : public SimEvent {
 public:
  explicit DemoFlightWatchEvent(DemoMissionLoader* loader) : _loader(loader) {}
  void execute() override {
    if (_loader) _loader->watchFlight();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<DemoFlightWatchEvent>(_loader); }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoFlightWatchEvent"); }

 private:
  DemoMissionLoader* _loader;
};

// The periodic look of the enemy fighter's stand-in brain.
class DemoEnemyWatchEvent final : public SimEvent {
 public:
  explicit DemoEnemyWatchEvent(DemoMissionLoader* loader) : _loader(loader) {}
  void execute() override {
    if (_loader) _loader->watchEnemy();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<DemoEnemyWatchEvent>(_loader); }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoEnemyWatchEvent"); }

 private:
  DemoMissionLoader* _loader;
};

// The periodic threat watch of the scripted vehicles.
class DemoThreatWatchEvent final : public SimEvent {
 public:
  explicit DemoThreatWatchEvent(DemoMissionLoader* loader) : _loader(loader) {}
  void execute() override {
    if (_loader) _loader->watchThreats();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<DemoThreatWatchEvent>(_loader); }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoThreatWatchEvent"); }

 private:
  DemoMissionLoader* _loader;
};
