// The fixed-wing flight model's network messages: the pose (type 19), the pose with the
// engine and stick (type 20), the fuel (type 22) and a relayed AI command (type 9). Fields
// are fixed-point numbers of a few bits packed after a header of sender (4 bits), control
// flag (1) and type (6), then the 32-bit entity key. Writing clamps every value into its
// field; reading never passes the end of the bytes and refuses a message whose numbers
// are not finite or lie outside the flight model's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/math_types.h"

namespace flightnet {

inline constexpr int kPoseType = 19;
inline constexpr int kStateType = 20;
inline constexpr int kFuelType = 22;
inline constexpr int kAiCommandType = 9;
inline constexpr int kNoAttitudeType = 18;

// Field scales on sending; the decoders use the inverse.
inline constexpr float kScale22 = 1.0485755f;   // positions, fuel, command floats
inline constexpr float kScale15 = 22.628452f;   // degrees, velocities
inline constexpr float kScaleAngle = 1296.5149f;  // radians
inline constexpr float kScale30 = 5368.709f;    // times

// trunc(value x scale), limited to what a signed field of the width holds.
std::int32_t encodeFixed(double value, float scale, int bits);
float decodeFixed22(std::uint32_t field);
float decodeFixed15(std::uint32_t field);
float decodeFixed30(std::uint32_t field);

struct FlightMessage {
  int type = kPoseType;
  int sender = 0;
  int controlFlag = 0;
  std::uint32_t entityKey = 0;
  // Pose and state messages.
  Vector3 position;
  float pitch = 0.0f, roll = 0.0f, yaw = 0.0f;  // radians
  double time = 0.0;
  int engineCode = 0;  // 0 .. 3
  int stickCode = 0;   // 0 .. 15
  int engineOn = 0;
  // Fuel message.
  float fuel = 0.0f;
  // AI command message.
  int commandCode = 0;
  std::uint32_t targetKey = 0;
  float floats[3] = {};
  Vector3 velocity;
  float bankDegrees = 0.0f;
  int speedBrake = 0, flaps = 0, gearDown = 0;
};

std::vector<std::uint8_t> packFlightMessage(const FlightMessage& message);
// False for a truncated, unknown or out-of-bounds message; `out` is then not to be used.
bool unpackFlightMessage(const std::uint8_t* data, std::size_t size, FlightMessage& out);

}  // namespace flightnet

// Where the authoritative flight model sends its messages (installed by the layer that
// runs the network session; without it nothing is sent).
class FlightStateNetwork {
 public:
  virtual ~FlightStateNetwork() = default;
  virtual void sendNetMessage(const std::vector<std::uint8_t>& message, double timeStamp) = 0;
};
