/*
 * Chooses what a view shows and hands it to the terrain engine. prepareTerrainData updates the
 * camera, lets collectVisible pick the registered shapes inside a cone around the viewing
 * direction, then has insertTrackedEntity add the camera's target if the walk missed it. Both
 * routes end in addEntityToDrawSet, which poses the entity for the view, and addToDrawList, which
 * writes one main record and its sub-part records into the ViewBlock. The counts in the block are
 * shared by these steps, so they go back to zero before entities are added, and the lists are
 * rendered last.
 */
#include "shell/view_selection.h"

#include <algorithm>
#include <cmath>

#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/subpart_motion.h"
#include "flight/aircraft_motion.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "platform/trace.h"
#include "terrain/brix_api.h"
#include "view/camera_manager.h"
#include "view/scene.h"

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr int kFixedWingMotion = 30;
constexpr int kCockpitState = 4;
constexpr int kTrailsPreference = 18;  // SimPreferences word: trails on
constexpr int kTrailFrames = 3;        // frames a trail may miss before a new one starts
constexpr int kFrameCounterWrap = 10001;
constexpr int kContrailParameter = 20; // the motion's contrail conditions
constexpr int kSmokeSlot = 5;
constexpr int kContrailSlot = 6;
constexpr float kContrailExpansion = 0.01f;
constexpr std::int32_t kPylonDetail = 1;  // the Scene's object detail that draws the pylons

std::uint8_t lowByte(float value) {
  if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f) return 0;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(value) & 0xff);
}

// The model record the visuals draw at the view's distance; null when none.
const GraphicObject* chosenModel(const EntityVisuals& visuals, float distance) {
  switch (visuals.displayState()) {
    case 1: {
      const int count = visuals.slotCount();
      if (count <= 1) return visuals.slot(1);
      // The first slot that reaches far enough wins, so the slots must run from near to far. With
      // far distances 500 and 2000, a distance of 800 takes slot 2 and 2500 takes none. A lone
      // slot skips this test.
      for (int i = 1; i <= std::min(count, EntityVisuals::kSlots); ++i) {
        const GraphicObject* object = visuals.slot(i);
        if (object && object->farDistance() >= distance) return object;
      }
      return nullptr;
    }
    case 2:
    case 3:
    case 4:
      return visuals.slot(visuals.displayState());
    default:
      return nullptr;
  }
}

int terrainFrame() {
  BrixAPI* terrain = graphicsTerrain();
  return terrain ? terrain->engine().frameCounter : 0;
}

// Frames between two counter values, across the restart too: last 9999 and now 2 give 2 + 10001 -
// 9999 = 4.
int framesSince(int last, int now) {
  // The engine's counter runs from 0 to 10000 and starts again.
  return now >= last ? now - last : now + kFrameCounterWrap - last;
}

bool isSmokingWeapon(std::int32_t typeCode) { return typeCode == 560 || (typeCode >= 570 && typeCode <= 635); }

// Appends the point to the trail, or starts a new trail when there is none or the old one
// takes no more points.
void feedTrail(EntityVisuals& visuals, int index, BrixAPI& terrain, const Vector3& p, int slot, int flag,
               float expansion) {
  TrailHandle trail = visuals.trail(index);
  // A refused point is not lost: it becomes the first point of the new trail below.
  if (trail && terrain.AddTrailPoint(trail, p.x, p.y, p.z)) return;
  visuals.setTrail(index, terrain.CreateTrail(slot, p.x, p.y, p.z, flag, 0, expansion));
}

// The trails of this frame: wing-tip contrails while the motion reports contrail
// conditions, a smoke trail behind a missile or rocket, none for anything else.
void updateTrails(EntityVisuals& visuals, const GraphicObject& model, const ViewportRecord& view, bool absent) {
  // After a gap the old trail goes first, otherwise the next point would stretch it across the
  // stretch flown undrawn.
  if (absent) visuals.dropTrails();
  BrixAPI* terrain = graphicsTerrain();
  if (!terrain) return;
  CEntity* owner = visuals.owner();
  const SixDegFreedom& pose = view.secondPose;
  const auto* frameModel = dynamic_cast<const AircraftGraphicObject*>(&model);
  ModelMotion* motion = owner && owner->motion() ? owner->motion()->currentMotion() : nullptr;
  if (frameModel && frameModel->hasContrails() && motion && motion->parameter(kContrailParameter, view.time) != 0.0f) {
    const Transform4x4 placement = poseTransform(pose);
    for (int tip = 0; tip < 2; ++tip)
      feedTrail(visuals, tip, *terrain, transformPoint(frameModel->contrailPoint(tip), placement), kContrailSlot, 0,
                kContrailExpansion);
    return;
  }
  if (!isSmokingWeapon(typeCodeOf(owner))) {
    visuals.dropTrails();
    return;
  }
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  if (!terrain->GetObjectDimensions(model.modelHandle(), &dx, &dy, &dz) || !std::isfinite(dz) || dz < 0.0f) dz = 0.0f;
  const VisualsTunables& tunables = visualsTunables();
  // The smoke starts behind the model, not at its centre: with a flare distance of 1 and a dz of 4
  // the point lies 1 + 0.5 * 4 = 3 units back along the viewing axis of the pose. Unknown
  // dimensions count as 0.
  const Vector3 tail = pose.linVec - poseAttitude(pose).row1().normalized().scaled(tunables.missileFlareDistance + 0.5f * dz);
  visuals.setTrail(1, nullptr);
  feedTrail(visuals, 0, *terrain, tail, kSmokeSlot, 1, tunables.missileTrailExpansion);
}

}  // namespace

// Rodrigues' rotation of v about k by an angle in radians. k must have unit length, or the result
// is scaled as well. (0, 1, 0) turned a quarter about (0, 0, 1) gives (-1, 0, 0).
void rotateAroundAxis(Vector3* out, const Vector3& v, const Vector3& k, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *out = v.scaled(c) + k.cross(v).scaled(s) + k.scaled(k.dot(v) * (1.0f - c));
}

// Turns a rotation about a part's own axis into the pitch and yaw of a display record, by rotating
// the forward vector and reading its direction. Axis (1, 0, 0) with 30 degrees moves forward to
// (0, 0.87, 0.5), so yaw is 0 and pitch 30 degrees. A zero axis means there is nothing to rotate
// about, and the direct angles are used unchanged.
Orientation subpartRecordAngles(const Vector3& axis, float angle, const Orientation& direct) {
  if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) return direct;
  const Vector3 unit = axis.normalized();
  Vector3 forward;
  Vector3 up;
  rotateAroundAxis(&forward, Vector3(0.0f, 1.0f, 0.0f), unit, angle);
  rotateAroundAxis(&up, Vector3(-1.0f, 0.0f, 0.0f), unit, angle);
  const float yaw = std::atan2(forward.x, forward.y);
  // Rounding can push the component slightly past 1, where asin would give NaN.
  float pitch = std::asin(std::clamp(forward.z, -1.0f, 1.0f));
  // Past the vertical the up vector turns over: the pitch continues beyond 90 degrees.
  if (up.z > 0.0f && std::fabs(forward.z) > 0.999f) pitch = -pitch;
  return Orientation(pitch, 0.0f, yaw);
}

void activateViewedEntity(CEntity& entity) {
  if (entity.cockpit() && entity.subpartMotion()) entity.subpartMotion()->setFlag(0);
}

Vector3 viewDirection(const SixDegFreedom& pose) { return poseAttitude(pose).row1().normalized(); }

// Writes the main record and, when near enough, its sub-part records. False means no main record
// was written; once it is in the list the result is true, even if sub-parts had to be left out.
// The caller must have set secondPose and distance in the view, since model choice, placement and
// detail depend on them.
bool addToDrawList(EntityVisuals& visuals, const ViewportRecord& view, ViewBlock& block, bool forceVisible,
                   ViewSelectionCounts& counts) {
  if (view.distance >= visuals.maxDistance() || !visuals.visible()) return false;
  const GraphicObject* model = chosenModel(visuals, view.distance);
  if (!model || !model->modelHandle()) return false;
  if (block.countA < 0 || block.countA >= ViewBlock::kRecords) {
    ++counts.leftOutA;
    return false;
  }
  CEntity* owner = visuals.owner();
  const SixDegFreedom& pose = view.secondPose;

  std::uint8_t right = 0;
  std::uint8_t left = 0;
  if (owner && owner->motion()) {
    ModelMotion* motion = owner->motion()->currentMotion();
    if (motion && motion->motionType() == kFixedWingMotion) {
      if (const auto* aircraft = dynamic_cast<const AircraftMotion*>(motion)) {
        right = lowByte(aircraft->engineValue2(view.time));
        left = lowByte(aircraft->engineValue1(view.time));
      }
    }
  }

  const int frame = terrainFrame();
  const int previous = visuals.lastDrawnFrame();
  // The previous frame is read before it is overwritten because the trail decisions need both.
  // Entities rejected above keep their old frame, which is how a gap shows: last drawn at 100, a
  // return at 103 continues the trail, while 104 is 4 frames on and drops it.
  visuals.setLastDrawnFrame(frame);
  // One point a frame: the second view draws the entity again at the same pose, and a
  // repeated point would kink the ribbon.
  const bool fedThisFrame = frame == previous && visuals.hasTrail();
  if (SimPreferences::instance().word(kTrailsPreference) && !fedThisFrame)
    updateTrails(visuals, *model, view, framesSince(previous, frame) > kTrailFrames);

  const VisualsTunables& tunables = visualsTunables();
  // Detail 1 animates the sub-parts, 2 draws them at their own offsets with zero angles, and 3
  // stops after the main record.
  const int detail = view.distance < tunables.subpartNearDistance ? 1 : (view.distance < tunables.subpartFarDistance ? 2 : 3);

  // Main record: roots hang under nothing; the index + 1 names it for its sub-parts.
  const int index = block.countA++;
  DisplayRecord& main = block.listA[static_cast<std::size_t>(index)];
  // Only the main record's heading carries this offset; it is set back to 0 before the sub-parts,
  // whose angles are relative to the main record.
  block.yawOffset = kPiF;
  main = DisplayRecord{};
  main.kind = model->kind();
  main.handle = model->modelHandle();
  main.x = pose.linVec.x;
  main.y = pose.linVec.y;
  main.z = pose.linVec.z;
  main.pitch = pose.angVec.pitch.value();
  main.heading = pose.angVec.yaw.value() + block.yawOffset;
  main.roll = -pose.angVec.roll.value();
  main.uniqueID = index + 1;
  main.parentUniqueID = 0;
  main.root = 1;
  main.rightAfterburner = right;
  main.leftAfterburner = left;
  main.gunFiring = static_cast<std::uint8_t>(visuals.ownerCockpitState() & 0xff);
  main.visible = forceVisible ? 1 : model->flag();

  if (detail == 3) return true;
  const auto* frameModel = dynamic_cast<const AircraftGraphicObject*>(model);
  block.yawOffset = 0.0f;
  SubpartMotion* animator = owner ? owner->subpartMotion() : nullptr;
  static const std::vector<std::unique_ptr<SubpartGraphicObject>> noParts;
  for (const auto& part : frameModel ? frameModel->subparts() : noParts) {
    if (!part || !part->modelHandle()) continue;
    if (block.countB < 0 || block.countB >= ViewBlock::kRecords) {
      // The loop goes on when the list is full, so that the traced total counts the remaining
      // parts too.
      ++counts.leftOutB;
      continue;
    }
    Vector3 offset = part->offset();
    Orientation angles;
    if (detail == 1) {
      // The entity's animator gives the part's angle (rotors, turrets, gear, control
      // surfaces), may move it (a thrown canopy) and says whether it is shown at all.
      std::int32_t shown = 1;
      Orientation animated;
      if (animator) animator->animateSubpart(view.time, part->partId(), &shown, &offset, &animated);
      // Hidden parts are skipped before countB moves, so the list has no gaps.
      if (!shown) continue;
      // The animator delivers the angle about the part's axis in roll; the other angles count only
      // when the axis is zero.
      angles = subpartRecordAngles(frameModel->axis(part->partId()), animated.roll.value(), animated);
    }
    DisplayRecord& sub = block.listB[static_cast<std::size_t>(block.countB++)];
    sub = DisplayRecord{};
    sub.kind = part->kind();
    sub.handle = part->modelHandle();
    sub.x = offset.x;
    sub.y = offset.y;
    sub.z = offset.z;
    sub.pitch = angles.pitch.value();
    sub.heading = angles.yaw.value() + block.yawOffset;
    sub.roll = -angles.roll.value();
    // Sub-part records carry the main record's number in both fields; none hangs under another
    // sub-part.
    sub.uniqueID = main.uniqueID;
    sub.parentUniqueID = main.uniqueID;
    sub.visible = 1;  // the display list draws only visible sub-part records
    main.children = 1;
  }
  // Objects hung on the model (the seats of an ejection) hang under the main record at
  // their own offsets and orientations.
  for (std::int32_t i = 0; animator && i < animator->attachedCount(); ++i) {
    const AttachedObject* attached = animator->attachedAt(i);
    if (!attached || !attached->object || !attached->object->modelHandle()) continue;
    if (block.countB < 0 || block.countB >= ViewBlock::kRecords) {
      ++counts.leftOutB;
      continue;
    }
    DisplayRecord& sub = block.listB[static_cast<std::size_t>(block.countB++)];
    sub = DisplayRecord{};
    sub.kind = attached->object->kind();
    sub.handle = attached->object->modelHandle();
    sub.x = attached->offset.x;
    sub.y = attached->offset.y;
    sub.z = attached->offset.z;
    sub.pitch = attached->orientation.pitch.value();
    sub.heading = attached->orientation.yaw.value() + block.yawOffset;
    sub.roll = -attached->orientation.roll.value();
    sub.uniqueID = main.uniqueID;
    sub.parentUniqueID = main.uniqueID;
    sub.visible = 1;
    main.children = 1;
  }
  // The stores on the pylons of an aircraft with a cockpit, while the object detail
  // draws them.
  if (owner && sceneObjectDetail == kPylonDetail)
    counts.leftOutB += AircraftGraphicObject::addPylonModels(*owner, main.uniqueID, block.listB.data(), block.countB,
                                                             ViewBlock::kRecords, main);
  return true;
}

ViewSelection::ViewSelection() { _candidates.reserve(1024); }

// The distance comes from _pendingDistance2, which must be set before the call. The order number
// is the place in the walk and lets collectVisible restore it after thinning the list.
void ViewSelection::add(CEntity* entity) {
  Candidate c;
  c.entity = entity;
  c.distance2 = _pendingDistance2;
  c.order = static_cast<std::uint32_t>(_candidates.size());
  _candidates.push_back(c);
}

void ViewSelection::collectVisible(const ShapeRegistry& registry, const Vector3& apex, float nearLimit2, float farLimit2,
                                   float cosLimit, const Vector3& direction, DrawSet& drawSet, int maxRecords) {
  if (drawSet.block) drawSet.block->countA = 0;
  clear();
  for (const ShapeRegistryRecord& record : registry.records()) {
    if (!record.entity) continue;
    const Vector3 toShape = record.shape.location - apex;
    const float d2 = toShape.lengthSquared();
    // Shapes above this radius skip the distance and cone tests, which look only at the centre
    // point. The negated comparisons matter for NaN: a NaN radius is tested like a small one, and
    // a NaN distance is rejected there.
    if (!(record.shape.radius > kAlwaysDrawnRadius)) {
      if (!(d2 >= nearLimit2) || d2 > farLimit2) continue;
      // The cosine falls as the angle grows, so a value at or below the limit lies on or outside
      // the edge of the cone.
      if (toShape.normalized().dot(direction) <= cosLimit) continue;
    }
    // A large shape can get here with a non-finite distance. NaN would break the ordering
    // nth_element relies on, so it is ranked as very far instead.
    _pendingDistance2 = std::isfinite(d2) ? d2 : 3.0e38f;
    add(record.entity);
  }
  // More than the list holds: the nearest are kept, in the order the walk found them.
  const std::size_t keep = static_cast<std::size_t>(std::max(0, maxRecords));
  if (_candidates.size() > keep) {
    _counts.leftOutA += static_cast<int>(_candidates.size() - keep);
    // nth_element only gathers the nearest in front and leaves them in no useful order, hence the
    // sort by order number afterwards. Squared distances 9, 1, 4, 16, 2 with room for three leave
    // 1, 4, 2.
    std::nth_element(_candidates.begin(), _candidates.begin() + static_cast<std::ptrdiff_t>(keep), _candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
    _candidates.resize(keep);
    std::sort(_candidates.begin(), _candidates.end(), [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
  }
  // With no camera passed, the own aircraft in cockpit view is refused here; it can enter only
  // through insertTrackedEntity.
  for (const Candidate& c : _candidates) addEntityToDrawSet(drawSet, c.entity, nullptr);
}

bool ViewSelection::addEntityToDrawSet(DrawSet& drawSet, CEntity* entity, const CameraManager* camera) {
  if (!entity || !drawSet.block || !drawSet.viewport || !entity->motion() || !entity->visuals()) return false;
  ViewportRecord& view = *drawSet.viewport;
  EntityVisuals& visuals = *entity->visuals();
  SixDegFreedom pose = entity->motion()->location(view.time);

  const bool ownCockpit = entity == playerAircraftPtr && _cockpitView;
  if (!ownCockpit) {
    view.secondPose = pose;
    view.distance = distance(pose.linVec, view.pose.linVec);
    return noteOwner(drawSet, entity, addToDrawList(visuals, view, *drawSet.block, false, _counts));
  }
  // The own aircraft seen from its cockpit: drawn only as the tracked entity, with the
  // cockpit model, its angles kept and moved so that the model's eye point sits on the
  // camera.
  if (!camera) return false;
  pose.linVec = view.pose.linVec + transformPoint(visuals.eyeOffset(), poseAttitude(pose));
  view.secondPose = pose;
  view.distance = distance(pose.linVec, view.pose.linVec);
  // The display state is changed just for this one record and put back below, so that other users
  // of the visuals still see the state they had.
  const std::int32_t state = visuals.displayState();
  if (visuals.slotHasModel(kCockpitState)) visuals.setDisplayState(kCockpitState);
  if (entity->subpartMotion()) entity->subpartMotion()->setFlag(1);
  visuals.dropTrails();
  const bool written = addToDrawList(visuals, view, *drawSet.block, true, _counts);
  visuals.setDisplayState(state);
  activateViewedEntity(*entity);
  return noteOwner(drawSet, entity, written);
}

// Remembers which entity the newest main record belongs to, at the same index as in listA. It must
// run right after the record is written, while countA - 1 still points at it.
bool ViewSelection::noteOwner(const DrawSet& drawSet, CEntity* entity, bool written) {
  if (written && drawSet.block->countA >= 1 && drawSet.block->countA <= ViewBlock::kRecords)
    _recordOwners[static_cast<std::size_t>(drawSet.block->countA - 1)] = entity;
  return written;
}

void ViewSelection::insertTrackedEntity(CEntity* hidden, CEntity* tracked, DrawSet& drawSet, const CameraManager* camera) {
  if (!drawSet.block) return;
  ViewBlock& block = *drawSet.block;
  bool trackedFound = false;
  for (int i = 0; i < block.countA && i < ViewBlock::kRecords; ++i) {
    CEntity* e = _recordOwners[static_cast<std::size_t>(i)];
    // The hidden entity's record stays in the list with root cleared; removing it would shift the
    // others away from their uniqueID, which is index + 1.
    if (hidden && e == hidden) block.listA[static_cast<std::size_t>(i)].root = 0;
    if (tracked && e == tracked) trackedFound = true;
  }
  if (!tracked || trackedFound) return;
  // The camera is lent to the draw set for this one call and taken out again, so no pointer to it
  // stays behind.
  drawSet.camera = camera;
  addEntityToDrawSet(drawSet, tracked, camera);
  drawSet.camera = nullptr;
}

bool ViewSelection::prepareTerrainData(int viewSlot, int terrainView, float fieldOfViewDegrees, float* cameraOut) {
  Scene* scene = getScene();
  if (!scene) {
    kov::platform::traceMessage("CFlightWnd::prepareTerrainData() -- no Scene");
    return false;
  }
  if (!cameraSetPtr || viewSlot < 0 || viewSlot >= Scene::kViews) return false;
  const int slot = viewSlot;
  ViewportRecord& viewport = scene->viewport(slot);
  DrawSet& drawSet = scene->drawSet(slot);
  const SimTime now = currentSimTime();
  viewport.time = now;

  CameraManager& camera = slot == 0 ? cameraSetPtr->current() : cameraSetPtr->camera(1);
  _viewCamera = &camera;
  _cockpitView = isCockpitViewMode(cameraSetPtr->current());
  const SixDegFreedom cameraPose = camera.update(&now);
  if (playerAircraftPtr && playerAircraftPtr->motion()) scenePlayerPose = playerAircraftPtr->motion()->location(now);
  viewport.setStamp(cameraChangeStamp);
  viewport.pose = cameraPose;

  // The cone's half angle is half the field of view plus a margin: 50 degrees give 25 plus
  // kConeMargin. Its apex lies kApexBack behind the camera, which widens the cone at the camera
  // itself and keeps shapes close beside it.
  const float cosLimit = std::cos(kConeMargin + 0.5f * viewport.fieldOfView);
  const Vector3 direction = viewDirection(cameraPose);
  const Vector3 apex = cameraPose.linVec - direction.scaled(kApexBack);

  _counts = ViewSelectionCounts{};
  // Records are appended from the current counts, so both lists must start empty for each view;
  // countA is reset by the walk or by the branch without a registry.
  if (drawSet.block) drawSet.block->countB = 0;
  CEntity* hidden = camera.getHiddenEntity();
  CEntity* tracked = camera.getTrackedEntity();
  // From the cockpit the own aircraft is the entity the camera sits in and is drawn
  // around the eye with its cockpit model.
  if (!tracked && _cockpitView && slot == 0) tracked = playerAircraftPtr;
  // One place is kept for the tracked entity so that the camera's target is always drawn.
  const int maxRecords = ViewBlock::kRecords - (tracked ? 1 : 0);
  if (shapeRegistryPtr) {
    collectVisible(*shapeRegistryPtr, apex, kNearLimit2, kFarLimit2, cosLimit, direction, drawSet, maxRecords);
  } else {
    if (drawSet.block) drawSet.block->countA = 0;
    clear();
  }
  if (hidden || tracked) insertTrackedEntity(hidden, tracked, drawSet, &camera);
  if (_counts.leftOutA || _counts.leftOutB)
    kov::platform::traceFormat("CFlightWnd::prepareTerrainData() -- lists full: %d entities and %d sub-parts left out", _counts.leftOutA,
                _counts.leftOutB);

  if (!drawSet.block) {
    kov::platform::traceMessage("CFlightWnd::prepareTerrainData() -- pDrawingParams == NULL");
    return false;
  }
  ViewBlock& block = *drawSet.block;
  block.params.setCamera(viewport);
  const DrawingParams& params = block.params;
  // Position, then pitch, yaw and roll in degrees: 0.5 radians become about 28.65.
  const float values[6] = {params.cameraPose.linVec.x,
                           params.cameraPose.linVec.y,
                           params.cameraPose.linVec.z,
                           params.cameraPose.angVec.pitch.value() * kRadToDeg,
                           params.cameraPose.angVec.yaw.value() * kRadToDeg,
                           params.cameraPose.angVec.roll.value() * kRadToDeg};
  if (BrixAPI* terrain = graphicsTerrain()) {
    terrain->SetFieldOfView(terrainView, fieldOfViewDegrees);
    terrain->SetCamera(terrainView, values[0], values[1], values[2], values[3], values[4], values[5]);
    terrain->RenderObjects(block.countA, block.listA.data(), block.countB, block.listB.data());
  }
  // The caller's six floats are written only on success; a null pointer skips them.
  if (cameraOut) std::copy(values, values + 6, cameraOut);
  return true;
}
