/*
 * Compares each wanted render value with a shared record and calls the device only on a
 * difference. The record holds true only while changes go through these setters; code that changes
 * the device directly has to correct it with reset, noteDepth or forgetTextureAndMaterial, none of
 * which sends anything.
 */
#include "objects/layer/render_state_cache.h"

#include "objects/layer/init_device.h"


RenderStateCache& renderStateCache() {
  static RenderStateCache cache;
  return cache;
}

void RenderStateCache::reset() { *this = RenderStateCache{}; }

void RenderStateCache::noteDepth(std::uint32_t test, std::uint32_t writes) {
  _depthTest = test;
  _depthWrites = writes;
}

void RenderStateCache::forgetTextureAndMaterial() { _texture = _material = 0; }

namespace {

// The record changes only after the device accepts the value, so a failed call is tried again next
// time. A matching value returns Ok even without a device.
kov::platform::device3d::Result send(std::uint32_t& cached, std::uint32_t wanted, kov::platform::device3d::RenderState state) {
  if (cached == wanted) return kov::platform::device3d::Result::Ok;
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  if (!device) return kov::platform::device3d::Result::NoDevice;
  const kov::platform::device3d::Result r = device->setRenderState(state, wanted);
  if (kov::platform::device3d::succeeded(r)) cached = wanted;
  return r;
}

}  // namespace

kov::platform::device3d::Result RenderStateCache::setFillMode(std::uint32_t mode) { return send(_fillMode, mode, kov::platform::device3d::RenderState::FillMode); }
kov::platform::device3d::Result RenderStateCache::setDepthTest(std::uint32_t on) { return send(_depthTest, on, kov::platform::device3d::RenderState::ZEnable); }
kov::platform::device3d::Result RenderStateCache::setDepthWrites(std::uint32_t on) {
  return send(_depthWrites, on, kov::platform::device3d::RenderState::ZWriteEnable);
}
kov::platform::device3d::Result RenderStateCache::setTexture(std::uint32_t handle) {
  return send(_texture, handle, kov::platform::device3d::RenderState::TextureHandle);
}

// Direct3D takes the material as a light state, not a render state, so this repeats the steps of
// send with another call.
kov::platform::device3d::Result RenderStateCache::setMaterial(std::uint32_t handle) {
  if (_material == handle) return kov::platform::device3d::Result::Ok;
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  if (!device) return kov::platform::device3d::Result::NoDevice;
  const kov::platform::device3d::Result r = device->setLightState(kov::platform::device3d::LightState::Material, handle);
  if (kov::platform::device3d::succeeded(r)) _material = handle;
  return r;
}
