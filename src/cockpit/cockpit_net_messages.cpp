// The cockpit's side of the network game: the commands whose effect every machine must see
// go to the peers as cockpit command messages, and what the peers send about this aircraft
// (its commands, a radar lock on it, a failure) is replayed on this machine's copy.
#include "cockpit/mcockpit.h"
#include "kernel/uplink.h"
#include "kernel/sim_unit.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"

namespace {

constexpr int kFirstFailure = CockpitFailureMessage::kFirstFailure;
constexpr int kLastFailure = CockpitFailureMessage::kLastFailure;

}  // namespace

bool MCockpit::isNetworkCommand(int code) {
  switch (code) {
    case 12:  // flaps
    case 14:  // landing gear
    case 17:  // speed brakes
    case 18:  // eject
    case 19:  // drag chute
    case 70:  // ECM
    case 73:  // fire extinguisher
      return true;
    default:
      return false;
  }
}

void MCockpit::sendCommandCopy(const Command& command, std::int32_t data0) {
  // Only the machine that decides for the aircraft tells the others.
  if (!_owner || netGameActive == 0 || !localAuthority()) return;
  SensorWorld* world = sensorWorld();
  CockpitCommandMessage message(world ? world->key(*_owner) : 0, command.code, data0, command.data1, command.flag);
  const SimTime now = currentSimTime();
  sendNetMessage(&message, &now);
}

void MCockpit::receiveNetworkCommand(int code, std::int32_t data0, std::int32_t data1, int forced) {
  // A peer may change only what its copies must follow; anything else from the network
  // (an MFD index, a fire or cheat code) is not the peer's to run here.
  if (!isNetworkCommand(code)) return;
  const std::int32_t data[2] = {data0, data1};
  handleCommand(this, code, data, forced != 0 ? 1 : 0);
}

void MCockpit::receiveNetworkLock(CEntity* locker, bool lock) {
  if (!locker) return;
  if (lock)
    onRadarLock(locker, true);
  else
    onRadarUnlock(locker, true);
}

void MCockpit::receiveNetworkFailure(int failure) {
  if (failure < kFirstFailure || failure > kLastFailure) return;
  applyFailure(failure);
}
