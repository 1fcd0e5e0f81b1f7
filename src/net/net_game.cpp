#include "net/net_game.h"

#include <cstdio>

#include "net/comm_halnet.h"
#include "net/net_peer_link.h"
#include "platform/net_socket.h"
#include "platform/time.h"

std::uint8_t netGameActive = 0;
std::uint8_t netHostFlag = 0;
std::int32_t localPlayerNumber = 0;
std::int32_t defaultAuthorityPeer = NetMsg::kHostPlayer;

NetGameManager* netGameManagerPtr = nullptr;
MultiplayerSession* multiplayerSessionPtr = nullptr;

bool isNetworkSession() { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }

NetGameManager::NetGameManager()
    : _settings(std::make_unique<kov::net::CommSettings>()),
      _queue(std::make_unique<kov::net::NetMessageQueue>()),
      _links(std::make_unique<kov::net::NetControlLinks>()) {
  _peers._owner = this;
  _links->send = [this](int player, const kov::net::NetControl& control) {
    const NetBitStream stream = kov::net::packControl(_comm ? _comm->localPlayer() : 0, control);
    send(std::span(stream.buffer().data(), stream.byteLength()), player);
  };
  _links->setSlaveTime = [this](std::uint32_t ms) {
    if (_setClock) _setClock(ms);
  };
  _links->readMasterTime = [this] { return _readClock ? _readClock() : std::int64_t(0); };
}

void NetGameManager::configureTransport(const kov::net::CommSettings& settings, std::uint32_t localAddress) {
  *_settings = settings;
  _localAddress = localAddress;
}

bool NetGameManager::openTransport() {
  if (_comm) return true;
  std::uint32_t local = _localAddress;
  if (local == 0) {
    const std::vector<kov::platform::Ipv4> addresses = kov::platform::localAddresses(_settings->localAddress);
    if (addresses.empty()) return false;
    local = addresses.front();
  }
  _comm = std::make_unique<kov::net::CommHalnet>(local, *_settings, *_queue);
  _comm->onPlayerAdded = [this](int player) {
    _links->addLink(player);
    if (netCommunicatorPtr) netCommunicatorPtr->addPlayer(player);
  };
  _comm->onPlayerLost = [this](int player) {
    _links->removeLink(player);
    if (netCommunicatorPtr) netCommunicatorPtr->removePlayer(player);
  };
  _comm->onPlayGame = [this] { _links->beginKeepAliveAll(); };
  return true;
}

bool NetGameManager::send(std::span<const std::uint8_t> bytes, int destination) {
  return _comm && _comm->send(bytes, destination);
}

NetGameManager::~NetGameManager() {
  stopCommThread();
  if (netGameManagerPtr == this) netGameManagerPtr = nullptr;
}

bool NetGameManager::hostTcpGame(std::string_view playerName) {
  _commThread = true;
  // A host while joined changes nothing.
  if (_comm && _comm->connected() && !_comm->hosting()) return false;
  _sessionName = kov::net::announcedSessionName({}, kov::platform::timeGetTime());
  if (!openTransport() || !_comm->hostSession(_sessionName, playerName)) {
    _comm.reset();
    return false;
  }
  _links->setLocal(1, true);
  if (multiplayerSessionPtr) {
    multiplayerSessionPtr->open(true);
    multiplayerSessionPtr->setLocalPlayerName(playerName);
  }
  return true;
}

bool NetGameManager::joinTcpGame(std::string_view hostAddress) {
  _commThread = true;
  _hostAddress = std::string(hostAddress.substr(0, 255));
  // An address that is none, or a host that does not answer, ends in the join's time-out.
  if (const auto host = kov::platform::parseIpv4(_hostAddress); host && openTransport()) {
    _comm->joinDirect(*host, {}, multiplayerSessionPtr ? multiplayerSessionPtr->localPlayerName() : std::string());
  }
  _links->setLocal(0, false);
  if (multiplayerSessionPtr) multiplayerSessionPtr->open(false);
  return true;
}

void NetGameManager::stopCommThread() {
  if (_comm) _comm->shutdown();
  _comm.reset();
  _links->reset();
  _commThread = false;
}

void NetGameManager::onSocketMessage(void*, unsigned, std::uintptr_t, std::uintptr_t) {}

void NetGameManager::tickSessionRefresh() {}

void NetGameManager::poll() {
  ++_polls;
  if (!_comm) return;
  _comm->step(0);
  const int local = _comm->localPlayer();
  if (local != 0 && !_links->hasLink(local)) {
    _links->setLocal(local, _comm->hosting());
    _links->addLink(local);  // the local slot is known so that no control is taken from it
    if (netCommunicatorPtr) netCommunicatorPtr->setLocalPlayer(local);
  }
}

void NetGameManager::drain() {
  ++_drains;
  const std::uint32_t now = kov::platform::timeGetTime();
  _queue->drain([&](const kov::net::QueuedMessage& record) {
    if (const auto control = kov::net::unpackControl(record.stream)) {
      _links->receive(record.sender, *control, now);
      return;
    }
    ++_gameMessages;
    if (netCommunicatorPtr) {
      NetBitStream stream = record.stream;
      stream.resetCursor();
      netCommunicatorPtr->dispatch(stream, record.sender);
    }
  });
  if (_comm) _links->poll(now);
}

void NetPeerGroup::pump() {
  ++_pumps;
  if (!_owner) return;
  _owner->poll();
  _owner->drain();
}

void NetPeerGroup::sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) {
  // Six bytes of overhead for a stream message, 28 for the other class.
  _bytesSent += bytes.size() + (transportClass == 1 ? 6u : 28u);
  if (_owner) _owner->send(bytes, peer);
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
