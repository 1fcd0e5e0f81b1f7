// CockpitDisplayData: the one record through which the cockpit model hands its state to
// whatever draws it. The cockpit and its subsystems write it through the setters below,
// already converted to display units (knots, feet, feet per minute, pounds, nautical miles,
// minutes, 640 x 480 screen pixels); the cockpit renderer and the flight window only read
// it. The fields are public so that the renderer reads them as they stand; every field is
// zero until something writes it, and a flight's values stay until the next flight
// overwrites them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// One waypoint of the own route as the navigation displays show it.
struct WaypointDisplayEntry {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::array<char, 20> name{};
  float bearing = 0.0f;   // from the aircraft, rad, atan2(dx, dy)
  float distance = 0.0f;  // straight-line distance from the aircraft (m)
  std::int32_t kind = 0;
};

// One weapon station: model 0 and an empty name for an empty station.
struct StationDisplayEntry {
  std::int32_t weaponModel = 0;
  std::int32_t count = 0;
  std::array<char, 20> name{};
};

// What the stores writer hands besides the stations: how many it filled, the selected
// one (-1 none) and the countermeasure rounds.
struct StoresSummaryDisplay {
  int stationCount = 0;
  int selected = -1;
  std::int32_t chaff = 0;
  std::int32_t flares = 0;
};

// One track of a radar picture.
struct TrackDisplayEntry {
  std::array<float, 3> position{};
  float heading = 0.0f;
  std::int32_t modelNumber = 0;
  std::int32_t designated = 0;
  std::int32_t locked = 0;
  std::int32_t enemy = 0;
  std::int32_t entityKey = 0;
  float speedKt = 0.0f;
  float relativeBearing = 0.0f;
  float azimuth = 0.0f;
  float elevation = 0.0f;
  float distance = 0.0f;
  float value14 = 0.0f;
};

struct OffViewContactDisplay {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t isFriend = 0;
  float offAxis = 0.0f;  // 1 - cosine of the angle off the camera's forward direction
};

// One entry of the threat list.
struct ContactDisplayEntry {
  std::int32_t typeCode = 0;
  std::array<float, 3> position{};
  std::int32_t missileInFlight = 0;
  std::int32_t threat = 0;
};

struct EngineDisplayBlock {
  float rpm = 0.0f;
  float gaugeA = 0.0f;
  float gaugeB = 0.0f;
  float fuelLb = 0.0f;
  std::int32_t afterburnerStage = 0;
  float fuelFraction = 0.0f;
};

struct MapObjectDisplay {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t word26 = 0;
  std::int32_t word27 = 0;
  std::int32_t word25 = 0;
};

// A SAM site's threat circle on the tactical page.
struct SamSiteDisplay {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;  // m
  std::int32_t valid = 0;
};

// A direction marker of the head-up display: a screen point toward which a block stands
// on a circle around the view's middle, with a line inward from it that lengthens as the
// value (0..1) rises; flag picks blue over red.
struct HudDirectionDisplay {
  std::array<std::int32_t, 2> point{};
  float value = 0.0f;
  std::int32_t flag = 0;
};

// The head-up display's values that no other field carries: screen points are 640 x 480
// pixels, each with the flag that shows its symbol.
struct HudSymbolsDisplay {
  static constexpr int kDirections = 8;
  std::int32_t failed = 0;
  std::int32_t selection = 0;  // radar altitude and true airspeed on the scales, approach bars
  std::int32_t audio = 0;
  std::int32_t weaponTimeShown = 0;  // cockpit mode 5: the weapon time on the last data line
  std::array<char, 20> targetLabel{};
  std::int32_t targetExtra = 0;
  float allowableSteering = 0.0f;
  std::int32_t breakAway = 0;
  std::int32_t releaseCue = 0;
  std::array<std::int32_t, 2> diamond{};
  std::int32_t diamondShown = 0;
  std::array<std::int32_t, 2> marked{};
  std::array<char, 48> markedText{};
  std::int32_t markedShown = 0;
  std::array<std::int32_t, 2> pointer{};
  std::array<HudDirectionDisplay, kDirections> directions{};
  std::int32_t directionCount = 0;
  std::int32_t directionsShown = 0;
};

struct PlayerScoreEntry {
  std::int32_t playerId = 0;
  std::array<char, 20> name{};
  std::int32_t kills = 0;
  std::int32_t deaths = 0;
};

// A waypoint of the route handed to setNavigation.
struct RouteWaypoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  const char* name = nullptr;
  std::int32_t kind = 0;
};

// A track handed to setAirTracks and setGroundTracks: the track record's words and the
// tracked entity's true airspeed (m/s) and flight-model value 14, read by the writer.
struct TrackSource {
  std::array<float, 3> position{};
  float heading = 0.0f;
  std::int32_t modelNumber = 0;
  std::int32_t objectType = 0;
  std::int32_t designated = 0;
  std::int32_t locked = 0;
  std::int32_t enemy = 0;
  std::int32_t entityKey = 0;
  float relativeBearing = 0.0f;
  float azimuth = 0.0f;
  float elevation = 0.0f;
  float distance = 0.0f;
  float trueAirspeed = 0.0f;
  float value14 = 0.0f;
};

// The terrain view's services that setTargetMarker needs: the terrain height and the
// clamped projection of a world point onto the main view (a point behind the eye lands on
// the screen edge in its direction).
class CockpitTerrainView {
 public:
  virtual ~CockpitTerrainView() = default;
  virtual float heightAt(float x, float y) = 0;
  virtual void projectClamped(float x, float y, float z, float depth, std::int32_t* sx, std::int32_t* sy) = 0;
};

struct CockpitDisplayData {
  static constexpr int kWaypoints = 15;
  static constexpr int kStations = 12;
  static constexpr int kTracks = 15;
  static constexpr int kOffViewContacts = 6;
  static constexpr int kContacts = 15;
  static constexpr int kMapObjects = 16;
  static constexpr int kPlayers = 10;
  static constexpr int kLights = 10;
  static constexpr int kSpecialIndicators = 4;
  static constexpr int kFailureFlags = 25;
  // The text fields hold 19 characters and the terminator.
  static constexpr int kNameLength = 20;
  // The view mode of the full-screen display.
  static constexpr int kFullScreenViewMode = 11;

  // Own flight state.
  std::array<float, 3> _position{};
  std::array<float, 3> _attitude{};  // pitch, roll, heading (rad)
  std::array<std::int32_t, 2> _flightPathMarker{};
  std::array<std::int32_t, 3> _steerpointLatitude{};
  std::array<std::int32_t, 3> _steerpointLongitude{};
  float _radarAltitude = 0.0f;  // ft
  float _flightValue8a = 0.0f;
  float _flightValue8b = 0.0f;
  std::int32_t _frameZeroWord = 0;
  float _targetBearing = 0.0f;
  float _flightValue4 = 0.0f;
  float _verticalSpeedFpm = 0.0f;
  float _steerpointBearing = 0.0f;
  float _steerpointDistanceNm = 0.0f;
  double _steerpointTimeToGo = 0.0;  // min
  double _homeSpareEndurance = 0.0;  // s
  std::array<float, 3> _steerpointPosition{};
  std::array<WaypointDisplayEntry, kWaypoints> _waypoints{};
  std::int32_t _waypointCount = 0;
  double _steerpointEta = 0.0;
  std::int32_t _steerpointIndex = 0;
  float _requiredGroundSpeed = 0.0f;  // kt
  std::array<std::int32_t, 2> _steerpointScreen{};
  float _trueAirspeedKt = 0.0f;
  float _groundSpeedKt = 0.0f;
  float _verticalSpeedKt = 0.0f;
  float _calibratedAirspeedKt = 0.0f;
  float _loadFactor = 0.0f;

  // Stores.
  std::array<float, 3> _weaponEnvelope{};  // maximum, middle, minimum range (m)
  std::array<char, kNameLength> _currentWeaponName{};
  std::int32_t _currentWeaponModel = 0;
  std::int32_t _currentWeaponCount = 0;
  std::int32_t _storesReady = 0;
  std::int32_t _rippleQuantity = 0;
  std::int32_t _rippleSpacing = 0;
  double _weaponTimeToImpact = 0.0;
  float _targetRangeNm = 0.0f;
  std::array<float, 3> _targetPosition{};
  float _closureRate = 0.0f;
  std::int32_t _weaponReady = 0;
  std::array<StationDisplayEntry, kStations> _stations{};
  std::int32_t _currentStationIndex = 0;
  std::int32_t _chaffCount = 0;
  std::int32_t _flareCount = 0;

  // Cockpit words and panel states.
  std::array<std::int32_t, 3> _mfdPages{};
  std::int32_t _systemMode = 0;
  std::array<std::int32_t, kLights> _lights{};
  std::array<std::int32_t, kSpecialIndicators> _specialIndicators{};  // 0 up, 1 moving, 2 down
  std::array<std::int32_t, kFailureFlags> _failureFlags{};
  std::int32_t _failureFlag12 = 0;

  // Weapon camera and seeker display.
  float _seekerAzimuth = 0.0f;
  float _seekerElevation = 0.0f;
  std::int32_t _seekerValid = 0;
  float _cameraTimeToImpact = 0.0f;
  float _seekerZoom = 0.0f;
  std::int32_t _seekerCockpitWord = 0;
  float _seekerRange = 0.0f;
  std::int32_t _seekerHandlerWord = 0;
  std::array<std::int32_t, 2> _groundMarker{};
  std::int32_t _groundMarkerValid = 0;
  std::int32_t _flirPodFitted = 0;
  std::array<std::int32_t, 2> _weaponCameraScreen{};

  // Bombing symbol.
  std::int32_t _pipperMode = 0;
  std::array<std::int32_t, 2> _pipperScreen{};
  std::int32_t _pipperDesignated = 0;
  std::int32_t _pipperBlink = 0;
  double _timeToImpact = 0.0;

  // Air radar picture.
  std::array<TrackDisplayEntry, kTracks> _airTracks{};
  std::int32_t _airTrackCount = 0;
  std::int32_t _airSensorKind = 0;
  std::int32_t _airRangeIndex = 0;
  float _sweepHorizontal = 0.0f;
  float _sweepBar = 0.0f;
  float _yawChange = 0.0f;
  std::int32_t _pointFlag = 0;
  std::int32_t _pointDesignated = 0;
  std::int32_t _airHasTarget = 0;
  float _airSectorWidth = 0.0f;

  // Ground radar picture.
  std::array<TrackDisplayEntry, kTracks> _groundTracks{};
  std::int32_t _groundTrackCount = 0;
  std::int32_t _groundHasTrack = 0;
  std::int32_t _groundTargetInRange = 0;
  float _groundYawChange = 0.0f;
  float _groundSectorWidth = 0.0f;
  float _groundPitchChange = 0.0f;
  std::int32_t _groundPictureHidden = 0;

  // Off-view contacts.
  std::array<OffViewContactDisplay, kOffViewContacts> _offViewContacts{};
  std::int32_t _offViewContactCount = 0;

  // Designation and cockpit toggles.
  std::int32_t _queueDisplayOn = 0;
  std::array<std::int32_t, 2> _designationCursor{};
  std::array<std::int32_t, 2> _designationPoint{};
  std::int32_t _designationRoundsLeft = 0;

  // Threat contacts.
  std::array<ContactDisplayEntry, kContacts> _contacts{};
  std::int32_t _contactCount = 0;

  // Mode handler outputs.
  std::int32_t _handlerSensorMode = 0;
  std::int32_t _targetMarkerFlag = 0;
  std::array<std::int32_t, 2> _targetMarker{};
  std::array<std::int32_t, 2> _ballisticScreen{};
  std::array<std::int32_t, 2> _weaponCameraPoint{};
  std::int32_t _weaponCameraOn = 0;
  std::int32_t _designationReady = 0;
  float _gunsightElevationLead = 0.0f;
  float _gunsightAzimuthLead = 0.0f;
  float _designationSize = 0.0f;
  std::int32_t _warningCue = 0;
  std::int32_t _autopilotState = 0;
  std::int32_t _weaponModeFlag = 0;
  float _approachCourseDeviation = 0.0f;
  float _approachGlideDeviation = 0.0f;

  // Engines.
  std::int32_t _engineCount = 0;
  EngineDisplayBlock _engine1;
  EngineDisplayBlock _engine2;

  // View and presentation.
  double _frameTime = 0.0;
  std::int32_t _viewMode = 0;
  std::array<float, 4> _viewAngles{};
  std::int32_t _cockpitType = 0;
  std::int32_t _colourStep = 0;
  std::array<char, kNameLength> _aircraftName{};
  float _timeCompression = 0.0f;

  // Map objects.
  std::array<MapObjectDisplay, kMapObjects> _mapObjects{};
  std::int32_t _mapObjectCount = 0;

  // Multiplayer score list, largest kills minus deaths first.
  std::int32_t _playerCount = 0;
  std::array<PlayerScoreEntry, kPlayers> _players{};

  // Target pilot.
  std::array<char, 21> _targetPilotName{};
  std::array<std::int32_t, 2> _targetScreen{};
  std::int32_t _storesBusy = 0;

  // Laser pod, radar map mode, threat receiver, SAM circles and the head-up display's own
  // symbols.
  std::int32_t _laserOn = 0;
  float _laserRange = 0.0f;  // m
  std::int32_t _laserSpot = 0;
  std::int32_t _radarMapExpanded = 0;
  std::int32_t _radarMapTargetShown = 0;
  std::int32_t _threatFailed = 0;
  static constexpr int kSamSites = 16;
  std::array<SamSiteDisplay, kSamSites> _samSites{};
  std::int32_t _samSiteCount = 0;
  HudSymbolsDisplay _hudSymbols;

  // --- Setters, in the order of the fields they fill. None checks its arguments beyond
  // keeping every copy inside its field.

  // pose: x, y, z, pitch, roll, heading. The radar altitude is the height above the
  // terrain less the model size, in feet; below 1 ft it is 0.
  void setOwnState(const float pose[6], float terrainHeight, float modelSize);
  void setFlightPathMarker(std::int32_t x, std::int32_t y);
  void setNavigation(float bearing, float distanceNm, double timeToGo, double spareEndurance,
                     const float steerpoint[3], const std::int32_t latitude[3], const std::int32_t longitude[3],
                     const RouteWaypoint* route, std::int32_t routeCount, std::int32_t currentIndex, double eta,
                     float requiredSpeed, const float ownPosition[3]);
  void setFlightValueA(float v) { _flightValue8a = v; }
  void setFlightValueB(float v) { _flightValue8b = v; }
  void setFrameZeroWord(std::int32_t v) { _frameZeroWord = v; }
  void setTargetBearing(float v) { _targetBearing = v; }
  void setFlightValue4(float v) { _flightValue4 = v; }
  // All in m/s: stored in knots, the vertical speed also in feet per minute.
  void setSpeeds(float trueAirspeed, float groundSpeed, float verticalSpeed, float calibratedAirspeed);
  // Stores the marker, then places the current steerpoint on the terrain and projects it
  // (depth 0 in the full-screen view mode, 100 otherwise); without a terrain view the
  // steerpoint's screen point is left as it was.
  void setTargetMarker(std::int32_t sensorMode, std::int32_t x, std::int32_t y, std::int32_t flag,
                       CockpitTerrainView* terrain);
  void setLoadFactor(float v) { _loadFactor = v; }
  void setStoresAim(const float envelope[3], std::int32_t unusedFlag, double timeToImpact, float rangeNm,
                    const float targetPosition[3]);
  void setStoresState(const char* weaponName, std::int32_t model, std::int32_t rounds, std::int32_t ready,
                      const StationDisplayEntry* stations, std::int32_t stationCount, std::int32_t chaff,
                      std::int32_t flares, std::int32_t rippleQuantity, std::int32_t rippleSpacing,
                      std::int32_t stationIndex);
  void setClosureRate(float v) { _closureRate = v; }
  void setWeaponReady(std::int32_t v) { _weaponReady = v; }
  void setMfdPages(const std::int32_t pages[3]);
  void setSystemMode(std::int32_t v) { _systemMode = v; }
  void setLights(const std::int32_t states[kLights]);
  void setSpecialIndicators(const std::int32_t states[kSpecialIndicators]);
  void setFailureFlags(const std::int32_t flags[kFailureFlags]);
  void setFailureFlag12(std::int32_t v) { _failureFlag12 = v; }
  void setSeekerDisplay(float zoom, float azimuth, float elevation, std::int32_t cockpitWord, float range,
                        std::int32_t handlerWord);
  void setWeaponCameraDisplay(float zoom, float azimuth, float elevation, float unused, std::int32_t guidanceState,
                              float timeToImpact);
  void setGroundMarker(std::int32_t x, std::int32_t y, std::int32_t flag);
  void setFlirPodFitted(std::int32_t v) { _flirPodFitted = v; }
  void setStoresBusy(std::int32_t v) { _storesBusy = v; }
  void setWeaponCameraScreen(std::int32_t x, std::int32_t y) { _weaponCameraScreen = {x, y}; }
  // A time to impact above 1000 s is stored as 1000 s.
  void setBombingSymbol(std::int32_t mode, std::int32_t x, std::int32_t y, double timeToImpact, std::int32_t designated,
                        std::int32_t blink);
  void setAirTracks(const TrackSource* tracks, std::int32_t count, std::int32_t sensorKind, std::int32_t rangeIndex,
                    std::int32_t pointFlag, std::int32_t pointDesignated, std::int32_t hasTarget, float sectorWidth);
  void setSweep(float horizontal, float bar) {
    _sweepHorizontal = horizontal;
    _sweepBar = bar;
  }
  void setYawChange(float v) { _yawChange = v; }
  void setGroundTracks(const TrackSource* tracks, std::int32_t count, std::int32_t hasTrack, float sectorWidth,
                       std::int32_t hidden);
  void setGroundYawChange(float v) { _groundYawChange = v; }
  void setGroundPitchChange(float v) { _groundPitchChange = v; }
  void setOffViewContacts(const OffViewContactDisplay* contacts, std::int32_t count);
  void setQueueDisplayOn(std::int32_t v) { _queueDisplayOn = v; }
  void setDesignation(float size, std::int32_t cursorX, std::int32_t cursorY, std::int32_t pointX, std::int32_t pointY,
                      std::int32_t ready, std::int32_t roundsLeft);
  void setDesignationPoint(float size, std::int32_t x, std::int32_t y, std::int32_t ready);
  void setGroundDesignation(std::int32_t cursorX, std::int32_t cursorY, float size, std::int32_t pointX,
                            std::int32_t pointY, std::int32_t ready, std::int32_t inRange);
  void setContacts(const ContactDisplayEntry* contacts, std::int32_t count);
  void setBallisticScreen(std::int32_t x, std::int32_t y) { _ballisticScreen = {x, y}; }
  void setTargetScreen(std::int32_t x, std::int32_t y) { _targetScreen = {x, y}; }
  void setWeaponCameraPoint(const std::int32_t point[2], std::int32_t flag);
  void setMode3Values(float azimuthLead, float elevationLead) {
    _gunsightAzimuthLead = azimuthLead;
    _gunsightElevationLead = elevationLead;
  }
  void setWarningCue(std::int32_t v) { _warningCue = v; }
  void setAutopilotState(std::int32_t v) { _autopilotState = v; }
  void setWeaponModeFlag(std::int32_t v) { _weaponModeFlag = v; }
  void setMode0Values(float courseDeviation, float glideDeviation) {
    _approachCourseDeviation = courseDeviation;
    _approachGlideDeviation = glideDeviation;
  }
  void setEngineCount(std::int32_t v) { _engineCount = v; }
  void setEngine1(float rpm, float gaugeA, float gaugeB, float fuelFraction, std::int32_t afterburnerStage,
                  float fuelLb);
  void setEngine2(float rpm, float gaugeA, float gaugeB, float fuelFraction, std::int32_t afterburnerStage,
                  float fuelLb);
  void setFrameTime(double v) { _frameTime = v; }
  void setViewMode(std::int32_t v) { _viewMode = v; }
  void setViewAngles(const float angles[4]);
  void setCockpitType(std::int32_t v) { _cockpitType = v; }
  void setColourStep(std::int32_t v) { _colourStep = v; }
  // Copies at most 19 characters and always terminates; null empties the name.
  void setAircraftName(const char* name);
  void setTimeCompression(float v) { _timeCompression = v; }
  // Takes the map objects of kind 8, at most 16, in their order.
  void copyMapObjects(const MapObjectDisplay* objects, const std::int32_t* kinds, std::int32_t count);
  // The target pilot's name, cut to 20 characters; null empties it.
  void setTargetPilotName(const char* name);

  // The score list. addPlayer appends (at most kPlayers entries, a further one is not
  // kept); findPlayer gives the index, -1 for an id not in the list (never 0, the first
  // entry's index, so that a score for a stranger cannot land on it); a kills update moves
  // the entry up past those with a smaller kills minus deaths and returns its new index
  // (-1 for an unknown id), a deaths update moves it down.
  void addPlayer(const char* name, std::int32_t playerId);
  int findPlayer(std::int32_t playerId) const;
  int setPlayerKills(std::int32_t playerId, std::int32_t kills);
  void setPlayerDeaths(std::int32_t playerId, std::int32_t deaths);
  void swapPlayers(int i, int j);
  void clearPlayers() { _playerCount = 0; }
  // The entries in use: the count held to the list's size.
  int playerEntries() const { return std::clamp(_playerCount, 0, kPlayers); }
  void setLaser(std::int32_t on, float rangeMetres, std::int32_t spot) {
    _laserOn = on;
    _laserRange = rangeMetres;
    _laserSpot = spot;
  }
  void setRadarMapMode(std::int32_t expanded, std::int32_t targetShown) {
    _radarMapExpanded = expanded;
    _radarMapTargetShown = targetShown;
  }
  void setThreatFailed(std::int32_t v) { _threatFailed = v; }
  // Takes at most kSamSites sites.
  void setSamSites(const SamSiteDisplay* sites, std::int32_t count);
};

// The global record and the pointer every writer reaches it through.
extern CockpitDisplayData cockpitDisplayData;
extern CockpitDisplayData* cockpitDisplayDataPtr;
void setCockpitDisplayData(CockpitDisplayData* record);

// Copies text into a fixed field: at most the field's size - 1 characters, then the
// terminator, the rest cleared. Null empties the field.
template <std::size_t N>
void copyDisplayText(std::array<char, N>& field, const char* text) {
  field.fill('\0');
  if (!text) return;
  for (std::size_t i = 0; i + 1 < N && text[i] != '\0'; ++i) field[i] = text[i];
}
