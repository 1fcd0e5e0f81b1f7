// What a user reads when the start fails: one line on standard error that names the file
// and the reason, besides the error box, for each way the world can be broken.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell_fixture.h"
#include "streamwriter/stream_writer.h"

namespace {

using shelltest::ShellTest;

// A stream file of two small levels: enough for the real engine to start on.
const std::string& smallStream() {
  // The lambda runs on the first call only. Every later call returns a reference to the same
  // string, so the writer's work is done once for all tests and the reference stays good until the
  // program ends.
  static const std::string bytes = [] {
    streamwriter::StreamFileWriter writer(75, 1);
    // The shifts run from 1 down to 0, which gives a level with 512 in its third and fourth fields
    // (256 << 1) and then one with 256 (256 << 0).
    for (int shift : {1, 0}) {
      streamwriter::LevelLayout level{0, 0, 256 << shift, 256 << shift, shift, 1};
      writer.addLevel(level, [](int column, int row, streamwriter::Tile& tile) {
        // A cheap pattern that differs from tile to tile. Column 1, row 2, byte 9 gives 60 + 60 +
        // 9 % 7 = 122. The cast keeps the low eight bits when a sum passes 255.
        for (std::size_t i = 0; i < tile.rgb.size(); ++i) tile.rgb[i] = static_cast<std::uint8_t>(column * 60 + row * 30 + i % 7);
        for (auto& h : tile.heights) h = 20342;
      });
    }
    const auto v = writer.bytes();
    return std::string(v.begin(), v.end());
  }();
  return bytes;
}

constexpr const char* kStreamBrix =
    "[Resource]\nResource=Resource\n[MENU]\nDataPath=Menu\n[RENDER]\nFullScreen=0\nTerrainType=Stream\n";
// The literal is split after \x7f because E is itself a hex digit and would be read into the
// escape. The text holds NUL bytes, so it must be turned into a string with its length, sizeof
// less one for the closing NUL. Taken as a plain C string it would end after six bytes.
constexpr char kGarbage[] = "\x7f" "ELF\x01\x02\0\0 binary = junk [\xff\xfe";
// The notice that goes with the error box: the text of the box behind the program's prefix. It
// comes last in each list of expected notices.
constexpr const char* kBoxLine = "kovjets: Terrain Manager: Graphics display initialization error";

// Collects the notices of a start in the order they are given, so that a test can compare the
// whole list and catch a missing, extra or repeated line.
class StartupFailureTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    BrixAPI::setEngineFactory({});  // the real terrain engine
    // The sink gets a view, so the text is copied into a string of its own. The lambda holds this,
    // which is why TearDown has to take the sink away again.
    kov::platform::setNoticeSink([this](std::string_view line) { notices.emplace_back(line); });
    write("brix.ini", kStreamBrix);
  }
  void TearDown() override {
    kov::platform::setNoticeSink({});
    ShellTest::TearDown();
  }
  std::vector<std::string> notices;
};

// Builds the world of each case anew, starts the program on it and compares the complete list of
// notices: the damage to brix.ini if there is one, the cause, then the line of the box.
TEST_F(StartupFailureTest, EachBrokenWorldNamesItsFileAndReason) {
  const std::string good = smallStream();
  std::string badMagic = good;
  // Only the first byte changes and the length stays the same, so no truncation message can come
  // in the way of the one about the magic.
  badMagic[0] = 'X';
  struct Case {
    const char* what;
    std::string brix;             // brix.ini
    std::string streamIni;        // stream.ini ("" for none)
    // An optional, because a missing file and an empty one have different messages: nullopt writes
    // no file, an empty string writes one of zero bytes.
    std::optional<std::string> map;  // Resource/Terrain/MAP.PTT (none: missing)
    std::string line;             // the line that names the cause
    std::string damaged = {};     // the line that names brix.ini as damaged, before it
  };
  const std::vector<Case> cases = {
      {"missing map", kStreamBrix, "", std::nullopt,
       "kovjets: Resource/Terrain/MAP.PTT: cannot open: No such file or directory"},
      {"empty map", kStreamBrix, "", std::string(),
       "kovjets: Resource/Terrain/MAP.PTT: empty file (not a terrain stream file)"},
      {"bad magic", kStreamBrix, "", badMagic,
       "kovjets: Resource/Terrain/MAP.PTT: not a terrain stream file (bad magic)"},
      {"cut in the header", kStreamBrix, "", good.substr(0, 100),
       "kovjets: Resource/Terrain/MAP.PTT: truncated (the header ends early)"},
      {"cut before the levels", kStreamBrix, "", good.substr(0, kLevelCountOffset + 2),
       "kovjets: Resource/Terrain/MAP.PTT: truncated (no level table)"},
      {"cut in the blocks", kStreamBrix, "", good.substr(0, good.size() - 10),
       "kovjets: Resource/Terrain/MAP.PTT: corrupt or truncated block table of a level"},
      {"empty brix.ini", "", "", good,
       "kovjets: brix.ini: no [RENDER] TerrainType: the fixed terrain (terrain.bmp) cannot be loaded from the 3D "
       "objects folder; run kovdata or set TerrainType=Stream",
       "kovjets: brix.ini: no [RENDER] section: the file is damaged or not a settings file; run kovdata --force to "
       "write a new one"},
      {"garbage brix.ini", std::string(kGarbage, sizeof kGarbage - 1), "", good,
       "kovjets: brix.ini: no [RENDER] TerrainType: the fixed terrain (terrain.bmp) cannot be loaded from the 3D "
       "objects folder; run kovdata or set TerrainType=Stream",
       "kovjets: brix.ini: holds the control byte 0x7F (byte 0): the file is damaged or not a settings file; "
       "run kovdata --force to write a new one"},
      {"fixed terrain", "[Resource]\nResource=Resource\n[RENDER]\nTerrainType=Fix\n", "", good,
       "kovjets: brix.ini: [RENDER] TerrainType=Fix: the fixed terrain (terrain.bmp) cannot be loaded from the 3D "
       "objects folder; run kovdata or set TerrainType=Stream"},
      {"no block store", kStreamBrix, "[Settings]\nDecompressedBlocksMem=0\n", good,
       "kovjets: stream.ini: [Settings] DecompressedBlocksMem=0 is not a usable size"},
      {"huge block store", kStreamBrix, "[Settings]\nCompressedBlocksMem=2147483647\n", good,
       "kovjets: stream.ini: [Settings] CompressedBlocksMem=2147483647 is too large (at most 1073741824)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notices.clear();
    kov::platform::setNoticeSink([this](std::string_view line) { notices.emplace_back(line); });
    // Overwrites the box text of the case before. All cases expect the same text, so a leftover
    // would let a start that showed no box pass.
    display.showErrorBox("", "");
    // The map and stream.ini of the case before must go, since the lines below write them only
    // when the case has them.
    std::filesystem::remove_all(root / "Resource");
    std::filesystem::remove(root / "stream.ini");
    write("brix.ini", c.brix);
    // An empty string means no stream.ini here, whereas an empty brix text is still written, as a
    // file without content.
    if (!c.streamIni.empty()) write("stream.ini", c.streamIni);
    if (c.map) write("Resource/Terrain/MAP.PTT", *c.map);
    {
      CKOVApp app(options());
      // InitInstance returns true even though the start fails; the failure is seen in startedUp()
      // of the main frame. The block ends the application before the checks and before the window
      // system is reset.
      ASSERT_TRUE(app.InitInstance());
      EXPECT_FALSE(app.mainFrame()->startedUp());
    }
    // The box as the program always showed it, and on standard error the cause, once.
    EXPECT_EQ(display.lastErrorBox(), "Terrain Manager: Graphics display initialization error");
    std::vector<std::string> expected{c.line, kBoxLine};
    // The damage is reported ahead of the cause, so it goes to the front: damaged, cause, box.
    if (!c.damaged.empty()) expected.insert(expected.begin(), c.damaged);
    EXPECT_EQ(notices, expected);
    // What did not read as settings was not written to.
    if (!c.damaged.empty()) {
      // The fallback "?" equals neither damaged text. With "" as the fallback, a brix.ini that had
      // vanished would pass for the empty one.
      EXPECT_EQ(kov::platform::readFileText(root / "brix.ini").value_or("?"), c.brix);
    }
    kov::platform::windowSystem().reset();
  }
}

TEST_F(StartupFailureTest, AGoodWorldStartsWithoutAWord) {
  write("Resource/Terrain/MAP.PTT", smallStream());
  CKOVApp app(options(""));
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(app.mainFrame()->startedUp());
  EXPECT_TRUE(app.mapPathWritten());
  EXPECT_TRUE(trnMngrPtr->realEngineInstalled());
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(notices.empty()) << notices.front();
}

// Damage to KOV.ibx, unlike that to brix.ini above, does not stop the start: each case must start
// up and give at most one notice.
TEST_F(StartupFailureTest, ADamagedKovIbxIsNamedOnceAndTheFlightGoesOnWithItsDefaults) {
  write("Resource/Terrain/MAP.PTT", smallStream());
  const std::string tail = ": the file is damaged or not a settings file; run kovdata --force to write a new one";
  struct Case {
    const char* what;
    std::string kovIbx;
    std::string line;  // "" when nothing is to be said
  };
  const std::vector<Case> cases = {
      {"random bytes", std::string("\x93\xd1q\0\x05[Pa", 8), "kovjets: KOV.ibx: holds a NUL byte (byte 3)" + tail},
      {"cut in a section name", "; Main settings.\n[Config]\nDone=1\n\n[Path]\nAircraftDB_Path=MotionData\n\n[Fl",
       "kovjets: KOV.ibx: line 8 opens a section name without closing it" + tail},
      {"another program's settings", "[Window]\nWidth=800\n", "kovjets: KOV.ibx: no [Path] section" + tail},
      {"settings without sections", "Done=1\nAircraftDB_Path=MotionData\n",
       "kovjets: KOV.ibx: holds no [section]" + tail},
      {"a good one", "[Config]\nDone=1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("KOV.ibx", c.kovIbx);
    notices.clear();
    kov::platform::setNoticeSink([this](std::string_view line) { notices.emplace_back(line); });
    CKOVApp app(options(""));
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.mainFrame()->startedUp());
    EXPECT_TRUE(app.mapPathWritten()) << "brix.ini is sound and takes the map path";
    EXPECT_EQ(notices, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
}

TEST_F(StartupFailureTest, AReadOnlyWorldKeepsTheMapPathInMemory) {
  write("Resource/Terrain/MAP.PTT", smallStream());
  // Read before the start and again after the application is gone; equal values show that neither
  // the file nor the value kept in memory was left changed.
  const std::string before = kov::platform::profileString("Zized", "FileName", "none", (root / "brix.ini").string());
  {
    StartupOptions o = options("");
    // Refuses every write, which stands for a read-only folder without touching file permissions.
    o.writeProfile = [](const std::string&, const std::string&, const std::string&, const std::string&) { return false; };
    CKOVApp app(std::move(o));
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(app.mapPathWritten());
    // The terrain found its stream all the same.
    EXPECT_TRUE(app.mainFrame()->startedUp());
    EXPECT_TRUE(trnMngrPtr->realEngineInstalled());
    // The parentheses around the vector keep the macro from splitting its argument at a comma
    // inside the braces.
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "kovjets: brix.ini: cannot be written, so [Zized] FileName is kept in memory for this run"}));
  }
  // Nothing was written, and the value held for the run is gone with it.
  EXPECT_EQ(kov::platform::profileString("Zized", "FileName", "none", (root / "brix.ini").string()), before);
}

}  // namespace
