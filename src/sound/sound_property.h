// Sound keys and the sound property table. A key (SoundId) names what sounds: a category
// (bits 24..31), an index within it (bits 12..23: which weapon, warning, voice) and a
// variant (bits 0..11, the object-specific aircraft keys). SoundProp.trx gives for each key
// how it plays: its WAV file or files, preload, loop, 3D, volumes and distances.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SoundUnit;

class SoundId {
 public:
  constexpr SoundId() = default;
  constexpr explicit SoundId(std::uint32_t key) : _key(key) {}
  // Index and variant keep their low 12 bits, so neither can spill into its neighbour.
  constexpr SoundId(std::uint32_t category, std::uint32_t index, std::uint32_t variant)
      : _key((((category & 0xFFu) << 12 | (index & 0xFFFu)) << 12) | (variant & 0xFFFu)) {}
  constexpr std::uint32_t key() const { return _key; }
  constexpr std::uint32_t category() const { return _key >> 24; }
  constexpr std::uint32_t index() const { return (_key >> 12) & 0xFFFu; }
  constexpr std::uint32_t variant() const { return _key & 0xFFFu; }
  constexpr bool operator==(const SoundId&) const = default;

 private:
  std::uint32_t _key = 0;
};

// Category numbers of the first column's names; 0 for an unknown name.
int soundCategoryFromName(std::string_view name);
int bettyIndexFromName(std::string_view name);
int damageIndexFromName(std::string_view name);
int wingmanIndexFromName(std::string_view name);
int backseatIndexFromName(std::string_view name);
int systemIndexFromName(std::string_view name);
int warningIndexFromName(std::string_view name);
int weaponKindFromName(std::string_view name);
// The whole key of an object-specific sound (category 14); 0 for an unknown name.
SoundId objectSoundIdFromName(std::string_view name);
SoundId makeSoundId(int category, std::string_view indexName);
// The names of every category (index = number; empty where a number has none).
const std::vector<std::string_view>& soundCategoryNames();

struct SoundProperty {
  static constexpr std::size_t kNameField = 100;  // the name and its terminator
  static constexpr int kMaxVariants = 5;

  SoundId key;
  std::int32_t preload = 0;
  std::int32_t volumeClass = 4;
  std::int32_t playbackMode = 1;  // 0 and 2 loop, 1 once
  std::int32_t is3D = 0;
  std::int32_t group = 0;
  std::int32_t variantCount = 0;
  std::string fileName;
  float outsideVolume = 0.0f;
  float insideVolume = 0.0f;
  float minimumDistance = 50.0f;
  float maximumDistance = 500.0f;
  std::array<std::uint32_t, kMaxVariants> handles{};

  bool loops() const { return playbackMode != 1; }
  // One data line; nothing when it lacks one of the fourteen columns, its file name does
  // not fit the name field, or a number is not a finite value in range.
  static std::optional<SoundProperty> parse(std::string_view line);
};

// The records of SoundProp.trx by key. Records are kept in 17 buckets ((key >> 4) mod 17),
// each in file order, and visited in that order.
class SoundPropertyTable {
 public:
  static constexpr std::size_t kBuckets = 17;
  static constexpr std::size_t kMaxLineLength = 255;
  static constexpr std::size_t kMaxLines = 100000;

  // Reads the file; false when it cannot be opened (the table then stays as it was).
  bool load(const std::string& path);
  // Adds a record unless its key is there already (the first definition wins).
  bool add(const SoundProperty& property);
  std::optional<SoundProperty> find(SoundId key) const;
  SoundProperty* findMutable(SoundId key);
  std::size_t size() const;
  void clear();

  template <typename Visit>
  void forEach(Visit&& visit) {
    for (auto& bucket : _buckets)
      for (auto& property : bucket) visit(property);
  }

 private:
  void addLine(std::string_view line, bool cut);
  static std::size_t bucketOf(SoundId key) { return (key.key() >> 4) % kBuckets; }
  std::array<std::vector<SoundProperty>, kBuckets> _buckets;
};

// Loads the samples of every record, in the table's order: preloaded records get their
// WAV (soundFilesPath + name + ".wav", or name01.wav .. for variants) as static samples;
// every non-zero group gets one reserved channel, shared by its records (-1 when none could
// be reserved). A file that does not load leaves its handle 0.
void loadSoundSamples(SoundPropertyTable& table, SoundUnit& unit, const std::string& soundFilesPath,
                      std::map<std::int32_t, int>& groupChannels);
