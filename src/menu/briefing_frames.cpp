/*
 * Shows what the briefing's links lead to in child windows over the map: texts, movies, pictures,
 * a view of a target and a model with its description. CBriefingFrames owns at most one frame of
 * each kind; openLink creates it or gives an open one the new file, and the frame passes that on
 * to the view or pane inside it. A frame that is to close only raises a request, so reapClosed has
 * to be called to free it, and idle has to be called to keep the 3D views drawn. Closing the
 * briefing text closes all the others.
 */
#include "menu/briefing_frames.h"

#include <algorithm>
#include <cstdio>

#include "entity/entity_directory.h"
#include "menu/menu_utils.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "sound/sound_unit.h"

namespace pf = kov::platform;

namespace {

constexpr unsigned kFrameButtons = CSkinFrameWnd::kMinimiseButton | CSkinFrameWnd::kMaximiseButton;

std::string brixValue(const char* section, const char* key) {
  return pf::profileString(section, key, "", pf::resolvePath("brix.ini"), 260);
}

void setTitlePicture(CSkinFrameWnd& frame, const char* picture) {
  if (frame.titleBar()) frame.titleBar()->setCaption(loadMenuPicture(picture));
}

// The file with its extension replaced (or added).
std::string withExtension(const std::string& file, const char* extension) {
  // A dot counts only behind the last slash of either kind: "Obj\Tank.abc" becomes "Obj\Tank.rtf",
  // while "Obj.d\Tank" has no extension and becomes "Obj.d\Tank.rtf".
  const std::size_t slash = file.find_last_of("\\/");
  const std::size_t dot = file.find_last_of('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(0, dot) : file;
  return stem + "." + extension;
}

template <class T>
void destroyFrame(std::unique_ptr<T>& frame) {
  frame.reset();
}

}  // namespace

std::string briefingRoot() { return brixValue("MENU", "BriefingPath"); }
std::string resourceRoot() { return brixValue("Resource", "Resource"); }

std::string briefingFilePath(int missionId) {
  // Sixteen characters hold the longest 32-bit number with its sign (11), the extension (4) and
  // the closing zero. Mission 531 gives "531.rtf".
  char name[16];
  std::snprintf(name, sizeof name, "%d.rtf", missionId);
  return briefingRoot() + "\\Txt\\" + name;
}

// ---- the frames ---------------------------------------------------------------------------

CBriefTextFrame::CBriefTextFrame(pf::Window* parent, pf::Window* notify, const pf::Rect& r, const std::string& file,
                                 const char* title)
    : CSkinFrameWnd(parent, r.left, r.top, r.width(), r.height(), kFrameButtons) {
  // When the window could not be created the frame stays without content; load then finds no view
  // and answers 0.
  if (!exists()) return;
  setTitlePicture(*this, "Bmp\\FrameWnd\\Brief_T.bmp");
  const pf::Rect c = contentRect();
  setContent(std::make_unique<CRichTextView>(this, notify, c.left, c.top, c.right, c.bottom, file.c_str(), title));
}

int CBriefTextFrame::load(const std::string& file, const char* title) {
  return view() ? view()->loadFile(file.c_str(), title) : 0;
}

// The constructor only stores the file. The movie starts with the first paint message, once the
// frame is being shown.
CBriefVideoFrame::CBriefVideoFrame(pf::Window* parent, const pf::Rect& r, const std::string& file)
    : CSkinFrameWnd(parent, r.left, r.top, r.width(), r.height(), kFrameButtons), _file(file) {
  if (!exists()) return;
  const pf::Rect c = contentRect();
  setContent(std::make_unique<CVideoView>(this, this, c.left, c.top, c.right, c.bottom, nullptr));
}

void CBriefVideoFrame::start() {
  if (!view()) return;
  // The request's defaults apply: centred, at the movie's own size, played once, with no message
  // posted at the end.
  AVIPlayRequest request;
  request.file = _file;
  view()->play(request);
  ++_plays;
}

void CBriefVideoFrame::setFile(const std::string& file) {
  _file = file;
  if (!_started) return;  // the first paint starts it
  // The old movie is stopped before the new start, so that it does not run on ahead of the new
  // one.
  if (view()) view()->stopAll();
  start();
}

pf::LRESULT CBriefVideoFrame::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // The movie covers the frame's inside: nothing to erase.
  if (message == pf::WM_ERASEBKGND) return 1;
  if (message == pf::WM_PAINT && !_started) {
    // Set before the start, so that a paint message arriving during it cannot start the movie a
    // second time.
    _started = true;
    start();
  }
  return CSkinFrameWnd::windowProc(message, wParam, lParam);
}

CBriefPictureFrame::CBriefPictureFrame(pf::Window* parent, const pf::Rect& r, const std::string& file)
    : CSkinFrameWnd(parent, r.left, r.top, r.width(), r.height(), CSkinFrameWnd::kMinimiseButton) {
  if (!exists()) return;
  const pf::Rect c = contentRect();
  setContent(std::make_unique<CPictureView>(this, this, c.left, c.top, c.right, c.bottom, nullptr));
  // Comes last, as it needs the view and then fits the frame to the picture. The size passed in
  // therefore holds only until a picture with a known size is loaded.
  setFile(file);
}

void CBriefPictureFrame::setFile(const std::string& file) {
  if (!view()) return;
  view()->setPicture(file.c_str());
  int w = 0, h = 0;
  view()->getPictureSize(&w, &h);
  // The frame encloses the picture with a border on both sides and the title on top: a picture of
  // 200 x 150 with borders of 4 and a title of 20 needs 208 x 178. A picture without a size leaves
  // the frame as it was.
  if (w > 0 && h > 0) setSize(w + 2 * borderWidth(), h + 2 * borderHeight() + titleHeight());
}

// ---- the view mode strip and the 3D panes -------------------------------------------------

namespace {
constexpr int kStripHeight = 15;
// Left and right edge of each segment in picture columns, the right one excluded: column 197
// belongs to the second segment, and column 281 to none.
constexpr int kSegments[3][2] = {{113, 197}, {197, 281}, {282, 368}};
}  // namespace

CViewModeStrip::CViewModeStrip(pf::Window* parent, pf::Window* pane, const pf::Rect& r) : _pane(pane) {
  _off = loadMenuPicture("Bmp\\FrameWnd\\TVw_Off.bmp");
  _on = loadMenuPicture("Bmp\\FrameWnd\\TVw_On.bmp");
  createChild(parent, r, 0, "KovViewStrip");
}

// The picture is centred. In a window narrower than the picture the result is negative and both
// ends are cut off: (300 - 368) / 2 = -34.
int CViewModeStrip::pictureLeft() const {
  const int w = _off ? _off->width() : 368;
  return (clientRect().width() - w) / 2;
}

int CViewModeStrip::segmentAt(int x, int y) const {
  if (y < 0 || y >= kStripHeight) return -1;
  // Window columns become picture columns first. In a window 400 wide a picture of 368 starts at
  // 16, so a click at 213 falls on column 197, the second segment.
  const int px = x - pictureLeft();
  for (int k = 0; k < 3; ++k)
    if (px >= kSegments[k][0] && px < kSegments[k][1]) return k;
  return -1;
}

void CViewModeStrip::paint(pf::Surface& target, int x, int y) {
  const int left = pictureLeft();
  if (_off) copyPicture(target, x + left, y, *_off);
  if (_on) {
    // The lit picture has the same layout as the unlit one, so the current segment is cut from it
    // and laid over the same place.
    const pf::Rect segment{kSegments[_mode][0], 0, kSegments[_mode][1], _on->height()};
    copyPicture(target, x + left + segment.left, y, *_on, &segment);
  }
}

pf::LRESULT CViewModeStrip::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (message == pf::WM_LBUTTONDOWN || message == pf::WM_RBUTTONDOWN) {
    // Either button activates the frame, by way of the pane, which hands the message on; only the
    // left one changes the mode.
    if (_pane) _pane->sendMessage(SkinMessage::kActivateFrame, 1);
    if (message == pf::WM_LBUTTONDOWN) {
      const int segment = segmentAt(mouseX(lParam), mouseY(lParam));
      if (segment >= 0) {
        if (soundMngrPtr) soundMngrPtr->playByName(menuPath("Wav\\ButtonIn.wav"), nullptr);
        _mode = segment;
        sendMessage(pf::WM_PAINT);
        // Camera modes count from 1 and segments from 0, so the first segment sets mode 1.
        if (_view) _view->setCameraMode(segment + 1);
      }
    }
    return 0;
  }
  return SkinWnd::windowProc(message, wParam, lParam);
}

CTargetPane::CTargetPane(pf::Window* frame, const pf::Rect& r, const ModelViewSource& source) : _frame(frame) {
  // Without a window neither view nor strip is made, which is why the other methods test both
  // pointers.
  if (!createChild(frame, r, 0, "KovTargetPane")) return;
  const pf::Rect c = clientRect();
  // The view gets everything above the strip's 15 rows. In a pane lower than the strip its height
  // is held at 0 instead of going negative.
  _view = std::make_unique<CModelView>(this, frame, pf::Rect{0, 0, c.right, std::max(0, c.bottom - kStripHeight)},
                                       source.terrain, source.display, nullptr, nullptr, CModelView::kStaticFar);
  _strip = std::make_unique<CViewModeStrip>(this, this, pf::Rect{0, c.bottom - kStripHeight, c.right, c.bottom});
  _strip->setView(_view.get());
}

CTargetPane::~CTargetPane() {
  // The strip points at the view: it goes first.
  _strip.reset();
  _view.reset();
}

// The name is kept as well as the entity found, since renderView looks it up anew each time. An
// entity that does not exist yet is therefore picked up once it appears.
void CTargetPane::follow(const std::string& entityName) {
  _entity = entityName;
  if (_view) _view->setContent(nullptr, EntityDirectory::findByName(_entity.c_str()));
}

void CTargetPane::renderView() {
  if (!_view) return;
  // An entity that went (shot down, ended) is looked up again and so no longer followed.
  CEntity* now = EntityDirectory::findByName(_entity.c_str());
  // The content is set only when the lookup gives another entity than the one followed, so an
  // unchanged target is not set up again for each picture.
  if (now != _view->followedEntity()) _view->setContent(nullptr, now);
  _view->render();
  sendMessage(pf::WM_PAINT);
}

void CTargetPane::layout() {
  const pf::Rect c = clientRect();
  if (_view) _view->moveWindow({0, 0, c.right, std::max(0, c.bottom - kStripHeight)});
  if (_strip) _strip->moveWindow({0, c.bottom - kStripHeight, c.right, c.bottom});
}

void CTargetPane::paint(pf::Surface& target, int x, int y) {
  const pf::Rect c = clientRect();
  pf::DeviceContext dc(target);
  dc.fillRect({x, y, x + c.width(), y + c.height()}, {0, 0, 0});
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor({255, 255, 0});
  dc.selectFont(createFittedFont(12, 600));
  dc.setTextAlign(pf::TA_CENTER | pf::TA_TOP);
  // The name is centred across the pane, its top edge at half the height above the strip.
  dc.textOut(x + c.width() / 2, y + (c.height() - kStripHeight) / 2, _entity);
}

pf::LRESULT CTargetPane::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // A click in the strip arrives here as an activation message and belongs to the frame, so it is
  // passed up and not handled further.
  if (message == SkinMessage::kActivateFrame && _frame) return _frame->sendMessage(message, wParam, lParam);
  if (message == pf::WM_SIZE) layout();
  return SkinWnd::windowProc(message, wParam, lParam);
}

CTargetFrame::CTargetFrame(pf::Window* parent, const pf::Rect& r, const std::string& entityName,
                           const ModelViewSource& source)
    : CSkinFrameWnd(parent, r.left, r.top, r.width(), r.height(), kFrameButtons) {
  if (!exists()) return;
  setMinSize(270, 146);
  setTitlePicture(*this, "Bmp\\FrameWnd\\Targ_T.bmp");
  setContent(std::make_unique<CTargetPane>(this, contentRect(), source));
  setEntity(entityName);
}

void CTargetFrame::setEntity(const std::string& entityName) {
  pf::WindowSystem& ws = pf::windowSystem();
  // The cursor found here is put back afterwards, not the arrow, so a wait cursor set by a caller
  // outlasts this call.
  const auto cursor = ws.cursor();
  ws.setCursor(pf::WindowSystem::Cursor::Wait);
  if (pane()) pane()->follow(entityName);
  ws.setCursor(cursor);
}

pf::LRESULT CTargetFrame::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // The base class handles the message first, because layout works from the pane's client size,
  // which must be the new one by then.
  const pf::LRESULT result = CSkinFrameWnd::windowProc(message, wParam, lParam);
  if (message == pf::WM_SIZE && pane()) pane()->layout();
  return result;
}

CObjectivesPane::CObjectivesPane(pf::Window* frame, const pf::Rect& r, const ModelViewSource& source)
    : _frame(frame) {
  if (!createChild(frame, r, 0, "KovObjectivesPane")) return;
  const pf::Rect c = clientRect();
  _view = std::make_unique<CModelView>(this, frame, modelRect(), source.terrain, source.display, nullptr, nullptr,
                                       CModelView::kOrbit);
  // The description takes the right third of the pane; the model is on the left, with its own
  // margins.
  _text = std::make_unique<CRichTextView>(this, frame, 2 * c.width() / 3, 0, c.width(), c.height(), nullptr, nullptr);
  _text->setMargins({0, 20, 0, 14});
}

CObjectivesPane::~CObjectivesPane() = default;

pf::Rect CObjectivesPane::modelRect() const {
  const pf::Rect c = clientRect();
  // Margins of 10 at the left, 20 above and 14 below stay free: a pane of 314 x 234 gives (314 -
  // 14) * 2 / 3 = 200 columns and 234 - 34 = 200 rows, from (10, 20) to (210, 220). The lower
  // limit of 0 keeps a tiny pane from yielding a negative size.
  const int w = std::max(0, (c.width() - 14) * 2 / 3), h = std::max(0, c.height() - 34);
  return {10, 20, 10 + w, 20 + h};
}

void CObjectivesPane::layout() {
  const pf::Rect c = clientRect();
  if (_view) _view->moveWindow(modelRect());
  if (_text) _text->moveWindow({2 * c.width() / 3, 0, c.width(), c.height()});
}

// One name serves both halves: the description is the file of the same name with the extension
// "rtf".
void CObjectivesPane::setFile(const std::string& file) {
  _model = file;
  if (_text) _text->loadFile(withExtension(file, "rtf").c_str(), nullptr);
  // The file itself is the model beside the description; one that cannot be loaded leaves
  // the view empty.
  if (_view) _view->setContent(file.c_str(), nullptr);
}

void CObjectivesPane::paint(pf::Surface& target, int x, int y) {
  const pf::Rect c = clientRect();
  pf::DeviceContext dc(target);
  dc.fillRect({x, y, x + c.width(), y + c.height()}, {94, 94, 104});
  const pf::Rect m = modelRect();
  // A black field lies behind the model, so an empty view does not show the grey of the pane. It
  // is left out when no room remains for it.
  if (m.width() > 0 && m.height() > 0) dc.fillRect({x + m.left, y + m.top, x + m.right, y + m.bottom}, {0, 0, 0});
}

pf::LRESULT CObjectivesPane::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (message == SkinMessage::kActivateFrame && _frame) return _frame->sendMessage(message, wParam, lParam);
  if (message == pf::WM_SIZE) layout();
  return SkinWnd::windowProc(message, wParam, lParam);
}

CLogoPane::CLogoPane(pf::Window* frame) {
  _logo = loadMenuPicture("Bmp\\FrameWnd\\Logo.bmp");
  // A missing picture still gives a window of 1 x 1, so place has a size to work with.
  const int w = _logo ? _logo->width() : 1, h = _logo ? _logo->height() : 1;
  createChild(frame, {3, 4, 3 + w, 4 + h}, 0, "KovLogoPane");
}

void CLogoPane::place(int frameClientHeight) {
  const int w = rect().width(), h = rect().height();
  // A frame too low for the logo gets it moved just above its top edge, out of sight: a logo 40
  // high goes to -40. Once the frame is high enough again it returns to row 4.
  const int y = frameClientHeight < h ? -h : 4;
  moveWindow({3, y, 3 + w, y + h});
}

void CLogoPane::paint(pf::Surface& target, int x, int y) {
  if (_logo) copyPicture(target, x, y, *_logo);
}

CObjectivesFrame::CObjectivesFrame(pf::Window* parent, const pf::Rect& r, const std::string& file,
                                   const ModelViewSource& source)
    : CSkinFrameWnd(parent, r.left, r.top, r.width(), r.height(), kFrameButtons) {
  if (!exists()) return;
  setMinSize(212, 124);
  setTitlePicture(*this, "Bmp\\FrameWnd\\Obj_T.bmp");
  setContent(std::make_unique<CObjectivesPane>(this, contentRect(), source));
  _logo = std::make_unique<CLogoPane>(this);
  _logo->place(clientRect().height());
  // Loading comes last, because it goes through the pane created above.
  setFile(file);
}

void CObjectivesFrame::setFile(const std::string& file) {
  pf::WindowSystem& ws = pf::windowSystem();
  const auto cursor = ws.cursor();
  ws.setCursor(pf::WindowSystem::Cursor::Wait);
  if (pane()) pane()->setFile(file);
  ws.setCursor(cursor);
}

pf::LRESULT CObjectivesFrame::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  const pf::LRESULT result = CSkinFrameWnd::windowProc(message, wParam, lParam);
  if (message == pf::WM_SIZE) {
    if (pane()) pane()->layout();
    if (_logo) _logo->place(clientRect().height());
  }
  return result;
}

// ---- the set of windows -------------------------------------------------------------------

CBriefingFrames::CBriefingFrames(pf::Window* map, int width, int height, const ModelViewSource& source)
    : _map(map), _width(width), _height(height), _source(source) {}

CBriefingFrames::~CBriefingFrames() { closeAll(); }

void CBriefingFrames::closeAll() {
  // Resetting an empty pointer does nothing, so this may be called with any of the frames open or
  // none.
  destroyFrame(_text);
  destroyFrame(_video);
  destroyFrame(_picture);
  destroyFrame(_target);
  destroyFrame(_objectives);
  destroyFrame(_briefing);
}

// The result tells whether the briefing is open after the call. Closing it takes the link windows
// with it, and a mission without a briefing file opens nothing.
bool CBriefingFrames::toggleBriefing(int missionId, const char* titleText) {
  if (_briefing) {
    closeAll();
    return false;
  }
  const std::string file = briefingFilePath(missionId);
  if (!fileExists(pf::resolvePath(file))) return false;
  _briefing = std::make_unique<CBriefTextFrame>(_map, _map, pf::Rect{0, 0, 2 * _width / 3, _height}, file, titleText);
  return true;
}

void CBriefingFrames::openLink(int kind, const std::string& name, const EntityExists& entityExists) {
  // The name is joined on as it is, so it has to bring its own leading separator.
  const std::string file = resourceRoot() + name;
  const int w = _width, h = _height;
  switch (kind) {
    case kText:
      // An open frame is given the new text and stays where it is; only a new one is placed by the
      // map's size. On a map 800 wide that is from 266 to 799, in the lower half.
      if (_text) _text->load(file, nullptr);
      else _text = std::make_unique<CBriefTextFrame>(_map, _map, pf::Rect{w / 3, h / 2, w / 3 + 2 * w / 3, h}, file, nullptr);
      return;
    case kVideo:
      if (_video) _video->setFile(file);
      else _video = std::make_unique<CBriefVideoFrame>(_map, pf::Rect{w / 2, h / 2, w / 2 + w / 2, h / 2 + h / 2}, file);
      return;
    case kObjectives:
      // Target and objectives share the upper left corner, so opening one removes the other.
      destroyFrame(_target);
      if (_objectives) _objectives->setFile(file);
      else _objectives = std::make_unique<CObjectivesFrame>(_map, pf::Rect{12, 16, 12 + 415, 16 + 260}, file, _source);
      return;
    case kPicture:
      if (_picture) _picture->setFile(file);
      else _picture = std::make_unique<CBriefPictureFrame>(_map, pf::Rect{w / 2, 0, w / 2 + w / 2, h / 2}, file);
      return;
    case kTarget: {
      // One line of the file names the entity; a line break read with it is part of the name.
      std::FILE* f = std::fopen(pf::resolvePath(file).c_str(), "r");
      if (!f) return;
      char line[255] = {};
      const bool read = std::fgets(line, sizeof line, f) != nullptr;
      // Closed before the result is tested, so that no way out leaves the file open.
      std::fclose(f);
      // Without a line, without a test function or for an unknown entity nothing changes, and an
      // open objectives frame stays, as it is removed only after this.
      if (!read || !entityExists || !entityExists(line)) return;
      destroyFrame(_objectives);
      if (_target) _target->setEntity(line);
      else _target = std::make_unique<CTargetFrame>(_map, pf::Rect{22, 16, 22 + 406, 16 + 322}, line, _source);
      return;
    }
    default: return;
  }
}

// True means that the briefing itself was closed, and all link windows with it. A link window
// closed alone is freed and the answer stays false.
bool CBriefingFrames::reapClosed() {
  if (_briefing && _briefing->closeRequested()) {
    closeAll();
    return true;
  }
  const auto reap = [](auto& frame) {
    if (frame && frame->closeRequested()) frame.reset();
  };
  reap(_text);
  reap(_video);
  reap(_picture);
  reap(_target);
  reap(_objectives);
  return false;
}

void CBriefingFrames::idle() {
  // Rendering and the paint message both happen in renderView for the target; the objectives pane
  // has no such method, so the two steps are done here.
  if (_target && _target->pane()) _target->pane()->renderView();
  if (_objectives && _objectives->pane() && _objectives->pane()->view()) {
    _objectives->pane()->view()->render();
    _objectives->pane()->sendMessage(pf::WM_PAINT);
  }
}
