// Settings files written whole or not at all, and damaged ones named: many writers and
// readers of one file at once, writes that change nothing, files that do not read as
// settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "test_folder.h"

using namespace kov::platform;

namespace {

// A profile of the size of the world's brix.ini, its last line a marker a reader looks for.
std::string fullProfile() {
  std::string text = "; settings\n";
  for (int s = 0; s < 6; ++s) {
    text += "[Section" + std::to_string(s) + "]\n";
    // The value encodes its place: Section5, Key4 holds "value 54", which the readers below look
    // up.
    for (int k = 0; k < 5; ++k) text += "Key" + std::to_string(k) + "=value " + std::to_string(s * 10 + k) + "\n";
  }
  // The marker stands at the very end, so a file cut anywhere before its end lacks it.
  return text + "[Zized]\nFileName=start\n[End]\nLast=1\n";
}

// Tells a rewritten file from a replaced one: a write in place keeps the inode, a new file renamed
// over the old name brings another. Gives 0 when the file cannot be examined.
ino_t inodeOf(const std::filesystem::path& file) {
  struct stat s {};
  return ::stat(file.c_str(), &s) == 0 ? s.st_ino : 0;
}

}  // namespace

// Six writers replace the file while three readers check that what they read is whole. Each read
// must find either the old content or the new, with no moment at which the file is missing, empty
// or partly written.
TEST(SettingsFile, ManyWritersAndReadersAtOnceNeverSeeAShortFile) {
  TestFolder folder("kov-settings");
  const std::string file = (folder / "brix.ini").string();
  const std::string start = fullProfile();
  // Written before the threads start, so that a reader finds a complete file from its first pass.
  ASSERT_TRUE(writeFileBytes(file, start));
  std::atomic<bool> stop{false};
  std::atomic<int> shortReads{0}, reads{0}, failedWrites{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 6; ++w) {
    // The writer number is captured by value, since the loop variable changes while the threads
    // run.
    threads.emplace_back([&, w] {
      for (int i = 0; i < 25; ++i) {
        // Profile writes and whole-file writes alike, each a value of its own.
        const bool ok = (i % 5 == 4) ? writeFileBytes(file, start)
                                     : writeProfileString("Zized", "FileName",
                                                          "Resource\\Terrain\\MAP" + std::to_string(w * 100 + i), file);
        if (!ok) ++failedWrites;
      }
    });
  }
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      while (!stop) {
        const std::optional<std::string> text = readFileText(file);
        ++reads;
        // The starting size is a lower bound, because each profile write puts a longer value in
        // place of "start". The profileString lookup opens the file again and so checks a second
        // read of its own.
        if (!text || text->size() < start.size() || text->find("[End]\nLast=1\n") == std::string::npos ||
            profileString("Section5", "Key4", "", file) != "value 54")
          ++shortReads;
      }
    });
  }
  // The first six threads are the writers. They are joined before stop is set, so the readers keep
  // reading for as long as writes go on.
  for (int w = 0; w < 6; ++w) threads[static_cast<std::size_t>(w)].join();
  stop = true;
  for (std::size_t t = 6; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(failedWrites, 0);
  // Without a single read, the zero below would prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(shortReads, 0);
  EXPECT_EQ(profileString("End", "Last", "", file), "1");
  // No temporary file stays behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"brix.ini"});
}

TEST(SettingsFile, AWriteThatChangesNothingWritesNothingAndAChangeKeepsThePermissions) {
  TestFolder folder("kov-settings");
  const std::filesystem::path file = folder / "brix.ini";
  ASSERT_TRUE(writeFileBytes(file, std::string("[Zized]\nFileName = Resource\\Terrain\\MAP.PTT\n")));
  ::chmod(file.c_str(), 0640);
  const ino_t before = inodeOf(file);
  // The section is found in another letter case, and the blanks around the equals sign are not
  // part of the value, so this counts as no change.
  ASSERT_TRUE(writeProfileString("zized", "FileName", "Resource\\Terrain\\MAP.PTT", file.string()));
  EXPECT_EQ(inodeOf(file), before) << "the same value: the file is not touched";
  EXPECT_EQ(readFileText(file), "[Zized]\nFileName = Resource\\Terrain\\MAP.PTT\n");
  // A changed value rewrites its line without the blanks around the equals sign.
  ASSERT_TRUE(writeProfileString("Zized", "FileName", "D:\\Resource\\Terrain\\MAP.PTT", file.string()));
  EXPECT_NE(inodeOf(file), before) << "a new file took the old one's name";
  EXPECT_EQ(readFileText(file), "[Zized]\nFileName=D:\\Resource\\Terrain\\MAP.PTT\n");
  struct stat s {};
  ASSERT_EQ(::stat(file.c_str(), &s), 0);
  // The mask drops the file type bits. The replacement is a new file, so the old mode has to be
  // carried over to it.
  EXPECT_EQ(s.st_mode & 07777, 0640u);
}

// Renaming a new file over the link would turn the link into a plain file and leave the real one
// stale, so the write has to go to the link's target.
TEST(SettingsFile, ALinkedSettingsFileStaysLinked) {
  TestFolder folder("kov-settings");
  std::filesystem::create_directory(folder / "dotfiles");
  const std::filesystem::path real = folder / "dotfiles" / "brix.ini";
  ASSERT_TRUE(writeFileBytes(real, std::string("[Zized]\nFileName=old\n")));
  std::filesystem::create_symlink(real, folder / "brix.ini");
  ASSERT_TRUE(writeProfileString("Zized", "FileName", "new", (folder / "brix.ini").string()));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "brix.ini"));
  EXPECT_EQ(readFileText(real), "[Zized]\nFileName=new\n");
}

TEST(SettingsFile, AFailedWriteSaysWhyAndLeavesNothingBehind) {
  TestFolder folder("kov-settings");
  std::string reason;
  // The parent folder is missing and may not be created, so the write fails with the system's own
  // error text.
  EXPECT_FALSE(writeFileBytes(folder / "no folder" / "brix.ini", std::string("[A]\n"), MakeFolders::No, &reason));
  EXPECT_EQ(reason, "No such file or directory");
  // Here the target itself is a folder. The same string is passed again and must hold the new
  // reason, not the earlier one.
  EXPECT_FALSE(writeFileBytes(folder.path(), std::string("[A]\n"), MakeFolders::No, &reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_TRUE(writeFileBytes(folder / "made" / "brix.ini", std::string("[A]\n"), MakeFolders::Yes));
  EXPECT_EQ(readFileText(folder / "made" / "brix.ini"), "[A]\n");
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename(), "made") << "no temporary file stays behind";
}

TEST(SettingsFile, WhatDoesNotReadAsSettingsIsNamedAndNeverWrittenTo) {
  struct Case {
    const char* what;
    std::string text;
    std::string problem;  // "" for a sound file
  };
  // Byte positions count from 0 and lines from 1: in the first row, "[A]", the line break and
  // "x=1" fill bytes 0 to 6, so the NUL is byte 7. That row gives its length, 9, because a plain
  // literal would end at the NUL.
  const std::vector<Case> cases = {
      {"NUL", std::string("[A]\nx=1\0\n", 9), "holds a NUL byte (byte 7)"},
      {"control byte", "[A]\nx=\x1b[0m\n", "holds the control byte 0x1B (byte 6)"},
      {"cut in a section name", "[A]\nx=1\n[Zi", "line 3 opens a section name without closing it"},
      {"settings without a section", "x=1\ny=2\n", "holds no [section]"},
      {"empty", "", ""},
      {"comments before the first section", "; top\n\n[A]\r\nx=1\r\n", ""},
      {"tabs and Latin-1 text", "[A]\n\tname=Caf\xe9\n", ""},
      {"comments only", "; nothing here yet\n", ""},
  };
  TestFolder folder("kov-settings");
  const std::string file = (folder / "settings.ini").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(profileTextProblem(c.text), c.problem);
    ASSERT_TRUE(writeFileBytes(file, c.text));
    EXPECT_EQ(profileFileProblem(file), c.problem);
    // The write succeeds exactly when the text has no problem, an empty file included; a section
    // that is not there yet is added.
    EXPECT_EQ(writeProfileString("Zized", "FileName", "MAP.PTT", file), c.problem.empty());
    if (!c.problem.empty()) {
      EXPECT_EQ(readFileText(file), c.text) << "not a byte added";
    }
  }
  // A missing file counts as having no problem, the same answer as for a sound one.
  EXPECT_EQ(profileFileProblem((folder / "missing.ini").string()), "");
}

TEST(SettingsFile, ADamagedSettingsFileIsNamedOnceWithItsCause) {
  TestFolder folder("kov-settings");
  const std::string file = (folder / "KOV.ibx").string();
  std::vector<std::string> lines;
  setNoticeSink([&](std::string_view line) { lines.emplace_back(line); });
  const std::string tail = ": the file is damaged or not a settings file; run kovdata --force to write a new one";
  // The result says whether the file is damaged at this call, not whether a notice was sent.
  const auto report = [&] {
    return reportDamagedSettingsFile(file, {"Path", "Config"}, "run kovdata --force to write a new one");
  };
  EXPECT_FALSE(report()) << "a missing file is not named here";
  ASSERT_TRUE(writeFileBytes(file, std::string("[Window]\nWidth=800\n")));
  EXPECT_TRUE(report());
  // Still damaged for the same cause, so the result stays true but no second line is sent.
  EXPECT_TRUE(report());
  // The cause is now different, and that earns a line of its own. Byte 0xFF passes as text, so the
  // control byte at position 1 is the one named.
  ASSERT_TRUE(writeFileBytes(file, std::string("\xff\x01garbage")));
  EXPECT_TRUE(report());
  ASSERT_TRUE(writeFileBytes(file, std::string("[config]\nDone=1\n")));  // any known section, any letter case
  EXPECT_FALSE(report());
  setNoticeSink({});
  // Three calls returned true, yet two lines came out: one for each cause.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "kovjets: " + displayPath(file) + ": no [Path] section" + tail,
                       "kovjets: " + displayPath(file) + ": holds the control byte 0x01 (byte 1)" + tail}));
}
