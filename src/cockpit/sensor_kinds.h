// The sensor kinds: the seven radar modes of the player's sensor suite (2 lock, 3
// boresight, 4 air search, 5 track-while-scan, 6 auto-acquire, 7 moving ground targets, 8
// ground map) and the sensor an AI brain carries.
#pragma once

#include <cstdint>

#include "cockpit/sensor_base.h"
#include "kernel/interval_timer.h"

// Target classes of the candidates' ObjectType.
bool isAirClass(std::int32_t objectType);
bool isGroundClass(std::int32_t objectType);
bool isMovingGroundClass(std::int32_t objectType);

// The base of the suite's kinds: a shared 15-record table, range steps, detection range.
class SuiteSensor : public Sensor {
 public:
  static constexpr std::uint32_t kCapacity = 15;
  SuiteSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm, float halfAngleDegrees,
              bool capStartRange = true);
};

class GroundSensor : public SuiteSensor {
 public:
  GroundSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm)
      : SuiteSensor(table, steps, rangeNm, 60.0f) {}
  std::int32_t kind() const override { return 8; }
  bool accept(CEntity& entity) override;
  void scan() override;
  void nextTarget(bool forward) override;
};

class MovingGroundSensor final : public GroundSensor {
 public:
  using GroundSensor::GroundSensor;
  std::int32_t kind() const override { return 7; }
  bool accept(CEntity& entity) override;
};

class LockSensor final : public SuiteSensor {
 public:
  LockSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm)
      : SuiteSensor(table, steps, rangeNm, 60.0f) {}
  std::int32_t kind() const override { return 2; }
  const TrackTableBlock& trackTable() override;
  // The lock follows its one target.
  void scan() override { trackTarget(); }
  void rangeStep(bool up) override { (void)up; }
  void nextTarget(bool forward) override {
    (void)forward;
    releaseDesignation();
  }
  void sweepPosition(float* horizontal, float* bar) override;
  void onStart() override { clearTracks(); }
  // The suite hands over the search mode's current record when it enters the lock.
  virtual void setTrack(ContactRecord* record) { setCurrentTrack(record); }
  void trackTarget();
  // Steps the range so that the target lies between a third and three quarters of it.
  void autoRange(float d);
};

class BoresightSensor final : public SuiteSensor {
 public:
  BoresightSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm)
      : SuiteSensor(table, steps, rangeNm, 12.0f, false) {}
  std::int32_t kind() const override { return 3; }
  bool accept(CEntity& entity) override;
  void scan() override;
  double sweepPeriod() const override { return 1.0; }
};

class AutoAcquireSensor final : public SuiteSensor {
 public:
  AutoAcquireSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm)
      : SuiteSensor(table, steps, rangeNm, 60.0f) {}
  std::int32_t kind() const override { return 6; }
  bool accept(CEntity& entity) override;
  void scan() override;
};

class AirTrackSensor final : public SuiteSensor {
 public:
  AirTrackSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm)
      : SuiteSensor(table, steps, rangeNm, 60.0f) {}
  std::int32_t kind() const override { return 5; }
  bool accept(CEntity& entity) override;
  void scan() override;
  // Track-while-scan: any current track counts, designated or not.
  bool hasTrack() const override { return currentTrack() != nullptr; }
};

class AirSearchSensor final : public SuiteSensor {
 public:
  AirSearchSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm)
      : SuiteSensor(table, steps, rangeNm, 60.0f) {}
  std::int32_t kind() const override { return 4; }
  bool accept(CEntity& entity) override;
  void scan() override;
  void nextTarget(bool forward) override;
};

// The sensor of an AI brain or of a defended site: centred on its owner, all round, sees
// only enemies in the open, and its detection range follows the owner's type code.
class BrainSensor final : public Sensor {
 public:
  static constexpr float kRescanInterval = 5.0f;

  BrainSensor(ContactQueue* table, std::int32_t rangeIndex, std::uint32_t capacity);
  // The range index and table capacity a brain gives the sensor of an owner of this
  // ObjectType; false when owners of that type carry none.
  static bool sizeForOwner(std::int32_t objectType, std::int32_t* rangeIndex, std::uint32_t* capacity);

  std::int32_t detectionRangeNm() const override { return rangeByType(); }
  std::int32_t rangeByType() const;
  std::int32_t kind() const override;
  bool accept(CEntity& entity) override;
  void notifyLocked(CEntity* entity) override;
  void notifyUnlocked(CEntity* entity) override;
  bool inCoverage(const ContactRecord& record, float* azimuth, float* elevation) override;

  CEntity* acquireAirTarget() { return acquire(1); }
  CEntity* acquireGroundTarget() { return acquire(0); }
  // Locks the leader's assigned target in place of the command target.
  CEntity* takeLeaderTarget(CEntity* commandTarget, CEntity* assignedTarget);

 private:
  CEntity* acquire(std::int32_t air);

  IntervalTimer _rescan{kRescanInterval};
};
