// The pilot of an AI aircraft and of the player's autopilot key: one per fixed-wing flight
// model, holding every loop it can fly as a member, so that a command never allocates. A
// command code (AutopilotCommand) stops the running loop, initialises the loop the code
// names and starts it; the codes whose loops are not flown yet, and those without a loop,
// stop the autopilot and clear the stored command. Remote copies of an aircraft in a
// network game follow the authoritative copy's loop messages.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "autopilot/break_turn.h"
#include "autopilot/airfield_loops.h"
#include "autopilot/change_alt.h"
#include "autopilot/control_loop.h"
#include "autopilot/dive_bomb.h"
#include "autopilot/dog_chase.h"
#include "autopilot/fly_to_point.h"
#include "autopilot/formation_keeping.h"
#include "autopilot/loop_conditions.h"
#include "autopilot/loop_messages.h"
#include "autopilot/popup_release.h"
#include "autopilot/run_away.h"
#include "autopilot/simple_commands.h"
#include "autopilot/waypoint_navigation.h"
#include "autopilot/vertical_attacks.h"
#include "flight/aircraft_services.h"

struct AutopilotGains;

// The AI command codes. The parameter of the target-taking commands is the packed identity
// key of the target entity (looked up on every tick, never held as a pointer).
enum AutopilotCommand : std::int32_t {
  APC_NONE = 0,
  APC_CLOSE_FORMATION = 1,
  APC_TACTICAL_FORMATION = 3,
  APC_WAYPOINT_SET = 7,
  APC_GO_HOME = 8,
  APC_TAKE_OFF = 9,
  APC_HOLD_POSITION = 10,
  APC_FLY_STRAIGHT = 11,
  APC_LEVEL_FLIGHT = 12,
  APC_SHANDEL = 13,
  APC_HIMMELMAN = 14,
  APC_SPLIT_S = 15,
  APC_HORIZONTAL = 16,
  APC_DOGCHASE = 17,
  APC_RUN_AWAY = 18,
  APC_BREAK_90_DEGREES = 19,
  APC_TAIL_CLEAR = 20,
  APC_LEVEL_BOMB = 22,
  APC_DIVE_BOMB = 23,
  APC_POPUP_RELEASE = 24,
};

// The stack of sub-loop indices a loop path is sent and replayed with (25 entries).
class IntStack {
 public:
  static constexpr int kCapacity = 25;
  // A push onto a full stack is dropped (paths are at most five deep).
  void push(std::int32_t value);
  // 0 from an empty stack.
  std::int32_t pop();
  void clear() { _count = 0; }
  int count() const { return _count; }
  bool empty() const { return _count == 0; }

 private:
  std::array<std::int32_t, kCapacity> _entries = {};
  int _count = 0;
};

class Autopilot final : public FlightAutopilot {
 public:
  Autopilot();
  ~Autopilot() override;
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  void setOwner(AircraftMotion* owner) { _owner = owner; }
  AircraftMotion* owner() const { return _owner; }

  // What the flight model asks.
  std::int32_t currentCommand() const override { return _command; }
  SimTime commandStartTime() const override { return _commandStart; }
  void stop(const SimTime& t) override;
  int isDogChasing(std::int32_t, std::int32_t) override;
  bool holdsCommand(std::int32_t code, std::int32_t parameter, const float* floats) const override {
    return isSameCommand(code, parameter, floats) != 0;
  }
  void storeCommand(std::int32_t code, std::int32_t parameter, const float* floats) override;
  void startCommand(const SimTime& now, std::int32_t code, std::int32_t parameter, const float* floats) override;
  void startLevelFlight(const SimTime& now) override;
  // The player's fly-home and fly-to-route-point modes; a point past the route's end
  // stops the autopilot.
  void startGoHome(const SimTime& now) override;
  void startFly2WayPt(const SimTime& now, std::int32_t index) override;

  void stop();
  std::int32_t isSameCommand(std::int32_t code, std::int32_t parameter, const float* floats) const;
  void startFlyStraight(SimTime now);
  // A climb or descent to an altitude (m) that ends within 250 m of it.
  void startAltitudeChange(SimTime now, float altitude);

  // The loop a command code starts; null for the codes without a loop here.
  ControlLoop* commandLoop(std::int32_t code);
  // Whether the code's loop is initialised with a pose (else with the parameter).
  static bool commandTakesPose(std::int32_t code);

  std::int32_t groundWatchEnabled() const { return _groundWatch; }
  void setGroundWatch(std::int32_t on) { _groundWatch = on; }
  Fly2TargetXyzSt* fly2TargetLoop() { return &_fly2Target; }
  ControlLoop* current() const { return _current; }
  std::int32_t parameter() const { return _parameter; }
  const float* commandTarget() const { return _commandTarget; }
  const AutopilotGains& gains() const { return *_gains; }
  IntStack& loopPath() { return _loopPath; }

  // Remote copies: the received loop messages.
  void setRemoteLoopValue(std::int32_t value);
  void setRemoteLoopVector(const Vector3& value);
  void applyRemoteLeafUpdate(const EntityVectorMessage& message);
  void applyLoopPath(const LoopPathMessage& message);
  ControlLoop* activeLeaf() const;
  ControlLoop* followLoopPath();

  // The embedded loops.
  ChangeAlt _changeAlt;
  FlyStraightCL _flyStraight;
  LevelFlightCL _levelFlight;
  Fly2TargetXyzSt _fly2Target;
  AltitudeReachedCondition _altitudeReached;
  // Navigation, the simple commands and formation keeping.
  WayPtSet _wayPtSet;
  Fly2WayPt _fly2WayPt;
  GoHomeCL _goHome;
  HoldPositionCL _holdPosition;
  CloseFormationCL _closeFormation;
  TacticalFormationCL _tacticalFormation;
  // The fights and evasions against another aircraft.
  Dogchase _dogchase;
  Himmelman _himmelman;
  VerticalManoeuvreCL _splitS{VerticalManoeuvreCL::kSplitS};
  VerticalManoeuvreCL _shandel{VerticalManoeuvreCL::kShandel};
  VerticalManoeuvreCL _horizontal{VerticalManoeuvreCL::kHorizontal};
  RunAwayCL _runAway;
  Break90DegreesCL _break90;
  TailClearCL _tailClear;
  // The attacks on ground targets.
  LevelBombCL _levelBomb;
  DiveBombCL _diveBomb;
  PopupRelease _popup;
  // The airfield: taxi, take-off and climb-out.
  TakeOffSequenceCL _takeOff;

 private:
  void startRoot(SimTime now, ControlLoop* loop);

  IntStack _loopPath;
  SimTime _commandStart = kTimerNever;
  std::int32_t _groundWatch = 1;
  AircraftMotion* _owner = nullptr;
  ControlLoop* _current = nullptr;
  std::int32_t _command = 0;
  std::int32_t _parameter = 0;
  float _commandTarget[6] = {};
  std::shared_ptr<const AutopilotGains> _gains;
};

// The factory the flight models ask for their autopilot (installed by the world).
class AircraftAutopilots final : public AutopilotFactory {
 public:
  std::unique_ptr<FlightAutopilot> createAutopilot(AircraftMotion& owner) override;
};
