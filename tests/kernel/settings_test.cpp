/*
 * Covers the profile reader, the preference words and the text token parsers. Profile values come
 * from files under the path root, which are read into a table on first use and kept there until
 * the table is released. The string reads share one buffer, so a returned pointer holds its text
 * only until the next read. The token parsers keep no state: each returns the position from which
 * the next call goes on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/settings.h"
#include "platform/paths.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

// Points the global path root at a folder of its own and puts the former root back afterwards. The
// table is released at both ends, so no values pass from one test to another.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = own.path();
    previousRoot = kov::platform::PathService::instance().root();
    kov::platform::PathService::instance().setRoot(folder);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a read can open it.
    std::ofstream(folder / "KOV.ibx") << "[Tuning]\nSpeed=12\nRatio=0.75\nWord=notanumber\nNoNumber=nan\nEndless=-inf\n"
                                         "Huge=1e300\nName=  Falcon  \nLong="
                                      << std::string(300, 'x') << "\n";
    releaseProfileTable();
  }
  void TearDown() override {
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(previousRoot);
  }
  TestFolder own{"kov-settings"};
  fs::path folder;
  fs::path previousRoot;
};

TEST_F(SettingsTest, ReadsTypedValuesWithDefaults) {
  EXPECT_EQ(getProfileInt("Tuning", "Speed", 1), 12);
  EXPECT_EQ(getProfileInt("Tuning", "Missing", 5), 5);
  EXPECT_FLOAT_EQ(getProfileFloat("Tuning", "Ratio", 0.0f), 0.75f);
  EXPECT_FLOAT_EQ(getProfileFloat("Tuning", "Missing", 0.15f), 0.15f);
  // Text that is no number reads as 0, not as the default; the default is for missing keys and for
  // the values below.
  EXPECT_FLOAT_EQ(getProfileFloat("Tuning", "Word", 3.0f), 0.0f);
  // A value that is no finite float keeps the default.
  for (const char* key : {"NoNumber", "Endless", "Huge"}) EXPECT_FLOAT_EQ(getProfileFloat("Tuning", key, 0.25f), 0.25f) << key;
  EXPECT_STREQ(getProfileString("Tuning", "Name", "x"), "Falcon");
  EXPECT_STREQ(getProfileString("Nowhere", "Name", "default"), "default");
  EXPECT_EQ(getProfileInt("Tuning", "Speed", 1, 7), 1);  // an unknown file index gives the default
}

TEST_F(SettingsTest, EveryReadEmptiesTheSharedStringBuffer) {
  const char* name = getProfileString("Tuning", "Name", "");
  ASSERT_STREQ(name, "Falcon");
  // The copy is taken before the next read and therefore outlives the buffer, unlike the pointer
  // in name.
  std::string kept = getProfileStdString("Tuning", "Name", "");
  getProfileInt("Tuning", "Speed", 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(kept, "Falcon");
  name = getProfileString("Tuning", "Name", "");
  getProfileFloat("Tuning", "Ratio", 0.0f);  // the float read passes through the same buffer
  EXPECT_STRNE(name, "Falcon");
}

TEST_F(SettingsTest, LongValuesAreCutTo255Characters) {
  EXPECT_EQ(std::strlen(getProfileString("Tuning", "Long", "")), 255u);
  EXPECT_EQ(getProfileStdString("Tuning", "Long", "").size(), 255u);
}

TEST_F(SettingsTest, TableIsRebuiltAfterRelease) {
  EXPECT_EQ(getProfileInt("Tuning", "Speed", 0), 12);
  EXPECT_TRUE(profileTableExists());
  // Without this release the next read would still answer 12 from the table, whatever the file
  // says.
  releaseProfileTable();
  EXPECT_FALSE(profileTableExists());
  std::ofstream(folder / "KOV.ibx") << "[Tuning]\nSpeed=13\n";
  EXPECT_EQ(getProfileInt("Tuning", "Speed", 0), 13);
  // Index 0 is the main file, so the first added one gets 1. The file does not exist yet at this
  // point, since registering does not need it.
  int index = registerProfileFile("Other.ibx");
  EXPECT_EQ(index, 1);
  std::ofstream(folder / "Other.ibx") << "[A]\nB=4\n";
  EXPECT_EQ(getProfileInt("A", "B", 0, index), 4);
  // The same name may be registered again and takes a new index each time, until the table is full
  // and -1 comes back.
  for (int i = 2; i < kMaxProfileFiles; ++i) EXPECT_EQ(registerProfileFile("More.ibx"), i);
  EXPECT_EQ(registerProfileFile("OneTooMany.ibx"), -1);
}

TEST(SimPreferencesTest, Defaults) {
  SimPreferences& prefs = SimPreferences::instance();
  // The preferences are one shared instance, so the defaults are restored before they are
  // compared.
  prefs.reset();
  const int expected[SimPreferences::kWords] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1};
  for (int i = 0; i < SimPreferences::kWords; ++i) EXPECT_EQ(prefs.word(i), expected[i]) << i;
  EXPECT_EQ(prefs.difficulty(), 1);
  prefs.setWord(99, 5);  // outside the words: ignored
  EXPECT_EQ(prefs.word(99), 0);
}

TEST(TextTokenTest, IntegerAndFloatTokens) {
  const char* text = "  x=-12 y";
  int value = 0;
  const char* after = parseIntToken(text, &value);
  // The parser passes over the text before the number, takes the sign along and returns the
  // position just after the last digit, here index 7.
  EXPECT_EQ(value, -12);
  EXPECT_EQ(after, text + 7);
  EXPECT_EQ(parseIntToken("no digits here", &value), nullptr);
  EXPECT_EQ(parseIntToken("   ", &value), nullptr);
  EXPECT_EQ(parseIntToken(nullptr, &value), nullptr);
  const char* floats = "3.25,4";
  float f = 0.0f;
  after = parseFloatToken(floats, &f);
  EXPECT_FLOAT_EQ(f, 3.25f);
  EXPECT_EQ(after, floats + 4);
  // The parse starts at the comma and steps over it, so a list can be read by passing the returned
  // position back in.
  after = parseFloatToken(after, &f);
  EXPECT_FLOAT_EQ(f, 4.0f);
}

TEST(TextTokenTest, SignsCountOnlyDirectlyBeforeADigit) {
  const char* text = "a-b+7z";
  int value = 0;
  // The minus stands before a letter and is ignored, while the plus belongs to the 7; the result
  // points at the z.
  EXPECT_EQ(parseIntToken(text, &value), text + 5);
  EXPECT_EQ(value, 7);
  // The move past the number also passes a sign that is directly followed by a digit.
  const char* range = "10-20 5";
  // Only 10 is stored, but the position moves past -20 as well, so a following call would find the
  // 5.
  EXPECT_EQ(parseIntToken(range, &value), range + 5);
  EXPECT_EQ(value, 10);
  const char* floats = "1.5-2.5,3";
  float f = 0.0f;
  EXPECT_EQ(parseFloatToken(floats, &f), floats + 7);
  EXPECT_FLOAT_EQ(f, 1.5f);
}

TEST(TextTokenTest, WordTokenWithCapacity) {
  const char* text = "\t alpha beta";
  char word[16];
  const char* after = readWordToken(text, word, sizeof word);
  EXPECT_STREQ(word, "alpha");
  EXPECT_EQ(after, text + 7);
  after = readWordToken(after, word, sizeof word);
  EXPECT_STREQ(word, "beta");
  after = readWordToken(after, word, sizeof word);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(*after, '\0');
  // A word longer than the buffer is cut; the position still passes the whole word.
  const char* longText = "abcdefghijklmnop rest";
  // Room for four characters and the terminator.
  char small[5];
  after = readWordToken(longText, small, sizeof small);
  EXPECT_STREQ(small, "abcd");
  EXPECT_EQ(after, longText + 16);
  // With no buffer and capacity 0 nothing is written, and the call just steps over the word.
  EXPECT_EQ(readWordToken(longText, nullptr, 0), longText + 16);
}

}  // namespace
