// The object layer's camera and projection: where the camera stands and looks, the view
// and projection matrices the device draws with, and the projection of world points that
// the display list, the sprites and the facade share. The camera's rotation is built the
// way a model's is (Clumps::worldMatrix): Rz(-roll) x Rx(pitch) x Ry(-heading - 180) in the
// device's space, where a world point (x, y, z) is (-x, z, -y); a positive pitch looks down.
#pragma once

#include "platform/device3d/types.h"

struct ObjectCamera {
  float x = 0, y = 0, z = 0;              // world metres
  float pitch = 0, heading = 0, roll = 0; // degrees
  float sinRoll = 0, cosRoll = 1;
  // The camera's axes in world coordinates.
  kov::platform::device3d::Vector3 right{1, 0, 0}, up{0, 0, 1}, forward{0, 1, 0};
};

ObjectCamera& objectCamera();

// Places the camera and sets the device's view and projection for the current viewport and
// planes.
void setObjectCamera(float x, float y, float z, float pitch, float heading, float roll);
// Rebuilds the projection matrix from the scale factor and the planes and gives it to the device.
void updateObjectProjection();

// Screen point and camera depth of a world point (the depth is kept at least 1e-6 away
// from 0 for the division; the answer is about the true depth).
void projectToScreen(float x, float y, float z, float& screenX, float& screenY, float& depth);
// True when the point lies inside the viewport widened by 150 pixels on every side and
// between the near and far planes.
bool projectWorldPoint(float x, float y, float z, float& screenX, float& screenY, float& depth);
// The same test with the band widened by a screen size and the planes by a size in metres.
bool projectBox(float x, float y, float z, float screenSize, float size, float& screenX, float& screenY, float& depth);
// Inside the viewport itself and between the planes.
int projectPointStrict(float x, float y, float z, int& screenX, int& screenY, float& depth);
// Like the strict one, with the point clamped into the viewport and the depth into the
// planes; a point behind the camera goes to an edge by its height and bearing.
int projectPointClamped(float x, float y, float z, int& screenX, int& screenY, float& depth);
// The point of the plane z = 0 that the pixel's ray meets in front of the camera.
int screenToGround(int screenX, int screenY, float& x, float& y, float& z);
