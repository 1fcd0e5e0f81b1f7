// The effect request the simulation hands to the terrain facade (BrixAPI::StartEvent):
// fourteen 32-bit words that the object layer's event module reads and never changes.
#pragma once

#include <cstddef>
#include <cstdint>

struct EffectFlag {
  static constexpr std::uint32_t kRing = 0x1;            // explosion ring up to the scale
  static constexpr std::uint32_t kPolygonal = 0x2;       // the model of word 5 flies apart
  static constexpr std::uint32_t kDebris = 0x4;          // flying debris pieces
  static constexpr std::uint32_t kSmokeTrail = 0x8;
  static constexpr std::uint32_t kFireball = 0x10;
  static constexpr std::uint32_t kFragmentFire = 0x20;
  static constexpr std::uint32_t kFragmentsAtOnce = 0x40;
  static constexpr std::uint32_t kLowOffset = 0x80;
  static constexpr std::uint32_t kRisingPuff = 0x100;
  static constexpr std::uint32_t kPuff = 0x200;
  static constexpr std::uint32_t kBrightPuff = 0x400;
  static constexpr std::uint32_t kSmokeColumn = 0x800;
  static constexpr std::uint32_t kFragmentsStop = 0x1000;
  static constexpr std::uint32_t kCluster = 0x2000;
  static constexpr std::uint32_t kLensFlare = 0x4000;
  static constexpr std::uint32_t kPuff7 = 0x8000;
  static constexpr std::uint32_t kLightDebris = 0x10000;
  static constexpr std::uint32_t kSplashColumn = 0x20000;
  static constexpr std::uint32_t kSplashRing = 0x40000;
  static constexpr std::uint32_t kSmallFire = 0x10000000;
};

struct EffectEventDesc {
  std::uint32_t flags = 0;     // word 0
  float x = 0.0f;              // words 1-3: world position, metres, z up
  float y = 0.0f;
  float z = 0.0f;
  float scale = 0.0f;          // word 4: ring radius (0x1) or cluster size (0x2000)
  std::uint32_t modelId = 0;   // word 5: the object blown apart (0x2); 0 for none
  float duration = 0.0f;       // word 6: seconds; below 0.001 the default duration
  float speedFactor = 0.0f;    // word 7: fragment, debris and puff speed, splash width
  float pitch = 0.0f;          // words 8-10: orientation (with 0x2 and 0x4 only)
  float heading = 0.0f;
  float roll = 0.0f;
  float offsetX = 0.0f;        // words 11-13: offset (with 0x2 and 0x4 only)
  float offsetY = 0.0f;
  float offsetZ = 0.0f;
};
static_assert(sizeof(EffectEventDesc) == 56, "the effect record is fourteen 32-bit words");
// The event module reads the words by position.
static_assert(offsetof(EffectEventDesc, x) == 4 && offsetof(EffectEventDesc, scale) == 16 &&
                  offsetof(EffectEventDesc, modelId) == 20 && offsetof(EffectEventDesc, duration) == 24 &&
                  offsetof(EffectEventDesc, speedFactor) == 28 && offsetof(EffectEventDesc, pitch) == 32 &&
                  offsetof(EffectEventDesc, offsetX) == 44 && offsetof(EffectEventDesc, offsetZ) == 52,
              "effect record words in their places");
