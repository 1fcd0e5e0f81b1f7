// What the cameras ask of the world below them: the entities they are about, found by id
// in the entity directory at every use (so a camera never reads an entity that was
// destroyed or removed), and the terrain height under an eye.
#pragma once

#include "entity/entity_id.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;

// The entity of the id while it is in the directory; null for the null id.
CEntity* findCameraEntity(const EntityId& id);
// A camera can be set on the entity: it exists, has a motion and can be found again by id.
bool isUsableCameraEntity(const CEntity* entity);
// The entity's pose at t (its motion's); the zero pose without a motion.
SixDegFreedom cameraEntityPose(CEntity* entity, const SimTime& t);
// The player aircraft's pose at t (the zero pose without a player aircraft).
SixDegFreedom playerAircraftPose(const SimTime& t);
// The largest of the three dimensions of the entity's 3-D object, in metres.
float largestObjectDimension(const CEntity& entity);
// The terrain height under a point; 0 while no terrain facade is installed.
float cameraTerrainHeight(float x, float y);
