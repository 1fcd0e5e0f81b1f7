// The camera of the software terrain renderer, in grid coordinates (column X, height H,
// row Z) with grid headings, and the eye-height offset that shifts every height the
// renderer sees so that the ground under the camera lies at a fixed height.
#pragma once

#include <array>

#include "platform/sync.h"


struct Vec3 {
  float x = 0, y = 0, z = 0;  // column, height, row
};

struct CameraAngles {
  float pitch = 0, heading = 0, roll = 0;
};

// Pitch into -90..90 (turning heading and roll half a circle when it passes a pole), then
// heading and roll into -180..180.
CameraAngles normaliseCameraAngles(CameraAngles angles);

class TerrainCamera {
 public:
  TerrainCamera() { Reset(); }

  void Reset();
  // Sets position and angles (degrees, grid heading); the angles are normalised and the
  // normalised values returned.
  CameraAngles Set(const Vec3& position, CameraAngles angles);

  Vec3 position() const { return {matrix[3][0], matrix[3][1], matrix[3][2]}; }
  void setPosition(const Vec3& p);
  Vec3 forward() const { return {matrix[2][0], matrix[2][1], matrix[2][2]}; }
  Vec3 up() const { return {matrix[1][0], matrix[1][1], matrix[1][2]}; }

  kov::platform::CriticalSection& lock() { return _lock; }

  std::array<std::array<float, 4>, 4> matrix{};
  float pitch = 0, sinPitch = 0, cosPitch = 1, sinHeading = 0, cosHeading = 1, heading = 0, roll = 0;

 private:
  kov::platform::CriticalSection _lock;
};

class EyeHeightOffset {
 public:
  void setEnabled(bool enabled) { _enabled = enabled; }
  bool enabled() const { return _enabled; }
  // Raises the camera so that the ground height given lies 500 units below it.
  void Apply(TerrainCamera& camera, int groundHeight);
  void Remove(TerrainCamera& camera);
  // The offset the camera currently carries (0 when none is applied).
  int active() const { return _applied ? _offset : 0; }
  int offset() const { return _offset; }

 private:
  int _offset = 0;
  bool _enabled = false;
  bool _applied = false;
};

