// The sound files of the demo world: Sounds.ibx at the root, the sound property table
// under Sound\Data and every WAV it names under Sound\Wav (KOV.ibx [Sound] names both),
// the radio's phrase tables and spoken particles in Sound\Wav, and the airbase sections of
// KOV.ibx for the towers of the three demo airfields.
#include <cmath>
#include <cstdio>
#include <optional>

#include "kovdata/generator.h"
#include "platform/file_io.h"
#include "soundwriters/radio_writers.h"
#include "soundwriters/sound_writers.h"
#include "streamwriter/demo_terrain.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

// A point along and across the runway of the airfield (across is to the right).
Point runwayPoint(const demoterrain::Airfield& a, double along, double across) {
  const double h = a.yaw * kPi / 180.0;
  return {a.x + along * std::sin(h) + across * std::cos(h), a.y + along * std::cos(h) - across * std::sin(h)};
}

void line(std::string& text, const char* key, double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s=%.1f\n", key, value);
  text += buffer;
}

void indexed(std::string& text, const char* prefix, int i, const Point& p, double heading) {
  char key[48];
  std::snprintf(key, sizeof key, "%sX%d", prefix, i);
  line(text, key, p.x);
  std::snprintf(key, sizeof key, "%sY%d", prefix, i);
  line(text, key, p.y);
  std::snprintf(key, sizeof key, "%sHdg%d", prefix, i);
  line(text, key, std::fmod(heading + 360.0, 360.0));
}

}  // namespace

namespace kovdata {

// The towers' sections: tower and line-up point beside the runway's start, a taxiway from
// the apron to the runway and back, and four parking spots with their turn points.
std::string airbaseSectionsText() {
  std::string text = "\n; The airbase towers of the demo airfields (the other bases keep their defaults).\n";
  for (const demoterrain::Airfield& a : demoterrain::airfields()) {
    text += std::string("[") + a.name + "]\n";
    const Point tower = runwayPoint(a, 1000.0, -400.0);
    line(text, "TowerLocX", tower.x);
    line(text, "TowerLocY", tower.y);
    line(text, "TowerLocZ", a.z);
    line(text, "LineupLocX", a.x);
    line(text, "LineupLocY", a.y);
    line(text, "LineupLocZ", a.z);
    const Point cube = runwayPoint(a, 1000.0, -420.0);
    line(text, "TwrCubeLocX", cube.x);
    line(text, "TwrCubeLocY", cube.y);
    line(text, "TwrCubeLocZ", a.z + 20.0);
    line(text, "RunwayNumber", std::fmod(a.yaw + 360.0, 360.0));
    const double toRunway = a.yaw + 90.0, fromRunway = a.yaw - 90.0;
    line(text, "TaxiWayPtsTo", 3);
    indexed(text, "ToTaxiPt", 0, runwayPoint(a, 300.0, -250.0), a.yaw + 180.0);
    indexed(text, "ToTaxiPt", 1, runwayPoint(a, 0.0, -250.0), toRunway);
    indexed(text, "ToTaxiPt", 2, runwayPoint(a, 0.0, 0.0), a.yaw);
    line(text, "TaxiWayPtsFrom", 3);
    indexed(text, "FromTaxiPt", 0, runwayPoint(a, 2600.0, 0.0), fromRunway);
    indexed(text, "FromTaxiPt", 1, runwayPoint(a, 2600.0, -250.0), a.yaw + 180.0);
    indexed(text, "FromTaxiPt", 2, runwayPoint(a, 500.0, -250.0), a.yaw + 180.0);
    line(text, "HangarsNum", 4);
    for (int i = 0; i < 4; ++i) {
      const double along = 350.0 + 60.0 * i;
      indexed(text, "HangarPt", i, runwayPoint(a, along, -330.0), fromRunway);
      indexed(text, "ToHangarTurnPt", i, runwayPoint(a, along, -250.0), fromRunway);
      indexed(text, "FromHangarTurnPt", i, runwayPoint(a, along, -250.0), a.yaw + 180.0);
    }
    text += "\n";
  }
  return text;
}

}  // namespace kovdata

namespace {

bool writeSounds(const kovdata::WorldContext& world) {
  if (!kovdata::writeFile(world.out / "Sounds.ibx", soundwriters::soundsIbxText()) ||
      !soundwriters::writeSoundFiles((world.out / "Sound" / "Data").string(), (world.out / "Sound" / "Wav").string()))
    return false;
  bool synthesised = false;
  if (!soundwriters::writeRadioFiles((world.out / "Sound" / "Wav").string(), true, synthesised)) return false;
  // The airbase sections join KOV.ibx when it has none: a settings file without them
  // gains them, one that has them (the player's own included) is left alone.
  const std::filesystem::path settings = world.out / "KOV.ibx";
  const std::optional<std::string> text = kov::platform::readFileText(settings);
  if (!text) return false;
  if (text->find("\n[Alder]") != std::string::npos) return true;
  return kov::platform::writeFileBytes(settings, *text + kovdata::airbaseSectionsText());
}

}  // namespace

KOVDATA_GENERATOR("sound", 10, writeSounds);
