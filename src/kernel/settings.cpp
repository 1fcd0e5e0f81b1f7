/*
 * Reads settings from a numbered table of profile files, keeps the simulation preferences and
 * splits text into number and word tokens. The table is built on first use with KOV.ibx at index
 * 0, and registerProfileFile() appends to it. Profile reads share the table's one text buffer, so
 * a returned text lasts until the next read or release. The token functions return the position
 * after their token, so calls can be chained along a line.
 */
#include "kernel/settings.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/checked_number.h"
#include "platform/ini.h"
#include "platform/paths.h"

std::int32_t preferencesApply = 0;

namespace {

struct ProfileTable {
  std::vector<std::string> paths;
  char buffer[kProfileBufferSize] = {};
};

std::unique_ptr<ProfileTable>& tableSlot() {
  static std::unique_ptr<ProfileTable> table;
  return table;
}

ProfileTable& table() {
  auto& slot = tableSlot();
  if (!slot) {
    slot = std::make_unique<ProfileTable>();
    // Registration stops at this same count, so the vector does not reallocate and pointers from
    // pathOf() stay valid until the table is released.
    slot->paths.reserve(kMaxProfileFiles);
    slot->paths.push_back(kov::platform::resolvePath("KOV.ibx"));
  }
  return *slot;
}

// Every read starts by emptying the shared buffer.
ProfileTable& beginRead() {
  ProfileTable& t = table();
  t.buffer[0] = '\0';
  return t;
}

// Null for a negative or unregistered index; the readers then fall back to the caller's default.
const std::string* pathOf(ProfileTable& t, int fileIndex) {
  if (fileIndex < 0 || static_cast<std::size_t>(fileIndex) >= t.paths.size()) return nullptr;
  return &t.paths[static_cast<std::size_t>(fileIndex)];
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves to the first digit, or a sign directly followed by one; null at the end.
const char* findNumberStart(const char* p) {
  for (; *p; ++p) {
    if (isDigit(*p)) return p;
    if ((*p == '+' || *p == '-') && isDigit(p[1])) return p;
  }
  return nullptr;
}

// Moves past a number: past digits, past signs directly followed by a digit and, for
// floats, past full stops. A range such as "10-20" is passed as one token.
const char* skipNumber(const char* p, bool fullStops) {
  while (isDigit(*p) || ((*p == '+' || *p == '-') && isDigit(p[1])) || (fullStops && *p == '.')) ++p;
  return p;
}

}  // namespace

// Uses no text itself but still empties the shared buffer, so a pointer kept from
// getProfileString() shows an empty text after this call.
int getProfileInt(std::string_view section, std::string_view key, int defaultValue, int fileIndex) {
  ProfileTable& t = beginRead();
  const std::string* path = pathOf(t, fileIndex);
  if (!path) return defaultValue;
  return kov::platform::profileInt(section, key, defaultValue, *path);
}

// The default must not be a view of an earlier result: the buffer is emptied before the default is
// used. Without a file, a default that is too long is cut to fit the buffer.
const char* getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             int fileIndex) {
  ProfileTable& t = beginRead();
  const std::string* path = pathOf(t, fileIndex);
  if (!path) {
    std::size_t n = std::min(defaultValue.size(), kProfileBufferSize - 1);
    std::memcpy(t.buffer, defaultValue.data(), n);
    t.buffer[n] = '\0';
    return t.buffer;
  }
  kov::platform::profileString(section, key, defaultValue, t.buffer, kProfileBufferSize, *path);
  return t.buffer;
}

// Copies the text, so the result survives later reads.
std::string getProfileStdString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                int fileIndex) {
  return std::string(getProfileString(section, key, defaultValue, fileIndex));
}

float getProfileFloat(std::string_view section, std::string_view key, float defaultValue) {
  char defaultText[64];
  // The default travels as text and is parsed like a stored value. Twenty significant digits bring
  // the same float back: 0.1f is written as 0.10000000149011611938.
  std::snprintf(defaultText, sizeof defaultText, "%.20g", static_cast<double>(defaultValue));
  const char* text = getProfileString(section, key, defaultText, kProfileFileKov);
  // Text that does not start with a number gives 0 here, not the default.
  const double value = std::strtod(text, nullptr);
  // NaN, an infinity or a value beyond float keeps the default.
  return kov::platform::finiteWithin(value, -FLT_MAX, FLT_MAX) ? static_cast<float>(value) : defaultValue;
}

// The first file registered gets index 1, because table() puts the default file in first. A name
// registered twice takes two places, and a full table gives -1.
int registerProfileFile(std::string_view fileName) {
  ProfileTable& t = table();
  if (t.paths.size() >= static_cast<std::size_t>(kMaxProfileFiles)) return -1;
  t.paths.push_back(kov::platform::resolvePath(fileName));
  return static_cast<int>(t.paths.size() - 1);
}

void releaseProfileTable() { tableSlot().reset(); }

// Looks at the slot directly, since asking through table() would create the table.
bool profileTableExists() { return tableSlot() != nullptr; }

std::string profileFilePath(int fileIndex) {
  ProfileTable& t = table();
  const std::string* path = pathOf(t, fileIndex);
  return path ? *path : std::string();
}

SimPreferences& SimPreferences::instance() {
  static SimPreferences preferences;
  return preferences;
}

SimPreferences::SimPreferences() {
  reset();
  // Loaded once, when the instance is first built; reset() restores the words but leaves this
  // global alone. The read also creates the profile table if there is none.
  preferencesApply = getProfileInt("Multiplayer", "PreferencesApply", 0);
}

void SimPreferences::reset() {
  static constexpr std::int32_t kDefaults[kWords] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1};
  std::memcpy(_words, kDefaults, sizeof _words);
}

const char* skipBlanks(const char* text) {
  if (!text) return text;
  while (isBlank(*text)) ++text;
  return text;
}

// Skips anything before the number and returns the position behind it: "abc-12,7" gives -12 and
// leaves ",7". Without a number it returns null and leaves the value unchanged. A full stop ends
// the token.
const char* parseIntToken(const char* text, int* value) {
  if (!text) return nullptr;
  const char* p = findNumberStart(skipBlanks(text));
  if (!p) return nullptr;
  long v = std::strtol(p, nullptr, 10);
  // Matters where long is wider than int: 3000000000 is stored as 2147483647.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  if (value) *value = static_cast<int>(v);
  return skipNumber(p, false);
}

const char* parseFloatToken(const char* text, float* value) {
  if (!text) return nullptr;
  const char* p = findNumberStart(skipBlanks(text));
  if (!p) return nullptr;
  const double v = std::strtod(p, nullptr);
  // An out-of-range number is stored as 0, and the token is still passed, so later tokens keep
  // their places.
  if (value) *value = kov::platform::finiteWithin(v, -FLT_MAX, FLT_MAX) ? static_cast<float>(v) : 0.0f;
  return skipNumber(p, true);
}

const char* readWordToken(const char* text, char* output, std::size_t capacity) {
  if (!text) {
    if (output && capacity > 0) output[0] = '\0';
    return text;
  }
  const char* p = skipBlanks(text);
  std::size_t n = 0;
  while (*p && !isBlank(*p)) {
    // Room is kept for the terminator, and a long word is cut but passed in full: "hello world"
    // with capacity 4 stores "hel" and returns " world". A null output just skips the word.
    if (output && n + 1 < capacity) output[n++] = *p;
    ++p;
  }
  if (output && capacity > 0) output[n] = '\0';
  return p;
}
