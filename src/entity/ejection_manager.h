// The player's way out of a doomed aircraft: three quick presses of the eject key release
// the aircraft's controls, throw off two cockpit parts and, after an interval, the seats,
// which become parachuters from the mission's reserve once clear of the aircraft. The
// camera moves to an outside view and later to the parachuter, the flight controller
// reports the ejection, and game event 127 takes the player out when the parachute flight
// ends. Too low, or upside down low over the ground, the player is out at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "entity/entity_id.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/ejection_entry.h"

class CEntity;

struct EjectionSettings {
  float interval = 2.0f;         // from the ejection to the seat throw, s
  float parachuterFlyBy = 5.0f;  // from the ejection to the camera on the parachuter, s
  int32_t randomFlyby = 1;       // handed to the camera with every ejection view
  float keyTimeDistance = 1.0f;  // the longest gap between two presses of one series, s
};

class EjectionManager {
 public:
  // The manager, created on first use ([Eject] settings read).
  static EjectionManager& instance();
  // Deletes the manager at the end of a mission; the parachuters are the mission's.
  static void destroyInstance();

  // Keeps a parachuter entity hidden in the reserve.
  void addParachuter(CEntity* entity);
  // One press of the eject key in the aircraft at now.
  void onEjectKey(CEntity* aircraft, const SimTime& now);
  // The ejection sequence of the aircraft at now.
  void eject(CEntity* aircraft, const SimTime& now);
  // Brings the next reserve parachuter into play at the world position.
  void spawnParachuter(const Vector3& position);

  const EjectionSettings& settings() const { return _settings; }
  std::size_t reserveSize() const { return _reserve.size(); }
  std::size_t nextIndex() const { return _next; }
  int32_t pressCount() const { return _pressCount; }
  bool playerEjected() const { return _playerEjected != 0; }

 private:
  EjectionManager();

  // The parachuters by id: one that is gone by the time its turn comes is skipped over.
  std::vector<EntityId> _reserve;
  int32_t _playerEjected = 0;
  int32_t _pressCount = 0;
  SimTime _lastPressTime = 0.0;
  std::size_t _next = 0;
  EjectionSettings _settings;
};

// The world's answer to the cockpit's eject key.
class EntityEjectionEntry final : public EjectionEntry {
 public:
  void onEjectKey(CEntity* aircraft, const SimTime& now) override;
};
