/*
 * Runs the world builder on small generators in a temporary folder. A build calls the generators
 * whose program, source or written files have changed, and the report names what ran, what was
 * kept for the player and what is damaged. Settings files that belong to the player survive a
 * normal build and are replaced only by a forced one. The tests change files in the content or the
 * world folder between builds and compare the report with what is then on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kovdata/world_builder.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode keeps line ends such as \r\n as they are given, so the byte-for-byte comparisons
// hold on every platform.
void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// What the stand-in generators did, for the test to read.
int g_terrainRuns = 0;
bool g_terrainFails = false;

// Asks keepPlayerFile before each copy and skips the file if the player's version is to stay. A
// skipped file counts as success, so the build goes on.
bool copySettings(const kovdata::WorldContext& world) {
  for (const char* name : {"brix.ini", "KOV.ibx", "Menu/Txt/msgs.trx"}) {
    const fs::path target = world.out / name;
    if (kovdata::keepPlayerFile(world, target)) continue;
    if (!kovdata::writeFile(target, readText(world.content / name))) return false;
  }
  return true;
}

bool writeTerrain(const kovdata::WorldContext& world) {
  ++g_terrainRuns;
  if (g_terrainFails) return false;
  // The terrain depends on its source only; it also tries the player's stream.ini.
  return kovdata::writeFile(world.out / "Resource/Terrain/MAP.PTT", "map of " + readText(world.content / "sources/land.txt")) &&
         kovdata::writeFile(world.out / "stream.ini", "[Settings]\n");
}

class WorldBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_terrainRuns = 0;
    g_terrainFails = false;
    writeText(content / "brix.ini", "[RENDER]\nFullScreen=0\n");
    writeText(content / "KOV.ibx", "[Config]\nDone=1\n");
    writeText(content / "Menu/Txt/msgs.trx", "Yes\r\nNo\r\n");
    writeText(content / "sources/land.txt", "hills");
  }
  // Builds with the same program name unless a test gives another one, so a repeated call has no
  // reason of its own to run a generator again. The outcome of the latest build is in report.
  bool build(bool force = false, const std::string& program = "kovdata 1") {
    kovdata::BuildOptions options{out, content, force, program};
    return kovdata::buildWorld(options, generators, &report);
  }
  // Lists what lies next to the world folder, so that a working folder left behind by a build
  // would show up. The names are sorted because a directory iterator gives no fixed order.
  std::vector<std::string> outsideFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay ahead of content and out, which are initialised from it in the order of declaration.
  TestFolder folder{"kov-world"};
  fs::path content = folder / "content";
  fs::path out = folder / "world";
  // Listed against their order on purpose: the smaller number runs first, so content (0) comes
  // before terrain (10) in the report.
  std::vector<kovdata::Generator> generators = {{"terrain", 10, writeTerrain}, {"content", 0, copySettings}};
  kovdata::BuildReport report;
};

TEST_F(WorldBuilderTest, ThePlayersSettingsAreKeptUnlessForced) {
  ASSERT_TRUE(build()) << report.error;
  EXPECT_TRUE(report.fresh);
  EXPECT_EQ(report.ran, (std::vector<std::string>{"content", "terrain"}));
  EXPECT_EQ(readText(out / "stream.ini"), "[Settings]\n");
  // The player turns full screen on and tunes the stream; the developer changes both sources.
  writeText(out / "brix.ini", "[RENDER]\nFullScreen=1\n");
  writeText(out / "stream.ini", "[Settings]\nDecompressedBlocksMem=1000000\n");
  writeText(content / "brix.ini", "[RENDER]\nFullScreen=0\nVSync=1\n");
  writeText(content / "Menu/Txt/msgs.trx", "Yes\r\nNo\r\nMaybe\r\n");
  writeText(content / "sources/land.txt", "mountains");
  ASSERT_TRUE(build()) << report.error;
  EXPECT_FALSE(report.fresh);
  EXPECT_EQ(readText(out / "brix.ini"), "[RENDER]\nFullScreen=1\n");
  EXPECT_EQ(readText(out / "stream.ini"), "[Settings]\nDecompressedBlocksMem=1000000\n");
  EXPECT_EQ(readText(out / "Menu/Txt/msgs.trx"), "Yes\r\nNo\r\nMaybe\r\n");  // not the player's: updated
  EXPECT_EQ(readText(out / "Resource/Terrain/MAP.PTT"), "map of mountains");
  // KOV.ibx is listed although the player never changed it: a settings file is kept because it
  // exists, not because it was edited.
  EXPECT_EQ(report.kept, (std::vector<std::string>{"brix.ini", "KOV.ibx", "stream.ini"}));
  // Asked for, everything is written again.
  ASSERT_TRUE(build(true)) << report.error;
  EXPECT_EQ(readText(out / "brix.ini"), "[RENDER]\nFullScreen=0\nVSync=1\n");
  EXPECT_EQ(readText(out / "stream.ini"), "[Settings]\n");
  EXPECT_TRUE(report.kept.empty());
  EXPECT_EQ(report.ran.size(), 2u);
}

TEST_F(WorldBuilderTest, ADamagedSettingsFileOfThePlayerIsNamedAndKeptUntilForced) {
  ASSERT_TRUE(build()) << report.error;
  EXPECT_TRUE(report.damaged.empty());
  // The length is given because the text contains a zero byte, at which a plain C string would
  // end.
  const std::string garbage("\x7f\x02\0[Zized]\nFileName=x\n", 22);
  writeText(out / "brix.ini", garbage);
  // Cut off inside a section header, which is enough for the file to be reported as damaged.
  writeText(out / "KOV.ibx", "[Config]\nDone=1\n[Pa");
  ASSERT_TRUE(build()) << report.error;
  EXPECT_EQ(report.damaged, (std::vector<std::string>{"brix.ini", "KOV.ibx"}));
  EXPECT_EQ(readText(out / "brix.ini"), garbage) << "the player's file is not repaired behind their back";
  ASSERT_TRUE(build(true)) << report.error;
  EXPECT_TRUE(report.damaged.empty());
  EXPECT_EQ(readText(out / "brix.ini"), "[RENDER]\nFullScreen=0\n");
}

TEST_F(WorldBuilderTest, AGeneratorRunsAgainOnlyWhenItsProgramSourceOrFilesChanged) {
  ASSERT_TRUE(build());
  EXPECT_EQ(g_terrainRuns, 1);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string program;
    std::vector<std::string> ran;
  };
  // The steps run on one world, one after another, and each expects only the generators touched by
  // its own change. An edit of the player's brix.ini runs nothing, while a missing or shortened
  // file that is not the player's brings back the generator that wrote it.
  const Step steps[] = {
      {"nothing changed", [] {}, "kovdata 1", {}},
      {"a copied file changed", [&] { writeText(content / "KOV.ibx", "[Config]\nDone=0\n"); }, "kovdata 1", {"content"}},
      {"the player edited a setting", [&] { writeText(out / "brix.ini", "[RENDER]\nFullScreen=1\n"); }, "kovdata 1", {}},
      {"a source changed", [&] { writeText(content / "sources/land.txt", "sea"); }, "kovdata 1", {"terrain"}},
      {"a written file went missing", [&] { fs::remove(out / "Resource/Terrain/MAP.PTT"); }, "kovdata 1", {"terrain"}},
      {"a written file was cut", [&] { writeText(out / "Menu/Txt/msgs.trx", "Y"); }, "kovdata 1", {"content"}},
      {"the program changed", [] {}, "kovdata 2", {"content", "terrain"}},
  };
  for (const Step& s : steps) {
    s.change();
    ASSERT_TRUE(build(false, s.program)) << s.what << ": " << report.error;
    EXPECT_EQ(report.ran, s.ran) << s.what;
  }
  // The map was deleted and rebuilt after the source changed to sea, so it must show the latest
  // source.
  EXPECT_EQ(readText(out / "Resource/Terrain/MAP.PTT"), "map of sea");
}

TEST_F(WorldBuilderTest, AFailedOrMisdirectedBuildLeavesNoHalfWrittenWorld) {
  // A content folder that is not there: named, and nothing is made.
  kovdata::BuildOptions missing{out, folder / "nonexistent", false, "kovdata 1"};
  EXPECT_FALSE(kovdata::buildWorld(missing, generators, &report));
  EXPECT_EQ(report.error, "content folder " + (folder / "nonexistent").string() + ": no such folder");
  // Only the content folder is there, so the check of the content folder comes before anything is
  // created.
  EXPECT_EQ(outsideFiles(), (std::vector<std::string>{"content"}));
  // A generator that fails on a new world: the world is not there afterwards.
  g_terrainFails = true;
  EXPECT_FALSE(build());
  EXPECT_EQ(report.error, "generator 'terrain' failed");
  // The content generator had already run when terrain failed, so its files must be gone too,
  // along with any working folder.
  EXPECT_EQ(outsideFiles(), (std::vector<std::string>{"content"}));
  // On an existing world the failed generator has no stamp left, so it runs next time.
  g_terrainFails = false;
  ASSERT_TRUE(build());
  writeText(content / "sources/land.txt", "dunes");
  g_terrainFails = true;
  EXPECT_FALSE(build());
  // An existing world is not removed after a failure; the error says that it is incomplete
  // instead.
  EXPECT_NE(report.error.find("incomplete until kovdata runs again"), std::string::npos) << report.error;
  g_terrainFails = false;
  ASSERT_TRUE(build());
  // Only the failed generator is made up for; content had finished and is not run again.
  EXPECT_EQ(report.ran, (std::vector<std::string>{"terrain"}));
  EXPECT_EQ(readText(out / "Resource/Terrain/MAP.PTT"), "map of dunes");
  EXPECT_EQ(outsideFiles(), (std::vector<std::string>{"content", "world"}));
}

}  // namespace
