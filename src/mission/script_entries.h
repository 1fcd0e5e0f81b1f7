// The entries of the mission's motion scripts (each switches the entity to a kinematic
// motion) and trigger scripts (each does one scenario deed), the timers that advance the
// scripts, the turret-turning event, and the factories that build entries from the
// mission's script steps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "mission/script_entry.h"

class CEntity;
class MMotion;
class MotionPathTable;
struct RecordEntityId;
struct ScriptStepInfo;

// What the script entries ask of their entity and the world; the world answers
// (UpLink<ScriptWorld>). Without it every deed finds its component missing.
class ScriptWorld {
 public:
  virtual ~ScriptWorld() = default;
  virtual MMotion* motionOf(CEntity& entity) = 0;
  // The entity of a packed identity key; null when none.
  virtual CEntity* findEntity(std::uint32_t key) = 0;
  // The entity's type code (EntityName).
  virtual int typeCodeOf(const CEntity& entity) = 0;
  // Advances the entity's motion script (kind 0) or trigger script (kind 1).
  virtual void advanceScript(CEntity& entity, int kind) = 0;
  // Jumps the entity's scripts to those entries (0: that script stays).
  virtual void jumpScripts(CEntity& entity, std::int32_t motionEntry, std::int32_t triggerEntry) = 0;
  virtual void fireAtPoint(CEntity& entity, const Vector3& point) = 0;
  virtual void fireAtObject(CEntity& entity, const RecordEntityId& target, std::int32_t sureKill) = 0;
  // Destroys the entity, unless it is the player's aircraft marked indestructible.
  virtual void destroyByScript(CEntity& entity) = 0;
  virtual void postCockpitMessage(const std::string& text) = 0;
  virtual void applyPlayerFailure(std::int32_t code) = 0;
  virtual void killScenario(CEntity& entity) = 0;
  virtual void setIndestructible(CEntity& entity, bool on) = 0;
  virtual void setVisible(CEntity& entity, bool visible) = 0;
  virtual void setEventReporting(CEntity& entity, bool on) = 0;
  virtual void switchToBrainControl(CEntity& entity) = 0;
  virtual void setModeValue(CEntity& entity, std::int32_t value) = 0;
  // The sub-part's three angles in degrees (first, elevation, third); false without one.
  virtual bool turretAngles(CEntity& entity, std::array<float, 3>& out) = 0;
  virtual void setTurretAngles(CEntity& entity, const std::array<float, 3>& angles) = 0;
  // Scenario event announcement (message 31) to every peer.
  virtual void announceScenarioEvent(std::int32_t eventId) = 0;
  virtual bool networkSession() = 0;
  virtual bool sessionHost() = 0;
};

// Advance an entity's motion or trigger script when an entry's delay has passed.
class MotionScriptTimer final : public SimEvent {
 public:
  explicit MotionScriptTimer(CEntity* entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<MotionScriptTimer>(_entity); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\msc.MotionScript", "MotionScriptTimer");
  }

 private:
  CEntity* _entity;
};

class TriggerEventScriptTimer final : public SimEvent {
 public:
  explicit TriggerEventScriptTimer(CEntity* entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<TriggerEventScriptTimer>(_entity); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\msc.TriggerEventScript", "TriggerEventScriptTimer");
  }

 private:
  CEntity* _entity;
};

// Turns a turret 10 degrees a second until it points at its target (within 10.5 degrees,
// either side of north alike) or, without a target, lowers it to -90 degrees.
class SubpartYawToTargetEvent final : public SimEvent {
 public:
  static constexpr float kPointingTolerance = 0.18325957f;

  SubpartYawToTargetEvent(CEntity* entity, CEntity* target, bool useFirstAngle)
      : _entity(entity), _target(target), _useFirstAngle(useFirstAngle) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<SubpartYawToTargetEvent>(_entity, _target, _useFirstAngle);
  }
  std::string describe() const override { return "Subpart yaw to target motion."; }
  bool finished() const { return _finished; }

 private:
  CEntity* _entity;
  CEntity* _target;
  bool _useFirstAngle;
  bool _finished = false;
};

// True when a turret at angleDegrees points at bearingRadians (both on the full circle).
bool turretPointsAt(float angleDegrees, float bearingRadians);

// The entry of a motion step (types 1..16) or trigger step (types 1..28); null for another
// type or a path step whose path is not in paths.
std::unique_ptr<ScriptEntry> createMotionScriptEntry(const ScriptStepInfo& step, const MotionPathTable& paths);
std::unique_ptr<ScriptEntry> createTriggerScriptEntry(const ScriptStepInfo& step);
