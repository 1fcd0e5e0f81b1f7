// Per-view object selection: which entities a terrain view's camera sees, and the draw
// records written for them into the view's two lists (list A the roots, list B the moving
// sub-parts under them) before the terrain engine draws the view with its 3D objects.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "entity/shape_registry.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class CameraManager;
class EntityVisuals;
class GraphicObject;
struct DrawSet;
struct ViewportRecord;
class ViewBlock;

// v rotated about the unit axis by angle (radians).
void rotateAroundAxis(Vector3* out, const Vector3& v, const Vector3& unitAxis, float angle);
// The record angles (pitch, heading; roll 0) of a sub-part turned by angle about its axis;
// a zero axis takes the three angles directly.
Orientation subpartRecordAngles(const Vector3& axis, float angle, const Orientation& direct);
// The unit forward axis of a camera pose.
Vector3 viewDirection(const SixDegFreedom& pose);
// The entity a camera follows from its own cockpit was drawn as the viewed entity: the
// display flag of its sub-part component returns to 0 for an entity with a cockpit.
void activateViewedEntity(CEntity& entity);

// What one view's selection left out because a list was full.
struct ViewSelectionCounts {
  int leftOutA = 0;  // entities past the 300 nearest
  int leftOutB = 0;  // sub-part records past 300
};

// Writes the records of one entity's visuals as seen from the viewport record (whose
// second pose and distance are the entity's): its main record at the end of list A, its
// sub-parts into list B, turned and shown as the entity's animator says; and feeds the
// entity's trails. forceVisible marks the own aircraft drawn from its cockpit.
// Returns false when nothing was written.
bool addToDrawList(EntityVisuals& visuals, const ViewportRecord& view, ViewBlock& block, bool forceVisible,
                   ViewSelectionCounts& counts);

class ViewSelection : public EntityCollector {
 public:
  static constexpr float kNearLimit2 = 1.0f;
  static constexpr float kFarLimit2 = 289000000.0f;  // 17,000 m
  static constexpr float kAlwaysDrawnRadius = 1000.0f;
  static constexpr float kApexBack = 200.0f;
  static constexpr float kConeMargin = 0.08726639f;  // 5 degrees

  ViewSelection();

  // Fills the slot's draw set (0 main view, 1 second view) for the camera at time now
  // and hands the camera and the lists to the terrain facade's view. cameraOut, when
  // given, receives the camera as handed over (x, y, z and three angles in degrees).
  // False when there is no Scene or no cameras.
  bool prepareTerrainData(int viewSlot, int terrainView, float fieldOfViewDegrees, float* cameraOut);

  // The cone cull of the registry into the draw set.
  void collectVisible(const ShapeRegistry& registry, const Vector3& apex, float nearLimit2, float farLimit2,
                      float cosLimit, const Vector3& direction, DrawSet& drawSet, int maxRecords);
  // Clears the root flag of the hidden entity's record and adds the tracked entity when
  // the cull left it out.
  void insertTrackedEntity(CEntity* hidden, CEntity* tracked, DrawSet& drawSet, const CameraManager* camera);
  // Adds one entity; camera is the view's camera while the tracked entity is added.
  bool addEntityToDrawSet(DrawSet& drawSet, CEntity* entity, const CameraManager* camera);

  const ViewSelectionCounts& counts() const { return _counts; }

  // The collector side of the cull: candidates with their squared distance.
  void clear() override { _candidates.clear(); }
  void add(CEntity* entity) override;

 private:
  struct Candidate {
    CEntity* entity = nullptr;
    float distance2 = 0.0f;
    std::uint32_t order = 0;
  };

  bool noteOwner(const DrawSet& drawSet, CEntity* entity, bool written);

  std::vector<Candidate> _candidates;
  std::array<CEntity*, 300> _recordOwners{};  // the entity of each list-A record
  float _pendingDistance2 = 0.0f;
  ViewSelectionCounts _counts;
  const CameraManager* _viewCamera = nullptr;  // the camera of the view being prepared
  bool _cockpitView = false;
};
