// The force-feedback effects on the player's stick that the simulation starts and stops
// (hits, stall buffet, leaving the runway, guns, releases, landing, injury, afterburner,
// crash, spin). The input manager of the shell answers through UpLink<ForceFeedback>;
// while nothing is installed nothing plays.
#pragma once

enum class ForceFeedbackEffect {
  kAttack,
  kAttackWeak,
  kStallShake,
  kGEffect,
  kOutRunway,
  kVulcan,
  kDefa,
  kBomb,
  kLand,
  kInjured,
  kMissile,
  kEvl,
  kEil,
  kBurner,
  kCrash,
  kSpin,
};
inline constexpr int kForceFeedbackEffectCount = 16;

class ForceFeedback {
 public:
  virtual ~ForceFeedback() = default;
  // One play of the effect (the effects that run until stopped keep running).
  virtual void startForceEffect(ForceFeedbackEffect effect) = 0;
  // False when a stop failed on the device.
  virtual bool stopForceEffect(ForceFeedbackEffect effect) = 0;
  virtual void createAllForceEffects() = 0;
  virtual void stopAllForceEffects() = 0;
};
