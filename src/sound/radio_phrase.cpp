/*
 * Turns a template key and its arguments into a radio phrase: a list of WAV names plus readable
 * text. The parse functions fill two process-wide tables, and build() yields an empty phrase until
 * the template it needs is loaded. build() walks the words of the template line, sending plain
 * ones to addParticle() and those starting with % to addArgument(), which turns the argument into
 * a word and passes it to addParticle() as well. Spoken numbers therefore need particles of their
 * own.
 */
#include "sound/radio_phrase.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/file_io.h"

namespace {

constexpr std::size_t kMaxLine = 255;

std::unordered_map<std::string, PhraseParticle>& particleMap() {
  // Created on the first call, so the table is usable whatever the order of static initialisation.
  static std::unordered_map<std::string, PhraseParticle> map;
  return map;
}

std::unordered_map<std::string, std::string>& templateMap() {
  static std::unordered_map<std::string, std::string> map;
  return map;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string upper(std::string_view word) {
  std::string out(word);
  // The cast to unsigned char matters because toupper is undefined for negative values, which a
  // plain char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits off the next word of line from pos; pos ends after it.
std::string_view nextWord(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  const std::size_t begin = pos;
  while (pos < line.size() && !isBlank(line[pos])) ++pos;
  // At the end of the line this is an empty view, which callers take as the sign that no words are
  // left.
  return line.substr(begin, pos - begin);
}

// Trims blanks at both ends but keeps those inside, so a text of several words stays whole.
std::string_view restOf(std::string_view line, std::size_t pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  std::string_view rest = line.substr(pos);
  while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
  return rest;
}

// Calls take(line) for each line that is neither empty nor a ";" comment, cut at 255.
template <typename Take>
void forEachLine(std::string_view text, Take take) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Steps over the newline; after a last line without one, pos becomes size() + 1 and the loop
    // ends.
    pos = end + 1;
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only a semicolon in the first column makes a comment. A line of blanks still reaches take,
    // which finds no word and returns.
    if (line.empty() || line.front() == ';') continue;
    take(line);
  }
}

bool readText(const std::string& path, std::string& text) {
  const std::optional<std::vector<std::uint8_t>> bytes = kov::platform::readFileBytes(path);
  if (!bytes) return false;
  text.assign(bytes->begin(), bytes->end());
  return true;
}

}  // namespace

// Only the counts are reset; old values stay in the arrays but the accessors check the counts and
// never hand them out.
void PhraseArgs::clear() { _stringCount = _intCount = _floatCount = 0; }

// A null becomes an empty string that still uses a slot, so later arguments keep their %S numbers.
PhraseArgs& PhraseArgs::addString(const char* value) { return addStringValue(value ? value : ""); }

PhraseArgs& PhraseArgs::addStringValue(const std::string& value) {
  if (_stringCount < kMaxArgs) _strings[static_cast<std::size_t>(_stringCount++)] = value;
  return *this;
}

PhraseArgs& PhraseArgs::addInt(std::int32_t value) {
  if (_intCount < kMaxArgs) _ints[static_cast<std::size_t>(_intCount++)] = value;
  return *this;
}

PhraseArgs& PhraseArgs::addFloat(float value) {
  if (_floatCount < kMaxArgs) _floats[static_cast<std::size_t>(_floatCount++)] = value;
  return *this;
}

const std::string& PhraseArgs::stringAt(int index) const {
  static const std::string kEmpty;
  return index >= 0 && index < _stringCount ? _strings[static_cast<std::size_t>(index)] : kEmpty;
}

std::int32_t PhraseArgs::intAt(int index) const {
  return index >= 0 && index < _intCount ? _ints[static_cast<std::size_t>(index)] : 0;
}

float PhraseArgs::floatAt(int index) const {
  return index >= 0 && index < _floatCount ? _floats[static_cast<std::size_t>(index)] : 0.0f;
}

void RadioPhrase::clear() {
  _text.clear();
  _count = 0;
}

void RadioPhrase::build(const char* key, const PhraseArgs& args) {
  // Clearing before the lookup means an unknown key leaves an empty phrase, not the previous one.
  clear();
  const std::string* found = key ? lookupTemplate(key) : nullptr;
  if (!found) return;
  const std::string_view line = std::string_view(*found).substr(0, kMaxLine);
  std::size_t pos = 0;
  for (;;) {
    const std::string_view word = nextWord(line, pos);
    if (word.empty()) break;
    if (word.front() == '%') {
      addArgument(word, args);
    } else {
      addParticle(word);
    }
  }
}

void RadioPhrase::addParticle(std::string_view word) {
  // A missing word is skipped rather than replaying whatever a slot held before.
  if (word.empty() || _count >= kMaxParticles) return;
  const PhraseParticle* found = lookupParticle(word);
  if (!found) return;
  PhraseParticle& slot = _particles[static_cast<std::size_t>(_count)];
  // Copied, so a built phrase stays valid when the tables are cleared or reloaded.
  slot = *found;
  std::string text = slot.text;
  // The first particle and any word starting with a comma join without a space and get a capital.
  // Texts "viper", "," and "break" become "Viper, break".
  if (_count > 0 && word.front() != ',') {
    _text += ' ';
  } else if (!text.empty()) {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  _text += text;
  ++_count;
}

void RadioPhrase::addArgument(std::string_view marker, const PhraseArgs& args) {
  if (!marker.empty() && marker.front() == '%') marker.remove_prefix(1);
  if (marker.empty()) return;
  const char letter = marker.front();
  int number = 0;
  // Stops at the first non-digit, so "%S2," reads 2 and picks index 1. The limit of 100 ends the
  // loop after three digits at most for a number such as 999, which rules out overflow. A marker
  // without digits gives index -1, which the range checks below reject.
  for (std::size_t i = 1; i < marker.size() && std::isdigit(static_cast<unsigned char>(marker[i])) && number < 100; ++i)
    number = number * 10 + (marker[i] - '0');
  const int index = number - 1;
  char word[32];
  switch (letter) {
    case 'D':
      if (index < 0 || index >= args.intCount()) return;
      // The digits serve as a lookup word: 270 is spoken only if the table has a particle "270".
      std::snprintf(word, sizeof word, "%d", static_cast<int>(args.intAt(index)));
      addParticle(word);
      break;
    case 'F':
      // Two decimals; snprintf of the C library writes a point under the "C" locale the
      // program keeps.
      if (index < 0 || index >= args.floatCount()) return;
      std::snprintf(word, sizeof word, "%.2f", static_cast<double>(args.floatAt(index)));
      addParticle(word);
      break;
    case 'S':
      if (index < 0 || index >= args.stringCount()) return;
      addParticle(args.stringAt(index));
      break;
    default: break;
  }
}

void parsePhraseParticles(std::string_view text) {
  forEachLine(text, [](std::string_view line) {
    std::size_t pos = 0;
    const std::string_view word = nextWord(line, pos);
    const std::string_view wav = nextWord(line, pos);
    if (word.empty()) return;
    // Stored in upper case to match lookupParticle(), which makes particle words case-insensitive.
    // The line "nine n9 niner" gives key NINE, WAV n9 and text niner.
    particleMap()[upper(word)] = PhraseParticle{std::string(wav), std::string(restOf(line, pos))};
  });
}

void parsePhraseTemplates(std::string_view text) {
  forEachLine(text, [](std::string_view line) {
    std::size_t pos = 0;
    const std::string_view key = nextWord(line, pos);
    if (key.empty()) return;
    // Template keys keep their case, so a lookup must spell them exactly as the table does.
    templateMap()[std::string(key)] = std::string(restOf(line, pos));
  });
}

bool readPhraseParticles(const std::string& path) {
  std::string text;
  if (!readText(path, text)) return false;
  parsePhraseParticles(text);
  return true;
}

bool readPhraseTemplates(const std::string& path) {
  std::string text;
  if (!readText(path, text)) return false;
  parsePhraseTemplates(text);
  return true;
}

void clearPhraseTables() {
  particleMap().clear();
  templateMap().clear();
}

// The pointer leads into the map: it survives later insertions but not clearPhraseTables().
const PhraseParticle* lookupParticle(std::string_view word) {
  const auto found = particleMap().find(upper(word));
  return found == particleMap().end() ? nullptr : &found->second;
}

const std::string* lookupTemplate(std::string_view key) {
  const auto found = templateMap().find(std::string(key));
  return found == templateMap().end() ? nullptr : &found->second;
}

int phraseParticleCount() { return static_cast<int>(particleMap().size()); }
int phraseTemplateCount() { return static_cast<int>(templateMap().size()); }
