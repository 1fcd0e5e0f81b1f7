// CFlightWnd, the in-flight window: a 640 x 480 child of the main window while the player
// flies. It owns the cockpit renderer, prepares and renders the terrain views with their
// 3D objects, lays the pause text, the message box and the overlay menu over the picture,
// presents the frame, turns window-level game events into leaving the flight, pausing,
// the overlay menu and screenshots, and reports its exit state to the main window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"
#include "shell/view_selection.h"
#include "terrain/terrain_engine.h"

class CockpitRender;
struct CockpitDisplayData;
struct CockpitInfo;
struct CockpitPoint;
namespace kov::platform {
class Font;
class Surface;
}

class CFlightWnd : public kov::platform::Window {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr float kDefaultFieldOfView = 50.0f;
  static constexpr std::uint32_t kPauseBlinkMs = 500;

  CFlightWnd();
  ~CFlightWnd() override;

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // Opens the window for a flight over the main window; false when already open.
  bool create(kov::platform::Window* parent);
  // Closes the window (the exit state is set before); with flipToGDI the menu's surface
  // is shown again. WM_DESTROY reports the exit state with MSG_FLIGHT_CLOSED.
  void destroy(int flipToGDI);
  using kov::platform::Window::destroy;
  // Warm-up before the first shown frame: two simulation steps, then brix.ini [RENDER]
  // WarmFrames frames rendered without being shown.
  void startFlight();
  bool loadAircraft();
  bool unloadAircraft();
  // One frame; without present no overlay is drawn and nothing is shown (warm-up).
  void render(int present);
  void onNetworkEvent(int code, int value);
  // Restores lost surfaces and hands them again to the cockpit and the terrain view.
  void checkSurfaces() { restoreSurfaces(); }
  void restoreSurfaces();
  void applyViewSettings();
  // View 0 (main) or 1 (second): its field of view becomes 50 / zoom degrees.
  bool setZoom(int view, float zoom);
  float fieldOfView(int view) const { return view >= 0 && view < 4 ? _fieldOfView[static_cast<std::size_t>(view)] : 0.0f; }
  // Writes the picture as "KovJets%03d.bmp" in the root folder under the first unused
  // number; false (nothing written) when the surface cannot be read.
  bool saveScreenshot();
  // The window-level game events (codes 122 to 136).
  void OnGameEvent(int code);
  void prepareTerrainData(int viewSlot, int terrainView, float* cameraOut);

  // The cockpit model's questions, answered by the cockpit renderer: whether a screen
  // point lies on the head-up display or in the 3D view above the panel (false without a
  // renderer or a running cockpit), the ground designation point and the head-up
  // display's centre ((0, 0) without a renderer), and a cockpit type's displays.
  bool isPointInCockpitView(short x, short y) const;
  bool isPointInOutsideView(short x, short y) const;
  void getCockpitPoint(CockpitPoint* out) const;
  void getPanelPoint(CockpitPoint* out) const;
  static bool getCockpitInfo(CockpitInfo* info, const int* cockpitType);

  bool isOpen() const { return _open != 0; }
  int exitState = 0;
  long renders() const { return _renders; }
  long presents() const { return _presents; }
  CockpitRender* cockpitRender() const { return _cockpit.get(); }
  int cockpitType() const { return _cockpitType; }
  const std::string& cockpitDir() const { return _cockpitDir; }
  bool pauseTextShown() const { return _blinkOn; }
  bool overlayMenuOpen() const;

  // The pause: game input suspended, a running simulation frozen; false when already
  // paused (resume: when not paused).
  bool pause();
  bool resume();
  // The six-button menu over the flight, with the simulation frozen while it is open.
  bool openOverlayMenu();
  bool closeOverlayMenu();
  // Carries out a menu item (0..5); ignored while paused.
  void onOverlayCommand(int item);
  const ViewSelection& selection() const { return _selection; }
  const std::array<float, 3>& lookPoint() const { return _lookPoint; }

 private:
  void renderView(int view);
  void drawOverlays(kov::platform::Surface& back);
  bool networked() const;
  // Message 1371: the answer to the network mission's box 12 (stay and revive, or leave).
  void onFlightBoxAnswer(int answer);

  int _open = 0;
  int _frozeSimulation = 0;
  kov::platform::Window* _owner = nullptr;
  std::string _cockpitDir = "NULL";
  int _cockpitType = 9;
  std::unique_ptr<CockpitRender> _cockpit;
  CockpitDisplayData* _cockpitState = nullptr;
  ViewParams _secondViewParams;
  int _secondViewShown = 0;
  std::array<float, 3> _lookPoint{};
  std::shared_ptr<kov::platform::Font> _pauseFont;
  std::array<float, 4> _fieldOfView{};
  ViewSelection _selection;
  bool _blinkOn = false;
  std::uint32_t _lastBlink = 0;
  double _nextMessageScroll = -1.0;
  long _renders = 0;
  long _presents = 0;
};

// The program-wide pause flag; the menu's pause sets and clears it too.
bool isFlightPaused();
void setFlightPaused(bool paused);
// The main view's view record.
ViewParams& mainViewParams();
// The first unused screenshot number at or after start in folder (0 for an empty folder).
int nextScreenshotNumber(const std::string& folder, int start);
// "KovJets%03d.bmp" of the number.
std::string screenshotName(int number);
