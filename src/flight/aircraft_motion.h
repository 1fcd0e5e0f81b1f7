// The player and AI flight models: the fixed-wing model (motion type 30) and the factory
// of every flight model (the simpler player models are in real_flight_motion.h and
// controlled_motion.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "flight/aircraft_parameters.h"
#include "flight/aircraft_services.h"
#include "flight/aircraft_state.h"
#include "flight/motion_regime.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"

// The fixed-wing flight model (motion type 30) that every aircraft flies under brain or
// player control. Its dynamics are closed-form kinematic channels in two state records:
// queries read the committed read side, inputs and updates change the write side, and a
// commit makes the written record the read side. Pose queries go to the regime the read
// side names.
class AircraftMotion : public ModelMotion {
 public:
  enum RegimeKind : int { kFlight = 0, kSpin = 1, kTornado = 2, kRemote = 3, kGroundTurn = 4 };
  // Periods of the two update events (s).
  static constexpr double kAeroPeriod = 1.0;
  static constexpr double kRatesPeriod = 0.2;
  // The answer of the time queries that never end.
  static constexpr double kNever = 1.0e8;
  // Highest speed the model reports (m/s).
  static constexpr float kMaxReportedSpeed = 1200.0f;
  // The type code before one is selected.
  static constexpr int kNoAircraftType = 100;

  AircraftMotion(int entityKind, MMotion* owner);
  ~AircraftMotion() override;

  // Life cycle.
  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override;
  void stopModelMotion(const SimTime& t) override;

  // Queries of the read side.
  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  Orientation angAcceleration(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  Vector3 linLocation(const SimTime& t) override;
  Orientation angLocation(const SimTime& t) override;
  int calcAircraftMotionMode(const SimTime&) override { return 1; }
  // The cockpit shake: pitch amplitude first, roll second.
  float* vibrationLevels(float* first, float* second) override;
  float parameter(std::int32_t id, const SimTime& t) override;
  SimTime lastTimeToUse() override { return kNever; }
  SimTime timeLeftToUse(const SimTime&) override { return kNever; }
  SimTime timeToPass(const SimTime& t, float distance) override;

  // The flight-model queries of the cockpit and the control laws.
  float alphaAt(const SimTime& t) const;
  // The pitch stick (-1 full pull .. 1 full push) that commands load factor g at a speed.
  float stickForG(float speed, float g) const;
  // Engine gauges of the flight window, 0 .. 100.
  float engineValue1(const SimTime& t) const;
  float engineValue2(const SimTime& t) const;
  int isDogChasing(std::int32_t a, std::int32_t b);
  // 1 when a ground contact may not crash the aircraft now.
  int isCrashImmune(const SimTime& t) const;

  // Chooses the aircraft type: loads its shared parameter record and gives both state
  // records its rates, bounds, stores and fuel capacity.
  void selectAircraftType(int aircraftTypeCode);
  int aircraftType() const { return _aircraftType; }
  // The parameter record of the type; the constructor values before a type is chosen.
  const AircraftParameters& aircraftData() const;
  bool hasAircraftData() const { return _aircraftData != nullptr; }

  // Write, then commit: makes the written record the read side when it changed.
  void commitState();
  void markChanged() { _stateChanged = 1; }
  bool stateChangedFlag() const { return _stateChanged != 0; }
  const AircraftState& readState() const { return *_curState; }
  AircraftState& writeState() { return *_nextState; }
  int readSideIndex() const { return _curStateIndex; }
  MotionRegime* regime(RegimeKind kind) const { return _regimes[kind].get(); }

  // The update at t on the write side, then a commit; updateAeroDataNow at the clock's time.
  void updateAeroData(const SimTime& t);
  void updateAeroDataNow();
  // How many full updates ran since construction (their cost is what inputs add).
  std::uint64_t aeroUpdateCount() const { return _aeroUpdates; }
  // The 0.2 s step at the clock's time, then a commit.
  void updateAccelAndRates();
  // What the aerodynamic evaluation hands the spin and storm steps, which may replace it.
  struct StepResults {
    Vector3 acceleration;  // world axes, m/s^2
    float normalForce = 0.0f;
    float aoaForce = 0.0f;
    float rollCommand = 0.0f;
    float alpha = 0.0f;
    float side = 0.0f;
  };
  // The simulation steps on the write side (the callers commit).
  void updateStallShake(const SimTime& t, std::int32_t stalled, std::int32_t buffet);
  void updateSpin(const SimTime& t, double dt, float excess, float speed, float beta, const Orientation& attitude,
                  StepResults& results);
  void updateAlpha(const SimTime& t, float speed, float altitude, float lift);
  void updateSideslip(const SimTime& t, float speed, float altitude, float target);
  // The storm beyond the world edge: it throws the aircraft about for 8 s.
  void startTornado(const SimTime& t, float pitch, float roll, float yaw);
  void updateTornado(const SimTime& t, double dt, float speed, float beta, const Orientation& attitude,
                     std::int32_t start, StepResults& results);
  void endTornado();
  std::uint32_t tornadoEventId() const { return _tornadoEventId; }
  // Touchdown, lift-off, the ground roll and the world edge; may replace the three values.
  void checkTerrainContact(const SimTime& t, float& speed, float& altitude, float& sideslip);
  // 1 when the present ground contact is a crash.
  int isHardContact(double dt, float verticalSpeed);
  // The aircraft under the player's own control gets the cues of the stick and cockpit.
  bool isPlayerAircraft() const;
  // AI commands for the autopilot; a ground turn ends on command 0.
  void handleAiCommand(std::int32_t code, std::int32_t parameter, const float* values) override;
  // Re-places the aircraft into free flight or onto the ground at a pose and restarts its
  // update events.
  void placeAircraft(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  // Multiplayer: the aircraft flown here sends its pose (every 0.2 s, one in five with the
  // engine and stick) and its fuel (every 10 s); a copy follows the received samples.
  void sendFlightState(const SixDegFreedom& pose, const SimTime& t);
  // A received message of this aircraft; false when it was malformed and dropped.
  bool receiveFlightState(const std::uint8_t* data, std::size_t size);
  // 0 flies here and sends, 1 follows the network; leaving 1 re-places the aircraft.
  void setControlOwner(std::int32_t code);
  Vector3 remoteVelocity(const SimTime& t) const;
  // Puts a copy where a relayed AI command says the aircraft is (position, velocity, bank
  // in radians) with its speed brake, flaps and gear.
  void setFlightState(const Vector3& position, const Vector3& velocity, float bank, std::int32_t brakes,
                      std::int32_t flaps, std::int32_t gear);
  // The pilot's and autopilot's inputs (types 0 .. 25).
  void handleMotionInput(const MotionInput* input) override;
  // Stores an attitude and its left-wing axis into a state record.
  static void setAttitude(float pitch, float roll, float yaw, AircraftState& state);
  // The attitude while rolling on the ground (the nose settles; rough ground jitters).
  Orientation groundAttitude(float dt, const Vector3& velocity, float bank, float alpha, float sideslip,
                             const AircraftState& state);
  // ORs the cockpit's failures into an AeroFlag word.
  std::int32_t collectFailureFlags(std::int32_t flags) const;

  // Cockpit shake: a vibration of the amplitude decays over VibeTime.
  void startVibration(const SimTime& t, float amplitude);
  void decayShake();
  void stopVibration();
  // The afterburner is lit a moment after the throttle enters its range.
  void scheduleAfterBurner(const MotionInput& input, const SimTime& when);
  void fireAfterBurner(const MotionInput& input);
  std::uint32_t afterBurnerEventId() const { return _afterBurnerEventId; }
  std::uint32_t vibrationEventId() const { return _vibrationEventId; }
  std::uint32_t aeroEventId() const { return _aeroEventId; }
  std::uint32_t ratesEventId() const { return _ratesEventId; }

  void setAutopilot(std::unique_ptr<FlightAutopilot> autopilot) { _autopilot = std::move(autopilot); }
  FlightAutopilot* autopilot() const { return _autopilot.get(); }

  // Samples the player's throttle (in the air) and stick into motion inputs at t.
  void readPlayerControls(const SimTime& t);
  // Samples the throttle alone; handled only in the air.
  void readPlayerThrottle(const SimTime& t);
  bool readsPlayerControls() const { return _playerControls; }
  // The angle of a sub-part (gear, flaps, control surfaces, hook, chute) in the roll of
  // the orientation, and whether the part is shown.
  void animateSubpart(const SimTime& t, std::int32_t id, std::int32_t* shown, Vector3* offset,
                      Orientation* orientation) override;
  // The drag chute's wobble: a new angle between the bounds once per period.
  struct ChuteShake {
    float value = 0.0f;
    double time = 0.0;
    float period = 0.1f;
    float lower = -kPiF / 36.0f;
    float upper = kPiF / 36.0f;
  };
  const std::optional<ChuteShake>& chuteShake() const { return _chuteShake; }
  // Hover start and stop (input type 11): the pose and velocity one flight model leaves
  // are where the next hover start begins.
  void handleStartHover(const MotionInput& input);
  std::int32_t debugFlag() const { return _debug; }
  void setDebugFlag(std::int32_t flag) { _debug = flag; }

  // [FlightModel] CyclicVibe and VibeTime as the last constructor read them.
  static double cyclicVibe();
  static double vibeTime();

 private:
  CEntity* ownerEntity() const;
  void restartEvents(const SimTime& t);
  void handleGroundTurn(const MotionInput& input);
  // In a network game an AI command goes to the peers (when send is set) as well as to the
  // autopilot here; a copy applies a received one without sending it again.
  void relayAiCommand(const SimTime& t, std::int32_t code, std::int32_t parameter, const float* floats, bool send);
  void correctRemotePosition(const SimTime& t, const Vector3& before, const Vector3& received);
  std::uint32_t entityKey() const;
  // Re-places the aircraft where it is, flying along its heading at its speed.
  void placeAlongHeading(const SimTime& t);
  void cancelUpdateEvents();
  std::int32_t autopilotCommand() const { return _autopilot ? _autopilot->currentCommand() : 0; }
  float liftLoad(const SimTime& t) const;
  float commandedLoad(const SimTime& t);
  float indicatedAirspeed(const SimTime& t);
  float engineValue(const SimTime& t, int failure) const;
  // The centre load of the stick at a speed.
  float stickCentre(float speed) const;
  // The throttle the player's device gives: its axis, or the default without one.
  float playerThrottle() const;
  void handlePlayerAutopilot(const MotionInput& input);

  AircraftState _state[2];
  AircraftState* _curState = &_state[0];
  AircraftState* _nextState = &_state[1];
  int _curStateIndex = 0;
  int _stateChanged = 0;
  AircraftParameters* _aircraftData = nullptr;
  bool _holdsRecord = false;  // counted as a user of _aircraftData
  std::unique_ptr<FlightAutopilot> _autopilot;
  int _aircraftType = kNoAircraftType;
  std::uint32_t _aeroEventId = 0;
  std::uint32_t _ratesEventId = 0;
  std::uint32_t _vibrationEventId = 0;
  std::uint32_t _tornadoEventId = 0;
  std::uint32_t _afterBurnerEventId = 0;
  std::unique_ptr<MotionRegime> _regimes[5];
  std::uint32_t _jitterSeed = 1;
  double _lastFuelSendTime = 0.0;
  float _remoteGainPosition = 1.2f;
  float _remoteGainVelocity = 1.2f;
  double _lastSendTime = 0.0;
  double _sendInterval = 0.2;
  bool _playerControls = false;
  std::optional<ChuteShake> _chuteShake;
  // Its own draws: the renderer's questions must not change the flight's jitter.
  std::uint32_t _chuteSeed = 1;
  std::int32_t _debug = 0;
  std::uint64_t _aeroUpdates = 0;
};

// The flight models by motion type (aircraft, real flight, controlled), installed into
// the motion factory by the world layer.
class FlightMotionModels final : public MotionModelFactory {
 public:
  std::unique_ptr<ModelMotion> createMotionModel(int code, int entityKind, MMotion* owner) override;
};
