// The reference database refers.ref: a 32-bit little-endian entry count, then 564-byte
// entries (title 32, name 256, 3D model file 260, own-forces flag, enemy flag, category,
// one spare word). The reader bounds the count by the bytes there are, ends each text
// within its field and refuses entries whose names leave their folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ReferenceEntry {
  static constexpr std::size_t kSize = 564;
  static constexpr std::size_t kTitleSize = 32, kNameSize = 256, kModelSize = 260;
  static constexpr std::size_t kNameOffset = 32, kModelOffset = 288, kFlagsOffset = 548;

  // The categories the screen's lists name.
  enum Category : std::int32_t {
    kFighters = 0,
    kHelicopters = 1,
    kSupport = 2,
    kTanks = 3,
    kOther = 6,
    kAirToAir = 8,
    kAirToGround = 9,
  };

  std::string title;  // shown in the title strip; the sort key
  std::string name;   // the entry's folder and file base name under the reference root
  std::string model;  // the 3D model file under the 3D objects folder
  std::int32_t ownForces = 0;
  std::int32_t enemy = 0;
  std::int32_t category = 0;
  std::uint32_t spare = 0;
};

// A name under a root: relative, without "..", drive or network prefix.
bool isRelativeReferenceName(const std::string& name);

// The entries a file's bytes hold: as many whole entries as the count and the bytes both
// allow; an entry with a name or model path that is not relative is left out.
std::vector<ReferenceEntry> parseReferenceFile(std::span<const std::uint8_t> bytes);

// Titles compared without regard to case (the screen's order).
bool referenceTitleLess(const ReferenceEntry& a, const ReferenceEntry& b);
