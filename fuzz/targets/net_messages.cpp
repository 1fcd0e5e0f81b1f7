// Game messages from network peers: the bit stream, every entity message through the
// entity directory to the receivers of a few entities, and the scenario event. The
// input's first byte chooses the network role and the route, the second trims the bit
// count; the rest are the received bytes.
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "fuzz_target.h"
#include "mission/scenario_manager.h"
#include "net/net_game.h"
#include "simulation.h"

namespace {

const EntityId kTarget = makeEntityId(6, 1);
const EntityId kLauncher = makeEntityId(3, 4);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Simulation& simulation = fuzz::Simulation::instance();
  if (size < 2) return 0;
  const std::uint8_t route = data[0];
  netGameActive = route & 1;
  netHostFlag = (route >> 1) & 1;
  {
    // Fresh entities for every input, so no input leaves state for the next.
    UnarmedObject target(kTarget);
    UnarmedObject launcher(kLauncher);
    UnarmedObject weapon(EntityId(kLauncher, 22, 1));
    target.status()->revive(0, nullptr);
    const std::size_t bytes = size - 2;
    const std::size_t bits = bytes * 8 >= data[1] % 8 ? bytes * 8 - data[1] % 8 : 0;
    NetBitStream stream(data + 2, bytes, bits);
    switch ((route >> 2) % 4) {
      case 0: dispatchEntityNetMessage(stream, NetMsg::kHostPlayer); break;
      case 1: target.netReceiver()->handleMessage(stream, (route >> 4) + 26, NetMsg::kHostPlayer); break;
      case 2: {
        AircraftNetReceiver aircraft(&target);
        aircraft.handleMessage(stream, 26 + (route >> 4) % 8, NetMsg::kHostPlayer);
        break;
      }
      default: receiveScenarioEventMessage(stream, 0); break;
    }
    // Whatever was read, the stream never reads past its bits.
    stream.getSigned(32);
    simulation.unit->step();
  }
  netGameActive = 0;
  netHostFlag = 0;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto seed = [&](const std::string& name, std::uint8_t route, const NetMessageBase& message) {
    NetBitStream bits;
    message.pack(bits);
    std::vector<std::uint8_t> bytes{route, static_cast<std::uint8_t>((8 - bits.bitLength() % 8) % 8)};
    bytes.insert(bytes.end(), bits.bytes().begin(), bits.bytes().end());
    seeds.add(name, bytes);
  };
  const float position[3] = {10.0f, -20.0f, 30.0f};
  const std::uint32_t weapon = EntityId(kLauncher, 22, 1).pack();
  seed("status", 0, StatusNetMessage(kTarget, 0.5f, 3, weapon));
  seed("status_client", 1, StatusNetMessage(kTarget, 1.0f, 5, 0));
  seed("hit", 3, HitNetMessage(kTarget, 9, weapon, 1, 0.85f));
  seed("collision", 0, CollisionNetMessage(kTarget, 9, kLauncher.pack()));
  seed("motion_script", 0, ScriptNetMessage(NetMsg::kMotionScript, kTarget, 0, 2, position));
  seed("trigger_script", 0, ScriptNetMessage(NetMsg::kTriggerScript, kTarget, 1, 65535, position));
  seed("revived", 2 | 8 | (1 << 4), RevivedNetMessage(kTarget));
  seed("direct_hit", 4 | (4 << 4), HitNetMessage(kTarget, 9, weapon, 0, 0.25f));
  seed("scenario_event", 12, ScenarioEventNetMessage(513));
}
