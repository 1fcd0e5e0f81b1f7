// A map from 32-bit numbers whose iteration order is part of what the mission files mean:
// 17 buckets chosen by the key shifted right by 4, visited in bucket order, the newest key
// first within a bucket. Setting a key that is present replaces its value in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

template <class T>
class NumberKeyedMap {
 public:
  static constexpr std::size_t kBuckets = 17;

  static std::size_t bucketOf(std::uint32_t key) { return (key >> 4) % kBuckets; }

  void setAt(std::uint32_t key, T value) {
    auto [it, inserted] = _values.insert_or_assign(key, std::move(value));
    (void)it;
    if (inserted) _buckets[bucketOf(key)].push_back(key);  // stored oldest first, visited newest first
  }

  const T* find(std::uint32_t key) const {
    const auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
  }
  T* find(std::uint32_t key) {
    const auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
  }

  std::size_t size() const { return _values.size(); }
  bool empty() const { return _values.empty(); }

  // Calls visit(key, value) for every entry in the map's iteration order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (const auto& bucket : _buckets)
      for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) visit(*it, _values.at(*it));
  }

 private:
  std::array<std::vector<std::uint32_t>, kBuckets> _buckets;  // the keys of each bucket
  std::unordered_map<std::uint32_t, T> _values;
};
