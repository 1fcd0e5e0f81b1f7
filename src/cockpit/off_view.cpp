/*
 * Rebuilds the list of nearby aircraft that the outside view does not show, and hands it to the
 * display record. An update runs only while the subsystem is marked changed: it gathers entities
 * around the own aircraft, filters them, projects each one and lets FarthestContactList rank what
 * is left. The list is published even when it is empty, so contacts of an earlier pass do not
 * linger.
 */
#include "cockpit/off_view.h"

#include <algorithm>
#include <vector>

#include "cockpit/mcockpit.h"
#include "cockpit/screen_projection.h"
#include "cockpit/sensor_base.h"
#include "kernel/sim_unit.h"

namespace {

constexpr std::int32_t kDestroyed = 5;

bool aircraftType(std::int32_t type) { return type == 1 || type == 2 || type == 3 || type == 28; }

}  // namespace

bool FarthestContactList::insert(const OffViewContact& contact) {
  if (_count == kCapacity) {
    // The nearest kept contact is the last one.
    if (!(contact.distance > _entries[kCapacity - 1].distance)) return false;
    // Lowering the count gives up the last slot, so the shift below overwrites the nearest
    // contact.
    --_count;
  }
  auto end = _entries.begin() + _count;
  // Finds the first strictly nearer entry: with 9000, 7000 and 4000 kept, a new 7000 goes in
  // before the 4000.
  auto place = std::find_if(_entries.begin(), end, [&](const OffViewContact& c) { return c.distance < contact.distance; });
  // The ranges overlap, so the move must run from the back; end + 1 stays inside the array because
  // the count is below capacity here.
  std::move_backward(place, end, end + 1);
  *place = contact;
  ++_count;
  return true;
}

std::int32_t OffViewContacts::update() {
  if (state() != kChanged) return 0;
  MCockpit* cp = cockpit();
  SensorWorld* world = sensorWorld();
  const SimTime now = currentSimTime();
  _list.clear();
  const OwnFlightState own = cp ? cp->ownFlight(now) : OwnFlightState{};
  SixDegFreedom camera;
  if (world && own.valid && cp->owner()) {
    const bool cameraKnown = cp->cameraPose(&camera);
    const Vector3 forward = ImpactPredictor::noseDirection(cameraKnown ? camera.angVec : own.pose.angVec);
    std::vector<CEntity*> near;
    world->entitiesNear(own.pose.linVec, kRadius, near);
    std::vector<CEntity*> seen;
    for (CEntity* e : near) {
      if (!e || e == cp->owner() || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
      // Remembered before the other tests, so a repeated entity cannot take two of the slots.
      seen.push_back(e);
      if (!aircraftType(world->objectType(*e)) || world->status(*e) == kDestroyed || !world->visible(*e)) continue;
      SixDegFreedom pose;
      if (!world->pose(*e, now, &pose)) continue;
      const float d = distance(pose.linVec, own.pose.linVec);
      // A contact at the own position has no direction.
      if (!(d > 0.0f)) continue;
      ScreenPoint screen;
      projectPoint(pose.linVec, &screen);
      if (cp->pointInOutsideView(screen.x, screen.y)) continue;
      OffViewContact c;
      c.x = screen.x;
      c.y = screen.y;
      c.isFriend = world->isEnemy(*e, *cp->owner()) ? 0 : 1;
      c.key = world->key(*e);
      c.distance = d;
      // One minus the cosine of the angle to the forward axis: 0 straight ahead, 1 abeam, 2
      // directly behind.
      c.offAxis = 1.0f - (pose.linVec - own.pose.linVec).scaled(1.0f / d).dot(forward);
      _list.insert(c);
    }
  }
  std::array<OffViewContactDisplay, FarthestContactList::kCapacity> shown{};
  for (int i = 0; i < _list.count(); ++i) {
    const OffViewContact& c = _list.at(i);
    shown[static_cast<std::size_t>(i)] = OffViewContactDisplay{c.x, c.y, c.isFriend, c.offAxis};
  }
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setOffViewContacts(shown.data(), _list.count());
  setState(kPublished);
  return 1;
}
