// Entity visuals and graphic objects: the display-slot rules, burned copies, the objects
// built from a frame model's sub-part table, the render tunables and the model answers the
// effects read from the visuals.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "cockpit/mcockpit.h"
#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/subpart_motion.h"
#include "entity/weapon.h"
#include "entity_visuals_fixture.h"
#include "objects/layer/event.h"
#include "weapon_fixture.h"

namespace {

// Takes a fresh handle from the engine, so each object's model can be told apart by pointer. The
// null table means the object has no sub-parts.
std::unique_ptr<AircraftGraphicObject> modelObject(RecordingObjectEngine& engine, int id, int kind = GraphicKind::kPolygon,
                                                   int frames = 1) {
  return std::make_unique<AircraftGraphicObject>(engine.newHandle(), kind, id, frames, nullptr);
}

// Member order matters here. Members are destroyed in reverse, so the entity goes first, then the
// library with its graphic objects, and the terrain facade last, because graphic objects remove
// their models through it as they go.
class VisualsTest : public ::testing::Test {
 protected:
  // Runs after every member is built, so the fixture's entity was made while the library was still
  // empty. The three ids share one object, which is also the fallback for ids the library does not
  // know.
  VisualsTest() {
    defaultObject = library.add(30002, modelObject(terrain.engine(), 30002));
    library.alias(30003, defaultObject);
    library.alias(30004, defaultObject);
    setDefaultGraphicObject(defaultObject);
    jet = library.add(100, modelObject(terrain.engine(), 100));
  }
  // The body runs before the members are destroyed, so the global default pointer is cleared while
  // the object it names still exists.
  ~VisualsTest() override { setDefaultGraphicObject(nullptr); }

 public:
  GraphicsTerrainScope terrain;
  TestObjectLibrary library;
  AircraftGraphicObject* defaultObject = nullptr;
  AircraftGraphicObject* jet = nullptr;
  CEntity entity;
};

TEST_F(VisualsTest, ConstructionTakesTheDefaultObjectItsAliasesAndTheExtraRecord) {
  const CEntity made;  // after the library holds its objects
  const EntityVisuals& v = *made.visuals();
  EXPECT_EQ(v.slot(1), defaultObject);
  EXPECT_EQ(v.slot(2), defaultObject);
  EXPECT_EQ(v.slot(3), defaultObject);
  EXPECT_EQ(v.slot(4), &extraGraphicObject());
  // The slots are preset but none counts as in use: the count is kept apart from what the slots
  // hold.
  EXPECT_EQ(v.slotCount(), 0);
  EXPECT_EQ(v.displayState(), 1);
  EXPECT_TRUE(v.visible());
  EXPECT_FLOAT_EQ(v.maxDistance(), 17000.0f);
  // Nothing in use yet: the descriptor is the "Unknown" record's.
  const SlotDescriptor d = v.slotDescriptor(0);
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.objectId, 0);
  EXPECT_EQ(d.modelHandle, nullptr);
  EXPECT_EQ(unknownGraphicObject().name(), "Unknown");
}

// Each row makes one setModel call on a new entity and checks one display slot. The slot that
// changes is not always the slot asked for, as id 0 shows: slot 1 is asked for and slot 3 changes.
TEST_F(VisualsTest, SetModelFollowsTheSlotRules) {
  struct Case {
    const char* what;
    int index, sceneId, slot;
    int changedSlot;  // the display slot that must hold the expected object
    // A function and not a pointer, because a burned copy does not exist until setModel has made
    // it. The row is built earlier, when the link would still be null.
    const GraphicObject* (*expected)(VisualsTest&);
  };
  const Case cases[] = {
      {"slot 1 index 0 stores the object", 0, 100, 1, 1, [](VisualsTest& t) -> const GraphicObject* { return t.jet; }},
      {"an unknown id falls back to the default object", 0, 777, 1, 1,
       [](VisualsTest& t) -> const GraphicObject* { return t.defaultObject; }},
      {"id 0 puts the Unknown record in slot 3 whatever the slot", 0, 0, 1, 3,
       [](VisualsTest&) -> const GraphicObject* { return &unknownGraphicObject(); }},
      {"slot 2 index 0 stores the object itself", 0, 100, 2, 2, [](VisualsTest& t) -> const GraphicObject* { return t.jet; }},
      {"slot 2 index 1 stores the quarter-burned copy", 1, 100, 2, 2,
       [](VisualsTest& t) -> const GraphicObject* { return t.jet->link(AircraftGraphicObject::kQuarterBurned); }},
      {"slot 3 index 1 stores the half-burned copy", 1, 100, 3, 3,
       [](VisualsTest& t) -> const GraphicObject* { return t.jet->link(AircraftGraphicObject::kHalfBurned); }},
      {"slot 4 stores the object", 0, 100, 4, 4, [](VisualsTest& t) -> const GraphicObject* { return t.jet; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new entity per row starts from the default slots. The jet is shared by the rows, so burned
    // copies made for it in one row stay for the later ones.
    CEntity e;
    e.visuals()->setModel(c.index, c.sceneId, c.slot);
    EXPECT_EQ(e.visuals()->slot(c.changedSlot), c.expected(*this));
    // Needed beside the equality check: if no burned copy were made, both the slot and the link
    // could be null and would compare equal.
    EXPECT_NE(e.visuals()->slot(c.changedSlot), nullptr);
  }
  // Slot 1 with another index stores nothing, but the slots in use still become one.
  CEntity e;
  e.visuals()->setModel(1, 100, 1);
  EXPECT_EQ(e.visuals()->slot(1), defaultObject);
  EXPECT_EQ(e.visuals()->slotCount(), 1);
  // Descriptors count from 0 and slots from 1, so descriptor 0 describes slot 1, which still holds
  // the default object with id 30002.
  EXPECT_EQ(e.visuals()->slotDescriptor(0).objectId, 30002);
  // Slot 2 holds the default object too, but the count is 1, so descriptor 1 answers with the
  // Unknown record's id 0 and not with 30002.
  EXPECT_EQ(e.visuals()->slotDescriptor(1).objectId, 0) << "beyond the slots in use";
  // Clearing empties the slots for good; it does not bring back the default object that
  // construction put there.
  e.visuals()->clearSlots();
  EXPECT_EQ(e.visuals()->slotCount(), 0);
  EXPECT_EQ(e.visuals()->slot(1), nullptr);
}

TEST_F(VisualsTest, BurnedCopiesAreMadeOnceAndFallBackToTheDefaultObject) {
  RecordingObjectEngine& engine = terrain.engine();
  // Three calls lead to only two copies. The first makes the quarter-burned one, the second finds
  // it already linked to the jet, and the third needs the half-burned one for slot 3.
  entity.visuals()->setModel(1, 100, 2);
  entity.visuals()->setModel(1, 100, 2);
  entity.visuals()->setModel(1, 100, 3);
  EXPECT_EQ(engine.burnedFactors, (std::vector<float>{0.25f, 0.5f}));
  const AircraftGraphicObject* copy = jet->link(AircraftGraphicObject::kQuarterBurned);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind(), jet->kind());
  EXPECT_EQ(copy->objectId(), 100);
  // The default object's model is its own burned copy.
  EXPECT_EQ(defaultObject->makeLinked(0, 0.5f), defaultObject);
  // When the layer makes no copy, the default object stands in.
  engine.failBurnedCopies = true;
  // A new object is needed for the failure. The jet already has its half-burned copy, so asking
  // for it again would never reach the engine.
  AircraftGraphicObject* tank = library.add(101, modelObject(engine, 101));
  entity.visuals()->setModel(1, 101, 3);
  EXPECT_EQ(entity.visuals()->slot(3), defaultObject);
  // The failure leaves no link behind. The default object stands in for the slot only and is not
  // kept as the tank's own copy.
  EXPECT_EQ(tank->link(0), nullptr);
  // The copies leave the layer with their model object.
  engine.failBurnedCopies = false;
  const void* copyHandle = nullptr;
  {
    // The inner scope ends this object's life before the count is taken. The linked copy goes with
    // it, so its handle is saved first and afterwards used only for comparison.
    AircraftGraphicObject owned(engine.newHandle(), 1, 5, 1, nullptr);
    AircraftGraphicObject* made = owned.makeLinked(1, 0.25f);
    ASSERT_NE(made, nullptr);
    copyHandle = made->modelHandle();
  }
  EXPECT_EQ(engine.removals(1, copyHandle), 1);
}

TEST_F(VisualsTest, SlotFourGetsSlotOnesObjectAsMainModelAndSpritesTheirFlag) {
  // Slot 1 has to be filled before slot 4, since the object put into slot 4 is given whatever slot
  // 1 holds at that moment as its main model.
  entity.visuals()->setModel(0, 100, 1);
  AircraftGraphicObject* sprite = library.add(200, modelObject(terrain.engine(), 200, GraphicKind::kSprite, 1));
  // The library key is 201 while the object's own id is 0. Asking setModel for id 0 would give the
  // Unknown record, so the object is reached through another key, and the flag rule then sees its
  // own id.
  AircraftGraphicObject* idle = library.add(0 + 201, modelObject(terrain.engine(), 0, GraphicKind::kSprite, 1));
  AircraftGraphicObject* still = library.add(202, modelObject(terrain.engine(), 202, GraphicKind::kSprite, 0));
  entity.visuals()->setModel(0, 200, 4);
  EXPECT_EQ(entity.visuals()->slot(4), sprite);
  EXPECT_EQ(sprite->mainModel(), jet);
  EXPECT_EQ(sprite->flag(), 1) << "a sprite with frames";
  // The same sprite goes through slot 2 and then slot 4. Its frames and id do not change, so the
  // slot alone decides between flag 0 and flag 1.
  entity.visuals()->setModel(0, 201, 2);
  EXPECT_EQ(idle->flag(), 0) << "object id 0 outside slot 4";
  entity.visuals()->setModel(0, 201, 4);
  EXPECT_EQ(idle->flag(), 1) << "object id 0 in slot 4";
  entity.visuals()->setModel(0, 202, 4);
  EXPECT_EQ(still->flag(), 0) << "no frames";
}

TEST_F(VisualsTest, AnAircraftWithCockpitLooksItsThrownPartsUpAgainOnANewModel) {
  entity.setCockpit(std::make_unique<MCockpit>(&entity));
  entity.setSubpartMotion(std::make_unique<SubpartThrowMotion>(&entity));
  // The entity owns the motion, so this pointer stays good for the test. The cast relies on the
  // type set on the line before.
  auto* thrown = static_cast<SubpartThrowMotion*>(entity.subpartMotion());
  thrown->setState(0);
  // The first call takes the slots in use from 0 to 1 and leaves the thrown state alone. The
  // second finds a slot in use and resets it, even though the model id is again 100.
  entity.visuals()->setModel(0, 100, 1);
  EXPECT_TRUE(thrown->isEjected()) << "no slot in use before";
  entity.visuals()->setModel(0, 100, 1);
  EXPECT_FALSE(thrown->isEjected()) << "the crew is back on the new model";
  // After setModel the visuals carry the same state word as the owner's cockpit.
  EXPECT_EQ(entity.visuals()->ownerCockpitState(), entity.cockpit()->stateWord());
}

TEST_F(VisualsTest, HideAndShowAndTheDistanceBand) {
  // The request is made first so that hiding has something to drop; otherwise the redraw check
  // below would show nothing about hide().
  entity.visuals()->requestRedraw();
  entity.visuals()->hide();
  EXPECT_FALSE(entity.visuals()->visible());
  EXPECT_FALSE(entity.visuals()->redrawRequested());
  entity.visuals()->show();
  EXPECT_TRUE(entity.visuals()->visible());

  // The band includes its near limit and excludes its far one: with 100 and 200, a distance of 100
  // is in range and 200 is not.
  const GraphicObject band(GraphicKind::kPolygon, 1, nullptr, 1, 100.0f, 200.0f);
  EXPECT_TRUE(band.inRange(100.0f));
  EXPECT_TRUE(band.inRange(199.9f));
  EXPECT_FALSE(band.inRange(200.0f));
  EXPECT_FALSE(band.inRange(99.9f));
  EXPECT_TRUE(unknownGraphicObject().inRange(-1.0f));
  // The far limit is excluded for the Unknown record too, so even its very wide band does not take
  // in FLT_MAX.
  EXPECT_FALSE(unknownGraphicObject().inRange(FLT_MAX));
}

// A frame model's table as the object layer fills it: handles for the present entries and
// their positions.
struct FrameTable {
  explicit FrameTable(RecordingObjectEngine& e) : engine(e) {}
  // The index is the sub-part id, which must be below SubpartId::kTableSize. Putting an id again
  // gives it a new handle.
  void put(int id, Vector3 p) {
    entries[id].model = engine.newHandle();
    entries[id].position[0] = p.x, entries[id].position[1] = p.y, entries[id].position[2] = p.z;
  }
  RecordingObjectEngine& engine;
  SubpartEntry entries[SubpartId::kTableSize];
};

TEST(GraphicObjectBuild, SubpartsStationsContrailsSizePylonAndAxesComeFromTheTable) {
  ScopedSettingsFile settings("kov-visuals", "[Misc]\nPilonDefaultZ=7.5\n");
  GraphicsTerrainScope terrain;
  RecordingObjectEngine& engine = terrain.engine();
  FrameTable t(engine);
  t.put(1, {1, 2, 3});       // aileron
  t.put(22, {0, 4, 1});      // canopy
  t.put(41, {-3, 0, -1});    // StationA
  t.put(50, {-0.6f, 5, 0});  // StationGun
  t.put(55, {-6, 1, 0});     // EndWingL
  t.put(56, {6, 1, 0});      // EndWingR
  t.put(57, {0, 0, 2.5f});   // Height
  t.put(54, {0, 1, 9});      // Camera: the pylon without a Pilon entry
  t.put(58, {-1, -7, 0});    // EngineL
  // The farther marker has the lower id, so a direction taken from the order of ids would come out
  // as (-1, 0, 0) and fail the check below.
  t.put(64, {2, 0, 0});      // aileron axis markers: from (1, 0, 0) to (2, 0, 0)
  t.put(104, {1, 0, 0});
  t.put(65, {1, 1, 1});      // coinciding markers of the right aileron
  t.put(105, {1, 1, 1});

  ModelHandle model = engine.newHandle();
  auto object = std::make_unique<AircraftGraphicObject>(model, GraphicKind::kPolygon, 300, 1, t.entries);
  // Thirteen entries are put, but only ids 1, 22 and 58 become sub-parts. The others supply
  // stations, wing ends, size, pylon and axes.
  ASSERT_EQ(object->subparts().size(), 3u) << "aileron, canopy and engine L";
  const SubpartGraphicObject* aileron = object->findSubpart(1);
  ASSERT_NE(aileron, nullptr);
  EXPECT_EQ(aileron->offset(), Vector3(1, 2, 3));
  EXPECT_EQ(aileron->modelHandle(), t.entries[1].model);
  EXPECT_EQ(aileron->nodeId(), 1);
  EXPECT_EQ(aileron->objectId(), 300);
  EXPECT_EQ(aileron->name(), "Subpart (graphic object child)");
  ASSERT_NE(object->findSubpart(58), nullptr);
  EXPECT_EQ(object->findSubpart(58)->offset(), Vector3(-1, -7, 0));
  EXPECT_EQ(object->findSubpart(59), nullptr);
  EXPECT_EQ(object->stationPoint(0), Vector3(-3, 0, -1));
  // Station numbers are the table id less 41, so StationA at 41 is station 0 and the gun at 50 is
  // station 9.
  EXPECT_EQ(object->stationPoint(9), Vector3(-0.6f, 5, 0)) << "the gun station";
  // An absent station reads as the zero vector, so the point alone cannot tell it from a station
  // at the origin.
  EXPECT_EQ(object->stationPoint(1), Vector3()) << "absent station";
  EXPECT_TRUE(object->hasContrails());
  // The contrail point is not the wing-end entry as stored: y goes from 1 in the table to -1 here,
  // while x and z are kept.
  EXPECT_EQ(object->contrailPoint(0), Vector3(-6, -1, 0));
  EXPECT_EQ(object->contrailPoint(1), Vector3(6, -1, 0));
  EXPECT_FLOAT_EQ(object->modelSize(), 2.5f);
  EXPECT_EQ(object->pylonOffset(), Vector3(0, 1, 9));
  EXPECT_EQ(object->axis(1), Vector3(1, 0, 0)) << "from the marker nearer the origin to the other";
  // Markers 65 and 105 lie at the same point, so their difference has no direction and the axis
  // stays zero.
  EXPECT_EQ(object->axis(2), Vector3()) << "coinciding markers";
  // Markers are removed while the object is being built, since only their positions are needed.
  // That is why the list of models removed at the end leaves them out.
  for (int id : {64, 104, 65, 105}) EXPECT_EQ(engine.removals(1, t.entries[id].model), 1) << "marker " << id;
  for (int id = 0; id < SubpartId::kAttachedCount; ++id) EXPECT_EQ(object->attached(id), t.entries[id].model);

  // Without a Pilon or Camera entry the pylon is the settings' default; a Pilon entry wins.
  const AircraftGraphicObject bare(engine.newHandle(), GraphicKind::kPolygon, 301, 1, nullptr);
  EXPECT_EQ(bare.pylonOffset(), Vector3(0, 0, 7.5f));
  EXPECT_FALSE(bare.hasContrails());
  FrameTable p(engine);
  p.put(53, {1, 1, 1});
  p.put(54, {2, 2, 2});
  // Entry 53 is taken although entry 54 is present too, so the order is 53, then 54, then the
  // settings' value.
  EXPECT_EQ(AircraftGraphicObject(engine.newHandle(), 1, 302, 1, p.entries).pylonOffset(), Vector3(1, 1, 1));

  // Going, the object takes every attached model with it, once.
  object.reset();
  // The table still holds the handle values after the object is gone. The recording engine never
  // frees a handle on removal, so no address is used twice and counting by pointer is reliable.
  for (int id : {1, 22, 41, 50, 55, 56, 57, 54, 58}) EXPECT_EQ(engine.removals(1, t.entries[id].model), 1) << id;
  EXPECT_EQ(engine.removals(1, model), 0) << "the model itself belongs to whoever loaded it";
}

TEST(GraphicObjectBuild, LinkedObjectsReleaseTheirAnimationOnlyWhenAskedTo) {
  GraphicsTerrainScope terrain;
  RecordingObjectEngine& engine = terrain.engine();
  AnimationHandle animation = engine.newHandle();
  {
    // Both objects hold the same handle, and the last argument says who releases it: 1 for the
    // owner, 0 for the sharer. If both released it, the count below would be 2.
    LinkedGraphicObject owner(animation, 1, 30046, 2, 1.0f, 5000.0f, 1);
    LinkedGraphicObject sharer(animation, 1, 30047, 0, 1.0f, 5000.0f, 0);
    EXPECT_EQ(owner.kind(), GraphicKind::kAnimation);
    EXPECT_EQ(owner.flag(), 1) << "an animation with frames";
    EXPECT_EQ(sharer.flag(), 0);
    EXPECT_TRUE(owner.modeIsOne());
  }
  // Animations are removed with kind 2, whereas models are removed with kind 1.
  EXPECT_EQ(engine.removals(2, animation), 1);
}

TEST(VisualsTunablesTest, EveryNewVisualsReadsTheTunablesAgain) {
  ScopedSettingsFile settings("kov-tunables", "[Cull]\nSubpartNearDistance=1234\n[SFX]\nMissileTrailExpansion=0.5\n");
  // The tunables are shared by the whole program, so they are copied before the first entity reads
  // this test's file.
  const VisualsTunables saved = visualsTunables();
  { CEntity e; }
  EXPECT_FLOAT_EQ(visualsTunables().subpartNearDistance, 1234.0f);
  EXPECT_FLOAT_EQ(visualsTunables().missileTrailExpansion, 0.5f);
  EXPECT_FLOAT_EQ(visualsTunables().subpartFarDistance, saved.subpartFarDistance);
  // A key that goes keeps the value last read.
  settings.write("[Cull]\nSubpartFarDistance=100\n");
  { CEntity e; }
  EXPECT_FLOAT_EQ(visualsTunables().subpartNearDistance, 1234.0f);
  EXPECT_FLOAT_EQ(visualsTunables().subpartFarDistance, 100.0f);
  // Puts the shared values back; otherwise 1234, 0.5 and 100 would carry over into later tests.
  visualsTunables() = saved;
}

TEST_F(VisualsTest, EffectsReadTheModelIdAndSubpartsFromTheVisuals) {
  FrameTable t(terrain.engine());
  t.put(58, {0, -6, 0.5f});
  AircraftGraphicObject* smoky =
      library.add(400, std::make_unique<AircraftGraphicObject>(terrain.engine().newHandle(), 1, 400, 1, t.entries));
  entity.visuals()->setModel(0, 400, 1);
  // Supplies only the terrain answers, all trivial. The model and sub-part lookups checked below
  // are the base class's own, so the results must come from the entity's visuals.
  struct Plain final : EffectTerrain {
    float GetHeight(float, float) override { return 0; }
    int IsTerrainOfKind(int, int, int) override { return 0; }
    int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 1; }
    int GetObjectDimensions(ModelHandle, float*, float*, float*) override { return 0; }
    int StartEvent(const EffectEventDesc*) override { return 0; }
  } plain;
  EXPECT_EQ(plain.entityModel(entity), smoky->modelHandle());
  // The id must lead back to the same handle, because an event carries the id and not the pointer.
  EXPECT_EQ(Event::modelOfId(plain.entityModelId(entity)), smoky->modelHandle());
  Vector3 offset;
  EXPECT_TRUE(plain.subpartOffset(entity, 58, &offset));
  EXPECT_EQ(offset, Vector3(0, -6, 0.5f));
  EXPECT_FALSE(plain.subpartOffset(entity, 59, &offset));
}

TEST_F(VisualsTest, ALoadedWeaponTakesItsModelIdIntoItsFirstSlot) {
  ArmedObject launcher(makeEntityId(ObjectTypes::ArmedVehicle, 3));
  // The weapon's id is built from the launcher's, with kind 22 and number 1. This local pointer
  // hides the fixture's entity, and being declared after the launcher it is destroyed first.
  std::unique_ptr<CEntity> entity = CEntity::Creator::createEntity(EntityId(launcher.id(), 22, 1), 0);
  ASSERT_NE(entity, nullptr);
  MWeapon* weapon = entity->asWeapon();
  ASSERT_NE(weapon, nullptr);
  // The 100 is the model id, which the library resolves to the jet; the slot, the count and both
  // effect lookups below follow from it.
  weapon->load(5.0f, 10.0f, 0.0f, 0.0f, 0.0f, 100, nullptr);
  EXPECT_EQ(weapon->visuals()->slot(1), jet);
  EXPECT_EQ(weapon->visuals()->slotCount(), 1);
  EXPECT_FALSE(weapon->visuals()->visible()) << "it waits hidden on its pylon";
  EXPECT_EQ(Event::modelOfId(effectTerrain().entityModelId(*weapon)), jet->modelHandle());
  EXPECT_EQ(effectTerrain().entityModel(*weapon), jet->modelHandle());
}

}  // namespace
