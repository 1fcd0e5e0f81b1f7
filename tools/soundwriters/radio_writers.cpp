/*
 * Makes the radio's text and sound files, and the airbase sections of the demo airfields.
 * writeRadioFiles drives the radio part: it writes the phrase templates and the particle list,
 * then one WAV for each entry of radioParticles. The list in the text file and the names of the
 * WAV files come from that one table, so they stay in step. Each word is spoken by espeak-ng when
 * that works and otherwise becomes a tone. airbaseSectionsText stands apart from this and only
 * returns text, working out its points from each airfield's position and yaw.
 */
#include "soundwriters/radio_writers.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "shellwriters/shell_writers.h"
#include "soundwriters/sound_writers.h"
#include "streamwriter/demo_terrain.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// gets our environment.
extern char** environ;

namespace soundwriters {
namespace airbase {

constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

// A point along and across the runway of the airfield (across is to the right).
Point runwayPoint(const demoterrain::Airfield& a, double along, double across) {
  // Yaw is in degrees, clockwise from the y axis. With yaw 90, 100 along adds 100 to x, and 10
  // across takes 10 from y.
  const double h = a.yaw * kPi / 180.0;
  return {a.x + along * std::sin(h) + across * std::cos(h), a.y + along * std::cos(h) - across * std::sin(h)};
}

// Counts go through here too and get a decimal, as in TaxiWayPtsTo=3.0. The buffer holds 95
// characters, so keys must stay short.
void line(std::string& text, const char* key, double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s=%.1f\n", key, value);
  text += buffer;
}

// Writes three lines for a point, such as ToTaxiPtX0, ToTaxiPtY0 and ToTaxiPtHdg0. Adding 360
// before fmod lifts headings down to -360 into range: -60 becomes 300, and 450 becomes 90.
void indexed(std::string& text, const char* prefix, int i, const Point& p, double heading) {
  char key[48];
  std::snprintf(key, sizeof key, "%sX%d", prefix, i);
  line(text, key, p.x);
  std::snprintf(key, sizeof key, "%sY%d", prefix, i);
  line(text, key, p.y);
  std::snprintf(key, sizeof key, "%sHdg%d", prefix, i);
  line(text, key, std::fmod(heading + 360.0, 360.0));
}

}  // namespace airbase

// The towers' sections: tower and line-up point beside the runway's start, a taxiway from
// the apron to the runway and back, and four parking spots with their turn points.
std::string airbaseSectionsText() {
  using airbase::indexed;
  using airbase::line;
  using airbase::runwayPoint;
  using Point = airbase::Point;
  std::string text = "\n; The airbase towers of the demo airfields (the other bases keep their defaults).\n";
  for (const demoterrain::Airfield& a : demoterrain::airfields()) {
    text += std::string("[") + a.name + "]\n";
    // Negative across values lie to the left of the runway, where the tower, the taxiway and the
    // parking spots all are.
    const Point tower = runwayPoint(a, 1000.0, -400.0);
    line(text, "TowerLocX", tower.x);
    line(text, "TowerLocY", tower.y);
    line(text, "TowerLocZ", a.z);
    // The airfield's own position is the runway's start, so this is the same spot as the last
    // ToTaxiPt below.
    line(text, "LineupLocX", a.x);
    line(text, "LineupLocY", a.y);
    line(text, "LineupLocZ", a.z);
    const Point cube = runwayPoint(a, 1000.0, -420.0);
    line(text, "TwrCubeLocX", cube.x);
    line(text, "TwrCubeLocY", cube.y);
    line(text, "TwrCubeLocZ", a.z + 20.0);
    line(text, "RunwayNumber", std::fmod(a.yaw + 360.0, 360.0));
    // The taxiway lies 250 to the left, so turning right from the runway's direction leads onto
    // the runway and turning left leads away from it.
    const double toRunway = a.yaw + 90.0, fromRunway = a.yaw - 90.0;
    // The count must match the number of indexed points written after it; the same goes for
    // TaxiWayPtsFrom and HangarsNum.
    line(text, "TaxiWayPtsTo", 3);
    // The way out runs back along the taxiway to the runway's start, turns right onto the runway
    // and ends facing down it.
    indexed(text, "ToTaxiPt", 0, runwayPoint(a, 300.0, -250.0), a.yaw + 180.0);
    indexed(text, "ToTaxiPt", 1, runwayPoint(a, 0.0, -250.0), toRunway);
    indexed(text, "ToTaxiPt", 2, runwayPoint(a, 0.0, 0.0), a.yaw);
    line(text, "TaxiWayPtsFrom", 3);
    // The way back leaves the runway 2600 along, turns left to the taxiway and follows it towards
    // the start as far as 500.
    indexed(text, "FromTaxiPt", 0, runwayPoint(a, 2600.0, 0.0), fromRunway);
    indexed(text, "FromTaxiPt", 1, runwayPoint(a, 2600.0, -250.0), a.yaw + 180.0);
    indexed(text, "FromTaxiPt", 2, runwayPoint(a, 500.0, -250.0), a.yaw + 180.0);
    line(text, "HangarsNum", 4);
    // The spots are at 350, 410, 470 and 530 along, 80 beyond the taxiway. Both turn points of a
    // spot are the same place on the taxiway; only the heading differs, facing the spot going in
    // and the runway's start coming out.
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


namespace {

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string threeDigits(int v) {
  char word[8];
  std::snprintf(word, sizeof word, "%03d", v);
  return word;
}

std::string twoDigits(int v) {
  char word[8];
  std::snprintf(word, sizeof word, "%02d", v);
  return word;
}

// The WAV name is made from the word, so "Alpha_r" gives r_alpha_r. Words that differ only in case
// or punctuation would share one file and overwrite each other's sound.
void add(std::vector<RadioParticleLine>& lines, const std::string& word, const std::string& text) {
  std::string wav = "r_" + lower(word);
  for (char& c : wav)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  // The comma would otherwise become the unreadable name r__.
  if (word == ",") wav = "r_pause";
  lines.push_back({word, wav, text});
}

// Runs espeak-ng with an argument list (no shell) to write text into path.
bool speakInto(const std::string& path, const std::string& text) {
  // argv takes pointers to writable characters, so the arguments are copied into local strings,
  // which must live until the spawn returns.
  std::string program = "espeak-ng", rate = "-s", rateValue = "170", out = "-w";
  std::string pathArg = path, textArg = text;
  char* argv[] = {program.data(), rate.data(), rateValue.data(), out.data(), pathArg.data(), textArg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns an error number, not -1. A missing program may show up
  // here or only as exit status 127, depending on the system, so the status is checked below as
  // well.
  if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // Waiting reaps the child and makes sure it has finished with the WAV before the next word
  // starts.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(path);
}

kov::platform::WavSound toneFor(const std::string& text, unsigned seed) {
  // Roughly as long as the words take to say, pitched by the text so the chain is audible.
  const int ms = std::max(120, std::min(900, static_cast<int>(text.size()) * 55));
  // The seed picks one of seven pitches from 200 to 290 Hz, 15 Hz apart.
  return synthesise(Voice::Speech, ms, 200.0 + static_cast<double>(seed % 7) * 15.0, seed);
}

}  // namespace

// Words are split by spaces, and the comma stands alone because it is a particle of its own, the
// pause. Markers go by argument number, not by position, so %S6 may come before %S2. A fixed word
// added here needs an entry of the same upper-case spelling in radioParticles, or it has no sound.
std::string phraseTemplatesText() {
  return "; The radio's phrase templates: a key, then particle words and argument markers\n"
         "; (%S1 the first string argument, %D1 the first integer argument).\n"
         "ACFT_FCTRL_LONG %S1 , %S6 %S2 , %S3 , %S5 , %S4\n"
         "ACFT_FCTRL_SHORT %S1 , %S2 , %S3\n"
         "SHOT_ENEMY %S1 SPLASH_ONE %S2\n"
         "SHOT_BY_ENEMY %S1 SHOT_DOWN_BY %S2\n"
         "SHOT_GROUND_TARGET %S1 DESTROYED %S2\n"
         "SHOT_BY_GROUND_TARGET %S1 HIT_BY %S2\n"
         "SHOT_FRIENDLY_PHRASE %S1 HIT_FRIENDLY %S2\n"
         "PASS_WAYPT_PHRASE %S1 PASSING_WAYPOINT %S2\n"
         "LANDED_PHRASE %S1 HAS_LANDED\n"
         "CRASHED_PHRASE %S1 HAS_CRASHED\n"
         "AIRBORNE_PHRASE %S1 IS_AIRBORNE\n"
         "EJECTED_PHRASE %S1 HAS_EJECTED\n"
         "ACFT_TAXI_TO_RUNWAY %S1 , GOOD %S2 , TAXI_TO_RUNWAY %D1\n"
         "ACFT_CLEAR_TO_LINEUP %S1 , LINE_UP_RUNWAY %D1 , %S2\n"
         "ACFT_CLEAR_TO_LINEUP_NW %S1 , LINE_UP_RUNWAY %D1 , NO_WIND\n"
         "ACFT_HOLD_POS %S1 , HOLD_POSITION\n"
         "ACFT_CLEAR_TO_TAKEOFF %S1 , CLEARED_FOR_TAKEOFF\n"
         "ACFT_PROCEED_TO_RUNWAY %S1 , PROCEED_TO_RUNWAY %D1\n"
         "ACFT_CLEAR_TO_LAND %S1 , CLEARED_TO_LAND_RUNWAY %D1 , %S2\n"
         "ACFT_CLEAR_TO_LAND_NW %S1 , CLEARED_TO_LAND_RUNWAY %D1 , NO_WIND\n"
         "ACFT_GO_AROUND_RUNWAY %S1 , RUNWAY_OCCUPIED_GO_AROUND\n"
         "ACFT_TAXI_TO_PARK %S1 , TAXI_TO_PARKING\n"
         "ACFT_GEARS_NOT_OPEN %S1 , CHECK_GEAR_DOWN\n"
         "ACFT_ROGER ROGER\n"
         "WINGMAN_COMMAND %S1\n"
         "WINGMAN_REPLY_NEGATIVE %S1\n";
}

const std::vector<RadioParticleLine>& radioParticles() {
  // Built once, on the first call; the reference stays valid for the rest of the program. The
  // order of entries is the order of the particle file and of the WAV writing.
  static const std::vector<RadioParticleLine> lines = [] {
    std::vector<RadioParticleLine> l;
    add(l, ",", ",");
    // Steps of ten from 010 to 360, so north is 360 and there is no 000.
    for (int d = 10; d <= 360; d += 10) {
      add(l, "BEARING" + threeDigits(d), "bearing " + threeDigits(d));
      add(l, "HEADING" + threeDigits(d), "heading " + threeDigits(d));
    }
    for (int m = 1; m <= 10; ++m) add(l, "MILES" + twoDigits(m), std::to_string(m) + (m == 1 ? " mile" : " miles"));
    // Above ten miles there are only steps of five up to 35; a distance such as 12 has no word.
    for (int m = 15; m <= 35; m += 5) add(l, "MILES" + twoDigits(m), std::to_string(m) + " miles");
    for (int n = 0; n <= 36; ++n) add(l, std::to_string(n), std::to_string(n));
    // Said after PASSING_WAYPOINT, whose text is just "passing", G3 makes "passing waypoint 3".
    for (int g = 1; g <= 20; ++g) add(l, "G" + std::to_string(g), "waypoint " + std::to_string(g));
    for (const char* sign : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Hotel", "India"}) {
      const std::string s = sign;
      // The _r and _t words say the same thing but are separate entries with a WAV each.
      add(l, s + "_r", s);
      add(l, s + "_t", s);
      add(l, s + "LEADER", s + " leader");
      add(l, s + "WINGMAN", s + " wingman");
    }
    // Each pair is the word and what is said for it. The spoken form may be punctuated for the
    // voice, as in "F-16" for F16.
    const char* const fixed[][2] = {{"DESC_FRIENDS", "friendly"},
                                    {"DESC_TARGET", "hostile"},
                                    {"DESC_UNID_CONTACT", "unidentified contact"},
                                    {"FREE_TO_ENGAGE", "cleared to engage"},
                                    {"TRGT_ALRDY_ENGAGE", "target already engaged"},
                                    {"PLEASE_IDENTIFY", "please identify"},
                                    {"SPLASH_ONE", "splash one"},
                                    {"SHOT_DOWN_BY", "shot down by"},
                                    {"DESTROYED", "destroyed"},
                                    {"HIT_BY", "hit by"},
                                    {"HIT_FRIENDLY", "hit a friendly"},
                                    {"PASSING_WAYPOINT", "passing"},
                                    {"HAS_LANDED", "has landed"},
                                    {"HAS_CRASHED", "has crashed"},
                                    {"IS_AIRBORNE", "is airborne"},
                                    {"HAS_EJECTED", "has ejected"},
                                    {"GOOD", "good"},
                                    {"MORNING", "morning"},
                                    {"AFTERNOON", "afternoon"},
                                    {"EVENING", "evening"},
                                    {"TAXI_TO_RUNWAY", "taxi to runway"},
                                    {"LINE_UP_RUNWAY", "line up runway"},
                                    {"NO_WIND", "wind calm"},
                                    {"WI_KNOTS10", "wind 10 knots"},
                                    {"WI_KNOTS15", "wind 15 knots"},
                                    {"WI_KNOTS20", "wind 20 knots"},
                                    {"HOLD_POSITION", "hold position"},
                                    {"CLEARED_FOR_TAKEOFF", "cleared for take-off"},
                                    {"PROCEED_TO_RUNWAY", "proceed to runway"},
                                    {"CLEARED_TO_LAND_RUNWAY", "cleared to land runway"},
                                    {"RUNWAY_OCCUPIED_GO_AROUND", "runway occupied, go around"},
                                    {"TAXI_TO_PARKING", "taxi to parking"},
                                    {"CHECK_GEAR_DOWN", "check gear down"},
                                    {"ROGER", "roger"},
                                    {"WINGMAN_PROTECTME", "protect me"},
                                    {"WINGMAN_BUGOUT", "bug out"},
                                    {"WINGMAN_ENGAGEDESIGNATETARGET", "engage my target"},
                                    {"WINGMAN_ENGAGEANYTARGETIMNOT", "engage any target"},
                                    {"WINGMAN_TACTICALFORMATION", "tactical formation"},
                                    {"WINGMAN_CLOSEFORMATION", "close formation"},
                                    {"NEGATIVE", "negative"},
                                    {"MULTITARGET", "multiple targets"},
                                    {"F16", "F-16"},
                                    {"F15", "F-15"},
                                    {"F4", "F-4"},
                                    {"KESTREL", "Kestrel"},
                                    {"LYNX", "Lynx"},
                                    {"MIG21", "MiG-21"},
                                    {"MIG23", "MiG-23"},
                                    {"MIG25", "MiG-25"},
                                    {"MIG29", "MiG-29"},
                                    {"MIRAGE", "Mirage"},
                                    {"PHANTOMX", "Phantom"},
                                    {"MIG17", "MiG-17"},
                                    {"SU22", "Su-22"},
                                    {"SU24", "Su-24"},
                                    {"TU22", "Tu-22"},
                                    {"C130", "C-130"},
                                    {"B707", "707"},
                                    {"IL76", "Il-76"},
                                    {"MI24", "Mi-24"},
                                    {"MI8", "Mi-8"},
                                    {"UH60", "UH-60"},
                                    {"CH53", "CH-53"},
                                    {"AIRTARGET", "aircraft"},
                                    {"LARGEAIRCRAFT", "large aircraft"},
                                    {"IRSAM", "IR SAM"},
                                    {"TANK", "tank"},
                                    {"TRUCK", "truck"},
                                    {"SCUD", "Scud"},
                                    {"ARMOREDVEHICLE", "armored vehicle"},
                                    {"SOFTVEHICLE", "vehicle"},
                                    {"SAM", "SAM site"},
                                    {"AAA", "triple A"},
                                    {"GUNDISH", "radar"},
                                    {"SHIP", "ship"},
                                    {"PATROLSHIP", "patrol boat"},
                                    {"MISSILESHIP", "missile boat"},
                                    {"BUILDING", "building"},
                                    {"NUCLEARREACTOR", "reactor"},
                                    {"BRIDGE", "bridge"},
                                    {"RUNWAY", "runway"},
                                    {"GROUNDTARGET", "ground target"}};
    for (const auto& f : fixed) add(l, f[0], f[1]);
    // The words become upper case only now, after add has fixed the WAV names: AlphaLEADER ends as
    // ALPHALEADER with r_alphaleader.
    for (RadioParticleLine& line : l)
      for (char& c : line.word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return l;
  }();
  return lines;
}

std::string phraseParticlesText(const std::vector<RadioParticleLine>& lines) {
  std::string text = "; The radio's particles: the word, its WAV file (no extension) and what it says.\n";
  // The spoken text comes last because it may contain spaces, while the word and the WAV name have
  // none.
  for (const RadioParticleLine& l : lines) text += l.word + " " + l.wav + " " + l.text + "\n";
  return text;
}

bool writeRadioFiles(const std::string& wavFolder, bool useSynthesiser, bool& synthesised) {
  namespace fs = std::filesystem;
  const fs::path folder(wavFolder);
  std::error_code ec;
  // The error code form does not throw. Its result needs no check, since the first write below
  // fails if the folder is not there.
  fs::create_directories(folder, ec);
  if (!kov::platform::writeFileBytes(folder / "PhraseTemplates.trx", phraseTemplatesText()) ||
      !kov::platform::writeFileBytes(folder / "PhraseParticalsData.trx", phraseParticlesText(radioParticles())))
    return false;
  if (!shellwriters::writeWav((folder / "KCH2.WAV").string(), synthesise(Voice::Warning, 120, 1800.0, 3))) return false;
  // Set only after the text files and KCH2.WAV are written; if one of those fails, the caller's
  // value is left as it was.
  synthesised = false;
  bool tryVoice = useSynthesiser;
  unsigned seed = 11;
  for (const RadioParticleLine& l : radioParticles()) {
    const std::string path = (folder / (l.wav + ".wav")).string();
    if (l.word == ",") {
      kov::platform::WavSound pause;
      // The integer division gives 2756 samples, so 5512 zero bytes, in the format a new WavSound
      // starts with.
      pause.data.assign(22050 / 8 * 2, 0);  // an eighth of a second of silence
      if (!shellwriters::writeWav(path, pause)) return false;
      continue;
    }
    // synthesised means that at least one word was spoken, not that all were.
    if (tryVoice && speakInto(path, l.text)) {
      synthesised = true;
      continue;
    }
    // A failure before any success ends the attempts, so the message appears once and no further
    // processes are started. After a success, a failed word gets a tone and the next one is tried
    // with the voice again.
    if (tryVoice && !synthesised) {
      std::fprintf(stderr, "kovdata: espeak-ng is not installed: the radio speaks in tones\n");
      tryVoice = false;
    }
    // This also replaces whatever a failed espeak-ng run left at the path. The seed moves on only
    // for tones: 11, 12, 13 and 14 give 260, 275, 290 and 200 Hz, so neighbouring words differ in
    // pitch.
    if (!shellwriters::writeWav(path, toneFor(l.text, seed++))) return false;
  }
  return true;
}

}  // namespace soundwriters
