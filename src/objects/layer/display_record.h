// One entry of the per-frame object list the flight window hands to the object layer.
// Kind 4 (bullet) records point to a BulletData, kind 5 (flare) records carry their screen
// position in the output fields.
#pragma once

#include <cstdint>

enum DisplayKind : std::int32_t {
  BX_GO_POLYGON = 1,
  BX_GO_ANIMATION = 2,
  BX_GO_EFFECT = 3,
  BX_GO_BULLET = 4,
  BX_GO_FLARE = 5,
  BX_GO_CHAFF = 6,
};

struct BulletData {
  float x = 0, y = 0, z = 0;   // world metres
  float pitch = 0, heading = 0;  // radians
};

struct DisplayRecord {
  std::int32_t kind = 0;
  void* handle = nullptr;
  std::int32_t frame = 0;
  float x = 0, y = 0, z = 0;
  float pitch = 0, heading = 0, roll = 0;
  float upX = 0, upY = 0, upZ = 0;
  std::int32_t uniqueID = 0;
  std::int32_t parentUniqueID = 0;
  std::int16_t children = 0;
  std::int16_t root = 0;
  std::uint8_t rightAfterburner = 0, leftAfterburner = 0, gunFiring = 0;
  std::int32_t screenX = 0, screenY = 0;
  float depth = 0;
  std::int32_t visible = 0;
};
