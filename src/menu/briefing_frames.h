// The windows the briefing map opens over itself: the briefing text, and from its links a
// second text, a video, a picture, the view of an entity of the running mission and the
// objectives with a model beside their description. The map owns them; the briefing's
// going closes every other one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "menu/content_views.h"
#include "menu/model_viewer.h"
#include "menu/skin_frame_wnd.h"

class BrixAPI;
class Direct2DMng;

// What the briefing's 3D views draw with: the terrain engine and the menus' display (either
// may be missing, as in a test without an engine: the views then stay black).
struct ModelViewSource {
  BrixAPI* terrain = nullptr;
  Direct2DMng* display = nullptr;
};

// The menu data roots of the briefing files, from brix.ini: [MENU] BriefingPath (the texts
// "<root>\Txt\<mission>.rtf") and [Resource] Resource (the files the links name).
std::string briefingRoot();
std::string resourceRoot();
// "<briefing root>\Txt\<missionId>.rtf".
std::string briefingFilePath(int missionId);

class CBriefTextFrame : public CSkinFrameWnd {
 public:
  CBriefTextFrame(kov::platform::Window* parent, kov::platform::Window* notify, const kov::platform::Rect& r,
                  const std::string& file, const char* title);
  CRichTextView* view() const { return static_cast<CRichTextView*>(content()); }
  int load(const std::string& file, const char* title);
};

class CBriefVideoFrame : public CSkinFrameWnd {
 public:
  CBriefVideoFrame(kov::platform::Window* parent, const kov::platform::Rect& r, const std::string& file);
  CVideoView* view() const { return static_cast<CVideoView*>(content()); }
  // A new movie for the open frame: the playing one stops.
  void setFile(const std::string& file);
  const std::string& file() const { return _file; }
  int plays() const { return _plays; }
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void start();
  std::string _file;
  bool _started = false;
  int _plays = 0;
};

class CBriefPictureFrame : public CSkinFrameWnd {
 public:
  CBriefPictureFrame(kov::platform::Window* parent, const kov::platform::Rect& r, const std::string& file);
  CPictureView* view() const { return static_cast<CPictureView*>(content()); }
  // The frame takes the picture's size plus its borders and title bar.
  void setFile(const std::string& file);
};

// The strip under an entity or model view: three camera modes, one lit.
class CViewModeStrip : public SkinWnd {
 public:
  CViewModeStrip(kov::platform::Window* parent, kov::platform::Window* pane, const kov::platform::Rect& r);
  int mode() const { return _mode; }
  // The camera mode the model view was last given (1 to 3).
  int cameraMode() const { return _mode + 1; }
  // The model view whose camera mode the strip's segments choose.
  void setView(CModelView* view) { _view = view; }
  // The segment under a strip point, -1 when none.
  int segmentAt(int x, int y) const;
  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  int pictureLeft() const;
  kov::platform::Window* _pane;
  CModelView* _view = nullptr;
  Picture _off, _on;
  int _mode = 0;
};

// The 3D view of an entity of the running mission, on black, with the camera strip at its
// bottom.
class CTargetPane : public SkinWnd {
 public:
  CTargetPane(kov::platform::Window* frame, const kov::platform::Rect& r, const ModelViewSource& source);
  ~CTargetPane() override;
  // The view follows the entity of that name (found again every pass: the entity may go).
  void follow(const std::string& entityName);
  const std::string& entity() const { return _entity; }
  CViewModeStrip* strip() const { return _strip.get(); }
  CModelView* view() const { return _view.get(); }
  // One idle pass: the view follows the entity as it now is and draws it.
  void renderView();
  void layout();
  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  kov::platform::Window* _frame;
  std::string _entity;
  std::unique_ptr<CModelView> _view;
  std::unique_ptr<CViewModeStrip> _strip;
};

class CTargetFrame : public CSkinFrameWnd {
 public:
  CTargetFrame(kov::platform::Window* parent, const kov::platform::Rect& r, const std::string& entityName,
               const ModelViewSource& source);
  CTargetPane* pane() const { return static_cast<CTargetPane*>(content()); }
  void setEntity(const std::string& entityName);
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;
};

class CObjectivesPane : public SkinWnd {
 public:
  CObjectivesPane(kov::platform::Window* frame, const kov::platform::Rect& r, const ModelViewSource& source);
  ~CObjectivesPane() override;
  CRichTextView* text() const { return _text.get(); }
  CModelView* view() const { return _view.get(); }
  const std::string& model() const { return _model; }
  void setFile(const std::string& file);
  void layout();
  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  // The model's area: (10, 20), two thirds of the width less the margins, the height less 34.
  kov::platform::Rect modelRect() const;
  kov::platform::Window* _frame;
  std::unique_ptr<CModelView> _view;
  std::unique_ptr<CRichTextView> _text;
  std::string _model;
};

class CLogoPane : public SkinWnd {
 public:
  explicit CLogoPane(kov::platform::Window* frame);
  // Out of sight above the frame when its client area is lower than the picture.
  void place(int frameClientHeight);
  void paint(kov::platform::Surface& target, int x, int y) override;

 private:
  Picture _logo;
};

class CObjectivesFrame : public CSkinFrameWnd {
 public:
  CObjectivesFrame(kov::platform::Window* parent, const kov::platform::Rect& r, const std::string& file,
                   const ModelViewSource& source);
  CObjectivesPane* pane() const { return static_cast<CObjectivesPane*>(content()); }
  CLogoPane* logo() const { return _logo.get(); }
  void setFile(const std::string& file);
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  std::unique_ptr<CLogoPane> _logo;
};

// The six windows of one map screen, each null while closed.
class CBriefingFrames {
 public:
  enum Kind : int { kText = 0, kVideo = 1, kObjectives = 2, kPicture = 3, kNothing = 4, kTarget = 5 };
  using EntityExists = std::function<bool(const std::string& name)>;

  // map: the screen the windows lie over and whose size places them; notify: where the
  // texts' links go.
  CBriefingFrames(kov::platform::Window* map, int width, int height, const ModelViewSource& source = {});
  ~CBriefingFrames();

  // Opens the briefing of the mission (or closes it and every other window when open);
  // returns whether the briefing is open afterwards.
  bool toggleBriefing(int missionId, const char* titleText);
  bool briefingOpen() const { return _briefing != nullptr; }
  // A link of a text: kind and the file name under the resource root.
  void openLink(int kind, const std::string& name, const EntityExists& entityExists);
  void closeAll();
  // Forgets (and destroys) the windows whose close box was pressed; true when the briefing
  // was one of them (every other window then closed with it).
  bool reapClosed();
  // The 3D windows' redraw of every idle pass.
  void idle();

  CBriefTextFrame* briefing() const { return _briefing.get(); }
  CBriefTextFrame* text() const { return _text.get(); }
  CBriefVideoFrame* video() const { return _video.get(); }
  CBriefPictureFrame* picture() const { return _picture.get(); }
  CTargetFrame* target() const { return _target.get(); }
  CObjectivesFrame* objectives() const { return _objectives.get(); }

 private:
  kov::platform::Window* _map;
  int _width, _height;
  ModelViewSource _source;
  std::unique_ptr<CBriefTextFrame> _briefing, _text;
  std::unique_ptr<CBriefVideoFrame> _video;
  std::unique_ptr<CBriefPictureFrame> _picture;
  std::unique_ptr<CTargetFrame> _target;
  std::unique_ptr<CObjectivesFrame> _objectives;
};
