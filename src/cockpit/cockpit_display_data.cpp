/*
 * Fills the record from which the cockpit's displays take their values. Each set method is handed
 * one group of values by its writer and stores them, converting units, limiting array copies to
 * the size of the field and cutting texts to fit. Most groups are independent, but some methods
 * write the same fields: the seeker and weapon camera pair, and the three designation methods,
 * where the latest call wins. setNavigation has to run before setTargetMarker for the steerpoint's
 * screen position to be current. The record is reached through a global pointer that can be
 * redirected.
 */
#include "cockpit/cockpit_display_data.h"

#include <algorithm>
#include <cmath>

CockpitDisplayData cockpitDisplayData;
// The record exists before anything runs, so its readers and writers never find it missing.
CockpitDisplayData* cockpitDisplayDataPtr = &cockpitDisplayData;

// Redirects the pointer without copying or taking ownership, so the record passed in must outlive
// its use. The cockpit's commands test the pointer before writing through it.
void setCockpitDisplayData(CockpitDisplayData* record) { cockpitDisplayDataPtr = record; }

namespace {

// For example, 100 m/s becomes 194.28 kt.
constexpr double kKnotsPerMetreSecond = 1.9427955;
constexpr double kFeetPerMinutePerMetreSecond = 196.848;
constexpr float kFeetPerMetre = 3.281f;
constexpr float kNoRadarAltitudeBelow = 1.0f;
constexpr double kMaxTimeToImpact = 1000.0;
constexpr std::int32_t kMapObjectKind = 8;
constexpr float kSteerpointDepth = 100.0f;

// A count from a writer taken as the number of entries to copy into a field of n entries.
int entriesToCopy(std::int32_t count, int n) { return std::clamp(count, 0, n); }

// Reads exactly three floats and does not test for null. The trip through double leaves each value
// as it was.
void copyThree(std::array<float, 3>& to, const float* from) {
  for (std::size_t i = 0; i < 3; ++i) to[i] = static_cast<float>(static_cast<double>(from[i]));
}

// Copies one sensor track into a display entry for either picture. The flag selects the ground
// picture's model fallback and its own knots factor.
void fillTrack(TrackDisplayEntry& entry, const TrackSource& source, bool groundPicture) {
  entry.position = source.position;
  entry.heading = source.heading;
  // A ground track without a model number (-1) shows its object type instead; in the air picture
  // the -1 is passed on.
  entry.modelNumber = groundPicture && source.modelNumber == -1 ? source.objectType : source.modelNumber;
  entry.designated = source.designated;
  entry.locked = source.locked;
  entry.enemy = source.enemy;
  entry.entityKey = source.entityKey;
  // The two pictures round their knots a hair apart.
  const double knots = groundPicture ? 1.9427954 : kKnotsPerMetreSecond;
  entry.speedKt = static_cast<float>(static_cast<double>(source.trueAirspeed) * knots);
  entry.relativeBearing = source.relativeBearing;
  entry.azimuth = source.azimuth;
  entry.elevation = source.elevation;
  entry.distance = source.distance;
  entry.value14 = source.value14;
}

}  // namespace

// The pose holds the position in its first three floats and the attitude in the last three. The
// radar altitude is worked out from the height just stored, so the copy comes first.
void CockpitDisplayData::setOwnState(const float pose[6], float terrainHeight, float modelSize) {
  copyThree(_position, pose);
  copyThree(_attitude, pose + 3);
  // Height above the terrain less the model's size, in feet: at 150 m over terrain at 100 m with a
  // size of 2 m, it is 48 * 3.281 = 157.5 ft.
  const float feet = (_position[2] - terrainHeight) * kFeetPerMetre - modelSize * kFeetPerMetre;
  // Anything below one foot reads as zero, which also covers negative results when the aircraft
  // sits on the ground.
  _radarAltitude = feet < kNoRadarAltitudeBelow ? 0.0f : feet;
}

void CockpitDisplayData::setFlightPathMarker(std::int32_t x, std::int32_t y) { _flightPathMarker = {x, y}; }

// Stores the steerpoint's data and rebuilds the route list, working out each waypoint's bearing
// and distance from the aircraft's own position.
void CockpitDisplayData::setNavigation(float bearing, float distanceNm, double timeToGo, double spareEndurance,
                                       const float steerpoint[3], const std::int32_t latitude[3],
                                       const std::int32_t longitude[3], const RouteWaypoint* route,
                                       std::int32_t routeCount, std::int32_t currentIndex, double eta,
                                       float requiredSpeed, const float ownPosition[3]) {
  _steerpointBearing = bearing;
  _steerpointDistanceNm = distanceNm;
  _steerpointTimeToGo = timeToGo;
  _homeSpareEndurance = spareEndurance;
  copyThree(_steerpointPosition, steerpoint);
  std::copy_n(latitude, 3, _steerpointLatitude.begin());
  std::copy_n(longitude, 3, _steerpointLongitude.begin());
  // Without a route no entry is written, and a route longer than the field is cut to its size.
  const int n = route ? entriesToCopy(routeCount, kWaypoints) : 0;
  for (int i = 0; i < n; ++i) {
    const RouteWaypoint& w = route[i];
    WaypointDisplayEntry& e = _waypoints[static_cast<std::size_t>(i)];
    e.x = w.x;
    e.y = w.y;
    e.z = w.z;
    copyDisplayText(e.name, w.name);
    e.kind = w.kind;
    const float dx = w.x - ownPosition[0];
    const float dy = w.y - ownPosition[1];
    const float dz = w.z - ownPosition[2];
    // The arguments are in the order dx, dy, so the angle is measured from the +y axis toward +x,
    // in radians from -pi to pi: 100 m along +x gives pi/2. A waypoint straight above or below
    // gets 0.
    e.bearing = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dx, dy);
    // This is the slant distance, height included: differences of 300, 400 and 1200 m give 1300 m.
    e.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  _waypointCount = routeCount;
  _steerpointEta = eta;
  _steerpointIndex = currentIndex;
  _requiredGroundSpeed = requiredSpeed;
}

// Takes metres per second. The vertical speed is kept in two units: 5 m/s is stored as 9.71 kt and
// as 984.24 ft/min.
void CockpitDisplayData::setSpeeds(float trueAirspeed, float groundSpeed, float verticalSpeed,
                                   float calibratedAirspeed) {
  _trueAirspeedKt = static_cast<float>(static_cast<double>(trueAirspeed) * kKnotsPerMetreSecond);
  _groundSpeedKt = static_cast<float>(static_cast<double>(groundSpeed) * kKnotsPerMetreSecond);
  _verticalSpeedKt = static_cast<float>(static_cast<double>(verticalSpeed) * kKnotsPerMetreSecond);
  _calibratedAirspeedKt = static_cast<float>(static_cast<double>(calibratedAirspeed) * kKnotsPerMetreSecond);
  _verticalSpeedFpm = static_cast<float>(static_cast<double>(verticalSpeed) * kFeetPerMinutePerMetreSecond);
}

void CockpitDisplayData::setTargetMarker(std::int32_t sensorMode, std::int32_t x, std::int32_t y, std::int32_t flag,
                                         CockpitTerrainView* terrain) {
  _handlerSensorMode = sensorMode;
  _targetMarker = {x, y};
  _targetMarkerFlag = flag;
  // Without a terrain view the marker is still updated, and the steerpoint's screen position stays
  // as it was.
  if (!terrain) return;
  // Uses the steerpoint that setNavigation stored last, so the navigation data should be written
  // first.
  const float sx = _steerpointPosition[0];
  const float sy = _steerpointPosition[1];
  const float depth = _viewMode == kFullScreenViewMode ? 0.0f : kSteerpointDepth;
  // The point projected lies on the terrain beneath the steerpoint, not at the steerpoint's own
  // height.
  terrain->projectClamped(sx, sy, terrain->heightAt(sx, sy), depth, &_steerpointScreen[0], &_steerpointScreen[1]);
}

void CockpitDisplayData::setStoresAim(const float envelope[3], std::int32_t, double timeToImpact, float rangeNm,
                                      const float targetPosition[3]) {
  // The busy mark is raised during the writing and then put back to its earlier value rather than
  // cleared, so a mark set by someone else before the call survives it.
  const std::int32_t earlier = _storesBusy;
  _storesBusy = 1;
  copyThree(_weaponEnvelope, envelope);
  _weaponTimeToImpact = timeToImpact;
  _targetRangeNm = rangeNm;
  copyThree(_targetPosition, targetPosition);
  _storesBusy = earlier;
}

void CockpitDisplayData::setStoresState(const char* weaponName, std::int32_t model, std::int32_t rounds,
                                        std::int32_t ready, const StationDisplayEntry* stations,
                                        std::int32_t stationCount, std::int32_t chaff, std::int32_t flares,
                                        std::int32_t rippleQuantity, std::int32_t rippleSpacing,
                                        std::int32_t stationIndex) {
  copyDisplayText(_currentWeaponName, weaponName);
  _currentWeaponModel = model;
  _currentWeaponCount = rounds;
  _storesReady = ready;
  _rippleQuantity = rippleQuantity;
  _rippleSpacing = rippleSpacing;
  const int n = stations ? entriesToCopy(stationCount, kStations) : 0;
  // Runs over the whole field, not just the stations given, so entries left from an aircraft or
  // loadout with more stations are cleared.
  for (int i = 0; i < kStations; ++i) {
    StationDisplayEntry& e = _stations[static_cast<std::size_t>(i)];
    if (i >= n) {
      e = StationDisplayEntry{};
      continue;
    }
    e.weaponModel = stations[i].weaponModel;
    e.count = stations[i].count;
    // The writer's name may lack its terminator: copy at most the field and terminate.
    e.name.fill('\0');
    // Stops one short of the field's end, which leaves the zero written by the fill as the
    // terminator. The fill also removes the tail of a longer earlier name.
    for (std::size_t c = 0; c + 1 < e.name.size() && stations[i].name[c] != '\0'; ++c) e.name[c] = stations[i].name[c];
  }
  _currentStationIndex = stationIndex;
  _chaffCount = chaff;
  _flareCount = flares;
}

void CockpitDisplayData::setMfdPages(const std::int32_t pages[3]) { std::copy_n(pages, 3, _mfdPages.begin()); }

// The array parameter is really a plain pointer, so its size is not checked: the caller must
// supply kLights values. The indicator, failure and MFD page setters work the same way.
void CockpitDisplayData::setLights(const std::int32_t states[kLights]) { std::copy_n(states, kLights, _lights.begin()); }

void CockpitDisplayData::setSpecialIndicators(const std::int32_t states[kSpecialIndicators]) {
  std::copy_n(states, kSpecialIndicators, _specialIndicators.begin());
}

void CockpitDisplayData::setFailureFlags(const std::int32_t flags[kFailureFlags]) {
  std::copy_n(flags, kFailureFlags, _failureFlags.begin());
}

// Writes the seeker picture and marks it valid. The zoom, the angles and the valid mark are shared
// with setWeaponCameraDisplay.
void CockpitDisplayData::setSeekerDisplay(float zoom, float azimuth, float elevation, std::int32_t cockpitWord,
                                          float range, std::int32_t handlerWord) {
  _seekerZoom = zoom;
  _seekerAzimuth = azimuth;
  _seekerElevation = elevation;
  _seekerCockpitWord = cockpitWord;
  _seekerRange = range;
  _seekerHandlerWord = handlerWord;
  _seekerValid = 1;
}

void CockpitDisplayData::setWeaponCameraDisplay(float zoom, float azimuth, float elevation, float,
                                                std::int32_t guidanceState, float timeToImpact) {
  _seekerZoom = zoom;
  _seekerAzimuth = azimuth;
  _seekerElevation = elevation;
  // Here validity follows the guidance state, so a state of 0 marks the picture as not valid. The
  // range and the two words from setSeekerDisplay are left as they were.
  _seekerValid = guidanceState;
  _cameraTimeToImpact = timeToImpact;
}

void CockpitDisplayData::setGroundMarker(std::int32_t x, std::int32_t y, std::int32_t flag) {
  _groundMarker = {x, y};
  _groundMarkerValid = flag;
}

void CockpitDisplayData::setBombingSymbol(std::int32_t mode, std::int32_t x, std::int32_t y, double timeToImpact,
                                          std::int32_t designated, std::int32_t blink) {
  _pipperMode = mode;
  _pipperScreen = {x, y};
  // Long times are capped: 1500 is stored as 1000, while smaller and negative values pass
  // unchanged.
  _timeToImpact = timeToImpact > kMaxTimeToImpact ? kMaxTimeToImpact : timeToImpact;
  _pipperDesignated = designated;
  _pipperBlink = blink;
}

// Rewrites the entries from the start of the list and leaves later ones with their old contents,
// so the count tells which of them belong to the present picture.
void CockpitDisplayData::setAirTracks(const TrackSource* tracks, std::int32_t count, std::int32_t sensorKind,
                                      std::int32_t rangeIndex, std::int32_t pointFlag, std::int32_t pointDesignated,
                                      std::int32_t hasTarget, float sectorWidth) {
  const int n = tracks ? entriesToCopy(count, kTracks) : 0;
  for (int i = 0; i < n; ++i) fillTrack(_airTracks[static_cast<std::size_t>(i)], tracks[i], false);
  _airTrackCount = count;
  _airSensorKind = sensorKind;
  _airRangeIndex = rangeIndex;
  _pointFlag = pointFlag;
  _pointDesignated = pointDesignated;
  _airHasTarget = hasTarget;
  _airSectorWidth = sectorWidth;
}

void CockpitDisplayData::setGroundTracks(const TrackSource* tracks, std::int32_t count, std::int32_t hasTrack,
                                         float sectorWidth, std::int32_t hidden) {
  const int n = tracks ? entriesToCopy(count, kTracks) : 0;
  for (int i = 0; i < n; ++i) fillTrack(_groundTracks[static_cast<std::size_t>(i)], tracks[i], true);
  _groundTrackCount = count;
  _groundHasTrack = hasTrack;
  _groundSectorWidth = sectorWidth;
  _groundPictureHidden = hidden;
}

void CockpitDisplayData::setOffViewContacts(const OffViewContactDisplay* contacts, std::int32_t count) {
  // Null contacts give n = 0, and the copy then does not touch the pointer.
  const int n = contacts ? entriesToCopy(count, kOffViewContacts) : 0;
  std::copy_n(contacts, n, _offViewContacts.begin());
  _offViewContactCount = count;
}

void CockpitDisplayData::setDesignation(float size, std::int32_t cursorX, std::int32_t cursorY, std::int32_t pointX,
                                        std::int32_t pointY, std::int32_t ready, std::int32_t roundsLeft) {
  _designationSize = size;
  _designationCursor = {cursorX, cursorY};
  _designationPoint = {pointX, pointY};
  _designationReady = ready;
  _designationRoundsLeft = roundsLeft;
}

// Moves the point, size and ready state, and keeps the cursor and the rounds left from
// setDesignation.
void CockpitDisplayData::setDesignationPoint(float size, std::int32_t x, std::int32_t y, std::int32_t ready) {
  _designationSize = size;
  _designationPoint = {x, y};
  _designationReady = ready;
}

// Sets the cursor and the point together, adds the range flag for ground targets, and leaves the
// rounds left untouched.
void CockpitDisplayData::setGroundDesignation(std::int32_t cursorX, std::int32_t cursorY, float size,
                                              std::int32_t pointX, std::int32_t pointY, std::int32_t ready,
                                              std::int32_t inRange) {
  _designationCursor = {cursorX, cursorY};
  _designationSize = size;
  _designationPoint = {pointX, pointY};
  _designationReady = ready;
  _groundTargetInRange = inRange;
}

void CockpitDisplayData::setContacts(const ContactDisplayEntry* contacts, std::int32_t count) {
  const int n = contacts ? entriesToCopy(count, kContacts) : 0;
  std::copy_n(contacts, n, _contacts.begin());
  _contactCount = count;
}

void CockpitDisplayData::setWeaponCameraPoint(const std::int32_t point[2], std::int32_t flag) {
  // A null point keeps the last position, while the flag below is still updated.
  if (point) _weaponCameraPoint = {point[0], point[1]};
  _weaponCameraOn = flag;
}

namespace {

// Shared by both engines, so their blocks are filled field for field in the same way.
void fillEngine(EngineDisplayBlock& e, float rpm, float gaugeA, float gaugeB, float fuelFraction,
                std::int32_t afterburnerStage, float fuelLb) {
  e.rpm = rpm;
  e.gaugeA = gaugeA;
  e.gaugeB = gaugeB;
  e.fuelFraction = fuelFraction;
  e.afterburnerStage = afterburnerStage;
  e.fuelLb = fuelLb;
}

}  // namespace

void CockpitDisplayData::setEngine1(float rpm, float gaugeA, float gaugeB, float fuelFraction,
                                    std::int32_t afterburnerStage, float fuelLb) {
  fillEngine(_engine1, rpm, gaugeA, gaugeB, fuelFraction, afterburnerStage, fuelLb);
}

void CockpitDisplayData::setEngine2(float rpm, float gaugeA, float gaugeB, float fuelFraction,
                                    std::int32_t afterburnerStage, float fuelLb) {
  fillEngine(_engine2, rpm, gaugeA, gaugeB, fuelFraction, afterburnerStage, fuelLb);
}

void CockpitDisplayData::setViewAngles(const float angles[4]) { std::copy_n(angles, 4, _viewAngles.begin()); }

void CockpitDisplayData::setAircraftName(const char* name) { copyDisplayText(_aircraftName, name); }

// Keeps just the objects whose kind is 8 and packs them together: kinds 8, 3, 8 put objects 0 and
// 2 into slots 0 and 1 and make the count 2.
void CockpitDisplayData::copyMapObjects(const MapObjectDisplay* objects, const std::int32_t* kinds,
                                        std::int32_t count) {
  // Reset before the null test, so that missing input leaves an empty map instead of the earlier
  // objects.
  _mapObjectCount = 0;
  if (!objects || !kinds) return;
  // The field's size limits the objects kept, not those examined, so a matching object late in a
  // long list is still found while there is room.
  for (std::int32_t i = 0; i < count && _mapObjectCount < kMapObjects; ++i) {
    if (kinds[i] != kMapObjectKind) continue;
    _mapObjects[static_cast<std::size_t>(_mapObjectCount++)] = objects[i];
  }
}

void CockpitDisplayData::setTargetPilotName(const char* name) { copyDisplayText(_targetPilotName, name); }

void CockpitDisplayData::setSamSites(const SamSiteDisplay* sites, std::int32_t count) {
  const int n = sites ? entriesToCopy(count, kSamSites) : 0;
  std::copy_n(sites, n, _samSites.begin());
  // Stores the number actually copied, so the count matches the filled entries and is 0 for null
  // sites or a negative count.
  _samSiteCount = n;
}
