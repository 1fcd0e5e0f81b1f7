// Readers of the main settings file KOV.ibx (in the root folder). The C-style string
// reader returns the one shared result buffer, which every later read of any kind
// empties: callers copy a string they want to keep, or use getProfileStdString.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kProfileFileKov = 0;
inline constexpr std::size_t kProfileBufferSize = 256;
inline constexpr int kMaxProfileFiles = 15;

int getProfileInt(std::string_view section, std::string_view key, int defaultValue, int fileIndex = kProfileFileKov);
// At most 255 characters of the value, in the shared buffer.
const char* getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             int fileIndex = kProfileFileKov);
// The same value as an owned string (the shared buffer is emptied like any other read).
std::string getProfileStdString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                int fileIndex = kProfileFileKov);
float getProfileFloat(std::string_view section, std::string_view key, float defaultValue);

// Appends a file of the root folder to the table and returns its index (-1 when full).
int registerProfileFile(std::string_view fileName);
// Deletes the table; the next read builds it again.
void releaseProfileTable();
// Whether the table exists (built by the first read).
bool profileTableExists();
// The native path of a table entry (empty for an unknown index).
std::string profileFilePath(int fileIndex);

// The simulation's copy of the player's option switches: 21 words; word 20 is the
// difficulty level.
class SimPreferences {
 public:
  static constexpr int kWords = 21;
  static SimPreferences& instance();

  std::int32_t word(int i) const { return i >= 0 && i < kWords ? _words[i] : 0; }
  void setWord(int i, std::int32_t value) {
    if (i >= 0 && i < kWords) _words[i] = value;
  }
  std::int32_t difficulty() const { return _words[20]; }
  // Back to the defaults (tests).
  void reset();

 private:
  SimPreferences();
  std::int32_t _words[kWords];
};

// KOV.ibx [Multiplayer] PreferencesApply, read when SimPreferences is created.
extern std::int32_t preferencesApply;

// Text-token helpers for the lines of the .trx text tables.
const char* skipBlanks(const char* text);
// The next integer and the position after it; null at the end of the text.
const char* parseIntToken(const char* text, int* value);
const char* parseFloatToken(const char* text, float* value);
// Copies the next word into output (at most capacity - 1 characters and a terminator;
// a longer word is cut) and returns the position after the whole word.
const char* readWordToken(const char* text, char* output, std::size_t capacity);
