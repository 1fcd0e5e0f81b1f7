// The program's pseudo-random numbers: a 15-bit linear congruential generator (results
// 0..32767), which the simulation's formulas assume. One generator serves the process;
// tests seed it or put a scripted source in its place.
#pragma once

#include <cstdint>
#include <vector>

namespace kov::platform {

inline constexpr int kRandMax = 32767;

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual int next() = 0;  // 0..kRandMax
  virtual void seed(std::uint32_t value) = 0;
};

class LinearCongruentialRandom final : public RandomSource {
 public:
  explicit LinearCongruentialRandom(std::uint32_t seedValue = 1) : _state(seedValue) {}
  int next() override {
    _state = _state * 214013u + 2531011u;
    return static_cast<int>((_state >> 16) & 0x7FFF);
  }
  void seed(std::uint32_t value) override { _state = value; }

 private:
  std::uint32_t _state;
};

// Returns the given values in turn, then starts over (for tests).
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<int> values) : _values(std::move(values)) {}
  int next() override {
    if (_values.empty()) return 0;
    int v = _values[_index++ % _values.size()];
    return v < 0 ? 0 : (v > kRandMax ? kRandMax : v);
  }
  void seed(std::uint32_t) override { _index = 0; }

 private:
  std::vector<int> _values;
  std::size_t _index = 0;
};

// The process generator; setRandomSource(nullptr) restores the built-in one.
void setRandomSource(RandomSource* source);
int randomNext();
void randomSeed(std::uint32_t value);

}  // namespace kov::platform
