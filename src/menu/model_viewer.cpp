/*
 * Renders a 3D picture into a surface of the view's own and lets painting copy that surface to the
 * screen. Content goes in through setContent, which loads a model or takes an entity, then calls
 * setCameraMode, placeEye and render in that order; keys run the last two again. In orbit mode the
 * eye is computed here from pitch, yaw and distance around the model's pose. In the other modes
 * the program's cameras, reached through UpLink, do the work. The engine keeps a pointer to the
 * view's display record, so the record must be withdrawn before the model is removed.
 */
#include "menu/model_viewer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "kernel/uplink.h"
#include "menu/content_views.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "terrain/brix_api.h"

namespace pf = kov::platform;

// The zoom limits of the orbit camera. A load that finds no usable size takes its distance from
// minDistance, which by then may hold the value an earlier model left.
float CModelView::minDistance = 80.0f;
float CModelView::maxDistance = 300.0f;

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// No model of the game is larger than this, nor stands higher.
constexpr float kMaxCameraValue = 100000.0f;

// Reads one number starting at *at and moves *at behind it. from_chars does not skip white space,
// so the loop above it does, and it ignores the locale, so the decimal sign is a point. On failure
// *at stays at the text that could not be read.
std::optional<float> readNumber(std::string_view text, std::size_t* at) {
  while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) ++*at;
  const char* first = text.data() + *at;
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
  if (ec != std::errc{}) return std::nullopt;
  *at += static_cast<std::size_t>(end - first);
  return v;
}

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// The text "12 3.5" gives distance 12 and height 3.5, and whatever follows is ignored. from_chars
// also accepts "inf" and "nan", hence the tests for finite values. A distance of 0 is refused
// because the zoom limits are multiples of it.
std::optional<ModelCameraData> parseModelCameraFile(std::string_view text) {
  std::size_t at = 0;
  const auto distance = readNumber(text, &at);
  const auto height = distance ? readNumber(text, &at) : std::nullopt;
  if (!distance || !height || !std::isfinite(*distance) || !std::isfinite(*height) || *distance <= 0.0f ||
      *distance > kMaxCameraValue || std::fabs(*height) > kMaxCameraValue)
    return std::nullopt;
  return ModelCameraData{*distance, *height};
}

CModelView::CModelView(pf::Window* parent, pf::Window* frame, const pf::Rect& rect, BrixAPI* terrain,
                       Direct2DMng* display, const char* modelFile, CEntity* entity, int cameraMode)
    : _frame(frame), _terrain(terrain), _display(display), _cameraMode(std::clamp(cameraMode, 0, 3)) {
  createChild(parent, rect, 0, "KovModelView");
  static const char* const kBorder[8] = {"mvCrnrLT", "mvCrnrRT", "mvCrnrLB", "mvCrnrRB",
                                         "mvBrdrL",  "mvBrdrT",  "mvBrdrR",  "mvBrdrB"};
  for (std::size_t k = 0; k < _border.size(); ++k)
    _border[k] = loadMenuPicture(std::string("Bmp\\FrameWnd\\") + kBorder[k] + ".bmp");
  // Detail levels are fixed for this view, while the daylight setting is read once here, so a
  // later change of it does not reach a view that already exists. Width and height follow in the
  // first render, which sends the parameters again.
  _params[ViewParams::kTerrainDetail] = 5;
  _params[ViewParams::kObjectDetail1] = 3;
  _params[ViewParams::kObjectDetail2] = 3;
  _params[ViewParams::kDaylightEffect] = static_cast<std::int32_t>(gameSettings().viewWord13);
  if (_terrain) _terrain->SetViewParams(_view, &_params);
  _modelPose = {kModelX, kModelY, kModelZ, 0, 0, 0};
  if (modelFile || entity) setContent(modelFile, entity);
}

CModelView::~CModelView() { removeModel(); }

// Runs on a new load, on WM_DESTROY and in the destructor. Clearing _model makes a repeated call
// skip the engine.
void CModelView::removeModel() {
  if (_model && _terrain) {
    // The engine holds the view's record until its next list: it gets an empty one.
    _terrain->RenderObjects(0, nullptr, 0, nullptr);
    _terrain->RemoveObject(BX_GO_POLYGON, _model);
  }
  _model = nullptr;
  _record = {};
}

// Loads the model, stands it at the fixed world position and derives the zoom range from its size.
// The members change only after the engine has returned a handle, so a refused file leaves them as
// they were.
bool CModelView::loadModel(const std::string& path) {
  if (lowerExtension(path) != ".x") return false;
  // The engine takes a drive and folder; a path without a drive lies under the root, which
  // every drive the program does not map stands for.
  const std::size_t slash = path.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // "Data\Obj\tank.x" becomes the folder "C:\Data\Obj\" and the file "tank.x". The companion file
  // below is looked up from the unchanged path instead.
  if (folder.find(':') == std::string::npos) folder = "C:\\" + folder;
  ModelHandle handle = _terrain ? _terrain->LoadObject(folder.c_str(), file.c_str(), file.c_str(), 1, 0, 10.0f, 0, 1)
                                : nullptr;
  if (!handle) return false;
  _model = handle;
  _modelPose = {kModelX, kModelY, kModelZ, 0, 0, 0};
  float distance = 0.0f, height = 0.0f;
  const std::filesystem::path native = pf::resolvePath(path);
  // The companion has the model's name with another extension: "tank.x" looks for "tank.cp" in the
  // same folder. A missing or unusable one leads to the measured size below.
  const auto cp = pf::readFileText((native.parent_path() / native.stem()).string() + ".cp");
  const auto camera = cp ? parseModelCameraFile(*cp) : std::nullopt;
  if (camera) {
    distance = camera->distance;
    height = camera->height;
  } else {
    // A handle exists only if _terrain does, so the pointer needs no test here. Dimensions of 3, 4
    // and 12 give the diagonal 13 as distance and 6 as height.
    float dx = 0, dy = 0, dz = 0;
    _terrain->GetObjectDimensions(handle, &dx, &dy, &dz);
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    height = dz / 2.0f;
    // A model of no size keeps the defaults.
    if (!std::isfinite(distance) || distance <= 0.0f) distance = minDistance;
  }
  // The raised z serves both as the model's place in the record and as the point placeEye turns
  // around, so the two must stay equal.
  _modelPose.z += height;
  minDistance = distance;
  maxDistance = 4.0f * distance;
  // A distance of 50 allows zooming from 50 to 200 and starts at 60, a little outside the near
  // limit.
  _distance = 1.2f * distance;
  _record = {};
  _record.kind = BX_GO_POLYGON;
  _record.handle = handle;
  _record.visible = 1;
  _record.root = 1;
  _record.uniqueID = 1;
  _record.x = _modelPose.x;
  _record.y = _modelPose.y;
  _record.z = _modelPose.z;
  return true;
}

// The old model is removed before the new one is tried, so after a failed load the view has none.
// That case returns 0 before any rendering, and the surface keeps its last picture.
int CModelView::setContent(const char* modelFile, CEntity* entity) {
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Wait);
  int result = 1;
  if (modelFile) {
    removeModel();
    if (!loadModel(modelFile)) result = 0;
  } else {
    _entity = entity;
    if (_terrain) _terrain->Invalidate(_view);
  }
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Arrow);
  if (result == 0) return 0;
  setCameraMode(_cameraMode);
  // Keys go to the focused window, so the view takes the focus to make the orbit keys work at
  // once.
  if (exists() && pf::windowSystem().focus() != handle()) setFocus();
  return 1;
}

// Out-of-range modes are clamped: 7 becomes 3 and -1 becomes 0. Selecting orbit again puts the
// angles back to their start but keeps the distance. The other modes place the program's first
// camera once, here, and render then uses it.
void CModelView::setCameraMode(int mode) {
  _cameraMode = std::clamp(mode, 0, 3);
  ModelViewCameras* cameras = UpLink<ModelViewCameras>::get();
  switch (_cameraMode) {
    case kOrbit:
      _camera.pitch = -10.0f;
      _camera.yaw = 120.0f;
      break;
    case kStaticFar:
      if (cameras) cameras->setStaticView(_entity, 7000.0f);
      break;
    case kStaticNear:
      if (cameras) cameras->setStaticView(_entity, 2500.0f);
      break;
    default:
      if (cameras) cameras->setFollowView(_entity, 300.0f);
      break;
  }
  placeEye();
  render();
}

// Puts the eye on a sphere of radius _distance around the model, looking towards its centre. Pitch
// is negative when looking down, hence the sign change for z. With pitch -10, yaw 120 and distance
// 100 the eye lies about 85.3 below the model's x, 49.2 above its y and 17.4 above its z.
void CModelView::placeEye() {
  const float pitch = _camera.pitch * kDegrees, yaw = _camera.yaw * kDegrees;
  _camera.x = _modelPose.x - std::cos(pitch) * std::sin(yaw) * _distance;
  _camera.y = _modelPose.y - std::cos(pitch) * std::cos(yaw) * _distance;
  _camera.z = _modelPose.z + std::sin(-pitch) * _distance;
}

void CModelView::onKey(int key) {
  // Static views ignore keys altogether, and F4 is ignored in every mode. The follow view has no
  // keys of its own, but other keys still draw it afresh.
  if (_cameraMode == kStaticFar || _cameraMode == kStaticNear || key == pf::kVkF1 + 3) return;
  if (_cameraMode == kOrbit) {
    switch (key) {
      case pf::kVkLeft: _camera.yaw += 2.0f; break;
      case pf::kVkRight: _camera.yaw -= 2.0f; break;
      case pf::kVkUp:
        // Pitch stays between -80 and -10, so the eye never passes over the top or sinks to the
        // model's level.
        if (_camera.pitch > -80.0f) _camera.pitch -= 2.0f;
        break;
      case pf::kVkDown:
        if (_camera.pitch < -10.0f) _camera.pitch += 2.0f;
        break;
      case pf::kVkAdd:
        // The limit is tested before the step, so the distance can end up to 2 beyond it: with a
        // limit of 81 and a start of 97.2, it goes from 81.2 to 79.2 and stops there.
        if (_distance > minDistance) _distance -= 2.0f;
        break;
      case pf::kVkSubtract:
        if (_distance < maxDistance) _distance += 2.0f;
        break;
      default: break;
    }
    placeEye();
  }
  render();
}

void CModelView::render() {
  if (!exists()) return;
  const pf::Rect client = clientRect();
  const int w = client.width(), h = client.height();
  if (w <= 0 || h <= 0) return;
  // A new size needs both a new surface and new engine parameters. They change together here so
  // that the engine's picture and the copy below agree in size.
  if (!_surface || w != _surfaceWidth || h != _surfaceHeight) {
    _surface = makePicture(w, h);
    _surfaceWidth = w;
    _surfaceHeight = h;
    _params[ViewParams::kWidth] = w;
    _params[ViewParams::kHeight] = h;
    if (_terrain) _terrain->SetViewParams(_view, &_params);
  }
  if (!_surface) return;
  ++_renders;
  _surface->fill(nullptr, 0);
  ModelViewCameras* cameras = UpLink<ModelViewCameras>::get();
  // The early returns lie above this line, so the flag cleared here is set again at the end of
  // each pass that clears it.
  if (cameras) cameras->setFirstCameraActive(false);
  bool drawn = false;
  if (_terrain) {
    if (_cameraMode == kOrbit) {
      _terrain->SetCamera(_view, _camera.x, _camera.y, _camera.z, _camera.pitch, _camera.yaw, _camera.roll);
      // The engine keeps the record until it draws: it is the view's own.
      if (_model) {
        _terrain->RenderObjects(1, &_record, 0, nullptr);
      } else {
        _terrain->RenderObjects(0, nullptr, 0, nullptr);
      }
      // The refresh clears the view and draws what it can; its picture is shown either way.
      _terrain->RefreshView(_view);
      drawn = true;
    } else if (cameras && _entity) {
      drawn = cameras->renderFirstCamera(*_terrain, _view);
    }
  }
  // The engine draws into the display's back surface; the view keeps its own copy.
  if (drawn && _display && _display->backSurface()) {
    const pf::Surface& back = *_display->backSurface();
    // The back surface may be smaller than the view, so only the part both have is copied.
    const pf::Rect source{0, 0, std::min(w, back.width()), std::min(h, back.height())};
    copyPicture(*_surface, 0, 0, back, &source);
  }
  drawBorder();
  if (cameras) cameras->setFirstCameraActive(true);
}

void CModelView::drawBorder() {
  const int w = _surfaceWidth, h = _surfaceHeight;
  // The last piece is cut to fit: a piece 16 high on an edge of 100 is drawn six times whole and
  // once with 4 rows.
  const auto stretch = [&](const Picture& p, int x, int y, int width, int height) {
    if (!p || p->width() <= 0 || p->height() <= 0) return;
    // A border piece repeats along its edge.
    for (int yy = y; yy < y + height; yy += p->height())
      for (int xx = x; xx < x + width; xx += p->width()) {
        const pf::Rect r{0, 0, std::min(p->width(), x + width - xx), std::min(p->height(), y + height - yy)};
        copyPicture(*_surface, xx, yy, *p, &r);
      }
  };
  const Picture &lt = _border[0], &rt = _border[1], &lb = _border[2], &rb = _border[3];
  const Picture &l = _border[4], &t = _border[5], &r = _border[6], &b = _border[7];
  // Edges run the full width and height, and the corners come after them to cover their ends. The
  // indexes follow the order of kBorder in the constructor.
  if (l) stretch(l, 0, 0, l->width(), h);
  if (t) stretch(t, 0, 0, w, t->height());
  if (r) stretch(r, w - r->width(), 0, r->width(), h);
  if (b) stretch(b, 0, h - b->height(), w, b->height());
  if (lt) copyPicture(*_surface, 0, 0, *lt);
  if (rt) copyPicture(*_surface, w - rt->width(), 0, *rt);
  if (lb) copyPicture(*_surface, 0, h - lb->height(), *lb);
  if (rb) copyPicture(*_surface, w - rb->width(), h - rb->height(), *rb);
}

void CModelView::paint(pf::Surface& target, int x, int y) {
  // The first paint renders; later ones show the picture of the last camera change.
  if (!_surface) render();
  if (_surface) copyPicture(target, x, y, *_surface);
}

pf::LRESULT CModelView::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (handleViewFocus(*this, _frame, message)) return 0;
  switch (message) {
    case pf::WM_KEYDOWN: onKey(static_cast<int>(wParam)); return 0;
    case pf::WM_LBUTTONDOWN:
    case pf::WM_RBUTTONDOWN: setFocus(); return 0;
    case pf::WM_SIZE: render(); return 0;
    case pf::WM_DESTROY:
      // The model must leave the engine while the window goes down; the destructor's own call then
      // finds nothing to do.
      removeModel();
      _surface.reset();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
