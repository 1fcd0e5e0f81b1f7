// CockpitRender, the renderer of the 2D cockpit that the flight window lays over the 3D
// view: it loads the cockpit of the aircraft's type from its description files, shades it
// at night, pans the 1920-pixel panel with the pilot's head in six strips of 320 pixels,
// drives the warning lights and the panel read-outs, writes the message lines, follows the
// mouse over the clickable areas and answers the flight window's queries. Every frame runs
// the drawing passes 0, 1, 2, 4, 3: 0 and 1 prepare off-screen pictures, 2 restores
// backgrounds and blits on the target, 4 draws lines and text through one device context,
// 3 blits pictures after it. The instruments (gauges, tapes, head-up display, display
// pages) plug into those passes through CockpitInstruments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cockpitview/cockpit_description.h"
#include "cockpitview/cockpit_lights.h"
#include "cockpitview/cockpit_surfaces.h"
#include "cockpitview/cockpit_view_state.h"
#include "cockpitview/cursor_file.h"
#include "cockpitview/cursor_sprite.h"
#include "platform/gdi.h"
#include "platform/surface.h"

namespace kov::platform {
class Display;
class Font;
}  // namespace kov::platform
struct CockpitDisplayData;
class CockpitMessageList;
class CockpitRender;

struct CockpitPoint {
  int x = 0;
  int y = 0;
};

// What getCockpitInfo tells other subsystems of a cockpit type.
struct CockpitInfo {
  int mfdCount = 0;
  int panelRwr = 0;
  int horizonOnMfd = 0;
};

// The instruments drawn in the renderer's passes. Every operation does nothing until an
// instrument set is installed; each returns what its pass reports.
class CockpitInstruments {
 public:
  virtual ~CockpitInstruments() = default;
  // Loads what the instruments draw with (the head-up display frame, the tapes, the horizon
  // mask); false fails the cockpit load.
  virtual bool load(CockpitRender& render) {
    (void)render;
    return true;
  }
  virtual void release() {}
  virtual void drawMfd(CockpitRender& render, int pass, kov::platform::DeviceContext* dc, int mfd) {
    (void)render, (void)pass, (void)dc, (void)mfd;
  }
  virtual void drawLensHorizon(CockpitRender& render, int pass) { (void)render, (void)pass; }
  virtual void drawGauges(CockpitRender& render, int pass, kov::platform::DeviceContext* dc) {
    (void)render, (void)pass, (void)dc;
  }
  virtual void drawPanelThreats(CockpitRender& render, int pass) { (void)render, (void)pass; }
  virtual void drawTapes(CockpitRender& render, int pass) { (void)render, (void)pass; }
  virtual void drawHud(CockpitRender& render, int pass, kov::platform::DeviceContext* dc) {
    (void)render, (void)pass, (void)dc;
  }
  virtual void drawHudPointer(CockpitRender& render, kov::platform::DeviceContext& dc) { (void)render, (void)dc; }
  virtual void drawPanelHorizon(CockpitRender& render, int pass, kov::platform::DeviceContext* dc) {
    (void)render, (void)pass, (void)dc;
  }
  virtual void drawHudFrame(CockpitRender& render) { (void)render; }
  // The full-screen display of view mode 11; without it that mode is drawn as a view
  // outside the cockpit.
  virtual bool hasFullScreenMfd() const { return false; }
  // True when the display showed the cursor this frame: while its bezel is still being
  // painted onto the buffers.
  virtual bool drawFullScreenMfd(CockpitRender& render) {
    (void)render;
    return false;
  }
  // Hit test of the full-screen display: 0 nothing, 1 the picture, 2..21 a bezel button.
  virtual int hitFullScreenMfd(int x, int y) {
    (void)x, (void)y;
    return 0;
  }
  // The display the full-screen mode shows and its picture rectangle (false while not loaded).
  virtual int fullScreenMfd() const { return 0; }
  virtual bool fullScreenPictureRect(kov::platform::Rect& out) const {
    (void)out;
    return false;
  }
  // The bezel button action of an MFD page (button 1..20).
  virtual void pressMfdButton(CockpitRender& render, int mfd, int button) { (void)render, (void)mfd, (void)button; }
  // The head-up display's clickable rectangle and centre on the screen this frame.
  virtual kov::platform::Rect hudRect(const CockpitRender& render) const;
  virtual CockpitPoint hudCentre(const CockpitRender& render) const;
  virtual CockpitPoint bombingPipper() const { return {}; }
};

class CockpitRender {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kPanelWidth = 1920;
  static constexpr int kStripWidth = 320;
  static constexpr std::array<std::uint32_t, 11> kColourSteps = {0x002400, 0x003400, 0x005400, 0x006C00,
                                                                0x008800, 0x00A400, 0x00E400, 0x00FC00,
                                                                0xF0F4F8, 0x0000F8, 0x00BCF8};

  CockpitRender(kov::platform::Display* directDraw, int exclusiveFullScreen);
  ~CockpitRender();
  CockpitRender(const CockpitRender&) = delete;
  CockpitRender& operator=(const CockpitRender&) = delete;

  // Setting up.
  void setTargetSurface(kov::platform::Surface* surface);
  kov::platform::Surface* targetSurface() const { return _target; }
  // "NULL" empties the folder (false); any other text gets a trailing backslash.
  bool setCockpitDir(const std::string& dir);
  const std::string& cockpitDir() const { return _cockpitDir; }
  // Loads the cockpit of a type (outside 0..8: type 0) at a time of day in milliseconds.
  bool load(int cockpitType, std::int64_t timeOfDayMs);
  bool loaded() const { return _loaded; }
  int cockpitType() const { return _cockpitType; }
  void setInstruments(std::unique_ptr<CockpitInstruments> instruments) { _instruments = std::move(instruments); }
  // Where the mouse clicks go (code, first word, second word); the simulation by default.
  void setGameEventSink(std::function<void(int, int, int)> sink) { _gameEvents = std::move(sink); }

  // The frame handover: the view the flight window knows is written to viewState() first;
  // the record's own fields are taken over and the panel placed.
  CockpitViewState& viewState() { return _view; }
  const CockpitViewState& viewState() const { return _view; }
  // The view state of the last frame drawn (the instruments rebuild what changed since).
  const CockpitViewState& previousViewState() const { return _previous; }
  void setCockpitState(const CockpitDisplayData* state);
  const CockpitDisplayData* cockpitState() const { return _state; }
  void setMessageList(const CockpitMessageList* list) { _messages = list; }
  const CockpitMessageList* messageList() const { return _messages; }

  bool getViewRect(kov::platform::Rect& out) const;
  bool getMfdRect(kov::platform::Rect& out) const;
  // Draws the cockpit of this frame: 1, or 0 while nothing is loaded.
  int renderFrame(std::int64_t timeOfDayMs, int mouseX, int mouseY);
  bool setColourStep(int step);

  // The mouse.
  void onMouseMove(int x, int y);
  void onLButtonDown(unsigned flags, int x, int y);
  void onLButtonUp(unsigned flags, int x, int y);
  void onLButtonDblClk(unsigned flags, int x, int y);
  void setMouseMode(bool on);
  bool mouseMode() const { return _mouseMode; }
  void setCursorShape(int shape);
  int cursorShape() const { return _cursorShape; }
  int drawCursor(int flags);
  int pickHotArea(int x, int y);
  int hoveredArea() const { return _hovered; }
  int pressedButton(int mfd) const { return _pressedButton[static_cast<std::size_t>(mfd)]; }
  bool buttonDown() const { return _buttonDown; }
  int mouseX() const { return _mouseX; }
  int mouseY() const { return _mouseY; }
  // Posts a game event to the sink (the cockpit command handler in the running program).
  void sendGameEvent(int code, int a, int b) { postGameEvent(code, a, b); }
  bool doubleClick() const { return _doubleClick; }

  // Queries of the flight window.
  bool hitHud(int x, int y) const;
  bool hitView(int x, int y) const;
  bool mouseTarget(CockpitPoint& out) const;
  bool hudCentre(CockpitPoint& out) const;
  // The cockpit's displays as its description tells them (brix.ini [Render] CockpitDir);
  // false for a type outside 0..8.
  static bool getCockpitInfo(CockpitInfo* info, int cockpitType);

  void releaseResources();

  // Bitmap text of 5 x 5 glyphs from the font strip.
  void drawTextLeft(int x, int y, kov::platform::Surface& target, const char* text, int length);
  void drawTextRight(int x, int y, kov::platform::Surface& target, const char* text, int length);
  static int glyphX(unsigned char c);

  // The panel (panel views).
  bool drawPanelStrips(int h, int v, int bottom);
  bool restorePanelRect(kov::platform::Rect dest, kov::platform::Rect src, int strip);
  // Restores the screen rectangle of a panel rectangle (panel coordinates).
  bool restorePanelArea(int panelX, int panelY, int width, int height);
  int panelViewTop(int h);
  void drawPanelMessageLines(int pass, kov::platform::DeviceContext* dc);
  void drawPanelCountermeasures(int pass, kov::platform::DeviceContext* dc);
  void drawPanelFuel(int pass, kov::platform::DeviceContext* dc);
  // The two panel lines of a message of n characters a line.
  static std::pair<std::string, std::string> splitPanelMessage(const std::string& text, int n);

  // What the instruments read.
  const cockpitview::CockpitDescription& description() const { return _desc; }
  cockpitview::SurfaceMaker& surfaceMaker() { return _maker; }
  int panelX() const { return _panelX; }
  int panelY() const { return _panelY; }
  int panelTop() const { return _panelTop; }
  std::uint32_t frameTime() const { return _frameTime; }
  int colourStep() const { return _colourStep; }
  std::uint32_t stepColour() const { return kColourSteps[static_cast<std::size_t>(_colourStep)]; }
  kov::platform::Surface* strip(int i) const { return _strips[static_cast<std::size_t>(i)].get(); }
  kov::platform::Surface* mfdSheet() const { return _mfdSheet.get(); }
  kov::platform::Surface* rwrSheet() const { return _rwrSheet.get(); }
  kov::platform::Surface* lightSheet() const { return _lightSheet.get(); }
  kov::platform::Surface* fontStrip(int i) const { return _fontStrip[static_cast<std::size_t>(i)].get(); }
  kov::platform::Surface* symbol() const { return _symbol.get(); }
  kov::platform::Surface* mfdScratch() const { return _mfdScratch.get(); }
  const std::optional<cockpitview::CursorImage>& cursorImage(bool pointing) const { return pointing ? _pointCursor : _normalCursor; }
  cockpitview::CockpitLights& lights() { return _lights; }
  cockpitview::AnimClass& cursorSprite() { return _sprite; }
  int fontStripSelector() const { return _fontSelector; }
  bool mmx() const { return _mmx; }
  bool complexTarget() const { return _complex; }
  bool systemMemoryTarget() const { return _systemMemory; }
  // A blit met a lost surface: reload the cockpit with the last time of day. false when the
  // reload met a lost surface again or failed.
  bool reloadAfterLostSurface();
  std::int64_t lastTimeOfDay() const { return _lastTimeOfDay; }
  long frames() const { return _frames; }

  // Set by the flight window after focus changes, loading, overlays and blackout changes.
  bool redraw = false;
  // Set after the target surface was set or restored and on view-mode changes.
  bool fullRedraw = false;

  // The buttons handed in so far, and the last one (1 down, 2 up, 3 double click).
  struct Click {
    int kind = 0;
    unsigned flags = 0;
    int x = 0;
    int y = 0;
  };
  long clicks() const { return _clicks; }
  const Click& lastClick() const { return _lastClick; }

 private:
  void releaseSurfaces();
  void fillViewState(const CockpitDisplayData& state);
  bool loadCockpit(int cockpitType, std::int64_t timeOfDayMs);
  void handover();
  cockpitview::LightTargets lightTargets();
  int renderPanelPasses();
  int renderHudView();
  int renderFullScreenMfd();
  int renderOutsideView();
  void drawMessages(kov::platform::DeviceContext& dc);
  void drawFrameRate(kov::platform::DeviceContext& dc, int x, int y);
  void prepareDc(kov::platform::DeviceContext& dc, std::uint32_t textColour);
  void restorePanelUnder();
  void postGameEvent(int code, int a, int b);
  cockpitview::BlitOutcome blit(kov::platform::Surface& dst, int x, int y, kov::platform::Surface& src,
                                const kov::platform::Rect& rect, bool keyed);
  bool panelView() const { return _view.viewMode == 1 || _view.viewMode == 18 || _view.viewMode == 22; }
  bool fullScreenMfdView() const { return _view.viewMode == 11 && _instruments->hasFullScreenMfd(); }
  void noteClick(int kind, unsigned flags, int x, int y);

  kov::platform::Display* _directDraw = nullptr;
  kov::platform::Surface* _target = nullptr;
  bool _systemMemory = false;
  bool _complex = false;
  bool _exclusive = false;
  bool _mmx = false;
  std::string _cockpitDir;
  int _panelX = 0, _panelY = 0, _prevPanelX = 0, _prevPanelY = 0;
  int _panelTop = 480;
  int _edgeCacheX = 1 << 30;
  int _edgeCache = 0;
  std::uint32_t _frameTime = 0;
  std::uint32_t _lastLightTime = 0;
  std::shared_ptr<kov::platform::Font> _stockFont, _thinFont, _smallFont;
  bool _loaded = false;
  int _cockpitType = 0;
  bool _inReload = false;
  bool _reloadLost = false;
  std::int64_t _lastTimeOfDay = 0;
  cockpitview::SurfaceMaker _maker;
  std::array<std::unique_ptr<kov::platform::Surface>, 6> _strips;
  std::array<std::unique_ptr<kov::platform::Surface>, 2> _fontStrip;
  std::unique_ptr<kov::platform::Surface> _mfdScratch, _symbol, _mfdSheet, _rwrSheet, _lightSheet;
  CockpitViewState _view;
  CockpitViewState _previous;
  bool _hasState = false;
  const CockpitDisplayData* _state = nullptr;
  const CockpitMessageList* _messages = nullptr;
  cockpitview::CockpitDescription _desc;
  cockpitview::CockpitLights _lights;
  std::unique_ptr<CockpitInstruments> _instruments;
  std::function<void(int, int, int)> _gameEvents;
  // The mouse.
  int _mouseX = -1, _mouseY = -1;
  std::array<CockpitPoint, 3> _previousPoints{};
  int _cursorShape = 3;
  bool _buttonDown = false;
  bool _doubleClick = false;
  int _hovered = 0;
  std::array<int, 3> _pressedButton{};
  bool _mouseMode = false;
  CockpitPoint _pressPoint;
  cockpitview::AnimClass _sprite;
  // The normal and the pointing cursor of the cockpit folder (empty when unreadable).
  std::optional<cockpitview::CursorImage> _normalCursor, _pointCursor;
  int _fontSelector = 0;
  int _colourStep = 0;
  // Message caret and frame rate.
  std::uint32_t _caretTime = 0, _lastMessageTime = 0;
  bool _caretVisible = true;
  int _frameCounter = 0;
  std::uint32_t _frameRateTime = 0;
  std::string _frameRateText;
  long _frames = 0;
  long _clicks = 0;
  Click _lastClick;
};
