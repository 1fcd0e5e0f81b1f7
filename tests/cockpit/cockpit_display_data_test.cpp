/*
 * Checks how the cockpit's display record takes in simulation values and how cockpit parts publish
 * into it. Many tests fill a local record through its setters and read the fields back, which
 * covers unit conversion, cut text, list limits and the choice of map objects. The subsystem test
 * goes through the shared record behind cockpitDisplayDataPtr instead, where a part's state
 * decides whether update() writes.
 */
#include "cockpit/cockpit_display_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cockpit/cockpit_parts.h"
#include "cockpit/roster_map_objects.h"
#include "mission/mission_roster.h"

namespace {

TEST(CockpitDisplayDataTest, OwnStateAndSpeedsAreStoredInDisplayUnits) {
  CockpitDisplayData record;
  // Standing on the runway: the wheels' height is the model's size, so no radar altitude.
  const float standing[6] = {100.0f, 200.0f, 51.9f, 0.1f, 0.2f, 1.5f};
  record.setOwnState(standing, 50.0f, 1.9f);
  EXPECT_EQ(record._radarAltitude, 0.0f);
  EXPECT_FLOAT_EQ(record._attitude[2], 1.5f);
  // The altitude is stored in feet: 1050 - 50 = 1000 m above the ground gives 3281, a factor of
  // 3.281.
  const float flying[6] = {0.0f, 0.0f, 1050.0f, 0.0f, 0.0f, 0.0f};
  record.setOwnState(flying, 50.0f, 0.0f);
  EXPECT_NEAR(record._radarAltitude, 3281.0f, 0.01f);

  // Knots use a factor of 1.9427955. The climb rate takes 3.2808 * 60 = 196.848, so -5 becomes
  // -984.24 feet per minute; the altitude's 3.281 would give -984.3 and miss the tolerance of
  // 0.01.
  record.setSpeeds(100.0f, 90.0f, -5.0f, 95.0f);
  EXPECT_NEAR(record._trueAirspeedKt, 194.27955f, 1e-3f);
  EXPECT_NEAR(record._groundSpeedKt, 174.851595f, 1e-3f);
  EXPECT_NEAR(record._verticalSpeedKt, -9.7139775f, 1e-4f);
  EXPECT_NEAR(record._verticalSpeedFpm, -984.24f, 1e-2f);
  EXPECT_NEAR(record._calibratedAirspeedKt, 184.5655725f, 1e-3f);
}

TEST(CockpitDisplayDataTest, TextFieldsKeepTheirTerminator) {
  CockpitDisplayData record;
  // Forty characters overflow both name fields, but their limits differ: the aircraft name keeps
  // 19 and the target pilot's name 20.
  const std::string longName(40, 'N');
  record.setAircraftName(longName.c_str());
  EXPECT_EQ(std::strlen(record._aircraftName.data()), 19u);
  EXPECT_EQ(record._aircraftName[19], '\0');
  record.setAircraftName("F-16");
  EXPECT_STREQ(record._aircraftName.data(), "F-16");
  record.setAircraftName(nullptr);
  EXPECT_STREQ(record._aircraftName.data(), "");
  record.setTargetPilotName(longName.c_str());
  EXPECT_EQ(std::strlen(record._targetPilotName.data()), 20u);

  // A station name handed without a terminator is cut, never read past.
  StationDisplayEntry station;
  station.weaponModel = 560;
  station.count = 19;
  // Filling the whole array leaves no zero in it, so the copy has to stop by size; a plain strlen
  // would run past the end.
  station.name.fill('R');
  record.setStoresState("Rocket", 560, 19, 1, &station, 1, 0, 0, 1, 0, 0);
  EXPECT_EQ(std::strlen(record._stations[0].name.data()), 19u);
  EXPECT_STREQ(record._currentWeaponName.data(), "Rocket");
  EXPECT_EQ(record._stations[1].weaponModel, 0) << "the stations beyond the count are empty";
}

TEST(CockpitDisplayDataTest, ListsFillAtMostTheirEntriesAndKeepTheFullCount) {
  CockpitDisplayData record;
  std::vector<TrackSource> tracks(30);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].modelNumber = static_cast<std::int32_t>(i);
    tracks[i].trueAirspeed = 100.0f;
  }
  tracks[14].modelNumber = -1;
  tracks[14].objectType = 8;
  record.setAirTracks(tracks.data(), 30, 4, 2, 0, 0, 1, 0.5f);
  // The count is the number offered and not the number copied, so a reader of the list must also
  // stop at the array's size.
  EXPECT_EQ(record._airTrackCount, 30);
  EXPECT_EQ(record._airTracks[14].modelNumber, -1) << "the air picture keeps the model number";
  EXPECT_NEAR(record._airTracks[0].speedKt, 194.27955f, 1e-3f);
  record.setGroundTracks(tracks.data(), 30, 1, 0.5f, 0);
  EXPECT_EQ(record._groundTrackCount, 30);
  EXPECT_EQ(record._groundTracks[14].modelNumber, 8) << "the ground picture shows the ObjectType instead";

  std::vector<RouteWaypoint> route(20);
  for (std::size_t i = 0; i < route.size(); ++i) {
    // Waypoint i lies 1000 * i along x from an aircraft at the origin, so entry 14 is 14000 away.
    // Entry 0 coincides with the aircraft, where a direction is undefined and 0 is stored.
    route[i].x = 1000.0f * static_cast<float>(i);
    route[i].name = "WAYPOINT NAME LONGER THAN TWENTY";
  }
  const float steer[3] = {0, 0, 0};
  const std::int32_t lat[3] = {45, 1, 2};
  const float own[3] = {0.0f, 0.0f, 0.0f};
  record.setNavigation(0.0f, 1.0f, 2.0, 3.0, steer, lat, lat, route.data(), 20, 3, 4.0, 5.0f, own);
  EXPECT_EQ(record._waypointCount, 20);
  EXPECT_FLOAT_EQ(record._waypoints[14].x, 14000.0f);
  EXPECT_FLOAT_EQ(record._waypoints[14].distance, 14000.0f);
  EXPECT_FLOAT_EQ(record._waypoints[0].bearing, 0.0f) << "no bearing to a waypoint under the aircraft";
  EXPECT_EQ(std::strlen(record._waypoints[0].name.data()), 19u);

  // Negative counts fill nothing.
  record.setContacts(nullptr, -3);
  EXPECT_EQ(record._contactCount, -3);
}

TEST(CockpitDisplayDataTest, BombingSymbolTimeIsCappedAndMapObjectsAreOfKindEight) {
  CockpitDisplayData record;
  record.setBombingSymbol(0, 1, 2, 1500.0, 1, 0);
  EXPECT_EQ(record._timeToImpact, 1000.0);
  record.setBombingSymbol(0, 1, 2, -1.0, 0, 0);
  EXPECT_EQ(record._timeToImpact, -1.0);

  std::vector<MapObjectDisplay> objects(40);
  std::vector<std::int32_t> kinds(40, 8);
  // The first object is of another kind and is skipped, so slot 0 receives the object with x = 1.
  // The other 39 match, yet the count stops at 16: unlike the track count, this one is limited.
  kinds[0] = 3;
  for (std::size_t i = 0; i < objects.size(); ++i) objects[i].x = static_cast<std::int32_t>(i);
  record.copyMapObjects(objects.data(), kinds.data(), 40);
  EXPECT_EQ(record._mapObjectCount, 16);
  EXPECT_EQ(record._mapObjects[0].x, 1);
}

TEST(CockpitDisplayDataTest, TheRostersSamSitesBecomeTheRecordsMapObjects) {
  std::vector<MapObject> roster(3);
  roster[0].objectClass = 9;  // a SAM launcher vehicle: not a site
  roster[1] = MapObject{};
  roster[1].objectClass = 8;
  roster[1].x = 1234.9f;
  roster[1].y = -50.5f;
  roster[1].threatRange = 37080.0f;
  roster[1].valid = true;
  roster[1].side = 2;
  roster[2].objectClass = 8;
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so both need
  // handling before the cast: NaN becomes 0 and 1e12 is held at 2000000000, which fits 32 bits.
  roster[2].x = std::numeric_limits<float>::quiet_NaN();
  roster[2].y = 1.0e12f;
  CockpitDisplayData record;
  copyRosterMapObjects(roster.data(), roster.size(), record);
  ASSERT_EQ(record._mapObjectCount, 2);
  const MapObjectDisplay& site = record._mapObjects[0];
  // Fractions are cut towards zero; rounding down would turn -50.5 into -51.
  EXPECT_EQ(site.x, 1234);
  EXPECT_EQ(site.y, -50);
  EXPECT_EQ(site.word26, 37080);  // threat range
  EXPECT_EQ(site.word27, 1);      // valid
  EXPECT_EQ(site.word25, 2);      // side
  EXPECT_EQ(record._mapObjects[1].x, 0) << "a position that is not finite";
  EXPECT_EQ(record._mapObjects[1].y, 2000000000);
  // A null roster counts as empty whatever length comes with it, and the two sites copied before
  // no longer count.
  copyRosterMapObjects(nullptr, 5, record);
  EXPECT_EQ(record._mapObjectCount, 0);
}

// A terrain view that records the projections it is asked for.
class RecordingTerrainView final : public CockpitTerrainView {
 public:
  // The fixed 42 shows up in heights when the marker's z was taken from the terrain.
  float heightAt(float, float) override { return 42.0f; }
  void projectClamped(float, float, float z, float depth, std::int32_t* sx, std::int32_t* sy) override {
    depths.push_back(depth);
    heights.push_back(z);
    *sx = 320;
    *sy = 240;
  }
  std::vector<float> depths;
  std::vector<float> heights;
};

TEST(CockpitDisplayDataTest, TheSteerpointMarkerIsProjectedOnTheTerrain) {
  CockpitDisplayData record;
  RecordingTerrainView terrain;
  // The depth depends on the view mode set beforehand: mode 11 projects at 0 and mode 1 at 100,
  // recorded in call order.
  record.setViewMode(11);
  record.setTargetMarker(4, 10, 20, 1, &terrain);
  record.setViewMode(1);
  record.setTargetMarker(4, 10, 20, 1, &terrain);
  EXPECT_EQ(terrain.depths, (std::vector<float>{0.0f, 100.0f}));
  EXPECT_EQ(terrain.heights[0], 42.0f);
  EXPECT_EQ(record._steerpointScreen[0], 320);
  EXPECT_EQ(record._targetMarker[1], 20);
  EXPECT_EQ(record._handlerSensorMode, 4);
}

TEST(CockpitSubsystemTest, PublishOnChangePartsPublishOnlyAfterAChange) {
  // The lights write to the shared record, so it is saved here and put back at the end. The checks
  // between use EXPECT, which carries on after a mismatch; a failing ASSERT would return early and
  // skip the restore.
  CockpitDisplayData saved = *cockpitDisplayDataPtr;
  IndicatorLights lights;
  lights.reset();
  EXPECT_EQ(lights.state(), CockpitSubsystem::kReset);
  EXPECT_EQ(lights.update(), 0) << "nothing changed";
  lights.set(IndicatorLights::kGearDown, true);
  EXPECT_EQ(lights.state(), CockpitSubsystem::kChanged);
  EXPECT_EQ(lights.update(), 1);
  EXPECT_EQ(cockpitDisplayDataPtr->_lights[IndicatorLights::kGearDown], 1);
  EXPECT_EQ(lights.update(), 0) << "published once";
  lights.set(IndicatorLights::kGearDown, false);
  // The lamp's change to off is still unpublished when stop() comes, so it is dropped and the
  // record keeps 1.
  lights.stop();
  EXPECT_EQ(lights.update(), 0) << "a stopped part publishes nothing";
  EXPECT_EQ(cockpitDisplayDataPtr->_lights[IndicatorLights::kGearDown], 1);

  // The engine gauges publish every frame.
  EngineGauges gauges;
  gauges.setFuel(5000.0f);
  EXPECT_EQ(gauges.update(), 1);
  EXPECT_EQ(gauges.update(), 1);
  EXPECT_EQ(cockpitDisplayDataPtr->_engine1.fuelLb, 5000.0f);
  *cockpitDisplayDataPtr = saved;
}

TEST(CockpitSubsystemDeathTest, OutOfRangeSlotsArePorgrammerErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  IndicatorLights lights;
  // kLamps is the number of lamps, which makes it the first index out of range.
  EXPECT_DEATH(lights.set(IndicatorLights::kLamps, true), "KOV_ASSERT");
  SpecialIndicators indicators;
  EXPECT_DEATH(indicators.setPosition(SpecialIndicators::kIndicators, 0), "KOV_ASSERT");
}

}  // namespace
