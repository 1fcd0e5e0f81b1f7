// What the fixed-wing flight model asks of the parts above it: the aircraft's cockpit
// (failures, engine gauges, stores, configuration commands), the airbase towers, the
// entity's model size, side, control mode and damage, and the aircraft's autopilot. The
// world layer installs the answers (UpLink<AircraftServices>); while none is installed
// the aircraft has no failures, no stores, no tower nearby, no size and no control mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class AircraftMotion;
class CEntity;

// The stores summary of the weapon stations: drag indices of each side, the weight of the
// weapons and the fuel in external tanks (kg).
struct StoresSummary {
  float leftDrag = 0.0f;
  float rightDrag = 0.0f;
  float weight = 0.0f;
  float externalFuel = 0.0f;
};

// An airbase tower: where it stands and the line-up point on its runway.
struct TowerPlaces {
  Vector3 location;
  Vector3 lineup;
};

// What the ground contact and the world edge tell the aircraft's entity, brain, sound
// and cockpit.
enum class FlightEvent {
  kCrash,             // destroyed by the contact, no killer
  kTouchdownSound,    // the wheels meet the ground
  kScreechSound,      // a belly landing on a runway
  kWorldEdgeWarning,  // "EndWorld.wav" and the storm warning in the cockpit messages
  kLanded,            // the brain's landed flag is set (wingmen re-formed when it was clear)
  kAirborne,          // the brain's landed flag is cleared
};

// The cockpit text of the world-edge warning: KOV.ibx [Localization] EndWorld, read once.
const std::string& endWorldWarningText();

class AircraftServices {
 public:
  virtual ~AircraftServices() = default;
  // Cockpit failure bit 0 .. 24 of the aircraft.
  virtual bool failureSet(const CEntity& aircraft, int failure) = 0;
  virtual bool twinEngine(const CEntity& aircraft) = 0;
  // A configuration command (gear 14, flaps 12, brakes 17) with the wanted state.
  virtual void cockpitCommand(CEntity& aircraft, int code, std::int32_t state) = 0;
  virtual StoresSummary stores(CEntity& aircraft) = 0;
  virtual void setFuelGauge(CEntity& aircraft, float pounds) = 0;
  virtual int afterburnerStage(const CEntity& aircraft) = 0;
  // The engine gauges take the fuel flow (lb/s) and the afterburner stage the flight model
  // reports; the stage stored here is what afterburnerStage answers.
  virtual void setEngineGauges(CEntity&, float /*fuelFlowLb*/, int /*afterburnerStage*/) {}
  // The tower whose line-up point is nearest; false when there is no tower.
  virtual bool nearestTower(const Vector3& point, TowerPlaces& tower) = 0;
  // The absolute size of the entity's model (m).
  virtual float modelSize(const CEntity& aircraft) = 0;
  // Hostile to the player (with no player: on side 2 or 3).
  virtual bool hostileToPlayer(const CEntity& aircraft) = 0;
  virtual int controlMode(const CEntity& aircraft) = 0;
  virtual float damageFraction(const CEntity& aircraft) = 0;
  virtual void flightEvent(CEntity& aircraft, FlightEvent event) = 0;
  // The packed key of the entity's id, which names it in network messages.
  virtual std::uint32_t entityKey(const CEntity&) { return 0; }
  // The type word of entry index of the aircraft's formation route; 0 when there is none.
  virtual std::int32_t formationPointType(const CEntity& aircraft, std::int32_t index) = 0;
};

// The aircraft's autopilot as the flight model sees it.
class FlightAutopilot {
 public:
  virtual ~FlightAutopilot() = default;
  // The command it flies (0 none) and when that command began.
  virtual std::int32_t currentCommand() const = 0;
  virtual SimTime commandStartTime() const = 0;
  virtual void stop(const SimTime& t) = 0;
  virtual int isDogChasing(std::int32_t a, std::int32_t b) = 0;
  // The AI command it holds: a repeat of the held one (code, parameter, six floats) is
  // dropped; a new one is stored, then started (codes 1 .. 24 of the command table).
  virtual bool holdsCommand(std::int32_t, std::int32_t, const float*) const { return false; }
  virtual void storeCommand(std::int32_t, std::int32_t, const float*) {}
  virtual void startCommand(const SimTime&, std::int32_t, std::int32_t, const float*) {}
  // The player's autopilot modes: level flight, home, or the formation route's point.
  virtual void startLevelFlight(const SimTime&) {}
  virtual void startGoHome(const SimTime&) {}
  virtual void startFly2WayPt(const SimTime&, std::int32_t) {}
};

// Makes the autopilot that every fixed-wing flight model owns from its construction on
// (answered by the autopilot layer; without it the aircraft has no autopilot).
class AutopilotFactory {
 public:
  virtual ~AutopilotFactory() = default;
  virtual std::unique_ptr<FlightAutopilot> createAutopilot(AircraftMotion& owner) = 0;
};
