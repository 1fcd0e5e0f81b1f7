/*
 * Runs the profile readers and writers against a real file in the temp directory. The fixture
 * gives a test its own path, the test puts the text it needs there, calls the functions under
 * test, and then compares their results or the raw bytes of the file. The path is the only state
 * the fixture keeps, and a second write() replaces the whole text, so one test can work through
 * several files in turn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini.h"

using namespace kov::platform;

namespace {

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests of this fixture apart. The seed can repeat from run to run, so a
    // file left behind by an aborted run is removed before the test starts.
    _path = (std::filesystem::temp_directory_path() /
             ("kov_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini"))
                .string();
    std::filesystem::remove(_path);
  }
  void TearDown() override { std::filesystem::remove(_path); }
  // Binary mode here and in read() keeps "\r\n" and "\n" as they are, which the write tests
  // compare byte for byte. The temporary stream closes at the end of the statement, so the text is
  // in the file before the next call reads it.
  void write(const std::string& text) { std::ofstream(_path, std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string _path;
};

const char* kSample =
    "; comment line\r\n"
    "[RENDER]\r\n"
    "DeviceDetect=1\r\n"
    "  3DObjectsDir  =  C:\\KOV\\Objects  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "[Terrain]\r\n"
    "SeaLevelPR=-166850\r\n"
    "Padded=   42xyz\r\n"
    "Plus=+7\r\n"
    "Garbage=abc\r\n"
    "[render]\r\n"
    "DeviceDetect=2\r\n";

}  // namespace

TEST_F(IniFile, StringReadsFollowProfileRules) {
  write(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"RENDER", "DeviceDetect", "", "1"},
      {"render", "devicedetect", "", "1"},          // case-blind, first section of that name wins
      {"RENDER", "DeviceDetect ", "", "1"},         // requested key trimmed (trailing blank)
      {"RENDER", "3DObjectsDir", "", "C:\\KOV\\Objects"},  // key and value trimmed
      {"RENDER", "Quoted", "", "  spaced  "},       // one pair of quotes removed
      {"RENDER", "Single", "", "x"},
      {"RENDER", "Empty", "dflt", ""},              // present but empty is not the default
      {"RENDER", "Missing", "dflt", "dflt"},
      {"Nowhere", "DeviceDetect", "dflt", "dflt"},
      {"Terrain", "SeaLevelPR", "", "-166850"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(profileString(c.section, c.key, c.def, _path), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(profileString("RENDER", "Key", "fallback", _path + ".none"), "fallback");
}

// The result counts the characters copied without the closing null: six bytes hold the five of
// C:\KO plus the null, and a size of 1 has room for the null alone, so 0.
TEST_F(IniFile, BufferFormCutsToBufferSizeMinusOne) {
  write(kSample);
  char buffer[6];
  EXPECT_EQ(profileString("RENDER", "3DObjectsDir", "", buffer, sizeof buffer, _path), 5u);
  EXPECT_STREQ(buffer, "C:\\KO");
  EXPECT_EQ(profileString("RENDER", "3DObjectsDir", "", buffer, 1, _path), 0u);
  EXPECT_STREQ(buffer, "");
}

// Digits count up to the first other character, so 42xyz gives 42 and abc gives 0. The default
// stands in only for a missing key, section or file: Garbage and Empty give 0 although 5 was
// passed.
TEST_F(IniFile, IntegerReads) {
  write(kSample);
  struct Case {
    const char* section;
    const char* key;
    int def;
    int expected;
  } cases[] = {
      {"Terrain", "SeaLevelPR", 0, -166850}, {"Terrain", "Padded", 0, 42}, {"Terrain", "Plus", 0, 7},
      {"Terrain", "Garbage", 5, 0},          {"RENDER", "Empty", 5, 0},     {"Terrain", "Missing", 9, 9},
      {"Missing", "Plus", -3, -3},
  };
  for (const Case& c : cases) EXPECT_EQ(profileInt(c.section, c.key, c.def, _path), c.expected) << c.key;
  EXPECT_EQ(profileInt("A", "B", 17, _path + ".none"), 17);
}

TEST_F(IniFile, WritesKeepEveryOtherLine) {
  write("; top\n[A]\nx=1\n; inside\ny=2\n\n[B]\nz=3\n");
  // The key is matched trimmed and case-blind, but the line takes the caller's spelling, so x=1
  // becomes X=10.
  ASSERT_TRUE(writeProfileString("a", "X ", "10", _path));      // replaced in place
  ASSERT_TRUE(writeProfileString("A", "w", "new", _path));      // added after the section's last line
  ASSERT_TRUE(writeProfileString("C", "k", "v", _path));        // new section at the end
  EXPECT_EQ(read(), "; top\n[A]\nX=10\n; inside\ny=2\nw=new\n\n[B]\nz=3\n[C]\nk=v\n");
  EXPECT_EQ(profileString("A", "x", "", _path), "10");
}

TEST_F(IniFile, WriteCreatesMissingFileAndKeepsCrLf) {
  ASSERT_TRUE(writeProfileString("Zized", "FileName", "Resource\\Terrain\\MAP.PTT", _path));
  EXPECT_EQ(profileString("Zized", "FileName", "", _path), "Resource\\Terrain\\MAP.PTT");
  write("[S]\r\nk=1\r\n");
  ASSERT_TRUE(writeProfileString("S", "k", "2", _path));
  EXPECT_EQ(read(), "[S]\r\nk=2\r\n");
}

TEST_F(IniFile, SectionListing) {
  write(kSample);
  // Names come in file order with their own spelling; RENDER and render are listed separately
  // although a lookup treats them as the same name.
  EXPECT_EQ(profileSectionNames(_path), (std::vector<std::string>{"RENDER", "Terrain", "render"}));
  EXPECT_EQ(profileSectionKeys("terrain", _path),
            (std::vector<std::string>{"SeaLevelPR", "Padded", "Plus", "Garbage"}));
}
