// What the radio voices ask of the world: the entities by their packed keys, the entities
// near a point, the terrain, the cockpit message line, the mission's time of day.
#pragma once

#include "sound/radio_world.h"

class WorldRadio final : public RadioWorld {
 public:
  SimTime now() override;
  std::uint32_t playerKey() override;
  bool entity(std::uint32_t key, const SimTime& t, RadioEntity& out) override;
  void collectNear(const Vector3& centre, float radius, std::vector<std::uint32_t>& out) override;
  float terrainHeight(float x, float y) override;
  void postCockpitMessage(const std::string& text) override;
  bool tacticalMapShown() override;
  double timeOfDaySeconds() override;
  int networkPlayers() override;
};

// The player's cockpit message line (upper case, wrapped at 40 columns).
void postPlayerCockpitMessage(const char* text);
