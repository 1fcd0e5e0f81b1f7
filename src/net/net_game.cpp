#include "net/net_game.h"

#include <cstdio>

std::uint8_t netGameActive = 0;
std::uint8_t netHostFlag = 0;
std::int32_t localPlayerNumber = 0;

NetGameManager* netGameManagerPtr = nullptr;
NetCommunicator* netCommunicatorPtr = nullptr;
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

NetCommunicator::NetCommunicator() = default;

NetCommunicator::~NetCommunicator() {
  if (netCommunicatorPtr == this) netCommunicatorPtr = nullptr;
}

int NetCommunicator::send(NetMessageBase* message, const SimTime*) {
  if (message) ++_sent;
  return 0;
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
