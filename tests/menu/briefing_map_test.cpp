// The briefing map: its projection and zoom, the layers, routes and drags, the flight
// choice with its seat requests, and the windows its briefing's links open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

#include "menu/briefing_frames.h"
#include "menu/briefing_map.h"
#include "menu/custom_mission.h"
#include "menu_window_fixture.h"
#include "menuwriters/briefing_writers.h"
#include "net/session_net.h"
#include "platform/file_io.h"

namespace pf = kov::platform;
using namespace briefing;

TEST(BriefingMapProjection, MapsTheCornerAndRoundTrips) {
  // This world corner lies at x 0, y 590 of the unshifted map; the view offsets 12 and 30 are then
  // subtracted, which gives (-12, 560).
  const MapPoint corner = worldToMap(-166850.0f, -21144.0f, 12.0f, 30.0f);
  EXPECT_NEAR(corner.x, 0.0f - 12.0f, 1e-3f);
  EXPECT_NEAR(corner.y, 590.0f - 30.0f, 1e-3f);
  for (const float zoom : {1.0f, 5.0625f, 32.0f}) {
    const MapPoint m = worldToMap(250000.0f, 600000.0f, 20.0f, 40.0f);
    // The casts drop the fraction of a pixel, so the way back cannot be exact. The error allowed
    // shrinks with the zoom: 1900 at zoom 1, about 375 at 5.0625 and about 59 at 32.
    const MapPoint w = mapToWorld(static_cast<int>(m.x * zoom), static_cast<int>(m.y * zoom), zoom, 20.0f, 40.0f);
    // One screen pixel is under 1.8 km at zoom 1.
    EXPECT_NEAR(w.x, 250000.0f, 1900.0f / zoom) << zoom;
    EXPECT_NEAR(w.y, 600000.0f, 1900.0f / zoom) << zoom;
  }
}

TEST(BriefingMapProjection, ZoomSteps) {
  // Each step in multiplies by 1.5 up to a ceiling of 32: 25.62890625 would become about 38.4 and
  // is held at 32, where a further step changes nothing. Twenty steps out must then end at exactly
  // 1, not below it.
  const float expected[] = {1.5f, 2.25f, 3.375f, 5.0625f, 7.59375f, 11.390625f, 17.0859375f, 25.62890625f, 32.0f, 32.0f};
  float z = 1.0f;
  for (float e : expected) EXPECT_FLOAT_EQ(z = zoomIn(z), e);
  for (int k = 0; k < 20; ++k) z = zoomOut(z);
  EXPECT_EQ(z, 1.0f);
}

TEST(BriefingMapProjection, BearingsHeadingsAndTime) {
  // Builds the offset to a point 1000 units away in the given direction. The sine goes to x and
  // the cosine to y, so degrees count clockwise from the positive y axis. The text drops the
  // fraction instead of rounding: 5.7 gives 005 and 359.9 gives 359, never 360.
  const auto bearing = [](double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return bearingText(static_cast<float>(std::sin(r) * 1000.0), static_cast<float>(std::cos(r) * 1000.0));
  };
  EXPECT_EQ(bearing(5.7), "005 T");
  EXPECT_EQ(bearing(95.0), "095 T");
  EXPECT_EQ(bearing(359.9), "359 T");
  // 6.28 is just short of a full turn and must stay in column 7 instead of rounding over to 0;
  // -0.1 wraps round to the same column.
  EXPECT_EQ(headingColumn(6.28f), 7);
  EXPECT_EQ(headingColumn(-0.1f), 7);
  EXPECT_EQ(headingColumn(0.0f), 0);
  EXPECT_EQ(missionTimeText(3 * 3600 + 7 * 60 + 9), "03:07:09");
}

namespace {

// A shell that records what the screen asks of it and answers nothing by itself. boxes and replies
// grow together, so replies[i] belongs to boxes[i].
class BriefShell final : public MenuShell {
 public:
  int postGameEvent(int code, std::int32_t, std::int32_t) override {
    events.push_back(code);
    return 1;
  }
  bool loadAircraft() override { return true; }
  void startFlight() override { ++starts; }
  bool bindPlayerAircraft() override { return true; }
  bool networked() const override { return false; }
  // Returns at once, without an answer from the player. The message and parameter that would bring
  // the answer back are kept, and a test plays the player by sending that message to the screen
  // itself.
  bool showBox(int box, int, pf::WindowHandle, unsigned message, pf::WPARAM param) override {
    boxes.push_back(box);
    replies.push_back({message, param});
    return true;
  }
  std::vector<int> events, boxes;
  std::vector<std::pair<unsigned, pf::WPARAM>> replies;
  int starts = 0;
};

// SeqNm and key get the same number, so a test can compare highlightedObjectKey or a recorded seat
// directly with the number it gave to aircraft().
RecordEntityId idOf(std::uint32_t seq) {
  RecordEntityId id;
  id.ObjTyp = 28;
  id.SeqNm = seq;
  id.key = seq;
  return id;
}

// A mission held in plain members that the tests fill in. Commands from the screen are written
// down and not carried out: after setMemberPosition the waypoint still stands where the test put
// it. formations() refers to flights itself, so a changed waypoint is seen without a refresh.
class FakeMission final : public MissionView {
 public:
  void refresh() override {}
  std::span<const MapObject> objects() const override { return {list.data(), list.size()}; }
  const std::array<RosterFormation, MissionRoster::kSlots>& formations() const override { return flights; }
  int playerFlight() const override { return player; }
  int missionTime() const override { return 3725; }
  std::string missionName() const override { return "Test mission"; }
  int timeCompression() const override { return 1; }
  void setMemberPosition(int flight, int index, float x, float y) override { moves.push_back({flight, index, x, y}); }
  void takeSeat(const RecordEntityId& id) override { seats.push_back(id.SeqNm); }
  void takeSeatOfEntry(int flight) override { entries.push_back(flight); }
  void focusMapObject(const RecordEntityId& id) override { focused.push_back(id.SeqNm); }
  bool entityExists(const std::string& name) const override { return name == "Player1"; }
  void runOneStep() override {}

  // An aircraft of a flight at a world point; leader or wingman.
  MapObject& aircraft(std::uint32_t seq, int flight, bool leader, int side, float x, float y) {
    MapObject o;
    o.objectClass = 28;
    o.typeCode = 100;
    o.category = 1;
    o.id = idOf(seq);
    o.storedKey = seq;
    o.flightNumber = flight;
    o.side = side;
    o.x = x;
    o.y = y;
    o.activeLeader = leader;
    o.activeWingman = !leader;
    // A wingman counts as the active member when its flight has no leader yet, so the order of the
    // calls matters. Number 12, added alone to flight 2, becomes the active member; number 2,
    // added after leader 1 of flight 1, does not.
    o.activeMember = leader || !flights[static_cast<std::size_t>(flight)].leader.SeqNm;
    // The roster is filled along with the object list, so that the aircraft on the map and the
    // seats of its flight agree. The flight number is used as the index as it stands.
    RosterFormation& f = flights[static_cast<std::size_t>(flight)];
    f.used = true;
    (leader ? f.leader : f.wingman) = o.id;
    (leader ? f.leaderType : f.wingmanType) = 100;
    list.push_back(o);
    // The reference holds until the next aircraft() call, since push_back may move the objects.
    // The same goes for a span taken from objects().
    return list.back();
  }

  struct Move {
    int flight, index;
    float x, y;
  };
  std::vector<MapObject> list;
  std::array<RosterFormation, MissionRoster::kSlots> flights{};
  int player = 0;
  std::vector<Move> moves;
  std::vector<std::uint32_t> seats, focused;
  std::vector<int> entries;
};

// Stands in for the multiplayer seats. With isHost a granted seat is owned on return; without it,
// true means no more than that the request went out, and the test sends the answer later as
// kSeatAnswerMessage.
class FakeSeats final : public SeatView {
 public:
  bool networked() const override { return net; }
  bool host() const override { return isHost; }
  bool requestSeat(int seat) override {
    // Noted before the refusal is checked, so asked also lists the seats that were turned down.
    asked.push_back(seat);
    if (refused.count(seat)) return false;
    if (isHost) local = seat;
    return true;
  }
  int localSeat() const override { return local; }
  int seatOwner(std::uint32_t) const override { return 0; }
  std::string playerName(int) const override { return {}; }
  void reportReadyToFly() override { ++ready; }
  bool net = false, isHost = false;
  int local = -1, ready = 0;
  std::set<int> refused;
  std::vector<int> asked;
};

}  // namespace

// Opens the briefing map in a real menu window over the fake mission and seats. The settings, the
// object keys and the two views are global, so SetUp puts them into a known state before a test
// opens the screen.
class BriefingMapTest : public MenuWindowFixture<BriefShell> {
 protected:
  BriefingMapTest() : MenuWindowFixture("kov-briefing-map") {}
  void SetUp() override {
    MenuWindowFixture::SetUp();
    // A fatal assertion in the base SetUp leaves that function alone, so without this check the
    // set-up would go on after a failure.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pf::writeFileBytes(folder / "brix.ini", std::string("[MENU]\nBriefingPath=Briefing\n[Resource]\nResource=Resource\n")));
    ASSERT_TRUE(menuwriters::writeDemoBriefings(folder / "Briefing", folder / "Resource"));
    setMissionView(&mission);
    setSeatView(&seats);
    // The keys outlive a screen and a test; -1 means that no object is picked.
    highlightedObjectKey = selectedObjectKey = pendingObjectKey = -1;
    CGameSettings& s = gameSettings();
    s.missionId = 401;
    s.briefingOn = 0;
    // Every map layer starts switched on, so the first toggleLayer() in a test hides something.
    s.mapLayerFlags.fill(1);
  }
  void TearDown() override {
    MenuWindowFixture::TearDown();
    // The views point at members of this fixture and must be taken back before those are
    // destroyed.
    setMissionView(nullptr);
    setSeatView(nullptr);
  }
  // Uses EXPECT because the fatal assertions of gtest need a function returning void. A failure
  // therefore comes back as a null pointer, which the callers check before they go on.
  CBriefingMapScreen* open(int state = 30) {
    EXPECT_TRUE(menu.createWindow(state, &main));
    auto* screen = dynamic_cast<CBriefingMapScreen*>(menu.screen());
    EXPECT_NE(screen, nullptr);
    if (screen) screen->compose();
    return screen;
  }
  // The screen point of a world point with the present view.
  pf::GdiPoint at(CBriefingMapScreen& screen, float x, float y) {
    // The offsets are read at the time of the call, so a point must be worked out anew once the
    // map has been scrolled or zoomed.
    const CGameSettings& s = gameSettings();
    return screen.screenPoint(worldToMap(x, y, s.mapOffsetX, s.mapOffsetY));
  }
  // Calls the palette handler directly, without a mouse click. The handler wants a palette number
  // and a button index, so the button found by name is looked up by its address in palettes 0 to
  // 2.
  void press(const std::string& name) {
    const MenuButton* b = menu.button(name);
    ASSERT_NE(b, nullptr) << name;
    for (int p = 0; p < 3; ++p)
      if (const CMenuPalette* palette = menu.palette(p))
        for (std::size_t i = 0; i < palette->buttons.size(); ++i)
          if (&palette->buttons[i] == b) {
            menu.screen()->onPaletteButton(p, static_cast<int>(i));
            return;
          }
  }
  // A name without a button gives false, the same as a button that can be used.
  bool disabled(const std::string& name) { return menu.button(name) && menu.button(name)->disabled; }
  static pf::LPARAM point(pf::GdiPoint p) { return pf::makeLParam(p.x, p.y); }

  FakeMission mission;
  FakeSeats seats;
};

TEST_F(BriefingMapTest, EnemyAircraftLayerHidesAndUnpicks) {
  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  mission.aircraft(9, 9, true, 0, 320000.0f, 560000.0f);
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  const pf::GdiPoint enemy = at(*screen, 320000.0f, 560000.0f);
  // hitObject() answers with the index in the object list: the enemy was added second, so 1.
  EXPECT_EQ(screen->hitObject(enemy.x, enemy.y), 1);
  screen->toggleLayer(kAircraft2);
  screen->compose();
  EXPECT_FALSE(screen->objectVisible(mission.list[1]));
  EXPECT_TRUE(screen->objectVisible(mission.list[0]));
  // The view has not moved since the point was taken, so the press lands exactly where the enemy
  // was. A hidden aircraft must not be picked, and the key stays -1.
  screen->sendMessage(pf::WM_LBUTTONDOWN, 1, point(enemy));
  EXPECT_EQ(highlightedObjectKey, -1);
}

TEST_F(BriefingMapTest, RouteLinesOnlyBetweenWaypointsMoreThanTwentyPixelsApart) {
  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  // Waypoints placed in the middle of screen pixels 100 and 100 + gap at zoom 1.
  const auto worldX = [](float u) {
    // The x half of the projection, solved for the world coordinate. Adding the offset turns the
    // screen pixel into a map position, which holds at zoom 1 alone. The half pixel in 100.5 keeps
    // small float errors from moving a waypoint into the next pixel.
    return (u + gameSettings().mapOffsetX) * kWorldWidth / (kMapWidth * 1.0071394f) - 166850.0f;
  };
  for (const int gap : {20, 21}) {
    RosterFormation& f = mission.flights[1];
    f.waypointCount = 2;
    f.waypoints[0].x = worldX(100.5f);
    f.waypoints[0].y = 550000.0f;
    f.waypoints[1].x = worldX(100.5f + static_cast<float>(gap));
    f.waypoints[1].y = 550000.0f;
    screen->compose();
    const int dx = screen->screenPoint(screen->routePoint(1, 1)).x - screen->screenPoint(screen->routePoint(1, 0)).x;
    // Checks the gap itself first, so that an error in the projection shows up here and is not
    // taken for a wrong line rule. The limit is exclusive: 20 pixels draw no line, 21 draw one.
    ASSERT_EQ(dx, gap);
    EXPECT_EQ(screen->routeLinesDrawn(), gap > 20 ? 1 : 0) << gap;
  }
}

TEST_F(BriefingMapTest, WaypointDragMovesTheRouteAloneOnly) {
  mission.aircraft(1, 1, true, 1, 250000.0f, 500000.0f);
  mission.flights[1].waypointCount = 1;
  mission.flights[1].waypoints[0].x = 310000.0f;
  mission.flights[1].waypoints[0].y = 560000.0f;
  mission.player = 1;
  struct Case {
    bool net;
    int state;
    bool moves;
  } const cases[] = {{false, 30, true}, {true, 30, false}, {false, 32, false}};
  // A waypoint can be dragged in state 30 outside a network game. Being networked or standing in
  // state 32 is each enough to forbid it, and the table changes one of them at a time.
  for (const Case& c : cases) {
    seats.net = c.net;
    mission.moves.clear();
    CBriefingMapScreen* screen = open(c.state);
    ASSERT_NE(screen, nullptr);
    gameSettings().selectedFlight = 1;
    const pf::GdiPoint w = at(*screen, 310000.0f, 560000.0f);
    // The key is global and may still hold a pick from the round before, so it is cleared ahead of
    // the press.
    highlightedObjectKey = -1;
    screen->sendMessage(pf::WM_LBUTTONDOWN, 1, point(w));
    screen->sendMessage(pf::WM_MOUSEMOVE, 1, pf::makeLParam(w.x + 30, w.y + 10));
    screen->sendMessage(pf::WM_LBUTTONUP, 0, point(w));
    // One mouse move makes one recorded change; the release, sent at the starting point, adds none
    // and does not put the waypoint back.
    ASSERT_EQ(mission.moves.size(), c.moves ? 1u : 0u) << c.net << " " << c.state;
    if (c.moves) {
      EXPECT_EQ(mission.moves[0].flight, 1);
      EXPECT_EQ(mission.moves[0].index, 0);
      // The pointer went 30 pixels right and 10 down. World x grows to the right, but world y
      // grows upwards, so y must become smaller.
      EXPECT_GT(mission.moves[0].x, 310000.0f);
      EXPECT_LT(mission.moves[0].y, 560000.0f);
    }
    menu.destroy();
  }
}

TEST_F(BriefingMapTest, SideDecidesTheFlightsOfMission531) {
  // Flights 1 and 2 belong to side 0, flights 3 and 4 to side 1. With the player on side 1, Alpha
  // and Bravo are disabled for their side, and Echo because flight 5 has no aircraft.
  for (int f = 1; f <= 4; ++f) mission.aircraft(static_cast<std::uint32_t>(f), f, true, f <= 2 ? 0 : 1, 300000.0f + 5000.0f * f, 550000.0f);
  gameSettings().missionId = 531;
  gameSettings().side = 1;
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  screen->onIdle();
  EXPECT_TRUE(disabled("Alpha"));
  EXPECT_TRUE(disabled("Bravo"));
  EXPECT_FALSE(disabled("Charlie"));
  EXPECT_FALSE(disabled("Delta"));
  EXPECT_TRUE(disabled("Echo"));
}

TEST_F(BriefingMapTest, DeadLeaderLeavesTheWingmanSeat) {
  // The flight has a wingman and no leader, so aircraft() makes number 12 its active member, and
  // choosing Bravo has to pick that one.
  mission.aircraft(12, 2, false, 1, 300000.0f, 550000.0f);
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  screen->onIdle();
  EXPECT_FALSE(disabled("Bravo"));
  press("Bravo");
  EXPECT_EQ(gameSettings().selectedFlight, 2u);
  EXPECT_EQ(highlightedObjectKey, 12);
  menu.destroy();

  seats.net = true;
  screen = open();
  ASSERT_NE(screen, nullptr);
  press("Bravo");
  // Two seats go to a flight, the lead first: flight 1 has seats 0 and 1, flight 2 has 2 and 3.
  // With the leader gone, seat 3 is asked for straight away, without trying seat 2.
  EXPECT_EQ(seats.asked, std::vector<int>{3});
  EXPECT_TRUE(screen->locked());
  // The screen stays locked from the request to this answer. The parameter 1 grants the seat, and
  // the choice of flight and aircraft follows from it.
  screen->sendMessage(CBriefingMapScreen::kSeatAnswerMessage, 1);
  EXPECT_FALSE(screen->locked());
  EXPECT_EQ(gameSettings().selectedFlight, 2u);
  EXPECT_EQ(selectedObjectKey, 12);
}

TEST_F(BriefingMapTest, DoubleClickOnAnEnemy) {
  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  mission.aircraft(9, 9, true, 0, 330000.0f, 560000.0f);
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  // In state 30 a double click on an enemy does no more than highlight it: no seat, no change of
  // focus, and the menu stays open. In state 32, below, the same click focuses the object and
  // leaves the menu with exit code 4.
  screen->sendMessage(pf::WM_LBUTTONDBLCLK, 1, point(at(*screen, 330000.0f, 560000.0f)));
  EXPECT_EQ(highlightedObjectKey, 9);
  EXPECT_TRUE(mission.focused.empty());
  EXPECT_TRUE(mission.seats.empty());
  EXPECT_TRUE(menu.isOpen());
  menu.destroy();

  screen = open(32);
  ASSERT_NE(screen, nullptr);
  screen->sendMessage(pf::WM_LBUTTONDBLCLK, 1, point(at(*screen, 330000.0f, 560000.0f)));
  EXPECT_EQ(mission.focused, std::vector<std::uint32_t>{9});
  EXPECT_EQ(menu.exitCode, 4);
}

TEST_F(BriefingMapTest, DoubleClickOnOwnLeadTakesItAndFlies) {
  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  screen->sendMessage(pf::WM_LBUTTONDBLCLK, 1, point(at(*screen, 300000.0f, 550000.0f)));
  // The seat is taken through the aircraft's id, and the one double click goes all the way to the
  // start of the flight and exit code 2.
  EXPECT_EQ(mission.seats, std::vector<std::uint32_t>{1});
  EXPECT_EQ(shell.starts, 1);
  EXPECT_EQ(menu.exitCode, 2);
}

TEST_F(BriefingMapTest, ArmGoesOnToArmingOnlyWithAFlightAndWeaponsToArm) {
  ASSERT_NE(open(), nullptr);
  EXPECT_TRUE(disabled("Arm"));
  // The click on the disabled button must have no effect, so the state stays 30.
  click("Arm");
  EXPECT_EQ(menu.getState(), 30);
  menu.destroy();

  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  mission.player = 1;
  // A custom mission (the team game, 666) flown with guns only has nothing to arm.
  const int kept = gameSettings().missionId;
  // The weapons setting matters for mission 666 alone: with 0 the ordinary mission can still be
  // armed, while 666 needs kMultipurpose.
  for (const auto& [missionId, weapons, armable] :
       {std::tuple{kept, 0, true}, {666, 0, false}, {666, CCustomMission::kMultipurpose, true}}) {
    gameSettings().missionId = missionId;
    customMission().weapons = weapons;
    CBriefingMapScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->onIdle();
    EXPECT_EQ(disabled("Arm"), !armable) << missionId << " " << weapons;
    menu.destroy();
  }
  // The custom mission is global too, so it is reset before the last opening, which follows the
  // button through to state 31.
  customMission().reset();
  gameSettings().missionId = kept;
  ASSERT_NE(open(), nullptr);
  click("Arm");
  EXPECT_EQ(menu.getState(), 31);
}

TEST_F(BriefingMapTest, FlyWithoutAFlightShowsBox25) {
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  // Without a flight, fly() must stop at the box, before takeSeatOfEntry() is reached.
  gameSettings().selectedFlight = 0;
  screen->fly();
  EXPECT_EQ(shell.boxes, std::vector<int>{25});
  EXPECT_TRUE(mission.entries.empty());
}

TEST_F(BriefingMapTest, RefusedSeatsOfferTheWingmanOrRefuse) {
  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  mission.aircraft(2, 1, false, 1, 301000.0f, 550000.0f);
  mission.aircraft(3, 2, true, 1, 305000.0f, 550000.0f);
  seats.net = true;
  // Both seats of flight 1 and the lead of flight 2 are refused, which leads the screen through
  // both of its replies to a refusal.
  seats.refused = {0, 1, 2};
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  press("Alpha");
  ASSERT_EQ(shell.boxes, std::vector<int>{31});
  // The parameter is the flight number and comes back with the answer, which is how the screen
  // knows whose wingman seat to ask for: flight 1 gives seat 1.
  EXPECT_EQ(shell.replies[0], (std::pair<unsigned, pf::WPARAM>{CBriefingMapScreen::kWingmanAnswerMessage, 1}));
  // Yes to the wingman seat: refused as well, box 30.
  screen->sendMessage(CBriefingMapScreen::kWingmanAnswerMessage, 1, MenuShell::kYes);
  EXPECT_EQ(seats.asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(shell.boxes, (std::vector<int>{31, 30}));
  // A flight without a wingman: box 30 at once.
  press("Bravo");
  EXPECT_EQ(shell.boxes, (std::vector<int>{31, 30, 30}));
}

TEST_F(BriefingMapTest, FramesFollowTheBriefingAndItsLinks) {
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  press("Briefing");
  CBriefingFrames& frames = screen->frames();
  ASSERT_TRUE(frames.briefingOpen());
  EXPECT_EQ(gameSettings().briefingOn, 1u);
  const auto link = [&](int kind, const char* name) {
    // The kind of the link travels in the first parameter and a pointer to its name in the second.
    // Here kind 1 opens a video, 2 the objectives and 5 a target.
    screen->sendMessage(CBriefingMapScreen::kLinkMessage, static_cast<pf::WPARAM>(kind), reinterpret_cast<pf::LPARAM>(name));
  };
  link(1, "\\Avi\\intro.avi");
  CBriefVideoFrame* video = frames.video();
  ASSERT_NE(video, nullptr);
  link(1, "\\Avi\\other.avi");
  // A second video link keeps the window and changes its file, so the pointer taken before stays
  // valid.
  EXPECT_EQ(frames.video(), video);
  EXPECT_NE(video->file().find("other.avi"), std::string::npos);
  link(2, "\\Briefing\\Viper.x");
  ASSERT_NE(frames.objectives(), nullptr);
  link(5, "\\Briefing\\Player1.tgt");
  // The target window takes the place of the objectives window; the two are not open together.
  EXPECT_EQ(frames.objectives(), nullptr);
  ASSERT_NE(frames.target(), nullptr);
  EXPECT_EQ(frames.target()->rect().left, 22);
  EXPECT_EQ(frames.target()->rect().top, 16);
  EXPECT_EQ(frames.target()->pane()->entity(), "Player1");
  // The briefing's close box takes every window with it.
  frames.briefing()->requestClose();
  screen->onIdle();
  EXPECT_FALSE(frames.briefingOpen());
  EXPECT_EQ(frames.video(), nullptr);
  EXPECT_EQ(frames.target(), nullptr);
  EXPECT_EQ(gameSettings().briefingOn, 0u);
  EXPECT_EQ(menu.button("Briefing")->state, 0);
}

TEST_F(BriefingMapTest, TargetFileNamesTheEntityWithoutALineBreak) {
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  // The file's text is taken as the name exactly as it stands. FakeMission knows "Player1", so the
  // same name with a line break finds no entity and opens no window.
  for (const auto& [text, opens] : {std::pair<std::string, bool>{"Player1\n", false}, {"Player1", true}}) {
    ASSERT_TRUE(pf::writeFileBytes(folder / "Resource" / "t.tgt", text));
    // Closes what the round before left open, so that a window found below comes from this link.
    screen->frames().closeAll();
    screen->sendMessage(CBriefingMapScreen::kLinkMessage, 5, reinterpret_cast<pf::LPARAM>("\\t.tgt"));
    EXPECT_EQ(screen->frames().target() != nullptr, opens) << text;
  }
}

// The target window's 3D view fills the pane above the camera strip, and the strip's
// segments give it camera modes 1 to 3; the objectives window holds its own view beside the
// text.
TEST_F(BriefingMapTest, TheThreeDWindowsHoldModelViewsThatTheStripDrives) {
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pf::writeFileBytes(folder / "Resource" / "t.tgt", std::string("Player1")));
  screen->sendMessage(CBriefingMapScreen::kLinkMessage, 5, reinterpret_cast<pf::LPARAM>("\\t.tgt"));
  ASSERT_NE(screen->frames().target(), nullptr);
  CTargetPane* pane = screen->frames().target()->pane();
  ASSERT_TRUE(pane && pane->view() && pane->strip());
  EXPECT_EQ(pane->view()->rect().bottom, pane->strip()->rect().top);
  EXPECT_EQ(pane->view()->rect().width(), pane->clientRect().width());
  EXPECT_EQ(pane->view()->cameraMode(), CModelView::kStaticFar);
  // The strip's picture is 368 pixels wide and centred in the client area, so the x values below
  // count from its left edge and not from the window's.
  const int left = (pane->strip()->clientRect().width() - 368) / 2;
  for (const auto& [x, mode] : {std::pair{150, 1}, {240, 2}, {320, 3}}) {
    pane->strip()->sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(left + x, 7));
    EXPECT_EQ(pane->strip()->cameraMode(), mode) << x;
    // Strip and view each hold a camera mode; a press must bring both to the same one.
    EXPECT_EQ(pane->view()->cameraMode(), mode) << x;
  }
  const int renders = pane->view()->renders();
  screen->frames().idle();
  EXPECT_GT(pane->view()->renders(), renders) << "the view draws every idle pass";

  screen->sendMessage(CBriefingMapScreen::kLinkMessage, 2, reinterpret_cast<pf::LPARAM>("\\obj.x"));
  ASSERT_NE(screen->frames().objectives(), nullptr);
  EXPECT_EQ(screen->frames().target(), nullptr) << "one 3D window at a time";
  CObjectivesPane* objectives = screen->frames().objectives()->pane();
  ASSERT_TRUE(objectives && objectives->view());
  const pf::Rect c = objectives->clientRect();
  EXPECT_EQ(objectives->view()->rect().left, 10);
  EXPECT_EQ(objectives->view()->rect().top, 20);
  // The view takes two thirds of the width left after 14 pixels, in whole numbers: a client width
  // of 314 would give 200. Its height leaves 20 pixels above and 14 below.
  EXPECT_EQ(objectives->view()->rect().width(), (c.width() - 14) * 2 / 3);
  EXPECT_EQ(objectives->view()->rect().height(), c.height() - 34);
  EXPECT_FALSE(objectives->view()->hasModel()) << "no engine, no model";
}

// Three sessions, the briefing map on player 2's: its seat requests go through its session to
// the host, and the answers come back as the session's seat events.
TEST_F(BriefingMapTest, SeatsRefusedAndGrantedAmongThreeSessions) {
  SessionNet net(3);
  // Runs on any way out of the test, a failed assertion included. It is declared after net and so
  // is destroyed before it: the menu closes while the session still exists, and the global pointer
  // is cleared before the session goes.
  struct Unhook {
    CMenuWnd& menu;
    ~Unhook() {
      menu.destroy();
      multiplayerSessionPtr = nullptr;
    }
  } unhook{menu};
  for (auto& n : net.nodes)
    for (int seat = 0; seat < 6; ++seat) {
      const auto key = static_cast<std::uint32_t>(seat + 1);
      // All three sessions bind seat n to key n + 1, the same numbers that the aircraft below
      // carry. Seat 1 is therefore aircraft 2, the wingman of flight 1.
      n->session.bindSeatEntity(seat, key);
      n->world.aircraft[key] = {true, 1, 2, -1};
    }
  // Flight 1 with a wingman, flight 2 alone, flight 3 with a wingman.
  mission.aircraft(1, 1, true, 1, 300000.0f, 550000.0f);
  mission.aircraft(2, 1, false, 1, 301000.0f, 550000.0f);
  mission.aircraft(3, 2, true, 1, 305000.0f, 550000.0f);
  mission.aircraft(5, 3, true, 1, 310000.0f, 550000.0f);
  mission.aircraft(6, 3, false, 1, 311000.0f, 550000.0f);
  // Player 3 takes the lead of flight 1 and the host that of flight 2. The delivery lets player
  // 2's session learn of both before the screen opens.
  ASSERT_TRUE(net.session(3).requestSeat(0));
  ASSERT_TRUE(net.session(1).requestSeat(2));
  net.deliver();
  setSeatView(nullptr);  // the program's seats: the session of player 2
  multiplayerSessionPtr = &net.session(2);
  CBriefingMapScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  // The session's seat events reach the screen as the menu window passes them on.
  const auto forwardSeatEvents = [&] {
    net.deliver();
    // Passes on the seat events alone. The list is cleared afterwards, or the next call would send
    // the old answers to the screen again.
    for (const auto& [code, value] : net.node(2).events.events)
      if (code == kEventSeat) screen->sendMessage(CBriefingMapScreen::kSessionEventMessage, kEventSeat, value);
    net.node(2).events.events.clear();
  };
  // Flight 1's lead is taken: the wingman's seat is offered, and asked for on Yes.
  press("Alpha");
  // The box is there without a delivery in between: player 2's own session already knows that seat
  // 0 is taken.
  ASSERT_EQ(shell.boxes, std::vector<int>{31});
  screen->sendMessage(CBriefingMapScreen::kWingmanAnswerMessage, 1, MenuShell::kYes);
  EXPECT_TRUE(screen->locked()) << "the client waits for the host";
  forwardSeatEvents();
  EXPECT_FALSE(screen->locked());
  // Read from the host's session, which decides who owns a seat.
  EXPECT_EQ(net.session(1).seat(1).owner, 2);
  EXPECT_EQ(gameSettings().selectedFlight, 1u);
  EXPECT_EQ(selectedObjectKey, 2);
  // Flight 2's only seat is the host's: refused at once, box 30.
  press("Bravo");
  EXPECT_EQ(shell.boxes, (std::vector<int>{31, 30}));
  // Flight 3's lead goes to player 3 first; the host refuses player 2 and offers the wingman.
  ASSERT_TRUE(net.session(3).requestSeat(4));
  press("Charlie");
  forwardSeatEvents();
  EXPECT_EQ(net.session(1).seat(4).owner, 3);
  EXPECT_EQ(shell.boxes, (std::vector<int>{31, 30, 31}));
  EXPECT_EQ(shell.replies.back(), (std::pair<unsigned, pf::WPARAM>{CBriefingMapScreen::kWingmanAnswerMessage, 3}));
}
