// The player aircraft's cockpit logic (entity component slot 13): the command handler for
// the game events routed to the cockpit, the cockpit-state record and the message list.
// The avionics come later; until then the handler does the least a flight needs: the stick,
// throttle, rudder, flaps, gear, brakes and hook go to the flight model, fire and the
// weapon choice to the player's weapon stations, eject to the ejection.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "kernel/sim_time.h"
#include "motion/model_motion.h"

class CEntity;
class EntityId;

// What the cockpit asks of its aircraft and of the world around it: the entity layer sits
// above the cockpit, so the world installs it (UpLink<CockpitAircraft>); without it the
// commands reach nothing.
class CockpitAircraft {
 public:
  virtual ~CockpitAircraft() = default;
  // Whether the aircraft is flown by the player on this machine (control mode 3).
  virtual bool playerControlled(const CEntity& aircraft) = 0;
  // A control input for the aircraft's flight model.
  virtual void motionInput(CEntity& aircraft, const MotionInput& input) = 0;
  // A flight-model parameter of the aircraft at t (0 when it has no flight model).
  virtual float motionParameter(CEntity& aircraft, int parameter, const SimTime& t) = 0;
  // The weapon stations: filled when the cockpit starts, emptied when it stops.
  virtual void rackWeapons(CEntity& aircraft) = 0;
  virtual void clearWeapons(CEntity& aircraft) = 0;
  // The trigger of the gun (gun true) or of the selected store station pressed or released.
  virtual void trigger(CEntity& aircraft, bool gun, bool pressed, const SimTime& t) = 0;
  // Steps the store station choice by +1 or -1, or selects a station (direction 0).
  virtual void selectStation(CEntity& aircraft, int direction, int station) = 0;
  // One press of the eject key.
  virtual void ejectPressed(CEntity& aircraft, const SimTime& t) = 0;
  // The cameras the cockpit steers (0 the main camera, 1 the second view's): the current
  // view mode, the view offsets or weapon steering from two deflections, and the second
  // camera's weapon view of a released weapon. Nothing without cameras.
  virtual int viewMode(int camera) {
    (void)camera;
    return 0;
  }
  virtual void panView(int camera, int second, int first, const SimTime& t) { (void)camera, (void)second, (void)first, (void)t; }
  virtual void setWeaponView(CEntity& weapon, const SimTime& t) { (void)weapon, (void)t; }
};

// The program-wide cockpit message list: 40 lines of 128 characters in rotating order.
class CockpitMessageList {
 public:
  static constexpr int kLines = 40;
  static constexpr int kLineLength = 128;

  CockpitMessageList();
  // Appends one line (cut to the line length), reusing the oldest slot.
  void addLine(std::string_view text);
  // Appends a text broken at blanks into lines of at most width characters.
  void addWrapped(std::string_view text, int width = 40);
  // The line i places back from the newest (0 the newest).
  std::string_view line(int newestIndex) const;

  int lineCount = kLines;
  std::array<std::array<char, kLineLength>, kLines> lines{};
  std::uint8_t flag = 0;
  std::array<int, kLines> order{};
  int word = 0;
};

extern CockpitMessageList* cockpitMessageListPtr;

class MCockpit {
 public:
  // One command the cockpit received.
  struct Command {
    int code;
    std::int32_t data0;
    std::int32_t data1;
    int flag;
  };

  explicit MCockpit(CEntity* owner);
  virtual ~MCockpit();
  MCockpit(const MCockpit&) = delete;
  MCockpit& operator=(const MCockpit&) = delete;

  // start racks the weapons and takes the controls as the flight model left them; stop
  // releases the trigger and empties the stations.
  virtual void start();
  virtual void stop();
  virtual void refresh() {}
  virtual void reset() {}

  // The command handler for game-event codes routed to the cockpit (flag 1 only for
  // GEV_EJECT). Returns 0; does nothing for a null cockpit.
  static int handleCommand(MCockpit* cockpit, int code, const std::int32_t* data, int flag);
  // Cheat sub-commands 4, 12, 25, 27, 28.
  static int cheatCommands(MCockpit* cockpit, const std::int32_t* data);
  // What the two handlers hand the cockpit (the cheat command as code 110).
  virtual void receiveCommand(const Command& command);
  virtual void receiveCheat(const Command& command);

  // Per-frame update that fills the cockpit-state record.
  void update();
  // Flight-model parameter 0 of the own aircraft and whether it applies to the view.
  void motionValueForView(float* value, int* applies) const;
  void clearDisplayToggle() { _displayToggle = 0; }
  CEntity* designatedTarget() const { return _designatedTarget; }
  CEntity* sensorTarget() const { return _sensorTarget; }
  CEntity* weaponCameraTarget() const { return _weaponCameraTarget; }
  void onHit(float damage, const EntityId& killer);
  // A station released weapon (of type code typeCode) at t: stores become the weapon-camera
  // target, and a designated weapon is shown by the second camera's weapon view.
  void storeReleased(CEntity* weapon, std::int32_t typeCode, const SimTime& t);
  void addScoreDeaths(int count) { _deaths += count; }
  void addScoreKills(int count) { _kills += count; }
  bool hasFireOrEngineFailure() const { return _fireOrEngineFailure; }
  void onMissileLaunched(CEntity* launcher) { _incomingLauncher = launcher; }
  void onMissileGone() { _incomingLauncher = nullptr; }

  CEntity* owner() const { return _owner; }
  int stateWord() const { return _stateWord; }

  // The view target of view modes 22 to 24.
  CEntity* _viewTarget = nullptr;

  // Targets the sensors and the weapon camera will set.
  void setDesignatedTarget(CEntity* e) { _designatedTarget = e; }
  void setWeaponCameraTarget(CEntity* e) { _weaponCameraTarget = e; }
  void setSensorTarget(CEntity* e) { _sensorTarget = e; }
  int displayToggle() const { return _displayToggle; }
  void setDisplayToggle(int v) { _displayToggle = v; }
  int kills() const { return _kills; }
  int deaths() const { return _deaths; }
  int hits() const { return _hits; }

  // The switch positions the cockpit keeps (1: down, set, on).
  int gearDown() const { return _gearDown; }
  int flapsDown() const { return _flapsDown; }
  int brakesOn() const { return _brakesOn; }
  int hookDown() const { return _hookDown; }
  // The player's autopilot mode: 0 off, 1 level flight, 2 the route.
  int autopilotMode() const { return _autopilotMode; }

 private:
  // The flight-model side of a command: false when the code is not one of them.
  bool controlCommand(const Command& command, CEntity& aircraft, CockpitAircraft& link, const SimTime& t);
  // Flips a switch and tells the flight model its new position.
  void toggleSwitch(int& position, std::int32_t inputType, CEntity& aircraft, CockpitAircraft& link,
                    const SimTime& t);

  int _gearDown = 1;
  int _flapsDown = 0;
  int _brakesOn = 0;
  int _hookDown = 0;
  int _autopilotMode = 0;
  bool _triggerHeld = false;
  bool _gunHeld = false;

  CEntity* _owner;
  CEntity* _designatedTarget = nullptr;
  CEntity* _sensorTarget = nullptr;
  CEntity* _weaponCameraTarget = nullptr;
  CEntity* _incomingLauncher = nullptr;
  int _displayToggle = 0;
  int _stateWord = 0;
  bool _fireOrEngineFailure = false;
  int _kills = 0;
  int _deaths = 0;
  int _hits = 0;
};

// The player aircraft's cockpit; null without a player aircraft.
extern MCockpit* playerCockpitPtr;

// The contact list of the player's cockpit.
class ContactList {
 public:
  static ContactList& instance();
  CEntity* selectedThreat() const { return _selected; }
  // The nearest threat within 370800 m.
  CEntity* nearestThreat() const { return _nearest; }
  void setThreats(CEntity* selected, CEntity* nearest) {
    _selected = selected;
    _nearest = nearest;
  }

 private:
  CEntity* _selected = nullptr;
  CEntity* _nearest = nullptr;
};
