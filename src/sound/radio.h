// The airbase towers, the controller's radio voice and the friendly-fire warning.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/sim_event.h"

class CEntity;

class TowersManager {
 public:
  TowersManager();
  ~TowersManager();
  TowersManager(const TowersManager&) = delete;
  TowersManager& operator=(const TowersManager&) = delete;

  // Schedules the towers' timer with a period of 1.0 s (SIM_START).
  void start();
  // Answers the player's call to the tower (game event 107).
  void handlePlayerCall();

  std::uint32_t timerId() const { return _timerId; }
  int ticks() const { return _ticks; }
  int playerCalls() const { return _playerCalls; }
  void tick() { ++_ticks; }

 private:
  std::uint32_t _timerId = 0;
  int _ticks = 0;
  int _playerCalls = 0;
};

class FlightController {
 public:
  FlightController();
  ~FlightController();
  FlightController(const FlightController&) = delete;
  FlightController& operator=(const FlightController&) = delete;

  // Schedules the controller's timer every 12 s (nothing in a free-for-all game).
  void start();
  std::uint32_t timerId() const { return _timerId; }
  int ticks() const { return _ticks; }
  void tick() { ++_ticks; }
  void report(int flag, CEntity* killerLauncher, CEntity* victim);
  int reports() const { return _reports; }
  // The passed-waypoint call for an aircraft; recorded until the controller speaks.
  void sayPassWaypoint(CEntity* aircraft, int index);
  int waypointCalls() const { return _waypointCalls; }
  int lastWaypointCalled() const { return _lastWaypoint; }

 private:
  std::uint32_t _timerId = 0;
  int _ticks = 0;
  int _reports = 0;
  int _waypointCalls = 0;
  int _lastWaypoint = -1;
};

// The controller's report of a destruction, scheduled 5.0 s after it.
class FlightControllerReport final : public SimEvent {
 public:
  FlightControllerReport(int flag, CEntity* killerLauncher, CEntity* victim)
      : _flag(flag), _killer(killerLauncher), _victim(victim) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerReport>(*this); }
  std::string describe() const override { return describeEventClass("scl.FlightController", "FlightControllerReport"); }

 private:
  int _flag;
  CEntity* _killer;
  CEntity* _victim;
};

// The controller's report of a crash, scheduled 2.5 s after it.
class FlightControllerCrashedReport final : public SimEvent {
 public:
  explicit FlightControllerCrashedReport(CEntity* victim) : _victim(victim) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerCrashedReport>(*this); }
  std::string describe() const override {
    return describeEventClass("scl.FlightController", "FlightControllerCrashedReport");
  }

 private:
  CEntity* _victim;
};

// A rate-limited warning voice when the player hurts a friendly entity.
class FriendlyTargetWarning {
 public:
  static void check(CEntity* player, CEntity* damaged);
  static int warnings();
};

extern TowersManager* towersManagerPtr;
extern FlightController* flightControllerPtr;
