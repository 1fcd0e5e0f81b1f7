// The stored form of the aircraft data files: each byte combined by exclusive-or with a
// one-byte running key that starts at kStoreKeyStart for every file and advances by
// kStoreKeyStep after each byte. The transform is its own inverse, so kovdata writes the
// stored forms with the same function the mission load reads them with. Header only: the
// tools include it without linking the mission library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace aircraftstore {

inline constexpr std::uint8_t kStoreKeyStart = 0x5B;
inline constexpr std::uint8_t kStoreKeyStep = 0x3D;

// The working files in the order they are prepared, as the mission load names them.
inline constexpr std::array<std::string_view, 16> kWorkingFiles = {
    "bd.ibx", "130.dat", "15.dat", "16.dat", "17.dat", "21.dat", "23.dat", "25.dat",
    "29.dat", "4.dat",   "kf.dat", "lv.dat", "mr.dat", "s.dat",  "t1.dat", "t.dat"};

// The stored form's name of a working file: its base name and "gen.skp", but "bdgen.dat"
// for the database itself.
inline std::string storedName(std::string_view working) {
  if (working == "bd.ibx") return "bdgen.dat";
  const std::size_t dot = working.rfind('.');
  return std::string(working.substr(0, dot)) + "gen.skp";
}

// Transforms the bytes in place, the key starting afresh.
inline void transform(std::uint8_t* bytes, std::size_t size) {
  std::uint8_t key = kStoreKeyStart;
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ key);
    key = static_cast<std::uint8_t>(key + kStoreKeyStep);
  }
}

}  // namespace aircraftstore
