// Received game messages of every type a peer may send, through the communicator's dispatch.
//
// A small world: one flying aircraft (the fixed-wing flight model with its autopilot),
// one launcher with a weapon and one ground target. The input's first byte chooses the
// sender (bits 0-2: player 1 to 8), this machine's role (bit 3: host or client), whether
// the header's sender is left as the input gives it (bit 4) and whether the entity
// messages flow (bit 5); the second byte chooses the message type (below 192 one of kTypes,
// from 192 on any six-bit type the header can name, 0 to 63); the rest is the message,
// whose header gets that type. It goes through the communicator's
// dispatch exactly as a peer's message would.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "autopilot/loop_messages.h"
#include "entity/entity_kinds.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "entity/weapon_handler.h"
#include "flight/aircraft_motion.h"
#include "flight/flight_data_report.h"
#include "flight/flight_net_state.h"
#include "fuzz_target.h"
#include "kernel/motion_types.h"
#include "motion/mmotion.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "net/session_messages.h"
#include "simulation.h"

namespace netfuzz {

// The message types a peer's message may carry.
constexpr std::uint8_t kTypes[] = {0,  1,  2,  4,  5,  6,  7,  8,  9,  11, 12, 13, 16, 17, 18,
                                   19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 32, 33, 34};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// The index in kTypes of a type; kTypeCount for one that is not there.
inline std::size_t typeIndex(int type) {
  for (std::size_t i = 0; i < kTypeCount; ++i)
    if (kTypes[i] == type) return i;
  return kTypeCount;
}
const EntityId kAircraft = makeEntityId(28, 1);
const EntityId kLauncher = makeEntityId(5, 1);
const EntityId kTarget = makeEntityId(6, 1);
inline EntityId weaponId() { return EntityId(kLauncher, 24, 1); }

// Five 16-bit fields after the header: a window message.
class WindowFields : public NetMessageBase {
 public:
  WindowFields(unsigned m, unsigned a, unsigned b, unsigned c, unsigned d)
      : NetMessageBase(NetMsg::kWindowMessage, NetMsg::kAllPlayers), _f{m, a, b, c, d} {}

 protected:
  void packFields(NetBitStream& s) const override {
    for (std::uint32_t v : _f) s.put16(v);
  }

 private:
  std::uint32_t _f[5];
};

}  // namespace netfuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (setFlightDataReporter([](std::string_view, std::string_view) {}), true);
  (void)quiet;
  fuzz::Simulation& simulation = fuzz::Simulation::instance();
  if (size < 3 || size > 2 + NetBitStream::kBytes) return 0;
  const std::uint8_t route = data[0];
  const int type = data[1] >= 192 ? data[1] & 63 : netfuzz::kTypes[data[1] % netfuzz::kTypeCount];
  data += 1;
  size -= 1;
  const int sender = (route & 7) + 1;
  const bool host = (route & 8) != 0;
  netGameActive = 1;
  netHostFlag = host ? 1 : 0;
  {
    NetCommunicator communicator;
    // The session the session's types reach, set up as the transport does.
    MultiplayerSession session;
    communicator.setSession(&session);
    session.setCommunicator(&communicator);
    session.setNetworked(true);
    session.setHost(host);
    communicator.setLocalPlayer(host ? 1 : 2);
    for (int p = 1; p <= 4; ++p) communicator.addPlayer(p);
    communicator.setEntityMessagesEnabled((route & 32) == 0);

    // Fresh entities for every input, so no input leaves state for the next.
    CONTROLLEDAIRCRAFT aircraft(netfuzz::kAircraft);
    const SimTime now = currentSimTime();
    MMotion* unit = aircraft.motion();
    unit->setInitialPose(now, Vector3(0.0f, 0.0f, 3000.0f), Orientation());
    if (auto* flight = dynamic_cast<AircraftMotion*>(unit->setMotionType(MT_AIRCRAFT))) {
      flight->selectAircraftType(100);
      unit->switchToPendingMotionAt(now, unit->location(now), Vector3(0.0f, 200.0f, 0.0f));
    }
    aircraft.status()->revive(0, nullptr);
    ArmedObject launcher(netfuzz::kLauncher);
    launcher.status()->revive(0, nullptr);
    UnarmedObject target(netfuzz::kTarget);
    target.status()->revive(0, nullptr);
    std::unique_ptr<CEntity> made = CEntity::Creator::createEntity(netfuzz::weaponId(), 0);
    std::unique_ptr<MWeapon> weapon(made && made->asWeapon() ? made.release()->asWeapon() : nullptr);
    if (weapon) weapon->load(5.0f, 10.0f, 0.0f, 0.0f, 0.0f, 7, nullptr);

    NetBitStream stream(data + 1, size - 1, (size - 1) * 8);
    // The header names the target's type, and the sender unless the input keeps its own.
    stream.resetCursor();
    stream.putBits(static_cast<std::uint32_t>((route & 16) ? (data[1] & 15) : sender), 4);
    stream.putBits(0, 1);
    stream.putBits(static_cast<std::uint32_t>(type), 6);
    communicator.dispatch(stream, sender);
    simulation.time.advanceMicroseconds(100000);
    simulation.unit->step();
  }
  netGameActive = 0;
  netHostFlag = 0;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using namespace netfuzz;
  // Each seed: the route byte, the type's index, then the message's bytes.
  auto add = [&](const std::string& name, std::uint8_t route, int type, std::vector<std::uint8_t> bytes) {
    const std::size_t index = typeIndex(type);
    if (index == kTypeCount) return;
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(index));
    seeds.add(name, route, bytes);
  };
  auto seed = [&](const std::string& name, std::uint8_t route, const NetMessageBase& message) {
    NetBitStream bits;
    message.pack(bits);
    add(name, route, message.type(),
        std::vector<std::uint8_t>(bits.buffer().begin(), bits.buffer().begin() + static_cast<long>(bits.byteLength())));
  };
  auto seedBytes = [&](const std::string& name, std::uint8_t route, const std::vector<std::uint8_t>& bytes) {
    NetBitStream bits(bytes.data(), bytes.size(), bytes.size() * 8);
    NetHeader header;
    if (peekNetHeader(bits, header)) add(name, route, header.type, bytes);
  };
  auto seedLoop = [&](const std::string& name, std::uint8_t route, const auto& message) {
    NetBitStream bits;
    writeLoopMessage(bits, message);
    seedBytes(name, route, std::vector<std::uint8_t>(bits.bytes().begin(), bits.bytes().end()));
  };
  // Route: sender 1 (the host) to a client, sender 2 to the host.
  const std::uint8_t fromHost = 0, toHost = 8 | 1;
  const std::uint32_t aircraftKey = kAircraft.pack();
  const float position[3] = {10.0f, -20.0f, 30.0f};
  seed("session_state", toHost, SessionStateMessage(1, 11, 2, 3));
  seed("session_value", fromHost, SessionValueMessage(2, 3, aircraftKey));
  seed("chat", fromHost, ChatTextMessage(2, kChatPlayerName, "Iceman", 2));
  seed("loadout_station", toHost, WindowFields(kNetLoadoutStationMessage, 3 | 2 << 8, 565, 4, 0));
  seed("screen_message", fromHost, WindowFields(kNetScreenMessage, 1, 0, 2, 0));
  seed("launch", fromHost, WeaponLaunchNetMessage(weaponId(), kTarget.pack(), {100.0f, 200.0f, 50.0f}));
  seed("detonate", fromHost, WeaponDetonateNetMessage(weaponId()));
  seed("arm_state", fromHost, ArmStateMessage(weaponId(), 1, 2));
  seed("radar_lock", fromHost, RadarLockMessage(kTarget.pack(), aircraftKey, 1));
  seed("cockpit_command", fromHost, CockpitCommandMessage(aircraftKey, 76, 2, 0, 0));
  seed("cockpit_command_gear", fromHost, CockpitCommandMessage(aircraftKey, 14, 1, 0, 1));
  seed("cockpit_command_mfd", fromHost, CockpitCommandMessage(aircraftKey, 91, 4, 32767, 0));
  seed("radar_lock_cockpit", fromHost, RadarLockMessage(aircraftKey, kLauncher.pack(), 1));
  seed("cockpit_failure", fromHost, CockpitFailureMessage(aircraftKey, 5));
  seed("status", fromHost, StatusNetMessage(kTarget, 0.5f, 3, weaponId().pack()));
  seed("revived", fromHost, RevivedNetMessage(kAircraft));
  seed("motion_script", fromHost, ScriptNetMessage(NetMsg::kMotionScript, kTarget, 0, 2, position));
  seed("trigger_script", fromHost, ScriptNetMessage(NetMsg::kTriggerScript, kTarget, 1, 7, position));
  seed("hit", toHost, HitNetMessage(kTarget, 9, weaponId().pack(), 1, 0.85f));
  seed("scenario_event", fromHost, ScenarioEventNetMessage(513));
  seed("collision", toHost, CollisionNetMessage(kTarget, 9, aircraftKey));
  seed("wingman", fromHost, WingmanCommandMessage(aircraftKey, kTarget.pack(), 3));
  seed("mission_audio", fromHost, MissionAudioMessage(aircraftKey, 12));
  for (int type : {flightnet::kAiCommandType, flightnet::kNoAttitudeType, flightnet::kPoseType, flightnet::kStateType,
                   flightnet::kFuelType}) {
    flightnet::FlightMessage m;
    m.type = type;
    m.entityKey = aircraftKey;
    m.position = {100.0f, 200.0f, 3000.0f};
    m.time = 12.5;
    m.fuel = 3000.0f;
    m.commandCode = 12;
    m.targetKey = type == flightnet::kAiCommandType ? 0 : kTarget.pack();
    seedBytes("flight_" + std::to_string(type), fromHost, flightnet::packFlightMessage(m));
  }
  EntityValueMessage value;
  value.header.type = kLoopSideMessage;
  value.header.entityKey = aircraftKey;
  value.value = -3;
  seedLoop("loop_side", fromHost, value);
  value.header.type = kLoopPhaseMessage;
  seedLoop("loop_phase", fromHost, value);
  EntityVectorMessage vector;
  vector.header.type = kLoopVectorMessage;
  vector.header.entityKey = aircraftKey;
  vector.point = {500.0f, -200.0f, 2500.0f};
  seedLoop("loop_vector", fromHost, vector);
  vector.header.type = kLeadPointMessage;
  seedLoop("lead_point", fromHost, vector);
  LoopPathMessage path;
  path.header.entityKey = aircraftKey;
  path.count = 2;
  path.path[0] = 1;
  path.position = {0.0f, 0.0f, 3000.0f};
  path.velocity = {0.0f, 200.0f, 0.0f};
  seedLoop("loop_path", fromHost, path);
  // A type past the routing table's rows (the second byte's high range), about the aircraft.
  NetBitStream stray;
  stray.putBits(1u | 59u << 5, NetMessageBase::kHeaderBits);
  stray.putBits(aircraftKey, 32);
  std::vector<std::uint8_t> strayBytes(stray.buffer().begin(), stray.buffer().begin() + long(stray.byteLength()));
  strayBytes.insert(strayBytes.begin(), std::uint8_t(192 + 59));
  seeds.add("stray_type", fromHost, strayBytes);
}
