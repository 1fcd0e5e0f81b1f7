#include "menu/arming_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The whitespace-separated words of the text.
std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool readFloat(std::string_view word, float* out) {
  const std::string s(word);
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str()) return false;
  *out = std::isfinite(v) && v >= 0.0f ? v : 0.0f;
  return true;
}

bool readInt(std::string_view word, long* out) {
  const std::string s(word);
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  *out = v;
  return true;
}

}  // namespace

HardPointLayout HardPointLayout::parse(std::string_view text) {
  HardPointLayout layout;
  const std::vector<std::string_view> words = wordsOf(text);
  std::size_t at = 0;
  const auto next = [&](auto* value, auto reader) { return at < words.size() && reader(words[at++], value); };
  long n = 0;
  if (!next(&layout.baseWeight, readFloat) || !next(&layout.weightLimit, readFloat) || !next(&n, readInt)) return layout;
  for (long i = 0; i < n; ++i) {
    long number = 0, x = 0, y = 0;
    if (!next(&number, readInt) || !next(&x, readInt) || !next(&y, readInt)) break;
    // The aircraft has nine stations; any other number names none of them.
    if (number < 1 || number > CMissionWeapons::kStations) continue;
    constexpr long kSpan = 100000;  // far beyond any picture, well inside an int
    Station& s = layout.stations[static_cast<std::size_t>(number - 1)];
    s = {true, static_cast<int>(std::clamp(x, -kSpan, kSpan)), static_cast<int>(std::clamp(y, -kSpan, kSpan))};
  }
  return layout;
}

HardPointLayout HardPointLayout::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return parse(text);
}

std::string armingFileOfModel(int model) {
  switch (model) {
    case 100: return "F-16";
    case 110: return "F-15";
    case 120: return "F4e";
    case 130: return "Kestrel";
    case 140: return "Lynx2";
    case 160: return "Mig23";
    case 180: return "Mig29";
    case 190: return "Mirage";
    case 200: return "Phantom";
    default: return {};
  }
}

LoadoutWeights loadoutWeights(const CMissionWeapons& weapons, int flight, float baseWeight) {
  LoadoutWeights w;
  w.total = baseWeight;
  if (flight < 1 || flight >= CMissionWeapons::kFlights) return w;
  for (int s = 0; s < CMissionWeapons::kStations; ++s) {
    const LoadoutEntry& e = weapons.workingLoadout[static_cast<std::size_t>(CMissionWeapons::cell(flight, s))];
    const MissionWeaponRecord* r = weapons.findRecord(e.weaponId);
    if (!r || e.count == 0) continue;
    const float weight = static_cast<float>(e.count) * r->unitWeight;
    w.total += weight;
    // Station 4 is the centre line: on neither side.
    if (s < 4) w.left += weight;
    else if (s > 4) w.right += weight;
  }
  return w;
}

int weightAndBalanceBox(const LoadoutWeights& w, float weightLimit) {
  if (w.total > weightLimit) return 50;
  const float tolerance = w.total * 0.05f;
  if (w.right + tolerance < w.left) return 52;
  if (w.right > w.left + tolerance) return 51;
  return 0;
}
