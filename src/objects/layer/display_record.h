// One entry of the per-frame object lists the flight window hands to the object layer: the
// root records, and the sub-part records drawn under the root whose uniqueID their
// ParentUniqueID names. Kind 4 (bullet) records point to a BulletData, kind 5 (flare) records
// carry their screen position in the output fields.
//
// Orientation: with the up vector (0, 0, 0) the angles are in radians: a root's heading is
// the compass heading its nose (+z of model space) points to, measured from north towards
// east; a positive pitch raises the nose; a positive roll raises the right wing (so records
// carry the negated roll of a pose whose positive roll lowers it). A sub-part's angles are
// relative to its parent, and its position is the sub-part table's: a model-space offset
// (x, y, z) written as (-x, -z, y). With a non-zero up vector, pitch, heading and roll
// hold the world forward vector instead.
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
  std::int32_t uniqueID = 0;        // 1..32767 for a record with sub-parts
  std::int32_t parentUniqueID = 0;  // sub-part records: the uniqueID of the record they hang under
  std::int16_t children = 0;        // 1: sub-part records hang under this one
  std::int16_t root = 0;            // non-zero: drawn as a root
  std::uint8_t rightAfterburner = 0, leftAfterburner = 0, gunFiring = 0;
  std::int32_t screenX = 0, screenY = 0;
  float depth = 0;
  std::int32_t visible = 0;
};
