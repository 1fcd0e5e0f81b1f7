/*
 * Installs the world's links, then asks the kernel's entity service about a real armed entity by
 * packed id and checks that its answers and orders reach that entity.
 */
#include <gtest/gtest.h>

#include <memory>

#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/sim_fixture.h"
#include "entity/status.h"
#include "kernel/uplink.h"
#include "world/sim_services.h"
#include "world/world_links.h"

namespace {

using EntityServicesTest = SimFixture;

TEST_F(EntityServicesTest, TheKernelReachesEntitiesThroughTheInstalledServices) {
  auto links = std::make_unique<WorldLinks>();
  ArmedObject armed(makeEntityId(5, 1));
  armed.status()->switchControlStatus(BRAIN_CONTROLLED);
  EntityServices& services = *UpLink<EntityServices>::get();
  CEntity* found = services.findByPackedId(armed.id().pack());
  ASSERT_EQ(found, &armed);
  EXPECT_EQ(services.controlMode(*found), BRAIN_CONTROLLED);
  EXPECT_EQ(services.lifeStatus(*found), 2);
  EXPECT_TRUE(services.hasNullParentId(armed));
  services.refreshVisuals(*found);
  EXPECT_TRUE(armed.visuals()->redrawRequested());
  // Destroying the links withdraws the service, so the reference taken above must not be used
  // after this line.
  links.reset();
  EXPECT_EQ(UpLink<EntityServices>::get(), nullptr);
}

}  // namespace
