// Trigger values: the constants and the 40 conditions a mission tests about a subject
// entity (its altitude, the distance to its target, whether its wingman is dead, ...), the
// comparisons of a condition with a constant that the brain rules and the scenario events
// test, and the operations the scenario events perform on the mission's counters.
#pragma once

#include <cstdint>
#include <memory>

#include "mission/brain_rules.h"

class CEntity;
struct RuleConditionInfo;

// The arithmetic of a value: integer and float values compute, boolean ones only compare.
enum class TriggerKind : std::uint8_t { Integer, Float, Boolean };

class TriggerValue {
 public:
  explicit TriggerValue(TriggerKind kind) : _kind(kind) {}
  virtual ~TriggerValue() = default;
  TriggerValue(const TriggerValue&) = delete;
  TriggerValue& operator=(const TriggerValue&) = delete;

  bool equals(TriggerValue& other);
  void assign(TriggerValue& other);
  void add(TriggerValue& other);
  void subtract(TriggerValue& other);
  void decrement();
  void increment();
  bool isNumeric() const { return _kind != TriggerKind::Boolean; }
  // The value as a float; a condition computes it about its subject and sets valid.
  virtual float value() { return _kind == TriggerKind::Float ? _stored.f : static_cast<float>(_stored.i); }
  void setSubject(CEntity* subject) { _subject = subject; }

  TriggerKind kind() const { return _kind; }
  bool valid() const { return _valid; }
  CEntity* subject() const { return _subject; }
  std::int32_t storedInt() const { return _stored.i; }
  float storedFloat() const { return _stored.f; }

 protected:
  void setValid(bool valid) { _valid = valid; }

 private:
  TriggerKind _kind;
  CEntity* _subject = nullptr;
  bool _valid = true;
  union {
    std::int32_t i;
    float f;
  } _stored{0};

  friend std::shared_ptr<TriggerValue> makeIntValue(std::int32_t);
  friend std::shared_ptr<TriggerValue> makeBoolValue(std::int32_t);
  friend std::shared_ptr<TriggerValue> makeFloatValue(float);
};

std::shared_ptr<TriggerValue> makeIntValue(std::int32_t value);
std::shared_ptr<TriggerValue> makeBoolValue(std::int32_t value);
std::shared_ptr<TriggerValue> makeFloatValue(float value);

inline constexpr int kTriggerConditionCodes = 40;

// The condition of code 0..39; null for any other code.
std::shared_ptr<TriggerValue> makeTriggerCondition(std::int32_t code);
// The kind of a condition code (Integer for a code no condition has).
TriggerKind triggerConditionKind(std::int32_t code);
// The random percentages of condition 15 restart from seed (mission start draws it from
// the program's seeded source, so a seeded flight repeats).
void seedTriggerPercentages(std::uint32_t seed);

// A condition compared with a constant: operators 0 equal, 1 greater, 2 less, 3 greater or
// equal, 4 less or equal, 5 not equal.
class TriggerComparison final : public RuleCondition {
 public:
  TriggerComparison(std::shared_ptr<TriggerValue> condition, std::shared_ptr<TriggerValue> constant, int op)
      : _condition(std::move(condition)), _constant(std::move(constant)), _operator(op) {}
  std::int32_t test(CEntity& owner) override;
  // The test about no subject (the scenario events' counter conditions).
  std::int32_t testSubject(CEntity* subject);
  int op() const { return _operator; }

 private:
  std::shared_ptr<TriggerValue> _condition;
  std::shared_ptr<TriggerValue> _constant;
  int _operator;
};

// The comparison of the operator 0..5; null for another operator or a missing operand.
std::unique_ptr<TriggerComparison> createComparison(std::shared_ptr<TriggerValue> condition,
                                                    std::shared_ptr<TriggerValue> constant, std::int32_t op);
// A rule's condition item: the condition of its code with its constant under its operator;
// null for a code outside 0..39 (negative ones too) or an operator outside 0..5.
std::unique_ptr<TriggerComparison> createConditionTest(const RuleConditionInfo& item);

// Operations on a value: 6 assign, 7 add, 8 subtract, 9 decrement, 10 increment.
class TriggerOperation {
 public:
  TriggerOperation(int code, std::shared_ptr<TriggerValue> target, std::shared_ptr<TriggerValue> source)
      : _code(code), _target(std::move(target)), _source(std::move(source)) {}
  void execute();
  int code() const { return _code; }

 private:
  int _code;
  std::shared_ptr<TriggerValue> _target;
  std::shared_ptr<TriggerValue> _source;
};

// The operation of code 6..10 on target (with source for 6 to 8); null for another code or
// a missing operand.
std::unique_ptr<TriggerOperation> createOperation(std::int32_t code, std::shared_ptr<TriggerValue> target,
                                                  std::shared_ptr<TriggerValue> source);
