// The briefing map (menu states 30 and 32): the mission area drawn from its metafile at up
// to 32 times, with the mission's objects by side and kind, the player side's routes, a
// range and bearing line, the grid and the mission name and time. The player zooms,
// scrolls, switches the 17 layers, picks objects, drags the selected flight's waypoints,
// opens the briefing texts beside the map, chooses the flight to fly (a seat request in a
// network game) and launches it; on the in-flight map "Visit" points the view at an object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "menu/menu_screen.h"
#include "menu/skin_scroll_bar.h"
#include "mission/mission_roster.h"
#include "platform/emf.h"

class CBriefingFrames;

namespace briefing {

// The map picture's size at zoom 1 and the world rectangle it covers, in metres.
inline constexpr float kMapWidth = 454.0f, kMapHeight = 590.0f;
inline constexpr float kWorldWidth = 819200.0f, kWorldHeight = 1064960.0f;
inline constexpr float kMaxZoom = 32.0f;
inline constexpr int kFlights = 6;
inline constexpr int kNoSeat = 16;

struct MapPoint {
  float x = 0.0f, y = 0.0f;
};

// World metres to map pixels at zoom 1 relative to the scroll origin, and a screen point
// back to world metres.
MapPoint worldToMap(float x, float y, float offsetX, float offsetY);
MapPoint mapToWorld(int screenX, int screenY, float zoom, float offsetX, float offsetY);
float zoomIn(float zoom);
float zoomOut(float zoom);
// "005 T": the true bearing of the line from (x0, y0) to (x1, y1), in whole degrees.
std::string bearingText(float dx, float dy);
// The column of the aircraft sheet for a heading in radians (eight columns of 45 degrees).
int headingColumn(float heading);
// "hh:mm:ss" of a mission time in seconds.
std::string missionTimeText(int seconds);

// The 17 layer toggles in the order of the game settings' flags.
enum Layer : int {
  kText = 0, kWaypoint, kGrid,
  kAircraft1, kVehicles1, kShips1, kSam1, kAaa1, kStructures1, kAirports1,
  kAircraft2, kVehicles2, kShips2, kSam2, kAaa2, kStructures2, kAirports2,
  kLayers
};
const char* layerButtonName(int layer);
// The layer whose flag decides whether an object of that map class and side is drawn, -1
// for a class that is never drawn. Airports are structures of target type 35.
int layerOfObject(int category, int side, bool airport);
bool isAirport(const MapObject& object);
// The route pen colours of flights 1 to 6.
kov::platform::Rgb flightColour(int flight);

// The map picture played stretched to rect (the whole map at the present zoom and scroll)
// into the cache, then the grid and the texts over it when given.
void playBriefingMap(kov::platform::Surface& cache, const kov::platform::Rect& rect,
                     const kov::platform::EmfPicture* map, const kov::platform::EmfPicture* grid,
                     const kov::platform::EmfPicture* text, const std::shared_ptr<kov::platform::Font>& font);

// The armable aircraft types (the types with a hard-point layout).
bool isArmableModel(int model);
// Whether the player may take flight f of the mission (side: 0 blue, 1 red, 2 none).
bool flightAllowed(int missionId, int side, int flight, std::span<const MapObject> objects,
                   const RosterFormation& formation);
inline int leaderSeat(int flight) { return 2 * (flight - 1); }
inline int wingmanSeat(int flight) { return 2 * (flight - 1) + 1; }

// The snapshot of the running mission the map shows and the operations it asks of the
// mission. The program's answer is the mission roster; tests give their own.
class MissionView {
 public:
  virtual ~MissionView() = default;
  virtual void refresh() = 0;
  virtual std::span<const MapObject> objects() const = 0;
  virtual const std::array<RosterFormation, MissionRoster::kSlots>& formations() const = 0;
  virtual int playerFlight() const = 0;
  virtual int missionTime() const = 0;
  virtual std::string missionName() const = 0;
  // The simulation clock's time-compression factor (1: none).
  virtual int timeCompression() const = 0;
  virtual void setMemberPosition(int flight, int index, float x, float y) = 0;
  virtual void takeSeat(const RecordEntityId& id) = 0;
  virtual void takeSeatOfEntry(int flight) = 0;
  virtual void focusMapObject(const RecordEntityId& id) = 0;
  // The name of the entity the text names exactly; empty when none has it.
  virtual bool entityExists(const std::string& name) const = 0;
  // Lets the simulation run while the in-flight map is shown (one step at once).
  virtual void runOneStep() = 0;
};

// The session's seats as the map uses them; the program's answer is the multiplayer session.
class SeatView {
 public:
  virtual ~SeatView() = default;
  virtual bool networked() const = 0;
  virtual bool host() const = 0;
  // False when the seat is taken.
  virtual bool requestSeat(int seat) = 0;
  virtual int localSeat() const = 0;
  virtual int seatOwner(std::uint32_t key) const = 0;
  virtual std::string playerName(int player) const = 0;
  virtual void reportReadyToFly() = 0;
};

MissionView& rosterView();
SeatView& sessionSeats();

// The views the map uses instead of the program's (null: the program's again).
void setMissionView(MissionView* view);
void setSeatView(SeatView* view);

}  // namespace briefing

// The module values shared with the arming screen.
extern std::int64_t highlightedObjectKey;
extern std::int64_t selectedObjectKey;
extern std::int64_t pendingObjectKey;

class CBriefingMapScreen : public CMenuScreen {
 public:
  static constexpr unsigned kLinkMessage = 1348;
  static constexpr unsigned kSeatAnswerMessage = 1356;
  static constexpr unsigned kAllFlyingMessage = 1360;
  static constexpr unsigned kWingmanAnswerMessage = 1368;
  static constexpr unsigned kSessionEventMessage = 1226;

  CBriefingMapScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName,
                     bool inFlight);
  ~CBriefingMapScreen() override;

  void onIdle() override;
  void draw(kov::platform::Surface& target, int x, int y) override;
  int onPaletteButton(int palette, int index) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // The background and overlay composed into the screen's picture (what draw shows).
  void compose();
  // The map, grid and text pictures played into the cache for the present zoom and scroll.
  void drawBackground();
  void zoom(bool in);
  void toggleLayer(int layer);
  void chooseFlight(int flight);
  void fly();
  void visit();
  void toggleBriefing();

  bool inFlight() const { return _inFlight; }
  bool locked() const { return _locked; }
  int pendingSeat() const { return _pendingSeat; }
  int grabbedWaypoint() const { return _grabbedWaypoint; }
  const briefing::MapPoint& routePoint(int flight, int index) const {
    return _routePoints[static_cast<std::size_t>(flight)][static_cast<std::size_t>(index)];
  }
  const briefing::MapPoint& objectPoint(int index) const { return _objectPoints[static_cast<std::size_t>(index)]; }
  const std::string& timeText() const { return _timeText; }
  CBriefingFrames& frames() { return *_frames; }
  const Picture& mapCache() const { return _mapCache; }
  CSkinScrollBar* verticalBar() const { return _vBar.get(); }
  CSkinScrollBar* horizontalBar() const { return _hBar.get(); }
  // Whether an object is drawn with the present layer flags.
  bool objectVisible(const MapObject& object) const;
  // The index of the object under a screen point (the highlighted one first), -1 when none.
  int hitObject(int x, int y) const;
  // How many route segments the last overlay drew (lines between waypoints).
  int routeLinesDrawn() const { return _routeLines; }
  // The screen point of a map point with the present zoom.
  kov::platform::GdiPoint screenPoint(const briefing::MapPoint& p) const;

 private:
  void loadResources();
  void refreshSnapshot();
  void drawOverlay(kov::platform::DeviceContext& dc);
  void drawObject(kov::platform::DeviceContext& dc, const MapObject& object, int index, bool highlighted);
  void drawRoute(kov::platform::DeviceContext& dc, int flight);
  void drawRangeLine(kov::platform::DeviceContext& dc);
  void setupScrollBars();
  void setupScrollBarsPositions();
  void onScroll(bool vertical, int code);
  void onKey(unsigned key);
  void onLeftDown(int x, int y);
  void onMouseMove(int x, int y, bool left, bool right);
  void onRightDown(int x, int y);
  void onRightUp(int x, int y);
  void onDoubleClick(int x, int y);
  void clampOffsets();
  bool layerOn(int layer) const;
  void setLayerButtons();
  // Flight choice, seats and launch.
  void onCreated();
  void chooseInitialFlight();
  void refreshFlightButtons();
  void restoreFlightButtons();
  void updateArm();
  void centreOnFlight(int flight);
  void askSeat(int flight, bool leader, bool fromDoubleClick);
  void onSeatAnswer(bool granted);
  void onWingmanAnswer(int flight, int answer);
  void onAllFlying();
  void launch();
  void lock(bool on, bool pending = false);
  void showBox(int box, int buttons, unsigned replyMessage = 0, int param = 0);
  void highlightFlight(int flight);
  void closeMenu(int code);
  int objectIndexOfKey(std::int64_t key) const;
  const RosterFormation* presentFlight(int flight) const;
  bool networked() const;
  std::uint32_t keyOf(const RosterFormation& f, bool leader) const;

  bool _inFlight;
  bool _doubleClicked = false;
  bool _locked = false;
  bool _seatFromDoubleClick = false;
  bool _closing = false;  // the menu closes at the next idle pass
  std::unique_ptr<CSkinScrollBar> _vBar, _hBar;
  std::optional<kov::platform::EmfPicture> _mapPicture, _textPicture, _gridPicture;
  Picture _mapCache;
  kov::platform::Rect _cacheRect{};
  bool _mapDirty = true;
  Picture _icAir, _icVeh, _icShp, _icSam, _icAaa, _icStr, _icAirport, _icSelAir, _icSelVeh;
  std::shared_ptr<kov::platform::Font> _mapFont;
  int _lineHeight = 10;
  std::array<std::array<briefing::MapPoint, RosterFormation::kWaypoints>, 11> _routePoints{};
  std::array<briefing::MapPoint, MissionRoster::kMapObjects> _objectPoints{};
  struct RangeLine {
    bool measuring = false, shown = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  } _range;
  int _grabbedWaypoint = -1;
  std::string _timeText;
  int _routeLines = 0;
  int _pendingSeat = briefing::kNoSeat;
  std::unique_ptr<CBriefingFrames> _frames;
};
