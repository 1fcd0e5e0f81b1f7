#include "objects/layer/render_state_cache.h"

#include "objects/layer/init_device.h"

namespace d3d = kov::platform::device3d;

RenderStateCache& renderStateCache() {
  static RenderStateCache cache;
  return cache;
}

void RenderStateCache::reset() { *this = RenderStateCache{}; }

void RenderStateCache::noteDepth(std::uint32_t test, std::uint32_t writes) {
  depthTest_ = test;
  depthWrites_ = writes;
}

void RenderStateCache::forgetTextureAndMaterial() { texture_ = material_ = 0; }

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

d3d::Result RenderStateCache::setFillMode(std::uint32_t mode) { return send(fillMode_, mode, d3d::RenderState::FillMode); }
d3d::Result RenderStateCache::setDepthTest(std::uint32_t on) { return send(depthTest_, on, d3d::RenderState::ZEnable); }
d3d::Result RenderStateCache::setDepthWrites(std::uint32_t on) {
  return send(depthWrites_, on, d3d::RenderState::ZWriteEnable);
}
d3d::Result RenderStateCache::setTexture(std::uint32_t handle) {
  return send(texture_, handle, d3d::RenderState::TextureHandle);
}

d3d::Result RenderStateCache::setMaterial(std::uint32_t handle) {
  if (material_ == handle) return d3d::Result::Ok;
  d3d::Device3D* device = deviceState().device.get();
  if (!device) return d3d::Result::NoDevice;
  const d3d::Result r = device->setLightState(d3d::LightState::Material, handle);
  if (d3d::succeeded(r)) material_ = handle;
  return r;
}
