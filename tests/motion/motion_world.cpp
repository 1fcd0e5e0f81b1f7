/*
 * Supplies the small world the motion tests run in: a clock, a simulation unit, terrain made from
 * height functions, and entities with a motion unit. The fixture sets the global pointers on
 * construction and clears them on destruction, so one world can exist at a time. A test adds
 * entities, which start at the current time, and then calls advance to move the clock and let the
 * unit step.
 */
#include "motion_world.h"

#include <algorithm>
#include <cmath>

#include "entity/entity_name.h"
#include "motion/motion_terrain.h"
#include "platform/random.h"

namespace motion_test {

namespace {

// A plain entity of a type: its identity and a motion unit.
class TestEntity final : public CEntity {
 public:
  explicit TestEntity(const EntityId& id) {
    setEntityName(std::make_unique<EntityName>(this, id));
    setMotion(std::make_unique<MMotion>(this, EK_HELICOPTER));
    // Computed last, because the kind follows the object type in the identity set above.
    // EK_HELICOPTER is only the value the unit starts with.
    motion()->computeEntityKind();
  }
};

}  // namespace

std::unique_ptr<TestTerrain> TestTerrain::flat(float height) {
  // The height is captured by value, since the function outlives this call.
  return std::make_unique<TestTerrain>([height](float, float) { return height; });
}

std::unique_ptr<TestTerrain> TestTerrain::slope(float base, float dzdx, float dzdy) {
  return std::make_unique<TestTerrain>([=](float x, float y) { return base + dzdx * x + dzdy * y; });
}

std::unique_ptr<TestTerrain> TestTerrain::ridge(float base, float ridgeY, float height, float halfWidth) {
  return std::make_unique<TestTerrain>([=](float, float y) {
    const float d = std::fabs(y - ridgeY);
    // The sides fall linearly: with height 100 and half width 50, a point 25 m off the crest is 50
    // above the base. A half width of 0 answers the base before the division.
    return d >= halfWidth ? base : base + height * (1.0f - d / halfWidth);
  });
}

void TestTerrain::setKind(float x, float y, int kind) {
  // Rounds down instead of towards zero, so the cells on either side of 0 stay distinct.
  _kinds[{static_cast<int>(std::floor(x / kCell)), static_cast<int>(std::floor(y / kCell))}] = kind;
}

float TestTerrain::GetHeight(float x, float y) {
  ++_heightQueries;
  return _height(x, y);
}

int TestTerrain::GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) {
  // Counts as one query although several heights are sampled, because the samples bypass
  // GetHeight.
  ++_heightQueries;
  // The gradient by central differences over half a metre: exact for the plane pieces.
  constexpr float d = 0.25f;
  const float gx = (_height(x + d, y) - _height(x - d, y)) / (2.0f * d);
  const float gy = (_height(x, y + d) - _height(x, y - d)) / (2.0f * d);
  // The normal of z = h(x, y) is (-gx, -gy, 1) scaled to unit length. A slope of 1 along x gives
  // about (-0.71, 0, 0.71).
  const Vector3 n = Vector3(-gx, -gy, 1.0f).normalized();
  if (h) *h = _height(x, y);
  if (nx) *nx = n.x;
  if (ny) *ny = n.y;
  if (nz) *nz = n.z;
  return 1;
}

int TestTerrain::LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                             float* hz) {
  const Vector3 a(x1, y1, z1), b(x2, y2, z2);
  const float length = distance(a, b);
  // About one sample a metre: 250.7 m gives 250 steps. The lower limit of 1 keeps the division
  // below valid when both ends coincide.
  const int steps = std::clamp(static_cast<int>(length), 1, 100000);
  for (int i = 0; i <= steps; ++i) {
    const Vector3 p = a + (b - a).scaled(static_cast<float>(i) / static_cast<float>(steps));
    // A point exactly on the ground is still clear. The hit reported is the first sample below it,
    // up to about a metre past the true crossing on lines of up to 100 km.
    if (p.z < _height(p.x, p.y)) {
      if (hx) *hx = p.x;
      if (hy) *hy = p.y;
      if (hz) *hz = p.z;
      return 0;
    }
  }
  return 1;
}

int TestTerrain::IsTerrainOfKind(int x, int y, int kind) {
  // The facade shifts its integer coordinates into the terrain-type grid; undo that here so
  // the cells are the ones setKind named.
  const float fx = static_cast<float>(x - kTerrainTypeShiftX);
  const float fy = static_cast<float>(y - kTerrainTypeShiftY);
  auto it = _kinds.find({static_cast<int>(std::floor(fx / kCell)), static_cast<int>(std::floor(fy / kCell))});
  // A cell that was not named by setKind is of no kind, so even a query for kind 0 answers 0.
  return it != _kinds.end() && it->second == kind ? 1 : 0;
}

int RecordingMotionServices::notifyNearTarget(CEntity& weapon, const SimTime& t) {
  for (const auto& report : nearTargetReports)
    if (report.first == &weapon) {
      // Returning straight after the append matters: it may reallocate the vector the loop is
      // walking. The repeated report is still recorded, but answered with 0.
      nearTargetReports.emplace_back(&weapon, t);
      return 0;
    }
  nearTargetReports.emplace_back(&weapon, t);
  return 1;
}

int RecordingMotionServices::cameraViewMode(int camera) {
  return camera >= 0 && camera < 3 ? modes[camera] : -1;
}

CEntity* RecordingMotionServices::cameraEntity(int camera) {
  return camera >= 0 && camera < 3 ? entities[camera] : nullptr;
}

MotionWorld::MotionWorld() : _scopedTime(_time) {
  _realTime.start();
  realTimeSourcePtr = &_realTime;
  _unit = std::make_unique<SimUnit>();
  simUnitPtr = _unit.get();
  _unit->run();
  // A fixed seed gives each test the same random numbers, whichever tests ran before it.
  kov::platform::randomSeed(kSeed);
  useTerrain(TestTerrain::flat(0.0f));
}

MotionWorld::~MotionWorld() {
  // Entities go first, while the terrain and the simulation unit are still there for their
  // motions' destructors.
  _entities.clear();
  setMotionTerrain(nullptr);
  simUnitPtr = nullptr;
  _unit.reset();
  realTimeSourcePtr = nullptr;
}

TestTerrain& MotionWorld::useTerrain(std::unique_ptr<TestTerrain> terrain) {
  // Taken before the move below empties the unique_ptr.
  _terrain = terrain.get();
  _facade.replaceEngine(std::move(terrain));
  setMotionTerrain(&_facade);
  return *_terrain;
}

// Only the global pointer is cleared; the facade keeps its engine, and useTerrain connects it
// again.
void MotionWorld::noTerrain() { setMotionTerrain(nullptr); }

CEntity& MotionWorld::addEntity(int objectType, const Vector3& at, const Orientation& orientation) {
  // The running number keeps the ids of entities of one type apart.
  const EntityId id = makeEntityId(static_cast<std::uint32_t>(objectType), _nextSeq++);
  _entities.push_back(std::make_unique<TestEntity>(id));
  // The vector holds pointers, so this reference survives later additions and ends only with
  // removeEntity or the world.
  CEntity& entity = *_entities.back();
  entity.motion()->setInitialPose(now(), at, orientation);
  return entity;
}

void MotionWorld::removeEntity(CEntity& entity) {
  std::erase_if(_entities, [&](const std::unique_ptr<CEntity>& e) { return e.get() == &entity; });
}

void MotionWorld::advance(double seconds) {
  // Adding 0.5 rounds to the nearest microsecond where the cast alone would cut off. The target
  // type is unsigned, so seconds must not be negative.
  _time.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
  // The unit steps once, after the whole interval has passed, so code run in this step sees the
  // final time.
  _unit->step();
}

SixDegFreedom poseAt(float x, float y, float z, float pitch, float roll, float yaw) {
  return SixDegFreedom{Vector3(x, y, z), Orientation(pitch, roll, yaw)};
}

::testing::AssertionResult nearVector(const Vector3& actual, const Vector3& expected, float tolerance) {
  // A distance that is not a number fails this comparison, so a NaN coordinate is reported as a
  // failure.
  if (distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                       << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                                       << expected.z << ")";
}

}  // namespace motion_test
