// SensorSuite: the player's radar as the pilot works it. Modes in two bands: air band 2
// lock, 3 boresight, 4 search, 5 track-while-scan, 6 auto-acquire; ground band 7 moving
// ground targets, 8 ground map; 0 off and 1 standby. It owns one sensor for each mode the
// cockpit type has, all sharing one track table, forwards the pilot's commands to the
// current mode's sensor, moves to the lock when a target is designated and back when it is
// lost, and publishes the radar picture into the cockpit display record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "cockpit/cockpit_subsystem.h"
#include "cockpit/sensor_base.h"
#include "kernel/math_types.h"

class LockSensor;

class SensorSuite final : public CockpitSubsystem {
 public:
  static constexpr std::int32_t kModes = 9;
  static constexpr std::uint32_t kTableSize = 15;
  static constexpr std::int32_t kGroundMapMode = 8;

  // The range steps (0: no sensor) and the detection range (nm) of a mode of a cockpit type.
  struct ModeEntry {
    std::int32_t steps;
    std::int32_t rangeNm;
  };
  static ModeEntry modeEntry(std::int32_t cockpitType, std::int32_t mode);

  SensorSuite();
  ~SensorSuite() override;

  // Builds the sensors of the owning cockpit's type (type 1 without a cockpit).
  void selectType() override { createSensors(); }
  void createSensors();
  void reset() override;
  void start() override;
  void stop() override;
  std::int32_t update() override;

  void nextMode();
  void prevMode();
  Sensor* setMode(std::int32_t mode);
  void toggleBand();
  void standby();
  void switchOn();
  void switchOff();
  void rangeStep(bool up);
  void nextTarget(bool forward);
  void auxCommand();
  void scanNow();
  bool lockByKey(std::uint32_t key);
  bool selectByKey(std::uint32_t key);
  void releaseLock();
  void designatePoint(std::int32_t x, std::int32_t y);
  void togglePointFlag();
  void enterBoresight();
  void leaveBoresight();
  void autoModeSwitch();

  bool hasTarget() const;
  CEntity* currentTarget() const;
  ContactRecord* currentRecord() const;

  std::int32_t mode() const { return _mode; }
  std::int32_t airMode() const { return _airMode; }
  std::int32_t groundMode() const { return _groundMode; }
  bool inAirBand() const { return _airBand != 0; }
  bool isOff() const { return _off != 0; }
  bool isCold() const { return _cold != 0; }
  bool boresightActive() const { return _boresight != 0; }
  bool pointDesignated() const { return _pointDesignated != 0; }
  std::int32_t pointFlag() const { return _pointFlag; }
  const Vector3& designatedPoint() const { return _designatedPoint; }
  bool hasMode(std::int32_t mode) const { return sensorOf(mode) != nullptr; }
  // The sensor of a mode 2..8, null where the cockpit type has none.
  Sensor* sensorOf(std::int32_t mode) const;
  Sensor* currentSensor() const { return sensorOf(_mode); }
  ContactQueue& trackTable() { return _table; }

 private:
  // Starts a cold suite (or one coming out of standby), else scans now.
  void wake(bool wasStandby);
  // The semi-active missiles in flight lose their guidance when the radar changes.
  void refreshStores();
  void publish(Sensor& sensor, std::int32_t kind, bool withPoint, float sectorWidth);
  void publishMapMode(std::int32_t kind);

  std::array<std::unique_ptr<Sensor>, 7> _sensors;
  std::int32_t _mode = 0;
  std::int32_t _airMode = 0;
  std::int32_t _groundMode = 0;
  std::int32_t _previousMode = 0;
  std::int32_t _airBand = 1;
  std::int32_t _cold = 1;
  std::int32_t _off = 0;
  std::int32_t _pointFlag = 0;
  std::int32_t _pointDesignated = 0;
  std::int32_t _boresight = 0;
  Vector3 _designatedPoint;
  ContactQueue _table{kTableSize};
  bool _rememberedYaw = false;
  float _yaw = 0.0f;
};
