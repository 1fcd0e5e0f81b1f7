// The sound region: once per simulation step, after every due event, the listener moves
// to the current camera's eye and the entities near it have their sound slots refreshed
// (position, engine pitch, volume). The same region starts, stops and refreshes the sounds
// of every entity at once: at the start of a flight, at its end and on a view change.
#pragma once

#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class EntitySound;

// What a sound command does to one entity's sounds.
class SoundCommand {
 public:
  virtual ~SoundCommand() = default;
  virtual void execute(EntitySound& sound) = 0;
  virtual const char* name() const = 0;
};

class CmdInitAndPlaySound final : public SoundCommand {
 public:
  void execute(EntitySound& sound) override;
  const char* name() const override { return "CmdInitAndPlaySound"; }
};

class CmdStopAllSounds final : public SoundCommand {
 public:
  void execute(EntitySound& sound) override;
  const char* name() const override { return "CmdStopAllSounds"; }
};

class CmdUpdateAllSounds final : public SoundCommand {
 public:
  explicit CmdUpdateAllSounds(const SimTime& time) : _time(time) {}
  void execute(EntitySound& sound) override;
  const char* name() const override { return "CmdUpdateAllSounds"; }

 private:
  SimTime _time;
};

class SoundRegion {
 public:
  explicit SoundRegion(float radius) : _radius(radius) {}

  // Every entity's own sound starts (once, however often it is called).
  void start();
  void stop();
  // The command for every entity of the region with a sound, while this region is active.
  void applyCommand(SoundCommand& command, const SoundRegion& region);
  // The per-step refresh: listener, nearby entities' sounds, the changed flag cleared.
  void update(const SimTime& time);

  bool active() const { return _active != 0; }
  float radius() const { return _radius; }
  const Vector3& centre() const { return _centre; }

 private:
  void collect(std::vector<EntitySound*>& out) const;

  float _radius;
  Vector3 _unused;
  Vector3 _centre;
  int _active = 0;
};
