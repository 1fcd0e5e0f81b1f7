// A simulation with an injected clock: a manual time source, a started real-time source
// and a SimUnit in the program pointers, without the rest of ManageUnit.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "platform/time.h"

namespace kernel_test {

// Runs an action and notes its name in a shared log; notes "~name" when deleted.
class ProbeEvent final : public SimEvent {
 public:
  ProbeEvent(std::vector<std::string>* log, std::string name, std::function<void()> action = {})
      : _log(log), _name(std::move(name)), _action(std::move(action)) {}
  ~ProbeEvent() override {
    if (_log) _log->push_back("~" + _name);
  }
  void execute() override {
    if (_log) _log->push_back(_name);
    if (_action) _action();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ProbeEvent>(_log, _name, _action); }
  std::string describe() const override { return describeEventClass("tests/kernel", "ProbeEvent"); }

 private:
  std::vector<std::string>* _log;
  std::string _name;
  std::function<void()> _action;
};

class SimulationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    realTime = std::make_unique<RealTimeSource>();
    realTimeSourcePtr = realTime.get();
    realTime->start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
  }
  void TearDown() override {
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
  }

  void advance(double seconds) { clock.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6 + 0.5)); }
  std::unique_ptr<SimEvent> probe(const std::string& name, std::function<void()> action = {}) {
    return std::make_unique<ProbeEvent>(&log, name, std::move(action));
  }
  // Runs only the names of executed events, without deletions.
  std::vector<std::string> runs() const {
    std::vector<std::string> r;
    for (const auto& entry : log)
      if (entry.empty() || entry[0] != '~') r.push_back(entry);
    return r;
  }
  std::size_t count(const std::string& entry) const {
    std::size_t n = 0;
    for (const auto& e : log) n += e == entry;
    return n;
  }

  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  std::unique_ptr<RealTimeSource> realTime;
  std::unique_ptr<SimUnit> sim;
  std::vector<std::string> log;
};

}  // namespace kernel_test
