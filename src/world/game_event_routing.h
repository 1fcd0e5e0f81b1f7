// The world's routing of game events to their receivers (SimUnit::handleGameEvent), the
// simulation's start, stop, pause and mission-load sequences, and the routing state kept
// between events.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/sim_event.h"

class SimUnit;

// Routes one game event; installed as the SimUnit's world by WorldLinks.
int routeGameEvent(SimUnit& unit, int code, const std::int32_t* data);

// The flight window's second view takes the field of view of the second camera's zoom.
void followSecondViewZoom();

// Revives a player entity in a network team game. It names the entity by its packed id
// and looks it up when it runs, so an entity deleted meanwhile is simply not found.
class RevivalEvent final : public SimEvent {
 public:
  explicit RevivalEvent(std::uint32_t entityKey) : _entityKey(entityKey) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<RevivalEvent>(*this); }
  std::string describe() const override { return describeEventClass("SimUnit/SimHandleGEV", "RevivalEvent"); }
  std::uint32_t entityKey() const { return _entityKey; }

 private:
  std::uint32_t _entityKey;
};

// The routing state kept between game events (program-wide).
struct GameEventRoutingState {
  int lastViewModeRequest = 0;
  int altCockpitViewToggle = 0;
  // Packed id of the weapon last handed over to the follow camera.
  std::uint32_t weaponCameraEntity = 0;
};
GameEventRoutingState& gameEventRoutingState();
