#include <gtest/gtest.h>

#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/sim_fixture.h"
#include "entity/status.h"
#include "world/entity_services.h"
#include "world/sim_services.h"

namespace {

using EntityServicesTest = SimFixture;

TEST_F(EntityServicesTest, TheKernelReachesEntitiesThroughTheInstalledServices) {
  installEntityKernelServices();
  ArmedObject armed(makeEntityId(5, 1));
  armed.status()->switchControlStatus(BRAIN_CONTROLLED);
  EntityServices& services = *entityServices();
  CEntity* found = services.findByPackedId(armed.id().pack());
  ASSERT_EQ(found, &armed);
  EXPECT_EQ(services.controlMode(*found), BRAIN_CONTROLLED);
  EXPECT_EQ(services.lifeStatus(*found), 2);
  EXPECT_TRUE(services.hasNullParentId(armed));
  services.refreshVisuals(*found);
  EXPECT_TRUE(armed.visuals()->redrawRequested());
  removeEntityKernelServices();
  EXPECT_EQ(entityServices(), nullptr);
}

}  // namespace
