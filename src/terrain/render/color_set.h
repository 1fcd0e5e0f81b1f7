// The time-of-day colour sets (sky, horizon and haze colours through the day) read from
// "DefColorSet.tcs", and the sun and light that follow the time of day.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "terrain/render/terrain_raycaster.h"


struct ColorSetRecord {
  std::int32_t minutes = 720;
  // Colour 1 (zenith), 2 (horizon toward the sun), 3 (across), 4 (away), 5 (haze).
  std::array<Rgb8, 5> colours{};
  std::int32_t hazeAmount = 255;
};

// The per-frame answer: zenith colour, directional horizon colour, haze colour, amount.
struct ColorSetOutput {
  Rgb8 zenith;
  Rgb8 horizon;
  Rgb8 haze;
  std::int32_t hazeAmount = 255;
};

class ColorSet {
 public:
  static constexpr int kMaxRecords = 80;

  ColorSet();
  // Replaces the records with the file's; a missing file or one without records keeps
  // the default. Records whose time does not increase are skipped. Returns the count read.
  int Load(const std::string& path);
  int LoadText(const std::string& text);

  ColorSetOutput Compute(std::uint32_t timeMs, int headingDegrees) const;
  ColorSetRecord Interpolated(std::uint32_t timeMs) const;

  float sunAzimuth = 180.0f;
  int count() const { return _lastIndex + 1; }
  const ColorSetRecord& record(int i) const { return _records[static_cast<std::size_t>(i)]; }

 private:
  std::array<ColorSetRecord, kMaxRecords> _records{};
  int _lastIndex = 0;
};

// The light of a time of day: what the object layer is given each time it relights.
struct SunLight {
  float azimuth = 180.0f;
  float direction[3] = {0, 0, -1};
  Rgb8 colour{20, 20, 60};
  float intensity = 0.2f;
  bool night = true;
  bool daylight = false;
  std::int32_t shadows = 0;
  std::uint32_t ambientWord = 0;  // 0xFF000000 | r << 16 | g << 8 | b
};

// colourWord holds red in its lowest byte; hazeFraction is 0..1; shadowsWord is the view's
// daylight-effect word, passed on in full daylight.
SunLight computeSunLight(std::uint32_t timeMs, std::uint32_t colourWord, float hazeFraction, std::int32_t shadowsWord);

std::uint32_t packColourWord(const Rgb8& c);

