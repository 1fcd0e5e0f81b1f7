/*
 * Exercises the cockpit's message list and the static entry points through which commands reach a
 * cockpit. The list is a ring read from the newest line backwards, and it must hold up against
 * long text and bad indices. The command tests use a recording cockpit to see what is passed on,
 * and the last test follows the score counters and the global player pointer through a cockpit's
 * lifetime.
 */
#include "cockpit/mcockpit.h"

#include <gtest/gtest.h>

#include <string>

#include "cockpit/recording_cockpit.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "kernel/game_events.h"
#include "kernel/uplink.h"

namespace {

TEST(CockpitMessageListTest, NewLinesReuseTheOldestSlot) {
  CockpitMessageList list;
  for (int i = 0; i < CockpitMessageList::kLines + 2; ++i) list.addLine("line " + std::to_string(i));
  EXPECT_EQ(list.line(0), "line 41");
  EXPECT_EQ(list.line(1), "line 40");
  EXPECT_EQ(list.line(CockpitMessageList::kLines - 1), "line 2");  // lines 0 and 1 are gone
  // Outside the list: an empty line, never a read past it.
  EXPECT_EQ(list.line(-1), "");
  EXPECT_EQ(list.line(CockpitMessageList::kLines), "");
}

TEST(CockpitMessageListTest, LongLinesAreCutToTheLineLength) {
  CockpitMessageList list;
  // The input must stay longer than the limit: raising kLineLength past 301 would leave nothing to
  // cut and fail the check.
  list.addLine(std::string(300, 'x'));
  EXPECT_EQ(list.line(0).size(), static_cast<std::size_t>(CockpitMessageList::kLineLength - 1));
}

TEST(CockpitMessageListTest, WrappedTextBreaksAtBlanks) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;  // oldest first
  };
  const Case cases[] = {
      {"short", 40, {"short"}},
      {"enemy aircraft destroyed", 10, {"enemy", "aircraft", "destroyed"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},  // no blank: cut at the width
      {"one two", 4, {"one", "two"}},                 // the blank at a break is dropped
      {"a b", 0, {"a", "b"}},                         // a width below 1 counts as 1
  };
  for (const Case& c : cases) {
    CockpitMessageList list;
    list.addWrapped(c.text, c.width);
    const int n = static_cast<int>(c.lines.size());
    // Index 0 is the newest line while the cases list the oldest first, so with three lines i = 0
    // reads line(2).
    for (int i = 0; i < n; ++i) EXPECT_EQ(list.line(n - 1 - i), c.lines[static_cast<std::size_t>(i)]) << c.text;
    // One index further must be empty, which proves that wrapping added no extra line.
    EXPECT_EQ(list.line(n), "") << c.text;
  }
}

TEST(MCockpitTest, HandlersPassCommandsToTheCockpitAndIgnoreANullOne) {
  EXPECT_EQ(MCockpit::handleCommand(nullptr, 5, nullptr, 0), 0);
  EXPECT_EQ(MCockpit::cheatCommands(nullptr, nullptr), 0);

  RecordingCockpit cockpit(nullptr);
  const std::int32_t data[2] = {3, 4};
  EXPECT_EQ(MCockpit::handleCommand(&cockpit, 12, data, 1), 0);
  EXPECT_EQ(MCockpit::handleCommand(&cockpit, 13, nullptr, 0), 0);
  EXPECT_EQ(MCockpit::cheatCommands(&cockpit, data), 0);
  // The calls with a null cockpit left no trace, and the cheat is kept in a list of its own.
  ASSERT_EQ(cockpit.commands().size(), 2u);
  EXPECT_EQ(cockpit.commands()[0].code, 12);
  EXPECT_EQ(cockpit.commands()[0].data0, 3);
  EXPECT_EQ(cockpit.commands()[0].data1, 4);
  EXPECT_EQ(cockpit.commands()[0].flag, 1);
  EXPECT_EQ(cockpit.commands()[1].data0, 0);  // no data: zeros
  ASSERT_EQ(cockpit.cheats().size(), 1u);
  EXPECT_EQ(cockpit.cheats()[0].code, 110);
  EXPECT_EQ(cockpit.cheats()[0].data1, 4);
}

TEST(MCockpitTest, ScoresHitsAndThePlayerPointer) {
  {
    MCockpit cockpit(nullptr);
    playerCockpitPtr = &cockpit;
    cockpit.addScoreKills(2);
    // The second call replaces the first, so the count is 3 and not 5.
    cockpit.addScoreKills(3);  // the aircraft's totals
    cockpit.addScoreDeaths(1);
    cockpit.onHit(0.5f, 0, 0);
    EXPECT_EQ(cockpit.kills(), 3);
    EXPECT_EQ(cockpit.deaths(), 1);
    EXPECT_EQ(cockpit.hits(), 1);
    // Starting from 7 shows that both outputs are really written, not merely left at zero.
    float value = 7.0f;
    int applies = 7;
    cockpit.motionValueForView(&value, &applies);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(applies, 0);
  }
  EXPECT_EQ(playerCockpitPtr, nullptr);  // the player's cockpit unregisters as it goes
}

}  // namespace

