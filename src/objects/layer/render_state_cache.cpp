#include "objects/layer/render_state_cache.h"

#include "objects/layer/init_device.h"

namespace d3d = kov::platform::device3d;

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

d3d::Result send(std::uint32_t& cached, std::uint32_t wanted, d3d::RenderState state) {
  if (cached == wanted) return d3d::Result::Ok;
  d3d::Device3D* device = deviceState().device.get();
  if (!device) return d3d::Result::NoDevice;
  const d3d::Result r = device->setRenderState(state, wanted);
  if (d3d::succeeded(r)) cached = wanted;
  return r;
}

}  // namespace

d3d::Result RenderStateCache::setFillMode(std::uint32_t mode) { return send(_fillMode, mode, d3d::RenderState::FillMode); }
d3d::Result RenderStateCache::setDepthTest(std::uint32_t on) { return send(_depthTest, on, d3d::RenderState::ZEnable); }
d3d::Result RenderStateCache::setDepthWrites(std::uint32_t on) {
  return send(_depthWrites, on, d3d::RenderState::ZWriteEnable);
}
d3d::Result RenderStateCache::setTexture(std::uint32_t handle) {
  return send(_texture, handle, d3d::RenderState::TextureHandle);
}

d3d::Result RenderStateCache::setMaterial(std::uint32_t handle) {
  if (_material == handle) return d3d::Result::Ok;
  d3d::Device3D* device = deviceState().device.get();
  if (!device) return d3d::Result::NoDevice;
  const d3d::Result r = device->setLightState(d3d::LightState::Material, handle);
  if (d3d::succeeded(r)) _material = handle;
  return r;
}
