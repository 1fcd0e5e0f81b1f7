// A cockpit folder written by our writer in a test folder of its own, the path service
// rooted there, and a 640 x 480 target surface showing a plain sky where the 3D view is.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cockpit/mcockpit.h"
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "cockpitview/cockpit_instruments.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitwriters/cockpit_writers.h"
#include "platform/paths.h"
#include "platform/surface.h"
#include "test_folder.h"

class CockpitFolder {
 public:
  CockpitFolder() : _folder("kov-cockpit") {
    kov::platform::PathService::instance().setRoot(_folder.path());
    _ok = cockpitwriters::writeCockpitFolder((_folder / "Cockpits").string());
  }
  ~CockpitFolder() { kov::platform::PathService::instance().setRoot("."); }
  bool ok() const { return _ok; }
  const TestFolder& folder() const { return _folder; }
  std::string dir() const { return "Cockpits"; }

 private:
  TestFolder _folder;
  bool _ok = false;
};

inline constexpr std::uint32_t kSky565 = 0x5D7F;  // a light blue

// A record of an aircraft in a climbing turn with a route, stores and one failure.
inline void fillFlight(CockpitDisplayData& r) {
  r._position = {1000.0f, 2000.0f, 1500.0f};
  r._attitude = {0.15f, 0.4f, 1.2f};
  r._verticalSpeedFpm = 2400.0f;
  r._trueAirspeedKt = 420.0f;
  r._groundSpeedKt = 410.0f;
  r._calibratedAirspeedKt = 380.0f;
  r._engineCount = 2;
  r._engine1 = {0.92f, 0.9f, 0.75f, 7200.0f, 0, 7200.0f};
  r._engine2 = {0.88f, 0.85f, 0.7f, 7200.0f, 0, 7200.0f};
  const char* names[] = {"HOME", "ALPHA", "BRAVO", "TARGET", "EGRESS", "HOME2"};
  r._waypointCount = 6;
  for (int i = 0; i < 6; ++i) {
    auto& w = r._waypoints[static_cast<std::size_t>(i)];
    std::snprintf(w.name.data(), w.name.size(), "%s", names[i]);
    w.bearing = -0.5f + 0.3f * static_cast<float>(i);
    w.distance = 5000.0f + 9000.0f * static_cast<float>(i);
  }
  r._steerpointIndex = 1;
  r._steerpointTimeToGo = 75.5;  // minutes
  const int ids[12] = {600, 570, 600, 0, 580, 0, 600, 570, 600, 1, 0, 0};
  const char* stores[12] = {"AIM9", "MK82", "AIM9", "", "GBU", "", "AIM9", "MK82", "AIM9", "GUN", "", ""};
  for (std::size_t i = 0; i < 12; ++i) {
    r._stations[i].weaponModel = ids[i];
    r._stations[i].count = ids[i] ? (i == 9 ? 510 : 2) : 0;
    std::snprintf(r._stations[i].name.data(), r._stations[i].name.size(), "%s", stores[i]);
  }
  r._currentStationIndex = 1;
  r._rippleQuantity = 2;
  r._rippleSpacing = 50;
  r._failureFlags[9] = 1;
  r._airSensorKind = 5;
  r._airRangeIndex = 3;
  r._seekerValid = 1;
  r._seekerZoom = 4.0f;
}

// The head-up display's values of a master mode: a target ahead and to the right, a
// steerpoint, the gun lead, a bombing pipper below the nose, the approach deviations.
inline void fillHud(CockpitDisplayData& r, int mode) {
  r._systemMode = mode;
  r._flightPathMarker = {326, 150};
  r._targetMarkerFlag = 1;
  r._targetMarker = {360, 120};
  r._targetRangeNm = 1.2f;
  r._targetBearing = 0.3f;
  r._closureRate = 120.0f;
  r._weaponEnvelope = {9000.0f, 5000.0f, 1500.0f};
  r._steerpointScreen = {300, 160};
  r._steerpointDistanceNm = 12.5f;
  r._steerpointTimeToGo = 3.2;
  r._steerpointBearing = 1.4f;
  r._loadFactor = 2.5f;
  r._currentWeaponCount = 2;
  std::snprintf(r._currentWeaponName.data(), r._currentWeaponName.size(), "AIM9");
  r._weaponReady = 1;
  r._weaponTimeToImpact = 24.0;
  r._ballisticScreen = {330, 150};
  r._gunsightAzimuthLead = 0.01f;
  r._gunsightElevationLead = 0.02f;
  r._pipperMode = 0;
  r._pipperScreen = {322, 200};
  r._timeToImpact = 6.0;
  r._approachCourseDeviation = 0.02f;
  r._approachGlideDeviation = -0.01f;
  r._hudSymbols.selection = mode == 0 ? 1 : 0;
  r._hudSymbols.allowableSteering = 3.0f;
  r._hudSymbols.diamond = {340, 110};
  r._hudSymbols.diamondShown = 1;
  r._radarAltitude = 4200.0f;
}

inline std::unique_ptr<kov::platform::Surface> makeScreen() {
  auto s = kov::platform::Surface::create(640, 480, kov::platform::PixelFormat::RGB565, true);
  s->fill(nullptr, kSky565);
  return s;
}

inline constexpr std::int64_t kFixtureNoon = 12LL * 3600 * 1000;

// A demo cockpit loaded with the instrument set, a recording event sink and a scripted
// record.
class CockpitPagesTest : public testing::Test {
 protected:
  // exclusive: the renderer draws its own cursor sprite, as in exclusive full screen.
  explicit CockpitPagesTest(int exclusive = 0) : render{nullptr, exclusive} {}
  void load(int type) {
    ASSERT_TRUE(folder.ok());
    render.setTargetSurface(screen.get());
    ASSERT_TRUE(render.setCockpitDir(folder.dir()));
    auto set = std::make_unique<cockpitview::CockpitInstrumentSet>();
    instruments = set.get();
    render.setInstruments(std::move(set));
    render.setGameEventSink([this](int code, int a, int b) { events.emplace_back(code, a, b); });
    ASSERT_TRUE(render.load(type, kFixtureNoon));
    record._cockpitType = type;
    fillFlight(record);
    render.viewState().viewMode = 1;
  }
  void frame() {
    render.setCockpitState(&record);
    ASSERT_EQ(render.renderFrame(kFixtureNoon, 320, 100), 1);
  }
  CockpitFolder folder;
  std::unique_ptr<kov::platform::Surface> screen = makeScreen();
  CockpitRender render;
  CockpitDisplayData record;
  cockpitview::CockpitInstrumentSet* instruments = nullptr;
  std::vector<std::tuple<int, int, int>> events;
};
