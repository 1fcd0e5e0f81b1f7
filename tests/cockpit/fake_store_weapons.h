// Weapon entities for the stores tests: plain entities with a kind, a name and an in-flight
// flag, racks that make one entity per round (or a pool of four), and a record of every
// launch the stores make.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/store_stations.h"
#include "entity/entity.h"

// makeRack() enters each new weapon in the weapons map, the launch calls append to launches, and
// the remaining calls answer from public fields that a test sets beforehand.
class FakeStoreWeapons final : public StoreWeapons {
 public:
  struct Weapon {
    std::int32_t kind = 0;
    std::string name;
    bool inFlight = false;
  };
  // For a plain launch candidates is -1 and hits is empty, which tells it from a gun round that
  // had 0 candidates.
  struct Launch {
    CEntity* weapon;
    LaunchRecord record;
    SixDegFreedom pose;
    std::int32_t candidates;
    std::vector<CEntity*> hits;
  };
  // The rack owns its entities, so pointers from next() are good only while the rack lives.
  class Rack final : public StoreRack {
   public:
    CEntity* next() override {
      if (entities.empty()) return nullptr;
      CEntity* e = entities[position].get();
      // Wraps round, so a pool of four hands out entities 0, 1, 2, 3 and then 0 again, whether or
      // not the first is still in flight.
      position = (position + 1) % entities.size();
      return e;
    }
    bool holds(const CEntity* weapon) const override {
      for (const auto& e : entities)
        if (e.get() == weapon) return true;
      return false;
    }
    void setNetReceiversEnabled(bool) override {}
    std::vector<std::unique_ptr<CEntity>> entities;
    std::size_t position = 0;
  };

  std::unique_ptr<StoreRack> makeRack(CEntity&, const StoresRecord& record, int, int count) override {
    auto rack = std::make_unique<Rack>();
    // A count of 6 makes six entities; 0 or less makes the pool of four.
    const int n = count > 0 ? count : 4;
    for (int i = 0; i < n; ++i) {
      rack->entities.push_back(std::make_unique<CEntity>());
      // The map is keyed by the entity's own address, which stays the same when the vector grows
      // because the vector holds only pointers.
      weapons[rack->entities.back().get()] = Weapon{record.kind, record.name, false};
    }
    return rack;
  }
  std::int32_t kind(const CEntity& w) const override { return find(w).kind; }
  std::string name(const CEntity& w) const override { return find(w).name; }
  bool inFlight(const CEntity& w) const override { return find(w).inFlight; }
  Vector3 modelPoint(const CEntity&, int point) const override {
    // The point's number comes back as x, so a test can tell from a position which model point was
    // asked for.
    return Vector3(static_cast<float>(point), 0.0f, 0.0f);
  }
  bool storeModel(std::int32_t, StoreModelSize* out) const override {
    // Without a model the output is left untouched.
    if (!hasModel) return false;
    *out = modelSize;
    return true;
  }
  Vector3 paramVector(const CEntity&) const override { return Vector3(); }
  void launch(CEntity& weapon, const LaunchRecord& record, const SixDegFreedom& pose, const Vector3&,
              const SimTime&) override {
    launches.push_back(Launch{&weapon, record, pose, -1, {}});
    // Unless the test sets flyOnLaunch, a launched weapon still reports that it is not in flight.
    if (flyOnLaunch) weapons[&weapon].inFlight = true;
  }
  // Gun rounds never set the in-flight flag, whatever flyOnLaunch says.
  void launchGunRound(CEntity& round, const GunRoundRecord& record, const SixDegFreedom& pose, const Vector3&,
                      const SimTime&) override {
    Launch l{&round, record.launch, pose, record.count, {}};
    // The candidates are copied one by one, so a test can read them after the caller's record is
    // gone.
    for (int i = 0; i < record.count; ++i) l.hits.push_back(record.candidates[static_cast<std::size_t>(i)]);
    launches.push_back(l);
  }
  // Either output may be null. An entity without an entry in positions gets ownerPose, and every
  // entity moves at 200 along +y.
  bool ownerState(const CEntity& e, const SimTime&, SixDegFreedom* pose, Vector3* velocity) const override {
    const auto it = positions.find(&e);
    if (pose) *pose = it != positions.end() ? SixDegFreedom{it->second, Orientation()} : ownerPose;
    if (velocity) *velocity = Vector3(0.0f, 200.0f, 0.0f);
    return true;
  }
  bool position(const CEntity& e, const SimTime&, Vector3* out) const override {
    const auto it = positions.find(&e);
    // Unlike ownerState(), this fails for an entity that was not placed, which lets a test have a
    // target without a position.
    if (it == positions.end()) return false;
    *out = it->second;
    return true;
  }
  // Centre and radius are ignored: the test decides what is near. With five entities and a max of
  // 3, the first three are returned.
  int hitCandidates(const Vector3&, float, CEntity** out, int max) const override {
    int n = 0;
    for (CEntity* e : near)
      if (n < max) out[n++] = e;
    ++scans;
    return n;
  }
  float terrainHeight(float, float) const override { return terrain; }
  Vector3 aimPoint(const CEntity&, const SimTime&, CEntity** target) const override {
    if (target) *target = sighted;
    return aim;
  }
  // Compares addresses, so with player left null no owner is the player; enemy works the same way.
  bool isPlayer(const CEntity& owner) const override { return &owner == player; }
  bool isEnemyOfPlayer(const CEntity& owner) const override { return &owner == enemy; }
  std::int32_t ownerType(const CEntity&) const override { return ownerTypeCode; }
  float internalFuelKg(const CEntity&) const override { return internalFuel; }
  MCockpit* cockpitOf(const CEntity&) const override { return nullptr; }
  bool envelope(CEntity&, CEntity*, float out[3]) override {
    for (int i = 0; i < 3; ++i) out[i] = envelopeValues[static_cast<std::size_t>(i)];
    return true;
  }
  double timeToImpact(CEntity&) override { return impactTime; }
  bool chasesDecoy(const CEntity& missile) const override { return decoyed.count(&missile) != 0; }
  // From here on chasesDecoy() is true for this missile, because it only asks whether the map has
  // an entry.
  void retarget(CEntity& missile, CEntity& decoy, const SimTime&) override { decoyed[&missile] = &decoy; }
  void dropGuidance(CEntity& missile) override { dropped.push_back(&missile); }

  const Weapon& find(const CEntity& w) const {
    // One shared empty weapon answers for unknown entities, so a lookup never adds to the map.
    static const Weapon none;
    const auto it = weapons.find(&w);
    return it != weapons.end() ? it->second : none;
  }

  std::map<const CEntity*, Weapon> weapons;
  std::map<const CEntity*, Vector3> positions;
  std::vector<Launch> launches;
  std::map<const CEntity*, CEntity*> decoyed;
  std::vector<CEntity*> dropped;
  std::array<float, 3> envelopeValues{9000.0f, 5000.0f, 500.0f};
  double impactTime = 0.0;
  std::vector<CEntity*> near;
  // Mutable because hitCandidates() is const but still counts its calls.
  mutable int scans = 0;
  bool hasModel = false;
  StoreModelSize modelSize;
  bool flyOnLaunch = false;
  SixDegFreedom ownerPose{Vector3(0.0f, 0.0f, 1000.0f), Orientation()};
  Vector3 aim{0.0f, 3000.0f, 0.0f};
  CEntity* sighted = nullptr;
  float terrain = 0.0f;
  const CEntity* player = nullptr;
  const CEntity* enemy = nullptr;
  std::int32_t ownerTypeCode = 120;
  float internalFuel = 0.0f;
};

// A stores record of the tests.
inline StoresRecord storesRecord(std::int32_t kind, const char* name, std::int32_t rounds, float weightLb = 0.0f,
                                 float lateral = 0.0f) {
  // Fields without a parameter keep their defaults, and a store has no weight or lateral load
  // unless the test gives one.
  StoresRecord r;
  r.kind = kind;
  r.name = name;
  r.rounds = rounds;
  r.weightLb = weightLb;
  r.lateralLoad = lateral;
  return r;
}
