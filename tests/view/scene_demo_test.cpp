// The Scene over a started object layer with the demo world's models: the built-in set
// loads from the files kovdata writes, and an entity shown with a demo frame model takes
// its collision size, its gun station and its smoke points from that model.
#include <gtest/gtest.h>

#include <memory>

#include "entity/collision_participant.h"
#include "entity/effect_terrain_brix.h"
#include "entity/effect_world_hooks.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/explosion_manager.h"
#include "entity/sim_fixture.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "objects/layer/event.h"
#include "objects/objects_layer_fixture.h"
#include "platform/trace.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "view/scene.h"

namespace {

// The facade's object calls answered by a started object layer.
class LayerEngine final : public NullTerrainEngine {
 public:
  explicit LayerEngine(ObjectsLayer& layer) : _layer(layer) {}
  AnimationHandle LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int flag) override {
    return _layer.LoadAnimation(folder, file, id, size, frames, flag);
  }
  ModelHandle LoadObject(const char* folder, const char* file, const char* name, int id, int tag, float scale, int flag,
                         int variantTag) override {
    return _layer.LoadObject(folder, file, name, id, tag, scale, flag, variantTag);
  }
  ModelHandle LoadFrameObject(const char* folder, const char* file, const char* name, int, int count, void* table,
                              float scale, int, int) override {
    return _layer.LoadFrameObject(folder, file, name, count, static_cast<SubpartEntry*>(table), scale);
  }
  ModelHandle CreateBurnedCopy(ModelHandle object, float fraction) override { return _layer.CreateBurnedCopy(object, fraction); }
  int AssociateAnimation(AnimationHandle animation, int slot, float duration, float scale) override {
    return _layer.AssociateAnimation(animation, slot, duration, scale);
  }
  int RemoveObject(int kind, void* handle) override { return _layer.RemoveObject(kind, handle); }
  int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) override {
    return _layer.GetObjectDimensions(object, dx, dy, dz);
  }
  int StartEvent(const EffectEventDesc* desc) override { return desc ? _layer.StartEvent(*desc) : 0; }

 private:
  ObjectsLayer& _layer;
};

struct SceneLibrary final : GraphicObjectLibrary {
  explicit SceneLibrary(Scene& s) : scene(s) {}
  AircraftGraphicObject* findObject(int id) override { return scene.findObject(id); }
  Scene& scene;
};

// The Scene as the entities' object library, with its built-in set and the demo fighter
// loaded as object 100.
struct SceneWithViper {
  SceneWithViper() {
    scene.loadBuiltInObjects();
    viper = scene.loadObject("Aircraft\\Viper\\Viper_h.xfr", "Viper", 100, 0, 1.0f, 0);
  }
  Scene scene;
  SceneLibrary library{scene};
  UpLink<GraphicObjectLibrary>::Scope libraryScope{&library};
  AircraftGraphicObject* viper = nullptr;
};

// The object layer behind the terrain facade and the entities' effects, as the main
// window wires them.
struct LayerWorld {
  LayerWorld() {
    api.replaceEngine(std::make_unique<LayerEngine>(rig.layer));
    setMotionTerrain(&api);
  }
  ~LayerWorld() { setMotionTerrain(nullptr); }
  LayerWorld(const LayerWorld&) = delete;
  LayerWorld& operator=(const LayerWorld&) = delete;

  ObjectsLayerRig rig{{}, 160, 120};
  BrixAPI api;
  BrixEffectTerrain effects{&api};
  UpLink<EffectTerrain>::Scope effectScope{&effects};
};

class SceneDemoWorld : public ::testing::Test, protected LayerWorld {};

TEST_F(SceneDemoWorld, TheBuiltInSetLoadsFromTheDemoFiles) {
  Scene scene;
  SceneLibrary library(scene);
  UpLink<GraphicObjectLibrary>::Scope libraryScope(&library);
  scene.loadBuiltInObjects();
  for (int id : {30002, 30043, 30013}) {
    const auto* model = dynamic_cast<const SceneModelObject*>(scene.findObject(id));
    ASSERT_NE(model, nullptr) << id;
    EXPECT_TRUE(model->ownsModel()) << id << " loaded from its own file";
    EXPECT_NE(Clumps::find(model->modelHandle()), nullptr) << id;
  }
  for (int id : {30030, 30031, 30032, 30046, 30047, 30014, 30015, 30039, 30040}) EXPECT_NE(scene.findObject(id), nullptr) << id;
  EXPECT_EQ(defaultGraphicObject(), scene.findObject(30002));
  // A new entity starts with the default object in its first three slots.
  CEntity entity;
  EXPECT_EQ(entity.visuals()->slot(1), scene.findObject(30002));
  const int before = Clumps::modelCount();
  scene.unloadBuiltInObjects();
  EXPECT_LT(Clumps::modelCount(), before);
}

TEST_F(SceneDemoWorld, AnEntityTakesCollisionSizeGunStationAndSmokePointsFromItsModel) {
  SceneWithViper demo;
  Scene& scene = demo.scene;
  AircraftGraphicObject* viper = demo.viper;
  ASSERT_NE(viper->modelHandle(), nullptr);

  ArmedObject jet(makeEntityId(ObjectTypes::Aircraft, 1));
  CollisionParticipant* collision = jet.collision();
  ASSERT_NE(collision, nullptr);
  jet.visuals()->setModel(0, 100, 1);
  collision->configure(1);
  float dx = 0, dy = 0, dz = 0;
  ASSERT_EQ(api.GetObjectDimensions(viper->modelHandle(), &dx, &dy, &dz), 1);
  const float size = (dx + dy + dz) * 0.25f;
  EXPECT_GT(size, 5.0f) << "a fighter of 15 m";
  EXPECT_FLOAT_EQ(collision->sizeSquared(), size * size);

  // The gun station of the demo fighter, in the world's axes (-x, -z, y) of its frame.
  const AircraftGraphicObject* model = jet.visuals()->model();
  ASSERT_EQ(model, viper);
  const Vector3 gun = model->stationPoint(9);
  EXPECT_NEAR(gun.x, 0.65f, 1e-4f);
  EXPECT_NEAR(gun.y, -(15.0f * 0.33f - 1.5f), 1e-4f);
  EXPECT_NEAR(gun.z, 0.35f, 1e-4f);
  // The smoke trail leaves from the left engine point; contrails from the wing tips.
  Vector3 smoke;
  ASSERT_TRUE(effectTerrain().subpartOffset(jet, 58, &smoke));
  EXPECT_NEAR(smoke.x, 0.45f, 1e-4f);
  EXPECT_GT(smoke.y, 7.0f) << "behind the tail";
  EXPECT_TRUE(model->hasContrails());
  EXPECT_EQ(Event::modelOfId(effectTerrain().entityModelId(jet)), viper->modelHandle());

  // A model the layer cannot read stands in as the default object's model.
  AircraftGraphicObject* lost = scene.loadObject("Aircraft\\Nothing\\Nothing_h.xfr", "Nothing", 101, 0, 1.0f, 0);
  EXPECT_EQ(lost->modelHandle(), scene.findObject(30002)->modelHandle());
  scene.removeAllObjects();
  EXPECT_NE(Clumps::find(scene.findObject(30002)->modelHandle()), nullptr) << "the default's model stays";
  scene.unloadBuiltInObjects();
}

}  // namespace

namespace {

// The running simulation over the object layer, with the world's own path from a
// destroyed entity to the explosion manager.
class PlayerWreckTest : public SimFixture, protected LayerWorld {
 protected:
  PlayerWreckTest() { explosionManagerPtr = &explosions; }
  ~PlayerWreckTest() override { explosionManagerPtr = nullptr; }

  EffectWorldHooks worldHooks;
  UpLink<EntityWorldHooks>::Scope worldHooksScope{&worldHooks};
  ExplosionManager explosions;
};

TEST_F(PlayerWreckTest, ThePlayersDestroyedAircraftFliesApartInTheFragmentsOfItsModel) {
  SceneWithViper demo;
  Scene& scene = demo.scene;
  AircraftGraphicObject* viper = demo.viper;
  const ModelRecord* model = Clumps::find(viper->modelHandle());
  ASSERT_NE(model, nullptr);
  ASSERT_GT(model->fragmentCount, 0);

  CONTROLLEDAIRCRAFT aircraft(makeEntityId(ObjectTypes::ControlledAircraft, 1));
  aircraft.visuals()->setModel(0, 100, 1);
  playerEntityPtr = &aircraft;
  playerAircraftPtr = &aircraft;
  advance(0.1);
  std::vector<std::string> traced;
  kov::platform::setTraceSink([&](std::string_view line) { traced.emplace_back(line); });
  aircraft.status()->setStatus(0.0f, LifeStatus::kDestroyed, nullEntityId());
  kov::platform::setTraceSink({});

  const EffectEvent* wreck = nullptr;
  for (const auto& e : rig.layer.event()->events())
    if (e->flags & EffectFlag::kPolygonal) wreck = e.get();
  ASSERT_NE(wreck, nullptr) << "the fragment explosion started";
  EXPECT_EQ(wreck->model, model);
  EXPECT_EQ(wreck->particles.size(), static_cast<std::size_t>(model->fragmentCount));
  for (const std::string& line : traced) EXPECT_EQ(line.find("preparePolygonalExplosion"), std::string::npos) << line;
  scene.removeAllObjects();
  scene.unloadBuiltInObjects();
}

}  // namespace
