// The aircraft's entity messages that its cockpit, brain and the scenario send: a radar
// lock (8), a cockpit command (16), a cockpit failure (17), a wingman command (33) and a
// mission audio item (34). Each begins with the header and the aircraft's 32-bit key.
#pragma once

#include <cstdint>

#include "net/net_message.h"

// Type 8: the locker's key (32) and the lock flag (1).
class RadarLockMessage : public NetMessage {
 public:
  // With the defaults a blank message can be built first and then filled by unpackFields. Any
  // nonzero lock is stored as 1, so a lock of 4 reads back as 1, since only one bit of it travels.
  explicit RadarLockMessage(std::uint32_t key = 0, std::uint32_t lockerKey = 0, int lock = 0,
                            int destination = NetMsg::kAllPlayers)
      : NetMessage(NetMsg::kRadarLock, destination, key), _lockerKey(lockerKey), _lock(lock != 0 ? 1u : 0u) {}
  std::uint32_t lockerKey() const { return _lockerKey; }
  int lock() const { return static_cast<int>(_lock); }
  // 33 is the 32-bit locker key plus the 1-bit flag that packFields adds after the header; a field
  // added there has to be counted here too.
  int sizeInBits() const override { return NetMessage::sizeInBits() + 33; }

 protected:
  void packFields(NetBitStream& s) const override {
    NetMessage::packFields(s);
    s.put32(_lockerKey).put1(_lock);
  }
  void unpackFields(NetBitStream& s) override {
    NetMessage::unpackFields(s);
    // The fields are read in the order and widths packFields writes them, after the base class has
    // read its own. Nothing here marks where a field begins, so a change on one side alone would
    // shift the bits of what follows.
    s.get32(_lockerKey).get1(_lock);
  }

 private:
  std::uint32_t _lockerKey;
  std::uint32_t _lock;
};

// Type 16: command code (16), two arguments (16 each), flag (1).
class CockpitCommandMessage : public NetMessage {
 public:
  // Signed numbers are kept as 32-bit patterns: an argument of -5 is stored as 0xFFFFFFFB, and
  // argument() takes its low 16 bits, 0xFFFB, back to -5. Only -32768..32767 comes back unchanged.
  explicit CockpitCommandMessage(std::uint32_t key = 0, int code = 0, int argument1 = 0, int argument2 = 0, int flag = 0,
                                 int destination = NetMsg::kAllPlayers)
      : NetMessage(NetMsg::kCockpitCommand, destination, key),
        _code(static_cast<std::uint32_t>(code)),
        _arguments{static_cast<std::uint32_t>(argument1), static_cast<std::uint32_t>(argument2)},
        _commandFlag(flag != 0 ? 1u : 0u) {}
  // The mask gives the sender the same 16-bit value that fits the message: a code of 70000 reads
  // as 4464 even before it is packed.
  int code() const { return static_cast<int>(_code & 0xFFFFu); }
  // An argument as the signed 16-bit number it travels as.
  int argument(int i) const { return static_cast<std::int16_t>(static_cast<std::uint16_t>(_arguments[i & 1])); }
  int commandFlag() const { return static_cast<int>(_commandFlag); }
  // Three 16-bit fields and the flag bit: 3 * 16 + 1 = 49.
  int sizeInBits() const override { return NetMessage::sizeInBits() + 49; }

 protected:
  void packFields(NetBitStream& s) const override {
    NetMessage::packFields(s);
    s.put16(_code).put16(_arguments[0]).put16(_arguments[1]).put1(_commandFlag);
  }
  void unpackFields(NetBitStream& s) override {
    NetMessage::unpackFields(s);
    s.get16(_code).get16(_arguments[0]).get16(_arguments[1]).get1(_commandFlag);
  }

 private:
  std::uint32_t _code;
  std::uint32_t _arguments[2];
  std::uint32_t _commandFlag;
};

// Type 17: the failure code (16).
class CockpitFailureMessage : public NetMessage {
 public:
  // Both bounds are inclusive. The default failure 0 lies outside them, and the message itself
  // carries whatever 16-bit code it is given.
  static constexpr int kFirstFailure = 1;
  static constexpr int kLastFailure = 24;
  explicit CockpitFailureMessage(std::uint32_t key = 0, int failure = 0, int destination = NetMsg::kAllPlayers)
      : NetMessage(NetMsg::kCockpitFailure, destination, key), _failure(static_cast<std::uint32_t>(failure)) {}
  // Read as unsigned, so a failure of -1 would come back as 65535.
  int failure() const { return static_cast<int>(_failure & 0xFFFFu); }
  int sizeInBits() const override { return NetMessage::sizeInBits() + 16; }

 protected:
  void packFields(NetBitStream& s) const override {
    NetMessage::packFields(s);
    s.put16(_failure);
  }
  void unpackFields(NetBitStream& s) override {
    NetMessage::unpackFields(s);
    s.get16(_failure);
  }

 private:
  std::uint32_t _failure;
};

// Type 33: the target's key (32, 0 for none) and the command (16).
class WingmanCommandMessage : public NetMessage {
 public:
  explicit WingmanCommandMessage(std::uint32_t key = 0, std::uint32_t targetKey = 0, int command = 0,
                                 int destination = NetMsg::kAllPlayers)
      : NetMessage(NetMsg::kWingmanCommand, destination, key),
        _targetKey(targetKey),
        _command(static_cast<std::uint32_t>(command)) {}
  std::uint32_t targetKey() const { return _targetKey; }
  // Unlike the arguments of a cockpit command, this is not sign-extended: the result is in
  // 0..65535.
  int command() const { return static_cast<int>(_command & 0xFFFFu); }
  int sizeInBits() const override { return NetMessage::sizeInBits() + 48; }

 protected:
  void packFields(NetBitStream& s) const override {
    NetMessage::packFields(s);
    s.put32(_targetKey).put16(_command);
  }
  void unpackFields(NetBitStream& s) override {
    NetMessage::unpackFields(s);
    s.get32(_targetKey).get16(_command);
  }

 private:
  std::uint32_t _targetKey;
  std::uint32_t _command;
};

// Type 34: a second key (32, not read) and the audio item id (16).
class MissionAudioMessage : public NetMessage {
 public:
  // The second key cannot be set here, so a message built this way sends it as 0.
  explicit MissionAudioMessage(std::uint32_t key = 0, int item = 0, int destination = NetMsg::kAllPlayers)
      : NetMessage(NetMsg::kMissionAudio, destination, key), _item(static_cast<std::uint32_t>(item)) {}
  int item() const { return static_cast<int>(_item & 0xFFFFu); }
  int sizeInBits() const override { return NetMessage::sizeInBits() + 48; }

 protected:
  void packFields(NetBitStream& s) const override {
    NetMessage::packFields(s);
    // The second key holds the place in front of the item; without it the item would move 32 bits
    // forward and the size of 48 would no longer hold.
    s.put32(_secondKey).put16(_item);
  }
  void unpackFields(NetBitStream& s) override {
    NetMessage::unpackFields(s);
    // The second key has to be taken from the stream even though no accessor returns it, because
    // the item starts only after it.
    s.get32(_secondKey).get16(_item);
  }

 private:
  std::uint32_t _secondKey = 0;
  std::uint32_t _item;
};
