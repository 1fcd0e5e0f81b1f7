// The briefing map's cost while the player studies it: one idle pass with 300 objects on
// the map (snapshot refresh, flight buttons, overlay, presented), and the map picture's
// playback into the cache at zoom 1 and zoom 32, beside an empty pass.
#include <benchmark/benchmark.h>

#include <string>

#include "menu/briefing_map.h"
#include "menu/game_settings.h"
#include "menu/menu_bench_window.h"
#include "menuwriters/briefing_writers.h"

namespace {

namespace pf = kov::platform;

// 300 objects of every kind and both sides spread over the demo terrain, six flights.
class BusyMission final : public briefing::MissionView {
 public:
  // All fields are worked out from the index, so the load is the same in each run. Object 25, for
  // example, gets category 2, side 1 and flight 2, and stands in column 5, row 1 of the grid, at x
  // 245000 and y 420000.
  BusyMission() {
    for (std::uint32_t i = 0; i < MissionRoster::kMapObjects; ++i) {
      MapObject& o = _objects[i];
      o.category = static_cast<std::int32_t>(i % 6 + 1);
      o.objectClass = o.category == 1 ? 28 : o.category == 5 ? 8 : 5;
      o.typeCode = o.category == 5 ? 290 : 100;
      o.threatRange = o.category == 5 ? 37080.0f : 0.0f;
      o.side = static_cast<std::int32_t>(i % 3);
      o.id.SeqNm = i + 1;
      o.storedKey = i + 1;
      o.x = 170000.0f + static_cast<float>(i % 20) * 15000.0f;
      o.y = 400000.0f + static_cast<float>(i / 20) * 20000.0f;
      o.heading = static_cast<float>(i) * 0.1f;
      o.flightNumber = static_cast<std::int32_t>(i % 6 + 1);
      // The first twelve objects give each of the six flights two active members: indices 0 and 6
      // belong to flight 1.
      o.activeMember = i < 12;
    }
    for (int f = 1; f <= 6; ++f) {
      // Slots are indexed by flight number, and slot 0 keeps its default. The leader is object f -
      // 1, whose own flightNumber works out to f, so the two tables agree.
      RosterFormation& r = _flights[static_cast<std::size_t>(f)];
      r.used = true;
      r.leader = _objects[static_cast<std::size_t>(f - 1)].id;
      r.leaderType = 100;
      r.waypointCount = 8;
      for (int w = 0; w < 8; ++w) r.waypoints[static_cast<std::size_t>(w)] = {200000.0f + 20000.0f * w, 450000.0f + 15000.0f * f, 0, 0, {}};
    }
  }
  void refresh() override {}
  std::span<const MapObject> objects() const override { return {_objects.data(), _objects.size()}; }
  const std::array<RosterFormation, MissionRoster::kSlots>& formations() const override { return _flights; }
  int playerFlight() const override { return 1; }
  int missionTime() const override { return 4000; }
  std::string missionName() const override { return "Bench"; }
  int timeCompression() const override { return 1; }
  void setMemberPosition(int, int, float, float) override {}
  void takeSeat(const RecordEntityId&) override {}
  void takeSeatOfEntry(int) override {}
  void focusMapObject(const RecordEntityId&) override {}
  bool entityExists(const std::string&) const override { return false; }
  void runOneStep() override {}

 private:
  std::array<MapObject, MissionRoster::kMapObjects> _objects{};
  std::array<RosterFormation, MissionRoster::kSlots> _flights{};
};

struct MapBench : MenuBenchWindow {
  MapBench() : MenuBenchWindow("kov-briefing-bench") {
    // The view and the global settings are set before createWindow, so state 30 opens on this
    // mission and with no settings left over from an earlier bench in the process.
    briefing::setMissionView(&mission);
    gameSettings() = CGameSettings{};
    gameSettings().mapLayerFlags.fill(1);
    gameSettings().briefingOn = 0;
    menu.createWindow(30, &main);
  }
  ~MapBench() {
    // Closes the menu while the mission still exists. The member is destroyed only after this
    // body, and the view pointer is cleared before that so it does not dangle.
    menu.destroy();
    briefing::setMissionView(nullptr);
  }
  BusyMission mission;
};

void BM_EmptyIdlePass(benchmark::State& state) {
  MapBench bench;
  for (auto _ : state) {
    // Same setup and clock step as the map pass but without onIdle, so the difference between the
    // two is the idle pass itself.
    bench.clock.advanceMilliseconds(16);
    benchmark::DoNotOptimize(bench.menu.isOpen());
  }
}
BENCHMARK(BM_EmptyIdlePass);

void BM_BriefingMapIdlePass(benchmark::State& state) {
  MapBench bench;
  for (auto _ : state) {
    bench.clock.advanceMilliseconds(16);
    bench.menu.onIdle();
  }
}
BENCHMARK(BM_BriefingMapIdlePass);

// The playback the cache saves: the whole map stretched for zoom 1 or zoom 32.
void BM_MapPlayback(benchmark::State& state) {
  const float zoom = static_cast<float>(state.range(0));
  const auto map = pf::parseEmf(menuwriters::briefingMapPicture());
  const auto grid = pf::parseEmf(menuwriters::briefingGridPicture());
  pf::Surface cache(453, 357, pf::PixelFormat::RGB565);
  // Shifts the 454 by 590 picture so that its point 200, 250, scaled by zoom, falls on the cache's
  // top left corner. Zoom 1 gives the rect -200, -250, 254, 340; zoom 32 gives -6400, -8000, 8128,
  // 10880, far larger than the cache.
  const int ox = static_cast<int>(200.0f * zoom), oy = static_cast<int>(250.0f * zoom);
  const pf::Rect rect{-ox, -oy, static_cast<int>(454.0f * zoom) - ox, static_cast<int>(590.0f * zoom) - oy};
  for (auto _ : state) briefing::playBriefingMap(cache, rect, map ? &*map : nullptr, grid ? &*grid : nullptr, nullptr, nullptr);
}
BENCHMARK(BM_MapPlayback)->Arg(1)->Arg(32);

}  // namespace
