// ContactList: the radar-warning receiver of an aircraft with a cockpit. It keeps up to ten
// threats (entities whose sensor has locked the aircraft, and launchers of missiles flying
// at it) with the missiles each still has in flight, and the queue of incoming missiles,
// nearest first when queued. The cockpit's lock and missile handlers feed it; the threat
// display, the brains, the countermeasures and the threat camera read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_subsystem.h"

class CEntity;

// One threat slot; a free slot has no entity and type code 0.
struct ThreatEntry {
  CEntity* entity = nullptr;
  std::int32_t typeCode = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::int32_t missileInFlight = 0;
  std::uint16_t missileCount = 0;
  // The locker let go of its lock while its missiles still fly: it leaves with the last one.
  std::int32_t removePending = 0;
  std::int32_t threat = 0;
  // Listed (or launching) since the threat lamps last looked.
  bool fresh = false;
};

// One incoming missile: its distance (m) when it was queued.
struct IncomingMissile {
  float distance = 0.0f;
  CEntity* missile = nullptr;
  std::uint32_t key = 0;
};

class ContactList final : public CockpitSubsystem {
 public:
  static constexpr int kSlots = 10;
  // Threats farther than 20 nautical miles do not count as threats.
  static constexpr float kThreatRange = 37080.0f;
  // The nearest threat is looked for within 200 nautical miles.
  static constexpr float kNearestRange = 370800.0f;
  // An aircraft counts as a threat only from behind the beam (120 degrees off the nose).
  static constexpr float kRearBearing = 2.0943951f;
  // The ObjectTypes of ground threats (sites, vehicles, ships).
  static bool isGroundType(std::int32_t objectType);

  void reset() override;
  std::int32_t update() override;

  // False when all slots are used or the entity is listed already.
  bool addLocker(CEntity* entity);
  // False when not listed; a locker with missiles in flight stays until the last is gone.
  bool removeLocker(CEntity* entity);
  // Positions and threat flags now; destroyed lockers leave.
  void refresh();
  void addMissile(CEntity* launcher, CEntity* missile);
  void missileGone(CEntity* launcher, CEntity* missile);
  // The nearest listed entity within kNearestRange, after a refresh; null for none.
  CEntity* nearestThreat();
  std::int32_t isThreat(const CEntity* entity) const;
  bool hasMissiles() const;
  bool hasThreats() const { return _count != 0; }
  bool anyThreatFlag() const;
  bool hasGroundThreat() const;
  bool hasAirThreat() const;
  // The first queued missile, null when none is queued.
  const IncomingMissile* nearestMissileRecord() const { return _missiles.empty() ? nullptr : &_missiles.front(); }
  const std::vector<IncomingMissile>& missileQueue() const { return _missiles; }
  // The queued missiles in queue order (the countermeasures' targets).
  std::vector<CEntity*> incomingMissiles() const;
  // The lockers listed now, in slot order.
  std::vector<CEntity*> lockers() const;
  void clearAll();
  // 1 for a threat: a ground threat within kThreatRange, or an aircraft within it behind the beam.
  std::int32_t classify(CEntity* entity) const;

  std::uint32_t count() const { return _count; }
  const ThreatEntry& entry(int slot) const { return _entries.at(static_cast<std::size_t>(slot)); }
  // Whether a slot was listed since the last call, which clears the marks.
  bool takeFresh();

 private:
  int slotOf(const CEntity* entity) const;
  void clearSlots();
  // Takes the slot out and moves the later ones down, so the used slots stay in front.
  void freeSlot(int slot);
  std::int32_t objectTypeOf(const CEntity* entity) const;

  std::array<ThreatEntry, kSlots> _entries{};
  std::uint32_t _count = 0;
  std::vector<IncomingMissile> _missiles;
};
