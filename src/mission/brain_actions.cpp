/*
 * Turns action codes into objects that act for a brain's owner through the BrainWorld link.
 * makeBrainAction picks the class and copies the rule's numbers into it; perform does the work
 * later, when a rule fires. The brain's command target is shared state: target actions set it,
 * while manoeuvres, firing and combat entry read it, so a search has to run before the actions
 * that rely on it. Many actions also share a done mark per category, so the first to succeed shuts
 * out others of its category while the mark stands.
 */
#include "mission/brain_actions.h"

#include <algorithm>
#include <cmath>

#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/brain_world.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"

namespace {

constexpr BrainPose kZeroPose{};

// Looked up afresh at each use and possibly null, so each action tests the result before calling
// through it.
BrainWorld* world() { return UpLink<BrainWorld>::get(); }

// Null when there is no formation manager, no owner or no formation, which a Needs::Leader
// manoeuvre takes as a reason not to run.
CEntity* formationLeaderOf(const CEntity* owner) {
  const Formation* formation = frmtnMngrPtr && owner ? frmtnMngrPtr->getFormationOf(owner) : nullptr;
  return formation ? formation->leader() : nullptr;
}

// What a manoeuvre needs besides the owner.
enum class Needs { Nothing, Target, Leader, NotLanded };
// What the command's parameter entity is.
enum class Parameter { Owner, Target, Leader };

// One row ties a mission action code to the autopilot command it sends, the precondition for
// sending it and the entity passed along.
struct Manoeuvre {
  std::int32_t code;
  int command;
  Needs needs;
  Parameter parameter;
};

// A row whose parameter is Target or Leader must have the matching need, because perform relies on
// that check to keep the parameter from being null. Codes 260 and 270 are absent because they have
// classes of their own.
constexpr Manoeuvre kManoeuvres[] = {
    {100, 11, Needs::Nothing, Parameter::Owner},    // fly straight
    {110, 13, Needs::Target, Parameter::Target},    // chandelle
    {120, 14, Needs::Target, Parameter::Target},    // Immelmann
    {130, 15, Needs::Target, Parameter::Target},    // split S
    {140, 17, Needs::Target, Parameter::Target},    // dog chase
    {150, 16, Needs::Target, Parameter::Target},    // horizontal turn
    {160, 18, Needs::Target, Parameter::Target},    // run away
    {170, 19, Needs::Target, Parameter::Target},    // break 90 degrees
    {180, 20, Needs::Target, Parameter::Target},    // tail clear
    {190, 1, Needs::Leader, Parameter::Leader},     // close formation
    {200, 3, Needs::Leader, Parameter::Leader},     // tactical formation
    {210, 24, Needs::Target, Parameter::Owner},     // pop-up release at the target's pose
    {220, 22, Needs::Target, Parameter::Target},    // level bombing
    {230, 10, Needs::Nothing, Parameter::Owner},    // hold position
    {240, 7, Needs::Nothing, Parameter::Owner},     // fly the waypoints
    {250, 8, Needs::NotLanded, Parameter::Owner},   // go home
    {280, 9, Needs::NotLanded, Parameter::Owner},   // take off
    {290, 23, Needs::Target, Parameter::Target},    // dive bombing
};

const Manoeuvre* manoeuvreOf(std::int32_t code) {
  for (const Manoeuvre& m : kManoeuvres)
    if (m.code == code) return &m;
  return nullptr;
}

// Sends one autopilot command per done mark of category 0. When a precondition fails it returns
// without marking, so a later manoeuvre in the rules can still take the category.
class BrainManoeuvreAction final : public BrainAction {
 public:
  explicit BrainManoeuvreAction(const Manoeuvre& m) : BrainAction(0), _m(m) {}
  void perform(MBrain& brain) override {
    if (isDone(brain)) return;
    CEntity* owner = brain.owner();
    BrainWorld* w = world();
    if (!owner || !w) return;
    CEntity* target = brain.commandTarget();
    CEntity* leader = formationLeaderOf(owner);
    if (_m.needs == Needs::Target && !target) return;
    if (_m.needs == Needs::Leader && !leader) return;
    if (_m.needs == Needs::NotLanded && brain.landed()) return;
    CEntity* parameter = _m.parameter == Parameter::Owner ? owner : _m.parameter == Parameter::Target ? target : leader;
    BrainPose pose = kZeroPose;
    // Only code 210 sends a real pose: its parameter is the owner, so the target's position
    // reaches the autopilot this way. The pose is reset on failure so that no half-filled values
    // are sent.
    if (_m.code == 210 && !w->poseOf(*target, pose)) pose = kZeroPose;
    w->sendAiCommand(*owner, _m.command, parameter, pose);
    markDone(brain);
  }

 private:
  Manoeuvre _m;
};

// 260: back to the first waypoint.
class BrainFirstWaypointAction final : public BrainAction {
 public:
  BrainFirstWaypointAction() : BrainAction(0) {}
  void perform(MBrain& brain) override {
    if (isDone(brain)) return;
    // Waypoint indices count from 1 here. No autopilot command is sent, yet the category 0 mark
    // set next holds back manoeuvres that come later.
    brain.setWaypointIndex(1);
    markDone(brain);
  }
};

// 270: go home, and the wingman heads for the formation's last waypoint.
class BrainGoHomeWithWingmanAction final : public BrainAction {
 public:
  BrainGoHomeWithWingmanAction() : BrainAction(0) {}
  void perform(MBrain& brain) override {
    if (isDone(brain)) return;
    CEntity* owner = brain.owner();
    BrainWorld* w = world();
    if (!owner || !w) return;
    // Command 8 is the one code 250 sends, but here it goes out without the landed test.
    w->sendAiCommand(*owner, 8, owner, kZeroPose);
    if (brain.partner()) brain.syncWingmanToFormationWaypoint();
    markDone(brain);
  }
};

// 300: fires the selected weapon when the target is in range and inside the nose cone.
class BrainFireAction final : public BrainAction {
 public:
  BrainFireAction() : BrainAction(1) {}
  void perform(MBrain& brain) override {
    if (isDone(brain)) return;
    CEntity* owner = brain.owner();
    CEntity* target = brain.commandTarget();
    BrainWorld* w = world();
    if (!owner || !target || !w || !w->hasCockpit(*owner)) return;
    BrainPose p{}, t{};
    if (!w->poseOf(*owner, p) || !w->poseOf(*target, t)) return;
    const BrainWeaponState weapon = w->currentWeapon(*owner, target);
    if (!weapon.present) return;
    const double dx = t[0] - p[0], dy = t[1] - p[1], dz = t[2] - p[2];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The d <= 0 test protects the division by d below when both units share a position and the
    // minimum range is zero; the finite test rejects broken poses, which would slip through the
    // comparisons as NaN.
    if (!std::isfinite(d) || d < weapon.minimumRange || d > weapon.maximumRange || d <= 0.0) return;
    // Body +y forward: heading clockwise from north (+y), pitch nose up.
    const double heading = p[3], pitch = p[4];
    // Unit vector along the nose: heading 0 with pitch 0 gives (0, 1, 0), and a heading of pi/2
    // gives (1, 0, 0).
    const double fx = std::sin(heading) * std::cos(pitch), fy = std::cos(heading) * std::cos(pitch),
                 fz = std::sin(pitch);
    // Rounding can push the quotient just past 1, where acos returns NaN; NaN > cone is false, so
    // without the clamp the cone test would pass. For a level owner heading 0, a target 500 to the
    // right and 1000 ahead is at 0.46 rad, inside a 0.52 cone; at 1000 to the right it is at 0.79
    // and no shot follows.
    const double dot = std::clamp((fx * dx + fy * dy + fz * dz) / d, -1.0, 1.0);
    const double angle = std::acos(dot);
    const float cone = fireConeHalfAngle(weapon.kind, w->hostileToPlayer(*owner), w->networkGame(),
                                         SimPreferences::instance().difficulty());
    if (angle > cone) return;
    // Kind 580 must also have the target within 60 degrees of relative bearing on either side.
    if (weapon.kind == 580 && std::fabs(w->relativeBearing(*owner, *target)) > 1.0471976f) return;
    // Reached only after range and aim have passed; the interval itself is set by
    // BrainWeaponSelectAction.
    if (!brain.fireIntervalElapsed(currentSimTime())) return;
    w->fireForBrain(*owner, target);
    markDone(brain);
  }
};

// 310 flares, 320 chaff: at most one release per 4.0 s lockout.
class BrainCountermeasureAction final : public BrainAction {
 public:
  BrainCountermeasureAction(std::int32_t category, bool flare) : BrainAction(category), _flare(flare) {}
  void perform(MBrain& brain) override {
    if (isDone(brain)) return;
    const SimTime now = currentSimTime();
    // Flares and chaff have separate lockouts and categories, so one does not delay the other. The
    // mark is set as soon as the lockout is obtained, even if no cockpit is there to release
    // anything.
    if (!(_flare ? brain.lockFlares(now) : brain.lockChaff(now))) return;
    markDone(brain);
    BrainWorld* w = world();
    CEntity* owner = brain.owner();
    if (w && owner && w->hasCockpit(*owner)) w->releaseCountermeasure(*owner, _flare ? 550 : 540);
  }

 private:
  bool _flare;
};

// 330, 340: a station group; 350..380: a weapon class (370 the gun, fired every 5.0 s).
class BrainWeaponSelectAction final : public BrainAction {
 public:
  BrainWeaponSelectAction(std::int32_t code) : BrainAction(4), _code(code) {}
  void perform(MBrain& brain) override {
    if (isDone(brain)) return;
    CEntity* owner = brain.owner();
    BrainWorld* w = world();
    if (!owner || !w || !w->hasCockpit(*owner)) return;
    // Codes 330 and 340 become station groups 1 and 2; the other codes are passed on unchanged as
    // the weapon class.
    const bool ready = _code == 330 || _code == 340
                           ? w->selectStationGroup(*owner, _code == 330 ? 1 : 2, quantity, spacing)
                           : w->selectBrainWeapon(*owner, _code, quantity, spacing);
    // A failed selection keeps the old fire interval and leaves category 4 open, so a later rule
    // can try another weapon.
    if (!ready) return;
    brain.setFireInterval(_code == 370 ? 5.0 : static_cast<double>(intervalSeconds));
    markDone(brain);
  }

 private:
  std::int32_t _code;
};

// 390: drops the stores left to jettison, in any pass.
class BrainJettisonAction final : public BrainAction {
 public:
  // Category 4 is shared with weapon selection, but perform neither reads nor sets its mark, so a
  // selection made earlier does not hold back the jettison.
  BrainJettisonAction() : BrainAction(4) {}
  void perform(MBrain& brain) override {
    CEntity* owner = brain.owner();
    BrainWorld* w = world();
    if (owner && w && w->hasCockpit(*owner) && w->hasStoresToJettison(*owner)) w->jettisonStores(*owner);
  }
};

// 400..440: the target from the brain sensor; a failed search clears it.
class BrainTargetAction final : public BrainAction {
 public:
  BrainTargetAction(std::int32_t category, std::int32_t code) : BrainAction(category), _code(code) {}
  // There is no done test, so when several target actions run in turn the last one decides the
  // command target.
  void perform(MBrain& brain) override {
    CEntity* owner = brain.owner();
    BrainWorld* w = world();
    if (!owner || !w || !w->hasSensor(*owner)) return;
    CEntity* target = nullptr;
    switch (_code) {
      case 400:
      case 440: target = w->acquireAirTarget(*owner); break;
      case 410: target = w->acquireGroundTarget(*owner); break;
      case 420: target = w->takeLeaderTarget(*owner); break;
      // Of the codes the factory passes in, only 430 lands here: with a cockpit it takes the
      // nearest threat, otherwise whoever has locked the brain.
      default: target = w->hasCockpit(*owner) ? w->nearestThreat(*owner) : brain.lockedBy(); break;
    }
    brain.setCommandTarget(target);
  }

 private:
  std::int32_t _code;
};

class BrainSkillAction final : public BrainAction {
 public:
  explicit BrainSkillAction(std::int32_t code) : BrainAction(7), skillCode(code) {}
  // Only claims category 7; the code itself stays readable in skillCode.
  void perform(MBrain& brain) override { markDone(brain); }
  std::int32_t skillCode;
};

class BrainEnterCombatAction final : public BrainAction {
 public:
  BrainEnterCombatAction() : BrainAction(8) {}
  void perform(MBrain& brain) override {
    CEntity* owner = brain.owner();
    CEntity* target = brain.commandTarget();
    BrainWorld* w = world();
    // A repeated entry stops here, so the arming, scripts and lock notice below run once per
    // combat. Leaving shares category 8, so entering and leaving cannot both take effect under one
    // mark.
    if (brain.inCombat() || brain.combatDisabled() || !target || !owner || isDone(brain)) return;
    if (w) {
      const int status = w->statusOf(*target);
      // A target with status 4 or 5 is refused before any state changes, leaving category 8 open.
      if (status == 4 || status == 5) return;
    }
    brain.setInCombat(true);
    markDone(brain);
    // Without weapons, or with them on SAFE, the brain counts as in combat but does nothing.
    if (!w || !w->hasWeaponHandler(*owner) || w->weaponHandlerSafe(*owner)) return;
    w->setArmed(*owner, 0);
    w->enterCombat(*owner, target, currentSimTime());
    w->combatScripts(*owner, true);
    if (w->hasSensor(*owner)) w->notifyLocked(*owner, target);
  }
};

class BrainLeaveCombatAction final : public BrainAction {
 public:
  BrainLeaveCombatAction() : BrainAction(8) {}
  void perform(MBrain& brain) override {
    if (!brain.inCombat() || isDone(brain)) return;
    // The flag and the mark change before the world is looked up, so the brain leaves combat even
    // when there is nothing to notify.
    brain.setInCombat(false);
    markDone(brain);
    CEntity* owner = brain.owner();
    BrainWorld* w = world();
    if (!owner || !w) return;
    w->combatScripts(*owner, false);
    // Undoes the setArmed 0 made on entry, but only where this side has authority over the owner.
    if (w->hasLocalAuthority(*owner) && w->hasWeaponHandler(*owner)) w->setArmed(*owner, 1);
    if (w->hasSensor(*owner)) w->notifyUnlocked(*owner, brain.commandTarget());
  }
};

class BrainRuleSetAction final : public BrainAction {
 public:
  explicit BrainRuleSetAction(std::int32_t id) : BrainAction(8), ruleSetId(id) {}
  void perform(MBrain& brain) override {
    // The ids 0 and -1, or a missing scenario manager, give a null set. The lookup happens at each
    // perform, so a rule may name a set that was loaded after it. Category 8's mark is not
    // consulted.
    BrainRuleSet* set = ruleSetId != 0 && ruleSetId != -1 && scnMngrPtr ? scnMngrPtr->ruleSet(ruleSetId) : nullptr;
    brain.setRuleList(set, 1);
  }
  std::int32_t ruleSetId;
};

}  // namespace

// Must stay in step with makeBrainAction, which dispatches on these numbers. Codes come in tens:
// 350 gives 4, while 355 fails the remainder test and gives -1.
std::int32_t brainActionCategory(std::int32_t code) {
  if (manoeuvreOf(code) || code == 260 || code == 270) return 0;
  if (code == 300) return 1;
  if (code == 310) return 2;
  if (code == 320) return 3;
  if (code >= 330 && code <= 390 && code % 10 == 0) return 4;
  if (code >= 400 && code <= 420 && code % 10 == 0) return 5;
  if (code == 430 || code == 440) return 6;
  if (code >= 450 && code <= 540 && code % 10 == 0) return 7;
  if (code == 550 || code == 560) return 8;
  return -1;
}

// The order of tests matters for 390: it is also in category 4 and would become a weapon selection
// if that test came first.
std::unique_ptr<BrainAction> makeBrainAction(std::int32_t code, std::int32_t quantity, std::int32_t spacing,
                                             std::int32_t intervalSeconds) {
  std::unique_ptr<BrainAction> action;
  if (const Manoeuvre* m = manoeuvreOf(code)) action = std::make_unique<BrainManoeuvreAction>(*m);
  else if (code == 260) action = std::make_unique<BrainFirstWaypointAction>();
  else if (code == 270) action = std::make_unique<BrainGoHomeWithWingmanAction>();
  else if (code == 300) action = std::make_unique<BrainFireAction>();
  else if (code == 310) action = std::make_unique<BrainCountermeasureAction>(2, true);
  else if (code == 320) action = std::make_unique<BrainCountermeasureAction>(3, false);
  else if (code == 390) action = std::make_unique<BrainJettisonAction>();
  else if (brainActionCategory(code) == 4) action = std::make_unique<BrainWeaponSelectAction>(code);
  else if (brainActionCategory(code) == 5 || brainActionCategory(code) == 6)
    action = std::make_unique<BrainTargetAction>(brainActionCategory(code), code);
  else if (brainActionCategory(code) == 7) action = std::make_unique<BrainSkillAction>(code);
  else if (code == 550) action = std::make_unique<BrainEnterCombatAction>();
  else if (code == 560) action = std::make_unique<BrainLeaveCombatAction>();
  if (!action) return nullptr;
  action->quantity = quantity;
  action->spacing = spacing;
  action->intervalSeconds = intervalSeconds;
  return action;
}

std::unique_ptr<BrainAction> makeRuleSetAction(std::int32_t ruleSetId) {
  return std::make_unique<BrainRuleSetAction>(ruleSetId);
}

// The half-angle is 5 degrees for kind 565 and 30 for the rest. For a hostile owner outside a
// network game, difficulty 0 halves it (30 becomes 15) and difficulty 2 widens it by half (30
// becomes 45).
float fireConeHalfAngle(int weaponKind, bool hostileOwner, bool networkGame, int difficulty) {
  float cone = weaponKind == 565 ? 0.08726646f : 0.5235988f;
  if (!networkGame && hostileOwner) {
    if (difficulty == 0) cone *= 0.5f;
    else if (difficulty == 2) cone *= 1.5f;
  }
  return cone;
}
