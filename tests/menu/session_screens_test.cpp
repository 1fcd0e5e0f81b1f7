// The network game's screens in a menu window over the demo menu tree, with multiplayer
// sessions on a wire in memory and a transport double: the transport choice, the session
// screen (callsign, host, join, the session list, the typed host's lookup), the side
// choice and All Out War.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>

#include "menu/chat_line.h"
#include "menu_window_fixture.h"
#include "menu/session_screens.h"
#include "net/session_net.h"
#include "platform/bmp.h"

namespace {

namespace pf = kov::platform;

// The public flags decide what each call answers, and the vectors record what the screens asked
// for. By default TCP exists, opens, and accepts every host and join request, so a test sets just
// the refusal it needs.
class FakeTransport final : public LanTransport {
 public:
  bool ipx = false, tcp = true, opens = true;
  int kind = kTcp;
  std::vector<SessionRow> rows;
  std::string name;
  bool nameAccepted = true, hosts = true, joins = true, directJoins = true;
  int players = 1;
  std::string pendingAddress;
  bool timedOut = false;
  std::vector<std::string> hostedNames, directAddresses;
  std::vector<int> joinedRows, openedKinds;
  // Not owned. It must name a live session while a screen may ask for one, so the fixture points
  // it at its own or at one of a test's wire sessions.
  MultiplayerSession* multiplayer = nullptr;
  // Runs inside a successful hostSession, where a test can turn its session into a hosted one
  // before the screen looks at it again.
  std::function<void()> onHost;

  // Reads as a chain: IPX answers with its flag, TCP with its own, and any other kind is
  // unavailable.
  bool isTransportAvailable(int k) override { return k == kIpx ? ipx : k == kTcp && tcp; }
  bool openTransport(int k) override {
    // The attempt is noted before its outcome, so refused openings count too. The current kind
    // changes only on success.
    openedKinds.push_back(k);
    if (opens) kind = k;
    return opens;
  }
  int getTransportKind() override { return kind; }
  void refreshSessions() override {}
  std::vector<SessionRow> getSessionList() override { return rows; }
  std::string getLocalAddressText() override { return "127.0.0.1"; }
  std::string getGameId() override { return "KVJ26"; }
  std::string getSessionName() override { return name; }
  // A refused name leaves the earlier one in place.
  bool setSessionName(const std::string& n) override {
    if (nameAccepted) name = n;
    return nameAccepted;
  }
  bool hostSession() override {
    // Noted before the result is known, so a host attempt that fails still appears in hostedNames.
    hostedNames.push_back(name);
    if (hosts && onHost) onHost();
    return hosts;
  }
  bool joinSession(int row) override {
    joinedRows.push_back(row);
    return joins;
  }
  bool joinSessionDirect(const std::string& address) override {
    directAddresses.push_back(address);
    return directJoins;
  }
  int getPlayerCount() override { return players; }
  // Hands a pending address over once: the exchange empties it, so the next idle step finds
  // nothing and doesn't start a second lookup. With nothing pending, the caller's string is left
  // alone.
  bool takeDirectJoinPending(std::string* address) override {
    if (pendingAddress.empty()) return false;
    *address = std::exchange(pendingAddress, std::string());
    return true;
  }
  // The flag is also cleared by reading it, so one timeout is reported once.
  bool takeJoinTimedOut() override { return std::exchange(timedOut, false); }
  // The lookup test counts in this step: three of them make 7500 ms.
  std::uint32_t getJoinRemoteIpTimeout() override { return 2500; }
  MultiplayerSession* session() override { return multiplayer; }
};

// The shell of one machine: its network state is its session's; boxes are noted.
struct SessionShell final : MenuShell {
  // Without a session the shell answers as a lone machine: not networked, not hosting, one player.
  MultiplayerSession* session = nullptr;
  std::vector<int> boxes;
  int leaveAnswer = kYes;
  int launches = 0;
  int postGameEvent(int code, std::int32_t, std::int32_t) override {
    // Event 109 is the one counted as a launch, and other codes pass unrecorded.
    if (code == 109) ++launches;
    return 0;
  }
  bool loadAircraft() override { return true; }
  void startFlight() override {}
  bool bindPlayerAircraft() override { return true; }
  bool networked() const override { return session && session->isNetworked(); }
  bool hosting() const override { return session && session->isHost(); }
  int sessionPlayers() const override { return session ? session->playerCount() : 1; }
  void beginGame() override {
    if (session) session->beginGame();
  }
  // Returns at once with OK, so a screen that shows a box carries on within the same click.
  int askBox(int boxId, int) override {
    boxes.push_back(boxId);
    return kOk;
  }
  // The boxes shown before the open ones were taken down; -1 while none were.
  int boxesAtDismissal = -1;
  // Keeps how many boxes had been shown so far. A 0 proves that the dismissal came before the
  // first box, and -1 that there was no dismissal.
  void dismissBoxes() override { boxesAtDismissal = static_cast<int>(boxes.size()); }
  int askYesNo(const std::string&, const std::string&) override { return leaveAnswer; }
};

// The menu hears its machine's session events as the main window hands them on.
struct MenuEvents final : NetSessionEvents {
  // Null until playAs sets it. Until then events are recorded and go no further.
  CMenuWnd* menu = nullptr;
  std::vector<std::pair<int, std::uint32_t>> events;
  void sessionEvent(int code, std::uint32_t argument) override {
    // Recorded before being handed on, so the list keeps the order of arrival even if the menu's
    // handling raises further events.
    events.emplace_back(code, argument);
    if (menu) menu->onNetworkEvent(code, static_cast<int>(argument));
  }
};

// A test sets up the transport double, enters a screen by its state number and clicks its buttons.
// Network traffic moves when net.deliver() is called and timed work when idle() is called, so the
// moments in between can be examined.
class SessionScreensTest : public MenuWindowFixture<SessionShell> {
 protected:
  SessionScreensTest() : MenuWindowFixture("kov-session-screens") {}
  void SetUp() override {
    MenuWindowFixture::SetUp();
    transport.multiplayer = &solo;
    shell.session = &solo;
    // Stands in for the text prompt. It notes each question, then returns the next scripted
    // answer. An empty queue gives no value, which the screens take as Cancel, so an unexpected
    // prompt can't block a test.
    setSessionPrompt([this](const char* prompt, int maxLength, const std::string& initial) {
      prompts.push_back({prompt, maxLength, initial});
      std::optional<std::string> answer;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      return answer;
    });
  }
  void TearDown() override {
    // The prompt captured this fixture and has to be removed before the fixture goes.
    setSessionPrompt({});
    // A test's SessionNet is a local that is already destroyed by now. Both pointers return to the
    // fixture's own session before the base class takes the menu down.
    transport.multiplayer = shell.session = &solo;
    MenuWindowFixture::TearDown();
  }

  // This machine is player `p` of a session on the wire.
  void playAs(SessionNet& net, int p) {
    // Every node gets its own recorder back first. When a test changes from player 2 to player 1,
    // player 2's events go to its node again and no longer reach the menu.
    for (auto& node : net.nodes) node->session.setEvents(&node->events);
    transport.multiplayer = &net.session(p);
    shell.session = &net.session(p);
    events.menu = &menu;
    net.session(p).setEvents(&events);
  }
  // The window is made on the first call, and later calls change its screen. The assertion returns
  // from this helper alone.
  void enter(int state) { ASSERT_TRUE(menu.exists() ? menu.create(state) : menu.createWindow(state, &main)); }
  CSessionScreen& sessionScreen() {
    auto* s = dynamic_cast<CSessionScreen*>(menu.screen());
    EXPECT_NE(s, nullptr);
    return *s;
  }
  // The screen's idle step after the clock moved on.
  void idle(std::uint32_t ms = 200) {
    // The clock moves first, so the idle step sees the new time. Session list updates and lookup
    // time limits are checked in that step.
    clock.advanceMilliseconds(ms);
    menu.screen()->onIdle();
  }
  // KOV_MENU_SHOTS=<folder> keeps a picture of the screen as it stands, to be looked at.
  void shot(const std::string& name) {
    const char* shots = std::getenv("KOV_MENU_SHOTS");
    if (!shots) return;
    // Invalidating and then idling draws the screen anew, so the back surface isn't a stale
    // picture when copied.
    menu.invalidate();
    menu.onIdle();
    pf::writeBmp((std::filesystem::path(shots) / (name + ".bmp")).string(), pf::surfaceToBmp(*display.backSurface()));
  }
  bool showsLine(const std::string& text) {
    // The whole line has to match, so "Host : " means that no name follows.
    for (const std::string& line : sessionScreen().infoLines())
      if (line == text) return true;
    return false;
  }

  struct Prompt {
    std::string text;
    int maxLength;
    std::string initial;
  };
  FakeTransport transport;
  // Installs the double as the transport the screens find. Declared after transport, it is
  // destroyed before it, so the link doesn't outlive its object.
  UpLink<LanTransport>::Scope installed{&transport};
  MultiplayerSession solo;
  MenuEvents events;
  // Used from the front. An entry without a value is Cancel, while an empty string is OK pressed
  // on an empty field.
  std::deque<std::optional<std::string>> answers;
  std::vector<Prompt> prompts;
};

// State 21 is the transport choice, and 22 is the connection screen that TCP leads to.
TEST_F(SessionScreensTest, TheTransportChoiceOpensWhatExistsAndStaysWhenItCannot) {
  enter(21);
  EXPECT_TRUE(disabled("IPX"));
  EXPECT_FALSE(disabled("TCP"));
  transport.opens = false;
  click("TCP");
  EXPECT_EQ(menu.getState(), 21);
  EXPECT_EQ(shell.boxes, std::vector<int>{SessionBox::kNoTransport});
  transport.opens = true;
  click("TCP");
  EXPECT_EQ(menu.getState(), 22);
  // Both clicks asked for TCP, kind 3: the refused one, then the one that opened.
  EXPECT_EQ(transport.openedKinds, (std::vector<int>{3, 3}));
  EXPECT_TRUE(showsLine("IP Address : 127.0.0.1"));
  EXPECT_TRUE(showsLine("Multiplayer Version : KVJ26"));
}

// The screen follows the number of players in its idle step, so each join or departure is followed
// by idle() before the buttons are read.
TEST_F(SessionScreensTest, TheHostsStartWaitsForASecondPlayerAndTheChatOpensWithIt) {
  SessionNet net(1);
  playAs(net, 1);
  enter(22);
  idle();
  EXPECT_TRUE(disabled("Start"));
  EXPECT_EQ(menu.chatFrame(), nullptr);
  // The transport's session name is still empty, so nothing follows the label.
  EXPECT_TRUE(showsLine("Host : "));
  net.join(2, "pilot2");
  net.deliver();
  idle();
  EXPECT_FALSE(disabled("Start"));
  EXPECT_NE(menu.chatFrame(), nullptr);
  // The second player leaves: Start and the chat go again.
  net.session(1).removePlayer(2);
  idle();
  EXPECT_TRUE(disabled("Start"));
  EXPECT_EQ(menu.chatFrame(), nullptr);
  // Back again: the host's Start begins the game and leads everyone to the missions.
  net.session(1).addPlayer(2);
  idle();
  click("Start");
  EXPECT_EQ(menu.getState(), 24);
  EXPECT_TRUE(net.session(1).gameStarted());
}

TEST_F(SessionScreensTest, HostingCutsTheNameAndRefusalsLeaveStartDisabled) {
  enter(22);
  SessionNet net(1);
  // The session starts as not networked, and the callback below changes that only when the
  // transport agrees to host.
  net.session(1).setNetworked(false);
  transport.multiplayer = shell.session = &net.session(1);
  transport.onHost = [&] {
    net.session(1).setNetworked(true);
    net.session(1).setHost(true);
  };
  CGameSettings::setText(gameSettings().callsign, "Viper");
  answers = {std::string(20, 'n')};
  click("Host");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "Enter new session name :");
  EXPECT_EQ(prompts[0].maxLength, 20);
  // The prompt's limit of 20 leaves room for 19 characters, so the twentieth 'n' is cut before the
  // name reaches the transport.
  EXPECT_EQ(transport.hostedNames, std::vector<std::string>{std::string(19, 'n')});
  EXPECT_TRUE(disabled("Callsign"));
  EXPECT_TRUE(disabled("Join"));
  EXPECT_EQ(net.session(1).localPlayerName(), "Viper");
  // A host that fails shows box 33; a refused name or Cancel hosts nothing.
  net.session(1).setNetworked(false);
  // Entering again builds the screen from the session's state, now out of the network, so Host can
  // be used once more.
  enter(22);
  transport.hosts = false;
  answers = {std::string("second")};
  click("Host");
  transport.nameAccepted = false;
  answers = {std::string("third"), std::nullopt};
  click("Host");
  click("Host");
  // The two are the first name and "second", whose hosting failed. "third" was refused as a name
  // and the last prompt was cancelled, so neither got as far as hostSession.
  EXPECT_EQ(transport.hostedNames.size(), 2u);
  EXPECT_EQ(shell.boxes, std::vector<int>{SessionBox::kHostFailed});
  EXPECT_TRUE(disabled("Start"));
}

// One click asks twice: the empty answer brings the box, then the prompt returns and takes
// "Maverick". The callsign must arrive both in the settings and in the session.
TEST_F(SessionScreensTest, AnEmptyCallsignIsAskedAgainAfterItsBox) {
  CGameSettings::setText(gameSettings().callsign, "Old");
  enter(22);
  answers = {std::string(), std::string("Maverick")};
  click("Callsign");
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].maxLength, 13);
  EXPECT_EQ(prompts[0].initial, "Old");
  EXPECT_EQ(shell.boxes, std::vector<int>{SessionBox::kEmptyCallsign});
  EXPECT_STREQ(gameSettings().callsign.data(), "Maverick");
  EXPECT_EQ(solo.localPlayerName(), "Maverick");
  // Cancel keeps it.
  answers = {std::nullopt};
  click("Callsign");
  EXPECT_STREQ(gameSettings().callsign.data(), "Maverick");
}

TEST_F(SessionScreensTest, JoiningAListedSessionAndTheRowsRefusals) {
  transport.rows = {{"alpha", 2, true}, {"closed", 8, false}, {"bravo", 1, true}};
  enter(22);
  idle();
  CSessionListFrame& list = sessionScreen().sessionList();
  CSessionItemList& rows = list.list();
  const int h = rows.rowHeight();
  struct Click {
    int y;
    int selected;
  };
  // The closed row and the place below the last row select nothing.
  for (const Click c : {Click{h / 2, 0}, Click{h + h / 2, -1}, Click{2 * h + 2, 2}, Click{4 * h, -1}}) {
    rows.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(20, c.y));
    EXPECT_EQ(rows.getSelection(), c.selected) << c.y;
  }
  // The last click above cleared the selection, so the first row is chosen again for the join.
  rows.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(20, h / 2));
  shot("session_list");
  transport.joins = false;
  click("Join");
  EXPECT_EQ(shell.boxes, std::vector<int>{SessionBox::kJoinFailed});
  transport.joins = true;
  click("Join");
  // Both attempts went to row 0: the failed join kept its selection, so the second click needed no
  // new choice.
  EXPECT_EQ(transport.joinedRows, (std::vector<int>{0, 0}));
  EXPECT_TRUE(disabled("Join"));
  EXPECT_TRUE(disabled("Callsign"));
  EXPECT_NE(menu.chatFrame(), nullptr);
  // A selected row is joined directly, without asking for an address.
  EXPECT_TRUE(prompts.empty());
}

// Selected and open is green, and selected but closed is bright red. The same idle step then drops
// the selection, so the next redraw uses the darker red of a closed row that isn't selected.
TEST_F(SessionScreensTest, ASelectedSessionThatClosesIsDrawnRedAndDeselected) {
  transport.rows = {{"alpha", 2, true}};
  enter(22);
  idle();
  CSessionItemList& rows = sessionScreen().sessionList().list();
  rows.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(20, 3));
  ASSERT_EQ(rows.getSelection(), 0);
  EXPECT_EQ(rows.lastColour(), (pf::Rgb{0, 255, 0}));
  transport.rows[0].open = false;
  idle();
  EXPECT_EQ(rows.selectedColour(), (pf::Rgb{255, 0, 0}));
  EXPECT_EQ(rows.getSelection(), -1);
  rows.redraw();
  EXPECT_EQ(rows.lastColour(), (pf::Rgb{180, 0, 0}));
  // A join of a selection that is gone is refused with box 34.
  transport.rows = {{"one", 1, true}, {"two", 1, true}};
  idle();
  rows.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(20, rows.rowHeight() + 3));
  // No idle step follows, so the list still holds the second row when Join is clicked. The screen
  // has to notice this itself and refuse before asking the transport, which is why joinedRows
  // stays empty.
  transport.rows.pop_back();
  click("Join");
  EXPECT_EQ(shell.boxes, std::vector<int>{SessionBox::kCannotJoin});
  EXPECT_TRUE(transport.joinedRows.empty());
}

// State 23 is the connection screen for IPX. There, Join without a selected row does nothing at
// all, and no IP address is listed.
TEST_F(SessionScreensTest, JoinWithoutARowAsksForAnAddressOnTcpOnly) {
  transport.kind = LanTransport::kIpx;
  enter(23);
  click("Join");
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(transport.directAddresses.empty());
  EXPECT_FALSE(showsLine("IP Address : 127.0.0.1"));
  transport.kind = LanTransport::kTcp;
  enter(22);
  answers = {std::string("10.1.2.3")};
  click("Join");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].maxLength, 30);
  EXPECT_EQ(transport.directAddresses, std::vector<std::string>{"10.1.2.3"});
  EXPECT_TRUE(showsLine("Looking for host: 10.1.2.3"));
  transport.directJoins = false;
  answers = {std::string("nowhere")};
  click("Join");
  // The address typed before is offered again as the starting text.
  EXPECT_EQ(prompts.back().initial, "10.1.2.3");
  EXPECT_EQ(shell.boxes, std::vector<int>{SessionBox::kCannotJoin});
}

// The first idle step takes the pending address and starts the lookup, and the times below are
// measured on from there.
TEST_F(SessionScreensTest, ATypedHostThatNeverAnswersIsShownMissingForFiveSeconds) {
  enter(22);
  transport.pendingAddress = "10.9.9.9";
  idle();
  EXPECT_EQ(sessionScreen().lookupState(), CSessionScreen::kLooking);
  EXPECT_TRUE(showsLine("Looking for host: 10.9.9.9"));
  transport.timedOut = true;
  // At exactly 3 * 2500 = 7500 ms the screen is still looking. The next 200 ms take it past that
  // limit.
  idle(3 * 2500);
  EXPECT_EQ(sessionScreen().lookupState(), CSessionScreen::kLooking);
  idle(200);
  EXPECT_EQ(sessionScreen().lookupState(), CSessionScreen::kNotFound);
  EXPECT_TRUE(showsLine("Host not found: 10.9.9.9"));
  // After 4800 ms the message still stands. Another 300 ms make 5100, beyond the five seconds, and
  // the line goes.
  idle(4800);
  EXPECT_TRUE(showsLine("Host not found: 10.9.9.9"));
  idle(300);
  EXPECT_EQ(sessionScreen().lookupState(), CSessionScreen::kNoLookup);
  EXPECT_FALSE(showsLine("Host not found: 10.9.9.9"));
}

// Player 2 is on the wire but not yet networked, as a machine whose direct join is still
// unanswered.
TEST_F(SessionScreensTest, ATypedHostThatAnswersJoinsAndShowsTheJoinLine) {
  SessionNet net(2);
  net.session(2).setNetworked(false);
  playAs(net, 2);
  CGameSettings::setText(gameSettings().callsign, "Goose");
  enter(22);
  transport.pendingAddress = "127.0.0.2";
  idle();
  // A second step with no answer yet leaves the lookup running until the host accepts.
  idle();
  // The host accepts this copy.
  net.session(2).setNetworked(true);
  // An accepted join shows itself through the session, the player count and the session name. The
  // idle step reads these and finishes the join as a chosen row would: callsign sent, buttons
  // disabled, chat opened.
  transport.players = 2;
  transport.name = "game";
  idle();
  EXPECT_EQ(sessionScreen().lookupState(), CSessionScreen::kNoLookup);
  EXPECT_TRUE(disabled("Join"));
  EXPECT_TRUE(disabled("Callsign"));
  EXPECT_EQ(net.session(2).localPlayerName(), "Goose");
  EXPECT_NE(menu.chatFrame(), nullptr);
  EXPECT_TRUE(showsLine("Join : game"));
}

// The same menu plays both machines in turn: first the client, whose choice needs the host's
// answer, then the host, whose choice is settled locally.
TEST_F(SessionScreensTest, SidesAreAskedOfTheHostAndTheLaunchFollowsTheLastChoice) {
  SessionNet net(2);
  playAs(net, 2);
  enter(29);
  auto* screen = dynamic_cast<CSideScreen*>(menu.screen());
  ASSERT_NE(screen, nullptr);
  click("Red");
  EXPECT_TRUE(screen->waiting());
  // The whole menu is disabled while the request is out, so no second choice can be made before
  // the answer arrives.
  EXPECT_FALSE(menu.isEnabled());
  net.deliver();
  EXPECT_FALSE(screen->waiting());
  EXPECT_TRUE(menu.isEnabled());
  // In the settings 1 is red and 0 is blue. The refusal test below shows 2 for a player without a
  // side.
  EXPECT_EQ(gameSettings().side, 1u);
  EXPECT_TRUE(disabled("Red"));
  EXPECT_TRUE(disabled("Blue"));
  EXPECT_EQ(screen->redNames(), std::vector<std::string>{"pilot2"});
  shot("side_client");
  // The host chooses last: its side is granted at once, every side is accepted and the
  // host launches; the client follows on the host's start.
  playAs(net, 1);
  enter(29);
  click("Blue");
  EXPECT_TRUE(disabled("Blue"));
  EXPECT_EQ(gameSettings().side, 0u);
  // No delivery was needed: the host grants its own side within the click, and as player 2 has
  // already chosen, the launch follows.
  EXPECT_EQ(shell.launches, 1);
  shot("side_launch");
  net.deliver();
  // The client's node has had its own recorder again since playAs moved to player 1, so its start
  // event is counted there.
  EXPECT_EQ(net.node(2).events.count(kEventStartMission), 1);
}

TEST_F(SessionScreensTest, ARefusedSideLeavesTheButtonsAsTheyWere) {
  SessionNet net(3);
  playAs(net, 3);
  // With a limit of one, player 2's request fills the red side. Once delivered, player 3 finds Red
  // disabled and Blue open.
  net.session(1).setRedLimit(1);
  net.session(2).requestSide(MultiplayerSession::kSideRed);
  net.deliver();
  enter(29);
  menu.screen()->onIdle();
  EXPECT_TRUE(disabled("Red"));
  EXPECT_FALSE(disabled("Blue"));
  // A view of the sides that is out of date: the request goes out, the host refuses it.
  net.session(3).redCount = 0;
  net.session(3).redLimit = 4;
  enter(29);
  auto* screen = dynamic_cast<CSideScreen*>(menu.screen());
  ASSERT_NE(screen, nullptr);
  click("Red");
  ASSERT_TRUE(screen->waiting());
  net.deliver();
  EXPECT_FALSE(screen->waiting());
  EXPECT_TRUE(menu.isEnabled());
  EXPECT_FALSE(disabled("Blue"));
  EXPECT_FALSE(disabled("Red"));
  // Still 2, so the refused request has not been stored as a choice.
  EXPECT_EQ(gameSettings().side, 2u);
}

// State 27 is the All Out War screen. The record's starting values are checked before a choice
// changes any entry.
TEST_F(SessionScreensTest, AllOutWarDisablesTheAircraftAndFillsThePlayersEntry) {
  SessionNet net(3);
  playAs(net, 3);
  enter(27);
  const AllOutWarRecord& record = allOutWarRecord();
  EXPECT_EQ(record.name, "All Out War");
  EXPECT_EQ(record.startAltitude, 1);
  EXPECT_EQ(record.weapons, 2);
  click("F16");
  // One choice disables all aircraft buttons at once, ahead of the host's answer, so a player
  // can't choose twice.
  for (const char* b : CAllOutWarScreen::aircraftButtons()) EXPECT_TRUE(disabled(b)) << b;
  net.deliver();
  // Read after the delivery, when the choice has been entered for player 3. Player 2 has chosen
  // nothing and keeps count 0.
  const AllOutWarRecord::Entry& e = record.entry(3);
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.aircraftType, 1);
  EXPECT_EQ(e.role, 4);
  EXPECT_EQ(e.airfield, 1);
  EXPECT_EQ(record.entry(2).count, 0);
}

// The argument carries the aircraft type in its upper 16 bits and the player in the lower 16: 8u
// << 16 | 4 would be type 8 for player 4. Players 1 to 8 have entries.
TEST(AllOutWarRecordTest, PlayersOutsideTheEntriesChangeNothing) {
  struct Case {
    std::uint32_t argument;
    bool applied;
    int player, airfield;
  };
  // Players 0, 9 and 0xFFFF lie outside the range, while 1 and 8 are its ends. The accepted rows
  // also show the airfield following the type: 0 for type 0, and 1 for types 2 and 8.
  const Case cases[] = {
      {0u << 16 | 0, false, 0, 0},   {7u << 16 | 9, false, 0, 0},  {3u << 16 | 0xFFFF, false, 0, 0},
      {0u << 16 | 1, true, 1, 0},    {8u << 16 | 8, true, 8, 1},   {2u << 16 | 4, true, 4, 1},
  };
  for (const Case& c : cases) {
    AllOutWarRecord record;
    record.prepare();
    // A copy taken before the call, against which the counts of all eight entries are compared
    // after a refusal.
    const AllOutWarRecord before = record;
    EXPECT_EQ(record.applyPlayerAircraft(c.argument), c.applied) << c.argument;
    if (!c.applied) {
      for (int p = 1; p <= 8; ++p) EXPECT_EQ(record.entry(p).count, before.entry(p).count) << c.argument;
      continue;
    }
    EXPECT_EQ(record.entry(c.player).count, 1) << c.argument;
    EXPECT_EQ(record.entry(c.player).airfield, c.airfield) << c.argument;
  }
  // A type beyond the known ones keeps the airfield it had.
  AllOutWarRecord record;
  record.prepare();
  // Type 1 first gives player 5 airfield 1. Type 12 then replaces the type but has no airfield of
  // its own, so the 1 remains.
  record.applyPlayerAircraft(1u << 16 | 5);
  record.applyPlayerAircraft(12u << 16 | 5);
  EXPECT_EQ(record.entry(5).aircraftType, 12);
  EXPECT_EQ(record.entry(5).airfield, 1);
}

// Two of the eight players choose, one with type 8 and one with type 1, so both filled and empty
// slots are checked in the resulting block.
TEST(AllOutWarRecordTest, TheGameStartsAsAFreeForAllOfThePlayersChoices) {
  AllOutWarRecord record;
  record.prepare();
  ASSERT_TRUE(record.applyPlayerAircraft(8u << 16 | 2));
  ASSERT_TRUE(record.applyPlayerAircraft(1u << 16 | 7));
  const GameSettingsBlock block = record.gameSettingsBlock(true);
  EXPECT_TRUE(block.freeForAll);
  EXPECT_FALSE(block.teamGame);
  EXPECT_EQ(block.missionName, "All Out War");
  EXPECT_TRUE(block.networked);
  EXPECT_EQ(block.altitudeStep, 1) << "5000 ft";
  EXPECT_EQ(block.weaponChoice, 2) << "air to air";
  for (int p = 1; p <= 8; ++p) {
    // Slots count from 0 and players from 1, so players 2 and 7 are slots 1 and 6.
    const GameSettingsBlock::Slot& slot = block.slots[static_cast<std::size_t>(p - 1)];
    const bool chosen = p == 2 || p == 7;
    EXPECT_EQ(slot.state, chosen ? 1 : 0) << "a leader only, for the players who chose: " << p;
    if (!chosen) continue;
    EXPECT_EQ(slot.aircraftType, p == 2 ? 8 : 1) << p;
    EXPECT_EQ(slot.role, AllOutWarRecord::kDogfightRole) << p;
  }
}

TEST_F(SessionScreensTest, AircraftTypeMessagesForPlayersZeroAndNineAreDropped) {
  SessionNet net(3);
  playAs(net, 2);
  enter(27);
  // The two numbers just outside 1 to 8, sent as messages from player 1 to this machine.
  for (std::uint32_t player : {0u, 9u}) {
    SessionStateMessage message(2, 34, 5, player);
    net.inject(1, 2, message);
    net.deliver();
  }
  // The messages are dropped before they become events, so the menu hears nothing and no entry is
  // touched.
  EXPECT_TRUE(events.events.empty());
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(allOutWarRecord().entry(p).count, 0) << p;
}

}  // namespace

// The events that end the game for this machine: the player reads why in an OK box, then the
// menu goes back to the connection screen of the open transport, out of the session.
TEST_F(SessionScreensTest, TheGameOverEventsShowTheirBoxAndReturnToTheConnectionScreen) {
  {
    SCOPED_TRACE("the host leaves while a client chooses its side");
    SessionNet net(3);
    playAs(net, 2);
    enter(29);
    net.session(1).leaveSession();
    net.deliver();
    // The order matters: the session is reset first, so the machine is already out of it when the
    // menu handles the host's departure.
    EXPECT_EQ(events.events, (std::vector<std::pair<int, std::uint32_t>>{{kEventSessionReset, 0}, {kEventHostLeft, 0}}));
    EXPECT_EQ(shell.boxes, std::vector<int>{16});
    EXPECT_EQ(shell.boxesAtDismissal, 0) << "the open boxes go before the host-left box shows";
    EXPECT_EQ(menu.getState(), 22);
    EXPECT_FALSE(net.session(2).isNetworked());
    // The net ends with this block. The menu stays open for the cases below, so both pointers must
    // leave the session that is about to go.
    transport.multiplayer = shell.session = &solo;
  }
  struct Case {
    int code;
    int box;
    int transportKind;
    int state;
  };
  // Each row gives an event code, the box it shows, the open transport and the state expected
  // afterwards. Code 31 shows box 16 with either transport value, but the screen follows the
  // transport: 23 for IPX, and state 1 when none is open.
  const Case cases[] = {
      {42, 15, LanTransport::kTcp, 22}, {43, 43, LanTransport::kTcp, 22}, {44, 42, LanTransport::kTcp, 22},
      {45, 17, LanTransport::kTcp, 22}, {31, 16, LanTransport::kIpx, 23}, {31, 16, 0, 1},
  };
  // From the connection screen the first block left open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Set before the event, because the menu picks the screen to return to from the transport open
    // at that moment.
    transport.kind = c.transportKind;
    shell.boxes.clear();
    menu.onNetworkEvent(c.code, 0);
    EXPECT_EQ(shell.boxes, std::vector<int>{c.box});
    EXPECT_EQ(menu.getState(), c.state);
  }
}
