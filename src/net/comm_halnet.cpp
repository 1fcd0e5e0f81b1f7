#include "net/comm_halnet.h"

#include "net/net_names.h"
#include "platform/time.h"

namespace kov::net {

CommHalnet::CommHalnet(platform::Ipv4 local, const CommSettings& settings, NetMessageQueue& queue)
    : _settings(settings),
      _queue(queue),
      _library(local, std::uint16_t(settings.tcpPort)),
      _sessions(settings.timeToDelSessionMsec, settings.defaultSessionJoinState) {
  _library.onEvent = [this](const LibraryEvent& event) { onEvent(event); };
}

bool CommHalnet::hostSession(std::string_view sessionName, std::string_view playerName) {
  shutdown();
  if (!_library.startHosting(sessionName, kNetGameId, playerName)) return false;
  _mode = Mode::Host;
  _queue.setNetworked(true);
  return true;
}

bool CommHalnet::joinDirect(platform::Ipv4 host, std::string_view sessionName, std::string_view playerName) {
  shutdown();
  if (!_library.startClient(host, sessionName, playerName)) return false;
  _mode = Mode::Client;
  _queue.setNetworked(true);
  return true;
}

void CommHalnet::shutdown() {
  _library.stop();
  _mode = Mode::None;
  _counted = {};
  for (auto& carry : _carry) carry.clear();
  _queue.setNetworked(false);
  _queue.clear();
}

void CommHalnet::onEvent(const LibraryEvent& event) {
  switch (event.code) {
    case kEventPlayerConnected: {
      if (event.player < 0 || event.player >= 8 || event.player == _library.localIndex()) break;
      if (_counted[std::size_t(event.player)]) break;
      _counted[std::size_t(event.player)] = true;
      if (onPlayerAdded) onPlayerAdded(event.player + 1);
      break;
    }
    case kEventPlayerLost:
      if (event.player >= 0 && event.player < 8 && _counted[std::size_t(event.player)]) {
        _counted[std::size_t(event.player)] = false;
        _carry[std::size_t(event.player)].clear();
        if (onPlayerLost) onPlayerLost(event.player + 1);
      }
      break;
    case kEventPlayGame:
      if (onPlayGame) onPlayGame();
      break;
    case kEventSessionHeard: _sessions.heard(event.text, event.address, platform::timeGetTime()); break;
    default: break;
  }
}

void CommHalnet::step(int timeoutMs) {
  if (_mode == Mode::None) return;
  _library.step(timeoutMs);
  readStreams();
}

void CommHalnet::readStreams() {
  std::uint32_t mask = _library.dataAvailableMask();
  std::array<std::uint8_t, kStreamReceiveBufferBytes> bytes{};
  for (int player = 0; player < 8 && mask != 0; ++player) {
    if (!(mask & (1u << player))) continue;
    mask &= ~(1u << player);
    const long got = _library.read(player, bytes.data(), bytes.size());
    if (got <= 0) continue;
    std::vector<std::uint8_t>& carry = _carry[std::size_t(player)];
    carry.insert(carry.end(), bytes.begin(), bytes.begin() + got);
    const std::uint32_t now = platform::timeGetTime();
    const auto used = splitFramedMessages(carry, [&](std::span<const std::uint8_t> message) {
      _queue.push(message, player + 1, now);
    });
    if (!used) {
      // The stream is out of step: nothing more from it can be framed.
      carry.clear();
      _library.dropPlayer(player);
      continue;
    }
    carry.erase(carry.begin(), carry.begin() + long(*used));
  }
}

bool CommHalnet::send(std::span<const std::uint8_t> message, int destination) {
  if (_mode == Mode::None || destination < 1 || destination > 8 || destination == localPlayer()) return false;
  const std::vector<std::uint8_t> frame = frameMessage(message);
  if (frame.empty()) return false;
  const int player = destination - 1;
  if (_library.write(player, frame.data(), frame.size()) != int(frame.size())) return false;
  return _library.flush(player);
}

}  // namespace kov::net
