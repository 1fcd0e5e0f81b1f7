// Scheduler throughput under load. Two loads: evenly spaced periodic events, and the hold
// model with random periods (every event is periodic with its own period drawn once).
// Beside them runs the same hold model on a plain binary heap written here, so the ratio
// of SimUnit to the bare heap can be read directly: `time_per_event` of
// BM_SimUnitRandomPeriods over `time_per_event` of BM_ReferenceHeapRandomPeriods at the
// same pending count. The cost per event should stay nearly flat from 1k to 100k.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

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

constexpr std::uint64_t kDuePerStep = 100;
constexpr double kMeanPeriod = 1.0;

// Periods uniform in [0.5, 1.5) of the mean: random enough that the heap order keeps
// changing, never below the scheduler's minimum period.
std::vector<double> randomPeriods(std::size_t count) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> spread(0.5 * kMeanPeriod, 1.5 * kMeanPeriod);
  std::vector<double> periods(count);
  for (double& period : periods) period = spread(random);
  return periods;
}

// Runs a SimUnit on a manual clock for the benchmark; `fill` schedules the load.
template <typename Fill, typename Pass>
void runSimUnit(benchmark::State& state, Fill fill, Pass pass) {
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
    fill(sim, executed);
    std::uint64_t extra = 0;
    for (auto _ : state) extra += pass(sim, clock, executed);
    const double events = static_cast<double>(executed + extra);
    state.counters["events_per_step"] = benchmark::Counter(events / static_cast<double>(state.iterations()));
    state.counters["time_per_event"] =
        benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    simUnitPtr = nullptr;
  }
  realTimeSourcePtr = nullptr;
}

std::uint64_t stepMicroseconds(std::uint64_t pending) {
  return static_cast<std::uint64_t>(kMeanPeriod * 1e6 * kDuePerStep / static_cast<double>(pending));
}

// Each pass schedules one one-shot event and steps the clock so that about 100 periodic
// events come due.
void BM_SchedulePlusStep(benchmark::State& state) {
  const auto pending = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t micros = stepMicroseconds(pending);
  runSimUnit(
      state,
      [pending](SimUnit& sim, std::uint64_t& executed) {
        // Periodic events spread evenly over one period.
        for (std::uint64_t i = 0; i < pending; ++i) {
          sim.schedule(std::make_unique<CountingEvent>(&executed),
                       kMeanPeriod * (static_cast<double>(i) + 0.5) / static_cast<double>(pending), kMeanPeriod);
        }
      },
      [micros](SimUnit& sim, kov::platform::ManualTimeSource& clock, std::uint64_t& executed) -> std::uint64_t {
        sim.schedule(std::make_unique<CountingEvent>(&executed), currentSimTime() + 1e-6, 0.0);
        clock.advanceMicroseconds(micros);
        sim.step();
        return 1;
      });
}

// The hold model: pending periodic events with random periods and random first times.
void BM_SimUnitRandomPeriods(benchmark::State& state) {
  const auto pending = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t micros = stepMicroseconds(pending);
  runSimUnit(
      state,
      [pending](SimUnit& sim, std::uint64_t& executed) {
        std::vector<double> periods = randomPeriods(pending);
        std::mt19937_64 random(777);
        std::uniform_real_distribution<double> first(0.0, kMeanPeriod);
        for (double period : periods) {
          sim.schedule(std::make_unique<CountingEvent>(&executed), currentSimTime() + first(random), period);
        }
      },
      [micros](SimUnit& sim, kov::platform::ManualTimeSource& clock, std::uint64_t&) -> std::uint64_t {
        clock.advanceMicroseconds(micros);
        sim.step();
        return 0;
      });
}

// The same hold model on a bare binary heap of (time, sequence, period, event) that calls
// each due event: the least any scheduler of this order must do.
void BM_ReferenceHeapRandomPeriods(benchmark::State& state) {
  struct Entry {
    double time;
    std::uint64_t sequence;
    double period;
    SimEvent* event;
  };
  auto later = [](const Entry& a, const Entry& b) {
    return a.time > b.time || (a.time == b.time && a.sequence > b.sequence);
  };
  const auto pending = static_cast<std::uint64_t>(state.range(0));
  const double stepSeconds = static_cast<double>(stepMicroseconds(pending)) * 1e-6;
  std::vector<double> periods = randomPeriods(pending);
  std::mt19937_64 random(777);
  std::uniform_real_distribution<double> first(0.0, kMeanPeriod);
  std::vector<Entry> heap;
  std::vector<std::unique_ptr<SimEvent>> owned;
  std::uint64_t sequence = 0;
  std::uint64_t executed = 0;
  for (double period : periods) {
    owned.push_back(std::make_unique<CountingEvent>(&executed));
    heap.push_back({first(random), sequence++, period, owned.back().get()});
    std::push_heap(heap.begin(), heap.end(), later);
  }
  double now = 0.0;
  for (auto _ : state) {
    now += stepSeconds;
    while (heap.front().time <= now) {
      std::pop_heap(heap.begin(), heap.end(), later);
      Entry& entry = heap.back();
      entry.event->execute();
      entry.time += entry.period;
      entry.sequence = sequence++;
      std::push_heap(heap.begin(), heap.end(), later);
    }
    benchmark::DoNotOptimize(executed);
  }
  const double events = static_cast<double>(executed);
  state.counters["events_per_step"] = benchmark::Counter(events / static_cast<double>(state.iterations()));
  state.counters["time_per_event"] =
      benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(events));
}

BENCHMARK(BM_SchedulePlusStep)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SimUnitRandomPeriods)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReferenceHeapRandomPeriods)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
