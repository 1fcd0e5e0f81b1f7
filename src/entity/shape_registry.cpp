/*
 * Stores the records in a dense vector and maps each entity to its slot in a hash index. Adding
 * and removing change both together, while the region and distance queries walk the vector and
 * hand matches to a collector that they empty first.
 */
#include "entity/shape_registry.h"

#include "entity/bounding_sphere_set.h"
#include "entity/entity.h"
#include "entity/shape.h"

ShapeRegistry* shapeRegistryPtr = nullptr;

ShapeRegistry::~ShapeRegistry() {
  if (shapeRegistryPtr == this) shapeRegistryPtr = nullptr;
}

void ShapeRegistry::add(const SimTime& t, CEntity* entity) {
  if (!entity || contains(entity)) return;
  ShapeRegistryRecord record;
  record.entity = entity;
  if (MShape* shape = entity->shape()) record.shape = shape->shapeAt(t);
  _index.emplace(entity, _records.size());
  _records.push_back(record);
}

void ShapeRegistry::remove(const CEntity* entity) {
  auto it = _index.find(entity);
  if (it == _index.end()) return;
  const std::size_t slot = it->second;
  _index.erase(it);
  // The last record fills the gap, so removal shifts nothing else: removing the first of three
  // puts the third in slot 0 and sets its index to 0. Walk order changes accordingly.
  if (slot + 1 != _records.size()) {
    _records[slot] = _records.back();
    _index[_records[slot].entity] = slot;
  }
  _records.pop_back();
}

bool ShapeRegistry::lookup(const CEntity* entity, ShapeRegistryRecord& out) const {
  auto it = _index.find(entity);
  if (it == _index.end()) return false;
  out = _records[it->second];
  return true;
}

// The reference points into the vector, so it must not be kept across a later add, remove or
// clear.
ShapeRegistryRecord& ShapeRegistry::recordFor(CEntity* entity) {
  auto it = _index.find(entity);
  if (it != _index.end()) return _records[it->second];
  ShapeRegistryRecord record;
  record.entity = entity;
  _index.emplace(entity, _records.size());
  _records.push_back(record);
  return _records.back();
}

void ShapeRegistry::forEachInRegion(const BoundingSphereSet& region, EntityCollector& result) const {
  result.clear();
  for (const ShapeRegistryRecord& record : _records) {
    SphereRecord sphere;
    sphere.radius = record.shape.radius;
    sphere.offset = record.shape.offset;
    sphere.world = record.shape.location;
    if (region.overlapsSphere(sphere, true)) result.add(record.entity);
  }
}

void ShapeRegistry::forEachNear(const ShapeRecord& query, EntityCollector& result) const {
  result.clear();
  // The collector must not add or remove registry records, since that would invalidate this walk.
  for (const ShapeRegistryRecord& record : _records) {
    if (spheresOverlap(record.shape.location, record.shape.radius, query.location, query.radius))
      result.add(record.entity);
  }
}

void ShapeRegistry::clear() {
  _records.clear();
  _index.clear();
  ++_clears;
}
