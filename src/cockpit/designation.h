// Target designation, the HUD modes 1, 2 and 8: which target the selected weapon is aimed
// at, where the designation cursor and the designated point stand on the screen, how large
// the designation circle is and whether the weapon may be released now. Mode 1 is the
// missile seeker with its search and lock tones, mode 2 the lead point on the sensors' air
// target, mode 8 the radar's ground target.
#pragma once

#include <array>
#include <cstdint>

#include "cockpit/hud_modes.h"

class CEntity;

// An engagement envelope: maximum range, a middle value, minimum range (m).
using WeaponEnvelope = std::array<float, 3>;

class DesignationHandler : public CockpitModeHandler {
 public:
  static constexpr float kCircleScale = 5.0f;
  static constexpr float kInnerRadius2 = 3600.0f;
  static constexpr float kOuterRadius2 = 57600.0f;

  void start() override;
  void restart() override;

  // The target the handler aims at; null for none.
  virtual CEntity* target();
  virtual bool hasSensorTarget();
  virtual float innerRadius2() { return kInnerRadius2; }
  virtual float outerRadius2() { return kOuterRadius2; }

  // The cursor within the inner (or, while the sensors hold a target, the outer) radius of
  // the target's screen point.
  bool cursorNearTarget(CEntity** outTarget);
  // The cursor within 12 x size pixels of the point (sqrt 2 farther in view mode 5);
  // factor: 1 on success, else how far short the cursor falls.
  bool cursorOnTarget(const ScreenPoint& point, float size, float* factor);
  // The circle's size and, through the arguments, the envelope and the range to the
  // target. ready is false when the envelope is no usable range band.
  float designationSize(WeaponEnvelope* envelope, float* range, bool* usable);
  // The size of the circle for a target at range in an envelope (the fallback C/3 outside
  // it and for an envelope that is no band); usable false for that last case.
  static float sizeFor(const WeaponEnvelope& envelope, float range, float circleScale, bool* usable);
  // Where the target will be when a round reaches it, on the screen; the cursor without.
  ScreenPoint leadPoint();
  // The smoothed cursor: 30 percent of the way to the point each 0.01 s.
  ScreenPoint smoothCursor(const ScreenPoint& point);
  virtual bool ready(float* factor);
  // The target a missile launched now flies at: the handler's target while the cursor
  // holds it, with the solution's quality (the ready factor less a fifth); null for none.
  CEntity* launchSolution(float* quality);

  float size() const { return _size; }
  // The cursor the flight window keeps for the cockpit renderer.
  ScreenPoint cursor();

 protected:
  CEntity* _candidate = nullptr;
  float _size = kCircleScale;
  static std::array<float, 2> _smoothed;
  static IntervalTimer _smoothTimer;
};

// Mode 1: the missile seeker.
class SeekerHandler final : public DesignationHandler {
 public:
  static constexpr double kTickInterval = 0.05;
  static constexpr int kGlideSteps = 20;

  std::int32_t sensorMode() const override { return 1; }
  std::int32_t update() override;
  void start() override { setState(kStarted); }
  void restart() override;
  void stop() override;
  ~SeekerHandler() override;

  CEntity* target() override;
  // Ready while the seeker holds its lock (factor 1), else not (factor 0.1).
  bool ready(float* factor) override;
  float innerRadius2() override { return 6000.0f; }
  float outerRadius2() override;

  // Range and cone of a seeker class 1..4; other classes change nothing.
  static void applySeekerClass(int seekerClass);
  static float seekerRange() { return _range; }
  static float coneCosine() { return _cone; }
  static bool locked() { return _lock; }
  bool seesTarget(CEntity* e);
  bool candidateTest(CEntity* e);
  const ScreenPoint& cursorPoint() const { return _cursor; }
  int glideToward() const { return _glideToward; }

 private:
  void toneStep(bool lock);
  void stopTones();

  ScreenPoint _cursor;
  ScreenPoint _lastTargetScreen;
  IntervalTimer _searchTimer{0.5f};
  IntervalTimer _tickTimer{static_cast<float>(kTickInterval)};
  std::uint32_t _searchTone = 0;
  std::uint32_t _lockTone = 0;
  std::array<float, 2> _glide{1.0f, 1.0f};
  std::array<float, 2> _glideBack{1.0f, 1.0f};
  int _glideToward = kGlideSteps;
  int _glideBackSteps = kGlideSteps;
  WeaponEnvelope _envelope{};
  float _rangeToTarget = 0.0f;

  static float _range;
  static float _cone;
  static bool _lock;
};

// Mode 2: the lead point on the sensors' air target.
class LeadPointHandler final : public DesignationHandler {
 public:
  std::int32_t sensorMode() const override { return 2; }
  std::int32_t update() override;
  CEntity* target() override;

 private:
  WeaponEnvelope _envelope{};
  float _rangeToTarget = 0.0f;
};

// Mode 8: the radar's ground target.
class GroundTargetHandler final : public DesignationHandler {
 public:
  std::int32_t sensorMode() const override { return 8; }
  std::int32_t update() override;
  CEntity* target() override;
  bool hasSensorTarget() override;
};
