// CockpitSubsystem: the base of every part of the cockpit with a life cycle of its own
// (the cockpit itself, its avionics, its mode handlers). The owning cockpit resets, starts
// and stops its parts with the flight, tells them when their input changed and asks each
// once per frame to publish its state into the cockpit display record.
#pragma once

#include <cstdint>

class MCockpit;

class CockpitSubsystem {
 public:
  // The states; 0 after construction.
  static constexpr std::int32_t kReset = 1;      // selected or reset, nothing published yet
  static constexpr std::int32_t kStarted = 2;    // started with the flight, not yet published
  static constexpr std::int32_t kStopped = 3;    // stopped with the flight
  static constexpr std::int32_t kPublished = 4;  // the last update published the current state
  static constexpr std::int32_t kChanged = 5;    // an input changed since the last publication

  CockpitSubsystem() = default;
  virtual ~CockpitSubsystem() = default;
  CockpitSubsystem(const CockpitSubsystem&) = delete;
  CockpitSubsystem& operator=(const CockpitSubsystem&) = delete;

  virtual void start() { setState(kStarted); }
  virtual void stop() { setState(kStopped); }
  virtual void selectType() { setState(kReset); }
  virtual void reset() { setState(kReset); }
  // Publishes the subsystem's part of the display record; 1 when it did.
  virtual std::int32_t update() {
    setState(kPublished);
    return 1;
  }
  virtual void setChanged() { setState(kChanged); }

  std::int32_t state() const { return _state; }
  MCockpit* cockpit() const { return _cockpit; }
  void setCockpit(MCockpit* cockpit) { _cockpit = cockpit; }

 protected:
  // A state outside 1..5 is a programmer's error.
  void setState(std::int32_t state);
  // The publish-on-change pattern: true, and the state published, when the input changed
  // since the last publication; false (nothing to publish) otherwise.
  bool takeChange();

 private:
  std::int32_t _state = 0;
  MCockpit* _cockpit = nullptr;
};
