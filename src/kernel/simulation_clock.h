// Simulation time: wall-clock time from the start of the simulation, minus the paused
// intervals, scaled by time compression in single player. One global clock: local in
// single player, master on the host of a network game, slave on a client.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/sim_time.h"

class RealTimeSource;
class MessageStream;

// What the clocks ask of the network layer: whether a network game is set up, whether
// this machine hosts it, the master's time broadcast and the hooks through which the
// network hands received times to the clock and reads it. Installed by the world layer
// (UpLink<ClockNetwork>); without it every game is single player.
class ClockNetwork {
 public:
  virtual ~ClockNetwork() = default;
  virtual bool isNetworkSession() const = 0;
  virtual bool isHost() const = 0;
  virtual void broadcastClockSync(std::uint32_t milliseconds) = 0;
  virtual void setClockHooks(void (*setClock)(std::uint32_t milliseconds), std::int64_t (*readClock)()) = 0;
};

class SimulationClock {
 public:
  enum State : int { kStopped = 0, kRunning = 1, kPaused = 2 };

  explicit SimulationClock(RealTimeSource* source, int isMaster = 0) : _source(source), _isMaster(isMaster) {}
  virtual ~SimulationClock() = default;
  SimulationClock(const SimulationClock&) = delete;
  SimulationClock& operator=(const SimulationClock&) = delete;

  virtual void changeScale(double delta) = 0;
  virtual void resetScale() = 0;
  virtual void start() { baseStart(); }
  virtual void stop();
  virtual void setTime(SimTime) {}
  virtual void receiveTimeUpdate(int, MessageStream&) {}
  virtual int canCompressTime() const { return 0; }
  virtual double scale() const { return 1.0; }
  virtual int intScale() const { return 0; }
  virtual SimTime simTime() const = 0;
  virtual void sendTime() {}

  // Once per scheduler step.
  void update();
  void freeze();
  void resume();

  SimTime now() const { return _now; }
  SimTime missionTime() const { return _now + _startOffset; }
  void setStartOffset(SimTime offset) { _startOffset = offset; }
  SimTime startOffset() const { return _startOffset; }
  int state() const { return _state; }
  int isMaster() const { return _isMaster; }
  std::uint32_t updates() const { return _updates; }
  SimTime elapsed() const { return _elapsed; }

 protected:
  SimTime sourceNow() const;
  void baseStart();
  // Time while not running: the frozen moment relative to the base.
  SimTime frozenTime() const { return _frozenAt - _realBase; }

  SimTime _realBase = 0.0;
  SimTime _frozenAt = 0.0;
  SimTime _startOffset = 0.0;
  SimTime _elapsed = 0.0;
  std::uint32_t _updates = 0;
  RealTimeSource* _source = nullptr;
  int _state = kStopped;
  SimTime _now = 0.0;
  int _isMaster = 0;
};

class LocalSimulationClock final : public SimulationClock {
 public:
  explicit LocalSimulationClock(RealTimeSource* source) : SimulationClock(source, 0) {}
  void changeScale(double delta) override;
  void resetScale() override;
  void start() override;
  int canCompressTime() const override { return _scale != 0.0; }
  double scale() const override { return _scale; }
  int intScale() const override { return static_cast<int>(_scale); }
  SimTime simTime() const override;
  // Switches the scale keeping the simulation time continuous.
  void setScale(double s);

 private:
  double _scale = 1.0;
  SimTime _scaleOffset = 0.0;
  double _maxScale = 16.0;
};

class MasterSimulationClock final : public SimulationClock {
 public:
  explicit MasterSimulationClock(RealTimeSource* source) : SimulationClock(source, 1) {}
  void changeScale(double) override {}
  void resetScale() override {}
  void start() override;
  void receiveTimeUpdate(int, MessageStream& stream) override;
  SimTime simTime() const override;
  // Sends the time in whole milliseconds to every peer.
  void sendTime() override;
};

class SlaveSimulationClock final : public SimulationClock {
 public:
  explicit SlaveSimulationClock(RealTimeSource* source) : SimulationClock(source, 0) {}
  void changeScale(double) override {}
  void resetScale() override {}
  void start() override;
  void setTime(SimTime t) override;
  void receiveTimeUpdate(int, MessageStream& stream) override;
  SimTime simTime() const override;

  double timeScale() const { return _timeScale; }
  SimTime timeOffset() const { return _timeOffset; }

 private:
  bool _haveSample = false;
  SimTime _firstLocal = 0.0;
  SimTime _latestLocal = 0.0;
  SimTime _firstPredicted = 0.0;
  SimTime _latestPredicted = 0.0;
  double _timeScale = 1.0;
  SimTime _timeOffset = 0.0;
};

// The global clock; null before the first selectSimulationClock or when none could be made.
SimulationClock* simulationClock();
// Installs the clock for the current game mode (replacing and deleting the previous one).
void selectSimulationClock();
// Deletes the global clock (the SimUnit destructor).
void deleteSimulationClock();
// Sets the global clock's mission start offset.
void setMissionStartTime(const SimTime& t);
// Network time hooks handed to the network manager.
void onMasterTimeMs(std::uint32_t milliseconds);
std::int64_t clockTimeMs();
