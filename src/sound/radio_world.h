// What the radio voices (flight controller, towers, friendly-fire warning) ask of the
// world above them. Entities are named by their packed identity key, so a report
// scheduled for later finds its entity again and ends when it has gone. The world layer
// answers (UpLink<RadioWorld>); without it the radio stays silent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

// One entity as the radio sees it.
struct RadioEntity {
  std::uint32_t key = 0;
  int objectType = 0;
  int side = 0;
  int typeCode = 0;
  std::string name;
  bool destroyed = false;  // status 4 or 5
  bool controlled = true;  // control mode not 0
  bool detected = true;    // seen by the player's sensors
  bool hasMotion = false;
  Vector3 position;       // at the time asked
  float yaw = 0.0f;       // radians
  float speed = 0.0f;     // m/s
  bool onGround = false;  // flight-model parameter 26
  bool gearDown = true;   // flight-model parameter 25
  // The formation: its flight number (0 without one), call-sign name, whether the entity
  // leads it, and the keys of its leader and wingman.
  int flightNumber = 0;
  std::string callSign;
  bool isLeader = false;
  std::uint32_t leaderKey = 0;
  std::uint32_t wingmanKey = 0;
  // The formation partner its brain keeps (0 none).
  std::uint32_t partnerKey = 0;
};

class RadioWorld {
 public:
  virtual ~RadioWorld() = default;
  virtual SimTime now() = 0;
  // The current player aircraft's key; 0 without one.
  virtual std::uint32_t playerKey() = 0;
  // The entity of the key at t; false when it has gone.
  virtual bool entity(std::uint32_t key, const SimTime& t, RadioEntity& out) = 0;
  // The keys of the entities within radius of centre.
  virtual void collectNear(const Vector3& centre, float radius, std::vector<std::uint32_t>& out) = 0;
  virtual float terrainHeight(float x, float y) = 0;
  virtual void postCockpitMessage(const std::string& text) = 0;
  // Whether the in-flight tactical map is shown.
  virtual bool tacticalMapShown() = 0;
  // The mission's time of day (seconds).
  virtual double timeOfDaySeconds() = 0;
  // The number of players of a networked session; 0 when none runs.
  virtual int networkPlayers() = 0;
};
