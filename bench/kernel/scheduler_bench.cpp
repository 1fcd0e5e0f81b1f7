// Scheduler throughput with many pending periodic events: each pass schedules one event
// and steps the clock so that about 100 events come due. The cost per event should stay
// nearly flat from 1k to 100k pending events.
#include <benchmark/benchmark.h>

#include <memory>

#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "platform/time.h"

namespace {

class CountingEvent final : public SimEvent {
 public:
  explicit CountingEvent(std::uint64_t* counter) : _counter(counter) {}
  void execute() override { ++*_counter; }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CountingEvent>(_counter); }
  std::string describe() const override { return describeEventClass("bench/kernel", "CountingEvent"); }

 private:
  std::uint64_t* _counter;
};

void BM_SchedulePlusStep(benchmark::State& state) {
  const auto pending = static_cast<std::uint64_t>(state.range(0));
  constexpr std::uint64_t kDuePerStep = 100;
  constexpr double kPeriod = 1.0;
  const auto stepMicroseconds = static_cast<std::uint64_t>(kPeriod * 1e6 * kDuePerStep / pending);

  kov::platform::ManualTimeSource clock(1'000'000);
  kov::platform::ScopedTimeSource scoped(clock);
  RealTimeSource realTime;
  realTimeSourcePtr = &realTime;
  realTime.start();
  {
    SimUnit sim;
    simUnitPtr = &sim;
    sim.run();
    sim.step();
    std::uint64_t executed = 0;
    // Periodic events spread evenly over one period.
    for (std::uint64_t i = 0; i < pending; ++i) {
      sim.schedule(std::make_unique<CountingEvent>(&executed), kPeriod * (static_cast<double>(i) + 0.5) / pending,
                   kPeriod);
    }
    std::uint64_t scheduled = 0;
    for (auto _ : state) {
      sim.schedule(std::make_unique<CountingEvent>(&executed), currentSimTime() + 1e-6, 0.0);
      ++scheduled;
      clock.advanceMicroseconds(stepMicroseconds);
      sim.step();
    }
    const double events = static_cast<double>(executed + scheduled);
    state.counters["events_per_step"] = benchmark::Counter(events / static_cast<double>(state.iterations()));
    state.counters["time_per_event"] =
        benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    simUnitPtr = nullptr;
  }
  realTimeSourcePtr = nullptr;
}

BENCHMARK(BM_SchedulePlusStep)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
