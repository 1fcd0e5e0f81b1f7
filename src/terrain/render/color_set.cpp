/*
 * Reads timed colour records from text, interpolates them for a time and a heading, and derives
 * the sun's direction and light from the clock. LoadText collects records in a local array and
 * installs them only if at least one was valid, so the set is never empty and its minutes strictly
 * increase. Compute builds on Interpolated and also reads the public sunAzimuth, while the sun
 * light functions use no ColorSet state.
 */
#include "terrain/render/color_set.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "platform/notice.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// The fraction is dropped, not rounded: halfway from 0 to 255 gives 127.
std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, float t) {
  return static_cast<std::uint8_t>(static_cast<int>(a * (1.0f - t) + b * t));
}

Rgb8 lerp(const Rgb8& a, const Rgb8& b, float t) { return {lerpByte(a.r, b.r, t), lerpByte(a.g, b.g, t), lerpByte(a.b, b.b, t)}; }

std::uint8_t toByte(long v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Hour 0 to 23, minute 0 to 59, then sixteen bytes (five colours and the haze amount).
bool recordInRange(const long (&v)[18]) {
  if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59) return false;
  for (int i = 2; i < 18; ++i)
    if (v[i] < 0 || v[i] > 255) return false;
  return true;
}

}  // namespace

// A single record at noon is enough for every time of day, because Interpolated returns the first
// record up to its time and the last one from its time on.
ColorSet::ColorSet() {
  ColorSetRecord& r = _records[0];
  r.minutes = 720;
  r.colours = {Rgb8{89, 150, 255}, Rgb8{206, 224, 255}, Rgb8{178, 207, 255}, Rgb8{178, 207, 255}, Rgb8{0, 0, 0}};
  r.hazeAmount = 255;
}

int ColorSet::Load(const std::string& path) {
  const auto text = kov::platform::readFileText(path);
  if (!text) return 0;  // no file: the built-in colours stay
  const int count = LoadText(*text);
  if (count == 0) kov::platform::reportFileProblem(path, "no colour set line of 18 numbers; the built-in colours are used");
  return count;
}

int ColorSet::LoadText(const std::string& text) {
  std::array<ColorSetRecord, kMaxRecords> read{};
  int count = 0;
  std::istringstream lines(text);
  std::string line;
  while (count < kMaxRecords && std::getline(lines, line)) {
    // Only the first 120 characters are parsed, so a number that crosses that limit is read cut
    // short.
    if (line.size() > 120) line.resize(120);
    if (line.empty() || line[0] == ';') continue;
    std::istringstream fields(line);
    long v[18];
    int got = 0;
    while (got < 18 && (fields >> v[got])) ++got;
    // Lines with fewer than 18 numbers are skipped; anything after the eighteenth is ignored.
    if (got < 18) continue;
    // A record whose time is not a time of day, or whose colours or haze amount are not
    // bytes, is skipped like a malformed line.
    if (!recordInRange(v)) continue;
    ColorSetRecord r;
    r.minutes = static_cast<std::int32_t>(v[0] * 60 + v[1]);
    // The file gives colour 1, colour 5, then colours 2, 3 and 4.
    const int order[5] = {0, 4, 1, 2, 3};
    // The second colour in the line, v[5] to v[7], goes to slot 4, which Compute uses as the haze.
    for (int c = 0; c < 5; ++c) r.colours[static_cast<std::size_t>(order[c])] = {toByte(v[2 + 3 * c]), toByte(v[3 + 3 * c]), toByte(v[4 + 3 * c])};
    r.hazeAmount = static_cast<std::int32_t>(toByte(v[17]));
    // Interpolation divides by the time between neighbours: keep times strictly increasing.
    if (count > 0 && r.minutes <= read[static_cast<std::size_t>(count - 1)].minutes) continue;
    read[static_cast<std::size_t>(count++)] = r;
  }
  if (count == 0) return 0;
  _records = read;
  _lastIndex = count - 1;
  return count;
}

ColorSetRecord ColorSet::Interpolated(std::uint32_t timeMs) const {
  // Seconds are dropped, and a time past the last record is not wrapped into the next day: it gets
  // the last record.
  const std::int32_t m = static_cast<std::int32_t>(timeMs / 60000u);
  if (m <= _records[0].minutes) return _records[0];
  if (m >= _records[static_cast<std::size_t>(_lastIndex)].minutes) return _records[static_cast<std::size_t>(_lastIndex)];
  // The two returns above guarantee at least two records here with the time strictly between the
  // ends, so the search stops at the first record not earlier than m and k - 1 is valid.
  int k = 1;
  while (k < _lastIndex && _records[static_cast<std::size_t>(k)].minutes < m) ++k;
  const ColorSetRecord& b = _records[static_cast<std::size_t>(k)];
  if (b.minutes == m) return b;
  const ColorSetRecord& a = _records[static_cast<std::size_t>(k - 1)];
  // Between records at 600 and 720 minutes, minute 630 gives 30 / 120 = 0.25.
  const float t = static_cast<float>(m - a.minutes) / static_cast<float>(b.minutes - a.minutes);
  ColorSetRecord r;
  r.minutes = m;
  for (std::size_t c = 0; c < 5; ++c) r.colours[c] = lerp(a.colours[c], b.colours[c], t);
  r.hazeAmount = static_cast<std::int32_t>(a.hazeAmount * (1.0f - t) + b.hazeAmount * t);
  return r;
}

ColorSetOutput ColorSet::Compute(std::uint32_t timeMs, int headingDegrees) const {
  const ColorSetRecord r = Interpolated(timeMs);
  ColorSetOutput out;
  out.zenith = r.colours[0];
  out.haze = r.colours[4];
  out.hazeAmount = r.hazeAmount;
  int v = (180 - headingDegrees) % 360;
  // The remainder keeps the sign of its left operand: heading 270 gives -90, which becomes 270.
  if (v < 0) v += 360;
  float angle = std::fabs(static_cast<float>(v) - sunAzimuth);
  angle = std::fmod(angle, 360.0f);
  // Folds the difference to the shorter way round: 340 degrees apart is really 20.
  if (angle > 180.0f) angle = 360.0f - angle;
  const float u = angle / 90.0f;
  const int i = static_cast<int>(u);
  // Taking the ceiling instead of i + 1 keeps the index off the haze slot: at 180 degrees u is 2
  // and both indices select slot 3. At 45 degrees the result is halfway between slots 1 and 2.
  const int j = static_cast<int>(std::ceil(u));
  out.horizon = lerp(r.colours[static_cast<std::size_t>(1 + i)], r.colours[static_cast<std::size_t>(1 + j)], u - static_cast<float>(i));
  return out;
}

std::uint32_t packColourWord(const Rgb8& c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

SunLight computeSunLight(std::uint32_t timeMs, std::uint32_t colourWord, float k, std::int32_t shadowsWord) {
  SunLight light;
  // Day runs from 5:00 to 20:00 as t = 0 to 1. Before 5:00 the unsigned subtraction wraps to a
  // huge number, so 4:00 gives t of about 79 and fails the range test as night, leaving the
  // SunLight defaults in place.
  const float t = static_cast<float>((timeMs % 86400000u) - 18000000u) / 54000000.0f;
  if (t >= 0.0f && t <= 1.0f) {
    light.night = false;
    // These bounds are 8:00 and 17:00; outside them the shadows word is withheld.
    light.daylight = t >= 0.2f && t < 0.8f;
    light.shadows = light.daylight ? shadowsWord : 0;
    light.azimuth = t * 180.0f + 90.0f;
    const float az = light.azimuth * kDegrees;
    // The vector is not of unit length: at azimuth 180 it is (0, 1, -1).
    light.direction[0] = -std::sin(az);
    light.direction[1] = -std::cos(az);
    light.direction[2] = std::cos(az);
    auto channel = [&](int shift) {
      const float c = static_cast<float>((colourWord >> shift) & 0xFF);
      // Blends the channel toward white by k: 100 with k = 0.5 gives 177.
      return static_cast<std::uint8_t>(static_cast<int>(c * (1.0f - k) + 255.0f * k));
    };
    light.colour = {channel(0), channel(8), channel(16)};
    // Rises from 0.2 at both ends of the day to 0.6 at its middle, so it meets the night default
    // without a jump.
    light.intensity = -std::cos(az) * 0.4f + 0.2f;
  }
  // Packed after the branch so that night gets its word too. Red moves from the lowest byte of
  // colourWord to the third byte here.
  light.ambientWord = packColourWord(light.colour);
  return light;
}

