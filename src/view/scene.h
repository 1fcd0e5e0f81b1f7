// The Scene: per-view zoom and drawing parameters, the camera-change stamp and the 3D
// object library of the mission. The object library arrives with the shell's scene work;
// until then the Scene keeps the zoom, the stamp and the mission word.
#pragma once

#include <array>
#include <algorithm>
#include <cstdint>

class Scene {
 public:
  // Stores itself in the program pointer.
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Zoom clamped to [0.5, 10]; the view's field of view becomes 50 / zoom degrees.
  void setZoom(float zoom, int view);
  // The camera-change stamp runs through 0..257.
  void bumpCameraStamp();
  void resetMissionState() { _missionWord = 0; }
  void removeAllObjects() {}
  void loadBuiltInObjects() { _builtInLoaded = true; }
  void unloadBuiltInObjects() {
    _builtInLoaded = false;
    _missionWord = 0;
  }

  float fieldOfViewRadians(int view) const;
  bool wideView() const { return _wideView != 0; }
  bool builtInLoaded() const { return _builtInLoaded; }

 private:
  std::array<float, 2> _fieldOfView{};
  std::int32_t _wideView = 0;
  std::int32_t _missionWord = 0;
  bool _builtInLoaded = false;
};

inline Scene* scenePtr = nullptr;
// Bumped on every camera change; each view compares it with the value it last saw.
inline std::int32_t cameraChangeStamp = 0;

inline constexpr double kSceneDegreesToRadians = 3.14159265358979323846 / 180.0;

inline Scene::Scene() {
  scenePtr = this;
  _fieldOfView.fill(static_cast<float>(50.0 * kSceneDegreesToRadians));
}

inline Scene::~Scene() {
  removeAllObjects();
  if (scenePtr == this) scenePtr = nullptr;
}

inline void Scene::setZoom(float zoom, int view) {
  float z = std::clamp(zoom, 0.5f, 10.0f);
  if (view >= 0 && view < 2) _fieldOfView[static_cast<std::size_t>(view)] = static_cast<float>(50.0 / z * kSceneDegreesToRadians);
  _wideView = zoom <= 0.51f ? 1 : 0;
}

inline void Scene::bumpCameraStamp() { cameraChangeStamp = cameraChangeStamp > 256 ? 0 : cameraChangeStamp + 1; }

inline float Scene::fieldOfViewRadians(int view) const {
  return view >= 0 && view < 2 ? _fieldOfView[static_cast<std::size_t>(view)] : 0.0f;
}
