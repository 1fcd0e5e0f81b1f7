// RadarSubsystem: the cockpit's ground-emitter sensor. It finds radar SAM sites, IR SAM
// sites, gun dishes and ground radars within 20 nautical miles and 15 degrees of the nose,
// and publishes them for the display page of the anti-radiation weapons. The cockpit
// switches it on and off with that page; all its commands are ignored while it is off.
#pragma once

#include <cstdint>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_subsystem.h"
#include "cockpit/sensor_base.h"

// The records of a track table as the display record takes them; the count of entries
// filled (at most 15).
int trackSources(const TrackTableBlock& block, TrackSource* out, int max);

class RadarSubsystem final : public Sensor, public CockpitSubsystem {
 public:
  static constexpr std::int32_t kRangeSteps = 3;
  static constexpr std::int32_t kRangeNm = 20;
  static constexpr float kHalfAngleDegrees = 15.0f;

  RadarSubsystem();
  // The cockpit owns the subsystem part, its entity carries the sensor.
  void bind(MCockpit* cockpit);

  std::int32_t kind() const override { return 8; }
  bool hasTrack() const override { return !_off && currentTrack() != nullptr; }
  void rangeStep(bool up) override;
  void nextTarget(bool forward) override;
  bool accept(CEntity& entity) override;
  void scanNow();

  void start() override;
  void stop() override;
  void selectType() override;
  void reset() override { setState(kReset); }
  std::int32_t update() override;

  void switchOn();
  void switchOff();
  bool isOff() const { return _off != 0; }
  CEntity* target() const { return _off ? nullptr : currentEntity(); }
  const ContactRecord* targetRecord() const { return _off ? nullptr : currentTrack(); }
  void selectKey(std::uint32_t key);
  float sectorWidth() const;

 private:
  void publish(bool hasTrack, std::int32_t hidden);

  std::int32_t _off = 1;
  bool _rememberedAngles = false;
  float _yaw = 0.0f;
  float _pitch = 0.0f;
};
