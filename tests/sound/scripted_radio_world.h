// A radio world of scripted entities for the radio tests: entities by key with their
// positions and states, a flat terrain, and the cockpit messages recorded in order.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kernel/sim_unit.h"
#include "sound/radio_world.h"

// Holds the radio tests' scripted surroundings as plain public members, which a test sets directly
// and the overrides read back on each call, so a change takes effect at the next query. Entities
// live in a map ordered by key, and cockpit messages pile up in messages until the test reads
// them.
class ScriptedRadioWorld final : public RadioWorld {
 public:
  SimTime now() override { return currentSimTime(); }
  std::uint32_t playerKey() override { return player; }
  // The key is set from the map after the copy, so an entry put into entities directly still
  // reports the right one. On failure out is left untouched.
  bool entity(std::uint32_t key, const SimTime&, RadioEntity& out) override {
    const auto found = entities.find(key);
    if (key == 0 || found == entities.end()) return false;
    out = found->second;
    out.key = key;
    return true;
  }
  // A true sphere test with the border counted as inside; keys come out in ascending order, the
  // player's own included.
  void collectNear(const Vector3& centre, float radius, std::vector<std::uint32_t>& out) override {
    out.clear();
    for (const auto& [key, e] : entities) {
      const float dx = e.position.x - centre.x, dy = e.position.y - centre.y, dz = e.position.z - centre.z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) <= radius) out.push_back(key);
    }
  }
  float terrainHeight(float, float) override { return ground; }
  void postCockpitMessage(const std::string& text) override { messages.push_back(text); }
  bool tacticalMapShown() override { return mapShown; }
  double timeOfDaySeconds() override { return timeOfDay; }
  int networkPlayers() override { return players; }

  // An existing key is reused, so fields not set here keep their earlier values. The reference
  // stays valid while more entities are added.
  RadioEntity& add(std::uint32_t key, int objectType, int side, const Vector3& position) {
    RadioEntity& e = entities[key];
    e.key = key;
    e.objectType = objectType;
    e.side = side;
    e.position = position;
    e.hasMotion = true;
    return e;
  }

  std::map<std::uint32_t, RadioEntity> entities;
  std::uint32_t player = 0;
  float ground = 0.0f;
  bool mapShown = false;
  double timeOfDay = 9.0 * 3600.0;
  int players = 0;
  std::vector<std::string> messages;
};
