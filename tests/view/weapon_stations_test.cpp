// The player's weapon stations over the demo world's models: weapons take the models of
// their types, leave from the fighter's station points turned by its pose, the weapon
// camera waits at the station before a launch, and the pods show on their pylons until
// their last rocket is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "cockpit/mcockpit.h"
#include "entity/effect_terrain.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/weapon.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/motion_terrain.h"
#include "motion/weapon_motion_table.h"
#include "objects/layer/display_record.h"
#include "objects/objects_layer_fixture.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "demo_mission_files.h"
#include "open_ground.h"
#include "kernel/settings.h"
#include "mission/scenario_manager.h"
#include "platform/paths.h"
#include "test_folder.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "world/manage_unit.h"
#include "world/player_weapon_stations.h"
#include "world/weapon_models.h"

namespace {

// The facade's object calls answered by a started object layer, over level ground.
class LayerEngine final : public NullTerrainEngine {
 public:
  // The engine keeps only a reference, so the layer must outlive it; the fixture ensures this by
  // declaring rig before the api that owns the engine.
  explicit LayerEngine(ObjectsLayer& layer) : _layer(layer) {}
  ModelHandle LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale, int flag,
                         int variantTag) override {
    return _layer.LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
  }
  // The unnamed id, tag and last two arguments are dropped, and the untyped table is read as
  // SubpartEntry items, so a caller must pass an array of that type with count entries.
  ModelHandle LoadFrameObject(const char* folder, const char* file, const char* name, int, int count, void* table,
                              float scale, int, int) override {
    return _layer.LoadFrameObject(folder, file, name, count, static_cast<SubpartEntry*>(table), scale);
  }
  int RemoveObject(int kind, void* handle) override { return _layer.RemoveObject(kind, handle); }
  int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) override {
    return _layer.GetObjectDimensions(object, dx, dy, dz);
  }
  int GetTerrainType(int, int, int*) override { return 16; }
  // The ground is at height 0 with its normal straight up at every point, so terrain never shifts
  // a measured position.
  int GetHeightAndNormal(float, float, float* h, float* nx, float* ny, float* nz) override {
    *h = 0.0f;
    *nx = *ny = 0.0f;
    *nz = 1.0f;
    return 1;
  }

 private:
  ObjectsLayer& _layer;
};

// Each test gets a complete started demo mission. The constructor depends on its order: weapon
// table, engine and terrain, mission files and root, then the unit and its events.
class WeaponStationsWorld : public ::testing::Test {
 protected:
  WeaponStationsWorld() {
    const auto table = folder.path() / "Weapons.ibx";
    // The stations rack only types this table knows, so it must be loaded before the mission
    // starts. The limit of 40 for type 560 stays above the 38 rockets that the pod test releases
    // at one instant.
    std::ofstream(table) << "[WEAPON000]\r\ntype=565\r\n_velocityJump=800\r\n_limitVel=800\r\n_limitDist=1600\r\n"
                            "_maxNumInAir=20\r\n_fireReleaseInterval=0.1\r\n\r\n"
                            "[WEAPON001]\r\ntype=560\r\n_velocityJump=300\r\n_limitVel=600\r\n_limitDist=3000\r\n"
                            "_maxNumInAir=40\r\n_fireReleaseInterval=0.2\r\n\r\n"
                            "[WEAPON002]\r\ntype=500\r\n_maxNumInAir=6\r\n\r\n";
    WeaponMotionTable::instance().loadFile(table.string());
    api.replaceEngine(std::make_unique<LayerEngine>(rig.layer));
    setMotionTerrain(&api);
    // The demo mission from its file, under a root of the test's own.
    EXPECT_TRUE(writeDemoMissionFiles(folder.path(), {1}));
    kov::platform::PathService::instance().setRoot(folder.path());
    releaseProfileTable();
    unit = std::make_unique<ManageUnit>();
    scenePtr->loadBuiltInObjects();
    // Events go straight to the handler, so the mission is loaded when this returns and the
    // aircraft can be bound before the start event.
    post(GEV_LOADMISSION, 1);
    // As the menu does once the mission is loaded.
    if (scnMngrPtr) scnMngrPtr->bindPlayerAircraft();
    post(SIM_START);
    // This may still be null if loading failed, which is why each test asserts it before using the
    // helpers that dereference it.
    player = playerAircraftPtr;
  }
  // The unit goes first, while the terrain, engine and root it ran on are still in place. Loading
  // a path with no file at the end keeps this fixture's weapon entries from serving later tests.
  ~WeaponStationsWorld() override {
    unit.reset();
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(".");
    setMotionTerrain(nullptr);
    WeaponMotionTable::instance().loadFile((folder.path() / "none").string());
  }

  static void post(int code, int data0 = 0) {
    const std::int32_t data[2] = {data0, 0};
    ManageUnit::handleGameEvent(code, data);
  }
  // The rack weapon of the player with that sequence number.
  MWeapon* weapon(std::uint32_t sequence) const {
    CEntity* e = EntityDirectory::find(EntityId(player->id(), ObjectTypes::FixedWeapon, sequence));
    return e ? e->asWeapon() : nullptr;
  }
  // Where a station point of the player's model lies in the world at t.
  Vector3 worldPoint(int point, const SimTime& t) const {
    const Vector3 p = player->visuals()->model()->stationPoint(point);
    return transformPoint(Vector3(-p.x, -p.y, p.z), poseTransform(player->motion()->location(t)));
  }
  // The pylon records the fighter's stations add under a main record.
  std::vector<DisplayRecord> pylonRecords() const {
    std::array<DisplayRecord, 8> list{};
    std::int32_t count = 0;
    DisplayRecord parent;
    parent.uniqueID = 3;
    AircraftGraphicObject::addPylonModels(*player, 3, list.data(), count, 8, parent);
    EXPECT_EQ(parent.children, count > 0 ? 1 : 0);
    return {list.begin(), list.begin() + count};
  }
  static Vector3 at(const DisplayRecord& r) { return {r.x, r.y, r.z}; }

  TestFolder folder{"kov-weapon-stations"};
  // No test moves this clock, so all releases within a test happen at the same simulation time.
  kov::platform::ManualTimeSource clock{0};
  kov::platform::ScopedTimeSource scopedClock{clock};
  ObjectsLayerRig rig{{}, 160, 120};
  // Members are destroyed in reverse order, so api and its engine go before the rig whose layer
  // the engine refers to.
  BrixAPI api;
  OpenGround ground;
  // Declared after ground so that the link is withdrawn before the object it points to is
  // destroyed.
  UpLink<EffectTerrain>::Scope groundLink{&ground};
  std::unique_ptr<ManageUnit> unit;
  CEntity* player = nullptr;
};

TEST_F(WeaponStationsWorld, WeaponsFlyTheirModelsFromTheFightersStations) {
  ASSERT_NE(player, nullptr);
  PlayerWeaponStations* stations = playerWeaponStationsPtr;
  ASSERT_TRUE(stations && stations->racked());
  ASSERT_NE(player->visuals()->model(), nullptr);
  // A zero point would put the muzzle at the aircraft's origin, and the distance checks below
  // would have nothing to measure.
  ASSERT_NE(player->visuals()->model()->stationPoint(PlayerWeaponStations::kGunPoint).lengthSquared(), 0.0f);

  // Models by type: the rocket has one of its own, the gun none.
  const int rocketModel = weaponModelId(560);
  ASSERT_NE(rocketModel, 0);
  EXPECT_EQ(weaponModelId(560), rocketModel) << "loaded once";
  EXPECT_EQ(weaponModelId(565), 0);
  EXPECT_EQ(pylonModelId(560), Scene::kDetailObjectId) << "the rocket box";

  const SimTime t = currentSimTime();
  const SixDegFreedom pose = player->motion()->location(t);
  // Station 0 is the gun, and its first round carries sequence number 1.
  ASSERT_TRUE(stations->release(0, t));
  MWeapon* round = weapon(1);
  ASSERT_TRUE(round && round->inAir());
  const Vector3 gunAt = round->motion()->position(t);
  EXPECT_LT(distance(gunAt, worldPoint(PlayerWeaponStations::kGunPoint, t)), 0.05f);
  EXPECT_GT(distance(gunAt, pose.linVec), 2.0f) << "not from the aircraft's origin";
  const Vector3 nose = forwardVector(pose.angVec);
  // The dot product with the unit nose vector measures only how far ahead the round is, so an
  // offset to the side or above cannot satisfy it.
  EXPECT_GT((gunAt - pose.linVec).dot(nose), 2.0f) << "the gun sits in the nose";

  // The rockets leave the two pods in turn; each flies the rocket model.
  std::vector<MWeapon*> rockets;
  // Rounds of different types share one run of sequence numbers, so the scan picks the rockets by
  // type code and skips numbers without a weapon.
  for (std::uint32_t seq = 1; seq < 100; ++seq)
    if (MWeapon* w = weapon(seq); w && w->typeCode() == 560) rockets.push_back(w);
  ASSERT_GE(rockets.size(), 2u);
  // The pointers are compared, so the rocket must use the scene's own object and not a copy of it.
  EXPECT_EQ(rockets[0]->visuals()->slot(1), scenePtr->findObject(rocketModel));
  // The first release leaves from station point 1 and the second from point 3, so the order of
  // this list matters.
  for (int point : {1, 3}) {
    ASSERT_TRUE(stations->release(1, t));
    MWeapon* rocket = dynamic_cast<MWeapon*>(player->cockpit()->weaponCameraTarget());
    ASSERT_NE(rocket, nullptr);
    EXPECT_LT(distance(rocket->motion()->position(t), worldPoint(point, t)), 0.05f) << point;
    Vector3 at;
    int index = -1;
    // A rocket already in flight can still be traced to its station, and the index returned is the
    // station point number.
    ASSERT_TRUE(stations->stationOfWeapon(*player, rocket->id(), &at, &index));
    EXPECT_EQ(index, point);
  }
}

TEST_F(WeaponStationsWorld, TheWeaponCameraWaitsAtTheStationUntilTheWeaponFlies) {
  ASSERT_NE(player, nullptr);
  MWeapon* waiting = nullptr;
  // The scan stops at the first rocket still on the rack; nothing has been released yet, so the
  // next one to fire is from point 1.
  for (std::uint32_t seq = 1; seq < 100 && !waiting; ++seq)
    if (MWeapon* w = weapon(seq); w && w->typeCode() == 560 && !w->inAir()) waiting = w;
  ASSERT_NE(waiting, nullptr);
  const SimTime t = currentSimTime();
  CameraManager& camera = cameraSetPtr->second();
  camera.setWeaponView(&t, waiting, nullptr);
  const SixDegFreedom eye = camera.update(&t);
  EXPECT_LT(distance(eye.linVec, worldPoint(1, t)), 0.05f) << "the pod that fires next";
}

TEST_F(WeaponStationsWorld, PodsShowOnTheirPylonsUntilTheirLastRocketIsGone) {
  ASSERT_NE(player, nullptr);
  PlayerWeaponStations* stations = playerWeaponStationsPtr;
  const auto full = pylonRecords();
  ASSERT_EQ(full.size(), 2u);
  const AircraftGraphicObject* model = player->visuals()->model();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(full[i].handle, scenePtr->findObject(Scene::kDetailObjectId)->modelHandle());
    EXPECT_EQ(full[i].parentUniqueID, 3);
    EXPECT_EQ(full[i].visible, 1);
    // Pylon records are placed in the model's own axes, so they are compared with the raw station
    // points, without the sign change and pose that worldPoint applies.
    EXPECT_LT(distance(at(full[i]), model->stationPoint(i == 0 ? 1 : 3)), 1e-4f);
  }

  // 37 rockets leave both pods in turn: pod B is empty, pod D holds the last one.
  const SimTime t = currentSimTime();
  // Each pod holds 19 rockets and point 1 fires first, so 37 releases take 19 from point 1 and 18
  // from point 3.
  for (int i = 0; i < 37; ++i) ASSERT_TRUE(stations->release(1, t)) << i;
  const auto left = pylonRecords();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_LT(distance(at(left[0]), model->stationPoint(3)), 1e-4f);
  ASSERT_TRUE(stations->release(1, t));
  EXPECT_TRUE(pylonRecords().empty());
  EXPECT_FALSE(stations->release(1, t)) << "nothing left";

  // Without the cockpit's stations no aircraft shows pylons.
  UpLink<WeaponStations>::Scope none(nullptr);
  EXPECT_TRUE(pylonRecords().empty());
}

TEST_F(WeaponStationsWorld, AMultiRoundRackPlacesItsRoundsByItsStoreModelsWidth) {
  ASSERT_NE(player, nullptr);
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  ASSERT_NE(weapons, nullptr);
  // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value. An
  // unknown id therefore fails the test and yields width 0.
  auto widthOf = [](int id) {
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    const AircraftGraphicObject* object = scenePtr->findObject(id);
    EXPECT_NE(object, nullptr) << id;
    if (object) {
      EXPECT_EQ(graphicsTerrain()->GetObjectDimensions(object->modelHandle(), &dx, &dy, &dz), 1) << id;
    }
    return dx;
  };
  const int bombModel = weaponModelId(StoreKind::kBombA);
  ASSERT_NE(bombModel, 0);
  const float bombWidth = widthOf(bombModel);
  ASSERT_GT(bombWidth, 0.0f);
  StoreModelSize size;
  ASSERT_TRUE(weapons->storeModel(bombModel, &size));
  EXPECT_FLOAT_EQ(size.halfWidth, 0.5f * bombWidth);
  EXPECT_EQ(size.centreX, 0.0f);
  EXPECT_EQ(size.centreY, 0.0f);
  // An id the scene does not hold takes the default object's size.
  ASSERT_TRUE(weapons->storeModel(12345, &size));
  EXPECT_FLOAT_EQ(size.halfWidth, 0.5f * widthOf(BuiltInObjectId::kDefaultObject));

  // Six bombs on station C leave from about its pylon, two metres fore and aft.
  StoresRecord bombs;
  bombs.kind = StoreKind::kBombA;
  bombs.name = "Mk82";
  bombs.rounds = 6;
  bombs.weightLb = 500.0f;
  bombs.modelId = bombModel;
  SmsSubsystem& sms = player->cockpit()->sms();
  // The record is armed by hand on station index 2, so the six rounds do not depend on what the
  // mission loaded there.
  ASSERT_TRUE(sms.armStation(bombs, 2));
  const StoreStation* rack = sms.stations().station(2);
  ASSERT_NE(rack, nullptr);
  const Vector3 p = rack->launchPosition();
  const float w = 0.5f * bombWidth;
  ASSERT_EQ(rack->roundPositions().size(), 6u);
  // Rounds are offset by half a bomb width across or down and by 2 along y. With a bomb 0.4 wide,
  // the first lies at p + (0.2, 2, 0) and the last at p + (0, -2, -0.2).
  EXPECT_LT(distance(rack->roundPositions()[0], p + Vector3(w, 2.0f, 0.0f)), 1e-4f);
  EXPECT_LT(distance(rack->roundPositions()[5], p + Vector3(0.0f, -2.0f, -w)), 1e-4f);
  EXPECT_LT(distance(rack->releasePosition(), rack->roundPositions()[5]), 1e-4f) << "the last entry leaves first";
}

}  // namespace
