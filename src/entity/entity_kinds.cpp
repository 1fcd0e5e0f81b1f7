/*
 * Assembles the three entity kinds out of components and applies their start state. Each
 * constructor fills the component slots and ends in finishKind; init then reads location,
 * orientation, side and size from a stream and hands them to motion, name and shape. Components
 * are tested for null before they are used here, so an entity lacking one still initialises. The
 * controlled aircraft can also switch its motion between two flight models and keeps a recent pose
 * for its readers.
 */
#include "entity/entity_kinds.h"

#include "cockpit/mcockpit.h"
#include "entity/collision_participant.h"
#include "entity/damage_assessment.h"
#include "entity/entity_name.h"
#include "entity/net_receiver.h"
#include "entity/scenario_link.h"
#include "entity/shape.h"
#include "entity/status.h"
#include "entity/subpart_animation.h"
#include "entity/subpart_motion.h"
#include "entity/weapon_handler.h"
#include "entity/world_hooks.h"
#include "flight/aircraft_motion.h"
#include "flight/controlled_motion.h"
#include "flight/real_flight_motion.h"
#include "kernel/message_stream.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "platform/trace.h"
#include "sound/entity_sound.h"

namespace {

constexpr int kMotionEntityKind = 3;
constexpr float kKindToughness = 10.0f;
constexpr SimTime kObjectShapeInterval = 2.0;
constexpr float kObjectShapeDistance = 100.0f;
constexpr SimTime kAircraftShapeInterval = static_cast<double>(0.4f);
constexpr float kAircraftShapeDistance = 200.0f;
// The float 0.2 widens to about 0.200000003, so a snapshot aged 0.2 s still counts as fresh.
constexpr SimTime kSnapshotLifetime = static_cast<double>(0.2f);

// The kinds end alike: the motion stands at the zero pose now, and the toughness the
// damage component was built with gives way to the kinds' own.
void finishKind(CEntity& entity) {
  if (MMotion* motion = entity.motion()) motion->setInitialPose(currentSimTime(), zeroVector(), zeroOrientation());
  if (DamageAssessment* damage = entity.damageAssessment()) damage->setToughness(kKindToughness);
}

}  // namespace

// The order and types written here are the format initEntityFromStartState reads back, so both
// must change together. The side travels as unsigned bits and is cast back on reading: -1 arrives
// as -1.
void writeEntityStartState(MessageStream& stream, const EntityStartState& state) {
  stream.writeVector(state.location);
  stream.writeOrientation(state.orientation);
  stream.writeU32(static_cast<std::uint32_t>(state.side));
  stream.writeFloat(state.size);
}

bool initEntityFromStartState(CEntity& entity, MessageStream& stream, bool controlledAircraft) {
  EntityStartState state;
  std::uint32_t side = 0;
  // The chain stops at the first read that fails; the fields after it keep their defaults, and the
  // steps below still run with them.
  const bool complete = stream.readVector(state.location) && stream.readOrientation(state.orientation) &&
                        stream.readU32(side) && stream.readFloat(state.size);
  state.side = static_cast<int32_t>(side);

  const SimTime now = currentSimTime();
  MMotion* motion = entity.motion();
  if (motion) {
    motion->setInitialPose(now, state.location, state.orientation);
    motion->location(now);
  }
  // The cast is unchecked, so the flag may be true only for a CONTROLLEDAIRCRAFT, whose own init
  // passes it. The start pose is already set when the flight model is chosen.
  if (controlledAircraft) static_cast<CONTROLLEDAIRCRAFT&>(entity).selectFlightModel(MT_CONTROLLED);
  if (EntityName* name = entity.entityName()) name->setSide(state.side);
  if (MShape* shape = entity.shape()) {
    shape->placeAt(now);
    // A size of zero or less, as after a short stream, becomes 1. The size is a diameter: 12 gives
    // a sphere of radius 6, the fallback one of 0.5.
    const float size = state.size > 0.0f ? state.size : 1.0f;
    const SixDegFreedom pose = motion ? motion->location(now) : zeroSixDegFreedom();
    shape->setSpheres(EntitySphereSet(size / 2.0f, pose));
  }
  if (motion) motion->computeEntityKind();
  return complete;
}

UnarmedObject::UnarmedObject(const EntityId& id) {
  // The identity component enters the entity into the directory at once, so it can be found by id
  // while the components below are still absent. The other two kinds start the same way.
  setEntityName(tryMakeComponent<EntityName>(this, id));
  setMotion(tryMakeComponent<MMotion>(this, kMotionEntityKind));
  setNetReceiver(tryMakeComponent<EntityNetReceiver>(this));
  setShape(tryMakeComponent<MShape>(this, kObjectShapeInterval, kObjectShapeDistance));
  setDamageAssessment(tryMakeComponent<DamageAssessment>(this, 1.0f));
  setStatus(tryMakeComponent<MStatus>(this, LifeStatus::kNotInPlay));
  setScenarioLink(tryMakeComponent<EntityScenarioLink>(this));
  setCollision(tryMakeComponent<CollisionParticipant>(this));
  setSound(tryMakeComponent<EntitySound>(this));
  setSubpartMotion(tryMakeComponent<SubpartAnimMotion>(this));
  if (id.ObjTyp == static_cast<uint32_t>(ObjectTypes::Parachute)) entityWorldHooks().addParachuter(this);
  finishKind(*this);
}

UnarmedObject::~UnarmedObject() { kov::platform::traceMessage("Destroing UnarmedObject object"); }

ArmedObject::ArmedObject(const EntityId& id) {
  setEntityName(tryMakeComponent<EntityName>(this, id));
  setMotion(tryMakeComponent<MMotion>(this, kMotionEntityKind));
  setStatus(tryMakeComponent<MStatus>(this, LifeStatus::kNotInPlay));
  setScenarioLink(tryMakeComponent<EntityScenarioLink>(this));
  setWeaponHandler(tryMakeComponent<MWeaponHandler>(this, id, 2));
  setCollision(tryMakeComponent<CollisionParticipant>(this));
  setSound(tryMakeComponent<EntitySound>(this));
  setNetReceiver(tryMakeComponent<EntityNetReceiver>(this));
  setShape(tryMakeComponent<MShape>(this, kObjectShapeInterval, kObjectShapeDistance));
  setDamageAssessment(tryMakeComponent<DamageAssessment>(this, 1.0f));
  setBrain(tryMakeComponent<MBrain>(this));
  setSubpartMotion(tryMakeComponent<SubpartAnimMotion>(this));
  finishKind(*this);
}

ArmedObject::~ArmedObject() { kov::platform::traceMessage("Destroing ArmedObject object"); }

// Unlike the other two kinds, this one starts intact rather than not in play, and its shape gets
// the shorter interval together with the larger distance.
CONTROLLEDAIRCRAFT::CONTROLLEDAIRCRAFT(const EntityId& id) {
  setEntityName(tryMakeComponent<EntityName>(this, id));
  setMotion(tryMakeComponent<MMotion>(this, kMotionEntityKind));
  setCockpit(tryMakeComponent<MCockpit>(this));
  setStatus(tryMakeComponent<MStatus>(this, LifeStatus::kIntact));
  setScenarioLink(tryMakeComponent<EntityScenarioLink>(this));
  setNetReceiver(tryMakeComponent<AircraftNetReceiver>(this));
  setShape(tryMakeComponent<MShape>(this, kAircraftShapeInterval, kAircraftShapeDistance));
  setDamageAssessment(tryMakeComponent<DamageAssessment>(this, 1.0f));
  setCollision(tryMakeComponent<CollisionParticipant>(this));
  setSound(tryMakeComponent<EntitySound>(this));
  setBrain(tryMakeComponent<MBrain>(this));
  // EntityVisuals::setModel looks for exactly this class when it replaces the model of an entity
  // with a cockpit, and has it find its subparts again.
  setSubpartMotion(tryMakeComponent<SubpartThrowMotion>(this));
  finishKind(*this);
}

CONTROLLEDAIRCRAFT::~CONTROLLEDAIRCRAFT() { kov::platform::traceMessage("Destroing CONTROLLEDAIRCRAFT object"); }

// The limits are set only when setMotionType hands back the expected class. Motion types other
// than these two change nothing.
void CONTROLLEDAIRCRAFT::selectFlightModel(int motionType) {
  MMotion* unit = motion();
  if (!unit) return;
  if (motionType == MT_REAL_FLIGHT) {
    if (auto* model = dynamic_cast<RealFlightMotion*>(unit->setMotionType(MT_REAL_FLIGHT))) model->setFlightLimits();
  } else if (motionType == MT_CONTROLLED) {
    if (auto* model = dynamic_cast<ControlledMotion*>(unit->setMotionType(MT_CONTROLLED))) model->setFlightLimits();
  }
}

void CONTROLLEDAIRCRAFT::setPoseSnapshot(const SimTime& t, const SixDegFreedom& pose) {
  _snapshotTime = t;
  _snapshotPose = pose;
}

// Without a motion only the time advances; poseAt then returns the stored pose whatever its age.
void CONTROLLEDAIRCRAFT::takePoseSnapshot(const SimTime& t) {
  if (MMotion* unit = motion()) _snapshotPose = unit->location(t);
  _snapshotTime = t;
}

// With a snapshot from 10.0, t = 10.15 returns it and t = 10.5 asks the motion. A t before the
// snapshot gives a negative age and returns it too. Until a first snapshot is stored, its time of
// -1 sends queries from time 0 on to the motion.
SixDegFreedom CONTROLLEDAIRCRAFT::poseAt(const SimTime& t) {
  MMotion* unit = motion();
  if (t - _snapshotTime <= kSnapshotLifetime || !unit) return _snapshotPose;
  return unit->location(t);
}
