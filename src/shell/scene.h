// The Scene: per-view zoom and drawing parameters, the camera-change stamp and the 3D
// object library of the mission. The object library arrives with the shell's scene work;
// until then the Scene keeps the zoom, the stamp and the mission word.
#pragma once

#include <array>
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

extern Scene* scenePtr;
// Bumped on every camera change; each view compares it with the value it last saw.
extern std::int32_t cameraChangeStamp;
