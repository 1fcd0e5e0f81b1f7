/*
 * Checks the RadioWorld link that WorldLinks installs. Given a packed entity key, the link fills a
 * RadioEntity with the entity's name data, flight and detection state, or returns false when the
 * key finds nothing. The other answers, such as whether the map is shown, come from the shell
 * link, which the second test installs halfway through.
 */
#include "world/world_radio.h"

#include <gtest/gtest.h>

#include <memory>

#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/sim_fixture.h"
#include "entity/status.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "sound/radio.h"
#include "world/sim_services.h"
#include "world/world_links.h"

namespace {

using WorldRadioTest = SimFixture;

// The radio finds entities by their packed keys, with their side, type and flight; a key
// whose entity has gone finds nothing, so a report scheduled for later ends quietly.
TEST_F(WorldRadioTest, EntitiesByKeyWithTheirFlight) {
  auto leader = std::make_unique<ArmedObject>(makeEntityId(3, 7));
  auto wingman = std::make_unique<ArmedObject>(makeEntityId(3, 8));
  leader->entityName()->setSide(2);
  leader->entityName()->setTypeCode(180);
  FormationManager formations;
  FormationManager* before = frmtnMngrPtr;
  frmtnMngrPtr = &formations;
  {
    // The inner block destroys the links before the check that RadioWorld is gone, and before the
    // old formation manager is put back.
    WorldLinks links;
    RadioWorld* radio = UpLink<RadioWorld>::get();
    ASSERT_NE(radio, nullptr);
    formations.createFormation(4, 3, RecordEntityId::make(3, 7), {}, RecordEntityId::make(3, 8), {});
    RadioEntity e;
    // The key is a plain number, so it can still be looked up after the leader has been destroyed.
    const std::uint32_t key = leader->id().pack();
    ASSERT_TRUE(radio->entity(key, 0.0, e));
    EXPECT_EQ(e.objectType, 3);
    EXPECT_EQ(e.side, 2);
    EXPECT_EQ(e.typeCode, 180);
    EXPECT_EQ(e.flightNumber, 3);
    EXPECT_EQ(e.callSign, "Charlie");
    EXPECT_TRUE(e.isLeader);
    EXPECT_EQ(e.wingmanKey, wingman->id().pack());
    // The formation has two members, so the leader's partner is the wingman as well.
    EXPECT_EQ(e.partnerKey, wingman->id().pack());
    EXPECT_EQ(FlightController::roleWord(e), "CHARLIELEADER");
    EXPECT_EQ(FlightController::aircraftTypeWord(e), "MIG29");
    EXPECT_FALSE(radio->entity(0, 0.0, e));
    EXPECT_EQ(radio->playerKey(), 0u);
    leader.reset();
    EXPECT_FALSE(radio->entity(key, 0.0, e)) << "gone";
  }
  EXPECT_EQ(UpLink<RadioWorld>::get(), nullptr);
  frmtnMngrPtr = before;
}

// An aircraft counts as detected once the player's sensors have seen it, and every contact
// is called in its long form while the shell shows the in-flight map.
TEST_F(WorldRadioTest, DetectionAndTheInFlightMapComeFromTheEntityAndTheShell) {
  // The overrides are there to make the interface concrete; the test varies just the shown flag.
  struct MapShell final : ShellServices {
    void sendGameEventToWindows(int, std::int32_t) override {}
    void setFlightWindowZoom(int, float) override {}
    void createAllForceEffects() override {}
    void stopAllForceEffects() override {}
    void deleteMissionProgressBar() override {}
    int revivalLimit() const override { return 4; }
    int revivalDelay() const override { return 0; }
    bool inFlightMapShown() const override { return shown; }
    bool shown = false;
  } shell;
  ArmedObject bandit(makeEntityId(3, 4));
  WorldLinks links;
  RadioWorld* radio = UpLink<RadioWorld>::get();
  ASSERT_NE(radio, nullptr);
  RadioEntity e;
  ASSERT_TRUE(radio->entity(bandit.id().pack(), 0.0, e));
  EXPECT_FALSE(e.detected);
  bandit.status()->markDetectedByPlayer();
  // The record is a snapshot, so it has to be fetched again to see the new detection state.
  ASSERT_TRUE(radio->entity(bandit.id().pack(), 0.0, e));
  EXPECT_TRUE(e.detected);

  EXPECT_EQ(radio->networkPlayers(), 0) << "no session";
  EXPECT_FALSE(radio->tacticalMapShown()) << "no shell";
  // Installs the shell for the rest of the test; being declared after it, the scope ends before
  // the shell is destroyed.
  UpLink<ShellServices>::Scope scope(&shell);
  EXPECT_FALSE(radio->tacticalMapShown());
  shell.shown = true;
  EXPECT_TRUE(radio->tacticalMapShown());
}

}  // namespace
