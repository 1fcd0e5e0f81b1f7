/*
 * Pins down the session helpers with fixed inputs and no socket: settings read from an ini file,
 * the name a session is announced under, the framing of short messages in a byte stream, and the
 * list of sessions heard. The framing test sends frameMessage's output back through
 * splitFramedMessages, while the list tests drive heard, announced and expire and read the records
 * back. Times are plain millisecond numbers passed in, so expiry is checked without waiting.
 */
#include "net/comm_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_folder.h"

namespace {

using namespace kov::net;
using kov::platform::ipv4;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(CommSettings, ReadsTheCommunicationKeysWithTheirDefaults) {
  TestFolder folder("kov-comm");
  const std::string file = (folder / "kovjets.ini").string();
  // This has to run before the file is written, since it checks the result for a path that does
  // not exist yet.
  EXPECT_EQ(readCommSettings(file).timeToDelSessionMsec, 10000) << "no file: the defaults";
  // The unnamed stream is destroyed at the end of this statement, which closes the file, so the
  // text is complete when readCommSettings opens it.
  std::ofstream(file) << "[Communication]\nTimeToDelSessionMsec=4000\nCommEventsByThread=1\nJoinFailedTimeout=-5\n"
                         "TcpPort=2300\nDefaultSessionJoinState=7\n";
  const CommSettings settings = readCommSettings(file);
  EXPECT_EQ(settings.timeToDelSessionMsec, 4000);
  EXPECT_EQ(settings.commEventsByThread, 1);
  EXPECT_EQ(settings.joinFailedTimeout, 2500) << "a negative time keeps the default";
  EXPECT_EQ(settings.defaultSessionJoinState, 1) << "out of range keeps the default";
  EXPECT_EQ(settings.tcpPort, 2300);
  EXPECT_EQ(settings.joinDirectWait, 400);
}

TEST(SessionNames, FullStopsBecomeColonsAndAnEmptyNameIsNumbered) {
  EXPECT_EQ(announcedSessionName("Raid.at.dawn", 0), "Raid:at:dawn");
  EXPECT_EQ(announcedSessionName(std::string(40, 's'), 0), std::string(29, 's'));
  // 1000 + 999 * 3 is 3997, or 4 * 999 + 1, so the number wraps by 999 to 001; wrapping by 1000
  // would give 997.
  EXPECT_EQ(announcedSessionName("", 1000 + 999 * 3), "Session001");
  EXPECT_EQ(announcedSessionName("", 42), "Session042");
}

TEST(FramedMessages, SplitWholeFramesAndWaitForTheRest) {
  std::vector<std::uint8_t> wire;
  for (std::string_view text : {"one", "second message", "x"}) {
    const auto frame = frameMessage(bytesOf(text));
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  // An empty message gets no frame, because the splitter takes a length of 0 as an error. The
  // largest message, 64 bytes, gives 65 with its length byte.
  EXPECT_TRUE(frameMessage({}).empty());
  EXPECT_TRUE(frameMessage(std::vector<std::uint8_t>(65, 1)).empty());
  EXPECT_EQ(frameMessage(std::vector<std::uint8_t>(64, 1)).size(), 65u);

  // Every cut of the bytes gives the same messages once the rest arrives.
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    std::vector<std::string> got;
    const auto collect = [&](std::span<const std::uint8_t> m) { got.emplace_back(m.begin(), m.end()); };
    // The result is the number of bytes used by whole frames, and the caller keeps the remainder.
    // With a cut at 6, "one" takes 4 bytes and the next frame's length and first letter stay for
    // the second call.
    const auto first = splitFramedMessages(std::span(wire.data(), cut), collect);
    ASSERT_TRUE(first);
    std::vector<std::uint8_t> rest(wire.begin() + long(*first), wire.end());
    const auto second = splitFramedMessages(rest, collect);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, rest.size());
    EXPECT_EQ(got, (std::vector<std::string>{"one", "second message", "x"})) << "cut at " << cut;
  }

  // A length past 64 or of 0 means the stream is out of step.
  int messages = 0;
  const auto count = [&](std::span<const std::uint8_t>) { ++messages; };
  // The whole call fails although a good two-byte message comes before the bad length.
  EXPECT_FALSE(splitFramedMessages(std::vector<std::uint8_t>{2, 'a', 'b', 65}, count));
  EXPECT_FALSE(splitFramedMessages(std::vector<std::uint8_t>{0, 1}, count));
  EXPECT_EQ(splitFramedMessages(std::vector<std::uint8_t>{64}, count), 0u) << "a frame without its bytes waits";
}

TEST(SessionListTest, AnnouncedCountsOpenFullAndClosed) {
  SessionList list(10000, 1);
  // The announced count also carries the closed state: 103 means 3 players and closed. A plain 8
  // is full and so not open, while 7 still has room.
  for (const auto& [name, count, players, open] :
       std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>>{
           {"Closed", 103, 3, 0}, {"Full", 8, 8, 0}, {"Open", 7, 7, 1}}) {
    const int index = list.heard(name, NetAddress{1, 1791, ipv4(127, 0, 0, 2)}, 50);
    ASSERT_GE(index, 0);
    list.announced(name, count);
    EXPECT_EQ(list.records()[std::size_t(index)].playerCount, players) << name;
    EXPECT_EQ(list.records()[std::size_t(index)].open, open) << name;
  }
  EXPECT_EQ(list.heard("_gH0pP123456", {}, 60), -1);
  EXPECT_EQ(list.listed().size(), 3u);
  // Heard again: the same record.
  EXPECT_EQ(list.heard("Full", {}, 70), 1);
  // A ninth session takes the last record.
  for (int i = 0; i < 6; ++i) list.heard("More" + std::to_string(i), {}, 80);
  // The three sessions above and More0 to More4 fill records 0 to 7, then More5 replaces More4 in
  // record 7.
  EXPECT_EQ(list.records()[7].name, "More5");
  EXPECT_EQ(list.listed().size(), 8u);
}

TEST(SessionListTest, SilentSessionsGoAfterTheirTime) {
  // Both lists are built with 10000, yet the IPX one keeps a silent session for 16000 ms.
  for (const auto& [ipx, lifetime] : std::vector<std::pair<bool, std::uint32_t>>{{false, 10000}, {true, 16000}}) {
    SessionList list(10000, 1, ipx);
    list.heard("Quiet", {}, 1000);
    list.heard("Own", {}, 1000);
    // The second argument is the index of the host's own record: "Quiet" is 0 and "Own" is 1. For
    // TCP, "Quiet" survives at 10999 and goes at 11000, so the limit itself counts as expired.
    list.expire(1000 + lifetime - 1, 1);
    EXPECT_EQ(list.listed().size(), 2u);
    list.expire(1000 + lifetime, 1);
    ASSERT_EQ(list.listed().size(), 1u) << "ipx " << ipx;
    EXPECT_EQ(list.listed()[0].name, "Own") << "a host's own record stays";
  }
}

}  // namespace
