// The player flight model of motion type 17: stick steps and a collective lever steer a
// helicopter-like aircraft that can hover and tells by itself whether it flies, has
// landed, has crashed or has gone into the water.
#pragma once

#include "flight/player_flight_motion.h"

class MessageStream;

struct RealFlightMotionState : PlayerFlightState {
  RealFlightMotionState() : PlayerFlightState(0.01f, 0.00214f, 1.0f, kNever) {}

  float _collectiveSetting = 70.0f;
  float _limit1000 = 1000.0f;
  float _gravity = 9.806f;
  float _maxAccel = 19.612f;
};

void writeRealFlightMotionState(MessageStream& out, const RealFlightMotionState& s);
// A record built from the defaults and the stream; false for a record cut short or with
// a value out of range.
bool readRealFlightMotionState(MessageStream& in, RealFlightMotionState& s);

class RealFlightMotion final : public PlayerFlightMotion {
 public:
  RealFlightMotion(int entityKind, MMotion* owner);

  void stopModelMotion(const SimTime& t) override;
  int inMotion(const SimTime& t) override;

  void setFlightLimits();
  void swapStates() override { _records.swap(); }
  void applyStickSteps(const SimTime& t, int pitchStep, int rollStep) override;
  void internalSetCollective(const SimTime& t, float collective) override;
  void endFlight(const SimTime& t) override;
  void checkMotionMode(const SimTime& t) override;
  void toggleLandingTest(int) { _landingTestMode = 1 - _landingTestMode; }
  void setLandingTest(int, int mode) { _landingTestMode = mode; }

  float pitchAngleForStep(int p) const;
  float targetSpeedFor(float x, float height, int r) const;
  float accelerationFor(const SimTime& t, float x);

  const RealFlightMotionState& readRecord() const override { return _records.read(); }
  RealFlightMotionState& writeRecord() override { return _records.write(); }

 protected:
  float pitchAccelerationScale() const override { return _records.read()._maxAccel; }

 private:
  // Steps 9.1 to 9.6 of a stick change: speed plan, turn radius and path.
  void planSpeedAndPath(const SimTime& t, float g, float b, int p, int r);

  StateRecords<RealFlightMotionState> _records;
};
