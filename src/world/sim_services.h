// What the game-event routing asks of the entity framework (the player aircraft's state,
// the entity directory) and of the shell above the world (the window-level game events,
// the flight window, force feedback, the game settings). Both are reached through
// UpLink: WorldLinks installs the entity answers, the shell installs its own at start-up;
// while none is installed the routing acts as if the objects did not exist.
#pragma once

#include <cstdint>

class CEntity;
class MMotion;
class MBrain;

class EntityServices {
 public:
  virtual ~EntityServices() = default;
  // Control mode 0..4 (3 PLAYER_CONTROLLED) and life status 1..5 (4 destroyed, 5 killed).
  virtual int controlMode(const CEntity& entity) const = 0;
  virtual int lifeStatus(const CEntity& entity) const = 0;
  virtual std::uint32_t packedId(const CEntity& entity) const = 0;
  virtual CEntity* findByPackedId(std::uint32_t key) const = 0;
  // The network receiver's local-authority flag.
  virtual bool hasLocalAuthority(const CEntity& entity) const = 0;
  virtual int timesDestroyed(const CEntity& entity) const = 0;
  // MStatus::revivePlayer on the entity's status component.
  virtual void revivePlayer(CEntity& entity) = 0;
  virtual MMotion* motion(const CEntity& entity) const = 0;
  virtual MBrain* brain(const CEntity& entity) const = 0;
  // CollisionParticipant::configure(1) on the entity.
  virtual void enableCollision(CEntity& entity) = 0;
  // The entity's visuals redraw, and the tracked state.
  virtual void refreshVisuals(CEntity& entity) = 0;
  virtual void setVisualsTracked(CEntity& entity) = 0;
  // True when the weapon has no identity component or its parent id is the null id.
  virtual bool hasNullParentId(const CEntity& weapon) const = 0;
  // The weapon's target entity, null when none.
  virtual CEntity* weaponTarget(const CEntity& weapon) const = 0;
};

class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Window message 1330 (code, value) to the main window and all its descendants, when
  // the main window exists.
  virtual void sendGameEventToWindows(int code, std::int32_t value) = 0;
  virtual void setFlightWindowZoom(int view, float zoom) = 0;
  virtual void createAllForceEffects() = 0;
  virtual void stopAllForceEffects() = 0;
  // Deletes the mission progress bar when one is shown.
  virtual void deleteMissionProgressBar() = 0;
  // The game settings' revival limit (4: no limit) and delay (units of 10 s).
  virtual int revivalLimit() const = 0;
  virtual int revivalDelay() const = 0;
  // The menu window shows the in-flight tactical map (menu state 32).
  virtual bool inFlightMapShown() const { return false; }
};

