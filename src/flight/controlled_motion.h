// The player flight model of motion type 16, which the controlled aircraft is given when a
// mission loads it: the helicopter-like model of type 17 with a speed plan straight from
// the pitch step, rudder-pedal yaw, and terrain following in low fast flight.
#pragma once

#include "flight/player_flight_motion.h"

class MessageStream;

struct ControlledMotionState : PlayerFlightState {
  ControlledMotionState() : PlayerFlightState(0.02f, 0.00418f, 17.5f, 1.5f) {}

  float _accelGain = 35.955f;
  float _decelGain = 35.955f;
  float _terrainOffset = 0.0f;
  float _maxTerrainClimb = 16.5f;
  float _maxTerrainDescent = -5.0f;
  float _terrainRate = 0.0f;
  float _terrainTime = 0.0f;
  std::int32_t _terrainFollow = 0;
};

void writeControlledMotionState(MessageStream& out, const ControlledMotionState& s);
bool readControlledMotionState(MessageStream& in, ControlledMotionState& s);

class ControlledMotion final : public PlayerFlightMotion {
 public:
  ControlledMotion(int entityKind, MMotion* owner);

  void stopModelMotion(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  void handleMotionInput(const MotionInput* input) override;

  void setFlightLimits();
  void swapStates() override { _records.swap(); }
  void applyStickSteps(const SimTime& t, int pitchStep, int rollStep) override;
  void internalSetCollective(const SimTime& t, float collective) override;
  void endFlight(const SimTime& t) override;
  void checkMotionMode(const SimTime& t) override;
  void followTerrain(const SimTime& t);
  void speedPlanForStep(const SimTime& t, int p, int r);
  void yawRight(const SimTime& t) { yaw(t, 1); }
  void yawLeft(const SimTime& t) { yaw(t, -1); }
  void stopYaw(const SimTime& t);

  const ControlledMotionState& readRecord() const override { return _records.read(); }
  ControlledMotionState& writeRecord() override { return _records.write(); }

 protected:
  float heightAt(const PlayerFlightState& s, const SimTime& t) const override;
  float climbRateAt(const PlayerFlightState& s, const SimTime& t) const override;
  float pitchAccelerationScale() const override { return _records.read()._decelGain; }

 private:
  void yaw(const SimTime& t, int direction);

  StateRecords<ControlledMotionState> _records;
};
