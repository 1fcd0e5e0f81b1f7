// The player aircraft's cockpit logic (entity component slot 13), what it asks of its
// aircraft, and the cockpit message list. The command handler (cockpit_commands.cpp) turns
// the game events aimed at the aircraft into cockpit actions; the system modes and MFD
// pages are chosen in system_modes.cpp; the commands and events that peers' copies of the
// aircraft must follow travel as network messages (cockpit_net_messages.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_messages.h"
#include "cockpit/cockpit_parts.h"
#include "cockpit/cockpit_sounds.h"
#include "cockpit/cockpit_subsystem.h"
#include "cockpit/designation.h"
#include "cockpit/hud_modes.h"
#include "cockpit/navigation.h"
#include "cockpit/off_view.h"
#include "cockpit/screen_projection.h"
#include "cockpit/sensor_radar.h"
#include "cockpit/sensor_suite.h"
#include "cockpit/sms_subsystem.h"
#include "kernel/interval_timer.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/model_motion.h"

class CEntity;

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
  // Arms the aircraft's stations with the mission's armament (through sms().armStation);
  // called when the stores start with no station armed.
  virtual void rackWeapons(CEntity& aircraft) = 0;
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
  // The main camera looks out of the aircraft's cockpit.
  virtual void setCockpitView(CEntity& aircraft, const SimTime& t) { (void)aircraft, (void)t; }
  // The aircraft's exterior model is shown again (the cockpit stopped).
  virtual void showExterior(CEntity& aircraft) { (void)aircraft; }

  // The aircraft's model number (the type code of its name); -1 when it has none.
  virtual std::int32_t modelNumber(const CEntity& aircraft) {
    (void)aircraft;
    return -1;
  }
  // Whether a flight model flies the aircraft (the ground-contact value means nothing
  // before one does).
  virtual bool flying(CEntity& aircraft) {
    (void)aircraft;
    return true;
  }
  // The aircraft's pose at t; false when it has none.
  virtual bool pose(CEntity& aircraft, const SimTime& t, SixDegFreedom* out) {
    (void)aircraft, (void)t, (void)out;
    return false;
  }
  // The terrain height below a point (0 without terrain).
  virtual float terrainHeight(float x, float y) {
    (void)x, (void)y;
    return 0.0f;
  }
  // The height of the model's wheels below its reference point.
  virtual float modelSize(const CEntity& aircraft) {
    (void)aircraft;
    return 0.0f;
  }
  // The clock's time-compression factor (0 with a network game's clock).
  virtual int timeCompression() { return 1; }
  // The aircraft's velocity at t; false when it has no motion.
  virtual bool velocity(CEntity& aircraft, const SimTime& t, Vector3* out) {
    (void)aircraft, (void)t, (void)out;
    return false;
  }
  // The pose of a camera (0 the main one) at t; false without cameras.
  virtual bool cameraPose(int camera, const SimTime& t, SixDegFreedom* out) {
    (void)camera, (void)t, (void)out;
    return false;
  }
  // The current camera's two view angles and two view offsets at t (zeros without one).
  virtual void viewAngles(const SimTime& t, float out[4]) {
    (void)t;
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  }
  // An entity's position and velocity at t, and its life status (-1 without one).
  virtual bool entityPosition(CEntity& entity, const SimTime& t, Vector3* out) {
    (void)entity, (void)t, (void)out;
    return false;
  }
  virtual Vector3 entityVelocity(CEntity& entity, const SimTime& t) {
    (void)entity, (void)t;
    return {};
  }
  virtual std::int32_t entityStatus(CEntity& entity) {
    (void)entity;
    return -1;
  }
  // The aircraft's packed identity key (0 without one).
  virtual std::uint32_t entityKey(const CEntity& entity) {
    (void)entity;
    return 0;
  }
  // Whether this machine decides for the aircraft (always outside a network game).
  virtual bool localAuthority(const CEntity& aircraft) {
    (void)aircraft;
    return true;
  }
  // The engine sound of the aircraft follows the throttle.
  virtual void refreshEngineSound(CEntity& aircraft, const SimTime& t) { (void)aircraft, (void)t; }
  // The fixed-wing flight model reads the throttle axis again.
  virtual void readPlayerThrottle(CEntity& aircraft, const SimTime& t) { (void)aircraft, (void)t; }
  // Camera operations of a camera (0 the main camera, 1 the second view's): a move command
  // (the camera keys' codes), the fly-by view of an entity, an outside view attached to an
  // entity, the view from the aircraft toward an entity; the second view's zoom follows
  // its camera's zoom factor.
  virtual void moveCamera(int camera, int command, const SimTime& t) { (void)camera, (void)command, (void)t; }
  virtual void setFlyByView(CEntity& target, const SimTime& t) { (void)target, (void)t; }
  virtual void attachOutsideView(CEntity& target, const SimTime& t) { (void)target, (void)t; }
  virtual void setPlayerToTargetView(CEntity& target, const SimTime& t) { (void)target, (void)t; }
  virtual void followSecondViewZoom() {}
  // The weapon camera seen from the eye pose at t: its steering angles (rad) and the
  // current camera's zoom; false without cameras.
  virtual bool weaponCameraAngles(const SimTime& t, const SixDegFreedom& eye, float* azimuth, float* elevation,
                                  float* zoom) {
    (void)t, (void)eye, (void)azimuth, (void)elevation, (void)zoom;
    return false;
  }
  // A guided weapon's own guidance state while it flies (2 searching, 3 guided).
  virtual std::int32_t weaponGuidanceState(CEntity& weapon) {
    (void)weapon;
    return 1;
  }
  // Steers a flying guided weapon toward the point.
  virtual void steerWeapon(CEntity& weapon, const Vector3& point, const SimTime& t) { (void)weapon, (void)point, (void)t; }
};

// The target the cockpit hands the overlay handlers and the stores: a point, or an entity.
struct OverlayTarget {
  Vector3 point;
  CEntity* entity = nullptr;
};
extern OverlayTarget overlayTargetRecord;

// The flight window's screen as the cockpit asks it: whether a point lies in the cockpit's
// view rectangle, whether it lies in the outside view a shown panel leaves, the cockpit
// renderer's reference point and its cursor, and the flight window's aim point. The shell
// installs it (UpLink<CockpitScreen>); without it the whole 640 x 480 screen is the view,
// no panel shows, both points are the screen's centre and there is no aim point.
class CockpitScreen {
 public:
  virtual ~CockpitScreen() = default;
  virtual bool pointInView(std::int32_t x, std::int32_t y) = 0;
  virtual bool pointInOutsideView(std::int32_t x, std::int32_t y) = 0;
  virtual ScreenPoint referencePoint() = 0;
  virtual ScreenPoint cursor() = 0;
  // False when the flight window keeps none.
  virtual bool aimPoint(Vector3* out) = 0;
};

// The cockpit descriptions of the cockpit renderer: the number of MFDs (1..3) of a cockpit
// type and its two further values. The renderer's layer installs it
// (UpLink<CockpitDescriptions>); without it a cockpit keeps the values it has.
struct CockpitDescription {
  std::int32_t mfdCount = 3;
  std::int32_t second = 1;
  std::int32_t third = 1;
};

class CockpitDescriptions {
 public:
  virtual ~CockpitDescriptions() = default;
  // False when the type has no description.
  virtual bool describe(std::int32_t cockpitType, CockpitDescription* out) = 0;
};

// The program-wide cockpit message list: 40 lines of 128 characters in rotating order. It is
// also the chat history: the chat line keeps the line being typed in pending and sets typing
// while it has the keyboard focus.
class CockpitMessageList {
 public:
  static constexpr int kLines = 40;
  static constexpr int kLineLength = 128;

  CockpitMessageList();
  // Appends one line (cut to the line length), reusing the oldest slot.
  void addLine(std::string_view text);
  // Appends a text broken at blanks into lines of at most width characters.
  void addWrapped(std::string_view text, int width = 40);
  // A message or chat line: shorter than 40 characters one line; otherwise the first line
  // ends at the last blank among its characters 2 to 40 (kept) or after 40 characters, and
  // the rest is added wrapped at 40.
  void addMessage(std::string_view text);
  void setPending(std::string_view text);
  std::string_view pendingLine() const { return std::string_view(pending.data()); }
  // The line i places back from the newest (0 the newest).
  std::string_view line(int newestIndex) const;

  int lineCount = kLines;
  std::array<std::array<char, kLineLength>, kLines> lines{};
  std::array<char, kLineLength> pending{};
  std::array<int, kLines> order{};
  std::int32_t typing = 0;
};

extern CockpitMessageList* cockpitMessageListPtr;

// The cockpit logic of the aircraft the player flies (entity component 13): its avionics as
// embedded subsystems, the cockpit-wide selections (MFD pages, system mode, colour step,
// autopilot) and the life cycle the flight drives: selectType when the mission builds the
// aircraft, reset, start with the flight, update every rendered frame, stop.
class MCockpit : public CockpitSubsystem {
 public:
  // One command the cockpit received.
  struct Command {
    int code;
    std::int32_t data0;
    std::int32_t data1;
    int flag;
  };
  static constexpr int kSoundSlots = 13;
  static constexpr int kEventSlots = 13;
  // The period of the quick and the slow update events (s).
  static constexpr double kQuickPeriod = 0.25;
  static constexpr double kSlowPeriod = 2.0;

  explicit MCockpit(CEntity* owner);
  ~MCockpit() override;
  MCockpit(const MCockpit&) = delete;
  MCockpit& operator=(const MCockpit&) = delete;

  // The life cycle. start tells a first start (after selectType or reset) from a restart
  // after stop; stop does nothing when the cockpit is stopped already; update runs only
  // while the cockpit is started and returns 1 when it ran.
  void start() override;
  void stop() override;
  void selectType() override;
  void reset() override;
  std::int32_t update() override;
  virtual void refresh() {}

  // The work of the two periodic events.
  void quickUpdate();
  void slowUpdate();

  // Appends a text to the cockpit message list: the first character upper-cased (in a copy,
  // never in the caller's text), cut at the last blank before 40 characters, the rest
  // wrapped at 40. Nothing while text messages are off or for a null text.
  static void postCockpitMessage(const char* const* text);

  // The command handler for game-event codes routed to the cockpit (flag 1 only for
  // GEV_EJECT). Returns 0; does nothing for a null cockpit.
  static int handleCommand(MCockpit* cockpit, int code, const std::int32_t* data, int flag);
  // Cheat sub-commands 4, 12, 25, 27, 28.
  static int cheatCommands(MCockpit* cockpit, const std::int32_t* data);
  // What the two handlers hand the cockpit (the cheat command as code 110).
  virtual void receiveCommand(const Command& command);
  virtual void receiveCheat(const Command& command);

  // Flight-model parameter 0 of the own aircraft and whether it applies to the view.
  void motionValueForView(float* value, int* applies) const;
  void clearDisplayToggle() { _overlayFullView = 0; }
  // The sensors' target, kept as the cockpit's target; without one, the target kept last.
  CEntity* sensorTarget();
  // Where the target is: the sensors' target, else the cockpit's target or designated
  // entity; true for one of them. Without any, the designated ground point and false.
  bool targetPosition(Vector3* out) const;
  CEntity* weaponCameraTarget() const { return _lastWeapon; }
  // A hit of this damage fraction by the weapon of that packed key and type code: the jolt
  // and hit sound of the player, and for 0 < damage < 1 a failure picked at random.
  void onHit(float damage, std::uint32_t hitterKey, std::int32_t hitterTypeCode);
  // Applies failure 1..24: its bits, its effects on the systems, the lamps, text and
  // sound; in a network game the owner sends it to the peers first. Other codes do nothing.
  void applyFailure(int code);
  // The fire-extinguisher command: clears the engine fires and cut-outs once per flight;
  // false when there was no fire or the extinguisher is spent.
  bool useExtinguisher();
  // Moves gear leg 1..3; immediate (a copy from the network) completes the move at once.
  // 1 when the leg moves.
  std::int32_t moveLandingGear(bool retract, int leg, bool immediate);
  // The threat lamps from the threat list, every frame.
  void updateThreatLamps();
  // A sound of this cockpit: played only for the local player's started cockpit; the play
  // id, 0 when nothing played.
  std::uint32_t playSound(int category, int index);
  bool localAuthority() const;
  // A station released weapon (of type code typeCode) at t: stores become the weapon-camera
  // target, and a designated weapon is shown by the second camera's weapon view.
  void storeReleased(CEntity* weapon, std::int32_t typeCode, const SimTime& t);
  // The aircraft's kill or death total: kept, and in a network game entered for the
  // session player who holds the aircraft's seat in the cockpit's score list.
  void addScoreDeaths(int deaths);
  void addScoreKills(int kills);
  bool hasFireOrEngineFailure() const { return _fireOrEngineFailure; }
  // A missile was launched at the aircraft, and it ended.
  void onMissileLaunch(CEntity* launcher, CEntity* missile);
  void onMissileGone(CEntity* launcher, CEntity* missile);

  CEntity* owner() const { return _owner; }
  std::uint32_t ownerKey() const;
  int stateWord() const { return _stateWord; }

  // The own aircraft's pose, velocity and flight values at t.
  const OwnFlightState& ownFlight(const SimTime& t);
  // The main camera's view mode and pose.
  int viewMode() const;
  bool cameraPose(SixDegFreedom* out) const;
  // The flight window's screen (see CockpitAircraft).
  bool screenPointInView(std::int32_t x, std::int32_t y) const;
  bool pointInOutsideView(std::int32_t x, std::int32_t y) const;
  ScreenPoint referenceScreenPoint() const;
  ScreenPoint panelCursor() const;
  // The point the cockpit aims at: far along the camera's view outside the cockpit views,
  // else the flight window's aim point.
  Vector3 lookPoint();
  // The selected weapon's envelope against the target; false when it has none.
  bool weaponEnvelope(CEntity* target, WeaponEnvelope* out);
  bool entityPosition(CEntity& entity, Vector3* out) const;
  Vector3 entityVelocity(CEntity& entity) const;
  // The seeker class (1..4) of the selected missile; 0 for none or another weapon.
  int selectedSeekerClass() const;
  // The speed (m/s) the selected store loses along the nose at release; 0 for a missile.
  float selectedWeaponSpeedLoss() const;

  // The cockpit's own sounds, only for the local player's aircraft while started.
  std::uint32_t playSound(const SoundKey& key);
  void stopSound(std::uint32_t playId);
  bool isPlayerAircraft() const;
  // The warning cue of the frame: low altitude, dive, or the target inside the minimum
  // range (1); enable is cleared when none holds.
  std::int32_t updateCues(const SixDegFreedom& pose, float terrainHeight, const SimTime& t, int* enable);
  // A cheat sub-command.
  void cheat(int code);
  // The refuel cheat: fills the internal tank while a flight model flies the aircraft
  // inverted or under negative g, and says so.
  void cheatRefuel();
  bool safetyOverride() const { return _safetyOverride != 0; }

  // The HUD mode (0..9) and its handlers.
  std::int32_t currentMode() const { return _modeIndex; }
  // Selects the mode and restarts its handler; a mode outside 0..9 is ignored.
  void setCurrentMode(std::int32_t mode);
  bool isWeaponMode() const { return _modeIndex == 0 || (_modeIndex >= 4 && _modeIndex <= 8); }
  ModeHandlerSet& modeHandlers() { return _modeHandlers; }
  CEntity* pickEntityUnderCursor(CEntity* exclude);
  // The target the cockpit offers to others: the sensors' target, else the seeker's or the
  // radar's ground target in modes 1 and 8, else the last target while it is not destroyed.
  CEntity* designatedTarget();

  // The sensors' side of the cockpit. A radar of another entity locks or releases this
  // aircraft (fromNetwork: the lock came as a network message); the lockers in the threat
  // list now.
  void onRadarLock(CEntity* by, bool fromNetwork);
  void onRadarUnlock(CEntity* by, bool fromNetwork);
  std::vector<CEntity*> radarLocks() const;
  // The bearing of the target from the reference (null: this aircraft) relative to the
  // reference's heading, in [-pi, pi]; 0 for a null target.
  float relativeBearing(CEntity* target, CEntity* reference) const;
  // The rate (m/s) at which this aircraft closes on the target; 0 for a null target.
  float closureRate(CEntity* target) const;
  // The radar's keys: range up and down, next and previous target, a fresh scan; false
  // for any other code.
  bool sensorCommand(const Command& command);

  // The view target of view modes 22 to 24.
  CEntity* _viewTarget = nullptr;

  // Targets the sensors and the weapon camera will set.
  void setDesignatedTarget(CEntity* e) { _designatedTarget = e; }
  void setWeaponCameraTarget(CEntity* e) { _lastWeapon = e; }
  void setSensorTarget(CEntity* e) { _target = e; }
  int displayToggle() const { return _overlayFullView; }
  void setDisplayToggle(int v) { _overlayFullView = v; }
  int kills() const { return _kills; }
  int deaths() const { return _deaths; }
  int hits() const { return _hits; }

  // The player's autopilot: 0 off, 1 engaged (level flight), 2 flying the route.
  int autopilotMode() const { return _autopilotState; }

  // A command from a peer's copy of this aircraft: only the codes whose effect every machine
  // must see (flaps, gear, speed brakes, eject, drag chute, ECM, extinguisher) run, with the
  // peer's data; any other code is dropped.
  static bool isNetworkCommand(int code);
  void receiveNetworkCommand(int code, std::int32_t data0, std::int32_t data1, int forced);
  // A peer's radar locks (lock 1) or releases this aircraft; an unknown locker is ignored.
  void receiveNetworkLock(CEntity* locker, bool lock);
  // A failure the deciding machine applied to this aircraft (codes 1..24; others ignored).
  void receiveNetworkFailure(int failure);

  // System modes and MFD pages. selectSystemMode chooses the mode of the selected weapon
  // (airToAir: the gun counts as an air-to-air weapon); applySystemMode makes the mode
  // active: its mode handler, overlay, MFD pages and the anti-radiation radar.
  void selectSystemMode(int airToAir);
  void applySystemMode();
  // The MFD that takes a page put up: the first not showing the radar page (0 for one MFD).
  int freeMfd() const;
  bool isPageShown(std::int32_t page) const;
  // The first MFD showing the page; 0 when none does.
  int mfdOfPage(std::int32_t page) const;
  static void nextOfThree(std::int32_t* value);
  // The pages an overlay replaced come back as its system mode is left.
  void restorePagesAfterOverlay();
  // The weapon or pod the active overlay looks through, with its target (null: none); the
  // second camera shows the weapon. Nothing while no overlay is active.
  void toggleWeaponCamera(CEntity* weapon, const OverlayTarget* target);
  // The target the sensors give a seeker or pod: false when they give none.
  bool sensorTargetRule(OverlayTarget* out);
  std::int32_t modeIndex() const { return _modeIndex; }
  std::int32_t overlayIndex() const { return _overlayIndex; }
  std::int32_t previousSystemMode() const { return _previousSystemMode; }
  std::int32_t systemGroup() const { return _systemGroup; }
  std::int32_t pageBeforeAntiRadiation() const { return _pageBeforeAntiRadiation; }
  std::int32_t pageBeforeSeeker() const { return _pageBeforeSeeker; }
  std::int32_t pageBeforeFlir() const { return _pageBeforeFlir; }
  std::int32_t flirPod() const { return _flirPod; }
  std::int32_t pointDesignation() const { return _pointDesignation; }
  std::int32_t offViewDisplay() const { return _offViewDisplay; }
  void setSafetyOverride(std::int32_t on) { _safetyOverride = on != 0 ? 1 : 0; }
  std::int32_t flirZoom() const { return _flirZoom; }
  CEntity* overlayWeapon() const { return _overlayWeapon; }
  std::int32_t overlayWeaponModel() const { return _overlayWeaponModel; }
  bool overlayTracking() const { return _overlayTracking != 0; }
  const OverlayTarget& overlayTarget() const { return _overlayTarget; }
  bool overlayHasTarget() const { return _overlayHasTarget; }

  // The cockpit type 0..8 and what it chose.
  std::int32_t cockpitType() const { return _cockpitType; }
  bool twinEngine() const { return _twinEngine != 0; }
  bool bettyCalls() const { return _bettyCalls != 0; }
  std::int32_t mfdCount() const { return _mfdCount; }
  // The page MFD i (0..2) shows.
  std::int32_t mfdPage(int mfd) const;
  std::int32_t systemMode() const { return _systemMode; }
  std::int32_t colourStep() const { return _colourStep; }
  std::int32_t savedSensorMode() const { return _savedSensorMode; }
  std::int32_t cockpitDebug() const { return _cockpitDebug; }
  const std::string& aircraftName() const { return _aircraftName; }
  void setAircraftName(std::string name) { _aircraftName = std::move(name); }
  std::uint32_t quickEventId() const { return _quickEventId; }
  std::uint32_t slowEventId() const { return _slowEventId; }
  int quickUpdates() const { return _quickUpdates; }
  int slowUpdates() const { return _slowUpdates; }

  // The embedded subsystems.
  SensorSuite& sensors() { return _sensors; }
  SmsSubsystem& sms() { return _sms; }
  // Arms one station of the aircraft with a mission's stores record.
  bool armStation(const StoresRecord& record, int index) { return _sms.armStation(record, index); }
  NavigationSubsystem& navigation() { return _navigation; }
  FailureFlags& failures() { return _failures; }
  const FailureFlags& failures() const { return _failures; }
  RadarSubsystem& radar() { return _radar; }
  IndicatorLights& lights() { return _lights; }
  SpecialIndicators& specialIndicators() { return _specialIndicators; }
  EngineGauges& engineGauges() { return _engineGauges; }
  const EngineGauges& engineGauges() const { return _engineGauges; }
  ContactList& contacts() { return _contacts; }
  OffViewContacts& offViewContacts() { return _offViewContacts; }

 private:
  // The command handler's parts (cockpit_commands.cpp).
  void sendMotionInput(const MotionInput& input);
  void click() { playSound(kClickSound, 0); }
  void sendCommandCopy(const Command& command, std::int32_t data0);
  void ensureRadarPage();
  void disengageAutopilot(const SimTime& t);
  void commandStick(const Command& c, const SimTime& t);
  void commandThrottle(const Command& c, const SimTime& t);
  void commandFlaps(const Command& c, const SimTime& t);
  void commandGear(const Command& c, const SimTime& t);
  void commandAutopilot(const SimTime& t);
  void commandSpeedBrakes(const Command& c, const SimTime& t);
  void commandFire();
  void commandEcm(const Command& c);
  void commandOverlay(const Command& c, const SimTime& t);
  void followTargetStep(const SimTime& t);
  void stepWeaponSelection(bool airToAir, bool stepStore660);
  void commandMfdPage(std::int32_t page);
  void commandMfdPageOn(std::int32_t page, std::int32_t mfd);
  void commandSystemMode(std::int32_t mode);
  void commandNextSystemGroup();
  void gunEffect(bool start);
  // The navigation's steerpoint: its index, and one step forward or back.
  std::int32_t steerpointIndex() const;
  void stepSteerpoint(bool forward);
  // The system modes' parts (system_modes.cpp).
  std::int32_t selectedWeaponModel();
  void putPageUp(std::int32_t page, std::int32_t* replaced);
  void selectFlirOverlay();
  void enterModeHandler(std::int32_t index);
  void leaveModeHandler(std::int32_t index);
  bool aimedPoint(Vector3* out) const;
  std::int32_t overlayGuidanceState() const;
  bool overlayLooksAtPoint() const;
  static constexpr int kClickSound = 35;
  // The own aircraft's state into the display record, the first step of update.
  void publishDisplayState(const SimTime& t);
  // Reads the MFD count and the two values of the cockpit description of the type.
  void readCockpitInfo();
  // True while a flight model flies the aircraft clear of the ground.
  bool airborne(const SimTime& t) const;
  void cancelPeriodicEvents();
  void startCall(std::uint32_t& eventId, std::uint32_t callIndex);
  void cancelCall(std::uint32_t& eventId);
  // The sound in a slot plays (started once) or stops.
  void holdSound(int slot, bool on, const SoundKey& key);
  void applyGearDamage();
  // The name of the player whose seat flies the cockpit's target in a network game; empty
  // for none.
  std::string targetPilotName() const;
  // The weapon camera's target: the look point without tracking, else the sensors' target
  // (false when they give none); and its screen point into the record while a point is
  // designated in a weapon mode.
  bool weaponCameraRecord(OverlayTarget* out);
  void publishWeaponCameraPoint(CockpitDisplayData& record);
  void stopMissileWarning();

  CEntity* _owner;
  std::int32_t _cockpitType = 1;
  std::int32_t _mfdCount = 3;
  std::int32_t _cockpitInfo2 = 1;
  std::int32_t _cockpitInfo3 = 1;
  std::int32_t _twinEngine = 0;
  std::int32_t _modeIndex = 3;
  std::int32_t _offViewDisplay = 0;
  std::string _aircraftName;
  std::array<std::int32_t, 3> _mfdPages{};
  std::int32_t _colourStep = 0;
  std::int32_t _systemMode = 0;
  std::int32_t _systemGroup = 0;
  std::int32_t _previousSystemMode = 0;
  SensorSuite _sensors;
  SmsSubsystem _sms;
  NavigationSubsystem _navigation;
  FailureFlags _failures;
  RadarSubsystem _radar;
  IndicatorLights _lights;
  SpecialIndicators _specialIndicators;
  EngineGauges _engineGauges;
  ContactList _contacts;
  OffViewContacts _offViewContacts;
  std::int32_t _overlayIndex = 0;
  std::uint32_t _quickEventId = 0;
  std::uint32_t _slowEventId = 0;
  std::uint32_t _spareEventId = 0;
  CEntity* _target = nullptr;
  CEntity* _lastWeapon = nullptr;
  IntervalTimer _cueTimer{1.0f};
  IntervalTimer _hitTimer{2.0f};
  IntervalTimer _threatWarningTimer{1.0f};
  IntervalTimer _overGTimer{4.0f};
  IntervalTimer _highGTimer{17.0f};
  std::int32_t _cockpitDebug = 0;
  std::array<int, kSoundSlots> _sounds{};
  std::array<std::uint32_t, kEventSlots> _eventIds{};
  std::int32_t _overlayFullView = 0;
  std::int32_t _flirPod = 0;
  std::int32_t _pointDesignation = 0;
  std::int32_t _bettyCalls = 0;
  std::int32_t _savedSensorMode = 0;
  float _damageAccumulator = 0.0f;
  std::int32_t _safetyOverride = 0;
  std::int32_t _autopilotState = 0;

  // The pages an overlay or the anti-radiation page replaced.
  std::int32_t _pageBeforeAntiRadiation = 0;
  std::int32_t _pageBeforeSeeker = 0;
  std::int32_t _pageBeforeFlir = 0;
  // What the active overlay looks through and at, and the FLIR pod's zoom.
  CEntity* _overlayWeapon = nullptr;
  OverlayTarget _overlayTarget;
  bool _overlayHasTarget = false;
  std::int32_t _overlayWeaponModel = 0;
  std::int32_t _overlayTracking = 0;
  std::int32_t _flirZoom = 0;
  // The weapon model each bomb mode handler (5, 6) aims.
  std::array<std::int32_t, 10> _modeHandlerWeapons{};

  CEntity* _designatedTarget = nullptr;
  int _stateWord = 0;
  bool _fireOrEngineFailure = false;
  int _kills = 0;
  int _deaths = 0;
  int _hits = 0;
  int _quickUpdates = 0;
  int _slowUpdates = 0;
  ModeHandlerSet _modeHandlers{this};
  OwnFlightState _own;
  std::uint32_t _lowAltitudeCall = 0;
  std::uint32_t _diveCall = 0;
  WeaponEnvelope _cueEnvelope{};
};

// The colour step carried from one cockpit to the next (0..10).
extern std::int32_t cockpitColourStep;
// Cockpit text messages are shown (1) or not (0).
extern std::int32_t textMessagesOn;

// The player aircraft's cockpit; null without a player aircraft.
extern MCockpit* playerCockpitPtr;
