// The control towers of the ten airbases: their runways, taxiways and parking spots from
// the airbase sections of KOV.ibx, served to the flight model and the autopilot, and the
// towers' radio talk with the player around a base (greeting, taxi, line-up, take-off,
// landing, go-around, gear warning, parking). Also the friendly-fire warning voice.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/interval_timer.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class RadioWorld;

// A point of a taxiway or a parking spot: x, y (metres) and the heading (radians).
struct AirbasePoint {
  float x = 0.0f;
  float y = 0.0f;
  float heading = 0.0f;
};

class AirbaseTower {
 public:
  static constexpr int kMaxPoints = 10;

  // The index of the parking spot nearest in x-y and closer than 1,000 m; -1 for none.
  int findNearestPoint(float x, float y, float z) const;
  // The first free parking spot; -1 when all are taken or there is none.
  int findFreeSlot() const;
  void occupySlot(int index);
  void releaseSlot(int index);
  void releaseAll() { _occupied.fill(0); }

  Vector3 position;
  Vector3 lineup;
  Vector3 cube;
  std::array<AirbasePoint, kMaxPoints> taxiTo{};
  std::array<AirbasePoint, kMaxPoints> taxiFrom{};
  std::array<AirbasePoint, kMaxPoints> parking{};
  std::array<AirbasePoint, kMaxPoints> toParkingTurn{};
  std::array<AirbasePoint, kMaxPoints> fromParkingTurn{};
  std::string name = "Tower";
  std::string greeting;
  int wind = 0;
  int runwayHeading = 0;  // whole degrees
  float towerHeight = 0.0f;
  int taxiToCount = 0;
  int taxiFromCount = 0;
  int parkingCount = 0;

 private:
  std::array<std::int32_t, kMaxPoints> _occupied{};
};

// A row of equal spheres along a runway's axis.
struct RunwaySpheres {
  std::vector<Vector3> centres;
  float radius = 0.0f;
  bool contains(const Vector3& point) const;
};

class TowersManager {
 public:
  static constexpr int kTowers = 10;
  static constexpr int kNoMessage = 11;
  // The airbase sections, in the towers' order.
  static const char* const kAirbaseNames[kTowers];

  TowersManager();
  ~TowersManager();
  TowersManager(const TowersManager&) = delete;
  TowersManager& operator=(const TowersManager&) = delete;

  void start();
  void stop();
  // Wind in knots for every tower: 0, 10, 15 or 20; any other value picks one at random.
  void setWind(int knots);
  void handlePlayerCall();
  void update();
  bool getNearestAirbase(Vector3& lineup, int& runwayHeading) const;
  const AirbaseTower* getNearestTower(float x, float y, float z) const;
  // Reads the tower's section of KOV.ibx.
  static void setUpTower(AirbaseTower& tower, const char* airbaseName);

  AirbaseTower& tower(int index) { return _towers[static_cast<std::size_t>(index)]; }
  // Puts other tower records in place (a test's airfields) and rebuilds their regions.
  void replaceTowers(const std::array<AirbaseTower, kTowers>& towers);
  int currentTower() const { return _current; }
  int state() const { return _state; }
  int messageState() const { return _messageState; }
  bool runwayClear() const { return _runwayClear != 0; }
  float timerPeriod() const { return _period; }
  std::uint32_t timerId() const { return _timerId; }
  int ticks() const { return _ticks; }
  int playerCalls() const { return _playerCalls; }
  // The template keys said since the start, in order (the last 64).
  const std::vector<std::string>& saidKeys() const { return _saidKeys; }

  // Says the tower message of code; true when something was said or played.
  bool sayTowerMessage(int towerIndex, int code);

 private:
  void buildRegions();
  void scheduleTimer(float period);
  bool aligned(int towerIndex, float yaw) const;
  bool collectRunway(int towerIndex, const RunwaySpheres& spheres);
  bool checkApproachCorridor(int towerIndex);
  bool checkTowerZone(int towerIndex);
  void onGroundRules(RadioWorld& world);
  void approachRules(RadioWorld& world);
  void sayAndNote(int code);
  void speak(const char* key, const std::string* args, int stringCount, const int* ints, int intCount, bool post);

  std::array<AirbaseTower, kTowers> _towers{};
  int _current = -1;
  std::array<RunwaySpheres, kTowers> _corridors{};
  std::array<RunwaySpheres, kTowers> _zones{};
  int _state = 0;
  std::uint32_t _timerId = 0;
  float _period = 0.0f;
  int _runwayClear = 1;
  int _messageState = kNoMessage;
  SimTime _staticTime = 0.0;
  int _ticks = 0;
  int _playerCalls = 0;
  std::vector<std::string> _saidKeys;
};

class TowersManagerTimer final : public SimEvent {
 public:
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<TowersManagerTimer>(*this); }
  std::string describe() const override { return describeEventClass("scl.TowersManager", "TowersManagerTimer"); }
};

// The warning voice when the player's weapons hurt a friend, at most once in 10 s.
class FriendlyTargetWarning {
 public:
  static void check(std::uint32_t shooterKey, std::uint32_t targetKey);
  static int warnings();
  static void reset();
};

extern TowersManager* towersManagerPtr;
