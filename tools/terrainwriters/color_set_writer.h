// Writer of the colour-set file "DefColorSet.tcs": one time-of-day record per line, 18
// integers separated by blanks (hour, minute, zenith colour, haze colour, the horizon
// colours toward, across and away from the sun, haze amount); ';' starts a comment line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace terrainwriters {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct ColorSetRecord {
  int hour = 12;
  int minute = 0;
  Rgb zenith;         // colour 1
  Rgb haze;           // colour 5
  Rgb towardSun;      // colour 2
  Rgb acrossSun;      // colour 3
  Rgb awayFromSun;    // colour 4
  int hazeAmount = 255;
};

std::string encodeColorSetFile(const std::vector<ColorSetRecord>& records, const std::string& comment = {});
bool writeColorSetFile(const std::filesystem::path& path, const std::vector<ColorSetRecord>& records,
                       const std::string& comment = {});

// The demo world's day: night, dawn, noon, dusk and night again.
std::vector<ColorSetRecord> demoColorSets();

}  // namespace terrainwriters
