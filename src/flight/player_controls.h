// The player's stick and throttle as the fixed-wing flight model samples them when it takes
// over the player's aircraft. The shell's input manager answers
// (UpLink<PlayerControlDevice>); while nothing is installed the stick is centred and there
// is no throttle axis.
#pragma once

class PlayerControlDevice {
 public:
  virtual ~PlayerControlDevice() = default;
  // The stick in the units of the joystick game event (-100 .. 100): x rolls, y pitches.
  // Without a joystick it is the keyboard stick.
  virtual int stickX() const = 0;
  virtual int stickY() const = 0;
  // The throttle axis, 0 (idle) .. 100 (full); negative when there is no throttle axis.
  virtual int throttleAxis() const = 0;
};
