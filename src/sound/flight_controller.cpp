/*
 * Speaks as the flight controller: it calls out aircraft around the player on a timer and reports
 * kills, crashes, landings and similar events as they arrive. A scanning tick passes nearby
 * aircraft to updateContact, which decides by range, countdown and movement whether
 * sayControllerCall speaks, and then frees the contacts it did not meet. Event reports turn
 * entities into role and type words and go out through say. Both paths build a RadioPhrase, post
 * its text to the cockpit and hand it to the sound manager. _contacts and the _last fields hold
 * the memory that limits repeated calls.
 */
#include "sound/flight_controller.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "platform/random.h"
#include "sound/radio_phrase.h"
#include "sound/radio_world.h"
#include "sound/sim_sound_manager.h"

FlightController* flightControllerPtr = nullptr;

namespace {

// The inverse of kMetresPerMile, so both constants must change together.
constexpr float kMilesPerMetre = 0.0005393743f;
constexpr float kMetresPerMile = 1854.0f;

bool isAircraft(const RadioEntity& e) {
  return e.objectType == 1 || e.objectType == 2 || e.objectType == 3 || e.objectType == 28;
}
bool isPilot(const RadioEntity& e) { return e.objectType == 28; }

// In a free-for-all even equal side numbers are enemies, so this test and sidesFriend are exact
// opposites.
bool sidesEnemy(int a, int b) { return isFreeForAllGame() || a != b; }
bool sidesFriend(int a, int b) { return !isFreeForAllGame() && a == b; }

// Enemy or friend of the player's side; without a player, sides 2 and 3 are the enemy.
struct PlayerSide {
  bool present = false;
  int side = 0;
  bool enemy(const RadioEntity& e) const { return present ? sidesEnemy(side, e.side) : (e.side == 2 || e.side == 3); }
  bool friendly(const RadioEntity& e) const { return present ? sidesFriend(side, e.side) : e.side == 1; }
};

// When there is no player key or its entity cannot be read, present stays false and PlayerSide
// falls back to its fixed side numbers.
PlayerSide playerSide(RadioWorld& world, const SimTime& t) {
  PlayerSide out;
  RadioEntity player;
  if (const std::uint32_t key = world.playerKey(); key != 0 && world.entity(key, t, player)) {
    out.present = true;
    out.side = player.side;
  }
  return out;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string format(const char* pattern, int value) {
  char word[32];
  std::snprintf(word, sizeof word, pattern, value);
  return word;
}

// Turns a yaw in radians into degrees from 0 to 360. A yaw of -1.5708 becomes -90 and then 270,
// because the last step lifts the range of -180 to 180 into positive numbers.
float headingDegrees(float yaw) {
  float d = std::fmod(yaw * 180.0f / 3.14159265f, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  if (d < 0.0f) d += 360.0f;
  return d;
}

// The large-aircraft and transport names shared by the type codes 225 and the rest.
const char* transportByName(const std::string& name) {
  if (startsWith(name, "C130") || startsWith(name, "C-130")) return "C130";
  if (startsWith(name, "B707") || startsWith(name, "B-707")) return "B707";
  if (startsWith(name, "IL76") || startsWith(name, "IL-76")) return "IL76";
  return nullptr;
}

}  // namespace

namespace radiowords {

// Whole miles for a MILES word, or -1 when no call should be made: under 1 mile, over 35, negative
// or not finite. Above 10 the value drops to a multiple of 5, so 30,000 m is 16 miles and is
// spoken as 15.
int rangeWord(float metres) {
  if (!std::isfinite(metres) || metres < 0.0f) return -1;
  const int n = static_cast<int>(metres * kMilesPerMetre);
  if (n > 35 || n < 1) return -1;
  return n > 10 ? n / 5 * 5 : n;
}

// Cuts down to the ten below rather than to the nearest one: 47 gives 40. Values under 10 become
// 360, so north is never spoken as 0.
int roundToTens(float degrees) {
  if (!std::isfinite(degrees)) return 360;
  const int d = static_cast<int>(degrees) / 10 * 10;
  return d == 0 ? 360 : d;
}

// The angle in degrees from +y, growing towards -x: a point straight along -x gives about 90, one
// along +x about 270. acos covers only half a circle, so the sign of dx picks the half. 6.28 and
// 57.32484 belong together, as their product is 360.
float bearingTo(const Vector3& position, const Vector3& point) {
  float dx = point.x - position.x;
  float dy = point.y - position.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Two points at the same place have length 0; a scale of 1 avoids the division and the result is
  // then about 90.
  const float scale = length > 0.0f ? 1.0f / length : 1.0f;
  dx *= scale;
  dy *= scale;
  // The forward axis of the zero orientation is +y.
  const float dot = std::fmax(-1.0f, std::fmin(1.0f, dy));
  const float theta = std::acos(dot);
  return -dx >= 0.0f ? theta * 57.32484f : (6.28f - theta) * 57.32484f;
}

// The entity's own call sign counts only for flight numbers 2 to 6, 9 and 10, and only when it is
// not empty. Everything else, a null entity included, answers to "Alpha".
std::string callsignOf(const RadioEntity* entity) {
  if (!entity) return "Alpha";
  const int n = entity->flightNumber;
  const bool named = (n >= 2 && n <= 6) || n == 9 || n == 10;
  return named && !entity->callSign.empty() ? entity->callSign : "Alpha";
}

}  // namespace radiowords

using radiowords::callsignOf;
using radiowords::rangeWord;
using radiowords::roundToTens;

FlightController::FlightController() = default;

// Events reach the controller through the global pointer, so clearing it turns those still to come
// into no-ops. A pointer to another controller is left alone.
FlightController::~FlightController() {
  cancelSimEvent(_timerId);
  if (flightControllerPtr == this) flightControllerPtr = nullptr;
}

// Cancels the old timer first, so a second start does not leave two running. The period is 12 plus
// the network players, held to 0 to 8, and so lies between 12 and 20. A free-for-all gets no
// timer.
void FlightController::start() {
  cancelSimEvent(_timerId);
  if (isFreeForAllGame()) return;
  int period = 12;
  if (RadioWorld* world = UpLink<RadioWorld>::get()) period += std::max(0, std::min(8, world->networkPlayers()));
  const SimTime now = currentSimTime();
  _timerId = scheduleSimEvent(std::make_unique<FlightControllerTimer>(), now + period, period);
  // Whole ticks to let pass before the first scan: 50 / 12 = 4 at the shortest period, 50 / 20 = 2
  // at the longest.
  _skipCount = 50 / period;
}

void FlightController::stop() { cancelSimEvent(_timerId); }

void FlightController::onTimer() {
  ++_ticks;
  if (_skipCount > 0) {
    --_skipCount;
    return;
  }
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world) return;
  const std::uint32_t playerKey = world->playerKey();
  if (playerKey == 0) return;
  // Spends one further tick without a scan. With a period of 12 the first scan therefore comes on
  // the sixth tick at the earliest: four skipped, one used here.
  if (!_regionReady) {
    _regionReady = true;
    return;
  }
  _tickTime = world->now();
  RadioEntity player;
  if (!world->entity(playerKey, _tickTime, player)) return;
  const Vector3 p = player.position;
  if (player.destroyed || !player.controlled) return;
  // Nothing is called while the player is within 50 m of the terrain height. Like the returns
  // above, this leaves the contacts and their seen marks untouched.
  if (std::fabs(p.z - world->terrainHeight(p.x, p.y)) < 50.0f) return;
  _mapShown = world->tacticalMapShown();
  _regionCentre = p;
  std::vector<std::uint32_t> near;
  world->collectNear(p, kSearchRadius, near);
  // Marks are cleared before the scan, set again by updateContact and read by dropUnseen, so these
  // three steps must keep their order.
  for (Contact& c : _contacts) c.seen = 0;
  const PlayerSide sides{true, player.side};
  for (const std::uint32_t key : near) {
    if (key == playerKey || (player.wingmanKey != 0 && key == player.wingmanKey)) continue;
    RadioEntity e;
    if (!world->entity(key, _tickTime, e)) continue;
    if (e.objectType != 28 && e.objectType != 2 && e.objectType != 3) continue;
    if (e.destroyed || !e.controlled) continue;
    const Vector3 q = e.position;
    // Written as a negated comparison so that a height that is not a number is skipped too.
    if (!(q.z > world->terrainHeight(q.x, q.y) + 175.0f)) continue;
    const Vector3 offset{p.x - q.x, p.y - q.y, p.z - q.z};
    const float range = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    const float bearing = radiowords::bearingTo(p, q);
    const float heading = headingDegrees(e.yaw);
    int kind = 0;
    if (sides.friendly(e)) {
      // Friends are called only at close quarters.
      if (!(range <= 10.0f)) continue;
    } else if (sides.enemy(e)) {
      kind = 1;
      // One remainder in nine turns an enemy into kind 2. An undetected enemy becomes kind 3
      // whatever was drawn, as that test comes last.
      if (kov::platform::randomNext() % 9 == 6) kind = 2;
      if (!e.detected) kind = 3;
    }
    updateContact(kind, key, callsignOf(&e), bearing, range, heading, offset);
  }
  dropUnseen();
}

void FlightController::updateContact(int kind, std::uint32_t key, const std::string& name, float bearing, float range,
                                     float heading, const Vector3& offset) {
  // Aircraft outside the named flights all carry the name "Alpha", so they share one call as well.
  // The return comes before seen is set, so this aircraft is not kept alive by the scan.
  for (const Contact& c : _contacts)
    if (c.key != 0 && c.key != key && c.name == name) return;  // one call per flight
  for (Contact& c : _contacts) {
    if (c.key != key) continue;
    c.range = range;
    c.seen = 1;
    const int r = rangeWord(range);
    const bool longForm = _mapShown || r == 10 || r == 20 || r == 30;
    // The range is tested first, so the countdown stands still while the contact is out of calling
    // range. Saving the offset here makes isDue measure movement since the last repeated call.
    if (r != -1 && isDue(c, offset)) {
      c.offset = offset;
      c.countdown = 60;
      sayControllerCall(kind, longForm, roundToTens(bearing), r, roundToTens(heading));
    }
    return;
  }
  // A new contact takes the first empty slot and is announced in the long form. Out of calling
  // range it is stored silently, and with no empty slot it is ignored until a later scan.
  for (Contact& c : _contacts) {
    if (c.key != 0) continue;
    c = Contact{key, range, offset, 60, 1, name};
    const int r = rangeWord(range);
    if (r != -1) sayControllerCall(kind, true, roundToTens(bearing), r, roundToTens(heading));
    return;
  }
}

// Due on every fifth check without large movement, as 60 falls by 12 each time. The step is fixed
// at 12 whatever the timer period, so the wait between repeats grows from 60 to 100 as the period
// goes from 12 to 20.
bool FlightController::isDue(Contact& contact, const Vector3& offset) {
  contact.countdown -= 12;
  if (contact.countdown <= 0) {
    contact.countdown = 60;
    return true;
  }
  const float dx = offset.x - contact.offset.x, dy = offset.y - contact.offset.y, dz = offset.z - contact.offset.z;
  const double moved = std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
  if (!std::isfinite(moved)) return false;
  // Both sides are whole numbers, so the relative position must have changed by at least 6 * 1,854
  // = 11,124 m. 11,000 m gives 5 and is not enough.
  return static_cast<long long>(moved) / static_cast<long long>(kMetresPerMile) > 5;
}

void FlightController::dropUnseen() {
  for (Contact& c : _contacts)
    if (c.seen == 0) c = Contact{};
}

// The kind fixes the action and description words; an unknown kind says nothing. The long form
// adds the player's call sign, the heading and the description to what the short form carries.
void FlightController::sayControllerCall(int kind, bool longForm, int bearing, int miles, int heading) {
  const char* description = nullptr;
  const char* action = nullptr;
  switch (kind) {
    case 0: description = "DESC_FRIENDS", action = "NULL"; break;
    case 1: description = "DESC_TARGET", action = "FREE_TO_ENGAGE"; break;
    case 2: description = "DESC_TARGET", action = "TRGT_ALRDY_ENGAGE"; break;
    case 3: description = "DESC_UNID_CONTACT", action = "PLEASE_IDENTIFY"; break;
    default: return;
  }
  RadioWorld* world = UpLink<RadioWorld>::get();
  RadioEntity player;
  const bool hasPlayer = world && world->entity(world->playerKey(), _tickTime, player);
  // The numbers are padded to fixed widths to form the word keys: bearing 40 becomes BEARING040
  // and 5 miles becomes MILES05.
  const std::string bearingWord = format("BEARING%03d", bearing);
  const std::string milesWord = format("MILES%02d", miles);
  const std::string headingWord = format("HEADING%03d", heading);
  static RadioPhrase phrase;
  PhraseArgs args;
  if (longForm) {
    args.addStringValue(callsignOf(hasPlayer ? &player : nullptr) + "_r")
        .addStringValue(bearingWord)
        .addStringValue(milesWord)
        .addString(action)
        .addStringValue(headingWord)
        .addString(description);
    phrase.build("ACFT_FCTRL_LONG", args);
  } else {
    args.addStringValue(bearingWord).addStringValue(milesWord).addString(action);
    phrase.build("ACFT_FCTRL_SHORT", args);
  }
  if (world) world->postCockpitMessage(phrase.text());
  if (simSoundManagerPtr) simSoundManagerPtr->sayPhrase(phrase);
}

// Names who is speaking or meant: call sign Alpha as leader gives ALPHALEADER, while flight number
// 0 uses up to 19 characters of the entity's name. Roles starting with OTHER come back empty,
// which callers take as a reason to stay silent.
std::string FlightController::roleWord(const RadioEntity& entity) {
  std::string role;
  if (entity.flightNumber != 0) {
    role = entity.callSign + (entity.isLeader ? "Leader" : "Wingman");
  } else {
    role = entity.name.substr(0, 19) + " - No formation";
  }
  role = upper(role);
  if (startsWith(role, "OTHER")) role.clear();
  return role;
}

// Object types 1 and 2 go by name alone, the rest by type code, with the name splitting codes that
// cover several aircraft. The prefixes are compared case-sensitively, and an unmatched aircraft
// falls back to a general word.
std::string FlightController::aircraftTypeWord(const RadioEntity& e) {
  const std::string& n = e.name;
  if (e.objectType == 1 || e.objectType == 2) {
    if (startsWith(n, "MI24") || startsWith(n, "MI-24")) return "MI24";
    if (startsWith(n, "MI8") || startsWith(n, "MI-8")) return "MI8";
    if (startsWith(n, "UH60") || startsWith(n, "UH-60")) return "UH60";
    if (startsWith(n, "CH53") || startsWith(n, "CH-53")) return "CH53";
    return "AIRTARGET";
  }
  switch (e.typeCode) {
    case 100: return "F16";
    case 110: return "F15";
    case 120: return "F4";
    case 130: return "KESTREL";
    case 140: return "LYNX";
    case 150: return "MIG21";
    case 160: return startsWith(n, "SU22") || startsWith(n, "SU-22") ? "SU22" : "MIG23";
    case 170: return "MIG25";
    case 180: return "MIG29";
    case 190: return "MIRAGE";
    case 200: return "PHANTOMX";
    case 210: return "MIG17";
    case 220:
      if (startsWith(n, "SU24") || startsWith(n, "SU-24")) return "SU24";
      if (startsWith(n, "SU22") || startsWith(n, "SU-22")) return "SU22";
      if (startsWith(n, "TU22") || startsWith(n, "TU-22")) return "TU22";
      return "AIRTARGET";
    case 225:
      if (const char* word = transportByName(n)) return word;
      return "LARGEAIRCRAFT";
    default:
      if (const char* word = transportByName(n)) return word;
      return "AIRTARGET";
  }
}

// Object type 9 is settled before the type code is looked at.
std::string FlightController::groundTargetWord(const RadioEntity& e) {
  if (e.objectType == 9) return "IRSAM";
  switch (e.typeCode) {
    case 250: return "TANK";
    case 260: return "TRUCK";
    case 270: return startsWith(e.name, "SCUD") ? "SCUD" : "ARMOREDVEHICLE";
    case 280: return "SOFTVEHICLE";
    case 290:
    case 300:
    case 310:
    case 320:
    case 330:
    case 340: return "SAM";
    case 350: return "AAA";
    case 360: return "GUNDISH";
    case 370: return "SHIP";
    case 380: return "PATROLSHIP";
    case 390: return "MISSILESHIP";
    case 400: return "BUILDING";
    case 410: return "NUCLEARREACTOR";
    case 420: return "BRIDGE";
    case 450: return "RUNWAY";
    default: return "GROUNDTARGET";
  }
}

// arg2 is added only when stringCount is above 1, so the count must match the number of words the
// template takes.
bool FlightController::say(const char* templateKey, const std::string& arg1, const std::string& arg2, int stringCount) {
  static RadioPhrase phrase;
  PhraseArgs args;
  args.addStringValue(arg1);
  if (stringCount > 1) args.addStringValue(arg2);
  phrase.build(templateKey, args);
  if (RadioWorld* world = UpLink<RadioWorld>::get()) world->postCockpitMessage(phrase.text());
  if (simSoundManagerPtr) simSoundManagerPtr->sayPhrase(phrase);
  return true;
}

// Picks a template by who shot whom as seen from the player's side, then filters repeats. Without
// a readable killer no template is chosen and nothing is said. The templates need a pilot, object
// type 28, as the one named first: the shooter, or the victim in the two SHOT_BY cases.
void FlightController::sayShotReport(std::uint32_t victimKey, std::uint32_t killerKey) {
  ++_reports;
  if (isFreeForAllGame()) return;
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world) return;
  const SimTime now = world->now();
  RadioEntity v, k;
  if (!world->entity(victimKey, now, v)) return;  // the victim has gone: the report ends
  const bool hasKiller = killerKey != 0 && world->entity(killerKey, now, k);
  const PlayerSide sides = playerSide(*world, now);
  const bool hostile = hasKiller ? sidesEnemy(k.side, v.side) : (v.side == 2 || v.side == 3);
  const bool due = _shotInterval.due(now) != 0;
  const char* key = nullptr;
  std::string first, second, third;
  if (hasKiller) {
    const bool kAir = isAircraft(k), vAir = isAircraft(v);
    if (hostile && kAir && vAir && sides.enemy(v) && isPilot(k)) {
      key = "SHOT_ENEMY", first = roleWord(k), second = aircraftTypeWord(v);
    } else if (hostile && kAir && vAir && !sides.enemy(v) && isPilot(v)) {
      key = "SHOT_BY_ENEMY", first = roleWord(v), third = aircraftTypeWord(k);
    } else if (hostile && kAir && !vAir && !sides.enemy(k) && isPilot(k)) {
      key = "SHOT_GROUND_TARGET", first = roleWord(k), second = groundTargetWord(v);
    } else if (hostile && !kAir && sides.enemy(k) && isPilot(v)) {
      key = "SHOT_BY_GROUND_TARGET", first = roleWord(v), third = groundTargetWord(k);
    } else if (!hostile && !sides.enemy(k) && kAir && isPilot(k)) {
      key = "SHOT_FRIENDLY_PHRASE", first = roleWord(k), second = vAir ? aircraftTypeWord(v) : groundTargetWord(v);
    }
  }
  // Limits a run of ground kills by one shooter between two due times. If TANK is reported when
  // due, a following TRUCK is named, the next different target is spoken as MULTITARGET, and
  // further ones clear first and so stay silent.
  if (key && std::string(key) == "SHOT_GROUND_TARGET") {
    if (due) {
      _multiTargetCount = 1;
    } else if (!first.empty() && _lastFirst == first && _lastSecond != second) {
      if (_multiTargetCount == 2) second = "MULTITARGET";
      if (_multiTargetCount > 2) first.clear();
      ++_multiTargetCount;
    }
  }
  if (!key || first.empty()) return;
  // Inside the interval an exact repeat of the last report is dropped; once due, the same report
  // may be spoken again.
  if (!due && _lastTemplate == key && _lastFirst == first && _lastSecond == second && _lastThird == third) return;
  say(key, first, second.empty() ? third : second, 2);
  _lastTemplate = key, _lastFirst = first, _lastSecond = second, _lastThird = third;
}

// Shared path of the single-aircraft reports: enemies of the player and empty roles are silent.
// word2 may be null, and the template then gets the role alone.
void FlightController::sayEvent(std::uint32_t key, const char* templateKey, const char* word2, std::string* lastRole) {
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world) return;
  const SimTime now = world->now();
  RadioEntity e;
  if (!world->entity(key, now, e)) return;
  // The player's own flight is never its enemy, not even in a free-for-all.
  const std::uint32_t player = world->playerKey();
  const bool ownFlight = key == player || (e.leaderKey != 0 && e.leaderKey == player);
  if (!ownFlight && playerSide(*world, now).enemy(e)) return;
  const std::string role = roleWord(e);
  if (role.empty()) return;
  if (lastRole) {
    // The same role twice in a row is reported once; it can be heard again after another role has
    // been reported through the same memory.
    if (*lastRole == role) return;
    *lastRole = role;
  }
  say(templateKey, role, word2 ? word2 : "", word2 ? 2 : 1);
}

void FlightController::sayCrashed(std::uint32_t key) {
  ++_reports;
  if (isFreeForAllGame()) return;
  sayEvent(key, "CRASHED_PHRASE", nullptr, nullptr);
}

// The count and the last waypoint are recorded even when nothing is spoken, as with waypoint 0 or
// in a free-for-all.
void FlightController::sayPassWaypoint(std::uint32_t key, int waypoint) {
  ++_waypointCalls;
  _lastWaypoint = waypoint;
  if (isFreeForAllGame() || waypoint == 0) return;
  // The temporary string lives until sayEvent has returned, so its c_str pointer is valid for the
  // whole call.
  sayEvent(key, "PASS_WAYPT_PHRASE", format("G%d", waypoint).c_str(), nullptr);
}

void FlightController::sayLanded(std::uint32_t key) { sayEvent(key, "LANDED_PHRASE", nullptr, &_lastLandedRole); }

void FlightController::sayAirborne(std::uint32_t key) { sayEvent(key, "AIRBORNE_PHRASE", nullptr, &_lastAirborneRole); }

void FlightController::sayEjected(std::uint32_t key) {
  if (isFreeForAllGame()) return;
  sayEvent(key, "EJECTED_PHRASE", nullptr, nullptr);
}

// Fills the three outputs only when it returns true; a key of 0, an unreadable entity or one
// without motion gives false.
bool FlightController::describeTarget(std::uint32_t key, std::string& word, int& miles, int& bearing) {
  RadioWorld* world = UpLink<RadioWorld>::get();
  if (!world || key == 0) return false;
  RadioEntity e, player;
  if (!world->entity(key, world->now(), e) || !e.hasMotion) return false;
  Vector3 p = _regionCentre;
  // Without a readable player, the centre of the last scan serves as the point to measure from.
  if (world->entity(world->playerKey(), _tickTime, player)) p = player.position;
  const Vector3 q = e.position;
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  const float range = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The bound keeps the conversion to int in range; anything beyond it becomes 1. Unlike rangeWord
  // there is no upper limit, so 47 miles gives 45, and less than a mile is raised to 1.
  int n = std::isfinite(range) && range < 1.0e9f ? static_cast<int>(range * kMilesPerMetre) : 1;
  if (n > 10) n = n / 5 * 5;
  miles = std::max(1, n);
  bearing = roundToTens(radiowords::bearingTo(p, q));
  word = aircraftTypeWord(e);
  if (word == "AIRTARGET" || word == "LARGEAIRCRAFT") word = "target";
  return true;
}

// The event holds no controller of its own, so it does nothing once the global pointer is null.
void FlightControllerTimer::execute() {
  if (flightControllerPtr) flightControllerPtr->onTimer();
}

void FlightControllerReport::execute() {
  if (flightControllerPtr) flightControllerPtr->sayShotReport(_victim, _killer);
}

void FlightControllerCrashedReport::execute() {
  if (flightControllerPtr) flightControllerPtr->sayCrashed(_key);
}
