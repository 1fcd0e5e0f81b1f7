/*
 * Drives the towers and the flight controller from timers and counts the reports they receive.
 * Each start() schedules an event whose execute() calls tick() on its owner, and the owner's
 * destructor cancels that event. The report events find the controller through flightControllerPtr
 * at execution time, so one that fires after the controller has gone does nothing.
 */
#include "sound/radio.h"

#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"

TowersManager* towersManagerPtr = nullptr;
FlightController* flightControllerPtr = nullptr;

namespace {

template <typename Target>
class RadioTimerEvent final : public SimEvent {
 public:
  RadioTimerEvent(Target* target, const char* name) : _target(target), _name(name) {}
  void execute() override { _target->tick(); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<RadioTimerEvent>(*this); }
  std::string describe() const override { return describeEventClass("scl.Radio", _name); }

 private:
  // Not owned, and shared by each clone, so the target must cancel its event before it dies.
  Target* _target;
  const char* _name;
};

int friendlyWarnings = 0;

}  // namespace

TowersManager::TowersManager() = default;

TowersManager::~TowersManager() {
  cancelSimEvent(_timerId);
  // The test keeps a dying instance from clearing a pointer that already names another one.
  if (towersManagerPtr == this) towersManagerPtr = nullptr;
}

void TowersManager::start() {
  cancelSimEvent(_timerId);
  _timerId = scheduleSimEvent(std::make_unique<RadioTimerEvent<TowersManager>>(this, "TowersTimer"), 0.0, 1.0);
}

void TowersManager::handlePlayerCall() { ++_playerCalls; }

FlightController::FlightController() = default;

FlightController::~FlightController() {
  cancelSimEvent(_timerId);
  if (flightControllerPtr == this) flightControllerPtr = nullptr;
}

void FlightController::start() {
  cancelSimEvent(_timerId);
  // Tested after the cancel, so a restart in a free-for-all game also ends the earlier timer.
  if (isFreeForAllGame()) return;
  _timerId =
      scheduleSimEvent(std::make_unique<RadioTimerEvent<FlightController>>(this, "FlightControllerTimer"), 0.0, 12.0);
}

void FlightController::report(int, CEntity*, CEntity*) { ++_reports; }

void FlightController::sayPassWaypoint(CEntity*, int index) {
  ++_waypointCalls;
  _lastWaypoint = index;
}

void FlightControllerReport::execute() {
  if (flightControllerPtr) flightControllerPtr->report(_flag, _killer, _victim);
}

void FlightControllerCrashedReport::execute() {
  if (flightControllerPtr) flightControllerPtr->report(0, nullptr, _victim);
}

void FriendlyTargetWarning::check(CEntity* player, CEntity* damaged) {
  if (player && damaged) ++friendlyWarnings;
}

int FriendlyTargetWarning::warnings() { return friendlyWarnings; }
