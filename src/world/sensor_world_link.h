// The world's answer to what the sensors ask of the entities: poses, identities, status,
// the shape registry's query, cockpits, brains and the terrain's line of sight.
#pragma once

#include "cockpit/sensor_base.h"

class EntitySensorWorld final : public SensorWorld {
 public:
  bool pose(CEntity& entity, const SimTime& t, SixDegFreedom* out) override;
  void entitiesNear(const Vector3& centre, float radius, std::vector<CEntity*>& out) override;
  std::int32_t objectType(const CEntity& entity) override;
  std::int32_t typeCode(const CEntity& entity) override;
  std::string_view name(const CEntity& entity) override;
  std::int32_t status(const CEntity& entity) override;
  bool visible(const CEntity& entity) override;
  bool isEnemy(const CEntity& candidate, const CEntity& owner) override;
  std::uint32_t key(const CEntity& entity) override;
  MCockpit* cockpit(CEntity& entity) override;
  void brainLock(CEntity& target, CEntity& owner, bool locked) override;
  float speed(CEntity& entity, const SimTime& t) override;
  Vector3 velocity(CEntity& entity, const SimTime& t) override;
  bool ecmActive(CEntity& entity) override;
  void markDetectedByPlayer(CEntity& entity) override;
  float terrainHeight(float x, float y) override;
  bool lineOfSight(const Vector3& from, const Vector3& to) override;
};
