// CModelView, a child window of the menus that shows a 3D scene rendered by the terrain and
// object engine: one model loaded from a ".x" file that the player orbits with the arrows
// and the numeric-pad + and - (camera mode 0), or a live entity of the running mission seen
// by one of the program's cameras (modes 1 to 3). A bitmap border is drawn over the picture.
// The briefing's target and objectives windows and the reference screen use it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "menu/skin_wnd.h"
#include "objects/layer/display_record.h"
#include "terrain/terrain_engine.h"

class BrixAPI;
class CEntity;
class Direct2DMng;

// The camera data of a model's ".cp" companion: its first two numbers; nothing when they
// are missing, not finite, the distance not positive or either beyond any world.
struct ModelCameraData {
  float distance = 0.0f;
  float height = 0.0f;
};
std::optional<ModelCameraData> parseModelCameraFile(std::string_view text);

// What the view asks of the program's cameras and scene for a followed entity (modes 1 to
// 3); installed by the flight window's owner. Without it those modes draw only the border.
class ModelViewCameras {
 public:
  virtual ~ModelViewCameras() = default;
  // Places the first camera of the camera set: a static view above the entity at that
  // distance, or the follow view behind it.
  virtual void setStaticView(CEntity* entity, float distance) = 0;
  virtual void setFollowView(CEntity* entity, float distance) = 0;
  // Prepares the scene's view 0 from the first camera as the flight window does, hands its
  // camera and visible objects to the engine and renders it; false when nothing was drawn.
  virtual bool renderFirstCamera(BrixAPI& terrain, int view) = 0;
  // Clears or sets the first camera's active flag around the view's own rendering.
  virtual void setFirstCameraActive(bool active) = 0;
};

class CModelView : public SkinWnd {
 public:
  enum CameraMode { kOrbit = 0, kStaticFar = 1, kStaticNear = 2, kFollow = 3 };
  // Where a loaded model stands in the world.
  static constexpr float kModelX = 404912.0f, kModelY = 668510.0f, kModelZ = 1410.0f;

  struct Pose {
    float x = 0, y = 0, z = 0;
    float pitch = -10.0f, yaw = 120.0f, roll = 0;  // degrees
  };

  // A visible child of parent; frame receives 1354 as the view gains and loses the focus.
  CModelView(kov::platform::Window* parent, kov::platform::Window* frame, const kov::platform::Rect& rect,
             BrixAPI* terrain, Direct2DMng* display, const char* modelFile, CEntity* entity, int cameraMode);
  ~CModelView() override;

  // A model file (".x" only; a Windows-style path, under the root unless it has a drive)
  // replaces the loaded model, 0 when it cannot be loaded; without a file the entity
  // becomes the one followed. 1 otherwise.
  int setContent(const char* modelFile, CEntity* entity);
  void setCameraMode(int mode);
  // The key handling of the orbit camera (virtual-key codes).
  void onKey(int key);
  // Renders into the view's surface and draws the border over it.
  void render();

  int cameraMode() const { return _cameraMode; }
  const Pose& cameraPose() const { return _camera; }
  float distance() const { return _distance; }
  bool hasModel() const { return _model != nullptr; }
  const DisplayRecord& modelRecord() const { return _record; }
  CEntity* followedEntity() const { return _entity; }
  int renders() const { return _renders; }
  const Picture& surface() const { return _surface; }
  // Shared by every model view; reset by every model load.
  static float minDistance;
  static float maxDistance;

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  bool loadModel(const std::string& path);
  void removeModel();
  void placeEye();
  void drawBorder();

  kov::platform::Window* _frame;
  BrixAPI* _terrain;
  Direct2DMng* _display;
  Picture _surface;
  int _surfaceWidth = 0, _surfaceHeight = 0;
  ViewParams _params{};
  int _view = 0;
  CEntity* _entity = nullptr;
  Pose _modelPose;
  Pose _camera;
  float _distance = 100.0f;
  int _cameraMode = kOrbit;
  ModelHandle _model = nullptr;
  DisplayRecord _record{};
  std::array<Picture, 8> _border{};
  int _renders = 0;
};
