/*
 * Runs the tower radio of ten airbases and, separately, the spoken warning for aiming at a
 * friendly. A timer event calls update, which finds a tower in range of the player and steps a
 * state: 0 undecided, 1 on the ground, 2 waiting for a call, 3 on approach after the player
 * called. The ground and approach rules choose a message code, and _messageState remembers the
 * last one so that it is not repeated on each tick. The runway checks share _runwayClear, which
 * has to be refreshed before a rule reads it. Nothing runs until start has scheduled the timer and
 * towersManagerPtr points at the manager.
 */
#include "sound/airbase_towers.h"

#include <cmath>
#include <cstdio>

#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "sound/flight_controller.h"
#include "sound/radio_phrase.h"
#include "sound/radio_world.h"
#include "sound/sim_sound_manager.h"

TowersManager* towersManagerPtr = nullptr;

const char* const TowersManager::kAirbaseNames[kTowers] = {"Cedar", "Birch",   "Alder", "Dunes",    "Ember",
                                                           "Flint", "Granite", "Heath", "Ironwood", "Juniper"};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTowerRange = 18540.0f;
constexpr std::size_t kSaidKeysKept = 64;

// Degrees reduced to (-180, 180].
float reduceDegrees(float degrees) {
  // A heading that is not finite counts as 0. fmod keeps the sign and leaves less than a full
  // turn, so one correction is enough: 350 becomes -10 and -180 becomes 180.
  if (!std::isfinite(degrees)) return 0.0f;
  float d = std::fmod(degrees, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

float distanceXY(float ax, float ay, float bx, float by) {
  const float dx = ax - bx, dy = ay - by;
  return std::sqrt(dx * dx + dy * dy);
}

// A float setting that must be a finite number; anything else is the default.
float readFloat(const char* section, const std::string& key, float fallback) {
  const float value = getProfileFloat(section, key, fallback);
  // The size limit also keeps later conversions to int within range.
  return std::isfinite(value) && std::fabs(value) < 1.0e8f ? value : fallback;
}

int readCount(const char* section, const char* key) {
  const float value = readFloat(section, key, 0.0f);
  if (!(value > 0.0f)) return 0;
  // Capped before the cast, so a huge setting cannot overflow the int; the trace below therefore
  // reports 1000 at most.
  const int count = static_cast<int>(std::fmin(value, 1000.0f));
  if (count > AirbaseTower::kMaxPoints)
    kov::platform::traceFormat("TowersManager: [%s] %s = %d; the first %d are read", section, key, count,
                               AirbaseTower::kMaxPoints);
  return std::min(count, AirbaseTower::kMaxPoints);
}

// Keys are the prefix, then X, Y or Hdg, then the index from 0, as in HangarPtX0 and HangarPtHdg0.
// Headings are given in degrees and stored in radians. count must not exceed the ten elements of
// the array; points from count on are left untouched.
void readPoints(const char* section, const char* prefix, int count, std::array<AirbasePoint, 10>& points) {
  char key[64];
  for (int i = 0; i < count; ++i) {
    AirbasePoint& p = points[static_cast<std::size_t>(i)];
    std::snprintf(key, sizeof key, "%sX%d", prefix, i);
    p.x = readFloat(section, key, 0.0f);
    std::snprintf(key, sizeof key, "%sY%d", prefix, i);
    p.y = readFloat(section, key, 0.0f);
    std::snprintf(key, sizeof key, "%sHdg%d", prefix, i);
    p.heading = reduceDegrees(readFloat(section, key, 0.0f)) * kPi / 180.0f;
  }
}

std::string greetingOf(double seconds) {
  // 45000 s gives hour 12 and AFTERNOON. Hours 22 and 23 fall through to MORNING, and so does a
  // time that is not finite, as hour 0.
  const long long hour = std::isfinite(seconds) ? static_cast<long long>(seconds) / 3600 : 0;
  if (hour >= 12 && hour <= 16) return "AFTERNOON";
  if (hour >= 17 && hour <= 21) return "EVENING";
  return "MORNING";
}

}  // namespace

int AirbaseTower::findNearestPoint(float x, float y, float) const {
  int best = -1;
  // The starting distance is also the limit: a spot 1000 or more away is not found and the result
  // stays -1. Height plays no part, and of two equally near spots the lower index wins.
  float bestDistance = 1000.0f;
  for (int i = 0; i < parkingCount; ++i) {
    const AirbasePoint& p = parking[static_cast<std::size_t>(i)];
    const float d = distanceXY(x, y, p.x, p.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Only finds a slot, without reserving it; the caller has to call occupySlot before the next
// search or the same index comes back. Returns -1 when all are taken.
int AirbaseTower::findFreeSlot() const {
  for (int i = 0; i < parkingCount; ++i)
    if (_occupied[static_cast<std::size_t>(i)] != 1) return i;
  return -1;
}

void AirbaseTower::occupySlot(int index) {
  // An index outside the parking spots is ignored, so the -1 of a failed search can be passed in
  // without harm.
  if (index >= 0 && index < parkingCount) _occupied[static_cast<std::size_t>(index)] = 1;
}

void AirbaseTower::releaseSlot(int index) {
  if (index >= 0 && index < parkingCount) _occupied[static_cast<std::size_t>(index)] = 0;
}

bool RunwaySpheres::contains(const Vector3& point) const {
  for (const Vector3& c : centres) {
    const float dx = point.x - c.x, dy = point.y - c.y, dz = point.z - c.z;
    // Compares squares to spare the root; a point exactly on the surface counts as inside.
    if (dx * dx + dy * dy + dz * dz <= radius * radius) return true;
  }
  return false;
}

TowersManager::TowersManager() {
  for (int i = 0; i < kTowers; ++i) setUpTower(_towers[static_cast<std::size_t>(i)], kAirbaseNames[i]);
  // The regions are computed from line-up points and headings, so the towers have to be read
  // first.
  buildRegions();
}

TowersManager::~TowersManager() {
  cancelSimEvent(_timerId);
  // Cleared only if it still points here, so a manager installed in the meantime keeps its place.
  if (towersManagerPtr == this) towersManagerPtr = nullptr;
}

void TowersManager::setUpTower(AirbaseTower& tower, const char* name) {
  // Starting from a fresh tower drops old slot occupancy and points that a smaller count would
  // otherwise leave behind.
  tower = AirbaseTower{};
  tower.position = {readFloat(name, "TowerLocX", 302020.0f), readFloat(name, "TowerLocY", 397900.0f),
                    readFloat(name, "TowerLocZ", 585.0f)};
  tower.towerHeight = tower.position.z + 6.0f;
  tower.lineup = {readFloat(name, "LineupLocX", 314800.0f), readFloat(name, "LineupLocY", 408890.0f),
                  readFloat(name, "LineupLocZ", 585.0f)};
  tower.cube = {readFloat(name, "TwrCubeLocX", 298607.0f), readFloat(name, "TwrCubeLocY", 398390.0f),
                readFloat(name, "TwrCubeLocZ", 585.0f)};
  // Stored as whole degrees: 50 is spoken as runway 5 and compared with the player's yaw as 50
  // degrees. fmod bounds the value before the cast.
  tower.runwayHeading = static_cast<int>(std::fmod(readFloat(name, "RunwayNumber", 5.0f), 3600.0f));
  tower.taxiToCount = readCount(name, "TaxiWayPtsTo");
  readPoints(name, "ToTaxiPt", tower.taxiToCount, tower.taxiTo);
  tower.taxiFromCount = readCount(name, "TaxiWayPtsFrom");
  readPoints(name, "FromTaxiPt", tower.taxiFromCount, tower.taxiFrom);
  tower.parkingCount = readCount(name, "HangarsNum");
  // The spots and both sets of turn points share one count, so index i means the same spot in all
  // three arrays.
  readPoints(name, "HangarPt", tower.parkingCount, tower.parking);
  readPoints(name, "ToHangarTurnPt", tower.parkingCount, tower.toParkingTurn);
  readPoints(name, "FromHangarTurnPt", tower.parkingCount, tower.fromParkingTurn);
  tower.name = name;
}

void TowersManager::replaceTowers(const std::array<AirbaseTower, kTowers>& towers) {
  _towers = towers;
  // Without this the corridors and zones would still lie along the old runways.
  buildRegions();
}

void TowersManager::buildRegions() {
  for (int i = 0; i < kTowers; ++i) {
    const AirbaseTower& t = _towers[static_cast<std::size_t>(i)];
    const float yaw = reduceDegrees(static_cast<float>(t.runwayHeading)) * kPi / 180.0f;
    // Heading 0 points along +y and 90 along +x, hence sine for x and cosine for y.
    const float ax = std::sin(yaw), ay = std::cos(yaw);
    RunwaySpheres& corridor = _corridors[static_cast<std::size_t>(i)];
    corridor = RunwaySpheres{{}, 1500.0f};
    // Thirty spheres of radius 1500 stand 3000 apart, from -43500 to -43500 + 29 * 3000 = 43500
    // along the heading, so neighbours touch on the centreline on both sides of the line-up point.
    for (int k = 0; k < 30; ++k) {
      const float along = -43500.0f + 3000.0f * static_cast<float>(k);
      corridor.centres.push_back({t.lineup.x + ax * along, t.lineup.y + ay * along, t.lineup.z});
    }
    RunwaySpheres& zone = _zones[static_cast<std::size_t>(i)];
    zone = RunwaySpheres{{}, 100.0f};
    // Four spheres of radius 100 at -300, -100, 100 and 300 cover the centreline from 400 before
    // the line-up point to 400 past it.
    for (int k = 0; k < 4; ++k) {
      const float along = -300.0f + 200.0f * static_cast<float>(k);
      zone.centres.push_back({t.lineup.x + ax * along, t.lineup.y + ay * along, t.lineup.z});
    }
  }
}

void TowersManager::start() {
  scheduleTimer(1.0f);
  _state = 0;
  _messageState = kNoMessage;
  _saidKeys.clear();
}

void TowersManager::stop() {
  cancelSimEvent(_timerId);
  for (AirbaseTower& t : _towers) t.releaseAll();
}

void TowersManager::setWind(int knots) {
  if (knots != 0 && knots != 10 && knots != 15 && knots != 20) {
    static constexpr int kWinds[4] = {0, 10, 15, 20};
    // Any other wind is replaced by one of the four at random; the mask gives an index from 0 to
    // 3. These are the values sayTowerMessage has words for.
    knots = kWinds[kov::platform::randomNext() & 3];
  }
  for (AirbaseTower& t : _towers) t.wind = knots;
}

void TowersManager::scheduleTimer(float period) {
  // The old event goes first, so that two timers never drive update side by side.
  cancelSimEvent(_timerId);
  _timerId = scheduleSimEvent(std::make_unique<TowersManagerTimer>(), currentSimTime() + period, period);
  _period = period;
}

bool TowersManager::getNearestAirbase(Vector3& lineup, int& runwayHeading) const {
  RadioWorld* world = UpLink<RadioWorld>::get();
  RadioEntity player;
  if (!world || !world->entity(world->playerKey(), world->now(), player)) return false;
  const AirbaseTower* best = nullptr;
  float bestDistance = 0.0f;
  for (const AirbaseTower& t : _towers) {
    const float d = distanceXY(player.position.x, player.position.y, t.lineup.x, t.lineup.y);
    // The first tower is taken whatever its distance, so best is set after the loop. Distance is
    // measured to the line-up point, not the tower building.
    if (!best || d < bestDistance) best = &t, bestDistance = d;
  }
  lineup = best->lineup;
  runwayHeading = best->runwayHeading;
  return true;
}

const AirbaseTower* TowersManager::getNearestTower(float x, float y, float z) const {
  const AirbaseTower* best = nullptr;
  float bestDistance = 0.0f;
  for (const AirbaseTower& t : _towers) {
    const float dx = x - t.lineup.x, dy = y - t.lineup.y, dz = z - t.lineup.z;
    // The squared distance, height included, is enough to rank the towers.
    const float d = dx * dx + dy * dy + dz * dz;
    if (!best || d < bestDistance) best = &t, bestDistance = d;
  }
  return best;
}

void TowersManager::speak(const char* key, const std::string* args, int stringCount, const int* ints, int intCount,
                          bool post) {
  static RadioPhrase phrase;
  PhraseArgs list;
  // Strings go in before numbers, whatever order the caller thinks of them in.
  for (int i = 0; i < stringCount; ++i) list.addStringValue(args[i]);
  for (int i = 0; i < intCount; ++i) list.addInt(ints[i]);
  phrase.build(key, list);
  // Drops the oldest key first, so the history stays at 64 entries or fewer. It is kept even when
  // there is no sound manager.
  if (_saidKeys.size() >= kSaidKeysKept) _saidKeys.erase(_saidKeys.begin());
  _saidKeys.emplace_back(key);
  if (post)
    if (RadioWorld* world = UpLink<RadioWorld>::get()) world->postCockpitMessage(phrase.text());
  if (simSoundManagerPtr) simSoundManagerPtr->sayPhrase(phrase);
}

bool TowersManager::sayTowerMessage(int towerIndex, int code) {
  // Handled before the index check because handlePlayerCall passes -1 when no tower answers.
  if (code == 11) {
    if (_saidKeys.size() >= kSaidKeysKept) _saidKeys.erase(_saidKeys.begin());
    _saidKeys.emplace_back("KCH2.WAV");
    if (simSoundManagerPtr) simSoundManagerPtr->playWavFile("KCH2.WAV", 1);
    return true;
  }
  if (towerIndex < 0 || towerIndex >= kTowers) return false;
  AirbaseTower& t = _towers[static_cast<std::size_t>(towerIndex)];
  RadioWorld* world = UpLink<RadioWorld>::get();
  RadioEntity player;
  const bool hasPlayer = world && world->entity(world->playerKey(), world->now(), player);
  const std::string callsign = radiowords::callsignOf(hasPlayer ? &player : nullptr) + "_t";
  // Integer division drops the last digit: heading 274 is spoken as runway 27.
  const int runway = t.runwayHeading / 10;
  std::string windWord;
  if (t.wind == 10 || t.wind == 15 || t.wind == 20) {
    char word[16];
    std::snprintf(word, sizeof word, "WI_KNOTS%02d", t.wind);
    windWord = word;
  } else {
    // An unknown wind is reset in the tower itself, so the word and the noWind choice below agree.
    // With no wind, the _NW phrases get only the callsign, and the wind word in s[1] is not
    // passed.
    t.wind = 0;
    windWord = "NO_WIND";
  }
  const bool noWind = t.wind == 0;
  std::string s[3];
  switch (code) {
    case 0:
      t.greeting = greetingOf(world ? world->timeOfDaySeconds() : 0.0);
      s[0] = callsign, s[1] = t.greeting;
      speak("ACFT_TAXI_TO_RUNWAY", s, 2, &runway, 1, true);
      break;
    case 1:
      s[0] = callsign, s[1] = windWord;
      speak(noWind ? "ACFT_CLEAR_TO_LINEUP_NW" : "ACFT_CLEAR_TO_LINEUP", s, noWind ? 1 : 2, &runway, 1, true);
      break;
    case 3:
      s[0] = callsign;
      speak("ACFT_HOLD_POS", s, 1, nullptr, 0, true);
      break;
    case 4:
      s[0] = callsign;
      speak("ACFT_CLEAR_TO_TAKEOFF", s, 1, nullptr, 0, true);
      break;
    case 5:
      s[0] = callsign;
      speak("ACFT_PROCEED_TO_RUNWAY", s, 1, &runway, 1, true);
      break;
    case 6:
      s[0] = callsign, s[1] = windWord;
      speak(noWind ? "ACFT_CLEAR_TO_LAND_NW" : "ACFT_CLEAR_TO_LAND", s, noWind ? 1 : 2, &runway, 1, true);
      break;
    case 8:
      s[0] = callsign;
      speak("ACFT_GO_AROUND_RUNWAY", s, 1, nullptr, 0, true);
      break;
    case 9:
      s[0] = callsign;
      speak("ACFT_TAXI_TO_PARK", s, 1, nullptr, 0, true);
      break;
    case 10:
      s[0] = callsign;
      speak("ACFT_GEARS_NOT_OPEN", s, 1, nullptr, 0, true);
      break;
    // Unlisted codes, 2 and 7 among them, leave here before the acknowledgement is spoken.
    default: return false;
  }
  // The acknowledgement is only heard; post is false, so it does not appear as a cockpit message.
  speak("ACFT_ROGER", nullptr, 0, nullptr, 0, false);
  return true;
}

void TowersManager::sayAndNote(int code) {
  sayTowerMessage(_current, code);
  // Noted whether or not anything was said, so a message that failed is not retried on the next
  // tick.
  _messageState = code;
}

bool TowersManager::aligned(int towerIndex, float yaw) const {
  const int player = static_cast<int>(reduceDegrees(yaw * 180.0f / kPi));
  const int runway =
      static_cast<int>(reduceDegrees(static_cast<float>(_towers[static_cast<std::size_t>(towerIndex)].runwayHeading)));
  return std::abs(player - runway) <= 45;
}

// Tells whether the player is inside the spheres and, along the way, sets _runwayClear to 0 for a
// standing object of type 28 found there. It never sets the flag back to 1, so the caller has to
// do that first. The player's leader and wingman do not block the runway.
bool TowersManager::collectRunway(int towerIndex, const RunwaySpheres& spheres) {
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world) return false;
  const SimTime now = world->now();
  const std::uint32_t playerKey = world->playerKey();
  RadioEntity player;
  const bool hasPlayer = world->entity(playerKey, now, player);
  const AirbaseTower& t = _towers[static_cast<std::size_t>(towerIndex)];
  // The search radius has to reach the far edge of the last sphere: 43500 + 300 + 1500 = 45300 for
  // the corridor, 0 + 300 + 100 = 400 for the zone.
  const float reach = 43500.0f * static_cast<float>(spheres.centres.size() > 4) + 300.0f + spheres.radius;
  std::vector<std::uint32_t> near;
  world->collectNear(t.lineup, reach, near);
  bool playerInside = false;
  for (const std::uint32_t key : near) {
    RadioEntity e;
    if (!world->entity(key, now, e) || !spheres.contains(e.position)) continue;
    if (key == playerKey) {
      playerInside = true;
      continue;
    }
    const bool ownFlight = hasPlayer && (key == player.leaderKey || key == player.wingmanKey);
    if (e.objectType == 28 && e.speed < 1.0f && !ownFlight) _runwayClear = 0;
  }
  return playerInside;
}

bool TowersManager::checkApproachCorridor(int towerIndex) {
  RadioWorld* world = UpLink<RadioWorld>::get();
  RadioEntity player;
  if (!world || !world->entity(world->playerKey(), world->now(), player)) return false;
  // Leaves _runwayClear at its old value when the player is not lined up, so the flag may be read
  // only after a true result.
  if (!aligned(towerIndex, player.yaw)) return false;
  _runwayClear = 1;
  return collectRunway(towerIndex, _corridors[static_cast<std::size_t>(towerIndex)]);
}

bool TowersManager::checkTowerZone(int towerIndex) {
  RadioWorld* world = UpLink<RadioWorld>::get();
  RadioEntity player;
  if (!world || !world->entity(world->playerKey(), world->now(), player)) return false;
  // Unlike the corridor check, this refreshes the flag before testing alignment, because
  // onGroundRules reads it even when the result is false.
  _runwayClear = 1;
  const bool inside = collectRunway(towerIndex, _zones[static_cast<std::size_t>(towerIndex)]);
  return inside && aligned(towerIndex, player.yaw);
}

void TowersManager::update() {
  ++_ticks;
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world) return;
  const SimTime now = world->now();
  RadioEntity player;
  const bool hasPlayer = world->entity(world->playerKey(), now, player);
  _current = -1;
  if (hasPlayer) {
    for (int i = 0; i < kTowers; ++i) {
      const AirbaseTower& t = _towers[static_cast<std::size_t>(i)];
      // Takes the first tower in array order within range, which need not be the nearest.
      if (distanceXY(player.position.x, player.position.y, t.position.x, t.position.y) <= kTowerRange) {
        _current = i;
        break;
      }
    }
  }
  if (_current < 0) {
    // Out of range the checks slow to every 4 s. The test keeps the timer from being restarted on
    // each tick, which would keep pushing it back.
    if (_period != 4.0f) scheduleTimer(4.0f);
    _state = 2;
    return;
  }
  switch (_state) {
    case 1:
      // Movement keeps pushing the start of the wait forward, as do the other states, so only
      // standstill in state 1 counts. Last moved at 100 s, the wait ends at 130 s.
      if (player.speed > 1.0f) _staticTime = now;
      if (!(_staticTime + 30.0 > now)) {
        // Standing still for 30 s: the greeting may come again.
        _messageState = kNoMessage;
        _staticTime = now;
      }
      onGroundRules(*world);
      break;
    // Nothing is said while waiting in the air; handlePlayerCall is what moves this state on to 3.
    case 2:
      _staticTime = now;
      if (!hasPlayer) {
        _state = 0;
      } else if (player.onGround) {
        _state = 1;
      }
      break;
    case 3:
      _staticTime = now;
      approachRules(*world);
      break;
    default:
      _staticTime = now;
      if (hasPlayer) _state = player.onGround ? 1 : 2;
      break;
  }
}

// Checks the places in order, first match wins: within 100 of a parking spot the taxi message, in
// the runway zone and lined up the take-off clearance, and near the line-up point the line-up
// clearance or the order to hold.
void TowersManager::onGroundRules(RadioWorld& world) {
  RadioEntity player;
  if (!world.entity(world.playerKey(), world.now(), player)) {
    _state = 0;
    _period = 4.0f;
    return;
  }
  if (!player.onGround) {
    _state = 2;
    _period = 4.0f;
    return;
  }
  AirbaseTower& t = _towers[static_cast<std::size_t>(_current)];
  const Vector3& p = player.position;
  const int spot = t.findNearestPoint(p.x, p.y, p.z);
  if (spot >= 0) {
    const AirbasePoint& s = t.parking[static_cast<std::size_t>(spot)];
    if (distanceXY(p.x, p.y, s.x, s.y) <= 100.0f) {
      if (_period != 1.0f) scheduleTimer(1.0f);
      // Code 9 blocks the taxi message as well, so a player just sent to park is not sent straight
      // back to the runway on reaching a spot.
      if (_messageState != 0 && _messageState != 9) sayAndNote(0);
      _state = 1;
      return;
    }
  }
  // These codes come from the approach rules; while one of them stands, the player is treated as
  // arriving and gets no line-up or take-off message.
  const bool cleared = _messageState == 10 || _messageState == 6 || _messageState == 8;
  if (checkTowerZone(_current) && !cleared) {
    if (_messageState != 4) sayAndNote(4);
    return;
  }
  const float d = distanceXY(p.x, p.y, t.lineup.x, t.lineup.y);
  if (d > 200.0f && d < 400.0f && !cleared) {
    // Set by checkTowerZone just above, so that call has to stay first. The answer follows the
    // runway: hold (3) changes to line up (1) once it clears, and back if it is blocked again,
    // until take-off clearance (4) silences both.
    if (_runwayClear) {
      if (_messageState != 1 && _messageState != 4) sayAndNote(1);
    } else if (_messageState != 3 && _messageState != 4) {
      sayAndNote(3);
    }
  }
}

void TowersManager::approachRules(RadioWorld& world) {
  // Comes first because it also refreshes _runwayClear for the decisions below.
  const bool inCorridor = checkApproachCorridor(_current);
  RadioEntity player;
  if (!world.entity(world.playerKey(), world.now(), player)) return;
  // Only a landing that was cleared with code 6 ends here, once the aircraft has slowed below 20.
  if (player.onGround && player.speed < 20.0f && _messageState == 6) {
    sayAndNote(9);
    _state = 1;
    return;
  }
  if (inCorridor) {
    // A blocked runway outranks the gear check. Each change is spoken once: gear up gives 10,
    // lowering it gives 6, and an obstacle appearing then gives 8.
    if (_runwayClear) {
      if (!player.gearDown) {
        if (_messageState != 10) sayAndNote(10);
      } else if (_messageState != 6) {
        sayAndNote(6);
      }
    } else if (_messageState != 8) {
      sayAndNote(8);
    }
    return;
  }
  // Leaving the corridor in the air after a landing clearance ends the approach, and the player
  // has to call again. After codes 5, 8 or 10 the state stays 3, so flying back in needs no new
  // call.
  if (_messageState == 6 && !player.onGround) _state = 2;
}

void TowersManager::handlePlayerCall() {
  ++_playerCalls;
  // Only the first four towers answer calls. Within their range a call counts only in state 2 and
  // is otherwise ignored; anywhere else the player hears the code 11 sound and the state returns
  // to waiting.
  if (_current >= 0 && _current < 4) {
    if (_state == 2) {
      scheduleTimer(1.0f);
      sayAndNote(5);
      _state = 3;
    }
    return;
  }
  sayTowerMessage(-1, 11);
  scheduleTimer(4.0f);
  _state = 2;
  _messageState = kNoMessage;
}

void TowersManagerTimer::execute() {
  // Goes through the global pointer rather than holding the manager, so an event that fires after
  // the manager is gone does nothing.
  if (towersManagerPtr) towersManagerPtr->update();
}

namespace {

IntervalTimer& friendlyInterval() {
  static IntervalTimer timer(10.0f);
  return timer;
}
int friendlyWarnings = 0;

bool silentTargetType(int type) {
  switch (type) {
    case 0:
    case 4:
    case 7:
    case 11:
    case 12:
    case 13:
    case 14:
    case 29:
    case 30:
    case 31: return true;
    default: return type >= 17 && type <= 27;
  }
}

}  // namespace

// Warns only about the player's own target, on the same side and outside free-for-all games. The
// interval is tested last, so targets filtered out earlier never reach it.
void FriendlyTargetWarning::check(std::uint32_t shooterKey, std::uint32_t targetKey) {
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world || shooterKey == 0 || shooterKey != world->playerKey()) return;
  const SimTime now = world->now();
  RadioEntity shooter, target;
  if (!world->entity(shooterKey, now, shooter) || !world->entity(targetKey, now, target)) return;
  if (isFreeForAllGame() || shooter.side != target.side) return;
  if (silentTargetType(target.objectType)) return;
  if (friendlyInterval().running(now)) return;
  std::uint32_t category = 53;  // the tower
  RadioEntity partner;
  // The voice is chosen by who can speak: the target itself if alive and controlled (51), else the
  // shooter's partner on the same terms (52), else the default.
  if (!target.destroyed && target.controlled) {
    category = 51;
  } else if (shooter.partnerKey != 0 && world->entity(shooter.partnerKey, now, partner) && !partner.destroyed &&
             partner.controlled) {
    category = 52;
  }
  ++friendlyWarnings;
  // The category sits in the top byte of the sound id: 53 gives 0x35000000.
  if (simSoundManagerPtr) simSoundManagerPtr->playSound(category << 24, nullptr);
}

int FriendlyTargetWarning::warnings() { return friendlyWarnings; }

void FriendlyTargetWarning::reset() {
  friendlyInterval() = IntervalTimer(10.0f);
  friendlyWarnings = 0;
}
