/*
 * Turns mission script steps into entries that act on an entity when its script reaches them, and
 * supplies the timers and the repeating turret event that go with them. The two factories at the
 * end pick an entry class from the step's type; execute then looks up the world through UpLink and
 * drives the entity's motion, brain or scenario. Entries keep a target as an identity, not a
 * pointer, so it is resolved when the entry runs. A timer that fires calls advanceScript for its
 * own kind of script. A missing world or component makes the call that needs it a no-op.
 */
#include "mission/script_entries.h"

#include <cmath>

#include "kernel/motion_types.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/brain_world.h"
#include "mission/scenario_document.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_path_table.h"
#include "motion/motion_script_entry.h"
#include "motion/smart_chase_entity.h"

namespace {

ScriptWorld* scripts() { return UpLink<ScriptWorld>::get(); }

constexpr float kDegreesToRadians = 0.017453292f;
// An untimed entry's delay is the marker -1, not a length of time, so a straight line gets this
// duration instead.
constexpr double kLongDuration = 1.0e7;

// The step's startTime serves as the entry's delay, not as an absolute time; -1 becomes
// kNoEntryTimer.
SimTime delayOf(const ScriptStepInfo& step) { return static_cast<SimTime>(step.startTime); }

// ---- motion entries ----

class MotionEntry : public ScriptEntry {
 public:
  explicit MotionEntry(const ScriptStepInfo& step)
      : ScriptEntry(static_cast<std::int32_t>(step.stepValue), delayOf(step), step.field2200) {}
  // Freezes whatever motion is current at this moment, which need not be the one this entry
  // started; resume does the reverse on the same terms.
  void interrupt(CEntity* owner) override {
    if (MMotion* m = motionOf(owner)) {
      if (ModelMotion* current = m->currentMotion()) current->freezeMotion(currentSimTime());
    }
  }
  void resume(CEntity* owner) override {
    if (MMotion* m = motionOf(owner)) {
      if (ModelMotion* current = m->currentMotion()) current->resumeMotion(currentSimTime());
    }
  }
  // Runs the entry afresh instead of continuing a frozen motion.
  void restart(CEntity* owner) override { execute(owner); }
  std::unique_ptr<SimEvent> makeTimer(CEntity* owner) override { return std::make_unique<MotionScriptTimer>(owner); }

 protected:
  static MMotion* motionOf(CEntity* owner) {
    ScriptWorld* w = scripts();
    return w && owner ? w->motionOf(*owner) : nullptr;
  }
};

// A motion step whose kind only holds its place in the chain.
class EmptyMotionEntry final : public MotionEntry {
 public:
  using MotionEntry::MotionEntry;
  // The entity keeps the motion it had, while the inherited timer and next id still carry the
  // script onward.
  void execute(CEntity*) override {}
};

// The kinds the motion layer's script entry switches to.
class KinematicMotionEntry final : public MotionEntry {
 public:
  KinematicMotionEntry(const ScriptStepInfo& step, const MotionScriptEntry& motion)
      : MotionEntry(step), _motion(motion) {}
  void execute(CEntity* owner) override {
    // Works on a copy, so the stored parameters stay as built and the entry can be restarted. The
    // duration is worked out here because setDelay may change the delay after construction.
    MotionScriptEntry motion = _motion;
    if (motion.motionType == MT_STRAIGHT_LINE)
      motion.duration = delay() == kNoEntryTimer ? static_cast<float>(kLongDuration) : static_cast<float>(delay());
    if (MMotion* m = motionOf(owner)) motion.execute(*m, currentSimTime());
  }
  const MotionScriptEntry& motion() const { return _motion; }

 private:
  MotionScriptEntry _motion;
};

// 11: a turret turns toward the target, anything else yaws to face it.
class TurnTowardEntry final : public MotionEntry {
 public:
  explicit TurnTowardEntry(const ScriptStepInfo& step) : MotionEntry(step), _target(step.target.packed()) {}
  void execute(CEntity* owner) override {
    ScriptWorld* w = scripts();
    if (!w || !owner) return;
    CEntity* target = w->findEntity(_target);
    const int type = w->typeCodeOf(*owner);
    // These type codes turn a sub-part by a repeating event and leave the entity's own motion
    // alone; the rest go through MMotion.
    if (type == 250 || (type >= 291 && type <= 339) || type == 270) {
      // Type 270 never gets a target, so its event takes the lowering branch. A target that is not
      // found has the same effect on the other types.
      CEntity* aimed = type == 270 ? nullptr : target;
      scheduleRepeatingBrainEvent(std::make_unique<SubpartYawToTargetEvent>(owner, aimed, type == 250),
                                  currentSimTime(), 1.0);
      return;
    }
    MMotion* m = w->motionOf(*owner);
    if (!m) return;
    MotionScriptEntry face;
    face.motionType = MT_YAW_TO_TARGET;
    face.targetKey = target ? _target : 0;
    face.execute(*m, currentSimTime());
  }

 private:
  std::uint32_t _target;
};

// 12: the scripted chase of the target, at the speed of the entity's kind.
class ChaseEntry final : public MotionEntry {
 public:
  explicit ChaseEntry(const ScriptStepInfo& step) : MotionEntry(step), _target(step.target.packed()) {}
  void execute(CEntity* owner) override {
    ScriptWorld* w = scripts();
    MMotion* m = w && owner ? w->motionOf(*owner) : nullptr;
    if (!m) return;
    const float speed = m->entityKind() == 2 ? 200.0f : m->entityKind() == 3 ? 100.0f : 30.0f;
    // The chase is set up while still pending, before switchToPendingMotion makes it current.
    if (auto* chase = dynamic_cast<SmartChaseEntity*>(m->setMotionType(MT_SMART_CHASE)))
      chase->startDogFight(w->findEntity(_target), 10.0f, speed, 500.0f);
    m->switchToPendingMotion(currentSimTime());
  }

 private:
  std::uint32_t _target;
};

// ---- trigger entries ----

enum class Deed {
  FireAtPoint = 1, FireAtObject = 2, Destroy = 5, Event = 6, Audio = 7, Message = 8, Failure = 9, KillScenario = 10,
  Indestructible = 11, Destructible = 12, Show = 13, Hide = 14, ReportOn = 16, ReportOff = 17, RuleSet = 20,
  EnableCombat = 21, DisableCombat = 22, Mode0 = 24, Mode1 = 25, Mode2 = 27, Mode3 = 28,
};

class TriggerEntry final : public ScriptEntry {
 public:
  explicit TriggerEntry(const ScriptStepInfo& step)
      : ScriptEntry(static_cast<std::int32_t>(step.stepValue), delayOf(step), step.field2200),
        _type(step.triggerType),
        _point(step.word15, step.word16, step.word17),
        _target(step.target),
        _number(step.triggerType == 2 ? step.word25 : step.word5),
        _text(step.text) {}

  void execute(CEntity* owner) override {
    ScriptWorld* w = scripts();
    if (!owner) return;
    switch (static_cast<Deed>(_type)) {
      case Deed::FireAtPoint:
        if (w) w->fireAtPoint(*owner, _point);
        break;
      case Deed::FireAtObject:
        if (w) w->fireAtObject(*owner, _target, _number);
        break;
      case Deed::Destroy:
        if (w) w->destroyByScript(*owner);
        break;
      case Deed::Event:
        if (scnMngrPtr) scnMngrPtr->evokeScenarioEvent(&_number, 0);
        break;
      case Deed::Audio:
        if (_number != 0 && scnMngrPtr) scnMngrPtr->playAudioItem(_number);
        break;
      case Deed::Message:
        if (w) w->postCockpitMessage(_text);
        break;
      case Deed::Failure:
        if (w) w->applyPlayerFailure(_number);
        break;
      case Deed::KillScenario:
        if (w) w->killScenario(*owner);
        break;
      case Deed::Indestructible:
      case Deed::Destructible:
        // Paired deeds share one call and the type gives the flag: 11 passes true, 12 passes
        // false.
        if (w) w->setIndestructible(*owner, _type == 11);
        break;
      case Deed::Show:
      case Deed::Hide:
        if (w) w->setVisible(*owner, _type == 13);
        break;
      case Deed::ReportOn:
      case Deed::ReportOff:
        if (w) w->setEventReporting(*owner, _type == 16);
        break;
      case Deed::RuleSet: {
        BrainWorld* brains = UpLink<BrainWorld>::get();
        MBrain* brain = brains ? brains->brainOf(*owner) : nullptr;
        BrainRuleSet* set = scnMngrPtr ? scnMngrPtr->ruleSet(_number) : nullptr;
        // The rule list is replaced only when both brain and set exist, but control passes to the
        // brain either way.
        if (brain && set) brain->setRuleList(set, 0);
        if (w) w->switchToBrainControl(*owner);
        break;
      }
      case Deed::EnableCombat:
      case Deed::DisableCombat: {
        BrainWorld* brains = UpLink<BrainWorld>::get();
        // Combat goes through BrainWorld, so this deed does not depend on the ScriptWorld.
        if (MBrain* brain = brains ? brains->brainOf(*owner) : nullptr) {
          if (_type == 21) brain->enableCombat();
          else brain->disableCombat();
        }
        break;
      }
      // The value is not the code less 24: codes 24, 25, 27 and 28 give 0, 1, 2 and 3.
      case Deed::Mode0: if (w) w->setModeValue(*owner, 0); break;
      case Deed::Mode1: if (w) w->setModeValue(*owner, 1); break;
      case Deed::Mode2: if (w) w->setModeValue(*owner, 2); break;
      case Deed::Mode3: if (w) w->setModeValue(*owner, 3); break;
      default: break;
    }
  }
  std::unique_ptr<SimEvent> makeTimer(CEntity* owner) override {
    return std::make_unique<TriggerEventScriptTimer>(owner);
  }

 private:
  std::int32_t _type;
  Vector3 _point;
  RecordEntityId _target;
  // Its meaning follows _type: the sure-kill argument for 2, a scenario event for 6, an audio item
  // for 7 (0 plays none), a failure code for 9, a rule set for 20.
  std::int32_t _number;
  std::string _text;
};

}  // namespace

// Kind 0 selects the motion script; the trigger timer below passes 1. Swapping them would advance
// the wrong script.
void MotionScriptTimer::execute() {
  if (ScriptWorld* w = scripts(); w && _entity) w->advanceScript(*_entity, 0);
}

void TriggerEventScriptTimer::execute() {
  if (ScriptWorld* w = scripts(); w && _entity) w->advanceScript(*_entity, 1);
}

bool turretPointsAt(float angleDegrees, float bearingRadians) {
  // Both angles on one circle: the difference wrapped to [-pi, pi].
  const double pi = 3.14159265358979323846;
  // fmod leaves a value between -2 pi and 2 pi, so one correction either way is enough. Turret at
  // 355 degrees, bearing 5 degrees: -350 becomes 10, which is within the 10.5 allowed.
  double difference = std::fmod(static_cast<double>(bearingRadians) - angleDegrees * kDegreesToRadians, 2.0 * pi);
  if (difference > pi) difference -= 2.0 * pi;
  if (difference < -pi) difference += 2.0 * pi;
  return std::fabs(difference) <= SubpartYawToTargetEvent::kPointingTolerance;
}

// Each run reads the angles, changes one and writes them back, until a run finds the goal reached
// or something missing and cancels the event.
void SubpartYawToTargetEvent::execute() {
  ScriptWorld* w = scripts();
  std::array<float, 3> angles{};
  bool stop = !w || !_entity || !w->turretAngles(*_entity, angles);
  if (!stop && !_target) {
    // Lowers the elevation 1.5 degrees a run: from 0 it reaches -90 after 60 runs, and the 61st
    // stops.
    if (angles[1] > -90.0f) angles[1] -= 1.5f;
    else stop = true;
  } else if (!stop) {
    // A reference into angles, so the step below is what setTurretAngles later writes.
    float& a = _useFirstAngle ? angles[0] : angles[2];
    BrainWorld* brains = UpLink<BrainWorld>::get();
    BrainPose own{}, aim{};
    if (!brains || !brains->poseOf(*_entity, own) || !brains->poseOf(*_target, aim)) {
      stop = true;
    } else {
      const float dx = aim[0] - own[0], dy = aim[1] - own[1];
      // With dx first, the bearing is 0 along +y and grows toward +x: a target at dx 10, dy 0
      // bears 90 degrees.
      const float bearing = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dx, dy);
      if (turretPointsAt(a, bearing)) stop = true;
      else a = static_cast<float>(std::abs(static_cast<int>(a + 10.0f) % 360));
    }
  }
  if (stop) {
    _finished = true;
    // The event cancels itself by the id now executing, dropping it from both the brain's record
    // and the simulation's queue. The angles are not written on this path.
    std::uint32_t id = simUnitPtr ? simUnitPtr->executingId() : 0;
    forgetBrainEvent(id);
    cancelSimEvent(id);
    return;
  }
  w->setTurretAngles(*_entity, angles);
}

std::unique_ptr<ScriptEntry> createMotionScriptEntry(const ScriptStepInfo& step, const MotionPathTable& paths) {
  // Each kind reads only its own parameters of these.
  MotionScriptEntry motion;
  // One step word fills three fields, as the kinds read it under different names.
  motion.first = motion.azimuthDegrees = motion.speed = step.word15;
  motion.second = step.word16;
  motion.third = step.word17;
  motion.targetKey = step.target.packed();
  switch (step.type) {
    case 1: motion.motionType = MT_STATIONARY; break;
    case 4: motion.motionType = MT_BANKED_TURN; break;
    case 5: motion.motionType = MT_CIRCLE; break;
    case 9: motion.motionType = MT_YAW; break;
    case 13: motion.motionType = MT_RUN_AWAY; break;
    case 14: motion.motionType = MT_TURN_TO_POINT; break;
    case 15: motion.motionType = MT_STRAIGHT_LINE; break;
    case 16: {
      const Vector3 end(step.word15, step.word16, step.word17);
      std::optional<MotionScriptEntry> path = makePathScriptEntry(
          paths, step.word5, step.word6, end, step.startTime == -1 ? -1 : static_cast<std::int32_t>(step.startTime));
      // No entry is built for an unknown path. A known one replaces all the fields filled in
      // above.
      if (!path) return nullptr;
      motion = *path;
      break;
    }
    case 11: return std::make_unique<TurnTowardEntry>(step);
    case 12: return std::make_unique<ChaseEntry>(step);
    // These types get a placeholder, not null, so the chain keeps their id, delay and successor.
    case 2: case 3: case 6: case 7: case 8: case 10: return std::make_unique<EmptyMotionEntry>(step);
    default: return nullptr;
  }
  return std::make_unique<KinematicMotionEntry>(step, motion);
}

std::unique_ptr<ScriptEntry> createTriggerScriptEntry(const ScriptStepInfo& step) {
  // Numbers in this range without a deed still get an entry, which only passes its delay.
  if (step.triggerType < 1 || step.triggerType > 28) return nullptr;
  return std::make_unique<TriggerEntry>(step);
}
