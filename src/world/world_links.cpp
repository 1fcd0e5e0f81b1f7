/*
 * Joins the simulation to its world through small adapter classes that answer the interfaces of
 * the flight, cockpit, mission, sound and autopilot code. WorldLinks owns one object of each
 * adapter, installs them in UpLink when it is built and takes them out again before they are
 * destroyed. Most adapters keep no state: they test program pointers such as scenePtr,
 * cameraSetPtr and simSoundManagerPtr on each call, so those objects may come and go while the
 * links stay installed. The eight world managers are built and torn down by WorldSimulation when
 * the SimUnit asks.
 */
#include "world/world_links.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "autopilot/airbase_towers.h"
#include "autopilot/autopilot.h"
#include "autopilot/navigation_links.h"
#include "cockpit/cockpit_display_data.h"
#include "cockpit/mcockpit.h"
#include "entity/animation_component.h"
#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/crater_pool.h"
#include "entity/destruction_services.h"
#include "entity/ejection_manager.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/explosion_manager.h"
#include "entity/graphic_object.h"
#include "entity/motion_owner.h"
#include "entity/motion_target_directory.h"
#include "entity/net_receiver.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "entity/status.h"
#include "entity/subpart_motion.h"
#include "entity/weapon.h"
#include "entity/weapon_motion.h"
#include "entity/world_hooks.h"
#include "flight/aircraft_motion.h"
#include "flight/player_flight_motion.h"
#include "flight/player_flight_replicator.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/sim_world.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "motion/ejection_entry.h"
#include "motion/mmotion.h"
#include "net/net_clock_link.h"
#include "platform/trace.h"
#include "sound/entity_sound.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"
#include "sound/sound_property.h"
#include "sound/sound_region.h"
#include "terrain/brix_api.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "world/world_mission_loader.h"
#include "world/entity_services.h"
#include "world/world_brain.h"
#include "world/world_scripts.h"
#include "world/game_event_routing.h"
#include "world/motion_services_link.h"
#include "world/network_links.h"
#include "world/player_weapon_stations.h"
#include "world/sensor_world_link.h"
#include "world/session_world_link.h"
#include "world/singleton_slots.h"
#include "world/world_hooks.h"
#include "world/world_radio.h"
#include "world/world_sound.h"
#include "world/world_strike.h"

namespace {

// Prefixes of the trace lines; the first manager, for instance, is traced as
// "SimUnit::createWorldManagers() - creating ScenarioManager".
constexpr const char* kCreateWorld = "SimUnit::createWorldManagers()";
constexpr const char* kDestroyWorld = "SimUnit::~SimUnit()";

// The SimUnit's world: the routing of game events and the eight world managers, built
// and torn down in their fixed orders.
class WorldSimulation final : public SimWorld {
 public:
  int handleGameEvent(SimUnit& unit, int code, const std::int32_t* data) override {
    return routeGameEvent(unit, code, data);
  }

  // A manager that cannot be allocated leaves its program pointer null and the next one is still
  // created, so code using these pointers has to test them.
  void createWorldManagers(SimUnit&) override {
    createSingleton(_scenarioManager, scnMngrPtr, kCreateWorld, "ScenarioManager");
    createSingleton(_shapeRegistry, shapeRegistryPtr, kCreateWorld, "ShapeRegistry");
    createSingleton(_animationManager, animationManagerPtr, kCreateWorld, "AnimationManager");
    createSingleton(_explosionManager, explosionManagerPtr, kCreateWorld, "ExplosionManager");
    createSingleton(_smokeTrailList, smokeTrailListPtr, kCreateWorld, "SmokeTrailList");
    createSingleton(_towersManager, towersManagerPtr, kCreateWorld, "TowersManager");
    createSingleton(_flightController, flightControllerPtr, kCreateWorld, "FlightController");
    createSingleton(_collisionManager, collisionManagerPtr, kCreateWorld, "CollisionManager");
  }

  // The order is not the reverse of creation: the ScenarioManager goes before the ShapeRegistry,
  // and the CollisionManager goes last of all. Managers that do not exist are skipped, so this
  // also works after a partial creation. Each program pointer is cleared only after its object's
  // destructor has run, so it is still set during that destructor.
  void destroyWorldManagers(SimUnit&) override {
    destroySingleton(_flightController, flightControllerPtr, kDestroyWorld, "FlightController");
    destroySingleton(_towersManager, towersManagerPtr, kDestroyWorld, "TowersManager");
    destroySingleton(_smokeTrailList, smokeTrailListPtr, kDestroyWorld, "SmokeTrailList");
    destroySingleton(_explosionManager, explosionManagerPtr, kDestroyWorld, "ExplosionManager");
    destroySingleton(_animationManager, animationManagerPtr, kDestroyWorld, "AnimationManager");
    destroySingleton(_scenarioManager, scnMngrPtr, kDestroyWorld, "ScenarioManager");
    destroySingleton(_shapeRegistry, shapeRegistryPtr, kDestroyWorld, "ShapeRegistry");
    // The clock is not one of the managers owned here, so it is traced and deleted by hand, at its
    // own place in the order.
    if (simulationClock()) {
      kov::platform::traceFormat("%s - deleting %s", kDestroyWorld, "SimulationClock");
      deleteSimulationClock();
    }
    destroySingleton(_collisionManager, collisionManagerPtr, kDestroyWorld, "CollisionManager");
  }

  void afterStep(const SimTime& now) override {
    // The listener and the sounds near it follow the step just run.
    if (simSoundManagerPtr) simSoundManagerPtr->region().update(now);
    if (smokeTrailListPtr) smokeTrailListPtr->step();
  }

 private:
  // These pointers own the managers, but only destroyWorldManagers clears the matching program
  // pointers. Letting the members simply go out of scope would delete the objects and leave those
  // pointers set.
  std::unique_ptr<ScenarioManager> _scenarioManager;
  std::unique_ptr<ShapeRegistry> _shapeRegistry;
  std::unique_ptr<AnimationManager> _animationManager;
  std::unique_ptr<ExplosionManager> _explosionManager;
  std::unique_ptr<SmokeTrailList> _smokeTrailList;
  std::unique_ptr<TowersManager> _towersManager;
  std::unique_ptr<FlightController> _flightController;
  std::unique_ptr<CollisionManager> _collisionManager;
};

// The mission side's calls of the Scene.
class WorldMissionScene final : public MissionScene {
 public:
  void resetMissionState() override {
    if (scenePtr) scenePtr->resetMissionState();
  }
  void loadBuiltInObjects() override {
    if (scenePtr) scenePtr->loadBuiltInObjects();
  }
  void unloadBuiltInObjects() override {
    if (scenePtr) scenePtr->unloadBuiltInObjects();
  }
  // The Scene drops its objects first. The two reserves are then destroyed even when there is no
  // Scene.
  void removeAllObjects() override {
    if (scenePtr) scenePtr->removeAllObjects();
    // The mission's reserves of parachuters and craters end with its objects.
    EjectionManager::destroyInstance();
    CraterPool::destroyInstance();
  }
  void missionLoaded() override {
    if (BrixAPI* terrain = graphicsTerrain()) terrain->ClearMission();
  }
};

// The entities find their graphic objects and effect objects in the Scene's library.
class WorldSceneObjects final : public GraphicObjectLibrary, public AnimationObjectLibrary {
 public:
  AircraftGraphicObject* findObject(int id) override { return scenePtr ? scenePtr->findObject(id) : nullptr; }
  // Serves the animation side with the same lookup as findObject. The resource id is written only
  // when the object exists, and the caller may pass null to ask just whether it does.
  bool find(int key, int32_t* resourceId) override {
    const AircraftGraphicObject* object = findObject(key);
    if (!object) return false;
    if (resourceId) *resourceId = object->objectId();
    return true;
  }
};


// What the fixed-wing flight model asks of its entity and cockpit: the failures and engine
// count come from the aircraft's cockpit (an aircraft without one is intact, single-engine);
// the towers have no places, so every aircraft is far from any airbase. Route point types
// come from the mission's formations.
class WorldAircraftServices final : public AircraftServices {
 public:
  // Without a cockpit no failure is ever set, so an AI aircraft built that way flies as intact.
  bool failureSet(const CEntity& aircraft, int failure) override {
    const MCockpit* cockpit = aircraft.cockpit();
    return cockpit && cockpit->failures().isSet(failure);
  }
  bool twinEngine(const CEntity& aircraft) override {
    const MCockpit* cockpit = aircraft.cockpit();
    return cockpit && cockpit->twinEngine();
  }
  // With a cockpit the code goes to its command handler as the pair state, 0, and the rest is not
  // run. Without one, three codes are turned into a motion input for the current model: GEV_FLAPS
  // with state 3 becomes MI_FLAPS with word1 = 1. Other codes are dropped.
  void cockpitCommand(CEntity& aircraft, int code, std::int32_t state) override {
    const std::int32_t data[2] = {state, 0};
    if (aircraft.cockpit()) {
      MCockpit::handleCommand(aircraft.cockpit(), code, data, 1);
      return;
    }
    // An AI aircraft built without a cockpit: its flaps, gear and speed brakes are set as the
    // cockpit's switches would set them.
    const std::int32_t type = code == GEV_FLAPS ? MI_FLAPS
                              : code == GEV_LANDING_GEAR ? MI_GEAR
                              : code == GEV_TGL_BRAKES   ? MI_SPEED_BRAKES
                                                         : MI_NONE;
    MMotion* motion = aircraft.motion();
    ModelMotion* model = motion ? motion->currentMotion() : nullptr;
    if (type == MI_NONE || !model) return;
    MotionInput in;
    in.type = type;
    in.time = currentSimTime();
    // The motion model gets only on or off here, so every non-zero state becomes 1.
    in.word1 = state != 0 ? 1 : 0;
    model->handleMotionInput(&in);
  }
  // What the cockpit's stores weigh and how they load each wing.
  StoresSummary stores(CEntity& aircraft) override {
    StoresSummary summary;
    MCockpit* cockpit = aircraft.cockpit();
    if (!cockpit) return summary;
    const SmsSubsystem::Weights w = cockpit->sms().storesWeight();
    summary.leftDrag = w.sideA;
    summary.rightDrag = w.sideB;
    // The stores report pounds and the flight model is given kilograms: 500 lb of weapons becomes
    // about 226.8 kg. Fuel in the external tanks is kept apart from the weapon weight.
    summary.weight = w.weaponLb * 0.45359f;
    summary.externalFuel = w.tankLb * 0.45359087f;
    return summary;
  }
  // The player's fuel gauge shows what the flight model hands it.
  void setFuelGauge(CEntity& aircraft, float pounds) override {
    if (MCockpit* cockpit = aircraft.cockpit()) cockpit->engineGauges().setFuel(pounds);
  }
  int afterburnerStage(const CEntity& aircraft) override {
    const MCockpit* cockpit = aircraft.cockpit();
    return cockpit ? cockpit->engineGauges().afterburnerStage() : 0;
  }
  void setEngineGauges(CEntity& aircraft, float fuelFlowLb, int stage) override {
    if (MCockpit* cockpit = aircraft.cockpit()) {
      cockpit->engineGauges().setFuelFlow(fuelFlowLb);
      cockpit->engineGauges().setAfterburnerStage(stage);
    }
  }
  // On false, tower keeps its former contents; this happens both without a TowersManager and when
  // it finds no tower.
  bool nearestTower(const Vector3& point, TowerPlaces& tower) override {
    const AirbaseTower* nearest =
        towersManagerPtr ? towersManagerPtr->getNearestTower(point.x, point.y, point.z) : nullptr;
    if (!nearest) return false;
    tower.location = nearest->position;
    tower.lineup = nearest->lineup;
    return true;
  }
  // The height of the model's wheels below its reference point.
  float modelSize(const CEntity& aircraft) override {
    return aircraft.visuals() ? aircraft.visuals()->modelSize() : 0.0f;
  }
  bool hostileToPlayer(const CEntity& aircraft) override {
    const EntityName* name = aircraft.entityName();
    if (!name) return false;
    // A player without a name component is treated like no player at all, so the test on sides 2
    // and 3 decides. WorldBrainLink::hostileToPlayer differs here: it answers false in that case.
    if (const EntityName* player = playerEntityPtr ? playerEntityPtr->entityName() : nullptr)
      return name->isEnemy(player->side());
    return name->side() == 2 || name->side() == 3;
  }
  int controlMode(const CEntity& aircraft) override {
    return aircraft.status() ? aircraft.status()->controlMode() : 0;
  }
  float damageFraction(const CEntity& aircraft) override {
    return aircraft.status() ? aircraft.status()->damage() : 0.0f;
  }
  std::uint32_t entityKey(const CEntity& aircraft) override { return aircraft.id().pack(); }
  // The answer is 0 when there is no formation or no such point, and also for a point whose action
  // is 0. The sign is tested before the cast to size_t, which would turn -1 into a huge index.
  std::int32_t formationPointType(const CEntity& aircraft, std::int32_t index) override {
    const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(&aircraft) : nullptr;
    const FormationWaypoint* w =
        formation && index >= 0 ? formation->getWaypoint(static_cast<std::size_t>(index)) : nullptr;
    return w ? w->action : 0;
  }
  // The landed flag lives in the aircraft's brain: the first landing re-forms the wingman on
  // the formation's last point, any lift-off clears it. The radio's landing and take-off
  // calls come from the autopilot's reports, not from here.
  void flightEvent(CEntity& aircraft, FlightEvent event) override {
    // Status 5 is killed. A default EntityId is passed along, so no particular entity is named
    // with the crash.
    if (event == FlightEvent::kCrash && aircraft.status()) aircraft.status()->setStatus(0.0f, 5, EntityId{});
    if (event == FlightEvent::kWorldEdgeWarning) {
      // The sound needs the sound manager and the text needs the player's cockpit; each is given
      // without regard to the other.
      if (simSoundManagerPtr) simSoundManagerPtr->playWavFile("EndWorld.wav", 0);
      postPlayerCockpitMessage(endWorldWarningText().c_str());
    }
    if (MBrain* brain = aircraft.brain(); brain && event == FlightEvent::kLanded) {
      // The flag must be read before it is set on the next line. A repeated landing event then
      // finds it already true and does not re-form the wingman again.
      if (!brain->landed()) brain->syncWingmanToFormationWaypoint();
      brain->setLanded(true);
    }
    if (MBrain* brain = aircraft.brain(); brain && event == FlightEvent::kAirborne) brain->setLanded(false);
    // Only sounds follow. The status and brain updates have to stay above this return, or a
    // landing would go unrecorded whenever there is no sound manager.
    if (!simSoundManagerPtr) return;
    if (event == FlightEvent::kTouchdownSound) simSoundManagerPtr->playSoundCode(40, nullptr);
    if (event == FlightEvent::kScreechSound) simSoundManagerPtr->playSoundCode(41, nullptr);
  }
};

// The outside view the main camera takes of a target an overlay's weapon hit.
constexpr int kOverlayHitViewMode = 19;

// What the player's cockpit asks of its aircraft: the flight model's inputs and values and
// the weapon stations.
class WorldCockpitAircraft final : public CockpitAircraft {
 public:
  // Building this object publishes its weapon stations in the program pointer. Copying is
  // therefore forbidden below: a copy's stations would lie at another address.
  WorldCockpitAircraft() { playerWeaponStationsPtr = &stations; }
  ~WorldCockpitAircraft() override {
    // The pointer is cleared only while it still points at these stations, so stations published
    // by another object since then stay in place.
    if (playerWeaponStationsPtr == &stations) playerWeaponStationsPtr = nullptr;
  }
  WorldCockpitAircraft(const WorldCockpitAircraft&) = delete;
  WorldCockpitAircraft& operator=(const WorldCockpitAircraft&) = delete;
  bool playerControlled(const CEntity& aircraft) override {
    return aircraft.status() && aircraft.status()->controlMode() == PLAYER_CONTROLLED;
  }
  void motionInput(CEntity& aircraft, const MotionInput& input) override {
    if (MMotion* motion = aircraft.motion()) motion->onMotionInput(input);
  }
  float motionParameter(CEntity& aircraft, int parameter, const SimTime& t) override {
    MMotion* motion = aircraft.motion();
    ModelMotion* model = motion ? motion->currentMotion() : nullptr;
    return model ? model->parameter(parameter, t) : 0.0f;
  }
  void rackWeapons(CEntity& aircraft) override { stations.arm(aircraft); }
  void ejectPressed(CEntity& aircraft, const SimTime& t) override { pressEjectKey(&aircraft, t); }
  // Cameras are chosen by number, and only 0 and 1 are accepted. Any other number, or no camera
  // set, reads as mode 0.
  int viewMode(int camera) override {
    return cameraSetPtr && (camera == 0 || camera == 1) ? cameraSetPtr->camera(camera).currentState()._mode : 0;
  }
  void panView(int camera, int second, int first, const SimTime& t) override {
    if (cameraSetPtr && (camera == 0 || camera == 1)) cameraSetPtr->camera(camera).panView(&t, second, first);
  }
  // The weapon view always goes to the second camera, so the main camera keeps the view it has.
  void setWeaponView(CEntity& weapon, const SimTime& t) override {
    if (cameraSetPtr) cameraSetPtr->second().setWeaponView(&t, &weapon, nullptr);
  }
  void setCockpitView(CEntity& aircraft, const SimTime& t) override {
    if (cameraSetPtr) cameraSetPtr->main().setViewMode(&t, VIEW_COCKPIT, &aircraft);
  }
  void showExterior(CEntity& aircraft) override {
    if (EntityVisuals* visuals = aircraft.visuals()) visuals->show();
    // The subpart flag is changed only for an aircraft that has both a cockpit and moving
    // subparts; the visuals are shown in either case.
    if (aircraft.cockpit() && aircraft.subpartMotion()) aircraft.subpartMotion()->setFlag(0);
  }
  std::int32_t modelNumber(const CEntity& aircraft) override {
    const EntityName* name = aircraft.entityName();
    return name ? name->typeCode() : -1;
  }
  bool flying(CEntity& aircraft) override {
    MMotion* motion = aircraft.motion();
    return motion && motion->currentMotion() && motion->currentMotionType() == MT_AIRCRAFT;
  }
  // False means there is no motion or no place to write to, and out is then left as it was.
  bool pose(CEntity& aircraft, const SimTime& t, SixDegFreedom* out) override {
    MMotion* motion = aircraft.motion();
    if (!motion || !out) return false;
    *out = motion->location(t);
    return true;
  }
  // Heights come from the graphics terrain, while the brains ask the motion terrain. The answer is
  // 0 when there is none, the same as for ground at height 0.
  float terrainHeight(float x, float y) override {
    BrixAPI* terrain = graphicsTerrain();
    return terrain ? terrain->GetHeight(x, y) : 0.0f;
  }
  float modelSize(const CEntity& aircraft) override {
    return aircraft.visuals() ? aircraft.visuals()->modelSize() : 0.0f;
  }
  // Without a simulation clock the answer is 0.
  int timeCompression() override {
    SimulationClock* clock = simulationClock();
    return clock ? clock->intScale() : 0;
  }
  bool velocity(CEntity& aircraft, const SimTime& t, Vector3* out) override {
    MMotion* motion = aircraft.motion();
    if (!motion || !out) return false;
    *out = motion->linVelocity(t);
    return true;
  }
  // The pose comes from running the camera's update for time t, not from reading a stored value.
  bool cameraPose(int camera, const SimTime& t, SixDegFreedom* out) override {
    if (!cameraSetPtr || !out || camera < 0 || camera > 1) return false;
    *out = cameraSetPtr->camera(camera).update(&t);
    return true;
  }
  void viewAngles(const SimTime& t, float out[4]) override {
    // All four values are cleared first, so a caller without a camera set still gets defined
    // numbers. Slots 0 and 1 then hold the view angles, 2 and 3 the view offsets.
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    if (!cameraSetPtr) return;
    CameraManager& camera = cameraSetPtr->current();
    camera.getViewAngles(&t, &out[0], &out[1]);
    camera.getViewOffsets(&t, &out[2], &out[3]);
  }
  bool entityPosition(CEntity& entity, const SimTime& t, Vector3* out) override {
    MMotion* motion = entity.motion();
    if (!motion || !out) return false;
    *out = motion->position(t);
    return true;
  }
  // Unlike velocity, this cannot report failure: an entity without motion yields a default
  // Vector3.
  Vector3 entityVelocity(CEntity& entity, const SimTime& t) override {
    MMotion* motion = entity.motion();
    return motion ? motion->linVelocity(t) : Vector3();
  }
  // A missing status component gives -1 here, where WorldBrainLink::statusOf gives 0, so the two
  // results cannot be swapped without changing the callers' tests.
  std::int32_t entityStatus(CEntity& entity) override { return entity.status() ? entity.status()->status() : -1; }
  std::uint32_t entityKey(const CEntity& entity) override { return entity.id().pack(); }
  bool localAuthority(const CEntity& aircraft) override { return hasAuthority(&aircraft); }
  // The engine slot takes the key and pitch of the throttle just set.
  void refreshEngineSound(CEntity& aircraft, const SimTime& t) override {
    if (EntitySound* sound = aircraft.sound()) sound->updateSlot(t, 0);
  }
  void readPlayerThrottle(CEntity& aircraft, const SimTime& t) override {
    MMotion* motion = aircraft.motion();
    // Only an AircraftMotion can read the throttle; with any other motion model, or none, the call
    // does nothing.
    if (auto* flight = dynamic_cast<AircraftMotion*>(motion ? motion->currentMotion() : nullptr))
      flight->readPlayerThrottle(t);
  }
  void moveCamera(int camera, int command, const SimTime& t) override {
    if (cameraSetPtr && (camera == 0 || camera == 1)) cameraSetPtr->camera(camera).moveCamera(&t, command);
  }
  void setFlyByView(CEntity& target, const SimTime& t) override {
    if (cameraSetPtr) cameraSetPtr->main().setFlyByView(&t, &target, VIEW_FLY_BY);
  }
  void attachOutsideView(CEntity& target, const SimTime& t) override {
    if (!cameraSetPtr) return;
    // Ten degrees above and beside the target, 300 to 700 m out.
    ChaseParams params;
    params.offset[0] = 300.0f;
    params.offset[1] = 700.0f;
    params.elevation = 0.1745329f;
    params.azimuth = 0.1745329f;
    // The main camera takes the overlay view, so a weapon view on the second camera is not
    // replaced.
    cameraSetPtr->main().attachToEntity(&t, &target, &params, 6.0f, kOverlayHitViewMode, true);
  }
  void setPlayerToTargetView(CEntity& target, const SimTime& t) override {
    if (cameraSetPtr) cameraSetPtr->main().setPlayerToTargetView(&t, &target);
  }
  void followSecondViewZoom() override { ::followSecondViewZoom(); }
  bool weaponCameraAngles(const SimTime& t, const SixDegFreedom& eye, float* azimuth, float* elevation,
                          float* zoom) override {
    if (!cameraSetPtr) return false;
    // The angles are taken from the second camera as seen from the given eye pose, while the zoom
    // is that of whichever camera is current. The zoom pointer may be null when only the angles
    // are wanted.
    cameraSetPtr->second().getTargetAngles(&t, azimuth, elevation, &eye);
    if (zoom) *zoom = cameraSetPtr->current().currentState()._zoom;
    return true;
  }
  std::int32_t weaponGuidanceState(CEntity& weapon) override {
    const auto* guided = dynamic_cast<const GuidedWeapon*>(weapon.asWeapon());
    // State 1 is also the answer for an entity that is no weapon or whose weapon is not guided,
    // because the cast gives null for both.
    return guided ? guided->guidanceState() : 1;
  }
  void steerWeapon(CEntity& weapon, const Vector3& point, const SimTime& t) override {
    MWeapon* w = weapon.asWeapon();
    if (!w || !w->inAir()) return;
    // The present target record is copied and only its aim point replaced, so everything else in
    // the request stays as it was. Weapons that are not in the air have already been turned away
    // above.
    FireRequest request = w->targetRecord();
    request.aim.linVec = point;
    w->setTarget(request, t);
  }

  // Public because WorldLinks installs this same object as both WeaponStations and StoreWeapons.
  // Its lifetime is that of the enclosing adapter.
  PlayerWeaponStations stations;
};

// The cockpit's warnings, hit and voice sounds, calls and tones go through the simulation's
// sound manager.
class WorldCockpitSounds final : public CockpitSounds {
 public:
  // The category, index and variant are combined into one key by SoundId. The id returned is what
  // stop later takes; without a sound manager it is 0.
  std::uint32_t play(const SoundKey& key) override {
    return simSoundManagerPtr ? simSoundManagerPtr->playSound(SoundId(key.category, key.index, key.variant).key(), nullptr)
                              : 0;
  }
  std::uint32_t playCode(int code) override {
    return simSoundManagerPtr ? simSoundManagerPtr->playSoundCode(code, nullptr) : 0;
  }
  void stop(std::uint32_t playId) override {
    if (simSoundManagerPtr) simSoundManagerPtr->stopSound(playId);
  }
};

// The simulation's sound follows the cameras' view mode.
class SoundViewModeListener final : public ViewModeListener {
 public:
  void viewModeChanged(int mode) override {
    if (!simSoundManagerPtr) return;
    // The event data is a pair of integers with the mode first and a zero after it, the same
    // layout cockpitCommand uses.
    const std::int32_t data[2] = {mode, 0};
    simSoundManagerPtr->handleGameEvent(GEV_SET_VIEW_MODE, data);
  }
};

// Callers have to name the interface. Left to deduction, the template would take the adapter's own
// type and install it in a slot that no user of the interface reads. UpLink is given the address
// only, so the object must live until removeLink is called.
template <typename Interface>
void installLink(Interface& implementation) {
  UpLink<Interface>::install(&implementation);
}

// The interface must be the one named when installing, since each interface has an UpLink of its
// own.
template <typename Interface>
void removeLink(const Interface& implementation) {
  UpLink<Interface>::remove(&implementation);
}

// The player flight models' messages go to the player's cockpit message list; the start
// pose goes to the player aircraft's pose cache.
class PlayerCockpitMessages final : public PlayerFlightCockpit {
 public:
  void postCockpitMessage(const char* text) override { postPlayerCockpitMessage(text); }
  void setPlayerPose(const SimTime& t, const SixDegFreedom& pose) override {
    // The pose is stored only when the player aircraft is a CONTROLLEDAIRCRAFT. A null pointer
    // passes through the cast as null, so it needs no separate test.
    if (auto* aircraft = dynamic_cast<CONTROLLEDAIRCRAFT*>(playerAircraftPtr)) aircraft->setPoseSnapshot(t, pose);
  }
};

// A mission's audio items: the text to the player's cockpit messages, the sound on the
// speech channel of the simulation's sound manager, so the items queue one after the other.
class WorldMissionAudio final : public MissionAudio {
 public:
  void showMessage(const std::string& text) override { postPlayerCockpitMessage(text.c_str()); }
  void playSound(const std::string& file) override {
    if (simSoundManagerPtr) simSoundManagerPtr->playWavFile(file.c_str(), 1);
  }
};

// The mission's score list is the cockpit display record's.
class DisplayRecordPlayerList final : public CockpitPlayerList {
 public:
  void clearPlayers() override {
    if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->clearPlayers();
  }
  void addPlayer(const std::string& name, int playerNumber) override {
    if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->addPlayer(name.c_str(), playerNumber);
  }
  // The rows are copies, so the caller may keep them after the display record has changed or gone.
  // Without a record the list is empty.
  std::vector<PlayerScoreRow> scoreRows() const override {
    std::vector<PlayerScoreRow> rows;
    if (!cockpitDisplayDataPtr) return rows;
    const CockpitDisplayData& d = *cockpitDisplayDataPtr;
    for (int i = 0; i < d.playerEntries(); ++i) {
      const PlayerScoreEntry& e = d._players[static_cast<std::size_t>(i)];
      // The name is a fixed array that may be filled to its last character with no terminating
      // zero. strnlen stops at the array's size, so a full array of 16 characters would give a
      // name of 16 characters and no read beyond it.
      rows.push_back({std::string(e.name.data(), strnlen(e.name.data(), e.name.size())), e.kills, e.deaths});
    }
    return rows;
  }
};

// Formations find their aircraft in the entity directory by the identity the mission records give.
class DirectoryFormationEntities final : public FormationEntities {
 public:
  CEntity* findEntity(const RecordEntityId& id) override {
    EntityId entityId;
    entityId.ObjTyp = id.ObjTyp;
    entityId.SeqNm = id.SeqNm;
    entityId.PrntTyp = id.PrntTyp;
    entityId.PrntNum = id.PrntNum;
    // The key is packed from the fields, so it can only be computed once all four are copied; the
    // directory search below takes the finished id.
    entityId.key = entityId.pack();
    return EntityDirectory::find(entityId);
  }
};

// The navigation loops fly the routes of the mission's formations, keep the waypoint index
// in the aircraft's brain (an aircraft without a brain always starts at the first point),
// and pass the waypoint calls to the radio controller.
class WorldNavigation final : public AutopilotNavigation {
 public:
  // An aircraft outside any formation has a route of 0 points.
  std::int32_t routePointCount(const CEntity& aircraft) override {
    const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(&aircraft) : nullptr;
    return formation ? static_cast<std::int32_t>(formation->getWaypointCount()) : 0;
  }
  // On false, point keeps its former contents. That covers no formation, a negative index, an
  // index for which the formation has no waypoint, and a point with a coordinate that is not
  // finite.
  bool routePoint(const CEntity& aircraft, std::int32_t index, RoutePoint& point) override {
    const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(&aircraft) : nullptr;
    const FormationWaypoint* w =
        formation && index >= 0 ? formation->getWaypoint(static_cast<std::size_t>(index)) : nullptr;
    // The mission file's numbers: a point that is no place is no route point.
    if (!w || !std::isfinite(w->x) || !std::isfinite(w->y) || !std::isfinite(w->z)) return false;
    point.position = Vector3(w->x, w->y, w->z);
    // A time that is not finite does not spoil the point: it is accepted with an arrival of 0.0,
    // and only bad coordinates reject it.
    point.arrival = std::isfinite(w->time) ? w->time : 0.0;
    point.type = w->action;
    return true;
  }
  std::int32_t waypointIndex(const CEntity& aircraft) override {
    return aircraft.brain() ? aircraft.brain()->waypointIndex() : 0;
  }
  void setWaypointIndex(CEntity& aircraft, std::int32_t index) override {
    if (MBrain* brain = aircraft.brain()) brain->setWaypointIndex(index);
  }
  void sayPassWaypoint(std::uint32_t aircraftKey, std::int32_t index) override {
    // The aircraft is looked up by its key at the moment of the call, so a call for one that has
    // left the directory is dropped before it reaches the controller.
    CEntity* aircraft = EntityDirectory::findByPackedId(aircraftKey);
    if (aircraft && flightControllerPtr) flightControllerPtr->sayPassWaypoint(aircraftKey, index);
  }
  // The take-off and stop loops' reports, a few seconds after the event; the controller
  // finds the aircraft again by its key and says nothing once it has gone.
  void sayAirborne(std::uint32_t aircraftKey) override {
    if (flightControllerPtr) flightControllerPtr->sayAirborne(aircraftKey);
  }
  void sayLanded(std::uint32_t aircraftKey) override {
    if (flightControllerPtr) flightControllerPtr->sayLanded(aircraftKey);
  }
  // The leader of the aircraft's formation, with its status and present motion model.
  bool formationLeader(const CEntity& aircraft, FormationLeader& leader) override {
    const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(&aircraft) : nullptr;
    if (!formation) return false;
    const CEntity* lead = formation->leader();
    // Resetting first keeps the values of an earlier query from surviving in a reused structure,
    // which matters for the early return below.
    leader = FormationLeader{};
    leader.entity = lead;
    // True with a null entity means that the formation exists but has no leader; false means that
    // the aircraft has no formation.
    if (!lead) return true;
    MMotion* motion = lead->motion();
    leader.model = motion ? motion->currentMotion() : nullptr;
    const MStatus* status = lead->status();
    // A leader without a status component counts as neither intact nor controlled.
    leader.intact = status && status->status() == LifeStatus::kIntact;
    leader.controlled = status && status->controlMode() != 0;
    return true;
  }
};

}  // namespace

// A message for the player's cockpit message list, upper-cased and wrapped at 40 columns,
// while there is a player cockpit.
void postPlayerCockpitMessage(const char* text) {
  // Both the cockpit and its message list must exist. Otherwise the message is dropped, not kept
  // until a cockpit appears.
  if (!playerCockpitPtr || !cockpitMessageListPtr || !text) return;
  std::string upper(text);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF; an accented letter stored as byte 233 would be -23 in a signed char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  cockpitMessageListPtr->addWrapped(upper, 40);
}

// Holds the adapters by value in a single heap block, so their addresses stay fixed for as long as
// they are installed. Members are built in the order written and destroyed in reverse. Building
// cockpitAircraft also publishes the player's weapon stations, before any link is installed.
struct WorldLinks::Implementations {
  WorldSimulation simulation;
  NetClockLink clockNetwork;
  FlightMotionModels motionModels;
  AircraftAutopilots autopilots;
  PlayerFlightReplicator flightStates;
  PlayerCockpitMessages cockpitMessages;
  WorldAircraftServices aircraftServices;
  EntityMotionOwner motionOwner;
  EntityMotionTargets motionTargets;
  WorldMissionScene missionScene;
  WorldEntityServices entityServices;
  WorldEntityHooks entityHooks;
  SoundViewModeListener viewModeListener;
  WorldSceneObjects sceneObjects;
  EntityWeaponMotionHost weaponMotionHost;
  WorldMotionServices motionServices;
  WorldCockpitAircraft cockpitAircraft;
  WorldCockpitSounds cockpitSounds;
  EntitySensorWorld sensors;
  WorldMissionLoader missionLoader;
  EntityDestructionServices destructionServices;
  EntityEjectionEntry ejection;
  DirectoryFormationEntities formationEntities;
  WorldNavigation navigation;
  WorldStrikeServices strike;
  WorldSound sound;
  WorldMissionEntityFacts missionEntityFacts;
  WorldMissionCameras missionCameras;
  WorldMissionAudio missionAudio;
  DisplayRecordPlayerList playerList;
  WorldBrainLink brains;
  WorldScriptLink scripts;
  EntityNetRouting entityNetRouting;
  WorldFlightStateNetwork flightStateNetwork;
  WorldLoopMessageNetwork loopMessageNetwork;
  AirbaseTowerTable towers;
  WorldRadio radio;
  WorldSessionLink session;
};

// The whole set is built in the initialiser, so no interface becomes reachable until all adapters
// exist. An adapter added here needs a matching removeLink in the destructor, or UpLink would keep
// the address of a destroyed object.
WorldLinks::WorldLinks() : _implementations(std::make_unique<Implementations>()) {
  Implementations& links = *_implementations;
  installLink<SimWorld>(links.simulation);
  installLink<ClockNetwork>(links.clockNetwork);
  installLink<MotionModelFactory>(links.motionModels);
  installLink<AutopilotFactory>(links.autopilots);
  installLink<MotionStateReplicator>(links.flightStates);
  installLink<PlayerFlightCockpit>(links.cockpitMessages);
  installLink<AircraftServices>(links.aircraftServices);
  installLink<MotionOwner>(links.motionOwner);
  installLink<MotionTargets>(links.motionTargets);
  installLink<MissionScene>(links.missionScene);
  installLink<EntityServices>(links.entityServices);
  installLink<EntityWorldHooks>(links.entityHooks);
  installLink<ViewModeListener>(links.viewModeListener);
  installLink<SoundWorld>(links.sound);
  installLink<RadioWorld>(links.radio);
  installLink<GraphicObjectLibrary>(links.sceneObjects);
  // The animation library has its own setter instead of an UpLink slot. The same object therefore
  // serves graphic objects and animations through two separate registrations, and each has to be
  // undone.
  setAnimationObjectLibrary(&links.sceneObjects);
  installLink<WeaponMotionHost>(links.weaponMotionHost);
  installLink<MotionServices>(links.motionServices);
  installLink<CockpitAircraft>(links.cockpitAircraft);
  installLink<CockpitSounds>(links.cockpitSounds);
  installLink<SensorWorld>(links.sensors);
  // The stations belong to the cockpit adapter and are installed under two interfaces of their
  // own, separate from the CockpitAircraft link above.
  installLink<WeaponStations>(links.cockpitAircraft.stations);
  installLink<StoreWeapons>(links.cockpitAircraft.stations);
  installLink<MissionLoader>(links.missionLoader);
  installLink<DestructionServices>(links.destructionServices);
  installLink<EjectionEntry>(links.ejection);
  installLink<FormationEntities>(links.formationEntities);
  installLink<AutopilotNavigation>(links.navigation);
  installLink<StrikeServices>(links.strike);
  installLink<MissionEntityFacts>(links.missionEntityFacts);
  installLink<MissionCameras>(links.missionCameras);
  installLink<MissionAudio>(links.missionAudio);
  installLink<CockpitPlayerList>(links.playerList);
  installLink<BrainWorld>(links.brains);
  installLink<ScriptWorld>(links.scripts);
  installLink<NetEntityReceivers>(links.entityNetRouting);
  installLink<FlightStateNetwork>(links.flightStateNetwork);
  installLink<LoopMessageNetwork>(links.loopMessageNetwork);
  installLink<AirbaseTowerDirectory>(links.towers);
  installLink<SessionWorld>(links.session);
}

// This body runs before the member _implementations is destroyed, so the adapters are still alive
// while their links are taken out. The order is roughly the reverse of installation, beginning
// with the weapon stations.
WorldLinks::~WorldLinks() {
  Implementations& links = *_implementations;
  removeLink<StoreWeapons>(links.cockpitAircraft.stations);
  removeLink<WeaponStations>(links.cockpitAircraft.stations);
  removeLink<CockpitAircraft>(links.cockpitAircraft);
  removeLink<CockpitSounds>(links.cockpitSounds);
  removeLink<SensorWorld>(links.sensors);
  removeLink<MissionLoader>(links.missionLoader);
  removeLink<EjectionEntry>(links.ejection);
  removeLink<AirbaseTowerDirectory>(links.towers);
  removeLink<SessionWorld>(links.session);
  removeLink<AutopilotNavigation>(links.navigation);
  removeLink<MissionAudio>(links.missionAudio);
  removeLink<CockpitPlayerList>(links.playerList);
  removeLink<ScriptWorld>(links.scripts);
  removeLink<BrainWorld>(links.brains);
  removeLink<MissionEntityFacts>(links.missionEntityFacts);
  removeLink<MissionCameras>(links.missionCameras);
  removeLink<FormationEntities>(links.formationEntities);
  removeLink<StrikeServices>(links.strike);
  removeLink<NetEntityReceivers>(links.entityNetRouting);
  removeLink<FlightStateNetwork>(links.flightStateNetwork);
  removeLink<LoopMessageNetwork>(links.loopMessageNetwork);
  removeLink<DestructionServices>(links.destructionServices);
  removeLink<MotionServices>(links.motionServices);
  removeLink<WeaponMotionHost>(links.weaponMotionHost);
  // The library is cleared only if it is still this one, so another that has been set in the
  // meantime stays in use.
  if (animationObjectLibrary() == &links.sceneObjects) setAnimationObjectLibrary(nullptr);
  removeLink<GraphicObjectLibrary>(links.sceneObjects);
  removeLink<ViewModeListener>(links.viewModeListener);
  removeLink<SoundWorld>(links.sound);
  removeLink<RadioWorld>(links.radio);
  removeLink<EntityWorldHooks>(links.entityHooks);
  removeLink<EntityServices>(links.entityServices);
  removeLink<MissionScene>(links.missionScene);
  removeLink<MotionTargets>(links.motionTargets);
  removeLink<MotionOwner>(links.motionOwner);
  removeLink<AircraftServices>(links.aircraftServices);
  removeLink<PlayerFlightCockpit>(links.cockpitMessages);
  removeLink<MotionStateReplicator>(links.flightStates);
  removeLink<AutopilotFactory>(links.autopilots);
  removeLink<MotionModelFactory>(links.motionModels);
  removeLink<ClockNetwork>(links.clockNetwork);
  // The first link installed is the last removed, so the simulation's world stays reachable while
  // the others are taken out.
  removeLink<SimWorld>(links.simulation);
}
