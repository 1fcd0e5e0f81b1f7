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
  explicit LinearCongruentialRandom(std::uint32_t seedValue = 1) : state_(seedValue) {}
  int next() override {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  void seed(std::uint32_t value) override { state_ = value; }

 private:
  std::uint32_t state_;
};

// Returns the given values in turn, then starts over (for tests).
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<int> values) : values_(std::move(values)) {}
  int next() override {
    if (values_.empty()) return 0;
    int v = values_[index_++ % values_.size()];
    return v < 0 ? 0 : (v > kRandMax ? kRandMax : v);
  }
  void seed(std::uint32_t) override { index_ = 0; }

 private:
  std::vector<int> values_;
  std::size_t index_ = 0;
};

// The process generator; setRandomSource(nullptr) restores the built-in one.
void setRandomSource(RandomSource* source);
int randomNext();
void randomSeed(std::uint32_t value);

}  // namespace kov::platform
