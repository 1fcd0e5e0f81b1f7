/*
 * Builds radio phrases from two program-wide tables, templates and particles, and follows one to
 * the speech channel. The fixture's tests parse small tables written by hand, then read back the
 * text and the wave names. The last two tests use the generated tables, the final one with a sound
 * unit on files in its own folder. Since the tables outlive a test, they are cleared before and
 * after each use.
 */
#include "sound/radio_phrase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../test_folder.h"
#include "kernel/settings.h"
#include "platform/paths.h"
#include "sound/recording_sound_manager.h"
#include "sound/sound_unit.h"
#include "soundwriters/radio_writers.h"
#include "soundwriters/sound_writers.h"

using kov::platform::PathService;

namespace {

class RadioPhraseTest : public ::testing::Test {
 protected:
  // A particle line holds the key, the wave name and then the spoken words, which may be several:
  // the key alpha is spoken as "alpha flight".
  RadioPhraseTest() {
    clearPhraseTables();
    parsePhraseParticles(
        "; comment\n"
        "one w_one one\n"
        "two w_two two\n"
        "three w_three three\n"
        ", w_pause ,\n"
        "alpha w_alpha alpha flight\n"
        "12 w_12 twelve\n"
        "1.50 w_f one point five\n"
        "two w_two2 two\n"  // the last line wins
        "\n");
    // In a template, %S, %D and %F take a string, an integer or a float argument, and the digit
    // counts from 1 within that kind.
    parsePhraseTemplates(
        "COUNT one two , three\n"
        "ARGS %S1 %D1 %F1\n"
        "MARKERS one %d1 %X1 %S7 %D2\n"
        "count lower-case keys are their own\n"
        "MISSING one nosuchword two   \n"
        "LONG one one one one one one one one one one one one one one one one one one one one one one\n");
  }
  ~RadioPhraseTest() override { clearPhraseTables(); }
};

TEST_F(RadioPhraseTest, TextsAndParticlesFollowTheTemplate) {
  RadioPhrase phrase;
  phrase.build("COUNT", PhraseArgs{});
  // The text gets a capital first letter and no space before the comma, yet the comma is still a
  // particle of its own, the pause.
  EXPECT_EQ(phrase.text(), "One two, three");
  ASSERT_EQ(phrase.particleCount(), 4);
  EXPECT_EQ(phrase.particle(1).wavName, "w_two2");
  EXPECT_EQ(phrase.particle(2).wavName, "w_pause");

  // Strings fold to upper case for the lookup; integers and floats become their words.
  PhraseArgs args;
  // The float is looked up with two decimals, so 1.5 finds the key 1.50.
  args.addString("AlPhA").addInt(12).addFloat(1.5f);
  phrase.build("ARGS", args);
  EXPECT_EQ(phrase.text(), "Alpha flight twelve one point five");
  EXPECT_EQ(phrase.particleCount(), 3);

  // Built again: only the second build shows.
  phrase.build("COUNT", PhraseArgs{});
  EXPECT_EQ(phrase.text(), "One two, three");
  EXPECT_EQ(phrase.particleCount(), 4);
}

TEST_F(RadioPhraseTest, WhatIsNotInTheTablesAddsNothing) {
  RadioPhrase phrase;
  PhraseArgs args;
  args.addInt(12);
  // Lower-case d, unknown letters and arguments that were never given add nothing.
  phrase.build("MARKERS", args);
  // %D2 asks for a second integer where only 12 was given, so of the five words just the first is
  // left.
  EXPECT_EQ(phrase.text(), "One");
  EXPECT_EQ(phrase.particleCount(), 1);
  // A word the particle table lacks is skipped, not replayed from an old slot.
  phrase.build("MISSING", args);
  EXPECT_EQ(phrase.text(), "One two");
  EXPECT_EQ(phrase.particleCount(), 2);
  EXPECT_EQ(phrase.particle(1).wavName, "w_two2");
  // Template keys keep their case; a missing key is an empty phrase.
  phrase.build("count", args);
  EXPECT_EQ(phrase.particleCount(), 0);
  phrase.build("NOSUCHKEY", args);
  EXPECT_EQ(phrase.text(), "");
  EXPECT_EQ(phrase.particleCount(), 0);
  // At most 20 particles; at most six arguments of each kind.
  phrase.build("LONG", args);
  EXPECT_EQ(phrase.particleCount(), RadioPhrase::kMaxParticles);
  PhraseArgs many;
  for (int i = 0; i < 9; ++i) many.addInt(i);
  EXPECT_EQ(many.intCount(), PhraseArgs::kMaxArgs);
  // The value 7 was offered but dropped, and reading past the sixth argument gives 0.
  EXPECT_EQ(many.intAt(7), 0);
}

TEST(RadioWriters, EveryTemplateWordHasAParticle) {
  clearPhraseTables();
  parsePhraseTemplates(soundwriters::phraseTemplatesText());
  parsePhraseParticles(soundwriters::phraseParticlesText(soundwriters::radioParticles()));
  for (const char* key : {"ACFT_FCTRL_LONG", "ACFT_TAXI_TO_RUNWAY", "ACFT_CLEAR_TO_LAND", "ACFT_ROGER", "SHOT_ENEMY"})
    EXPECT_NE(lookupTemplate(key), nullptr) << key;
  RadioPhrase phrase;
  PhraseArgs args;
  args.addString("Alpha_r").addString("BEARING090").addString("MILES20").addString("FREE_TO_ENGAGE");
  args.addString("HEADING270").addString("DESC_TARGET");
  phrase.build("ACFT_FCTRL_LONG", args);
  // The markers pick arguments by number, not in the order given: the fourth string, the
  // clearance, is spoken after the fifth, the heading.
  EXPECT_EQ(phrase.text(), "Alpha, hostile bearing 090, 20 miles, heading 270, cleared to engage");
  clearPhraseTables();
}

TEST(RadioSpeech, PhrasesQueueOnTheSpeechChannelOnly) {
  TestFolder folder{"kov-radiospeech"};
  const std::filesystem::path savedRoot = PathService::instance().root();
  PathService::instance().setRoot(folder.path());
  std::ofstream(folder / "KOV.ibx") << "[Sound]\nDataFilePath=Data\nSoundFilesPath=Wav\n";
  ASSERT_TRUE(soundwriters::writeSoundFiles((folder / "Data").string(), (folder / "Wav").string()));
  // Starts as true so that the check below proves the call cleared it.
  bool synthesised = true;
  ASSERT_TRUE(soundwriters::writeRadioFiles((folder / "Wav").string(), false, synthesised));
  EXPECT_FALSE(synthesised) << "tests use tones, never the synthesiser";
  // Settings and phrases are dropped once the new root and its files stand, so nothing loaded
  // earlier is used from here on.
  releaseProfileTable();
  clearPhraseTables();
  SoundUnit unit{300};
  ASSERT_EQ(unit.init(100, nullptr), 1);
  soundMngrPtr = &unit;
  {
    // The inner block ends the manager's life before the unit it plays on is shut down.
    RecordingSoundManager manager;
    manager.loadSpeechData();
    EXPECT_GT(phraseTemplateCount(), 10) << "read from the sound-files folder";
    RadioPhrase phrase;
    phrase.build("ACFT_ROGER", PhraseArgs{});
    ASSERT_EQ(phrase.particleCount(), 1);
    manager.sayPhrase(phrase);
    EXPECT_EQ(manager.speechPlayId(), 0u) << "no speech channel: nothing queued";
    manager.beginFlightSound();
    PhraseArgs args;
    args.addString("Alpha_t").addString("MORNING").addInt(9);
    phrase.build("ACFT_TAXI_TO_RUNWAY", args);
    EXPECT_EQ(phrase.text(), "Alpha, good morning, taxi to runway 9");
    manager.sayPhrase(phrase);
    EXPECT_NE(manager.speechPlayId(), 0u);
    // Seven waves for one phrase: each comma is a pause, and "good morning" is two particles.
    EXPECT_EQ(manager.calls().back(), "sayPhrase r_alpha_t r_pause r_good r_morning r_pause r_taxi_to_runway r_9");
    manager.endFlightSound();
  }
  soundMngrPtr = nullptr;
  unit.shutdown();
  clearPhraseTables();
  releaseProfileTable();
  PathService::instance().setRoot(savedRoot);
}

}  // namespace
