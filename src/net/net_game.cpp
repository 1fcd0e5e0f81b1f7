/*
 * Runs a network game from the game's idle pass: it opens the transport, hosts or joins a session,
 * and carries traffic between transport, control links, session and communicator. The transport's
 * callbacks touch no game state; they append notes under a lock, and poll applies these in order.
 * NetPeerGroup::pump calls poll and then drain, which splits the queued messages into controls for
 * the links and game messages for the communicator. Outgoing game messages come the other way,
 * through sendToPeer. A transport must be open before anything is hosted, joined or sent, and
 * stopCommThread returns the manager to its closed state.
 */
#include "net/net_game.h"

#include <cstdio>

#include "kernel/uplink.h"
#include "net/comm_halnet.h"
#include "net/net_peer_link.h"
#include "platform/net_socket.h"
#include "platform/time.h"

NetGameManager* netGameManagerPtr = nullptr;

bool isNetworkSession() { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }


NetGameManager::NetGameManager()
    : _settings(std::make_unique<kov::net::CommSettings>()),
      _queue(std::make_unique<kov::net::NetMessageQueue>()),
      _links(std::make_unique<kov::net::NetControlLinks>()) {
  _peers._owner = this;
  // These hooks look up the transport and the clock hooks when they run, so both may be set or
  // replaced after construction. Without a transport the sender number is 0 and send returns
  // false.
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
  // An open transport is kept as it is, so settings from configureTransport take effect only after
  // stopCommThread.
  if (_comm) return true;
  std::uint32_t local = _localAddress;
  if (local == 0) {
    const std::vector<kov::platform::Ipv4> addresses = kov::platform::localAddresses(_settings->localAddress);
    if (addresses.empty()) return false;
    local = addresses.front();
  }
  _openedAddress = local;
  if (_transportKind == 0) _transportKind = kTransportTcp;
  _comm = std::make_unique<kov::net::CommHalnet>(local, *_settings, *_queue);
  // The callbacks are in place before startThread, so the new thread finds them set and no early
  // event is missed.
  _comm->onPlayerAdded = [this](int player) { note(Note::kAdded, player); };
  _comm->onPlayerLost = [this](int player) { note(Note::kLost, player); };
  _comm->onPlayGame = [this] { note(Note::kPlayGame, 0); };
  _comm->onJoinFailed = [this] { note(Note::kJoinFailed, 0); };
  _comm->startThread();
  _commThread = true;
  _localSeen = 0;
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
  // A host while joined changes nothing.
  if (_comm && _comm->connected() && !_comm->hosting()) return false;
  // The transport object survives this shutdown, so openTransport below returns at once and
  // hosting goes on with the same one.
  if (_comm) _comm->shutdown();
  _sessionName = kov::net::announcedSessionName({}, kov::platform::timeGetTime());
  if (!openTransport() || !hostSession(playerName)) {
    stopCommThread();
    return false;
  }
  return true;
}

bool NetGameManager::openTransport(int kind) {
  // Refused before anything is stopped: an unavailable kind leaves the current connection running.
  if (!isTransportAvailable(kind)) return false;
  stopCommThread();
  _directJoinPending = false;
  _transportKind = kind;
  return openTransport();
}

void NetGameManager::reopenTransport() {
  const std::string name = _sessionName;
  // The overload with a kind stops the old transport first; the one without would return at once
  // while one exists.
  openTransport(_transportKind == 0 ? kTransportTcp : _transportKind);
  _sessionName = name;
}

bool NetGameManager::setSessionName(std::string_view text) {
  if (!_comm) return false;
  // The comparison uses the announced form of the text, because that is the form the listed
  // records carry. On a clash the previous name stays in force.
  std::string name = kov::net::announcedSessionName(text, kov::platform::timeGetTime());
  for (const kov::net::SessionRecord& record : _comm->sessions().listed()) {
    if (record.name != name) continue;
    if (NetSessionEvents* events = UpLink<NetSessionEvents>::get()) events->sessionEvent(kEventSessionNameTaken, 0);
    return false;
  }
  _sessionName = std::move(name);
  return true;
}

bool NetGameManager::hostSession(std::string_view playerName) {
  if (!_comm || _comm->connected()) return false;
  if (_sessionName.empty()) _sessionName = kov::net::announcedSessionName({}, kov::platform::timeGetTime());
  if (!_comm->hostSession(_sessionName, playerName)) {
    reopenTransport();
    return false;
  }
  _links->setLocal(1, true);
  _links->addLink(1);  // the local slot is known so that no control is taken from it
  // The host's number is known here, so marking it as seen keeps poll from repeating this set-up.
  _localSeen = 1;
  if (MultiplayerSession* s = session()) {
    s->setNetworked(true);
    s->setHost(true);
  }
  if (NetCommunicator* c = communicator()) c->setLocalPlayer(1);
  if (MultiplayerSession* s = session(); s && !playerName.empty()) s->setLocalPlayerName(playerName);
  return true;
}

bool NetGameManager::joinSession(int row) {
  if (!_comm || _comm->hosting()) return false;
  const std::vector<kov::net::SessionRecord> listed = _comm->sessions().listed();
  if (row < 0 || row >= int(listed.size())) return false;
  // A row is a position in the list, while the transport wants the record's own index: row 0 may
  // hold index 3. True means only that the request was made; the session becomes networked when
  // applyNotes sees player 1 added.
  if (!_comm->joinSession(int(listed[std::size_t(row)].index))) {
    reopenTransport();
    return false;
  }
  _sessionName = listed[std::size_t(row)].name;
  return true;
}

bool NetGameManager::joinSessionDirect(std::string_view addressText) {
  // The text is parsed before the transport is touched, so a bad address does not cost an existing
  // connection.
  const auto host = kov::platform::parseIpv4(std::string(addressText.substr(0, 255)));
  if (!host) return false;
  if (!_comm || _comm->connected()) openTransport(kTransportTcp);
  if (!_comm) return false;
  _hostAddress = std::string(addressText.substr(0, 255));
  return _comm->joinSessionDirect(*host, kov::platform::timeGetTime());
}

std::vector<kov::net::SessionRecord> NetGameManager::getSessionList() {
  if (!_comm) return {};
  std::vector<kov::net::SessionRecord> listed = _comm->sessions().listed();
  // Only the returned copy changes, so "10:30" is shown as "10.30" while setSessionName still
  // compares against the stored names.
  for (kov::net::SessionRecord& record : listed)
    for (char& c : record.name)
      if (c == ':') c = '.';
  return listed;
}

int NetGameManager::getPlayerCount() {
  // A client's library learns the roster only when the game begins; the session knows the
  // players once the host has accepted this copy.
  if (const MultiplayerSession* s = session(); s && s->isNetworked()) return s->playerCount();
  return _comm ? _comm->playerCount() : 0;
}

std::string NetGameManager::getLocalAddressText() const {
  return _openedAddress ? kov::platform::ipv4Text(_openedAddress) : std::string();
}

std::uint32_t NetGameManager::getJoinRemoteIpTimeout() const { return std::uint32_t(_settings->joinRemoteIpTimeout); }

bool NetGameManager::joinTcpGame(std::string_view hostAddress) {
  _hostAddress = std::string(hostAddress.substr(0, 255));
  if (!openTransport()) return false;
  // This step also gives the transport the player's name, before the join is asked for.
  refreshSessions(kov::platform::timeGetTime());
  // An address that is none, or a host that does not answer, ends in the join's time-out.
  const auto host = kov::platform::parseIpv4(_hostAddress);
  if (host) _comm->joinSessionDirect(*host);
  _directJoinPending = true;
  return true;
}

void NetGameManager::stopCommThread() {
  if (_comm) {
    // The thread is stopped before the transport is destroyed, since its callbacks use this
    // manager. The notes are cleared last, so that nothing the old transport reported is applied
    // to the next one.
    _comm->shutdown();
    _comm->stopThread();
  }
  _comm.reset();
  _links->reset();
  _commThread = false;
  _localSeen = 0;
  std::lock_guard guard(_notesLock);
  _notes.clear();
}

void NetGameManager::dropLink(int player) {
  _links->removeLink(player);
  if (_comm) _comm->removePlayer(player);
}

void NetGameManager::setHostFlag(bool on) { _links->setHost(on); }

void NetGameManager::beginKeepAliveAll() {
  _links->beginKeepAliveAll();
  if (_comm) _comm->beginGame();
}

void NetGameManager::onSocketMessage(void*, unsigned message, std::uintptr_t socket, std::uintptr_t event) {
  if (_comm) _comm->onSocketMessage(message, socket, static_cast<std::intptr_t>(event));
}

void NetGameManager::tickSessionRefresh() {
  if (!_comm) return;
  // The idle pass pumps the peers of a network game; until the host accepts this copy the
  // transport's sockets are handled here.
  if (!_networked) _peers.pump();
  const std::uint32_t now = kov::platform::timeGetTime();
  const std::uint32_t interval = _comm->gameBegun() || _comm->started() ? 1200 : 600;
  // The unsigned difference stays right when the millisecond counter wraps: from 4294967196 to 600
  // it gives 700, which is past the 600 ms interval. A last time of 0 means no refresh yet and
  // lets the first one through.
  if (_lastRefresh != 0 && now - _lastRefresh < interval) return;
  refreshSessions(now);
}

void NetGameManager::refreshSessions(std::uint32_t nowMs) {
  // A clock reading of exactly 0 is stored as 1, because 0 stands for no refresh yet.
  _lastRefresh = nowMs == 0 ? 1 : nowMs;
  if (!_comm) return;
  // The library knows the player by the call sign once it is set.
  if (const MultiplayerSession* s = session()) _comm->setLocalName(s->localPlayerName());
  _comm->sessionStep(nowMs);
}

void NetGameManager::note(Note::Kind kind, int player) {
  std::lock_guard guard(_notesLock);
  _notes.push_back(Note{kind, player});
}

void NetGameManager::applyNotes() {
  std::vector<Note> notes;
  {
    std::lock_guard guard(_notesLock);
    // Taking the whole list at once frees the lock before the notes are handled. The handlers call
    // into the transport, and a callback that noted something on this thread would otherwise block
    // on the lock held here.
    notes.swap(_notes);
  }
  MultiplayerSession* s = session();
  NetCommunicator* c = communicator();
  for (const Note& n : notes) {
    switch (n.kind) {
      case Note::kAdded:
        // The host's acceptance makes a client part of the network game.
        if (n.player == NetMsg::kHostPlayer && _comm && !_comm->hosting() && s && !s->isNetworked()) {
          s->setNetworked(true);
          s->setHost(false);
        }
        _links->addLink(n.player);
        if (c) c->addPlayer(n.player);
        break;
      case Note::kLost:
        if (!s) break;
        // A host loses just the one player and plays on. For a client a loss ends the session
        // whatever the player number, and clearing _localSeen lets poll take up the number of a
        // later join.
        if (_comm && _comm->hosting()) {
          s->noteLostPlayer(n.player);
        } else {
          s->noteLostHost(false);
          if (_comm) _comm->shutdown();
          _links->reset();
          _localSeen = 0;
        }
        break;
      // The client's counterpart of beginKeepAliveAll: the links start pinging, but beginGame is
      // not called, as the transport itself reported the start.
      case Note::kPlayGame: _links->beginKeepAliveAll(); break;
      case Note::kJoinFailed:
        if (s) s->noteLostHost(true);
        if (_comm) _comm->shutdown();
        break;
    }
  }
}

void NetGameManager::poll() {
  ++_polls;
  if (!_comm) return;
  _comm->step(0);
  applyNotes();
  const int local = _comm->localPlayer();
  // Acts once for each new number. A client gets its number from the transport after joining; a
  // host was set up in hostSession and passes by.
  if (local != 0 && local != _localSeen) {
    _localSeen = local;
    _links->setLocal(local, _comm->hosting());
    _links->addLink(local);  // the local slot is known so that no control is taken from it
    if (NetCommunicator* c = communicator()) c->setLocalPlayer(local);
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
    if (NetCommunicator* c = communicator()) {
      // Dispatch moves the cursor and the record is const, so a copy is read, from its header on.
      NetBitStream stream = record.stream;
      stream.resetCursor();
      c->dispatch(stream, record.sender);
    }
  });
  // Polled after the drain, so the links have already been given the controls that arrived before
  // this pass.
  if (_comm) _links->poll(now);
}

void NetPeerGroup::pump() {
  ++_pumps;
  if (!_owner) return;
  // Poll comes first because it adds the links of new players, whose messages drain may then
  // deliver.
  _owner->poll();
  _owner->drain();
}

void NetPeerGroup::broadcastClockSync(std::uint32_t milliseconds) {
  appendBounded(_clockSyncs, milliseconds);
  if (_owner && _owner->_comm) _owner->_links->broadcastClockSync(milliseconds, kov::platform::timeGetTime());
}

void NetPeerGroup::dropPeer(int peer) {
  if (!_owner) return;
  _owner->dropLink(peer);
}

void NetPeerGroup::sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) {
  // Six bytes of overhead for a stream message, 28 for the other class.
  _bytesSent += bytes.size() + (transportClass == 1 ? 6u : 28u);
  if (_owner) _owner->send(bytes, peer);
  SentMessage message{peer, transportClass, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  appendBounded(_sentMessages, std::move(message));
}
