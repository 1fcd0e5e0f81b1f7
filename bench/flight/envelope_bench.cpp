// Flight-envelope lookups, which the flight model and the steering laws make several times
// per update of every aircraft, on the demo fighter's envelope; beside them the minimal
// reference of one linear interpolation in a table of the same size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "flight/flight_envelope.h"
#include "flightwriters/flight_writers.h"
#include "platform/file_io.h"

namespace {

const FlightEnvelope& demoEnvelope() {
  static const FlightEnvelope envelope = [] {
    const auto path = std::filesystem::temp_directory_path() / ("kov_flight_bench_" + std::to_string(::getpid()) + ".env");
    kov::platform::writeFileBytes(path, flightwriters::envelopeText(flightwriters::demoEnvelope({})));
    FlightEnvelope e;
    e.load(path.string());
    std::filesystem::remove(path);
    return e;
  }();
  return envelope;
}

// Altitude, speed and load factor triples spread over the envelope.
struct Query {
  float altitude, speed, g;
};
std::array<Query, 64> queries() {
  std::array<Query, 64> q{};
  for (std::size_t i = 0; i < q.size(); ++i)
    q[i] = {static_cast<float>(i % 16) * 900.0f, 60.0f + static_cast<float>(i % 11) * 25.0f,
            -2.0f + static_cast<float>(i % 12) * 0.9f};
  return q;
}

void BM_EnvelopeLoadLimit(benchmark::State& state) {
  const FlightEnvelope& e = demoEnvelope();
  const auto q = queries();
  std::size_t i = 0;
  float limit = 0.0f;
  for (auto _ : state) {
    const Query& c = q[i++ % q.size()];
    benchmark::DoNotOptimize(e.loadLimit(c.altitude, c.speed, c.g, limit));
    benchmark::DoNotOptimize(limit);
  }
}
BENCHMARK(BM_EnvelopeLoadLimit);

void BM_EnvelopeVelocityAt(benchmark::State& state) {
  const FlightEnvelope& e = demoEnvelope();
  const auto q = queries();
  std::size_t i = 0;
  for (auto _ : state) {
    const Query& c = q[i++ % q.size()];
    benchmark::DoNotOptimize(e.velocityAt(c.altitude, c.g, e.ceilingAt(c.g)));
  }
}
BENCHMARK(BM_EnvelopeVelocityAt);

// Reference: find the segment of a 14-point altitude table and interpolate.
void BM_ReferenceTableInterpolation(benchmark::State& state) {
  std::array<float, 14> altitude{}, velocity{};
  for (std::size_t r = 0; r < altitude.size(); ++r) {
    altitude[r] = static_cast<float>(r) * 1500.0f;
    velocity[r] = 60.0f + static_cast<float>(r * r);
  }
  const auto q = queries();
  std::size_t i = 0;
  for (auto _ : state) {
    const float a = q[i++ % q.size()].altitude;
    std::size_t r = 0;
    while (r + 2 < altitude.size() && altitude[r + 1] <= a) ++r;
    const float w = (a - altitude[r]) / (altitude[r + 1] - altitude[r]);
    benchmark::DoNotOptimize(velocity[r] + w * (velocity[r + 1] - velocity[r]));
  }
}
BENCHMARK(BM_ReferenceTableInterpolation);

}  // namespace
