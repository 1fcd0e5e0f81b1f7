// What the cockpit renderer shows, as one plain record. The cockpit model's state record
// fills what it holds (setCockpitState, which checks every number it copies); the flight
// window fills the view it knows of (view mode and the head angles) until the cockpit model
// carries them itself.
#pragma once

#include <array>
#include <string>
#include <vector>

struct CockpitViewSteerpoint {
  std::string name;     // at most 19 characters
  float bearing = 0.0f;   // radians
  float distance = 0.0f;  // metres
  int kind = 0;
  bool operator==(const CockpitViewSteerpoint&) const = default;
};

struct CockpitViewStation {
  int id = 0;  // weapon model, 0 empty
  int count = 0;
  std::string name;
  bool operator==(const CockpitViewStation&) const = default;
};

struct CockpitViewEngine {
  float rpm = 0.0f;
  float temperature = 0.0f;
  float throttle = 0.0f;
  float fuel = 0.0f;  // the fuel gauge's value (engine 1)
  int afterburner = 0;  // stage 0, 1 or 2
  bool operator==(const CockpitViewEngine&) const = default;
};

struct CockpitViewContact {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // metres
  int locked = 0;
  int designated = 0;
  int trackId = 0;
  float speedKnots = 0.0f;
  float heading = 0.0f;  // radians
  float azimuth = 0.0f;  // radians
  float range = 0.0f;    // metres
  float parameter14 = 0.0f;
  bool operator==(const CockpitViewContact&) const = default;
};

struct CockpitViewEmitter {
  int typeCode = 0;
  int selected = 0;
  int emitterId = 0;
  float azimuth = 0.0f, elevation = 0.0f;  // radians
  bool operator==(const CockpitViewEmitter&) const = default;
};

struct CockpitViewThreat {
  int typeCode = 0;
  float x = 0.0f, y = 0.0f;  // metres
  int launch = 0;
  int valid = 0;
  bool operator==(const CockpitViewThreat&) const = default;
};

struct CockpitViewSamSite {
  float x = 0.0f, y = 0.0f, radius = 0.0f;  // metres
  int valid = 0;
  bool operator==(const CockpitViewSamSite&) const = default;
};

struct CockpitViewPoint {
  int x = 0, y = 0;  // screen pixels
  bool operator==(const CockpitViewPoint&) const = default;
};

struct CockpitViewDirection {
  CockpitViewPoint point;
  float value = 0.0f;  // 0..1
  int flag = 0;
  bool operator==(const CockpitViewDirection&) const = default;
};

// What the head-up display reads.
struct CockpitViewHud {
  static constexpr int kDirections = 8;
  int failed = 0;
  int selection = 0;
  int cockpitMode = 0;  // the master mode, 0..9
  int autopilotMode = 0;
  float gLoad = 0.0f;
  int weaponCount = 0;
  std::string weaponName;
  int weaponReady = 0;
  int targetPresent = 0;
  float targetAngle = 0.0f;    // radians
  float targetRangeNm = 0.0f;  // nautical miles
  int audio = 0;
  float weaponTime = 0.0f;  // seconds
  int weaponTimeShown = 0;
  float radarAltitude = 0.0f;  // feet
  float steerpointBearing = 0.0f;  // radians
  float waypointDistanceNm = 0.0f;
  float waypointTimeMin = 0.0f;
  CockpitViewPoint flightPath;
  CockpitViewPoint target, rawTarget;
  std::string targetLabel;
  int targetExtra = 0;
  CockpitViewPoint seeker;
  int seekerShown = 0;
  CockpitViewPoint steerpoint;
  int steerpointShown = 0;
  float approachLateral = 0.0f, approachVertical = 0.0f;  // radians
  CockpitViewPoint gunPipper;
  float gunLeadAzimuth = 0.0f, gunLeadElevation = 0.0f;  // radians
  float allowableSteering = 0.0f;
  int breakAway = 0;
  CockpitViewPoint pipper;
  int bombingSubMode = 0;
  int pipperBlink = 0;
  int releaseCue = 0;
  float timeToRelease = 0.0f;  // seconds
  CockpitViewPoint diamond;
  int diamondShown = 0;
  CockpitViewPoint marked;
  std::string markedText;
  int markedShown = 0;
  CockpitViewPoint pointer;
  std::array<CockpitViewDirection, kDirections> directions{};
  int directionCount = 0;  // 0..kDirections
  int directionsShown = 0;
  bool operator==(const CockpitViewHud&) const = default;
};

struct CockpitViewState {
  static constexpr int kSteerpoints = 15;
  static constexpr int kStations = 12;
  static constexpr int kDamageWords = 25;

  int cockpitType = 0;
  int viewMode = 0;  // 1, 18, 22 panel views; 5 head-up display only; 11 full-screen display
  float viewAngleA = 0.0f, viewAngleB = 0.0f;  // head azimuth and elevation (radians)
  float viewOffsetA = 0.0f, viewOffsetB = 0.0f;
  int colourStep = 0;
  float timeCompression = 1.0f;
  std::array<int, 3> mfdPage{};
  std::array<int, 9> lights{};
  int animatedLight = 0;
  std::array<int, 4> threeStateLights{};
  int chaffCount = 0;
  int flareCount = 0;
  float internalFuel = 0.0f;  // pounds
  std::string messageText;
  // The multiplayer score list, best first: "name - kills : deaths".
  std::vector<std::string> scoreLines;
  int seekerState = 0;  // TV source state (0: none)
  float seekerZoom = 0.0f;
  float seekerAzimuth = 0.0f, seekerElevation = 0.0f;  // radians
  float seekerValue = 0.0f;
  int debugTextOn = 0;

  // Own flight state.
  float pitch = 0.0f, roll = 0.0f, heading = 0.0f;  // radians
  float altitude = 0.0f;                            // metres
  float verticalSpeed = 0.0f;                       // feet per minute
  float angleOfAttack = 0.0f;                       // radians
  // True airspeed, ground speed, vertical speed and calibrated airspeed, knots.
  std::array<float, 4> speeds{};
  int engineCount = 2;
  std::array<CockpitViewEngine, 2> engines{};

  // Navigation.
  int steerpointCount = 0;
  int currentSteerpoint = 0;
  std::array<CockpitViewSteerpoint, kSteerpoints> steerpoints{};
  double timeToSteerpoint = 0.0;  // seconds

  // Stores.
  std::array<CockpitViewStation, kStations> stations{};
  int selectedStation = -1;
  int releaseQuantity = 0;
  int releaseInterval = 0;

  // Displays and sensors.
  std::array<int, kDamageWords> damage{};
  int flirAvailable = 0;
  int radarMode = 0;
  int radarRangeIndex = 1;
  int radarContactCount = 0;
  std::array<CockpitViewContact, 15> radarContacts{};
  float antennaAzimuth = 0.0f, antennaElevation = 0.0f;  // 0..1 of the scan
  float radarAzimuthOffset = 0.0f, radarScanWidth = 0.0f;  // radians
  float closureRate = 0.0f;                                // metres per second
  std::array<float, 3> launchRanges{};                     // metres
  // The anti-radiation sensor's emitters (the ground-emitter sensor's tracks) and the laser
  // pod.
  int emitterCount = 0;
  std::array<CockpitViewEmitter, 15> emitters{};
  float emitterAzimuthOffset = 0.0f, emitterElevationOffset = 0.0f, emitterFieldWidth = 0.0f;
  int emitterInRange = 0, emitterNoSource = 0;
  int laserOn = 0, laserSpot = 0;
  float laserRange = 0.0f;  // metres
  int radarMapExpanded = 0;
  float ownX = 0.0f, ownY = 0.0f;
  float steerpointX = 0.0f, steerpointY = 0.0f;
  std::array<float, kSteerpoints> steerpointXs{}, steerpointYs{};  // metres
  int radarMapTargetShown = 0;
  std::array<CockpitViewThreat, 15> threats{};
  int threatFailed = 0;
  int samSiteCount = 0;
  std::array<CockpitViewSamSite, 16> samSites{};
  CockpitViewHud hud;

  bool operator==(const CockpitViewState&) const = default;
};
