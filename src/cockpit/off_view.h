// The aircraft near the own aircraft that lie outside the cockpit's visible outside view:
// the six farthest of them within five nautical miles, published for the renderer's
// contact cues.
#pragma once

#include <array>
#include <cstdint>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_subsystem.h"

// One off-view aircraft: its screen point, side, key, distance and how far it lies off the
// camera's forward direction.
struct OffViewContact {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t isFriend = 0;
  std::uint32_t key = 0;
  float distance = 0.0f;
  float offAxis = 0.0f;
};

// At most six contacts, farthest first; a contact joins a full list only when it lies
// strictly farther than the nearest one kept, which it then replaces. Equal distances keep
// their arrival order.
class FarthestContactList {
 public:
  static constexpr int kCapacity = CockpitDisplayData::kOffViewContacts;

  void clear() { _count = 0; }
  // False when the contact was dropped.
  bool insert(const OffViewContact& contact);
  int count() const { return _count; }
  const OffViewContact& at(int i) const { return _entries[static_cast<std::size_t>(i)]; }

 private:
  std::array<OffViewContact, kCapacity> _entries{};
  int _count = 0;
};

class OffViewContacts final : public CockpitSubsystem {
 public:
  // The search radius: five nautical miles.
  static constexpr float kRadius = 5.0f * 1854.0f;

  // Collects and publishes while marked changed; 1 when it published.
  std::int32_t update() override;
  const FarthestContactList& contacts() const { return _list; }

 private:
  FarthestContactList _list;
};
