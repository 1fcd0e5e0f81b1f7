// Flight frames over the demo terrain with trails, drawn by the real terrain engine and
// object layer from the per-view drawing: a missile crossing the first airfield leaves its
// smoke trail, a jet high above leaves its two contrails. The frames are kept in
// build-test/frames/ to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "entity/entity_id.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/shape_registry.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "objects/demo_terrain_engine.h"
#include "objects/objects_layer_fixture.h"
#include "platform/bmp.h"
#include "platform/time.h"
#include "scripted_flight.h"
#include "shell/view_selection.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"
#include "view/camera_manager.h"
#include "view/scene.h"

#ifndef KOV_FRAMES_DIR
// Used only when the build names no folder; it is relative to the working directory.
#define KOV_FRAMES_DIR "frames"
#endif

namespace {

// Milliseconds since midnight: 12 * 3,600,000 = 43,200,000.
constexpr int kNoon = 12 * 3600000;
constexpr float kPi = 3.14159265f;

// Joins a real engine on the demo terrain with a scheduler on a clock moved by hand. Tests add a
// model and a flier, place the camera, run frames and then look for the trail's colour at the
// pixels where its points project.
class TrailFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int initResult = 0;
    auto engine = makeDemoTerrainEngine(files, preferences, &initResult);
    ASSERT_EQ(initResult, 1);
    terrain.AddView();
    terrain.replaceEngine(std::move(engine));
    // This and the pointers set below lead to members of the fixture, so TearDown has to clear
    // them before the members go.
    setMotionTerrain(&terrain);
    // The trail animations: slot 5 the missile smoke, 6 the contrails, 8 the head flare.
    struct Slot {
      int slot;
      const char* file;
      float size, duration;
    };
    // The number passed on loading is 300 plus the slot: 305, 306 and 308. Smoke and contrails
    // share one picture but are loaded separately, because size and duration belong to the slot.
    for (const Slot& s : {Slot{5, "trail.tga", 1.5f, 3.0f}, Slot{6, "trail.tga", 2.0f, 4.0f}, Slot{8, "missFLR.tga", 1.0f, 1.0f}}) {
      AnimationHandle a = terrain.LoadAnimation("", s.file, 300 + s.slot, 1.0f, 0, 1);
      ASSERT_NE(a, nullptr) << s.file;
      ASSERT_EQ(terrain.AssociateAnimation(a, s.slot, s.duration, s.size), 1);
    }

    shapeRegistryPtr = &registry;
    cameraSetPtr = &cameras;
    realTimeSourcePtr = &realTime;
    realTime.start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    sim->run();
    sim->step();
    // Word 18 is the trails option; at 0 no trail is fed and both tests would find nothing.
    SimPreferences::instance().setWord(18, 1);
  }
  void TearDown() override {
    // Entities go first, while the registry, the scheduler and the terrain they were used with are
    // still in place, and before the models their visuals point to.
    entities.clear();
    models.clear();
    SimPreferences::instance().reset();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
    shapeRegistryPtr = nullptr;
    cameraSetPtr = nullptr;
    setMotionTerrain(nullptr);
    terrain.Shutdown();
    setMachineProbes({});
  }

  // Loads a model as a frame object with a sub-part table, or as a plain object without one. Only
  // the first kind can name wing tips for contrails. The fixture owns the result, and the pointer
  // stays good when the list grows, because the list holds pointers.
  const AircraftGraphicObject* model(const char* folder, const char* file, bool frameModel) {
    std::vector<SubpartEntry> table(SubpartId::kTableSize);
    const char* names[] = {"x3ds_EndWingL", "x3ds_EndWingR"};
    // Relies on kEndWingR following kEndWingL directly. The other entries keep their empty names.
    for (int i = 0; i < 2; ++i)
      std::snprintf(table[static_cast<std::size_t>(SubpartId::kEndWingL + i)].name, sizeof table[0].name, "%s", names[i]);
    ModelHandle handle = frameModel ? terrain.LoadFrameObject(folder, file, "", 0, static_cast<int>(table.size()),
                                                              table.data(), 1.0f, 0, 1)
                                    : terrain.LoadObject(folder, file, "", 0, 0, 1.0f, 0, 1);
    EXPECT_NE(handle, nullptr) << file;
    models.push_back(std::make_unique<AircraftGraphicObject>(handle, GraphicKind::kPolygon, 1, 0,
                                                             frameModel ? table.data() : nullptr));
    return models.back().get();
  }
  // Adds an entity on a straight scripted flight and registers its shape. Ids count up from 1 with
  // the list, and the returned reference survives later additions.
  CEntity& flier(const AircraftGraphicObject* object, std::int32_t typeCode, const Vector3& start, const Vector3& velocity,
                 float yaw) {
    auto e = std::make_unique<UnarmedObject>(makeEntityId(5, static_cast<std::uint32_t>(entities.size() + 1)));
    e->visuals()->setSlot(1, object);
    e->entityName()->setTypeCode(typeCode);
    // The motion is only pending until the commit below; currentMotion() gives the scripted flight
    // after that.
    e->motion()->setPendingMotion(std::make_unique<ScriptedFlight>(e->motion(), start, velocity, yaw));
    e->motion()->commitPendingMotion();
    ShapeRegistryRecord& record = registry.recordFor(e.get());
    record.entity = e.get();
    record.shape.radius = 2000.0f;  // always in view
    record.shape.location = start;
    entities.push_back(std::move(e));
    return *entities.back();
  }
  // The camera stands still at the eye and turns to follow the entity.
  void watchFrom(const Vector3& eye, CEntity& entity) {
    // The state is edited in place and takes effect with commit().
    CameraState& s = cameras.current().editState();
    s._eyeKind = EyeKind::kFixedPoint;
    s._eyePoint = eye;
    s._aimKind = AimKind::kLookAtTarget;
    s._entity = s._trackedEntity = s._targetEntity = entity.id();
    cameras.current().commit();
  }
  // One frame is 50 ms of flight, so 30 frames make 1.5 s. The scheduler steps before the view is
  // prepared, so that the view and the new trail point take the position of this frame, and the
  // engine draws last.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.advanceMilliseconds(50);
      sim->step();
      ASSERT_TRUE(selection.prepareTerrainData(0, 0, 50.0f, nullptr));
      ASSERT_EQ(terrain.Render(0, kNoon), 1);
    }
  }
  // Of the points on the screen, how many show the trail's light grey: bright and
  // without colour; onScreen counts them.
  int greyAt(const std::vector<Vector3>& points, int& onScreen) {
    int grey = 0;
    for (const Vector3& p : points) {
      int sx = 0, sy = 0;
      float depth = 0.0f;
      // Points that do not project or fall outside the 640 by 480 surface count neither as shown
      // nor as grey.
      if (!terrain.Project(0, p.x, p.y, p.z, &sx, &sy, &depth) || sx < 0 || sy < 0 || sx >= 640 || sy >= 480) continue;
      ++onScreen;
      // The pixel has five bits of red, six of green and five of blue, each stretched to 0..255.
      // Red 23, green 47, blue 23 become 189, 190, 189: the least is above 110 and the spread is
      // 1, so it counts as grey. Red 20 with blue 31 gives 164 and 255, a spread of 91, and does
      // not.
      const std::uint32_t c = files.surface.pixel(sx, sy);
      const int r = static_cast<int>((c >> 11) & 31) * 255 / 31, g = static_cast<int>((c >> 5) & 63) * 255 / 63,
                b = static_cast<int>(c & 31) * 255 / 31;
      grey += std::min({r, g, b}) > 110 && std::max({r, g, b}) - std::min({r, g, b}) < 60;
    }
    return grey;
  }
  void keep(const std::string& name) {
    // An error in making the folder is not checked here; it shows when the picture cannot be
    // written.
    std::error_code ec;
    std::filesystem::create_directories(KOV_FRAMES_DIR, ec);
    ASSERT_TRUE(kov::platform::writeBmp((std::filesystem::path(KOV_FRAMES_DIR) / (name + ".bmp")).string(),
                                        kov::platform::surfaceToBmp(files.surface)));
  }

  // The size must agree with the bounds in greyAt.
  ObjectsLayerRig files{{}, 640, 480, false};
  BXPreference preferences;
  BrixAPI terrain;
  kov::platform::ManualTimeSource clock{1'000'000'000};
  // Refers to the clock, so it has to be declared after it; members are destroyed in reverse
  // order.
  kov::platform::ScopedTimeSource scopedClock{clock};
  RealTimeSource realTime;
  std::unique_ptr<SimUnit> sim;
  Scene scene;
  CameraSet cameras;
  ShapeRegistry registry;
  ViewSelection selection;
  std::vector<std::unique_ptr<AircraftGraphicObject>> models;
  std::vector<std::unique_ptr<CEntity>> entities;
};

TEST_F(TrailFrameTest, AMissileCrossingTheAirfieldLeavesItsSmokeTrail) {
  const auto& field = demoterrain::airfields()[0];
  const float ground = terrain.GetHeight(static_cast<float>(field.x), static_cast<float>(field.y));
  const Vector3 start(static_cast<float>(field.x) - 150.0f, static_cast<float>(field.y) + 200.0f, ground + 40.0f);
  // Type code 570 gets a smoke trail. The missile flies along +x at 150 m/s, and the yaw of a
  // quarter turn points its body the same way.
  CEntity& missile = flier(model("weapons\\AIM9\\", "AIM9.x", false), 570, start, Vector3(150.0f, 0.0f, 0.0f), kPi / 2.0f);
  // The eye stands 260 m to the side of the flight line and 30 m above it, so the trail is seen
  // from the side.
  watchFrom(Vector3(static_cast<float>(field.x), static_cast<float>(field.y) - 60.0f, ground + 70.0f), missile);
  frames(30);  // 1.5 s: 225 m of flight

  const SixDegFreedom now = missile.motion()->location(currentSimTime());
  // The points of the trail: from behind the start to just behind the missile's tail.
  std::vector<Vector3> along;
  // After about 225 m of flight, less 20 m at each end, a point every 5 m makes about 37 points.
  for (float x = start.x + 20.0f; x < now.linVec.x - 20.0f; x += 5.0f) along.emplace_back(x, start.y, start.z);
  keep("trail_missile_airfield");
  int shown = 0;
  // greyAt adds to the count it is given, so shown has to start at 0.
  const int grey = greyAt(along, shown);
  EXPECT_GT(shown, 10);
  EXPECT_GT(grey, shown / 2);
  // The trail lies behind the missile, not in front of it.
  std::vector<Vector3> ahead;
  // Ten points, from 20 m to 110 m ahead of the missile.
  for (float x = now.linVec.x + 20.0f; x < now.linVec.x + 120.0f; x += 10.0f) ahead.emplace_back(x, start.y, start.z);
  shown = 0;
  EXPECT_LT(greyAt(ahead, shown), shown / 4 + 1);
  // With no point on the screen, finding no grey ahead would prove nothing.
  EXPECT_GT(shown, 5);
}

TEST_F(TrailFrameTest, AJetHighAboveLeavesTwoContrails) {
  const auto& field = demoterrain::airfields()[0];
  const Vector3 start(static_cast<float>(field.x) - 300.0f, static_cast<float>(field.y) + 400.0f, 1500.0f);
  const AircraftGraphicObject* viper = model("Aircraft\\Viper\\", "Viper_h.xfr", true);
  // The contrails start at the wing tips, so a model loaded without them would make the rest of
  // the test pointless.
  ASSERT_TRUE(viper->hasContrails());
  // Type code 0 gets no smoke trail, so the contrails are the only trails in the picture.
  CEntity& jet = flier(viper, 0, start, Vector3(200.0f, 0.0f, 0.0f), kPi / 2.0f);
  // The cast holds because flier() has committed a ScriptedFlight. The contrails value tells the
  // visuals that conditions are right for them.
  static_cast<ScriptedFlight*>(jet.motion()->currentMotion())->contrails = 1.0f;
  watchFrom(Vector3(static_cast<float>(field.x), static_cast<float>(field.y) + 330.0f, 1540.0f), jet);
  frames(40);  // 2 s: 400 m

  const SixDegFreedom now = jet.motion()->location(currentSimTime());
  std::vector<Vector3> left, right;
  // Covers the stretch from 200 m to 30 m behind the jet, about 34 points for each tip. The flight
  // is 400 m long, so the far end still lies on the path flown.
  for (float x = now.linVec.x - 200.0f; x < now.linVec.x - 30.0f; x += 5.0f) {
    // The flight runs along x, so the sideways offset of a tip goes onto world y and its height
    // onto z.
    left.emplace_back(x, start.y + viper->contrailPoint(0).x, start.z + viper->contrailPoint(0).z);
    right.emplace_back(x, start.y + viper->contrailPoint(1).x, start.z + viper->contrailPoint(1).z);
  }
  keep("trail_contrails_high");
  int shown = 0;
  // Both calls add to the same count, so the limits below apply to the two contrails together.
  const int grey = greyAt(left, shown) + greyAt(right, shown);
  EXPECT_GT(shown, 10);
  EXPECT_GT(grey, shown / 2);
  EXPECT_TRUE(jet.visuals()->hasTrail());
}

}  // namespace
