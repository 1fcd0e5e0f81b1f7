// Trigger conditions about a subject, their comparisons with constants (the boolean
// equality of invalid values among them), the condition factory's refusals, the random
// percentage's own source and the operations on counters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brain_world_double.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "mission/trigger_values.h"
#include "platform/random.h"

namespace {

using namespace braintest;

constexpr float kPi = 3.14159265f;

// Puts the owner, with a registered brain, into a recording world. Tests describe the scene
// through the world's maps and the brain, then ask a condition directly with evaluate() or through
// a comparison with compare().
class TriggerTest : public ::testing::Test {
  // Public: the case table sets the fixture up.
 public:
  void SetUp() override { world.brains[owner] = &brain; }
  // The pointer is global and one row of the table sets it; left in place it would reach into
  // later tests and dangle.
  void TearDown() override { playerAircraftPtr = nullptr; }

  // The value of a condition about the owner, and whether it was valid.
  std::pair<float, bool> evaluate(int code) {
    auto condition = makeTriggerCondition(code);
    EXPECT_NE(condition, nullptr);
    condition->setSubject(owner);
    // The value is worked out first, so that valid() speaks of this very evaluation.
    const float v = condition->value();
    return {v, condition->valid()};
  }
  std::int32_t compare(int code, int op, float constant) {
    RuleConditionInfo item;
    // word1 carries the condition code, word2 the operator from 0 to 5, and value the constant on
    // the right-hand side.
    item.word1 = static_cast<std::uint32_t>(code);
    item.word2 = static_cast<std::uint32_t>(op);
    item.value = constant;
    auto test = createConditionTest(item);
    EXPECT_NE(test, nullptr);
    // The -1 matches neither of the results 0 and 1, so a refused item cannot pass for an answer.
    // EXPECT is used above because the ASSERT macros need a function that returns void.
    return test ? test->test(*owner) : -1;
  }

  FakeEntities entities;
  CEntity* owner = entities.at(0);
  CEntity* target = entities.at(1);
  CEntity* partner = entities.at(2);
  RecordingBrainWorld world;
  // Declared after the world and before the brain: the link is there for the brain's whole life
  // and is gone before the world is.
  UpLink<BrainWorld>::Scope link{&world};
  MBrain brain{owner};
};

struct ConditionCase {
  const char* name;
  int code;
  // Arranges the scene; null leaves the owner without pose, target or partner.
  std::function<void(TriggerTest&)> setUp;
  float value;
  bool valid;
};

class ConditionTable : public TriggerTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTable, ComputesTheValueAndItsValidity) {
  const ConditionCase& c = GetParam();
  if (c.setUp) c.setUp(*this);
  const auto [value, valid] = evaluate(c.code);
  EXPECT_EQ(valid, c.valid);
  // The tolerance takes up the rounding of float arithmetic, for example in the headings that go
  // from degrees to radians and back.
  EXPECT_NEAR(value, c.value, 1e-3f);
}

// Returns a function that sets the scene later, so the arguments are captured by copy. The owner
// stands at the origin, which makes the distance easy to read off: (300, 400, 0) is 500 m away.
// Status 1 is alive, 4 and 5 count as destroyed.
auto withTargetAt(float x, float y, float z, int status = 1) {
  return [=](TriggerTest& t) {
    t.world.poses[t.owner] = {0, 0, 0, 0, 0, 0};
    t.world.poses[t.target] = {x, y, z, 0, 0, 0};
    t.world.statuses[t.target] = status;
    t.brain.setCommandTarget(t.target);
  };
}

auto withHeadingDegrees(float degrees) {
  // Poses hold radians while the condition answers in degrees.
  return [=](TriggerTest& t) { t.world.poses[t.owner] = {0, 0, 0, degrees * kPi / 180.0f, 0, 0}; };
}

// Headings come out above -180 and up to 180 inclusive: 350 - 360 = -10 and -190 + 360 = 170. A
// condition that lacks what it needs gives 0 and is invalid, while a plain "no", such as a missing
// weapon, is a valid 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConditionTable,
    ::testing::Values(
        ConditionCase{"AlwaysTrue", 0, nullptr, 1.0f, true},
        ConditionCase{"AltitudeWithoutMotion", 4, nullptr, 0.0f, false},
        ConditionCase{"Altitude", 4, [](TriggerTest& t) { t.world.poses[t.owner] = {0, 0, 1500, 0, 0, 0}; }, 1500.0f, true},
        ConditionCase{"Heading350IsMinus10", 5, withHeadingDegrees(350.0f), -10.0f, true},
        ConditionCase{"HeadingMinus190Is170", 5, withHeadingDegrees(-190.0f), 170.0f, true},
        ConditionCase{"Heading180Stays", 5, withHeadingDegrees(180.0f), 180.0f, true},
        ConditionCase{"SpeedInKnots", 6,
                      [](TriggerTest& t) { t.world.velocities[t.owner] = {3.0f, 4.0f, 0.0f}; }, 5.0f * 1.9427955f, true},
        ConditionCase{"DistanceToALiveTarget", 13, withTargetAt(300, 400, 0), 500.0f, true},
        ConditionCase{"DistanceToADestroyedTarget", 13, withTargetAt(300, 400, 0, 4), 0.0f, false},
        ConditionCase{"DistanceWithoutTarget", 13, nullptr, 0.0f, false},
        ConditionCase{"NoWeaponIsOutOfRange", 20,
                      [](TriggerTest& t) {
                        // The target stands where the missile row gets 1, so only the missing
                        // weapon can turn the answer to 0.
                        withTargetAt(300, 400, 0)(t);
                        t.world.weapon = {};
                      },
                      0.0f, true},
        ConditionCase{"MissileInRange", 20, withTargetAt(300, 400, 0), 1.0f, true},
        ConditionCase{"MissileTooClose", 20, withTargetAt(30, 40, 0), 0.0f, true},
        // The partner, 8 m up with a model of 6 m, is on the ground; the owner's size plays
        // no part.
        ConditionCase{"PartnerOnTheGroundBySize", 23,
                      [](TriggerTest& t) {
                        t.brain.setPartner(t.partner);
                        t.world.poses[t.partner] = {0, 0, 8, 0, 0, 0};
                        t.world.sizes[t.partner] = 6.0f;
                        t.world.sizes[t.owner] = 0.0f;
                      },
                      1.0f, true},
        ConditionCase{"PartnerAirborne", 23,
                      [](TriggerTest& t) {
                        t.brain.setPartner(t.partner);
                        t.world.poses[t.partner] = {0, 0, 8, 0, 0, 0};
                        // The 6 m belong to the owner this time. A check that took the owner's
                        // size by mistake would call the partner grounded.
                        t.world.sizes[t.owner] = 6.0f;
                      },
                      0.0f, true},
        ConditionCase{"TargetDestroyedWithoutTarget", 32, nullptr, 0.0f, false},
        ConditionCase{"TargetIsThePlayer", 34,
                      [](TriggerTest& t) {
                        t.brain.setCommandTarget(t.target);
                        playerAircraftPtr = t.target;
                      },
                      1.0f, true},
        ConditionCase{"WingmanCommand", 29, nullptr, 0.0f, true}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, TheBooleanEqualityCountsAnInvalidValueAsFalse) {
  struct Row {
    const char* setup;  // none, alive, destroyed
    int op;
    float constant;
    std::int32_t expected;
  };
  // Without a target the value is invalid. Operator 0 then takes it as false, which equals 0 but
  // not 1, while operator 5 holds for neither constant. For a destroyed target the constant 7
  // matches just as 1 does, because a constant other than zero counts as true.
  const Row rows[] = {
      {"none", 0, 0.0f, 1}, {"none", 0, 1.0f, 0},      {"none", 5, 0.0f, 0},      {"none", 5, 1.0f, 0},
      {"alive", 0, 0.0f, 1}, {"alive", 0, 1.0f, 0},    {"alive", 5, 1.0f, 1},     {"destroyed", 0, 1.0f, 1},
      {"destroyed", 0, 0.0f, 0}, {"destroyed", 0, 7.0f, 1},
  };
  for (const Row& row : rows) {
    // Rows must not inherit the target of the row before.
    brain.setCommandTarget(nullptr);
    if (std::string(row.setup) != "none") withTargetAt(1, 1, 0, std::string(row.setup) == "alive" ? 1 : 5)(*this);
    EXPECT_EQ(compare(32, row.op, row.constant), row.expected) << row.setup << " op " << row.op << " " << row.constant;
  }
  // An invalid number equals nothing, not even zero.
  brain.setCommandTarget(nullptr);
  EXPECT_EQ(compare(13, 0, 0.0f), 0);
}

TEST_F(TriggerTest, TheComparisonsOrderTheConditionAgainstItsConstant) {
  withTargetAt(3000, 4000, 0)(*this);  // 5000 m
  // 5000 against 5000.5: operators 1 and 3 ask for greater and fail, 2 and 4 ask for less and
  // hold, 5 asks for unequal and holds. Code 13 keeps the fraction; cut to 5000 the two would be
  // equal and operator 5 would give 0.
  const std::pair<int, std::int32_t> expected[] = {{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 1}};
  for (const auto& [op, result] : expected) EXPECT_EQ(compare(13, op, 5000.5f), result) << op;
  // Codes other than 9, 13 and 24 compare with the whole part of the constant.
  world.poses[owner] = {0, 0, 99, 0, 0, 0};
  // 99.9 is cut to 99, which equals the altitude.
  EXPECT_EQ(compare(4, 0, 99.9f), 1);
}

TEST(TriggerFactory, RefusesCodesAndOperatorsOutsideTheTables) {
  // The first two codes turn negative as signed numbers, so a check of the upper bound alone would
  // let them through. 40 and 6 are the first values past the last code and the last operator.
  const std::pair<std::uint32_t, std::uint32_t> refused[] = {{0xFFFFFFFFu, 0}, {0x80000000u, 0}, {40, 0}, {0, 6}};
  for (const auto& [code, op] : refused) {
    RuleConditionInfo item;
    item.word1 = code;
    item.word2 = op;
    EXPECT_EQ(createConditionTest(item), nullptr) << code << " " << op;
  }
  EXPECT_EQ(makeTriggerCondition(-1), nullptr);
  RuleConditionInfo last;
  // 39 and 5 are the last code and operator accepted, which fixes the upper edge of both tables.
  last.word1 = 39;
  last.word2 = 5;
  EXPECT_NE(createConditionTest(last), nullptr);
}

TEST(TriggerPercentages, DrawFromTheirOwnSourceUniformlyFrom0To100) {
  const auto draws = [](bool interleave) {
    // Both runs start from the same seed, so any difference between them could come only from the
    // draws in between.
    seedTriggerPercentages(7);
    auto percent = makeTriggerCondition(15);
    std::vector<float> values;
    for (int i = 0; i < 200; ++i) {
      // If the percentages shared the platform's generator, this extra draw would shift the
      // sequence and the two runs would differ.
      if (interleave) kov::platform::randomNext();
      values.push_back(percent->value());
    }
    return values;
  };
  const std::vector<float> plain = draws(false);
  EXPECT_EQ(plain, draws(true));
  float low = 100.0f, high = 0.0f;
  for (float v : plain) {
    // Percentages are whole numbers, though they travel as floats.
    EXPECT_EQ(v, std::trunc(v));
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_GE(low, 0.0f);
  EXPECT_LE(high, 100.0f);
  EXPECT_GT(high - low, 80.0f);  // spread over the range, not bunched at its ends
}

TEST(TriggerOperations, ChangeTheCounterAndRefuseMissingOperands) {
  auto counter = makeIntValue(5);
  // The counter carries over from step to step: 5 is set to 3, 3 + 3 = 6, 6 - 3 = 3, then one down
  // to 2 and one up to 3. Codes 9 and 10 ignore the operand, or 9 would give 0.
  const std::pair<int, std::int32_t> steps[] = {{6, 3}, {7, 6}, {8, 3}, {9, 2}, {10, 3}};
  for (const auto& [code, expected] : steps) {
    auto operation = createOperation(code, counter, makeIntValue(3));
    ASSERT_NE(operation, nullptr) << code;
    operation->execute();
    // The operation changes this very counter and not a copy.
    EXPECT_EQ(counter->storedInt(), expected) << code;
  }
  EXPECT_EQ(createOperation(11, counter, makeIntValue(1)), nullptr);
  // Code 7 needs a second operand and is refused without one; code 10 does not, as the next line
  // shows.
  EXPECT_EQ(createOperation(7, counter, nullptr), nullptr);
  EXPECT_NE(createOperation(10, counter, nullptr), nullptr);
  // A boolean value takes no arithmetic.
  auto flag = makeBoolValue(1);
  // The operation is still created for a flag; it is execute() that leaves the value alone.
  createOperation(10, flag, nullptr)->execute();
  EXPECT_EQ(flag->storedInt(), 1);
}

}  // namespace
