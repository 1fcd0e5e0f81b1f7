// The object layer's camera as the drawing code of sprites, lasers and tracers needs it:
// a world point's screen position and depth, and the camera roll that turns screen sprites
// with the horizon. setObjectCamera also gives the device the matching view and projection.
#pragma once

#include "platform/device3d/types.h"

struct ObjectCamera {
  float x = 0, y = 0, z = 0;              // world metres
  float pitch = 0, heading = 0, roll = 0; // degrees
  float sinRoll = 0, cosRoll = 1;
  kov::platform::device3d::Vector3 right{1, 0, 0}, up{0, 0, 1}, forward{0, 1, 0};
};

ObjectCamera& objectCamera();

// Places the camera (heading from +y towards +x, pitch up, roll) and sets the device's view
// and projection for the current viewport and planes.
void setObjectCamera(float x, float y, float z, float pitch, float heading, float roll);

// Screen point and depth of a world point; true when it lies inside the viewport widened by
// 150 pixels on every side and between the near and far planes.
bool projectWorldPoint(float x, float y, float z, float& screenX, float& screenY, float& depth);
