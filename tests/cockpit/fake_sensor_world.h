// A world of bodies for the sensors' tests: each entity is a body the test places, with
// its identity, status, side and cockpit; the terrain is level ground at a height with an
// optional ridge along x = ridgeX that blocks every line of sight crossing it below its top.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "cockpit/sensor_base.h"
#include "entity/entity.h"
#include "kernel/uplink.h"

// Tests add bodies and change them through body(), and the sensors read them back through the
// SensorWorld calls. For an entity that was never added, pose() returns false, while the plain
// getters answer from a default Body.
class FakeSensorWorld final : public SensorWorld {
 public:
  // All bodies start on side 1, so two of them are enemies only after a test changes one side.
  struct Body {
    Vector3 at;
    float yaw = 0.0f;
    float pitch = 0.0f;
    std::int32_t objectType = 3;
    std::int32_t typeCode = 0;
    std::string name;
    std::int32_t status = 0;
    bool visible = true;
    std::int32_t side = 1;
    std::uint32_t key = 0;
    MCockpit* cockpit = nullptr;
    bool hasBrain = false;
    CEntity* lockedBy = nullptr;
    int brainLocks = 0;
    bool ecm = false;
    float speed = 100.0f;
    bool detected = false;
  };

  // A new entity with a body; the world owns both.
  CEntity* add(const Body& body) {
    entities.push_back(std::make_unique<CEntity>());
    CEntity* e = entities.back().get();
    Body b = body;
    // A key of 0 asks for the entity's number, counted from 1. A test that sets keys itself must
    // keep them clear of these numbers: an explicit 2 on the first body equals the second body's
    // automatic key.
    if (b.key == 0) b.key = static_cast<std::uint32_t>(entities.size());
    bodies[e] = b;
    order.push_back(e);
    return e;
  }
  // Throws for an entity that did not come from add().
  Body& body(CEntity* e) { return bodies.at(e); }

  bool pose(CEntity& e, const SimTime&, SixDegFreedom* out) override {
    auto it = bodies.find(&e);
    if (it == bodies.end()) return false;
    *out = SixDegFreedom{it->second.at, Orientation(it->second.pitch, 0.0f, it->second.yaw)};
    return true;
  }
  void entitiesNear(const Vector3& centre, float radius, std::vector<CEntity*>& out) override {
    // The query count and the last arguments let a test check how often and where a sensor
    // searched.
    ++queries;
    lastCentre = centre;
    lastRadius = radius;
    out.clear();
    // The shape registry's test: within 3 x radius squared of the centre.
    for (CEntity* e : order)
      if (distanceSquared(bodies[e].at, centre) <= 3.0f * radius * radius) out.push_back(e);
  }
  std::int32_t objectType(const CEntity& e) override { return find(e).objectType; }
  std::int32_t typeCode(const CEntity& e) override { return find(e).typeCode; }
  std::string_view name(const CEntity& e) override { return find(e).name; }
  std::int32_t status(const CEntity& e) override { return find(e).status; }
  bool visible(const CEntity& e) override { return find(e).visible; }
  bool isEnemy(const CEntity& a, const CEntity& b) override { return find(a).side != find(b).side; }
  std::uint32_t key(const CEntity& e) override { return find(e).key; }
  MCockpit* cockpit(CEntity& e) override { return find(e).cockpit; }
  // The first locker keeps the lock until it releases it itself; a release by another changes
  // nothing. brainLocks counts every lock call, repeats included.
  void brainLock(CEntity& target, CEntity& by, bool locked) override {
    Body& b = bodies[&target];
    if (!b.hasBrain) return;
    if (locked) {
      ++b.brainLocks;
      if (!b.lockedBy) b.lockedBy = &by;
    } else if (b.lockedBy == &by) {
      b.lockedBy = nullptr;
    }
  }
  float speed(CEntity& e, const SimTime&) override { return find(e).speed; }
  Vector3 velocity(CEntity& e, const SimTime&) override {
    const Body& b = find(e);
    // Yaw 0 points along +y and a quarter turn along +x. Pitch is left out, so the motion is
    // level.
    return {b.speed * std::sin(b.yaw), b.speed * std::cos(b.yaw), 0.0f};
  }
  bool ecmActive(CEntity& e) override { return find(e).ecm; }
  void markDetectedByPlayer(CEntity& e) override { bodies[&e].detected = true; }
  float terrainHeight(float, float) override { return ground; }
  bool lineOfSight(const Vector3& a, const Vector3& b) override {
    // Both points on one side of the ridge give a positive product and a clear view. The test for
    // equal x also keeps the division below from dividing by zero.
    if (!ridge || (a.x - ridgeX) * (b.x - ridgeX) > 0.0f || a.x == b.x) return true;
    // The share of the way at which the line meets the ridge. From x = 0, z = 100 to x = 1000, z =
    // 300 with the ridge at 500, it is 0.5 and the line passes at 200, so a top of 200 or more
    // blocks it.
    const float f = (ridgeX - a.x) / (b.x - a.x);
    return a.z + f * (b.z - a.z) > ridgeTop;
  }

  std::vector<std::unique_ptr<CEntity>> entities;
  std::map<const CEntity*, Body> bodies;
  // Keeps the order of adding for entitiesNear(); the map is sorted by address, which can differ
  // from run to run.
  std::vector<CEntity*> order;
  float ground = 0.0f;
  bool ridge = false;
  float ridgeX = 0.0f;
  float ridgeTop = 0.0f;
  int queries = 0;
  Vector3 lastCentre;
  float lastRadius = 0.0f;

 private:
  const Body& find(const CEntity& e) const {
    static const Body none{};
    auto it = bodies.find(&e);
    return it == bodies.end() ? none : it->second;
  }
};
