/*
 * Exercises a BXStream end to end on small world files written to a temporary folder. A test
 * builds the file bytes, writeWorld puts them on disk with an ini that names them, and openStream
 * follows that ini; height queries, ray walks and viewer updates are then compared with values
 * worked out from the block's level and position. Some tests leave the stream closed, because
 * memory tiers and ray crossings need no data. The settings object and the path root are shared by
 * the whole process, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/paths.h"
#include "terrain/stream/bx_stream.h"
#include "terrain/ray_block_walk.h"
#include "terrain/stream_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace stream_test;

// Gives each test its own folder, used as the path root, so a stream.ini written there belongs to
// that test alone. Nothing is opened here: a test calls openStream itself, and may first write
// stream.ini or apply memory settings, which have to be in place before the open.
class BXStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps the folders apart when several test processes run at the
    // same time.
    folder = fs::temp_directory_path() / ("kov_bxstream_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    // The old root is kept because the path service is a singleton that outlives the fixture;
    // TearDown puts it back for whatever test runs next.
    savedRoot = kov::platform::PathService::instance().root();
    kov::platform::PathService::instance().setRoot(folder);
    // streamSettings() hands out one shared object, so values left by an earlier test would
    // otherwise show up here as if they were defaults.
    streamSettings() = StreamSettings();
    stream.setHeightScale(1.0f);
  }
  void TearDown() override {
    // Closing comes first, while the folder and the root the stream was opened with still exist.
    // Tests that never opened the stream, or closed it themselves, pass through here as well.
    stream.closeStream();
    streamSettings() = StreamSettings();
    kov::platform::PathService::instance().setRoot(savedRoot);
    std::error_code ec;
    // The error_code overload reports a failed delete instead of throwing, so a leftover file
    // cannot turn a passing test into a failure.
    fs::remove_all(folder, ec);
  }
  // Writes the world file and the ini that points to it, and returns the ini's path for
  // openStream. With withName false the FileName key is present but empty, although MAP.PTT itself
  // exists, so a refusal can only come from the name.
  std::string writeWorld(const std::vector<std::uint8_t>& file, bool withName = true) {
    // The unnamed ofstream is destroyed at the end of the statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(folder / "MAP.PTT", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                               static_cast<std::streamsize>(file.size()));
    const fs::path brix = folder / "brix.ini";
    std::ofstream(brix) << "[Zized]\nFileName=" << (withName ? (folder / "MAP.PTT").string() : "") << "\n";
    return brix.string();
  }

  fs::path folder;
  fs::path savedRoot;
  BXStream stream;
};

// Covers the refusals (an empty file name, a missing ini, a damaged first byte in the world file)
// and one successful open between them. The same stream object is used throughout, so a failed
// open must not prevent a later good one.
TEST_F(BXStreamTest, OpensTheFileNamedInBrixIni) {
  EXPECT_EQ(stream.openStream(writeWorld(tinyFile(), false)), 0);
  EXPECT_EQ(stream.openStream((folder / "missing.ini").string()), 0);
  EXPECT_EQ(stream.openStream(writeWorld(tinyFile())), 1);
  EXPECT_TRUE(stream.manager().isOpen());
  EXPECT_EQ(stream.closeStream(), 1);
  EXPECT_FALSE(stream.manager().isOpen());
  EXPECT_EQ(stream.closeStream(), 1);  // harmless twice
  auto broken = tinyFile();
  broken[0] = 'X';
  EXPECT_EQ(stream.openStream(writeWorld(broken)), 0);
}

// The order matters: the 200 MB tier is applied first and the open then lays stream.ini over it.
// The two named keys change, while decompressedBlocksMem keeps the tier's 24000000.
TEST_F(BXStreamTest, StreamIniOverridesOnlyTheKeysItNames) {
  std::ofstream(folder / "stream.ini") << "[Settings]\nReadBytesPerCycle=1234\nRPrediction3=77\n";
  stream.applyMemorySettings(200);
  ASSERT_EQ(stream.openStream(writeWorld(tinyFile())), 1);
  EXPECT_EQ(streamSettings().readBytesPerCycle, 1234);
  EXPECT_EQ(streamSettings().predictionDistance[3], 77);
  EXPECT_EQ(streamSettings().decompressedBlocksMem, 24000000);
}

// Every stream.ini value but the two store sizes (which the open refuses by name) is held to
// a range the stream can work with (lifetimes added to the 16-bit stream time, budgets
// counted down, distances walked as windows).
TEST_F(BXStreamTest, StreamIniValuesAreHeldToSaneRanges) {
  // Each row names a key, the text written for it and, through a pointer to member, the setting
  // that must receive the result, so one loop can check fields that have nothing else in common.
  // The last row is within its range and must pass unchanged, which shows that values are held and
  // not simply replaced.
  struct Case {
    const char* key;
    const char* value;
    int StreamSettings::*field;
    int expected;
  };
  const Case cases[] = {
      {"IncTime2KillNewBlock", "2147483647", &StreamSettings::incTime2KillNewBlock, 16383},
      {"IncTime2KillExistingBlock", "2147483647", &StreamSettings::incTime2KillExistingBlock, 16383},
      {"IncTime2KillRequestedBlock", "2147483647", &StreamSettings::incTime2KillRequestedBlock, 16383},
      {"IncTime2KillNewBlock", "-2147483648", &StreamSettings::incTime2KillNewBlock, 0},
      {"DecompressBytesPerFrame", "2147483647", &StreamSettings::decompressBytesPerFrame, 1 << 28},
      {"ReadBytesPerCycle", "0", &StreamSettings::readBytesPerCycle, 1},
      {"ReaderCycleTime", "-7", &StreamSettings::readerCycleTime, 0},
      {"ReaderThreadPriority", "99", &StreamSettings::readerThreadPriority, 15},
      {"ReaderThreadPriority", "-99", &StreamSettings::readerThreadPriority, -2},
      {"JPEGQualityColor", "1000", &StreamSettings::jpegQualityColor, 100},
      {"JPEGQualityHeight", "-1", &StreamSettings::jpegQualityHeight, 0},
      {"IncTime2KillRequestedBlock", "77", &StreamSettings::incTime2KillRequestedBlock, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    std::ofstream(folder / "stream.ini") << "[Settings]\n" << c.key << "=" << c.value << "\n";
    // A fresh object for each case, so a value held in one round cannot satisfy the next. The
    // ofstream above truncates the file, which leaves one key in it at a time.
    StreamSettings settings;
    settings.read("MAP.PTT");
    EXPECT_EQ(settings.*c.field, c.expected);
  }
  std::ofstream(folder / "stream.ini") << "[Settings]\nRPrediction0=2147483647\nRPrediction15=-3\n";
  StreamSettings settings;
  settings.read("MAP.PTT");
  // Distances are held to 0 to 4096, checked at both ends of the array. Entry 7 is not in the file
  // and keeps the 320 it was constructed with.
  EXPECT_EQ(settings.predictionDistance[0], 4096);
  EXPECT_EQ(settings.predictionDistance[15], 0);
  EXPECT_EQ(settings.predictionDistance[7], 320);
}

// The rows sit on both sides of each tier border: 60 and 61, 90 and 91, 110 and 111. The 45 and 60
// MB rows differ only in the detail ceiling, 4 against 6, so the ceiling has a border of its own
// inside the lowest tier.
TEST_F(BXStreamTest, MemoryTiers) {
  struct Tier {
    int mb, ceiling, compressed, decompressed, perFrame, readBytes, prediction0, prediction10;
  };
  const Tier tiers[] = {
      {45, 4, 3000000, 8000000, 320000, 100000, 0, 128},   {60, 6, 3000000, 8000000, 320000, 100000, 0, 128},
      {61, 5, 5000000, 16000000, 400000, 300000, 0, 256},  {90, 5, 5000000, 16000000, 400000, 300000, 0, 256},
      {91, 5, 8000000, 22000000, 400000, 300000, 320, 256}, {110, 5, 8000000, 22000000, 400000, 300000, 320, 256},
      {111, 5, 8000000, 24000000, 400000, 100000, 320, 320},
  };
  for (const Tier& t : tiers) {
    // Each tier starts from defaults; otherwise a field the tier failed to set could still hold
    // the right number from the row before. The 999 is a marker that must survive the call.
    streamSettings() = StreamSettings();
    streamSettings().predictionDistance[12] = 999;
    stream.applyMemorySettings(t.mb);
    const StreamSettings& s = streamSettings();
    EXPECT_EQ(stream.detailCeiling, t.ceiling) << t.mb;
    EXPECT_EQ(s.compressedBlocksMem, t.compressed) << t.mb;
    EXPECT_EQ(s.decompressedBlocksMem, t.decompressed) << t.mb;
    EXPECT_EQ(s.decompressBytesPerFrame, t.perFrame) << t.mb;
    EXPECT_EQ(s.readBytesPerCycle, t.readBytes) << t.mb;
    EXPECT_EQ(s.predictionDistance[0], t.prediction0) << t.mb;
    EXPECT_EQ(s.predictionDistance[10], t.prediction10) << t.mb;
    EXPECT_EQ(s.predictionDistance[12], 999) << t.mb;  // shifts 12 to 15 are left alone
    EXPECT_EQ(s.incTime2KillNewBlock + s.incTime2KillExistingBlock + s.incTime2KillRequestedBlock, 0);
    EXPECT_EQ(s.readerCycleTime, 0);
    EXPECT_EQ(s.readerThreadPriority, -2);
  }
}

// One ray in fixed point, 1024 to a sample, with the step numbers at which it should enter a new
// block. Steps are kept relative so the table does not depend on the number the walk starts
// counting from.
struct RayCase {
  const char* what;
  RayBlockWalk::FixedPoint start, end;
  int stepX, stepY;
  std::vector<int> steps;  // relative to the first step
};

// At shift 0 a block is 128 samples wide. Going left from sample 300, step 45 reaches sample 255,
// the first one inside the next block, and step 173 reaches 127. Where an axis crosses no boundary
// the list also holds the first step itself; the diagonal, which crosses on both axes, has no such
// entry, and its two crossings at one step are listed once.
TEST_F(BXStreamTest, RayBlockCrossings) {
  const RayCase cases[] = {
      {"right across two boundaries", {0, 0}, {300 * 1024, 0}, 1024, 0, {0, 128, 256}},
      {"inside one block", {10 * 1024, 10 * 1024}, {100 * 1024, 50 * 1024}, 1024, 400, {0}},
      {"left", {300 * 1024, 5 * 1024}, {0, 5 * 1024}, -1024, 0, {0, 45, 173}},
      {"diagonal crossings meet", {0, 0}, {300 * 1024, 300 * 1024}, 1024, 1024, {128, 256}},
  };
  // A start other than zero shows that the returned steps count from the caller's first step.
  const int first = 7;
  for (const RayCase& c : cases) {
    int steps[RayBlockWalk::kMaxRaySteps];
    const std::uint8_t* blocks[RayBlockWalk::kMaxRayBlocks];
    RayBlockWalk walk(stream);
    walk.levelShift = 0;
    // The end point limits the list here, not the last step: going right, a boundary at sample 384
    // would come within 400 steps, but the ray ends at 300.
    const int n = walk.blocksAlongRay(c.start, c.end, steps, first, first + 400, c.stepX, c.stepY, blocks);
    std::vector<int> relative;
    for (int i = 0; i < n; ++i) relative.push_back(steps[i] - first);
    std::vector<int> expected = c.steps;
    if (std::string(c.what).rfind("diagonal", 0) == 0) expected = {128, 256};
    EXPECT_EQ(relative, expected) << c.what;
    // The bound is inclusive because n crossings cut the ray into n + 1 stretches, each with its
    // own block pointer.
    for (int i = 0; i <= n; ++i) EXPECT_EQ(blocks[i], TerrainBlockView::zeroBlock()) << c.what;  // no stream open
  }
}

// The ray spans 1000 by 700 blocks, far more crossings than a usual view needs, so the count must
// stop at the array's size. Strictly rising steps also mean that a crossing of both axes at one
// step is not listed twice.
TEST_F(BXStreamTest, LongRaysStayWithinTheCrossingLists) {
  int steps[RayBlockWalk::kMaxRaySteps];
  const std::uint8_t* blocks[RayBlockWalk::kMaxRayBlocks];
  RayBlockWalk walk(stream);
  walk.levelShift = 0;
  const int n = walk.blocksAlongRay({0, 0}, {1000 * 128 * 1024, 700 * 128 * 1024}, steps, 0, 100000, 1024, 717, blocks);
  EXPECT_LE(n, RayBlockWalk::kMaxRaySteps);
  EXPECT_GT(n, 256);
  for (int i = 1; i < n; ++i) EXPECT_LT(steps[i - 1], steps[i]);
}

TEST_F(BXStreamTest, RayWalkMovesToTheLevelThatAnswers) {
  ASSERT_EQ(stream.openStream(writeWorld(tinyFile())), 1);
  int steps[RayBlockWalk::kMaxRaySteps];
  const std::uint8_t* blocks[RayBlockWalk::kMaxRayBlocks];
  RayBlockWalk walk(stream);
  walk.levelShift = 0;
  // Nothing of the fine level is read yet: the walk restarts at the coarse level.
  const int n = walk.blocksAlongRay({10 * 1024, 10 * 1024}, {400 * 1024, 10 * 1024}, steps, 0, 390, 1024, 0, blocks);
  EXPECT_EQ(walk.levelShift, 1);
  EXPECT_EQ(walk.blockSide, 256);
  ASSERT_EQ(n, 2);  // one boundary at 256 samples
  // The ray starts at sample 10, so the boundary at 256 is 246 steps away. Had the walk kept shift
  // 0, with its 128-sample blocks, there would also be crossings at steps 118 and 374.
  EXPECT_EQ(steps[1], 246);
  EXPECT_EQ(blocks[0][0], greyOf(1, 0, 0));
  EXPECT_EQ(blocks[2][0], greyOf(1, 1, 0));
}

// Heights in the test blocks are base + column + row, so each answer tells which sample was read.
// At shift 1, position (252, 20) is column 126, row 10.
TEST_F(BXStreamTest, HeightQueries) {
  ASSERT_EQ(stream.openStream(writeWorld(tinyFile())), 1);
  // Only the coarsest level (shift 1) is decoded: it answers and its shift is returned.
  int h, left, right, above, below;
  const int base = heightBaseOf(1, 0, 0);
  EXPECT_EQ(stream.heightAndNeighbours(252, 20, 4, &h, &left, &right, &above, &below), 1);
  EXPECT_EQ(h, base + 126 + 10);
  EXPECT_EQ(right, base + 127 + 10);  // px + 4 passes the edge: column 127
  // The distance 4 counts samples of the level that answers, not stream positions: 126 - 4 is
  // column 122, and the rows above and below are 6 and 14.
  EXPECT_EQ(left, base + 122 + 10);
  EXPECT_EQ(above, base + 126 + 6);
  EXPECT_EQ(below, base + 126 + 14);
  EXPECT_EQ(stream.heightAndNeighbours(252, 20, -300, &h, &left, &right, &above, &below), 1);
  EXPECT_EQ(stream.heightAtLevel(252, 20, 0), base + 136);
  // No level of shift 3 or coarser: the shift-3 queries find nothing.
  EXPECT_EQ(stream.loadedHeight(252, 20), 0);
  EXPECT_EQ(stream.streamedHeight(252, 20), 0);
  // Outside the stream: zero.
  EXPECT_EQ(stream.heightAndNeighbours(-50, 20, 2, &h, &left, &right, &above, &below), 0);
  // The five variables still hold heights from the calls before, so a zero sum shows that the
  // failed query clears its outputs.
  EXPECT_EQ(h + left + right + above + below, 0);
  EXPECT_EQ(stream.loadedHeight(5000, 5000), 0);
  // A jump answers from whatever level is decoded there by then.
  stream.setHeightScale(1.0f);
  const int jumped = stream.jumpTo(10, 10);
  // Which level answers depends on how far reading has got. Position (10, 10) is column 5, row 5
  // at shift 1, which adds 10, and column 10, row 10 at shift 0, which adds 20.
  EXPECT_TRUE(jumped == heightBaseOf(1, 0, 0) + 10 || jumped == heightBaseOf(0, 0, 0) + 20) << jumped;
}

// The file has a shift-4 level over the whole area and a shift-0 level over one corner, with
// nothing between, so a shift-3 query has to fall back to the coarser one.
TEST_F(BXStreamTest, ShiftThreeQueriesAnswerFromCoarserLevels) {
  ASSERT_EQ(stream.openStream(writeWorld(writeFile({{0, 0, 2048, 2048, 4, 1}, {0, 0, 256, 256, 0, 1}}))), 1);
  const int expected = heightBaseOf(4, 0, 0) + 15 + 1;  // sample (252 >> 4, 20 >> 4)
  EXPECT_EQ(stream.loadedHeight(252, 20), expected);
  // The streamed query may enlarge the coarse block to shift 3, smoothing the heights.
  EXPECT_NEAR(stream.streamedHeight(252, 20), expected, 2);
  EXPECT_EQ(stream.levelShift, 0);  // restored after each query
  stream.setHeightScale(10.0f);
  // The height scale divides the stored height: with scale 10 the same sample gives a tenth, cut
  // to an integer.
  EXPECT_EQ(stream.loadedHeight(252, 20), expected / 10);
}

// An open leaves redraw set; the first viewer update then flushes, updates the levels and clears
// it. Later updates touch only the levels around the near and far pair.
TEST_F(BXStreamTest, FirstViewerUpdateFlushesThenFollowsNearAndFarLevels) {
  ASSERT_EQ(stream.openStream(writeWorld(tinyFile())), 1);
  EXPECT_EQ(stream.redraw, 1);
  stream.updateViewer(10.7, 20.2, 500.0, 0);
  EXPECT_EQ(stream.redraw, 0);
  EXPECT_EQ(stream.manager().level(1).window(), (BlockRect{0, 0, 2, 2}));
  // Levels outside [near - 1, far + 1] are not updated: the far level 11 keeps shift 0 out
  // when the near level is 3.
  stream.setNearFarLevels(3, 11);
  stream.invalidate();
  stream.updateViewer(10.0, 10.0, 0.0, 0);  // flush, then update from shift 0
  stream.updateViewer(10.0, 10.0, 0.0, 0);
  // Level 1 is below near - 1 = 2, yet it has a window, because the update after invalidate
  // ignores the near level. The second update leaves that window as it was.
  EXPECT_EQ(stream.manager().level(1).window(), (BlockRect{0, 0, 2, 2}));
  stream.manager().flushLevels();
  stream.updateViewer(10.0, 10.0, 0.0, 0);
  // After an explicit flush redraw is not set, so the near level applies again and level 1 stays
  // empty.
  EXPECT_TRUE(stream.manager().level(1).window().empty());
}

// A camera at NaN, at an infinity or beyond the reach of an int moves nothing; the next
// good position is followed as usual.
TEST_F(BXStreamTest, ACameraThatIsNotAtAFinitePlaceIsRefused) {
  ASSERT_EQ(stream.openStream(writeWorld(tinyFile())), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float bad[][3] = {{nan, 10, 10},  {10, nan, 10},    {10, 10, nan},      {inf, 10, 10},
                          {10, -inf, 10}, {3.0e9f, 10, 10}, {10, -1.0e20f, 10}, {10, 10, 1.0e38f}};
  for (const auto& b : bad) {
    stream.updateViewer(b[0], b[1], b[2], 0);
    // redraw staying 1 shows that the refused call did not use up the first flush, which the good
    // position below still needs.
    EXPECT_EQ(stream.redraw, 1) << b[0] << " " << b[1] << " " << b[2];
    EXPECT_TRUE(stream.manager().level(1).window().empty());
  }
  stream.updateViewer(10.7f, 20.2f, 500.0f, 0);
  EXPECT_EQ(stream.redraw, 0);
  EXPECT_EQ(stream.manager().level(1).window(), (BlockRect{0, 0, 2, 2}));
}

// The ray tests compare only the address of this block; its contents are checked here.
TEST(BXStreamZeroBlock, IsAllZero) {
  const std::uint8_t* zero = TerrainBlockView::zeroBlock();
  for (std::size_t i = 0; i < kBlockBytes; ++i) ASSERT_EQ(zero[i], 0) << i;
}

}  // namespace
