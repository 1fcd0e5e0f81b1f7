// A running simulation for the targets of entity messages: the world's links into the
// layers below it, a manual clock, the scheduler, a shape registry and a scenario manager,
// made once per fuzz program.
#pragma once

#include <memory>

#include "entity/shape_registry.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "platform/time.h"
#include "world/world_links.h"

namespace fuzz {

struct Simulation {
  static Simulation& instance() {
    static Simulation simulation;
    return simulation;
  }

  WorldLinks links;
  kov::platform::ManualTimeSource time{1000000};
  kov::platform::ScopedTimeSource scopedTime{time};
  RealTimeSource realTime;
  std::unique_ptr<SimUnit> unit;
  ShapeRegistry registry;
  ScenarioManager scenario;

 private:
  Simulation() {
    realTime.start();
    realTimeSourcePtr = &realTime;
    unit = std::make_unique<SimUnit>();
    simUnitPtr = unit.get();
    unit->run();
    shapeRegistryPtr = &registry;
    scnMngrPtr = &scenario;
  }
};

}  // namespace fuzz
