// The control loops' network messages: a loop's state word (types 11 and 12), its point
// (type 13), the lead point of a chase (type 21) and the path of a finished loop (type 23).
// Each begins with the header of every game message (sender 4 bits, control flag 1, type
// 6) and the aircraft's 32-bit entity key; numbers travel in the flight model's fixed-point
// fields (22 bits for positions, 15 for velocities and degrees). The codecs work on any
// bit stream with putBits / putSigned / getBits / overrun (the game's NetBitStream);
// reading never trusts a field: an overrun or an unknown type is refused.
#pragma once

#include <cmath>
#include <cstdint>

#include "flight/flight_net_state.h"
#include "kernel/math_types.h"

class AircraftMotion;

inline constexpr int kLoopSideMessage = 11;
inline constexpr int kLoopPhaseMessage = 12;
inline constexpr int kLoopVectorMessage = 13;
inline constexpr int kLeadPointMessage = 21;
inline constexpr int kLoopPathMessage = 23;

struct LoopMessageHeader {
  std::int32_t sender = 0;       // 0 .. 15
  std::int32_t controlFlag = 0;  // 0 or 1
  std::int32_t type = 0;
  std::uint32_t entityKey = 0;
};

// Types 11 and 12: a loop's state word, 16 bits with sign.
struct EntityValueMessage {
  LoopMessageHeader header;
  std::int32_t value = 0;
};

// Types 13 and 21: a point.
struct EntityVectorMessage {
  LoopMessageHeader header;
  Vector3 point;
};

// Type 23: the running sub-loop indices from the root down to the parent of the loop that
// finished, and where the aircraft is.
struct LoopPathMessage {
  static constexpr int kMaxEntries = 5;
  LoopMessageHeader header;
  std::int32_t count = 0;               // 0 .. 31 entries on the sender's stack
  std::int32_t path[kMaxEntries] = {};  // 0 .. 31 each; [0] is the root's running index
  Vector3 position;
  Vector3 velocity;
  float bankDegrees = 0.0f;  // -180 .. 180
  std::int32_t speedBrake = 0, flaps = 0, gearDown = 0;
};

// Any of them, as read from the wire.
struct LoopMessage {
  std::int32_t type = 0;
  EntityValueMessage value;
  EntityVectorMessage vector;
  LoopPathMessage path;
};

namespace loopwire {

// -180 .. 180 as the bank field holds it.
inline float bankFieldDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float d = std::fmod(degrees, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

template <class Stream>
void writeHeader(Stream& s, const LoopMessageHeader& h, std::int32_t type) {
  s.putBits(static_cast<std::uint32_t>(h.sender) & 15u, 4);
  s.putBits(h.controlFlag != 0 ? 1u : 0u, 1);
  s.putBits(static_cast<std::uint32_t>(type) & 63u, 6);
  s.putBits(h.entityKey, 32);
}

template <class Stream>
void writePoint22(Stream& s, const Vector3& p) {
  for (float v : {p.x, p.y, p.z}) s.putSigned(flightnet::encodeFixed(v, flightnet::kScale22, 22), 22);
}

template <class Stream>
Vector3 readPoint22(Stream& s) {
  Vector3 p;
  p.x = flightnet::decodeFixed22(s.getBits(22));
  p.y = flightnet::decodeFixed22(s.getBits(22));
  p.z = flightnet::decodeFixed22(s.getBits(22));
  return p;
}

}  // namespace loopwire

template <class Stream>
void writeLoopMessage(Stream& s, const EntityValueMessage& m) {
  const std::int32_t type = m.header.type == kLoopPhaseMessage ? kLoopPhaseMessage : kLoopSideMessage;
  loopwire::writeHeader(s, m.header, type);
  const std::int32_t value = m.value < -32768 ? -32768 : (m.value > 32767 ? 32767 : m.value);
  s.putSigned(value, 16);
}

template <class Stream>
void writeLoopMessage(Stream& s, const EntityVectorMessage& m) {
  const std::int32_t type = m.header.type == kLeadPointMessage ? kLeadPointMessage : kLoopVectorMessage;
  loopwire::writeHeader(s, m.header, type);
  loopwire::writePoint22(s, m.point);
}

template <class Stream>
void writeLoopMessage(Stream& s, const LoopPathMessage& m) {
  loopwire::writeHeader(s, m.header, kLoopPathMessage);
  s.putBits(static_cast<std::uint32_t>(m.count < 0 ? 0 : (m.count > 31 ? 31 : m.count)), 5);
  for (std::int32_t index : m.path) s.putBits(static_cast<std::uint32_t>(index) & 31u, 5);
  loopwire::writePoint22(s, m.position);
  for (float v : {m.velocity.x, m.velocity.y, m.velocity.z})
    s.putSigned(flightnet::encodeFixed(v, flightnet::kScale15, 15), 15);
  s.putSigned(flightnet::encodeFixed(loopwire::bankFieldDegrees(m.bankDegrees), flightnet::kScale15, 15), 15);
  s.putBits(m.speedBrake != 0 ? 1u : 0u, 1);
  s.putBits(m.flaps != 0 ? 1u : 0u, 1);
  s.putBits(m.gearDown != 0 ? 1u : 0u, 1);
}

// Reads one loop message from the stream's cursor; false for a short stream or a type
// that is not a loop message (out is then not to be used).
template <class Stream>
bool readLoopMessage(Stream& s, LoopMessage& out) {
  out = LoopMessage{};
  LoopMessageHeader h;
  h.sender = static_cast<std::int32_t>(s.getBits(4));
  h.controlFlag = static_cast<std::int32_t>(s.getBits(1));
  h.type = static_cast<std::int32_t>(s.getBits(6));
  h.entityKey = s.getBits(32);
  if (s.overrun()) return false;
  out.type = h.type;
  switch (h.type) {
    case kLoopSideMessage:
    case kLoopPhaseMessage: {
      out.value.header = h;
      const std::uint32_t field = s.getBits(16);
      out.value.value = static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(field)));
      break;
    }
    case kLoopVectorMessage:
    case kLeadPointMessage:
      out.vector.header = h;
      out.vector.point = loopwire::readPoint22(s);
      break;
    case kLoopPathMessage: {
      LoopPathMessage& m = out.path;
      m.header = h;
      m.count = static_cast<std::int32_t>(s.getBits(5));
      for (std::int32_t& index : m.path) index = static_cast<std::int32_t>(s.getBits(5));
      m.position = loopwire::readPoint22(s);
      m.velocity.x = flightnet::decodeFixed15(s.getBits(15));
      m.velocity.y = flightnet::decodeFixed15(s.getBits(15));
      m.velocity.z = flightnet::decodeFixed15(s.getBits(15));
      m.bankDegrees = loopwire::bankFieldDegrees(flightnet::decodeFixed15(s.getBits(15)));
      m.speedBrake = static_cast<std::int32_t>(s.getBits(1));
      m.flaps = static_cast<std::int32_t>(s.getBits(1));
      m.gearDown = static_cast<std::int32_t>(s.getBits(1));
      break;
    }
    default: return false;
  }
  return !s.overrun();
}

// Where the authoritative copy of a loop tree sends its messages, and whether this copy of
// an aircraft is the authoritative one (installed by the layer that runs the session;
// without it every copy decides and nothing is sent).
class LoopMessageNetwork {
 public:
  virtual ~LoopMessageNetwork() = default;
  virtual bool hasAuthority(const AircraftMotion& aircraft) = 0;
  virtual void sendLoopMessage(const EntityVectorMessage& message, double sendTime) = 0;
  virtual void sendLoopMessage(const LoopPathMessage& message, double sendTime) = 0;
  // A loop's phase or state word (types 11 and 12: an attack's phase, the formation's
  // station side); a session that carries none drops it.
  virtual void sendLoopMessage(const EntityValueMessage&, double) {}
};
