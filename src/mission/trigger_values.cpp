/*
 * Evaluates the conditions of trigger rules and changes the values that trigger operations work
 * on. createConditionTest turns a rule record into a live condition, a constant and an operator
 * joined in a TriggerComparison; testing it sets the subject on both sides and then reads them. A
 * condition keeps no result: each value() call computes it again from BrainWorld and records
 * whether that was possible, so valid() has meaning only after value(). A value's kind decides how
 * it is stored, compared and changed. Operations act on shared values, so other holders of the
 * same value see the change.
 */
#include "mission/trigger_values.h"

#include <cmath>

#include "kernel/uplink.h"
#include "mission/brain_world.h"
#include "mission/formation_manager.h"
#include "mission/scenario_document.h"
#include "mission/scenario_manager.h"
#include "platform/random.h"

namespace {

constexpr float kKnotsPerMetreSecond = 1.9427955f;
constexpr float kDegreesPerRadian = 57.295776f;

BrainWorld* world() { return UpLink<BrainWorld>::get(); }

// Condition 15's own generator: no other draw moves it and none of its draws moves another.
kov::platform::LinearCongruentialRandom& percentSource() {
  // Created on first use with seed 1, which holds until seedTriggerPercentages sets another.
  static kov::platform::LinearCongruentialRandom source(1);
  return source;
}

bool destroyed(BrainWorld& w, const CEntity& e) {
  const int status = w.statusOf(e);
  return status == 4 || status == 5;
}

// (-180, 180]: the yaw's degrees wrapped once round the circle either way.
float headingDegrees(float yaw) {
  // fmod leaves less than one full turn, so a single correction is enough. A yaw of 3.5 radians is
  // about 200.5 degrees and comes out as -159.5; exactly -180 becomes 180.
  float degrees = std::fmod(180.0f * yaw / 3.14159265f, 360.0f);
  if (degrees > 180.0f) degrees -= 360.0f;
  if (degrees <= -180.0f) degrees += 360.0f;
  return degrees;
}

// Straight-line distance in three dimensions, so a difference in height counts.
float distance(const BrainPose& a, const BrainPose& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Reports a failed velocity lookup through ok; the number returned then means nothing, and value()
// replaces it with 0.
float speedKnots(BrainWorld& w, const CEntity& e, bool& ok) {
  std::array<float, 3> v{};
  ok = w.velocityOf(e, v);
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * kKnotsPerMetreSecond;
}

class TriggerCondition final : public TriggerValue {
 public:
  explicit TriggerCondition(std::int32_t code) : TriggerValue(triggerConditionKind(code)), _code(code) {}

  float value() override {
    // Validity is reset on each call, so an earlier failure does not stick once the data is
    // available again.
    setValid(true);
    bool ok = true;
    const float v = compute(ok);
    if (!ok) {
      setValid(false);
      return 0.0f;
    }
    return v;
  }

 private:
  // ok false: the value cannot be computed (invalid, 0.0).
  float compute(bool& ok) {
    if (_code == 0) return 1.0f;
    // Codes 0 and 15 need neither world nor subject, so they are answered before those lookups.
    // The factor 101 brings 100 within reach. Each evaluation draws again.
    if (_code == 15) return static_cast<float>(percentSource().next() * 101 / (kov::platform::kRandMax + 1));
    BrainWorld* w = world();
    CEntity* subject = this->subject();
    MBrain* brain = w && subject ? w->brainOf(*subject) : nullptr;
    if (!w || !subject) return fail(ok);
    // Without a brain all three stay null, and the cases below rely on that instead of testing the
    // brain again.
    CEntity* target = brain ? brain->commandTarget() : nullptr;
    CEntity* assigned = brain ? brain->assignedTarget() : nullptr;
    CEntity* partner = brain ? brain->partner() : nullptr;
    BrainPose own{}, other{};
    const bool hasOwn = w->poseOf(*subject, own);
    const bool cockpit = w->hasCockpit(*subject);
    switch (_code) {
      case 1: return target ? flag(isAircraftType(w->objectTypeOf(*target))) : fail(ok);
      case 2: return target && assigned ? flag(target == assigned) : fail(ok);
      case 3: return brain ? static_cast<float>(brain->skillCode()) : 0.0f;
      case 4: return hasOwn ? own[2] : fail(ok);
      case 5: return hasOwn ? headingDegrees(own[3]) : fail(ok);
      case 6: return speedKnots(*w, *subject, ok);
      case 7: return w->motionParameter(*subject, 0);
      // No cockpit is a valid false here, unlike codes 19 to 21, where it makes the condition
      // invalid.
      case 8: return cockpit ? flag(w->noStoresLeft(*subject)) : 0.0f;
      case 9: return target && w->poseOf(*target, other) ? other[2] : fail(ok);
      case 10:
        return target && cockpit ? w->relativeBearing(*subject, *target) * kDegreesPerRadian : fail(ok);
      case 11: return target && w->poseOf(*target, other) ? headingDegrees(other[3]) : fail(ok);
      case 12: return target ? speedKnots(*w, *target, ok) : fail(ok);
      case 13:
        // A destroyed target has no distance under this code; code 24 measures to the assigned
        // target without that check.
        if (!target || destroyed(*w, *target) || !hasOwn || !w->poseOf(*target, other)) return fail(ok);
        return distance(own, other);
      case 14: return target && cockpit ? w->closureRate(*subject, *target) : fail(ok);
      // Positive when the subject is higher: 3000 against 2500 gives 500. Code 18 is true in the
      // opposite case, with the subject lower.
      case 16: return target && hasOwn && w->poseOf(*target, other) ? own[2] - other[2] : fail(ok);
      case 17: return target ? w->motionParameter(*target, 0) : fail(ok);
      case 18: return target && hasOwn && w->poseOf(*target, other) ? flag(own[2] < other[2]) : fail(ok);
      case 19: return cockpit ? flag(w->hasThreats(*subject)) : fail(ok);
      case 20: return target && cockpit ? flag(inWeaponRange(*w, *subject, *target)) : fail(ok);
      case 21: return cockpit ? static_cast<float>(w->currentStationCount(*subject)) : fail(ok);
      case 22: return partner ? flag(destroyed(*w, *partner)) : fail(ok);
      case 23:
        // The partner's height above the ground less the partner's own size.
        if (!partner || !w->poseOf(*partner, other)) return fail(ok);
        // At height 105 over ground at 100 with size 3, 2 remains, which is under 3 and so true.
        // fabs makes the sign of modelSize irrelevant.
        return flag(other[2] - w->terrainHeight(other[0], other[1]) - std::fabs(w->modelSize(*partner)) < 3.0f);
      case 24:
        if (!assigned || !hasOwn || !w->poseOf(*assigned, other)) return fail(ok);
        return distance(own, other);
      case 25: return assigned ? flag(destroyed(*w, *assigned)) : fail(ok);
      case 26: {
        if (!target) return fail(ok);
        const MBrain* targetBrain = w->brainOf(*target);
        // Being threatened has two sources: a lock recorded by the target's brain, or the threats
        // of a target with a cockpit. Either is enough.
        return flag((targetBrain && targetBrain->lockedBy()) || (w->hasCockpit(*target) && w->hasThreats(*target)));
      }
      case 27: return partner && w->hasCockpit(*partner) ? flag(w->hasThreats(*partner)) : 0.0f;
      case 28: {
        const MBrain* targetBrain = target ? w->brainOf(*target) : nullptr;
        if (!targetBrain || !targetBrain->commandTarget() || !partner) return fail(ok);
        // True when the target is after the subject's partner; code 37 asks whether the partner
        // shares the subject's target.
        return flag(targetBrain->commandTarget() == partner);
      }
      case 29: return brain ? static_cast<float>(brain->wingmanCommand()) : 0.0f;
      case 30: return routeAction(brain, ok);
      case 31: {
        if (!target) return fail(ok);
        const MBrain* targetBrain = w->brainOf(*target);
        // A target without a brain counts as not in combat, and the answer stays valid.
        return flag(targetBrain && targetBrain->inCombat());
      }
      case 32: return target ? flag(destroyed(*w, *target)) : fail(ok);
      case 33: return brain ? static_cast<float>(brain->waypointIndex()) : 0.0f;
      case 34: return target ? flag(playerAircraftPtr && target == playerAircraftPtr) : fail(ok);
      case 35: return cockpit ? w->bingoRatio(*subject) : fail(ok);
      case 36: return w->damageFraction(*subject) * 100.0f;
      case 37: {
        const MBrain* partnerBrain = partner ? w->brainOf(*partner) : nullptr;
        if (!partnerBrain || !partnerBrain->commandTarget() || !target) return fail(ok);
        return flag(partnerBrain->commandTarget() == target);
      }
      case 38: {
        CEntity* threat = cockpit ? w->nearestThreat(*subject) : (brain ? brain->lockedBy() : nullptr);
        // The null check comes first because threat and target may both be null, which would
        // otherwise compare as equal.
        return flag(threat && threat == target);
      }
      case 39: return cockpit ? flag(w->hasMissiles(*subject)) : 0.0f;
      default: return fail(ok);
    }
  }

  static float fail(bool& ok) {
    ok = false;
    return 0.0f;
  }
  static float flag(bool b) { return b ? 1.0f : 0.0f; }
  static bool isAircraftType(int type) { return type == 2 || type == 3 || type == 28; }

  static bool inWeaponRange(BrainWorld& w, CEntity& subject, CEntity& target) {
    BrainPose own{}, other{};
    if (!w.poseOf(subject, own) || !w.poseOf(target, other)) return false;
    const float d = distance(own, other);
    const BrainWeaponState weapon = w.currentWeapon(subject, &target);
    // Without a weapon nothing is in range.
    if (!weapon.present) return false;
    // For this kind the minimum range is not checked, and a subject of type 28 must also be
    // dog-chasing.
    if (weapon.kind == 565)
      return d <= weapon.maximumRange && (w.objectTypeOf(subject) != 28 || w.dogChasing(subject));
    // For the other kinds a maximum of 0 means never in range, even at distance 0. Otherwise both
    // limits are inclusive.
    if (weapon.maximumRange == 0.0f) return false;
    return weapon.minimumRange <= d && d <= weapon.maximumRange;
  }

  float routeAction(const MBrain* brain, bool& ok) const {
    const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(subject()) : nullptr;
    if (!formation) return fail(ok);
    const std::int32_t index = brain ? brain->waypointIndex() : 0;
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. An
    // index past the route gives a valid 0, while having no formation is invalid.
    if (index < 0 || static_cast<std::size_t>(index) >= formation->getWaypointCount()) return 0.0f;
    const FormationWaypoint* point = formation->getWaypoint(static_cast<std::size_t>(index));
    return point ? static_cast<float>(point->action) : 0.0f;
  }

  std::int32_t _code;
};

}  // namespace

// The kind given to the constructor must match the member of _stored written here, because later
// changes choose the member by kind.
std::shared_ptr<TriggerValue> makeIntValue(std::int32_t value) {
  auto v = std::make_shared<TriggerValue>(TriggerKind::Integer);
  v->_stored.i = value;
  return v;
}

std::shared_ptr<TriggerValue> makeBoolValue(std::int32_t value) {
  auto v = std::make_shared<TriggerValue>(TriggerKind::Boolean);
  // Kept as given, not reduced to 0 or 1; a Boolean equals only asks whether it is nonzero.
  v->_stored.i = value;
  return v;
}

std::shared_ptr<TriggerValue> makeFloatValue(float value) {
  auto v = std::make_shared<TriggerValue>(TriggerKind::Float);
  v->_stored.f = value;
  return v;
}

bool TriggerValue::equals(TriggerValue& other) {
  // Both values are read before either _valid, because reading a condition is what updates its
  // flag.
  const float a = value();
  const float b = other.value();
  // The left side's kind sets the rules. Other kinds need both sides valid and exactly equal
  // floats.
  if (_kind != TriggerKind::Boolean) return a == b && _valid && other._valid;
  const bool bTrue = static_cast<std::int32_t>(b) != 0;
  // An invalid condition counts as false against a valid constant.
  if (!_valid) return other._valid && !bTrue;
  return (static_cast<std::int32_t>(a) != 0) == bTrue;
}

// Only a Float keeps the fraction: assigning 2.9 to an Integer stores 2.
void TriggerValue::assign(TriggerValue& other) {
  if (_kind == TriggerKind::Float) _stored.f = other.value();
  else _stored.i = static_cast<std::int32_t>(other.value());
}

// A Boolean is left unchanged by add, subtract, increment and decrement; only assign alters it.
void TriggerValue::add(TriggerValue& other) {
  if (_kind == TriggerKind::Float) _stored.f += other.value();
  else if (_kind == TriggerKind::Integer) _stored.i += static_cast<std::int32_t>(other.value());
}

void TriggerValue::subtract(TriggerValue& other) {
  if (_kind == TriggerKind::Float) _stored.f -= other.value();
  else if (_kind == TriggerKind::Integer) _stored.i -= static_cast<std::int32_t>(other.value());
}

void TriggerValue::decrement() {
  if (_kind == TriggerKind::Float) _stored.f -= 1.0f;
  else if (_kind == TriggerKind::Integer) --_stored.i;
}

void TriggerValue::increment() {
  if (_kind == TriggerKind::Float) _stored.f += 1.0f;
  else if (_kind == TriggerKind::Integer) ++_stored.i;
}

// The kind shapes the constant and the equality rule but does not round the condition: a height of
// 1000.4 does not equal 1000.
TriggerKind triggerConditionKind(std::int32_t code) {
  switch (code) {
    case 0: case 1: case 2: case 8: case 18: case 19: case 20: case 22: case 23: case 25: case 26: case 27:
    case 28: case 31: case 32: case 34: case 37: case 38: case 39:
      return TriggerKind::Boolean;
    case 13: case 24: return TriggerKind::Float;
    default: return TriggerKind::Integer;
  }
}

std::shared_ptr<TriggerValue> makeTriggerCondition(std::int32_t code) {
  if (code < 0 || code >= kTriggerConditionCodes) return nullptr;
  return std::make_shared<TriggerCondition>(code);
}

// Restarts the sequence, so the same seed repeats the same draws for code 15.
void seedTriggerPercentages(std::uint32_t seed) { percentSource().seed(seed); }

std::int32_t TriggerComparison::test(CEntity& owner) { return testSubject(&owner); }

std::int32_t TriggerComparison::testSubject(CEntity* subject) {
  if (!_condition || !_constant) return 0;
  // Set anew for each test, because the values are shared pointers and may still carry the subject
  // of another comparison.
  _condition->setSubject(subject);
  _constant->setSubject(subject);
  // Equality is left to equals, the one place where an invalid Boolean can still match. Under the
  // other operators an invalid side gives 0, "not equal" included.
  if (_operator == 0) return _condition->equals(*_constant) ? 1 : 0;
  const float l = _condition->value();
  const float r = _constant->value();
  if (!_condition->valid() || !_constant->valid()) return 0;
  switch (_operator) {
    case 1: return l > r ? 1 : 0;
    case 2: return l < r ? 1 : 0;
    case 3: return l >= r ? 1 : 0;
    case 4: return l <= r ? 1 : 0;
    case 5: return l != r ? 1 : 0;
    default: return 0;
  }
}

std::unique_ptr<TriggerComparison> createComparison(std::shared_ptr<TriggerValue> condition,
                                                    std::shared_ptr<TriggerValue> constant, std::int32_t op) {
  // Only operators 0 to 5 exist; refusing others here means a built comparison has both values and
  // a known operator.
  if (!condition || !constant || op < 0 || op > 5) return nullptr;
  return std::make_unique<TriggerComparison>(std::move(condition), std::move(constant), op);
}

std::unique_ptr<TriggerComparison> createConditionTest(const RuleConditionInfo& item) {
  // The words are unsigned in the file: a negative code arrives as a large one.
  const auto code = static_cast<std::int32_t>(item.word1);
  const auto op = static_cast<std::int32_t>(item.word2);
  std::shared_ptr<TriggerValue> condition = makeTriggerCondition(code);
  if (!condition) return nullptr;
  std::shared_ptr<TriggerValue> constant;
  // A NaN or infinite number from the record becomes 0, so no constant holds one.
  const float number = std::isfinite(item.value) ? item.value : 0.0f;
  const TriggerKind kind = triggerConditionKind(code);
  // Codes 9, 13 and 24 compare with the float as it stands; the others with its whole part.
  if (code == 9 || code == 13 || code == 24) {
    constant = makeFloatValue(number);
  } else {
    const float whole = std::trunc(number);
    // The bound is the largest float below 2^31, as converting a larger one to int32 is undefined;
    // values at or beyond it become 0. In range, 99.7 gives 99 and -2.5 gives -2.
    const auto truncated = std::fabs(whole) < 2147483520.0f ? static_cast<std::int32_t>(whole) : 0;
    constant = kind == TriggerKind::Boolean ? makeBoolValue(truncated) : makeIntValue(truncated);
  }
  return createComparison(std::move(condition), std::move(constant), op);
}

// Codes 6 to 8 combine the target with a source; 9 and 10 need the target alone.
void TriggerOperation::execute() {
  if (!_target) return;
  switch (_code) {
    case 6:
      if (_source) _target->assign(*_source);
      break;
    case 7:
      if (_source) _target->add(*_source);
      break;
    case 8:
      if (_source) _target->subtract(*_source);
      break;
    case 9: _target->decrement(); break;
    case 10: _target->increment(); break;
    default: break;
  }
}

std::unique_ptr<TriggerOperation> createOperation(std::int32_t code, std::shared_ptr<TriggerValue> target,
                                                  std::shared_ptr<TriggerValue> source) {
  if (!target || code < 6 || code > 10) return nullptr;
  // Null is accepted as a source only for codes 9 and 10, which never read it.
  if (code <= 8 && !source) return nullptr;
  return std::make_unique<TriggerOperation>(code, std::move(target), std::move(source));
}
