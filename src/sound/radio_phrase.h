// Radio messages built from words: a template (PhraseTemplates.trx) is a line of particle
// words and argument markers (%S1, %D2, %F1); each particle (PhraseParticalsData.trx) is a
// WAV file and the text it says. A built RadioPhrase holds the chain of WAV names to speak
// and the readable text for the cockpit message line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct PhraseParticle {
  std::string wavName;
  std::string text;
};

// Up to six arguments of each kind; further ones are ignored.
class PhraseArgs {
 public:
  static constexpr int kMaxArgs = 6;

  PhraseArgs() = default;
  void clear();
  PhraseArgs& addString(const char* value);
  PhraseArgs& addStringValue(const std::string& value);
  PhraseArgs& addInt(std::int32_t value);
  PhraseArgs& addFloat(float value);
  // Index from 0; an index outside the used ones gives "" or 0.
  const std::string& stringAt(int index) const;
  std::int32_t intAt(int index) const;
  float floatAt(int index) const;
  int stringCount() const { return _stringCount; }
  int intCount() const { return _intCount; }
  int floatCount() const { return _floatCount; }

 private:
  std::array<std::string, kMaxArgs> _strings{};
  int _stringCount = 0;
  std::array<std::int32_t, kMaxArgs> _ints{};
  int _intCount = 0;
  std::array<float, kMaxArgs> _floats{};
  int _floatCount = 0;
};

class RadioPhrase {
 public:
  static constexpr int kMaxParticles = 20;

  RadioPhrase() = default;
  void clear();
  // Builds the phrase of the template key; a missing key leaves it empty.
  void build(const char* key, const PhraseArgs& args);
  // Adds the particle of the word (upper-cased); a missing or empty word, or a full
  // phrase, adds nothing.
  void addParticle(std::string_view word);
  // Adds the word an argument marker ("%S1", "D2") names.
  void addArgument(std::string_view marker, const PhraseArgs& args);

  const std::string& text() const { return _text; }
  int particleCount() const { return _count; }
  const PhraseParticle& particle(int index) const { return _particles[static_cast<std::size_t>(index)]; }

 private:
  std::string _text;
  std::array<PhraseParticle, kMaxParticles> _particles{};
  int _count = 0;
};

// The two tables, read from files or text; a later line of the same key replaces an
// earlier one. Reading a missing file leaves the table empty and returns false.
bool readPhraseParticles(const std::string& path);
bool readPhraseTemplates(const std::string& path);
void parsePhraseParticles(std::string_view text);
void parsePhraseTemplates(std::string_view text);
void clearPhraseTables();
const PhraseParticle* lookupParticle(std::string_view word);
const std::string* lookupTemplate(std::string_view key);
int phraseParticleCount();
int phraseTemplateCount();
