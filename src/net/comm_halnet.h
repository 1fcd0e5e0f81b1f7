// The session and transport layer between the game's network manager and the connection
// library: hosts a session or joins a host, turns the library's events into players, and
// carries game messages on the player streams, each framed as a length byte and the
// message. Received messages go to the peer group's queue with the player whose stream
// carried them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/comm_session.h"
#include "net/connection_library.h"
#include "net/net_peer_link.h"

namespace kov::net {

class CommHalnet {
 public:
  CommHalnet(platform::Ipv4 local, const CommSettings& settings, NetMessageQueue& queue);

  // Player numbers (1..8) as the peer group counts them.
  std::function<void(int player)> onPlayerAdded;
  std::function<void(int player)> onPlayerLost;
  std::function<void()> onPlayGame;

  bool hostSession(std::string_view sessionName, std::string_view playerName);
  bool joinDirect(platform::Ipv4 host, std::string_view sessionName, std::string_view playerName);
  void shutdown();
  // Hands the players the roster so that they connect to each other and the game starts.
  void beginGame() { _library.distributeRoster(); }

  // The library's socket events and timer, then what the streams hold into the queue.
  void step(int timeoutMs);
  // Sends one message (at most 64 bytes) to player 1..8; false when it cannot go.
  bool send(std::span<const std::uint8_t> message, int destination);

  bool hosting() const { return _mode == Mode::Host; }
  bool connected() const { return _mode != Mode::None; }
  // The local player's number, 0 while not known.
  int localPlayer() { return _library.localIndex() + 1; }
  int playerCount() { return _library.playerCount(); }
  bool started() { return _library.started(); }
  SessionList& sessions() { return _sessions; }
  ConnectionLibrary& library() { return _library; }

 private:
  enum class Mode { None, Host, Client };
  void onEvent(const LibraryEvent& event);
  void readStreams();

  CommSettings _settings;
  NetMessageQueue& _queue;
  ConnectionLibrary _library;
  SessionList _sessions;
  Mode _mode = Mode::None;
  std::array<bool, 8> _counted{};
  std::array<std::vector<std::uint8_t>, 8> _carry;
};

}  // namespace kov::net
