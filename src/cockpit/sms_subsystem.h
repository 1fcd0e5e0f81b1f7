// The stores management of an aircraft with a cockpit: it owns the twelve weapon stations,
// turns the fire, gun, countermeasure, ECM and jettison commands of the cockpit and the
// requests of the AI into weapon releases, runs the gun and the ripple (salvo) programme as
// scheduled events, tells the flight model how the stores change the aircraft's mass and
// balance, and publishes the stores state into the cockpit display record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cockpit/cockpit_subsystem.h"
#include "cockpit/store_stations.h"
#include "kernel/force_feedback.h"
#include "kernel/interval_timer.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;

// A point of the aircraft's station frame (a pylon or round position) in the world at the
// aircraft's pose.
Vector3 stationPointToWorld(const Vector3& offset, const SixDegFreedom& pose);

class SmsSubsystem final : public CockpitSubsystem {
 public:
  static constexpr float kGunPeriod = 0.2f;
  static constexpr float kGunAimDistance = 2781.0f;
  static constexpr int kRipplePoints = 20;

  // The weights and loads the flight model is told (storesWeight).
  struct Weights {
    float sideA = 0.0f;  // lateral load of stations 0-3 and half of 4
    float sideB = 0.0f;  // lateral load of stations 5-8 and half of 4
    float weaponLb = 0.0f;
    float tankLb = 0.0f;
  };

  SmsSubsystem() = default;
  ~SmsSubsystem() override;
  SmsSubsystem(const SmsSubsystem&) = delete;
  SmsSubsystem& operator=(const SmsSubsystem&) = delete;

  void start() override;
  void stop() override;
  void selectType() override;
  void reset() override;
  std::int32_t update() override;

  StoreStations& stations() { return _stations; }
  const StoreStations& stations() const { return _stations; }
  // Arms station index for the owning cockpit's aircraft.
  bool armStation(const StoresRecord& record, int index);

  // The selection keys: unless a release or the gun is running.
  void selectNextAirToAir();
  void selectNextAirToGround();
  // The ripple programme: quantity 1..14, spacing 10..200 m, period spacing / 1000 s (at
  // least 0.1 s).
  void setReleaseProgram(std::int32_t quantity, std::int32_t spacing);
  void setInfiniteAmmo(bool on);
  // Carried weapons follow the network authority of their aircraft: on, every weapon of every
  // rack takes its network receiver's authority; off, the receivers are handed to no peer.
  void setWeaponsNetActive(bool on);
  void setGunFailed();
  void setWeaponsFailed() { _weaponsFailed = true; }
  // The ECM pod is broken: it stops jamming and cannot be switched on again.
  void setEcmFailed() {
    _ecmFailed = true;
    _ecmActive = false;
  }
  std::int32_t currentStationCount() { return _stations.currentGroupCount(); }
  bool hasFlirPod();
  // The FLIR pod's entity on its station, found on first use; null without a pod.
  CEntity* flirPod();
  // The kind of the current station's weapon, 0 for none.
  std::int32_t currentWeaponModel() {
    StoreStation* s = _stations.selectNext() ? _stations.currentStation() : nullptr;
    return s ? s->kind() : 0;
  }
  bool hasEcm();

  // Fire requests. fire: 1 accepted, 0 refused.
  int fire(CEntity* target, bool ai);
  int releaseWeapon(std::int32_t kind, CEntity* target, bool ai);
  void stopRelease();
  int startGun(CEntity* target, bool ai);
  int fireGunBurst(CEntity* target, bool ai);
  void stopGun();
  // The gun's stick effect stops (kind 565 of the player's stores only); the effect of the
  // aircraft's gun type.
  void stopGunForce(std::int32_t kind);
  ForceFeedbackEffect gunEffect() const;
  // The radar lock is lost: the semi-active missiles in flight lose their guidance.
  int dropMissileGuidance();
  // The AI entry points.
  int fireForBrain(CEntity* target) { return fire(target, true); }
  int selectStationGroup(int group, std::int32_t quantity, std::int32_t spacing);
  int selectBrainWeapon(int classCode, std::int32_t quantity, std::int32_t spacing);

  // Countermeasures, jettison and weight.
  void pulseEcm();
  void clearEcm() { _ecmActive = false; }
  bool noStoresLeft() const { return _tanksJettisoned || !_hasFuelTanks; }
  bool bombsJettisoned() const { return _bombsJettisoned; }
  int jettisonStores();
  int jettisonBombs();
  Weights storesWeight();
  void applyLoadout();
  void applyBalanceChange(int index);
  void applyMassChange(int index);
  void reloadStores();

  // The ground points of a ripple: the first round lays out `quantity` points `spacing`
  // apart along the heading, centred on the aim point; every round takes its own.
  void bombReleasePoint(LaunchRecord* out, const Vector3& aim, std::int32_t roundsLeft, std::int32_t quantity,
                        std::int32_t spacing, const Vector3& heading);

  // The display mode the current weapon puts the cockpit in: 4 the gun, 1 air-to-air, 5
  // air-to-ground (0 without a weapon).
  std::int32_t displayMode();

  bool releaseBusy() const { return _releaseBusy; }
  bool gunFiring() const { return _gunFiring; }
  bool infiniteAmmo() const { return _infiniteAmmo; }
  bool gun20mm() const { return _stations.gun20mm; }
  bool simpleMissiles() const { return _simpleMissiles; }
  bool ecmActive() const { return _ecmActive; }
  bool tanksJettisoned() const { return _tanksJettisoned; }
  bool hasFuelTanks() const { return _hasFuelTanks; }
  std::int32_t rippleLeft() const { return _rippleLeft; }
  std::int32_t rippleQuantity() const { return _player.quantity; }
  std::int32_t rippleSpacing() const { return _player.spacing; }
  float ripplePeriod() const { return _player.period; }
  std::int32_t aiRippleLeft() const { return _aiRippleLeft; }
  std::uint32_t gunEvent() const { return _gunEvent; }
  std::uint32_t rippleEvent() const { return _rippleEvent; }
  const std::array<Vector3, kRipplePoints>& ripplePoints() const { return _ripplePoints; }
  const std::vector<CEntity*>& guidedMissiles() const { return _guidedMissiles; }
  // The flight-model values the stores last sent: store mass (kg) and the two lateral loads.
  float storeMassKg() const { return _storeMassKg; }
  float sideALoad() const { return _sideALoad; }
  float sideBLoad() const { return _sideBLoad; }

 private:
  struct Programme {
    std::int32_t quantity = 2;
    std::int32_t spacing = 10;
    float period = 0.3f;
  };
  static Programme clampProgramme(std::int32_t quantity, std::int32_t spacing);
  CEntity* owner() const;
  LaunchRecord prepareLaunch(CEntity& weapon, std::int32_t kind, CEntity* target, bool ai, const SimTime& t);
  void aimGunRound(GunRoundRecord* record, CEntity* target, bool ai, const SixDegFreedom& pose, const SimTime& t);
  void scanGunHits(const Vector3& own, const Vector3& aim, const SimTime& t, GunRoundRecord* record);
  void cancelRipple();
  // The chaff (kind 540) or flare draws against the incoming missiles: a decoyed missile
  // chases the round.
  void decoyMissiles(std::int32_t kind, CEntity& decoy, const SixDegFreedom& pose, const SimTime& t);
  void sendInput(std::int32_t type, float value, const SimTime& t);
  // Drops one round of station index as the jettison does; false when none left.
  bool dropRound(int index, const SimTime& t);
  void syncGun20mm();

  StoreStations _stations;
  bool _infiniteAmmo = false;
  bool _ecmFailed = false;
  bool _gunFailed = false;
  bool _weaponsFailed = false;
  bool _releaseBusy = false;
  bool _gunFiring = false;
  bool _simpleMissiles = true;
  bool _tanksJettisoned = false;
  bool _bombsJettisoned = false;
  bool _hasFuelTanks = false;
  bool _ecmActive = false;
  bool _ecmAvailable = false;
  std::int32_t _rippleLeft = 0;
  Programme _player;
  std::int32_t _aiRippleLeft = 0;
  Programme _ai;
  // The programme of the ripple under way, taken when it starts.
  Programme _running;
  std::array<Vector3, kRipplePoints> _ripplePoints{};
  IntervalTimer _hitScanTimer{0.5f};
  std::vector<CEntity*> _guidedMissiles;
  CEntity* _flirPodWeapon = nullptr;
  std::uint32_t _gunEvent = 0;
  std::uint32_t _rippleEvent = 0;
  std::array<float, 3> _envelope{};
  float _storeMassKg = 0.0f;
  float _sideALoad = 0.0f;
  float _sideBLoad = 0.0f;
};
