/*
 * Draws the briefing map and turns the mouse, keys, scroll bars and palette buttons into changes
 * of the game settings, the highlighted object or the mission's waypoints. Each idle pass reaps
 * closed windows, rebuilds the picture in compose() and then lets the open windows draw. Positions
 * live in three spaces: world coordinates, map units with the view's offset already taken off, and
 * screen pixels, which are map units times the zoom. refreshSnapshot() stores objects and route
 * points in map units; drawing and picking both read that store, so it goes stale as soon as an
 * offset changes. Mission and network session are reached only through MissionView and SeatView,
 * which a caller may replace.
 */
#include "menu/briefing_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "entity/entity_directory.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "menu/briefing_frames.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_records.h"
#include "net/multiplayer_session.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace pf = kov::platform;

// Object keys are unsigned 32-bit values; the wider signed type leaves -1 free to mean no object,
// and objectIndexOfKey() takes any negative key that way.
std::int64_t highlightedObjectKey = -1;
std::int64_t selectedObjectKey = -1;
std::int64_t pendingObjectKey = -1;

namespace briefing {

namespace {

constexpr double kPi = 3.14159265358979323846;

// trunc() of the projection: whole pixels toward zero.
int whole(float v) { return static_cast<int>(v); }

// Holds no state: each call goes to the one MissionRoster. The span from objects() points into the
// roster's own storage, so take it anew after a refresh() instead of keeping it.
class RosterView final : public MissionView {
 public:
  void refresh() override { roster().refresh(); }
  std::span<const MapObject> objects() const override {
    return {roster().mapObjects().data(), static_cast<std::size_t>(roster().mapObjectCount())};
  }
  const std::array<RosterFormation, MissionRoster::kSlots>& formations() const override {
    return roster().formations();
  }
  int playerFlight() const override { return roster().playerFlightNumber(); }
  int missionTime() const override { return roster().missionTime(); }
  std::string missionName() const override { return roster().missionName(); }
  int timeCompression() const override {
    const SimulationClock* clock = simulationClock();
    // Without a clock the factor is 1, and drawOverlay() writes a factor only above 1.
    return clock ? clock->intScale() : 1;
  }
  void setMemberPosition(int flight, int index, float x, float y) override {
    roster().setMemberPosition(flight, index, x, y);
  }
  void takeSeat(const RecordEntityId& id) override { roster().takeSeat(id); }
  void takeSeatOfEntry(int flight) override { roster().takeSeatOfEntry(flight); }
  void focusMapObject(const RecordEntityId& id) override { roster().focusMapObject(id); }
  bool entityExists(const std::string& name) const override {
    // Looked up by name at each call and never remembered, so an entity that has gone is reported
    // as gone.
    return EntityDirectory::findByName(name.c_str()) != nullptr;
  }
  void runOneStep() override { stepSimUnit(); }

 private:
  static MissionRoster& roster() { return MissionRoster::instance(); }
};

// Every call tests the session pointer first. Without a session the answers are neutral: not
// networked, no host, seat requests refused, seat -1, owner 0 and an empty player name. Owner 0 is
// also what drawObject() takes as nobody, since it writes names from 1 up.
class SessionSeats final : public SeatView {
 public:
  bool networked() const override { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }
  bool host() const override { return multiplayerSessionPtr && multiplayerSessionPtr->isHost(); }
  bool requestSeat(int seat) override { return multiplayerSessionPtr && multiplayerSessionPtr->requestSeat(seat); }
  int localSeat() const override { return multiplayerSessionPtr ? multiplayerSessionPtr->getLocalSeat() : -1; }
  int seatOwner(std::uint32_t key) const override {
    return multiplayerSessionPtr ? multiplayerSessionPtr->getSeatOwner(key) : 0;
  }
  std::string playerName(int player) const override {
    return multiplayerSessionPtr ? multiplayerSessionPtr->getPlayerName(player) : std::string();
  }
  void reportReadyToFly() override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->reportReadyToFly();
  }
};

// Borrowed, not owned: whoever installs a view keeps it alive and sets null before it goes. Null
// brings back the built-in view.
MissionView* installedMission = nullptr;
SeatView* installedSeats = nullptr;

}  // namespace

MissionView& rosterView() {
  static RosterView view;
  // The choice is made at every call, so a reference kept across setMissionView() may be to the
  // view no longer in use.
  return installedMission ? *installedMission : view;
}

SeatView& sessionSeats() {
  static SessionSeats seats;
  return installedSeats ? *installedSeats : seats;
}

void setMissionView(MissionView* view) { installedMission = view; }
void setSeatView(SeatView* view) { installedSeats = view; }

// World y grows upward and map y downward, hence the subtraction from kMapHeight: world y -21144
// lands on the map's bottom edge and world x -166850 on its left edge, before the offset is taken
// off. The zoom is not applied here; screenPoint() does that.
MapPoint worldToMap(float x, float y, float offsetX, float offsetY) {
  return {(x + 166850.0f) * kMapWidth * 1.0071394f / kWorldWidth - offsetX,
          kMapHeight - (y + 21144.0f) * kMapHeight / kWorldHeight - offsetY};
}

// The inverse of worldToMap() followed by the zoom, undone in reverse order: first the zoom, then
// the offset, then the scale. 0.99291116 is the reciprocal of 1.0071394, so the two constants must
// change together or a dragged waypoint lands beside the cursor. The zoom must not be zero.
MapPoint mapToWorld(int screenX, int screenY, float zoom, float offsetX, float offsetY) {
  const float u = static_cast<float>(screenX) / zoom, v = static_cast<float>(screenY) / zoom;
  return {(offsetX + u) * kWorldWidth * 0.99291116f / kMapWidth - 166850.0f,
          kWorldHeight - (offsetY + v) * kWorldHeight / kMapHeight - 21144.0f};
}

float zoomIn(float zoom) { return std::min(zoom * 1.5f, kMaxZoom); }
// The floor gives exactly 1.0, as the tests for the smallest zoom compare with ==. From 1.2 the
// step would give 0.8, which is lifted to 1.0.
float zoomOut(float zoom) { return std::max(zoom * 0.6666667f, 1.0f); }

std::string bearingText(float dx, float dy) {
  // atan2 counts anticlockwise from east, a bearing clockwise from north; 90 minus the angle turns
  // one into the other. For dx -1, dy 1 the angle is 135, so the bearing is -45 and becomes 315
  // below. A zero distance gives 090.
  double bearing = 90.0 - std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / kPi;
  bearing = std::fmod(bearing, 360.0);
  // fmod keeps the sign of its argument, so negative bearings still need the full turn added.
  if (bearing < 0.0) bearing += 360.0;
  char text[16];
  // A tiny negative bearing plus 360 can round to 360 itself; the remainder turns that into 000.
  std::snprintf(text, sizeof text, "%03d T", static_cast<int>(bearing) % 360);
  return text;
}

// Takes radians of any size and picks one of eight 45 degree sectors. Column 0 covers 0 to 44
// degrees and is not centred on north: a heading of -0.1 wraps to about 354 degrees and gives
// column 7.
int headingColumn(float heading) {
  double h = std::fmod(static_cast<double>(heading), 2.0 * kPi);
  if (h < 0.0) h += 2.0 * kPi;
  const int degrees = static_cast<int>(h * 180.0 / kPi);
  // Rounding just under a full turn could give 360 / 45 = 8, one past the last column; the clamp
  // holds it at 7.
  return std::clamp(degrees / 45, 0, 7);
}

std::string missionTimeText(int seconds) {
  const int t = std::max(0, seconds);
  char text[16];
  // 3725 seconds give 01:02:05. The hours start again at 00 after 99, so the text keeps its eight
  // characters.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", (t / 3600) % 100, (t % 3600) / 60, t % 60);
  return text;
}

const char* layerButtonName(int layer) {
  // Indexed by the layer number, so the order has to match the layer constants. The same names
  // serve to set the buttons' state and to recognise a pressed one.
  static const char* const kNames[kLayers] = {
      "Text",        "Waypoint",   "Grid",       "Aircrafts1", "Vehicles1",  "Ships1",
      "SAM_Sites1",  "AAA_Sites1", "Structures1", "Airports1", "Aircrafts2", "Vehicles2",
      "Ships2",      "SAM_Sites2", "AAA_Sites2", "Structures2", "Airports2"};
  return layer >= 0 && layer < kLayers ? kNames[layer] : "";
}

int layerOfObject(int category, int side, bool airport) {
  // Side 1 takes the first group of layers and every other side the second. One offset serves all
  // categories only as long as both groups keep the same order.
  const int offset = side == 1 ? 0 : kAircraft2 - kAircraft1;
  switch (category) {
    case 1: return kAircraft1 + offset;
    case 2: return kShips1 + offset;
    case 3: return (airport ? kAirports1 : kStructures1) + offset;
    case 4: return kVehicles1 + offset;
    case 5: return kSam1 + offset;
    case 6: return kAaa1 + offset;
    // -1 makes layerOn() false, so an object of an unknown category is neither drawn nor picked.
    default: return -1;
  }
}

// Decided by the target type, not by the category: callers here ask only for objects of category 3
// and treat the rest of these as structures.
bool isAirport(const MapObject& object) {
  return targetTypeOfObject(static_cast<std::uint32_t>(object.model), object.objectClass) == 35;
}

pf::Rgb flightColour(int flight) {
  switch (flight) {
    case 1: return {226, 0, 180};
    case 2: return {4, 178, 39};
    case 3: return {0, 81, 250};
    case 4: return {215, 134, 1};
    // Flights 5 and 6 have no colour of their own and get white.
    default: return {255, 255, 255};
  }
}

bool isArmableModel(int model) {
  switch (model) {
    // An exact list and not a range: 150 and 170 lie between its ends and return false.
    case 100: case 110: case 120: case 130: case 140: case 160: case 180: case 190: case 200: return true;
    default: return false;
  }
}

bool flightAllowed(int missionId, int side, int flight, std::span<const MapObject> objects,
                   const RosterFormation& formation) {
  // These missions split the flights by side alone: in mission 512 side 1 may take flights 3 and
  // 4, so flight 2 is refused there. The objects are not consulted.
  if ((missionId >= 511 && missionId <= 516) || missionId == 531) {
    if (side == 0) return flight == 1 || flight == 2;
    if (side == 1) return flight == 3 || flight == 4;
    return false;
  }
  if (missionId == 666) return flight == 1 || flight == 2;
  if (flight < 1 || flight > 4) return false;
  // The first object found that is the formation's leader or wingman decides by its own side; the
  // side parameter plays no part here. With neither among the objects the flight is refused.
  for (const MapObject& o : objects)
    if (o.id == formation.leader || o.id == formation.wingman) return o.side == 1;
  return false;
}

void playBriefingMap(pf::Surface& cache, const pf::Rect& rect, const pf::EmfPicture* map, const pf::EmfPicture* grid,
                     const pf::EmfPicture* text, const std::shared_ptr<pf::Font>& font) {
  // The order is the layering: the map first, the grid over it and the text on top. A null picture
  // leaves its layer out, and the clearing wipes what an earlier position or layer choice had
  // drawn.
  cache.fill(nullptr, 0);
  pf::DeviceContext dc(cache);
  dc.selectPen(pf::Pen::none());
  if (map) pf::playEmf(dc, *map, rect);
  dc.selectPen(pf::Pen::solid({120, 120, 120}));
  if (grid) pf::playEmf(dc, *grid, rect);
  if (text) {
    // The walk has cut the wide texts to their low bytes.
    dc.selectFont(font);
    dc.setBkMode(pf::BackgroundMode::Transparent);
    dc.setTextColor({255, 255, 255});
    dc.selectPen(pf::Pen::none());
    pf::playEmf(dc, *text, rect);
  }
}

}  // namespace briefing

using namespace briefing;

// ---- creation and resources ---------------------------------------------------------------

CBriefingMapScreen::CBriefingMapScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                       const std::string& screenName, bool inFlight)
    : CMenuScreen(menu, left, top, right, bottom, screenName), _inFlight(inFlight) {
  // At least one pixel each way, so a screen with an empty rectangle still gets a valid picture.
  _background = makePicture(std::max(1, _width), std::max(1, _height));
  MenuShell* shell = UpLink<MenuShell>::get();
  _frames = std::make_unique<CBriefingFrames>(
      this, _width, _height, ModelViewSource{shell ? shell->terrainFacade() : nullptr, _menu ? _menu->display() : nullptr});
  loadResources();
  setupScrollBars();
  // Fills the points and the time text before anything draws or picks with them.
  refreshSnapshot();
  onCreated();
  setLayerButtons();
  if (_menu) {
    _menu->setButtonDisabled("Zoom_In", gameSettings().mapZoom >= kMaxZoom);
    _menu->setButtonDisabled("Zoom_Out", gameSettings().mapZoom == 1.0f);
  }
  // A map opened in flight lets the simulation run behind it; the destructor posts the matching
  // freeze.
  if (_inFlight) {
    if (MenuShell* s = UpLink<MenuShell>::get()) s->postGameEvent(SIM_RESUME, 0, 0);
    rosterView().runOneStep();
  }
}

CBriefingMapScreen::~CBriefingMapScreen() {
  // The windows hold this screen as their parent, so they go while it is still whole, before the
  // members and the base class are torn down.
  _frames.reset();
  if (_vBar) _vBar->destroy();
  if (_hBar) _hBar->destroy();
  if (_inFlight)
    if (MenuShell* s = UpLink<MenuShell>::get()) s->postGameEvent(SIM_FREEZE, 1, 0);
  // Measuring a range hides the cursor; if the screen goes before the button is released, this
  // brings it back.
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Arrow);
}

void CBriefingMapScreen::loadResources() {
  const auto picture = [](const char* name) { return kov::platform::loadEmf(pf::resolvePath(menuPath(name))); };
  const int id = gameSettings().missionId;
  // Missions 110 to 119 and 120 to 129 have a map each, and every other id falls to the third.
  _mapPicture = picture(id >= 110 && id <= 119 ? "Emf\\hist1.emf" : id >= 120 && id <= 129 ? "Emf\\hist2.emf"
                                                                                           : "Emf\\hist3.emf");
  _textPicture = picture("Emf\\Text.emf");
  _gridPicture = picture("Emf\\Grid.emf");
  // Holds the played map, grid and text without icons, so the pictures need not be played again on
  // every idle pass.
  _mapCache = makePicture(std::max(1, _width), std::max(1, _height));
  _icAir = loadMenuPicture("Bmp\\TSD\\icAir.bmp");
  _icVeh = loadMenuPicture("Bmp\\TSD\\icVeh.bmp");
  _icShp = loadMenuPicture("Bmp\\TSD\\icShp.bmp");
  _icSam = loadMenuPicture("Bmp\\TSD\\icSAM.bmp");
  _icAaa = loadMenuPicture("Bmp\\TSD\\icAAA.bmp");
  _icStr = loadMenuPicture("Bmp\\TSD\\icStr.bmp");
  _icAirport = loadMenuPicture("Bmp\\TSD\\icAirport.bmp");
  _icSelAir = loadMenuPicture("Bmp\\TSD\\icSelAir.bmp");
  _icSelVeh = loadMenuPicture("Bmp\\TSD\\icSelVeh.bmp");
  _mapFont = createFittedFont(10, 600);
  // Without a font the line height keeps the value it had.
  if (_mapFont) _lineHeight = _mapFont->lineHeight();
}

void CBriefingMapScreen::setupScrollBars() {
  if (!_menu) return;
  const auto make = [&](bool vertical, int x, int y, const char* track, const char* thumb, const char* end,
                        const char* start) -> std::unique_ptr<CSkinScrollBar> {
    Picture t = loadMenuPicture(track), th = loadMenuPicture(thumb);
    // The bar takes its size from the track picture, so it cannot exist without it. A missing bar
    // stays null, and the scrolling code tests for that; the keys still move the map.
    if (!t || !th) return nullptr;
    auto bar = std::make_unique<CSkinScrollBar>();
    if (!bar->create(_menu, this, vertical, x, y, x + t->width(), y + t->height(), t, th, end, start)) return nullptr;
    return bar;
  };
  _vBar = make(true, 608, 42, "Bmp\\TSD\\VScroll.bmp", "Bmp\\TSD\\VSlider.bmp", "Bmp\\TSD\\VSlDownB",
               "Bmp\\TSD\\VSlUpB");
  _hBar = make(false, 146, 399, "Bmp\\TSD\\HScroll.bmp", "Bmp\\TSD\\HSlider.bmp", "Bmp\\TSD\\HSlDownB",
               "Bmp\\TSD\\HSlUpB");
  setupScrollBarsPositions();
}

bool CBriefingMapScreen::layerOn(int layer) const {
  // The range test also catches the -1 of layerOfObject().
  return layer >= 0 && layer < kLayers && gameSettings().mapLayerFlags[static_cast<std::size_t>(layer)] != 0;
}

void CBriefingMapScreen::setLayerButtons() {
  if (!_menu) return;
  for (int k = 0; k < kLayers; ++k) _menu->setButtonState(layerButtonName(k), layerOn(k) ? 1 : 0);
}

bool CBriefingMapScreen::networked() const { return sessionSeats().networked(); }

// ---- the snapshot and the drawing ---------------------------------------------------------

void CBriefingMapScreen::refreshSnapshot() {
  MissionView& mission = rosterView();
  // Comes first, because the time, objects and formations read below are those it has just
  // renewed.
  mission.refresh();
  const CGameSettings& s = gameSettings();
  _timeText = missionTimeText(mission.missionTime());
  const std::span<const MapObject> objects = mission.objects();
  for (std::size_t i = 0; i < objects.size() && i < _objectPoints.size(); ++i)
    _objectPoints[i] = worldToMap(objects[i].x, objects[i].y, s.mapOffsetX, s.mapOffsetY);
  // Flights count from 1, so slot 0 is passed over. An unused slot keeps its old route points, and
  // they must not be read as a route.
  for (int f = 1; f <= kFlights; ++f) {
    const RosterFormation& r = mission.formations()[static_cast<std::size_t>(f)];
    if (!r.used) continue;
    for (int w = 0; w < r.waypointCount && w < static_cast<int>(RosterFormation::kWaypoints); ++w) {
      const RosterWaypoint& p = r.waypoints[static_cast<std::size_t>(w)];
      _routePoints[static_cast<std::size_t>(f)][static_cast<std::size_t>(w)] =
          worldToMap(p.x, p.y, s.mapOffsetX, s.mapOffsetY);
    }
  }
}

// Both coordinates are cut toward zero: 100.7 at zoom 1.5 is 151.05 and lands on pixel 151.
pf::GdiPoint CBriefingMapScreen::screenPoint(const MapPoint& p) const {
  const float z = gameSettings().mapZoom;
  return {whole(p.x * z), whole(p.y * z)};
}

void CBriefingMapScreen::clampOffsets() {
  CGameSettings& s = gameSettings();
  // The zoom is put right before the offsets, because their upper limits divide by it.
  if (!std::isfinite(s.mapZoom) || s.mapZoom < 1.0f || s.mapZoom > kMaxZoom) s.mapZoom = std::clamp(std::isfinite(s.mapZoom) ? s.mapZoom : 1.0f, 1.0f, kMaxZoom);
  // Clamping alone would let a NaN through, since std::max and std::min return their first
  // argument when the comparison fails.
  if (!std::isfinite(s.mapOffsetX)) s.mapOffsetX = 0.0f;
  if (!std::isfinite(s.mapOffsetY)) s.mapOffsetY = 0.0f;
  s.mapOffsetX = std::max(s.mapOffsetX, 0.0f);
  s.mapOffsetY = std::max(s.mapOffsetY, 0.0f);
  // The view shows the screen's width divided by the zoom: 600 pixels at zoom 1.5 are 400 map
  // units, so the offset may reach kMapWidth - 400. This limit is applied last and wins over the
  // zero above if the map is narrower than the view.
  s.mapOffsetX = std::min(s.mapOffsetX, kMapWidth - static_cast<float>(_width) / s.mapZoom);
  s.mapOffsetY = std::min(s.mapOffsetY, kMapHeight - static_cast<float>(_height) / s.mapZoom);
}

void CBriefingMapScreen::drawBackground() {
  clampOffsets();
  const CGameSettings& s = gameSettings();
  const int ox = whole(s.mapOffsetX * s.mapZoom), oy = whole(s.mapOffsetY * s.mapZoom);
  // The whole map's rectangle in screen pixels, mostly outside the view: offset 100 at zoom 1.5
  // puts its left edge at -150.
  const pf::Rect rect{-ox, -oy, whole(kMapWidth * s.mapZoom) - ox, whole(kMapHeight * s.mapZoom) - oy};
  if (!_mapCache) return;
  // Scrolling and zooming show up as another rectangle. Switching the text or the grid does not,
  // so toggleLayer() has to set the flag.
  if (_mapDirty || !(rect == _cacheRect)) {
    playBriefingMap(*_mapCache, rect, _mapPicture ? &*_mapPicture : nullptr,
                    layerOn(kGrid) && _gridPicture ? &*_gridPicture : nullptr,
                    layerOn(kText) && _textPicture ? &*_textPicture : nullptr, _mapFont);
    _cacheRect = rect;
    _mapDirty = false;
  }
  // Copying the full cache also wipes the icons and texts of the pass before.
  if (_background) copyPicture(*_background, 0, 0, *_mapCache);
}

void CBriefingMapScreen::compose() {
  // Must come before the snapshot: it clamps the offsets with which refreshSnapshot() projects.
  // The other way round, icons and map could be drawn with different offsets.
  drawBackground();
  refreshSnapshot();
  if (!_background) return;
  pf::DeviceContext dc(*_background);
  dc.setClip({0, 0, _width, _height});
  drawOverlay(dc);
}

void CBriefingMapScreen::drawOverlay(pf::DeviceContext& dc) {
  MissionView& mission = rosterView();
  const CGameSettings& s = gameSettings();
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.selectFont(_mapFont);
  dc.setTextColor({255, 255, 255});
  dc.setTextAlign(pf::TA_LEFT | pf::TA_TOP);
  dc.textOut(4, 4, mission.missionName());
  dc.textOut(14, _lineHeight + 6, _timeText);
  if (const int factor = mission.timeCompression(); factor > 1) {
    char text[16];
    std::snprintf(text, sizeof text, "%dx", factor);
    dc.setTextAlign(pf::TA_RIGHT | pf::TA_TOP);
    dc.textOut(_width - 4, 4, text);
  }
  // Counts the route legs drawn in this pass; it falls to 0 also when the waypoint layer is off.
  _routeLines = 0;
  if (layerOn(kWaypoint)) {
    const int selected = static_cast<int>(s.selectedFlight);
    // The selected flight is left out here and drawn last, so that its route lies over the others.
    // It may also be a flight above 4, whose route appears only while it is selected.
    for (int f = 1; f <= 4; ++f)
      if (f != selected) drawRoute(dc, f);
    drawRoute(dc, selected);
  }
  const std::span<const MapObject> objects = mission.objects();
  // The highlighted object is drawn after the others, so its marker and texts are not covered by
  // neighbours. hitObject() relies on the same order.
  const int highlighted = objectIndexOfKey(highlightedObjectKey);
  for (int i = 0; i < static_cast<int>(objects.size()); ++i)
    if (i != highlighted) drawObject(dc, objects[static_cast<std::size_t>(i)], i, false);
  if (highlighted >= 0) drawObject(dc, objects[static_cast<std::size_t>(highlighted)], highlighted, true);
  if (_range.measuring || _range.shown) drawRangeLine(dc);
}

void CBriefingMapScreen::drawRoute(pf::DeviceContext& dc, int flight) {
  const RosterFormation* r = presentFlight(flight);
  if (!r || flight < 1 || flight > kFlights) return;
  dc.selectPen(pf::Pen::solid(flightColour(flight), 2));
  dc.selectBrush(pf::Brush::none());
  dc.setTextColor(flightColour(flight));
  dc.setTextAlign(pf::TA_CENTER | pf::TA_BASELINE);
  pf::GdiPoint previous{};
  const int count = std::min(r->waypointCount, static_cast<int>(RosterFormation::kWaypoints));
  for (int i = 0; i < count; ++i) {
    const pf::GdiPoint p = screenPoint(routePoint(flight, i));
    dc.ellipse(p.x - 10, p.y - 10, p.x + 10, p.y + 10);
    dc.textOut(p.x, p.y + 4, std::to_string(i + 1));
    if (i > 0) {
      const double dx = p.x - previous.x, dy = p.y - previous.y, length = std::sqrt(dx * dx + dy * dy);
      // The legs stop at the circles' edges, 10 pixels from each centre; at 20 pixels or less
      // there is no gap to bridge. From (0, 0) to (30, 40) the length is 50, the step (6, 8), and
      // the line runs from (6, 8) to (24, 32).
      if (length > 20.0) {
        const double ux = dx / length * 10.0, uy = dy / length * 10.0;
        dc.moveTo(static_cast<int>(previous.x + ux), static_cast<int>(previous.y + uy));
        dc.lineTo(static_cast<int>(p.x - ux), static_cast<int>(p.y - uy));
        ++_routeLines;
      }
    }
    previous = p;
  }
}

// Drawing and picking share this test, so an object on a hidden layer cannot be clicked.
bool CBriefingMapScreen::objectVisible(const MapObject& o) const {
  return layerOn(layerOfObject(o.category, o.side, o.category == 3 && isAirport(o)));
}

namespace {

// One frame of an icon sheet of cols x rows.
pf::Rect sheetFrame(const Picture& sheet, int cols, int rows, int col, int row) {
  // Whole division: a sheet 130 pixels wide with 8 columns has frames of 16, and the last 2 pixels
  // go unused.
  const int w = sheet->width() / cols, h = sheet->height() / rows;
  return {col * w, row * h, col * w + w, row * h + h};
}

}  // namespace

void CBriefingMapScreen::drawObject(pf::DeviceContext& dc, const MapObject& o, int index, bool highlighted) {
  if (!objectVisible(o)) return;
  // The index must be the object's place in the current snapshot, as the points are stored in
  // parallel to the objects.
  const pf::GdiPoint p = screenPoint(_objectPoints[static_cast<std::size_t>(index)]);
  const bool aircraft = o.category == 1;
  Picture sheet;
  switch (o.category) {
    case 1: sheet = _icAir; break;
    case 2: sheet = _icShp; break;
    case 3: sheet = isAirport(o) ? _icAirport : _icStr; break;
    case 4: sheet = _icVeh; break;
    case 5: sheet = _icSam; break;
    case 6: sheet = _icAaa; break;
    default: return;
  }
  // Sides 0 and 1 share the first row and any other side has the second. The third exists only on
  // the aircraft sheet, for aircraft of sides 0 and 1 that are not active members.
  int row = o.side == 0 || o.side == 1 ? 0 : 1;
  if (aircraft && row == 0 && !o.activeMember) row = 2;
  // Stands in when the sheet is missing, so the flight's rectangle still has a size to go round.
  pf::Rect frame{-8, -8, 8, 8};
  if (sheet) {
    const pf::Rect r = aircraft ? sheetFrame(sheet, 8, 3, headingColumn(o.heading), row) : sheetFrame(sheet, 1, 2, 0, row);
    copyPicture(dc.surface(), p.x - r.width() / 2, p.y - r.height() / 2, *sheet, &r);
    // The right and bottom take what halving leaves over: a frame 15 wide runs from -7 to 8.
    frame = {-r.width() / 2, -r.height() / 2, r.width() - r.width() / 2, r.height() - r.height() / 2};
  }
  const float zoom = gameSettings().mapZoom;
  if (o.objectClass == 8 && o.threatRange > 0.0f) {
    // Multiplied before dividing, because 454 / 819200 is 0 in whole numbers. A range of 40000
    // gives 22 map units, and at zoom 1.5 a radius of 33 pixels.
    const int radius = whole(static_cast<float>(whole(o.threatRange) * 454 / 819200) * zoom);
    dc.selectPen(pf::Pen::solid({255, 255, 255}));
    dc.selectBrush(pf::Brush::none());
    if (radius > 0) dc.ellipse(p.x - radius, p.y - radius, p.x + radius, p.y + radius);
  }
  if (aircraft && o.flightNumber >= 1 && o.flightNumber <= 4) {
    dc.selectPen(pf::Pen::solid(flightColour(o.flightNumber), 2));
    dc.selectBrush(pf::Brush::none());
    dc.rectangle(p.x + frame.left - 2, p.y + frame.top - 2, p.x + frame.right + 2, p.y + frame.bottom + 2);
  }
  if (!highlighted) return;
  const Picture& marker = aircraft ? _icSelAir : _icSelVeh;
  int markerHeight = 16;
  if (marker) {
    // The picture lies above its mask in one bitmap.
    const int w = marker->width(), h = marker->height() / 2;
    markerHeight = h;
    const pf::Rect picture{0, 0, w, h}, mask{0, h, w, 2 * h};
    // The mask goes first: And blackens the marker's shape and keeps the map where the mask is
    // white. Or then adds the colours, leaving the map alone where the picture is black.
    copyPicture(dc.surface(), p.x - w / 2, p.y - h / 2, *marker, &mask, RasterOp::And);
    copyPicture(dc.surface(), p.x - w / 2, p.y - h / 2, *marker, &picture, RasterOp::Or);
  }
  dc.setTextColor({255, 255, 0});
  dc.setTextAlign(pf::TA_CENTER | pf::TA_TOP);
  const int type = targetTypeOfObject(static_cast<std::uint32_t>(o.model), o.objectClass);
  // Airports show their own name, everything else the name of its type. strnlen stops at the
  // array's size, so a name filling it without a closing zero is not read past its end.
  const std::string name = type == 35 ? std::string(o.name.data(), strnlen(o.name.data(), o.name.size()))
                                      : std::string(targetTypeName(type));
  int y = p.y + markerHeight / 2;
  dc.textOut(p.x, y, name);
  if (const RosterFormation* f = presentFlight(o.flightNumber)) {
    y += _lineHeight;
    dc.textOut(p.x, y, std::string(f->callSign.data(), strnlen(f->callSign.data(), f->callSign.size())));
  }
  if (networked() && aircraft) {
    const int owner = sessionSeats().seatOwner(o.storedKey);
    if (owner >= 1) {
      dc.setTextAlign(pf::TA_CENTER | pf::TA_BOTTOM);
      dc.textOut(p.x, p.y - markerHeight / 4 - 2, sessionSeats().playerName(owner));
    }
  }
}

void CBriefingMapScreen::drawRangeLine(pf::DeviceContext& dc) {
  const CGameSettings& s = gameSettings();
  // The ends are kept in world coordinates and projected at each drawing, so the line stays on its
  // places while the map is scrolled or zoomed.
  const MapPoint a = worldToMap(_range.x0, _range.y0, s.mapOffsetX, s.mapOffsetY);
  const MapPoint b = worldToMap(_range.x1, _range.y1, s.mapOffsetX, s.mapOffsetY);
  const pf::GdiPoint p = screenPoint(a), q = screenPoint(b);
  dc.selectPen(pf::Pen::solid({255, 255, 255}, 0));
  dc.selectBrush(pf::Brush::solid({255, 255, 255}));
  dc.ellipse(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
  dc.moveTo(p.x, p.y);
  dc.lineTo(q.x, q.y);
  if (p.x != q.x || p.y != q.y) {
    // The angle points from the end back to the start, so the two strokes, 36 degrees to either
    // side, form an arrowhead at the end. Coinciding points have no direction and get none.
    const double angle = std::atan2(static_cast<double>(p.y - q.y), static_cast<double>(p.x - q.x));
    for (double side : {0.6283185, -0.6283185}) {
      dc.moveTo(q.x, q.y);
      dc.lineTo(q.x + static_cast<int>(10.0 * std::cos(angle + side)), q.y + static_cast<int>(10.0 * std::sin(angle + side)));
    }
  }
  const float dx = _range.x1 - _range.x0, dy = _range.y1 - _range.y0;
  char distance[32];
  // The factor is 1 / 1852, metres to nautical miles: 18520 gives 10.00 NM. It is reckoned from
  // world coordinates, so the zoom does not change it.
  std::snprintf(distance, sizeof distance, "%.2f NM", std::sqrt(dx * dx + dy * dy) * 0.0005399568);
  dc.setTextColor({255, 0, 0});
  dc.setTextAlign(pf::TA_CENTER | pf::TA_TOP);
  dc.textOut(q.x, q.y + _lineHeight + 2, distance);
  dc.textOut(q.x, q.y + 2 * _lineHeight + 4, bearingText(dx, dy));
}

void CBriefingMapScreen::draw(pf::Surface& target, int x, int y) { CMenuScreen::draw(target, x, y); }

void CBriefingMapScreen::onIdle() {
  if (_closing) {
    // Closing destroys this screen: nothing may follow.
    if (_menu) _menu->close();
    return;
  }
  if (_frames->reapClosed()) {
    // The setting has to follow the close box, or the briefing would open by itself the next time
    // the state is entered.
    gameSettings().briefingOn = 0;
    if (_menu) _menu->setButtonState("Briefing", 0);
  }
  if (!_locked) refreshFlightButtons();
  compose();
  _frames->idle();
  redraw();
}

// ---- zoom, scrolling, layers --------------------------------------------------------------

void CBriefingMapScreen::zoom(bool in) {
  CGameSettings& s = gameSettings();
  const float old = s.mapZoom;
  if (in ? old >= kMaxZoom : old == 1.0f) return;
  // The point to keep in the middle, in map units from the view's corner: the centre of the
  // screen, or the highlighted object if there is one. Its stored point is measured from the same
  // corner, so either fits the sum below.
  int px = whole(static_cast<float>(_width / 2) / old), py = whole(static_cast<float>(_height / 2) / old);
  if (const int h = objectIndexOfKey(highlightedObjectKey); h >= 0) {
    px = whole(_objectPoints[static_cast<std::size_t>(h)].x);
    py = whole(_objectPoints[static_cast<std::size_t>(h)].y);
  }
  const float unclamped = in ? old * 1.5f : std::max(old * 0.6666667f, 1.0f);
  // With offset 100 and a width of 600, zooming from 1 to 1.5 gives 300 + 100 - 200 = 200. The
  // view then spans 400 units and its middle is still at 400.
  s.mapOffsetX = static_cast<float>(px) + s.mapOffsetX - static_cast<float>(_width / 2) / unclamped;
  s.mapOffsetY = static_cast<float>(py) + s.mapOffsetY - static_cast<float>(_height / 2) / unclamped;
  s.mapZoom = std::min(unclamped, kMaxZoom);
  clampOffsets();
  // After the clamping, so that a click before the next idle pass is tested against the new
  // positions.
  refreshSnapshot();
  setupScrollBarsPositions();
  if (_menu) {
    _menu->setButtonDisabled("Zoom_In", s.mapZoom >= kMaxZoom);
    _menu->setButtonDisabled("Zoom_Out", s.mapZoom == 1.0f);
  }
  redraw();
}

void CBriefingMapScreen::setupScrollBarsPositions() {
  const CGameSettings& s = gameSettings();
  if (_vBar) {
    // The bars count zoomed pixels, not map units: the range is what the screen cannot show, and 0
    // when the map fits. Positions are therefore the offset times the zoom, and onScroll() divides
    // by it again.
    _vBar->setRange(0, std::max(0, whole(s.mapZoom * kMapHeight) - _height), false);
    _vBar->setLineStep(whole(s.mapZoom * 5.0f));
    _vBar->setPageStep(_height);
    _vBar->setPos(whole(s.mapOffsetY * s.mapZoom), true);
  }
  if (_hBar) {
    _hBar->setRange(0, std::max(0, whole(s.mapZoom * kMapWidth) - _width), false);
    _hBar->setLineStep(whole(s.mapZoom * 5.0f));
    _hBar->setPageStep(_width);
    _hBar->setPos(whole(s.mapOffsetX * s.mapZoom), true);
  }
}

void CBriefingMapScreen::onScroll(bool vertical, int code) {
  CGameSettings& s = gameSettings();
  // A reference into the settings: clampOffsets() below corrects this same value, so the bar is
  // given the clamped position.
  float& offset = vertical ? s.mapOffsetY : s.mapOffsetX;
  const float page = static_cast<float>(vertical ? _height : _width) / s.mapZoom;
  CSkinScrollBar* bar = vertical ? _vBar.get() : _hBar.get();
  const int low = code & 0xFFFF;
  if (low == CSkinScrollBar::kPageStart) offset -= page;
  else if (low == CSkinScrollBar::kPageEnd) offset += page;
  else if (low == CSkinScrollBar::kThumb) offset = static_cast<float>(code >> 16) / s.mapZoom;
  clampOffsets();
  // While the thumb is dragged the bar already stands where the user holds it, so only the other
  // actions move it.
  if (bar && low != CSkinScrollBar::kThumb) bar->setPos(whole(offset * s.mapZoom), true);
  redraw();
}

void CBriefingMapScreen::onKey(unsigned key) {
  CGameSettings& s = gameSettings();
  switch (key) {
    // Zoom and page keys return at once, as the methods they call clamp and redraw themselves. The
    // four that move the map by 5 units share the steps after the switch.
    case 0x2B: case 0x3D: case 0x6B: zoom(true); return;
    case 0x2D: case 0x5F: case 0x6D: zoom(false); return;
    case 0x21: onScroll(true, CSkinScrollBar::kPageStart); return;
    case 0x22: onScroll(true, CSkinScrollBar::kPageEnd); return;
    case 0x25: s.mapOffsetX -= 5.0f; break;
    case 0x26: s.mapOffsetY -= 5.0f; break;
    case 0x27: s.mapOffsetX += 5.0f; break;
    case 0x28: s.mapOffsetY += 5.0f; break;
    default: return;
  }
  clampOffsets();
  setupScrollBarsPositions();
  redraw();
}

void CBriefingMapScreen::toggleLayer(int layer) {
  if (layer < 0 || layer >= kLayers) return;
  std::uint32_t& flag = gameSettings().mapLayerFlags[static_cast<std::size_t>(layer)];
  flag = flag ? 0 : 1;
  // Text and grid are part of the cached map and need it played again; the other layers are drawn
  // over it on every pass.
  if (layer == kText || layer == kGrid) _mapDirty = true;
  redraw();
}

// ---- picking, dragging, measuring ---------------------------------------------------------

int CBriefingMapScreen::objectIndexOfKey(std::int64_t key) const {
  // Keys are resolved afresh at each use, because an object's index may change with a refresh. A
  // key whose object has gone gives -1, the same as no key.
  if (key < 0) return -1;
  const std::span<const MapObject> objects = rosterView().objects();
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].storedKey == static_cast<std::uint32_t>(key)) return static_cast<int>(i);
  return -1;
}

int CBriefingMapScreen::hitObject(int x, int y) const {
  const std::span<const MapObject> objects = rosterView().objects();
  const auto hits = [&](int i) {
    const MapObject& o = objects[static_cast<std::size_t>(i)];
    if (!objectVisible(o)) return false;
    // Aircraft are hit by the size of an aircraft frame and all other objects by that of the
    // vehicle sheet, whatever icon they show; without a sheet the box is 16 by 16.
    const Picture& sheet = o.category == 1 ? _icAir : _icVeh;
    const int w = sheet ? (o.category == 1 ? sheet->width() / 8 : sheet->width()) : 16;
    const int h = sheet ? (o.category == 1 ? sheet->height() / 3 : sheet->height() / 2) : 16;
    const pf::GdiPoint p = screenPoint(_objectPoints[static_cast<std::size_t>(i)]);
    // The right and bottom edges are outside: 16 wide around x 100 reaches from 92 to 107.
    return x >= p.x - w / 2 && x < p.x - w / 2 + w && y >= p.y - h / 2 && y < p.y - h / 2 + h;
  };
  const int highlighted = objectIndexOfKey(highlightedObjectKey);
  // The highlighted object is drawn on top and so tested first. The rest are tried from the last
  // to the first, as later ones cover earlier ones.
  if (highlighted >= 0 && hits(highlighted)) return highlighted;
  for (int i = static_cast<int>(objects.size()) - 1; i >= 0; --i)
    if (i != highlighted && hits(i)) return i;
  return -1;
}

void CBriefingMapScreen::onLeftDown(int x, int y) {
  setFocus();
  // With the capture, a drag that leaves the window still sends its moves and its release here.
  // The release of the button gives it back.
  pf::windowSystem().setCapture(handle());
  const int hit = hitObject(x, y);
  if (hit >= 0) {
    highlightedObjectKey = rosterView().objects()[static_cast<std::size_t>(hit)].storedKey;
    redraw();
    return;
  }
  // A click on no object drops the highlight, even when it goes on to grab a waypoint.
  highlightedObjectKey = -1;
  if (networked() || !layerOn(kWaypoint)) return;
  const int flight = static_cast<int>(gameSettings().selectedFlight);
  const RosterFormation* r = presentFlight(flight);
  if (!r || flight > kFlights) return;
  // From the last waypoint back, because later circles are drawn over earlier ones.
  for (int i = std::min(r->waypointCount, static_cast<int>(RosterFormation::kWaypoints)) - 1; i >= 0; --i) {
    const pf::GdiPoint p = screenPoint(routePoint(flight, i));
    if (pointInCircle(x, y, p.x, p.y, 10)) {
      // The flight is in the low 16 bits and the waypoint's index above them: flight 2, index 3 is
      // 0x30002. It is never negative, so -1 can mean that nothing is held.
      _grabbedWaypoint = flight | (i << 16);
      return;
    }
  }
}

void CBriefingMapScreen::onMouseMove(int x, int y, bool left, bool right) {
  const CGameSettings& s = gameSettings();
  // Measuring goes before dragging, so with both buttons down no waypoint moves.
  if (right && _range.measuring) {
    const MapPoint w = mapToWorld(x, y, s.mapZoom, s.mapOffsetX, s.mapOffsetY);
    _range.x1 = w.x;
    _range.y1 = w.y;
    redraw();
    return;
  }
  // In flight a waypoint can be grabbed but not moved, as only the move tests for it.
  if (!left || networked() || _inFlight || _grabbedWaypoint < 0) return;
  const int flight = _grabbedWaypoint & 0xFFFF, index = _grabbedWaypoint >> 16;
  if (flight < 1 || flight > kFlights || index >= static_cast<int>(RosterFormation::kWaypoints)) return;
  // The capture also reports positions beyond the screen; the clamp keeps the waypoint where it
  // can be grabbed again.
  x = std::clamp(x, 0, _width);
  y = std::clamp(y, 0, _height);
  // The stored point is moved at once, in the snapshot's units. The next refresh works it out from
  // the mission again, so the position must also be written there, as below.
  _routePoints[static_cast<std::size_t>(flight)][static_cast<std::size_t>(index)] = {
      static_cast<float>(x) / s.mapZoom, static_cast<float>(y) / s.mapZoom};
  const MapPoint w = mapToWorld(x, y, s.mapZoom, s.mapOffsetX, s.mapOffsetY);
  rosterView().setMemberPosition(flight, index, w.x, w.y);
  redraw();
}

void CBriefingMapScreen::onRightDown(int x, int y) {
  const CGameSettings& s = gameSettings();
  setFocus();
  pf::windowSystem().setCapture(handle());
  _range.measuring = true;
  _range.shown = false;
  const MapPoint w = mapToWorld(x, y, s.mapZoom, s.mapOffsetX, s.mapOffsetY);
  // Both ends start on the same spot, so a press without a move measures zero and shows no
  // arrowhead.
  _range.x0 = _range.x1 = w.x;
  _range.y0 = _range.y1 = w.y;
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Hidden);
}

void CBriefingMapScreen::onRightUp(int x, int y) {
  // A release without a measurement begun here must leave the capture and the cursor alone.
  if (!_range.measuring) return;
  const CGameSettings& s = gameSettings();
  _range.measuring = false;
  // The finished line stays on the map until the next right press starts another.
  _range.shown = true;
  const MapPoint w = mapToWorld(x, y, s.mapZoom, s.mapOffsetX, s.mapOffsetY);
  _range.x1 = w.x;
  _range.y1 = w.y;
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Arrow);
  pf::windowSystem().releaseCapture();
  redraw();
}

// ---- messages -----------------------------------------------------------------------------

int CBriefingMapScreen::onPaletteButton(int palette, int index) {
  // The result tells the menu what to do: 1 lets it go on with the button, 0 says the press is
  // dealt with.
  if (!_menu) return 1;
  _doubleClicked = false;
  const auto is = [&](const char* name) { return _menu->isButton(palette, index, name); };
  for (int k = 0; k < kLayers; ++k)
    if (is(layerButtonName(k))) {
      toggleLayer(k);
      return 0;
    }
  if (is("Zoom_In")) zoom(true);
  else if (is("Zoom_Out")) zoom(false);
  else if (is("Briefing")) toggleBriefing();
  else if (is("Fly")) fly();
  else if (is("Visit")) visit();
  else if (is("Arm")) {
    // While the seat is locked the press is swallowed, so the menu does not change to the arming
    // screen.
    if (_locked) return 0;
    return 1;  // the menu goes on to the arming screen
  } else {
    // Listed in flight order; flights count from 1, so flight 1 has the name at index 0.
    static const char* const kFlightButtons[kFlights] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
    for (int f = 1; f <= kFlights; ++f)
      if (is(kFlightButtons[f - 1])) {
        chooseFlight(f);
        return 0;
      }
    return 1;
  }
  return 0;
}

void CBriefingMapScreen::toggleBriefing() {
  CGameSettings& s = gameSettings();
  const std::string title = CGameSettings::text(s.rankName) + " " + CGameSettings::text(s.pilotName);
  const bool open = _frames->toggleBriefing(s.missionId, title.c_str());
  // Taken from what the windows report and not simply inverted, so setting and button match what
  // is really open.
  s.briefingOn = open ? 1 : 0;
  if (_menu) _menu->setButtonState("Briefing", open ? 1 : 0);
  redraw();
}

pf::LRESULT CBriefingMapScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_LBUTTONDOWN: onLeftDown(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_LBUTTONUP:
      pf::windowSystem().releaseCapture();
      // Letting go of the waypoint belongs with the release of the capture; otherwise the next
      // move with the button down would drag it again.
      _grabbedWaypoint = -1;
      return 0;
    case pf::WM_LBUTTONDBLCLK: onDoubleClick(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_RBUTTONDOWN: onRightDown(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_RBUTTONUP: onRightUp(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_MOUSEMOVE:
      onMouseMove(mouseX(lParam), mouseY(lParam), (wParam & 0x0001) != 0, (wParam & 0x0002) != 0);
      return 0;
    case pf::WM_KEYDOWN: onKey(static_cast<unsigned>(wParam)); return 0;
    case pf::WM_VSCROLL: onScroll(true, static_cast<int>(wParam)); return 0;
    case pf::WM_HSCROLL: onScroll(false, static_cast<int>(wParam)); return 0;
    case pf::WM_SETCURSOR:
      // The cursor is asked for again and again while the mouse moves, so it has to stay hidden
      // here too during a measurement. Returning 1 says it has been set.
      pf::windowSystem().setCursor(_range.measuring ? pf::WindowSystem::Cursor::Hidden : pf::WindowSystem::Cursor::Arrow);
      return 1;
    case CMenuWnd::kStateEnteredMessage:
      // toggleBriefing() would close an open briefing, hence the test that it is not open yet.
      if (!_inFlight && gameSettings().briefingOn && !_frames->briefingOpen()) toggleBriefing();
      if (networked() && _inFlight && _menu && !_menu->chatFrame()) _menu->openChatFrame();
      return 0;
    case kLinkMessage: {
      // lParam carries a pointer to the link's name, which has to stay valid until this call
      // returns; null counts as an empty name.
      const char* name = reinterpret_cast<const char*>(lParam);
      _frames->openLink(static_cast<int>(wParam), name ? name : "",
                        [](const std::string& n) { return rosterView().entityExists(n); });
      redraw();
      return 0;
    }
    case kSeatAnswerMessage: onSeatAnswer(wParam == 1); return 0;
    case kAllFlyingMessage: onAllFlying(); return 0;
    case kWingmanAnswerMessage: onWingmanAnswer(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    // The same seat and flying answers can arrive as a session event. There wParam holds the kind
    // of event and lParam the answer, which the direct message carries in wParam.
    case kSessionEventMessage:
      if (wParam == kEventSeat) onSeatAnswer(lParam == 1);
      else if (wParam == kEventAllFlying) onAllFlying();
      return 0;
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}
