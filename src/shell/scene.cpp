/*
 * Keeps each view's field of view in radians and registers the live Scene in scenePtr, which the
 * destructor clears only while it still points at itself.
 */
#include "shell/scene.h"

#include <algorithm>

Scene* scenePtr = nullptr;
std::int32_t cameraChangeStamp = 0;

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

}  // namespace

Scene::Scene() {
  scenePtr = this;
  _fieldOfView.fill(static_cast<float>(50.0 * kDegreesToRadians));
}

Scene::~Scene() {
  removeAllObjects();
  if (scenePtr == this) scenePtr = nullptr;
}

void Scene::setZoom(float zoom, int view) {
  float z = std::clamp(zoom, 0.5f, 10.0f);
  // Zoom 2 gives 50 / 2 = 25 degrees; another view index changes no field of view.
  if (view >= 0 && view < 2) _fieldOfView[static_cast<std::size_t>(view)] = static_cast<float>(50.0 / z * kDegreesToRadians);
  _wideView = zoom <= 0.51f ? 1 : 0;
}

void Scene::bumpCameraStamp() { cameraChangeStamp = cameraChangeStamp > 256 ? 0 : cameraChangeStamp + 1; }

float Scene::fieldOfViewRadians(int view) const {
  return view >= 0 && view < 2 ? _fieldOfView[static_cast<std::size_t>(view)] : 0.0f;
}
