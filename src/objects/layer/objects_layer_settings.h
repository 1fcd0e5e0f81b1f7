// The render-settings record the terrain engine hands to the object layer: 25 32-bit
// words, some of them floats (15 fog value, 18 fog distance, 20 cloud height, 23 wind
// direction in degrees, 24 wind speed).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

struct ObjectsLayerSettings {
  static constexpr int kWordCount = 25;
  enum Word {
    kPlainTexture = 0,
    kTextureFiltering = 1,
    kSmoothShading = 2,
    kSpecular = 3,
    kDithering = 4,
    kDepthTest = 5,
    kDaylight = 6,
    kNightMode = 7,
    kDeviceWord = 8,
    kWireframe = 9,
    kShadows = 10,
    kLevelOfDetail = 11,
    kDeviceLevel = 12,
    kFogOn = 13,
    kFogColour = 14,
    kFogValue = 15,
    kAmbientColour = 16,
    kTerrainLevelOfDetail = 17,
    kFogDistance = 18,
    kCloudsOn = 19,
    kCloudHeight = 20,
    kCloudColour = 21,
    kSkyColour = 22,
    kWindDirection = 23,
    kWindSpeed = 24,
  };

  std::array<std::uint32_t, kWordCount> words{};

  std::int32_t word(int index) const { return static_cast<std::int32_t>(words[static_cast<std::size_t>(index)]); }
  void setWord(int index, std::int32_t value) { words[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(value); }
  float floatWord(int index) const { return std::bit_cast<float>(words[static_cast<std::size_t>(index)]); }
  void setFloatWord(int index, float value) { words[static_cast<std::size_t>(index)] = std::bit_cast<std::uint32_t>(value); }
  // The words as the terrain engine writes them.
  std::uint32_t& operator[](int index) { return words[static_cast<std::size_t>(index)]; }
  std::uint32_t operator[](int index) const { return words[static_cast<std::size_t>(index)]; }
};
