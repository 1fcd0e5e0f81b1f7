// The one cache of the last render values sent to the device (fill mode, depth test, depth
// writes, texture, material): drawing code states what it wants and the device is called
// only when that differs from what it was sent last.
#pragma once

#include <cstdint>

#include "platform/device3d/types.h"

class RenderStateCache {
 public:
  // Back to the values the device has after its set-up.
  void reset();
  // The depth values the render settings just sent straight to the device.
  void noteDepth(std::uint32_t test, std::uint32_t writes);
  // The device's texture and material were set to none behind the cache's back.
  void forgetTextureAndMaterial();

  kov::platform::device3d::Result setFillMode(std::uint32_t mode);
  kov::platform::device3d::Result setDepthTest(std::uint32_t on);
  kov::platform::device3d::Result setDepthWrites(std::uint32_t on);
  kov::platform::device3d::Result setTexture(std::uint32_t handle);
  kov::platform::device3d::Result setMaterial(std::uint32_t handle);

  std::uint32_t fillMode() const { return _fillMode; }
  std::uint32_t depthTest() const { return _depthTest; }
  std::uint32_t depthWrites() const { return _depthWrites; }
  std::uint32_t texture() const { return _texture; }
  std::uint32_t material() const { return _material; }

 private:
  std::uint32_t _fillMode = 3, _depthTest = 1, _depthWrites = 1, _texture = 0, _material = 0;
};

RenderStateCache& renderStateCache();
