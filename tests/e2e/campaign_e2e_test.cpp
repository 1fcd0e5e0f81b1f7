// The campaign's first mission: the player's missile off the nose downs its enemy fighter,
// and a campaign step through the menus: a new pilot opens the northern front, whose second
// mission is locked; the first flies and is won by the player's missile, the debriefing
// shows it passed, New_Mission returns to the front's list, where the second mission now
// opens, and it is briefed.
#include <string>
#include <vector>

#include "e2e/flight_fixture.h"
#include "flight/aircraft_motion.h"

namespace {

using e2e::FlightSample;

// The menu states of the way: the campaigns, the future fronts, the northern front's list.
constexpr int kCampaigns = 11, kFronts = 13, kNorthFront = 17;

class CampaignTest : public e2e::FlightWorldTest {
 protected:
  // The list's mission button at `index`, null when the list has none there.
  static const MenuButton* listButton(std::size_t index) {
    const CMenuPalette* left = menuWndPtr ? menuWndPtr->palette(CMenuWnd::kLeft) : nullptr;
    return left && index < left->buttons.size() ? &left->buttons[index] : nullptr;
  }

  // Sets the player's fighter 400 m behind the enemy fighter at its speed, the nose on it.
  static void placeBehindTheBandit(const FlightSample& s) {
    CEntity* bandit = e2e::missionEntityNamed("Bandit 1");
    auto* model = playerAircraftPtr && playerAircraftPtr->motion()
                      ? dynamic_cast<AircraftMotion*>(playerAircraftPtr->motion()->currentMotion())
                      : nullptr;
    ASSERT_TRUE(bandit && bandit->motion() && model);
    const Vector3 at = bandit->motion()->position(s.time);
    const Vector3 velocity = bandit->motion()->linVelocity(s.time);
    // Along its course, not its attitude: that stands a few degrees off it, and the missile
    // takes only what lies within 4 degrees of the nose.
    Orientation nose;
    nose.lookAlong(Vector3(0.0f, 0.0f, 1.0f), velocity.normalized());
    model->placeAircraft(s.time, SixDegFreedom{at - velocity.normalized().scaled(400.0f), nose}, velocity);
  }

  // The player's part from the `flying`-th pass of the flight: set behind the fighter, gear
  // up, the missiles chosen and one fired.
  static void shootDownTheBandit(const FlightSample& s, long flying) {
    const auto ms = static_cast<std::uint32_t>(s.time * 1000.0);
    if (flying == 50) placeBehindTheBandit(s);
    if (flying == 52 || flying == 54) keyChange("G", flying == 52, ms);
    if (flying == 60 || flying == 62) keyChange("RBracket", flying == 60, ms);
    if (flying == 80 || flying == 82) keyChange("Space", flying == 80, ms);
  }
};

TEST_F(CampaignTest, TheMissileOffTheNoseDownsTheEnemyFighter) {
  const e2e::PreferencesFile prefs(world() / "prefs.dat", [](CGameSettings& st) { st.simOption16 = 1; });
  int status = 0;
  long killed = -1;
  fly("", 400, 1, [&](const FlightSample& s) {
    if (!s.player) return;
    shootDownTheBandit(s, s.pass);
    CEntity* bandit = e2e::missionEntityNamed("Bandit 1");
    if (!bandit || !bandit->status()) return;
    status = bandit->status()->status();
    if (killed < 0 && status == LifeStatus::kKilled) killed = s.pass;
  }, 211);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(status, LifeStatus::kKilled) << "the missile did not down the fighter";
  EXPECT_GT(killed, 80);
}

TEST_F(CampaignTest, TheFirstMissionWonOpensTheSecond) {
  const e2e::PreferencesFile prefs(world() / "prefs.dat", [](CGameSettings& st) { st.simOption16 = 1; });
  bool secondLockedBefore = false, secondOpenAfter = false;
  int firstMission = -1, secondMission = -1;
  std::vector<MenuStep> way = newPilotLogsIn("Ilse", "Wren");
  const std::vector<MenuStep> toFront = {
      {1, "main_menu", [] { return clickMenuButton("Campaigns"); }},
      {kCampaigns, "campaigns", [] { return clickMenuButton("Future"); }},
      {kFronts, "fronts", [] { return clickMenuButton("North_Front"); }},
      {kNorthFront, "north_front",
       [&] {
         const MenuButton* first = listButton(0);
         const MenuButton* second = listButton(1);
         if (!first || !second) return false;
         secondLockedBefore = second->disabled;
         return clickMenuButton(first->name);
       }},
      {30, "briefing",
       [&] {
         firstMission = gameSettings().missionId;
         return clickMenuButton("Fly");
       }},
  };
  way.insert(way.end(), toFront.begin(), toFront.end());
  MenuWalk out(way, "campaign_");
  MenuWalk back({{kNorthFront, "north_front_after",
                  [&] {
                    const MenuButton* second = listButton(1);
                    if (!second) return false;
                    secondOpenAfter = !second->disabled;
                    return clickMenuButton(second->name);
                  }},
                 {30, "second_briefing",
                  [&] {
                    secondMission = gameSettings().missionId;
                    kov::platform::requestTermination();
                    return true;
                  }}},
                "campaign_");
  e2e::DebriefedFlight flight;
  long flying = 0;
  bool newMission = false;
  fly("", 6000, 1, [&](const FlightSample& s) {
    if (!walkMenus(out, s)) return;
    if (flight.debriefPass < 0) {
      if (s.player && !(menuWndPtr && menuWndPtr->isOpen())) {
        shootDownTheBandit(s, ++flying);
        if (flying == 120) keepFrame("campaign_flight");
      }
      debriefWhenTheResultComes(flight, s, "campaign", false);
      return;
    }
    if (!newMission) newMission = clickMenuButton("New_Mission");
    if (newMission) walkMenus(back, s);
  }, 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out.seen, (std::vector<int>{0, 0, 0, 1, kCampaigns, kFronts, kNorthFront, 30}));
  EXPECT_TRUE(secondLockedBefore) << "the second mission was open before the first was passed";
  EXPECT_EQ(firstMission, 211);
  ASSERT_EQ(flight.box, 13) << "the enemy fighter was not shot down";
  EXPECT_EQ(flight.result, 1u);
  EXPECT_EQ(flight.resultText, "The border is quiet.");
  EXPECT_TRUE(newMission);
  EXPECT_EQ(back.seen, (std::vector<int>{kNorthFront, 30}));
  EXPECT_TRUE(secondOpenAfter) << "the passed first mission did not open the second";
  EXPECT_EQ(secondMission, 212);
}

}  // namespace
