// The cockpit's keys in the demo flight, on Alder's runway: each key of the README's key
// table that reaches the cockpit shows its effect in the cockpit display record the
// renderer draws from.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "e2e/flight_fixture.h"
#include "entity/status.h"

namespace {

using e2e::FlightSample;

// A key pressed at a pass and released two passes later.
std::string tap(long pass, const std::string& key) {
  return std::to_string(pass) + " key " + key + " down\n" + std::to_string(pass + 2) + " key " + key + " up\n";
}

struct Look {
  std::array<std::int32_t, 3> pages{};
  std::int32_t systemMode = -1;
  std::array<std::int32_t, CockpitDisplayData::kLights> lights{};
  std::int32_t flaps = -1;
  std::int32_t colourStep = -1;
  std::int32_t offView = -1;
  std::int32_t autopilot = -1;
  int control = -1;
};

Look look() {
  Look l;
  if (const CockpitDisplayData* d = cockpitDisplayDataPtr) {
    l.pages = d->_mfdPages;
    l.systemMode = d->_systemMode;
    l.lights = d->_lights;
    l.flaps = d->_specialIndicators[3];
    l.colourStep = d->_colourStep;
    l.offView = d->_queueDisplayOn;
    l.autopilot = d->_autopilotState;
  }
  if (playerAircraftPtr && playerAircraftPtr->status()) l.control = playerAircraftPtr->status()->controlMode();
  return l;
}

bool shows(const Look& l, std::int32_t page) { return std::find(l.pages.begin(), l.pages.end(), page) != l.pages.end(); }

// The cockpit publishes its record as the flight window draws: every pass is drawn.
class CockpitKeysFlightTest : public e2e::FlightWorldTest {
 protected:
  void SetUp() override {
    e2e::FlightWorldTest::SetUp();
    drawEvery = 1;
  }
};

TEST_F(CockpitKeysFlightTest, CockpitKeysShowInTheDisplayRecord) {
  // The passes of the keys; each is looked at a few passes after it.
  const std::vector<std::pair<long, std::string>> keys = {
      {20, "H"},  {30, "F12"},       {40, "B"},  {60, "U"},  {70, "D"},  {80, "T"},  {90, "I"},  {100, "LBracket"},
      {110, "N"}, {120, "M"},        {130, "G"}, {140, "A"}, {150, "J"}, {160, "J"}, {200, "F"},
  };
  std::string script = "# the cockpit keys on the runway\n";
  for (const auto& [pass, key] : keys) script += tap(pass, key);
  std::map<long, Look> seen;
  fly(script, 330, 1, [&](const FlightSample& s) {
    if (s.pass == 15 || s.pass == 195 || s.pass == 325) seen[s.pass] = look();
    for (const auto& [pass, key] : keys)
      if (s.pass == pass + 6) seen[pass] = look();
  });
  EXPECT_EQ(exitCode, 0);
  const Look& start = seen[15];
  ASSERT_GE(start.systemMode, 0) << "no cockpit record";
  EXPECT_EQ(start.lights[9], 1) << "the flight starts with the gear down";
  EXPECT_EQ(start.lights[5], 1) << "and the brakes on";
  EXPECT_NE(start.flaps, 0) << "and the flaps down or coming down";
  EXPECT_EQ(seen[195].flaps, 2);
  for (const auto& [pass, l] : seen) EXPECT_EQ(l.control, PLAYER_CONTROLLED) << "pass " << pass;

  EXPECT_EQ(seen[20].colourStep, (start.colourStep + 1) % 11) << "H: the cockpit's colours";
  EXPECT_EQ(seen[30].offView, 1) << "F12: the off-view contacts";
  EXPECT_EQ(seen[40].lights[5], 0) << "B: the brakes";
  EXPECT_EQ(seen[200].flaps, 1) << "F: the flaps move";
  EXPECT_EQ(seen[325].flaps, 0) << "F: and are up after two seconds";
  EXPECT_TRUE(shows(seen[60], 7)) << "U: MFD page 7";
  EXPECT_TRUE(shows(seen[70], 4)) << "D: MFD page 4";
  // The Viper has one MFD: each page key puts its page there.
  EXPECT_TRUE(shows(seen[80], 3)) << "T: MFD page 3";
  EXPECT_FALSE(shows(seen[90], 6)) << "I: no FLIR page without a pod";
  EXPECT_EQ(seen[100].systemMode, 2) << "[: the gun's air-to-ground mode";
  EXPECT_EQ(seen[110].systemMode, 0) << "N: navigation";
  EXPECT_TRUE(shows(seen[110], 0));
  EXPECT_EQ(seen[120].pages[0], 2) << "M: the air-to-air group's radar page";
  EXPECT_NE(seen[120].systemMode, 0) << "M: and the air-to-air weapon's mode";
  EXPECT_EQ(seen[130].lights[9], 1) << "G: the gear stays down on the ground";
  EXPECT_EQ(seen[140].autopilot, 0) << "A: the autopilot is off on the ground";
  EXPECT_EQ(seen[140].lights[8], 0);
  EXPECT_EQ(seen[150].lights[6], 1) << "J: the jammer";
  EXPECT_EQ(seen[160].lights[6], 0) << "J again: off";
}

}  // namespace
