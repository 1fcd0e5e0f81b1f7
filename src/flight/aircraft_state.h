// The whole dynamic state of a fixed-wing aircraft as kinematic channels. Each aircraft
// keeps two of these: the read side that queries use and the write side that inputs and
// updates change; a commit copies one over the other, so the record is a plain value.
// Angles in radians, positions in metres, z up.
#pragma once

#include <cstdint>

#include "flight/kinematic_channels.h"
#include "kernel/math_types.h"

class MotionRegime;

struct AircraftState {
  std::int32_t _controlOwner = 2;     // 1 when driven by network state
  MotionRegime* _regime = nullptr;    // the strategy answering queries; owned by the flight model
  Vector3 _lateralAxis;               // unit left-wing axis in world axes
  Orientation _orientation;
  AcceleratedValue _posX{-1.5e7f, 1.5e7f};
  AcceleratedValue _posY{-1.5e7f, 1.5e7f};
  AcceleratedValue _posZ{-1500.0f, 30000.0f};
  TurnProfile _rollProfile;
  TurnProfile _yawProfile;
  RampValue _pitchRamp{-kPiF / 2.0f, kPiF / 2.0f};
  RampValue _rollRamp{-1.0f, 1.0f};
  double _spinStart = -1.0;
  RampValue _turnHeading{-1.0f, 1.0f};
  Vector3 _turnCentre;
  float _turnRadius = 0.0f;
  float _turnSpeed = 0.0f;
  RampValue _tornadoVx;
  RampValue _tornadoVy;
  float _shakeRoll = 0.0f;
  float _shakePitch = 0.0f;
  RampValue _engineRpm;
  std::int32_t _engineOn = 0;
  float _thrust = 0.0f;
  float _mass = 0.0f;
  float _drag = 0.0f;
  RampValue _liftForce;
  RampValue _liftForceAoa;
  HoldingTurnProfile _alphaProfile;
  HoldingTurnProfile _betaProfile;
  std::int32_t _onGround = 1;
  RampValue _betaRamp;
  std::int32_t _surfaceType = 0;
  std::int32_t _chuteState = 0;
  float _stickPitch = 0.0f;
  float _stickRoll = 0.0f;
  float _throttle = 0.0f;
  float _pedals = 0.0f;
  float _pitchDemand = 0.0f;
  float _rollDemand = 0.0f;
  float _rudderDemand = 0.0f;
  float _aeroValue18 = 0.0f;  // envelope excess of the last aerodynamic evaluation
  double _stallShakeStart = -1.0;
  RampValue _flaps{0.0f, 0.29275f};
  RampValue _gear{0.0f, 1.569f};
  RampValue _speedBrake{0.0f, 0.855f};
  RampValue _hook{0.0f, 0.7855f};
  RampValue _rudder{-0.3926f, 0.3926f};
  RampValue _leftStabilator{-0.5236f, 0.5236f};
  RampValue _rightStabilator{-0.5236f, 0.5236f};
  RampValue _leftAileron{-0.7855f, 0.7855f};
  RampValue _rightAileron{-0.7855f, 0.7855f};
  std::int32_t _rotating = 0;
  float _storesWeight = 0.0f;
  float _storesDragRight = 0.0f;
  float _storesDragLeft = 0.0f;
  RampValue _fuel;
  HoldingTurnProfile _remoteRoll;
  AcceleratedValue _remotePosX{-1.5e7f, 1.5e7f};
  AcceleratedValue _remotePosY{-1.5e7f, 1.5e7f};
  AcceleratedValue _remotePosZ{-1500.0f, 30000.0f};
  HoldingTurnProfile _remotePitch;
  HoldingTurnProfile _remoteYaw;
  std::int32_t _hasRemoteAttitude = 0;
  // The received samples, oldest first; the newest is at kRemoteHistory.
  static constexpr int kRemoteHistory = 6;
  double _remoteTimes[kRemoteHistory + 1] = {};
  Vector3 _remotePositions[kRemoteHistory + 1];
  float _remoteLastYaw = 0.0f;
};
