// The root of every game message and the message about one entity. A message packs its
// header (sender 4 bits, control flag 1 bit, type 6 bits) and then its fields into a
// NetBitStream; the destination peer is not packed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/net_bit_stream.h"

// The message types of the protocol and the numbers their fields share.
struct NetMsg {
  static constexpr int kSessionState = 0;
  static constexpr int kSessionValue = 1;
  static constexpr int kWindowMessage = 2;
  static constexpr int kControl = 3;
  static constexpr int kChatText = 4;
  static constexpr int kWeaponLaunch = 5;
  static constexpr int kWeaponDetonate = 6;
  static constexpr int kArmState = 7;
  static constexpr int kRadarLock = 8;
  static constexpr int kAutopilotCommand = 9;
  static constexpr int kLoopSide = 11;
  static constexpr int kLoopPhase = 12;
  static constexpr int kLoopVector = 13;
  static constexpr int kCockpitCommand = 16;
  static constexpr int kCockpitFailure = 17;
  static constexpr int kAircraftPosition = 18;
  static constexpr int kFlightPose = 19;
  static constexpr int kFlightState = 20;
  static constexpr int kLeadPoint = 21;
  static constexpr int kFlightValue = 22;
  static constexpr int kLoopPath = 23;
  static constexpr int kStatus = 26;
  static constexpr int kRevived = 27;
  static constexpr int kMotionScript = 28;
  static constexpr int kTriggerScript = 29;
  static constexpr int kHit = 30;
  static constexpr int kScenarioEvent = 31;
  static constexpr int kCollision = 32;
  static constexpr int kWingmanCommand = 33;
  static constexpr int kMissionAudio = 34;
  static constexpr int kTypeCount = 36;
  // The destination that reaches every remote player.
  static constexpr int kAllPlayers = 9;
  // The host is always player 1.
  static constexpr int kHostPlayer = 1;
  static constexpr int kMaxPlayers = 8;
  // A damage fraction travels as damage x 51.1 in 10 signed bits.
  static constexpr float kDamageToWire = 51.1f;
  static constexpr float kWireToDamage = 0.019569471f;
  // A position travels as metres x 1.0485755 in 22 signed bits.
  static constexpr float kMetresToWire = 1.0485755f;
};

class NetMessageBase {
 public:
  static constexpr int kSenderBits = 4;
  static constexpr int kFlagBits = 1;
  static constexpr int kTypeBits = 6;
  static constexpr int kHeaderBits = kSenderBits + kFlagBits + kTypeBits;

  NetMessageBase(int type, int destination) : _type(type), _destination(destination) {}
  virtual ~NetMessageBase() = default;
  NetMessageBase(const NetMessageBase&) = default;
  NetMessageBase& operator=(const NetMessageBase&) = default;

  // Cursor to 0, the header, then the fields of the message.
  virtual void pack(NetBitStream& stream) const;
  // Cursor to 0, then what pack wrote; false when bits are missing.
  virtual bool unpack(NetBitStream& stream);
  virtual void afterSend() {}

  virtual void setType(int type) { _type = type; }
  virtual void setSender(int sender) { _sender = sender; }
  virtual void setDestination(int destination) { _destination = destination; }
  virtual void setFlag() { _flag = 1; }
  virtual int type() const { return _type; }
  virtual int sender() const { return _sender; }
  virtual int destination() const { return _destination; }
  virtual int flag() const { return _flag; }
  virtual int sizeInBits() const { return kHeaderBits; }

 protected:
  virtual void packFields(NetBitStream&) const {}
  virtual void unpackFields(NetBitStream&) {}

 private:
  std::int32_t _sender = 0;
  std::int32_t _flag = 0;
  std::int32_t _type;
  std::int32_t _destination;
};

// A message about one entity: its 32-bit packed key follows the header.
class NetMessage : public NetMessageBase {
 public:
  static constexpr int kKeyBits = 32;
  NetMessage(int type, int destination, std::uint32_t entityKey)
      : NetMessageBase(type, destination), _entityKey(entityKey) {}
  std::uint32_t entityKey() const { return _entityKey; }
  int sizeInBits() const override { return kHeaderBits + kKeyBits; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  std::uint32_t _entityKey;
};

// A message whose fields a codec of its own already packed (the flight model's and the
// control loops' messages): its bits are sent as they are, with the sender stamped into
// the header. The header's type and key are taken from the bits.
class PackedNetMessage : public NetMessageBase {
 public:
  // bits holds at least the header; a shorter or longer one is refused (valid() false).
  PackedNetMessage(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount, int destination);
  void pack(NetBitStream& stream) const override;
  bool unpack(NetBitStream&) override { return false; }
  bool valid() const { return _bits.bitLength() >= static_cast<std::size_t>(kHeaderBits); }

 private:
  NetBitStream _bits;
};

// The 4-bit sender, 1-bit control flag and 6-bit type at the start of a stream, read
// without a message object; false when the stream holds fewer than 11 bits.
struct NetHeader {
  int sender = 0;
  int flag = 0;
  int type = 0;
};
bool peekNetHeader(const NetBitStream& stream, NetHeader& out);
