/*
 * Packs a flight message into a bit stream and reads it back. A fixed header comes first, and its
 * type then selects the fields that follow. The stream carries no field markers, so packing and
 * unpacking must use the same widths in the same order; a change to one needs the same change to
 * the other. Numbers travel as signed fixed-point fields, limited when written and sign-extended
 * when read, and the reader checks ranges before it accepts a message.
 */
#include "flight/flight_net_state.h"

#include <cmath>
#include <cstddef>

#include "net/net_bit_stream.h"

namespace flightnet {

namespace {

// The fields go on the game's wire form: least significant bit first.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) { _stream.putBits(value, bits); }
  void putSigned(std::int32_t value, int bits) { _stream.putSigned(value, bits); }
  std::vector<std::uint8_t> take() const {
    return {_stream.buffer().begin(), _stream.buffer().begin() + static_cast<std::ptrdiff_t>(_stream.byteLength())};
  }

 private:
  NetBitStream _stream;
};

class BitReader {
 public:
  // The limit is given in bits, so the filler bits of the last byte count as readable.
  BitReader(const std::uint8_t* data, std::size_t size) : _stream(data, size, size * 8) {}
  // False once the bytes run out; the value is then 0.
  bool get(int bits, std::uint32_t& value) {
    // The overrun test has to follow the read, because it is the read that runs past the end.
    value = _stream.getBits(bits);
    return !_stream.overrun();
  }

 private:
  NetBitStream _stream;
};

// Flipping the sign bit and subtracting its weight restores the sign. For 15 bits, 0x7FFF becomes
// 0x3FFF, or 16383, and minus 16384 gives -1. Bits above the field are masked off first.
std::int32_t signExtend(std::uint32_t field, int bits) {
  const std::uint32_t mask = 1u << (bits - 1);
  field &= (mask << 1) - 1u;
  return static_cast<std::int32_t>(field ^ mask) - static_cast<std::int32_t>(mask);
}

constexpr double kPi = 3.14159265358979323846;

// fmod leaves a value within one turn of 0 with the sign of the input, so a single correction is
// enough: 270 degrees becomes -90.
float normalise(float radians) {
  double a = std::fmod(static_cast<double>(radians), 2.0 * kPi);
  if (a > kPi) a -= 2.0 * kPi;
  if (a < -kPi) a += 2.0 * kPi;
  return static_cast<float>(a);
}

bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

// A 15-bit field holds -16384 to 16383. At kScale15, 100 becomes 2262.8, is cut to 2262 and
// decodes to about 99.96, while 1000 would be 22628 and is held at 16383. Values that are not
// finite are sent as 0, since converting them to an integer is undefined.
std::int32_t encodeFixed(double value, float scale, int bits) {
  const double limit = static_cast<double>((1u << (bits - 1)) - 1u);
  if (!std::isfinite(value)) return 0;
  // A value beyond the field would wrap round to the other sign: it is held at the edge.
  const double scaled = std::trunc(value * static_cast<double>(scale));
  if (scaled > limit) return static_cast<std::int32_t>(limit);
  if (scaled < -limit - 1.0) return static_cast<std::int32_t>(-limit - 1.0);
  return static_cast<std::int32_t>(scaled);
}

float decodeFixed22(std::uint32_t field) { return static_cast<float>(signExtend(field, 22)) * 0.9536748f; }
float decodeFixed15(std::uint32_t field) { return static_cast<float>(signExtend(field, 15)) * 0.04419215f; }
float decodeFixed30(std::uint32_t field) { return static_cast<float>(signExtend(field, 30)) * 0.00018626451f; }

std::vector<std::uint8_t> packFlightMessage(const FlightMessage& m) {
  BitWriter w;
  // Only the low four bits are sent, so a sender of 17 would arrive as 1.
  w.put(static_cast<std::uint32_t>(m.sender) & 15u, 4);
  w.put(m.controlFlag != 0 ? 1u : 0u, 1);
  w.put(static_cast<std::uint32_t>(m.type) & 63u, 6);
  w.put(m.entityKey, 32);
  auto position = [&](const Vector3& p) {
    for (float v : {p.x, p.y, p.z}) w.putSigned(encodeFixed(v, kScale22, 22), 22);
  };
  switch (m.type) {
    case kPoseType:
    case kStateType:
      position(m.position);
      // Angles are scaled from radians, but kScaleAngle equals kScale15 times 180/pi, so the field
      // counts the same steps as a value in degrees. A quarter turn is sent as 2036 and decodes to
      // about 89.98 degrees, which the reader converts back to radians.
      for (float a : {m.pitch, m.roll, m.yaw}) w.putSigned(encodeFixed(a, kScaleAngle, 15), 15);
      if (m.type == kStateType) {
        // The codes are limited and not masked: an engine code of 5 is sent as 3, where masking
        // would turn it into 1.
        w.put(static_cast<std::uint32_t>(m.engineCode < 0 ? 0 : (m.engineCode > 3 ? 3 : m.engineCode)), 2);
        w.put(static_cast<std::uint32_t>(m.stickCode < 0 ? 0 : (m.stickCode > 15 ? 15 : m.stickCode)), 4);
        w.put(m.engineOn != 0 ? 1u : 0u, 1);
      }
      // The 30-bit field reaches about 100000 either way in steps of about 0.00019; later times
      // are held at that edge.
      w.putSigned(encodeFixed(m.time, kScale30, 30), 30);
      break;
    case kFuelType:
      w.putSigned(encodeFixed(m.fuel, kScale22, 22), 22);
      break;
    case kAiCommandType:
      w.put(static_cast<std::uint32_t>(m.commandCode) & 0xffffu, 16);
      w.put(m.targetKey, 32);
      for (float f : m.floats) w.putSigned(encodeFixed(f, kScale22, 22), 22);
      position(m.position);
      for (float v : {m.velocity.x, m.velocity.y, m.velocity.z}) w.putSigned(encodeFixed(v, kScale15, 15), 15);
      w.putSigned(encodeFixed(m.bankDegrees, kScale15, 15), 15);
      w.put(m.speedBrake != 0 ? 1u : 0u, 1);
      w.put(m.flaps != 0 ? 1u : 0u, 1);
      w.put(m.gearDown != 0 ? 1u : 0u, 1);
      break;
    default:
      break;
  }
  return w.take();
}

bool unpackFlightMessage(const std::uint8_t* data, std::size_t size, FlightMessage& m) {
  // Resetting first keeps values of an earlier message out of the result, even when the call
  // fails.
  m = FlightMessage{};
  if (!data) return false;
  BitReader r(data, size);
  std::uint32_t v = 0;
  bool ok = r.get(4, v);
  m.sender = static_cast<int>(v);
  ok = ok && r.get(1, v);
  m.controlFlag = static_cast<int>(v);
  ok = ok && r.get(6, v);
  m.type = static_cast<int>(v);
  ok = ok && r.get(32, v);
  m.entityKey = v;
  if (!ok) return false;
  auto position = [&](Vector3& p) {
    float* axes[3] = {&p.x, &p.y, &p.z};
    for (float* axis : axes) {
      // Once a read has failed, the short circuit stops further reads and v keeps its last value.
      // The remaining fields are still assigned from it, so the result counts only if ok is true
      // at the end.
      ok = ok && r.get(22, v);
      *axis = decodeFixed22(v);
    }
  };
  switch (m.type) {
    case kNoAttitudeType:
      // This type consists of the header alone, which is also what packing writes for it.
      return true;
    case kPoseType:
    case kStateType: {
      position(m.position);
      float* angles[3] = {&m.pitch, &m.roll, &m.yaw};
      for (float* a : angles) {
        ok = ok && r.get(15, v);
        *a = normalise(decodeFixed15(v) * static_cast<float>(kPi / 180.0));
      }
      if (m.type == kStateType) {
        ok = ok && r.get(2, v);
        m.engineCode = static_cast<int>(v);
        ok = ok && r.get(4, v);
        m.stickCode = static_cast<int>(v);
        ok = ok && r.get(1, v);
        m.engineOn = static_cast<int>(v);
      }
      ok = ok && r.get(30, v);
      m.time = decodeFixed30(v);
      // The flight model keeps positions within these bounds and times after the start.
      return ok && within(m.position.x, -1.5e7f, 1.5e7f) && within(m.position.y, -1.5e7f, 1.5e7f) &&
             within(m.position.z, -1500.0f, 30000.0f) && std::isfinite(m.time) && m.time >= 0.0;
    }
    case kFuelType:
      ok = ok && r.get(22, v);
      m.fuel = decodeFixed22(v);
      // The field is signed, so a negative amount can arrive and is refused here.
      return ok && within(m.fuel, 0.0f, 1.0e7f);
    case kAiCommandType: {
      ok = ok && r.get(16, v);
      m.commandCode = static_cast<int>(v);
      ok = ok && r.get(32, v);
      m.targetKey = v;
      for (float& f : m.floats) {
        ok = ok && r.get(22, v);
        f = decodeFixed22(v);
      }
      position(m.position);
      float* axes[3] = {&m.velocity.x, &m.velocity.y, &m.velocity.z};
      for (float* axis : axes) {
        ok = ok && r.get(15, v);
        *axis = decodeFixed15(v);
      }
      ok = ok && r.get(15, v);
      m.bankDegrees = decodeFixed15(v);
      int* flags[3] = {&m.speedBrake, &m.flaps, &m.gearDown};
      for (int* flag : flags) {
        ok = ok && r.get(1, v);
        *flag = static_cast<int>(v);
      }
      return ok && within(m.position.z, -1500.0f, 30000.0f);
    }
    default:
      return false;
  }
}

}  // namespace flightnet
