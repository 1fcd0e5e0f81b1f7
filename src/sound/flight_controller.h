// The flight controller's radio voice: every 12 s it calls the aircraft around the player
// (bearing, range, heading, hostile or not) and it reports the kills, crashes, waypoints,
// landings, take-offs and ejections of the player's side. Entities are held by their
// packed keys and found again through RadioWorld whenever the controller speaks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/interval_timer.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class RadioWorld;
struct RadioEntity;

// Words of the controller's calls, shared with the towers.
namespace radiowords {
// Whole nautical miles of 1,854 m for a call: -1 below 1 or above 35; above 10 rounded
// down to a multiple of 5.
int rangeWord(float metres);
// Whole tens of degrees, 0 spoken as 360.
int roundToTens(float degrees);
// The bearing (degrees) of point from position, clockwise from north (+y).
float bearingTo(const Vector3& position, const Vector3& point);
// The call sign of the entity's flight ("Alpha" without one).
std::string callsignOf(const RadioEntity* entity);
}  // namespace radiowords

class FlightController {
 public:
  static constexpr int kContacts = 24;
  static constexpr float kSearchRadius = 55620.0f;

  FlightController();
  ~FlightController();
  FlightController(const FlightController&) = delete;
  FlightController& operator=(const FlightController&) = delete;

  // Schedules the contact search every 12 s (plus the session's players in a network
  // game); nothing in a free-for-all game.
  void start();
  void stop();
  void onTimer();

  void sayShotReport(std::uint32_t victimKey, std::uint32_t killerKey);
  void sayCrashed(std::uint32_t key);
  void sayPassWaypoint(std::uint32_t key, int waypoint);
  void sayLanded(std::uint32_t key);
  void sayAirborne(std::uint32_t key);
  void sayEjected(std::uint32_t key);
  // The chat's words for a target: false when the entity is unknown or has no motion.
  bool describeTarget(std::uint32_t key, std::string& word, int& miles, int& bearing);

  static std::string roleWord(const RadioEntity& entity);
  static std::string aircraftTypeWord(const RadioEntity& entity);
  static std::string groundTargetWord(const RadioEntity& entity);

  std::uint32_t timerId() const { return _timerId; }
  int ticks() const { return _ticks; }
  int reports() const { return _reports; }
  int waypointCalls() const { return _waypointCalls; }
  int lastWaypointCalled() const { return _lastWaypoint; }

 private:
  struct Contact {
    std::uint32_t key = 0;
    float range = 0.0f;
    Vector3 offset;
    std::int32_t countdown = 0;
    std::int32_t seen = 0;
    std::string name;
  };

  void updateContact(int kind, std::uint32_t key, const std::string& name, float bearing, float range, float heading,
                     const Vector3& offset);
  bool isDue(Contact& contact, const Vector3& offset);
  void dropUnseen();
  void sayControllerCall(int kind, bool longForm, int bearing, int miles, int heading);
  void sayEvent(std::uint32_t key, const char* templateKey, const char* word2, std::string* lastRole);
  bool say(const char* templateKey, const std::string& arg1, const std::string& arg2, int stringCount);

  std::array<Contact, kContacts> _contacts{};
  SimTime _tickTime = 0.0;
  std::uint32_t _timerId = 0;
  bool _regionReady = false;
  Vector3 _regionCentre;
  int _skipCount = 0;
  bool _mapShown = false;
  IntervalTimer _shotInterval{3.0f};
  std::string _lastFirst, _lastSecond, _lastThird, _lastTemplate;
  std::string _lastLandedRole, _lastAirborneRole;
  int _multiTargetCount = 1;
  int _ticks = 0;
  int _reports = 0;
  int _waypointCalls = 0;
  int _lastWaypoint = -1;
};

class FlightControllerTimer final : public SimEvent {
 public:
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerTimer>(*this); }
  std::string describe() const override { return describeEventClass("scl.FlightController", "FlightControllerTimer"); }
};

// The report of a destruction by a killer; it holds keys and ends when the victim has gone.
class FlightControllerReport final : public SimEvent {
 public:
  FlightControllerReport(std::uint32_t killerKey, std::uint32_t victimKey) : _killer(killerKey), _victim(victimKey) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerReport>(*this); }
  std::string describe() const override { return describeEventClass("scl.FlightController", "FlightControllerReport"); }

 private:
  std::uint32_t _killer;
  std::uint32_t _victim;
};

// The report of a crash without a killer.
class FlightControllerCrashedReport final : public SimEvent {
 public:
  explicit FlightControllerCrashedReport(std::uint32_t key) : _key(key) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerCrashedReport>(*this); }
  std::string describe() const override {
    return describeEventClass("scl.FlightController", "FlightControllerCrashedReport");
  }

 private:
  std::uint32_t _key;
};

extern FlightController* flightControllerPtr;
