#include "net/net_game.h"

#include <cstdio>

std::uint8_t netGameActive = 0;
std::uint8_t netHostFlag = 0;
std::int32_t localPlayerNumber = 0;
std::int32_t defaultAuthorityPeer = NetMsg::kHostPlayer;

NetGameManager* netGameManagerPtr = nullptr;
MultiplayerSession* multiplayerSessionPtr = nullptr;

bool isNetworkSession() { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }

NetGameManager::NetGameManager() = default;

NetGameManager::~NetGameManager() {
  stopCommThread();
  if (netGameManagerPtr == this) netGameManagerPtr = nullptr;
}

bool NetGameManager::hostTcpGame(std::string_view playerName) {
  _commThread = true;
  char name[16];
  static int sessionCounter = 0;
  std::snprintf(name, sizeof name, "Session%03d", sessionCounter++ % 1000);
  _sessionName = name;
  if (multiplayerSessionPtr) {
    multiplayerSessionPtr->open(true);
    multiplayerSessionPtr->setLocalPlayerName(playerName);
  }
  return true;
}

bool NetGameManager::joinTcpGame(std::string_view hostAddress) {
  _commThread = true;
  _hostAddress = std::string(hostAddress.substr(0, 255));
  if (multiplayerSessionPtr) multiplayerSessionPtr->open(false);
  return true;
}

void NetGameManager::stopCommThread() { _commThread = false; }

void NetGameManager::onSocketMessage(void*, unsigned, std::uintptr_t, std::uintptr_t) {}

void NetGameManager::tickSessionRefresh() {}

void NetGameManager::poll() { ++_polls; }

void NetGameManager::drain() { ++_drains; }

void NetPeerGroup::sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) {
  // Six bytes of overhead for a stream message, 28 for the other class.
  _bytesSent += bytes.size() + (transportClass == 1 ? 6u : 28u);
  SentMessage message{peer, transportClass, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  appendBounded(_sentMessages, std::move(message));
}

MultiplayerSession::MultiplayerSession() = default;

MultiplayerSession::~MultiplayerSession() {
  if (multiplayerSessionPtr == this) multiplayerSessionPtr = nullptr;
}

void MultiplayerSession::open(bool host) {
  _host = host ? 1 : 0;
  _networked = 1;
  netGameActive = 1;
  netHostFlag = host ? 1 : 0;
  localPlayerNumber = host ? 0 : 1;
}

void MultiplayerSession::leaveSession() {
  _host = 0;
  _networked = 0;
  netGameActive = 0;
  netHostFlag = 0;
  localPlayerNumber = 0;
}

void MultiplayerSession::setLocalPlayerName(std::string_view name) {
  _playerName = std::string(name.substr(0, kMaxPlayerName));
}

void MultiplayerSession::setAircraftControl(std::uint32_t, int) {}

int MultiplayerSession::receive(NetBitStream&, int type, int) {
  if (type != NetMsg::kSessionState && type != NetMsg::kSessionValue && type != NetMsg::kChatText) return 0;
  ++_sessionMessages;
  return 1;
}

void MultiplayerSession::playerArrived(int) {}

void MultiplayerSession::setLocalPlayerNumber(int player) {
  if (_networked != 0) localPlayerNumber = player;
}
