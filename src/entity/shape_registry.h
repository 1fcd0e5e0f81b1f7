// The program-wide table entity -> shape record that every entity's shape keeps current,
// queried by radius or by a sphere-set region. Records are kept in a vector walked in a
// fixed order, so the same sequence of operations always gives the same query results.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/locks.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class BoundingSphereSet;

// Radius, offset and location of an entity's spheres.
struct ShapeRecord {
  float radius = 0.0f;
  Vector3 offset;
  Vector3 location;
};

struct ShapeRegistryRecord {
  CEntity* entity = nullptr;
  ShapeRecord shape;
};

// Where query results go: each entity once, in the order found.
class EntityCollector {
 public:
  virtual ~EntityCollector() = default;
  virtual void clear() = 0;
  // Adds the entity unless it is already collected.
  virtual void add(CEntity* entity) = 0;
};

// A list of entity pointers with a set view that keeps each entity once.
class EntityList : public EntityCollector {
 public:
  void clear() override {
    _entities.clear();
    _members.clear();
  }
  void add(CEntity* entity) override {
    if (_members.insert(entity).second) _entities.push_back(entity);
  }
  const std::vector<CEntity*>& entities() const { return _entities; }
  std::size_t size() const { return _entities.size(); }
  bool contains(const CEntity* entity) const { return _members.count(entity) != 0; }

 private:
  std::vector<CEntity*> _entities;
  std::unordered_set<const CEntity*> _members;
};

class ShapeRegistry {
 public:
  ShapeRegistry() = default;
  ~ShapeRegistry();
  ShapeRegistry(const ShapeRegistry&) = delete;
  ShapeRegistry& operator=(const ShapeRegistry&) = delete;

  // Adds a record from the entity's shape at time t; an entity with a record keeps it.
  void add(const SimTime& t, CEntity* entity);
  void remove(const CEntity* entity);
  // Copies the entity's record: true when it has one.
  bool lookup(const CEntity* entity, ShapeRegistryRecord& out) const;
  bool contains(const CEntity* entity) const { return _index.count(entity) != 0; }
  // The entity's record, created zeroed when absent.
  ShapeRegistryRecord& recordFor(CEntity* entity);
  // Every entity whose record's sphere overlaps the region (deep test).
  void forEachInRegion(const BoundingSphereSet& region, EntityCollector& result) const;
  // Every entity whose location lies at a squared distance from the query's location
  // strictly below 3 (record radius + query radius)^2.
  void forEachNear(const ShapeRecord& query, EntityCollector& result) const;
  // Removes all records (the end of a flight).
  void clear();

  std::size_t size() const { return _records.size(); }
  // The records in walk order (the view selection reads them directly).
  const std::vector<ShapeRegistryRecord>& records() const { return _records; }
  int clears() const { return _clears; }

 private:
  DualSemaphoreLock _lock;  // owned for the threads that never came; no operation takes it
  std::vector<ShapeRegistryRecord> _records;
  std::unordered_map<const CEntity*, std::size_t> _index;
  int _clears = 0;
};

// The world's registry (built with the world managers); null when none exists.
extern ShapeRegistry* shapeRegistryPtr;
