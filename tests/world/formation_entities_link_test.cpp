#include <gtest/gtest.h>

#include <memory>

#include "entity/entity_kinds.h"
#include "entity/sim_fixture.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_document.h"
#include "world/world_links.h"

namespace {

using FormationEntitiesLinkTest = SimFixture;

// A formation of the mission finds its leader and wingman among the entities by the ids its
// records give; an id that names no entity stays empty, and without the world nothing is found.
TEST_F(FormationEntitiesLinkTest, AFormationFindsItsAircraftThroughTheWorld) {
  auto leader = std::make_unique<ArmedObject>(makeEntityId(3, 7));
  auto wingman = std::make_unique<ArmedObject>(makeEntityId(3, 8));
  {
    auto links = std::make_unique<WorldLinks>();
    ASSERT_NE(UpLink<FormationEntities>::get(), nullptr);
    const Formation flight(1, RecordEntityId::make(3, 7), RecordEntityId::make(3, 8));
    EXPECT_EQ(flight.leader(), leader.get());
    EXPECT_EQ(flight.wingman(), wingman.get());
    const Formation alone(2, RecordEntityId::make(3, 8), RecordEntityId::make(3, 9));
    EXPECT_EQ(alone.leader(), wingman.get());
    EXPECT_EQ(alone.wingman(), nullptr);
  }
  EXPECT_EQ(UpLink<FormationEntities>::get(), nullptr);
  const Formation unlinked(1, RecordEntityId::make(3, 7), RecordEntityId::make(3, 8));
  EXPECT_EQ(unlinked.leader(), nullptr);
}

}  // namespace
