/*
 * Keeps the rules of a multiplayer session, with the host as referee for sides, seats, aircraft
 * types, names and the barriers that hold back a step until the players have reported. A request
 * acts directly on the host and travels there as an opcode from a client; the host decides,
 * broadcasts the outcome and updates its own tables, and clients follow the broadcast through
 * receive and dispatchMessage. Authority over an aircraft moves between machines by request,
 * hand-over and acknowledgement. Outcomes leave through event, and lost connections are first
 * noted, then acted on in pollDisconnect.
 */
#include "net/multiplayer_session.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>

#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "net/session_messages.h"
#include "platform/ini.h"
#include "platform/paths.h"

// Global copies of session state for code without a session object: setNetworked, setHost and
// setLocalPlayer write them together with the matching member.
std::uint8_t netGameActive = 0;
std::uint8_t netHostFlag = 0;
std::int32_t localPlayerNumber = 0;
// A client names the host until the session says otherwise.
std::int32_t defaultAuthorityPeer = NetMsg::kHostPlayer;

MultiplayerSession* multiplayerSessionPtr = nullptr;

namespace {

// Session opcodes.
enum Opcode : std::uint32_t {
  // The numbers travel in the message and double as bit positions in the two sets below, so they
  // must agree on all machines and stay below 64.
  kOpFrontEndState = 0,
  kOpStartMission = 1,
  kOpMissionLoaded = 2,
  kOpNextMission = 3,
  kOpRestartSelection = 4,
  kOpSideRequest = 6,
  kOpSideRefused = 7,
  kOpSideApplied = 8,
  kOpResetSides = 10,
  kOpSeatRequest = 11,
  kOpSeatRefused = 12,
  kOpSeatGranted = 13,
  kOpSeatFreed = 15,
  kOpAircraftControl = 16,
  kOpHandOverRequest = 18,
  kOpHandOverToHost = 19,
  kOpHandOver = 20,
  kOpHandOverAck = 21,
  kOpReadyToFly = 24,
  kOpStartFlight = 25,
  kOpFlying = 26,
  kOpAllFlying = 28,
  kOpPlayerDropped = 29,
  kOpLeaving = 30,
  kOpHostLeaving = 31,
  kOpAircraftTypeRequest = 33,
  kOpAircraftType = 34,
  kOpAskName = 36,
  kOpBlueLimit = 37,
  kOpRedLimit = 38,
};

constexpr std::uint64_t opcodeSet(std::initializer_list<int> opcodes) {
  std::uint64_t set = 0;
  for (const int op : opcodes) set |= std::uint64_t(1) << op;
  return set;
}
// Opcodes only the host sends; a client's message carrying one is somebody posing as it.
constexpr std::uint64_t kHostOnly = opcodeSet({0, 1, 4, 7, 8, 10, 12, 13, 15, 19, 25, 28, 29, 31, 34, 36, 37, 38});
// Opcodes addressed to the host; a client receiving one ignores it.
constexpr std::uint64_t kHostBound = opcodeSet({2, 3, 6, 11, 24, 26, 30, 33});
// The range test comes first because op arrives from a peer and shifting a 64-bit value by 64 or
// more is undefined.
bool inSet(std::uint64_t set, std::uint32_t op) { return op < 64 && ((set >> op) & 1) != 0; }

constexpr int kHost = NetMsg::kHostPlayer;
constexpr int kAll = NetMsg::kAllPlayers;
// Sent when an aircraft is bound to no seat; as the largest 16-bit value it passes sendState's
// mask unchanged.
constexpr int kNoSeatIndex = 65535;
const std::string kEmpty;

// Packs two values into one event argument, 16 bits each: high 1 and low 3 give 0x00010003.
std::uint32_t packedPair(std::uint32_t high, std::uint32_t low) { return (high & 0xFFFFu) << 16 | (low & 0xFFFFu); }

}  // namespace

MultiplayerSession::MultiplayerSession() {
  // Tables are put in their empty state before the texts load; without a settings file the
  // predefined texts stay empty.
  reset();
  if (const std::string settings = profileFilePath(kProfileFileKov); !settings.empty())
    loadPredefinedMessages(settings);
}

MultiplayerSession::~MultiplayerSession() {
  // Only the session the global names clears it, so destroying another instance leaves the pointer
  // intact.
  if (multiplayerSessionPtr == this) multiplayerSessionPtr = nullptr;
}

// A communicator given to this object wins over the global one; manager, world and event choose in
// the same way. The result can be null, so callers test it.
NetCommunicator* MultiplayerSession::communicator() const { return _communicator ? _communicator : netCommunicatorPtr; }

NetGameManager* MultiplayerSession::manager() const { return _manager ? _manager : netGameManagerPtr; }

SessionWorld* MultiplayerSession::world() const { return _world ? _world : UpLink<SessionWorld>::get(); }

void MultiplayerSession::event(int code, std::uint32_t argument) {
  NetSessionEvents* events = _events ? _events : UpLink<NetSessionEvents>::get();
  if (events) events->sessionEvent(code, argument);
}

// Overwrites the message's destination on each call, which lets sendByMode send one message object
// to several players in turn. Without a communicator nothing is sent and nobody is told.
template <typename Message>
void MultiplayerSession::sendTo(Message& message, int destination) {
  NetCommunicator* c = communicator();
  if (!c) return;
  message.setDestination(destination);
  const SimTime zero = 0.0;
  c->send(&message, &zero);
}

void MultiplayerSession::sendState(int destination, std::uint32_t opcode, std::uint32_t a, std::uint32_t b) {
  // Both values are cut to 16 bits, so a negative number arrives as a large positive one: -1 is
  // received as 65535.
  SessionStateMessage message(destination, opcode, a & 0xFFFFu, b & 0xFFFFu);
  sendTo(message, destination);
}

// True means that the key is not 0, the world exists and the aircraft is in it, which is why
// callers use world() without a null test afterwards. On false the key may still have been
// written, so it must not be used.
bool MultiplayerSession::aircraftOf(int seat, std::uint32_t& key) const {
  if (!validSeat(seat)) return false;
  key = _seats[std::size_t(seat)].aircraftKey;
  SessionWorld* w = world();
  return key != 0 && w && w->aircraftExists(key);
}

// ---- set-up ----

void MultiplayerSession::setNetworked(bool on) {
  // Clears the mark left by an earlier host's farewell; otherwise noteLostHost would ignore a real
  // loss in the new session.
  if (on) _hostLeft = false;
  _networked = on ? 1 : 0;
  netGameActive = on ? 1 : 0;
  if (manager()) manager()->setNetworkedFlag(on);
  if (!on) {
    _host = 0;
    if (manager()) manager()->setHostFlag(false);
  }
}

void MultiplayerSession::setHost(bool on) {
  _host = on ? 1 : 0;
  netHostFlag = on ? 1 : 0;
  if (manager()) manager()->setHostFlag(on);
  // The count starts at 1 for this machine, and addPlayer adds to it. Barriers and hand-over
  // acknowledgements are measured against this number, so it must match the machines taking part.
  _playerCount = 1;
  if (!on) defaultAuthorityPeer = kHost;
}

// A number already in the table is ignored, so a repeated report does not raise the count that
// barriers wait for. On a client, the host's arrival is the moment its name can be sent.
void MultiplayerSession::addPlayer(int p) {
  if (!validPlayer(p) || _players[std::size_t(p - 1)].id != 0) return;
  ++_playerCount;
  _players[std::size_t(p - 1)].id = p;
  if (p == kHost) announceLocalName();
  if (isHost()) requestPlayerName(p);
}

void MultiplayerSession::setLocalPlayer(int p) {
  // An invalid number is stored as 0, which the rest of the class reads as no number yet.
  _localPlayer = validPlayer(p) ? p : 0;
  localPlayerNumber = _localPlayer;
  // A client learns its number after the host has asked for its name: it tells it now.
  if (_localPlayer > kHost && _players[0].id == kHost && !_callSign.empty()) announceLocalName();
}

void MultiplayerSession::removePlayer(int p) {
  if (!validPlayer(p) || _players[std::size_t(p - 1)].id == 0) return;
  --_playerCount;
  _players[std::size_t(p - 1)].id = 0;
  // The leave line needs the player's name, so it is written before the name is cleared. Clearing
  // it also makes a later player with this number produce a join line again.
  addChatLine(predefinedText(kTextLeave), p);
  _players[std::size_t(p - 1)].name.clear();
  setPlayerSide(p, kSideNone);
  if (NetCommunicator* c = communicator()) c->removePlayer(p);
}

// Only records the loss; pollDisconnect does the work later. The number is stored before the flag
// because the poll looks at the flag first.
void MultiplayerSession::noteLostPlayer(int p) {
  if (!isNetworked() || !validPlayer(p)) return;
  _lostPlayer = p;
  _disconnectPending = true;
}

void MultiplayerSession::noteLostHost(bool joinFailed) {
  // After the host has said goodbye, the closing of its stream is expected and not reported a
  // second time; a failed join is still reported.
  if (!joinFailed && _hostLeft) return;
  // Player 0 tells pollDisconnect that the connection to the host is meant and not a single
  // player.
  _lostPlayer = 0;
  _joinFailed = joinFailed ? 1 : 0;
  _disconnectPending = true;
}

// Returns 1 when the type belongs to the session and unpacks, even if the dispatcher then ignores
// the content, and 0 for a foreign type or a message that does not unpack.
int MultiplayerSession::receive(NetBitStream& stream, int type, int sender) {
  switch (type) {
    case NetMsg::kSessionState: {
      SessionStateMessage message;
      if (!message.unpack(stream)) return 0;
      dispatchMessage(message, sender);
      return 1;
    }
    case NetMsg::kSessionValue: {
      SessionValueMessage message;
      if (!message.unpack(stream)) return 0;
      showPredefinedChat(message, sender);
      return 1;
    }
    case NetMsg::kChatText: {
      ChatTextMessage message;
      if (!message.unpack(stream)) return 0;
      dispatchChat(message, sender);
      return 1;
    }
    default: return 0;
  }
}

// Filters by role before acting: host-only opcodes must come from the host, and host-bound ones
// count only on the host. The cases then check players, seats and sides from the message before
// these serve as table indexes.
void MultiplayerSession::dispatchMessage(const SessionStateMessage& m, int sender) {
  if (!validPlayer(sender)) return;
  if (inSet(kHostOnly, m.opcode) && sender != kHost) return;
  if (inSet(kHostBound, m.opcode) && !isHost()) return;
  const int a = int(m.a), b = int(m.b);
  switch (m.opcode) {
    case kOpFrontEndState: event(kEventFrontEndState, m.a); break;
    case kOpStartMission: event(kEventStartMission, m.a); break;
    case kOpMissionLoaded: markBarrier(kBarrierMissionLoaded, sender); break;
    case kOpNextMission: markBarrier(kBarrierNextMission, sender); break;
    case kOpRestartSelection:
      clearMissionState();
      event(kEventSelectionRestarted, 0);
      break;
    case kOpSideRequest:
      if (a <= kSideNone) onSideRequest(a, sender);
      break;
    case kOpSideRefused: event(kEventSideRefused, m.a); break;
    case kOpSideApplied:
      if (validPlayer(a) && b <= kSideNone) applySide(a, b);
      break;
    case kOpResetSides: resetSides(); break;
    case kOpSeatRequest:
      // A client asks for a seat for itself only.
      if (a == sender && validSeat(b)) onSeatRequest(a, b, sender);
      break;
    case kOpSeatRefused: event(kEventSeat, 0); break;
    case kOpSeatGranted:
      if (validPlayer(a) && validSeat(b)) onSeatGranted(a, b);
      break;
    case kOpSeatFreed:
      // Clients only clear the owner here; taking over the aircraft of a freed seat is done on the
      // host, in onSeatRequest or releaseSeatsOf.
      if (validSeat(a)) _seats[std::size_t(a)].owner = 0;
      break;
    case kOpAircraftControl:
      // The host, or the player in the seat, switches the seat's aircraft.
      if (validSeat(a) && (sender == kHost || _seats[std::size_t(a)].owner == sender)) onAircraftControl(a, b);
      break;
    case kOpHandOverRequest:
      if (validSeat(a) && (sender == kHost || _seats[std::size_t(a)].owner == sender)) onHandOverRequest(a, sender);
      break;
    case kOpHandOverToHost:
      if (validPlayer(a) && validSeat(b)) applyHandOver(a, b);
      break;
    case kOpHandOver: {
      // Only the machine that decides for the aircraft hands it over.
      std::uint32_t key = 0;
      SessionWorld* w = world();
      if (!validPlayer(a) || !aircraftOf(b, key) || w->hasLocalAuthority(key) || w->authorityPeer(key) != sender) break;
      // The acknowledgement goes to the new authority, which waits for one from each other
      // machine. On the new authority itself applyHandOver returns false, so it does not
      // acknowledge to itself.
      if (applyHandOver(a, b)) sendState(a, kOpHandOverAck, std::uint32_t(b));
      break;
    }
    case kOpHandOverAck:
      if (validSeat(a)) onHandOverAck(a, sender);
      break;
    case kOpReadyToFly: markBarrier(kBarrierReadyToFly, sender); break;
    case kOpStartFlight: startFlight(); break;
    case kOpFlying: markBarrier(kBarrierFlying, sender); break;
    case kOpAllFlying: event(kEventAllFlying, 0); break;
    case kOpPlayerDropped:
      if (validPlayer(a)) removePlayer(a);
      break;
    case kOpLeaving: onPlayerLeaving(sender); break;
    case kOpHostLeaving:
      // The session is ended before the event is raised, so the receiver of the event finds the
      // tables already reset.
      endSession();
      // Its streams close next: that is no lost connection.
      _hostLeft = true;
      event(kEventHostLeft, 0);
      break;
    case kOpAircraftTypeRequest: onAircraftTypeRequest(a, sender); break;
    case kOpAircraftType:
      if (validPlayer(b)) applyAircraftType(a, b);
      break;
    case kOpAskName: announceLocalName(); break;
    case kOpBlueLimit: blueLimit = a; break;
    case kOpRedLimit: redLimit = a; break;
    default: break;
  }
}

// ---- the front end's operations ----

void MultiplayerSession::broadcastMenuState(int state) {
  if (isHost()) sendState(kAll, kOpFrontEndState, std::uint32_t(state));
}

void MultiplayerSession::broadcastStartMission(int missionId) {
  sendState(kAll, kOpStartMission, std::uint32_t(missionId));
}

void MultiplayerSession::reportMissionLoaded() {
  // The host cannot report to itself by message, so it marks the barrier directly; a client's
  // report ends in the same markBarrier call on the host. The other report methods follow this
  // pattern.
  if (isHost())
    markBarrier(kBarrierMissionLoaded, kHost);
  else
    sendState(kHost, kOpMissionLoaded);
  sendPredefinedChat(kTextMissionLoaded, kChatAll);
}

void MultiplayerSession::reportNextMission() {
  if (isHost())
    markBarrier(kBarrierNextMission, kHost);
  else
    sendState(kHost, kOpNextMission);
  sendPredefinedChat(kTextNextMission, kChatAll);
}

void MultiplayerSession::reportReadyToFly() {
  // Reports once per mission; clearMissionState opens it again.
  if (_readyToFly) return;
  _readyToFly = 1;
  if (isHost())
    markBarrier(kBarrierReadyToFly, kHost);
  else
    sendState(kHost, kOpReadyToFly);
  sendPredefinedChat(kTextReadyToFly, kChatAll);
}

void MultiplayerSession::beginGame() {
  // From here on, a departure that leaves fewer than two players ends the session, see
  // onPlayerLeaving.
  _gameStarted = 1;
  if (manager()) manager()->beginKeepAliveAll();
  for (int p = 1; p <= kPlayers; ++p)
    if (_players[std::size_t(p - 1)].id != 0 || p == _localPlayer) requestPlayerName(p);
}

void MultiplayerSession::restartSelection() {
  // Only the host can take the group back to the selection; for a client the same call means
  // leaving the session.
  if (!isHost()) {
    leaveSession();
    return;
  }
  sendState(kAll, kOpRestartSelection);
  clearMissionState();
}

void MultiplayerSession::leaveSession() {
  // The farewell must go out before endSession, which resets the communicator and forgets who is
  // host.
  if (isNetworked()) {
    if (isHost())
      sendState(kAll, kOpHostLeaving);
    else
      sendState(kHost, kOpLeaving);
  }
  endSession();
}

bool MultiplayerSession::requestSide(int side) {
  // An early answer from the local counts only. The host checks again in onSideRequest, as two
  // players may ask for the last place at once, so true means that the request was made and the
  // result follows as an event.
  if ((side == kSideBlue && blueCount >= blueLimit) || (side == kSideRed && redCount >= redLimit)) return false;
  if (isHost())
    onSideRequest(side, _localPlayer);
  else
    sendState(kHost, kOpSideRequest, std::uint32_t(side));
  return true;
}

// On the host this also tells the clients, whose own call of this method only resets their tables.
// Both sides go back to room for 4 players.
void MultiplayerSession::resetSides() {
  if (isHost()) sendState(kAll, kOpResetSides);
  blueLimit = redLimit = 4;
  blueCount = redCount = 0;
  for (Player& p : _players) p.side = kSideNone;
}

void MultiplayerSession::setBlueLimit(int n) {
  if (isHost()) sendState(kAll, kOpBlueLimit, std::uint32_t(n));
  // Only later requests are measured against the new limit; players already on the side stay
  // there, even if there are more of them than n.
  blueLimit = n;
}

void MultiplayerSession::setRedLimit(int n) {
  if (isHost()) sendState(kAll, kOpRedLimit, std::uint32_t(n));
  redLimit = n;
}

// Refuses at once when the local table shows an owner. True promises no seat, as the host may have
// granted it to somebody else in the meantime.
bool MultiplayerSession::requestSeat(int seat) {
  if (!validSeat(seat) || _seats[std::size_t(seat)].owner != 0) return false;
  if (isHost())
    onSeatRequest(_localPlayer, seat, _localPlayer);
  else
    sendState(kHost, kOpSeatRequest, std::uint32_t(_localPlayer), std::uint32_t(seat));
  return true;
}

void MultiplayerSession::requestAircraftType(int type) {
  if (isHost())
    onAircraftTypeRequest(type, _localPlayer);
  else
    sendState(kHost, kOpAircraftTypeRequest, std::uint32_t(type));
}

void MultiplayerSession::acquireLocalAircraft() {
  if (const int seat = getLocalSeat(); seat >= 0) acquireSeatAircraft(seat);
}

void MultiplayerSession::setLocalAircraftControl(int mode) {
  if (const int seat = getLocalSeat(); seat >= 0) setAircraftControl(_seats[std::size_t(seat)].aircraftKey, mode);
}

void MultiplayerSession::clearMissionState() {
  // Seats lose their owners and their bound aircraft, so bindSeatEntity has to run again before
  // the seats' aircraft can be controlled or handed over. Sides and names are kept.
  _readyToFly = 0;
  _seats = {};
  _barriers = {};
}

void MultiplayerSession::bindSeatEntity(int seat, std::uint32_t key) {
  // Key 0 unbinds the seat, since aircraftOf takes 0 as no aircraft.
  if (validSeat(seat)) _seats[std::size_t(seat)].aircraftKey = key;
}

// ---- barriers ----

void MultiplayerSession::markBarrier(int b, int p) {
  if (b < 0 || b >= kBarriers || !validPlayer(p)) return;
  Barrier& barrier = _barriers[std::size_t(b)];
  // Each player's mark counts once: a repeated report cannot stand in for a player.
  if (barrier.marks[std::size_t(p - 1)]) return;
  barrier.marks[std::size_t(p - 1)] = 1;
  // Equality makes a barrier fire on the mark that completes it: with 3 players the first two
  // marks return here and the third goes on.
  if (++barrier.count != _playerCount) return;
  if (b == kBarrierReadyToFly) {
    sendState(kAll, kOpStartFlight);
    startFlight();
  } else if (b == kBarrierFlying) {
    sendState(kAll, kOpAllFlying);
    event(kEventAllFlying, 0);
  } else {
    // The barrier's number itself serves as the event code, so the remaining barriers and their
    // events must keep equal numbers.
    event(b, 0);
  }
}

// Expects _playerCount to be already lowered by removePlayer. Taking a marked player off lowers
// both numbers, so nothing fires.
void MultiplayerSession::releaseBarrierMarks(int p) {
  if (!validPlayer(p)) return;
  for (int b = 0; b < kBarriers; ++b) {
    Barrier& barrier = _barriers[std::size_t(b)];
    const bool marked = barrier.marks[std::size_t(p - 1)] != 0;
    // For an unmarked player this is undone by markBarrier, which thereby compares the old count
    // with the smaller player count. With 3 players and 2 marks, the third leaving gives 2 to 1 to
    // 2, equal to the 2 players left, and the barrier fires.
    --barrier.count;
    // A barrier that waited only for the player completes without it.
    if (!marked) markBarrier(b, p);
    barrier.marks[std::size_t(p - 1)] = 0;
  }
}

void MultiplayerSession::startFlight() {
  event(kEventFlightStartsFirst, 1);
  event(kEventFlightStarts, 1);
  // Each machine reports that it flies once its start events have been raised; the last report
  // makes the host announce that all are flying.
  if (isHost())
    markBarrier(kBarrierFlying, kHost);
  else
    sendState(kHost, kOpFlying);
}

// ---- sides and aircraft types ----

void MultiplayerSession::onSideRequest(int side, int requester) {
  if (!validPlayer(requester)) return;
  // The limits are tested before the player's present side is given up, so asking again for one's
  // own full side is refused too.
  const bool accepted = (side != kSideBlue || blueCount < blueLimit) && (side != kSideRed || redCount < redLimit);
  if (!accepted) {
    sendState(requester, kOpSideRefused, std::uint32_t(side));
    return;
  }
  sendState(kAll, kOpSideApplied, std::uint32_t(requester), std::uint32_t(side));
  applySide(requester, side);
  // Marked last, so that the event raised when the barrier completes finds the new side already in
  // the tables.
  markBarrier(kBarrierSideAccepted, requester);
}

void MultiplayerSession::applySide(int p, int side) {
  setPlayerSide(p, side);
  event(kEventSideApplied, packedPair(std::uint32_t(side), std::uint32_t(p)));
  addChatLine(predefinedText(side == kSideRed ? kTextJoinedRed : kTextJoinedBlue), p);
}

void MultiplayerSession::setPlayerSide(int p, int side) {
  if (!validPlayer(p)) return;
  Player& player = _players[std::size_t(p - 1)];
  // The old side is given up before the new one is counted, so choosing the same side twice leaves
  // its count unchanged and a change moves exactly one player. kSideNone counts for neither, which
  // is how removePlayer frees the place.
  if (player.side == kSideBlue) --blueCount;
  if (player.side == kSideRed) --redCount;
  player.side = side;
  if (side == kSideBlue) ++blueCount;
  if (side == kSideRed) ++redCount;
}

void MultiplayerSession::onAircraftTypeRequest(int type, int requester) {
  if (!validPlayer(requester)) return;
  sendState(kAll, kOpAircraftType, std::uint32_t(type), std::uint32_t(requester));
  applyAircraftType(type, requester);
  markBarrier(kBarrierAircraftChosen, requester);
}

void MultiplayerSession::applyAircraftType(int type, int p) {
  if (!validPlayer(p)) return;
  // Each player has a pair of seats and gets the first of it here: player 1 gets seat 0, player 3
  // gets seat 4.
  _seats[std::size_t(2 * (p - 1))].owner = p;
  event(kEventAircraftType, packedPair(std::uint32_t(type), std::uint32_t(p)));
  if (p != _localPlayer) addChatLine(predefinedText(kTextPlaneChosen), p);
}

// ---- seats and authority ----

void MultiplayerSession::onSeatRequest(int p, int seat, int sender) {
  if (!validPlayer(p) || !validSeat(seat)) return;
  // Tested before the old seat is given up, so a refused player keeps the seat it had.
  if (_seats[std::size_t(seat)].owner != 0) {
    sendState(sender, kOpSeatRefused, std::uint32_t(seat));
    return;
  }
  // A player holds one seat after a grant: earlier ones are freed and announced first. The host
  // asks for the authority over their aircraft if another machine has it, so an empty seat's
  // aircraft does not stay with the player who left it.
  for (int i = 0; i < kSeats; ++i) {
    if (_seats[std::size_t(i)].owner != p) continue;
    _seats[std::size_t(i)].owner = 0;
    sendState(kAll, kOpSeatFreed, std::uint32_t(i));
    std::uint32_t key = 0;
    if (aircraftOf(i, key) && !world()->hasLocalAuthority(key)) acquireSeatAircraft(i);
  }
  _seats[std::size_t(seat)].owner = p;
  sendState(kAll, kOpSeatGranted, std::uint32_t(p), std::uint32_t(seat));
}

void MultiplayerSession::onSeatGranted(int p, int seat) {
  _seats[std::size_t(seat)].owner = p;
  // Every client records the owner, but only the player concerned starts to ask for the aircraft.
  if (p == _localPlayer) acquireSeatAircraft(seat);
}

void MultiplayerSession::freeSeat(int seat) {
  if (!validSeat(seat)) return;
  _seats[std::size_t(seat)].owner = 0;
  sendState(kAll, kOpSeatFreed, std::uint32_t(seat));
}

void MultiplayerSession::acquireSeatAircraft(int i) {
  if (!validSeat(i)) return;
  Seat& seat = _seats[std::size_t(i)];
  // Acknowledgements of an earlier hand-over must not count towards this one.
  seat.acknowledgements = 0;
  seat.acknowledged = 0;
  std::uint32_t key = 0;
  if (!aircraftOf(i, key)) return;
  SessionWorld* w = world();
  // Without local authority the machine that has it is asked, and the seat event waits for the
  // last acknowledgement. With it there is nothing to hand over and the owner gets the event at
  // once.
  if (!w->hasLocalAuthority(key))
    sendState(w->authorityPeer(key), kOpHandOverRequest, std::uint32_t(i));
  else if (seat.owner == _localPlayer)
    event(kEventSeat, 1);
}

void MultiplayerSession::onHandOverRequest(int seat, int sender) {
  std::uint32_t key = 0;
  if (!aircraftOf(seat, key)) return;
  SessionWorld* w = world();
  // Only the machine that decides for the aircraft can hand it over.
  if (!w->hasLocalAuthority(key)) return;
  // This machine stops deciding before it announces the hand-over, so it and the new authority do
  // not both decide for the aircraft.
  w->disableAuthority(key, sender);
  w->setMotionControlSource(key);
  sendState(kAll, kOpHandOver, std::uint32_t(sender), std::uint32_t(seat));
  // The old authority acknowledges for itself; the other machines do so when the broadcast reaches
  // them.
  sendState(sender, kOpHandOverAck, std::uint32_t(seat));
}

bool MultiplayerSession::applyHandOver(int newAuthority, int seat) {
  std::uint32_t key = 0;
  // The new authority leaves its state alone here and takes over only when the acknowledgements
  // are complete.
  if (newAuthority == _localPlayer || !aircraftOf(seat, key)) return false;
  SessionWorld* w = world();
  w->disableAuthority(key, newAuthority);
  w->setMotionControlSource(key);
  return true;
}

void MultiplayerSession::onHandOverAck(int i, int sender) {
  std::uint32_t key = 0;
  if (!validPlayer(sender) || !aircraftOf(i, key)) return;
  Seat& seat = _seats[std::size_t(i)];
  // Every other machine acknowledges once.
  const auto bit = std::uint8_t(1u << (sender - 1));
  // One bit per player, player 3 being bit value 4; eight bits cover players 1 to 8.
  if (seat.acknowledged & bit) return;
  seat.acknowledged |= bit;
  // With 4 players the third acknowledgement completes the hand-over. Only then does this machine
  // start to decide, when all others have recorded it as the authority.
  if (++seat.acknowledgements != _playerCount - 1) return;
  SessionWorld* w = world();
  w->enableAuthority(key);
  w->setMotionControlSource(key);
  if (seat.owner == _localPlayer) event(kEventSeat, 1);
}

void MultiplayerSession::setAircraftControl(std::uint32_t key, int mode) {
  SessionWorld* w = world();
  if (!w || key == 0 || !w->aircraftExists(key)) return;
  int index = kNoSeatIndex;
  for (int i = 0; i < kSeats; ++i)
    if (_seats[std::size_t(i)].aircraftKey == key) {
      index = i;
      break;
    }
  // Seat numbers travel instead of keys, and each receiver looks up the key that its own table
  // binds to the seat.
  sendState(kAll, kOpAircraftControl, std::uint32_t(index), std::uint32_t(mode));
  w->switchControlStatus(key, mode);
  w->setMotionControlSource(key);
}

void MultiplayerSession::onAircraftControl(int seat, int mode) {
  std::uint32_t key = 0;
  // The mode comes from a peer, so only 0 to 4 is passed on to the world.
  if (mode < 0 || mode > 4 || !aircraftOf(seat, key)) return;
  world()->switchControlStatus(key, mode);
  world()->setMotionControlSource(key);
}

// ---- leaving ----

void MultiplayerSession::onPlayerLeaving(int p) {
  if (!isHost() || !validPlayer(p) || _players[std::size_t(p - 1)].id == 0) return;
  // The count still includes the leaving player: with 2 a started game would go on with one player
  // and is ended, with 3 it goes on with two. Before the start the host may remain alone.
  if (_playerCount < 3 && _gameStarted) {
    endSession();
    event(kEventGameTooSmall, 0);
    return;
  }
  dropPlayer(p);
  releaseSeatsOf(p);
}

void MultiplayerSession::dropPlayer(int p) {
  // Removal comes first because releaseBarrierMarks needs the lowered player count.
  removePlayer(p);
  sendState(kAll, kOpPlayerDropped, std::uint32_t(p));
  releaseBarrierMarks(p);
}

void MultiplayerSession::releaseSeatsOf(int p) {
  SessionWorld* w = world();
  for (int i = 0; i < kSeats; ++i) {
    std::uint32_t key = 0;
    const bool remote = aircraftOf(i, key) && !w->hasLocalAuthority(key);
    const int owner = _seats[std::size_t(i)].owner;
    // Besides the player's own seats, this takes in ownerless seats whose aircraft another machine
    // decides for, so that these come to the host as well.
    if (owner != p && !(owner == 0 && remote)) continue;
    freeSeat(i);
    if (!remote) continue;
    // Unlike the usual hand-over, the host does not wait for acknowledgements, since the machine
    // that decided for the aircraft may be gone. It tells the others, takes the authority and then
    // sets control mode 1 everywhere.
    sendState(kAll, kOpHandOverToHost, std::uint32_t(_localPlayer), std::uint32_t(i));
    w->enableAuthority(key);
    setAircraftControl(key, 1);
  }
}

void MultiplayerSession::pollDisconnect() {
  // Taking the flag and clearing it are one step, so a noted loss is handled once and calls
  // without one cost little.
  if (!_disconnectPending.exchange(false)) return;
  const int lost = _lostPlayer.exchange(0);
  const bool joinFailed = _joinFailed.exchange(0) != 0;
  // A player number leads to onPlayerLeaving, which does nothing on a client; 0 means that the
  // host or the join was lost and ends the session.
  if (lost != 0) {
    onPlayerLeaving(lost);
    return;
  }
  endSession();
  event(joinFailed ? kEventJoinFailed : kEventHostLost, 0);
}

void MultiplayerSession::endSession() {
  reset();
  // No network game is set up any more: new entities decide for themselves again.
  setNetworked(false);
  if (NetCommunicator* c = communicator()) c->reset();
  event(kEventSessionReset, 0);
}

void MultiplayerSession::reset() {
  // The host flag goes first so that resetSides at the end changes only the local tables and
  // broadcasts nothing.
  _host = 0;
  _networked = 0;
  _playerCount = 0;
  _localPlayer = 0;
  _callSign.clear();
  _gameStarted = 0;
  for (Player& p : _players) p = Player{};
  _disconnectPending = false;
  _lostPlayer = 0;
  _joinFailed = 0;
  clearMissionState();
  resetSides();
}

// ---- queries ----

int MultiplayerSession::getPlayerSide(int p) const {
  return validPlayer(p) ? _players[std::size_t(p - 1)].side : kSideNone;
}

const std::string& MultiplayerSession::getPlayerName(int p) const {
  return validPlayer(p) ? _players[std::size_t(p - 1)].name : kEmpty;
}

// Returns the lowest seat number the local player owns, or -1 when it has no seat or no player
// number yet.
int MultiplayerSession::getLocalSeat() const {
  if (_localPlayer == 0) return -1;
  for (int i = 0; i < kSeats; ++i)
    if (_seats[std::size_t(i)].owner == _localPlayer) return i;
  return -1;
}

// Distinguishes a free seat, 0, from an aircraft bound to no seat, -1. Key 0 would match the first
// unbound seat, so callers pass a real key.
int MultiplayerSession::getSeatOwner(std::uint32_t key) const {
  for (const Seat& seat : _seats)
    if (seat.aircraftKey == key) return seat.owner;
  return -1;
}

// ---- chat ----

void MultiplayerSession::loadPredefinedMessages(const std::string& settingsFile) {
  // The order is fixed: a key's position is the text index that sendPredefinedChat puts in its
  // message, and each machine looks it up in its own list.
  static constexpr const char* kKeys[kPredefinedTexts] = {"PRE_DEF_CODE_F1",
                                                          "PRE_DEF_CODE_F2",
                                                          "PRE_DEF_CODE_F3",
                                                          "PRE_DEF_CODE_F4",
                                                          "PRE_DEF_CODE_F5",
                                                          "PRE_DEF_CODE_F6",
                                                          "PRE_DEF_CODE_F7",
                                                          "PRE_DEF_CODE_F8",
                                                          "PRE_DEF_CODE_F9",
                                                          "PRE_DEF_CODE_F10",
                                                          "PRE_DEF_CODE_F11",
                                                          "PRE_DEF_CODE_F12",
                                                          "PRE_DEF_JOIN_MSG",
                                                          "PRE_DEF_LEAVE_MSG",
                                                          "PRE_DEF_MISSION_LOADED_MSG",
                                                          "PRE_DEF_NEXT_MISSION_MSG",
                                                          "PRE_DEF_READY_TO_FLY_MSG",
                                                          "PRE_DEF_PLANE_CHOSEN_MSG",
                                                          "PRE_DEF_JOIN_RED_SIDE_MSG",
                                                          "PRE_DEF_JOIN_BLUE_SIDE_MSG",
                                                          "PRE_DEF_NO_TARGET_MSG"};
  std::string file = kov::platform::profileString("Communication", "ChatMsgsFile", "", settingsFile).substr(0, 255);
  // A relative name is beside the settings file.
  if (!file.empty() && std::filesystem::path(kov::platform::resolvePath(file)).is_relative())
    file = (std::filesystem::path(settingsFile).parent_path() / file).string();
  // Without a message file all entries become empty, so texts from an earlier load do not remain.
  for (int i = 0; i < kPredefinedTexts; ++i)
    setPredefinedText(i,
                      file.empty() ? std::string() : kov::platform::profileString("pre def msgs", kKeys[i], "", file));
}

void MultiplayerSession::setPredefinedText(int index, std::string_view text) {
  if (index >= 0 && index < kPredefinedTexts)
    _predefined[std::size_t(index)] = std::string(text.substr(0, kPredefinedChars));
}

const std::string& MultiplayerSession::predefinedText(int index) const {
  return index >= 0 && index < kPredefinedTexts ? _predefined[std::size_t(index)] : kEmpty;
}

// Returns false only when a side chat is asked for without a side. For the target's pilot it
// returns true even if nobody sits in that aircraft, so sendPredefinedChat still shows the line
// locally.
template <typename Message>
bool MultiplayerSession::sendByMode(Message& message, int mode) {
  const int ownSide = getPlayerSide(_localPlayer);
  switch (mode) {
    case kChatAll: sendTo(message, kAll); return true;
    case kChatOwnSide:
    case kChatOtherSide:
      if (ownSide == kSideNone) return false;
      for (int p = 1; p <= kPlayers; ++p) {
        const int side = getPlayerSide(p);
        // Own-side chat leaves out the sender; other-side chat leaves out players who have not
        // chosen a side.
        const bool to =
            mode == kChatOwnSide ? side == ownSide && p != _localPlayer : side != ownSide && side != kSideNone;
        if (to) sendTo(message, p);
      }
      return true;
    case kChatTargetPilot: {
      const std::uint32_t target = currentChatTarget();
      const int owner = target ? getSeatOwner(target) : -1;
      if (owner > 0) sendTo(message, owner);
      return true;
    }
    default: return true;
  }
}

void MultiplayerSession::sendChatText(std::string_view text, int mode) {
  if (mode < kChatAll || mode > kChatTargetPilot) return;
  if (mode == kChatTargetPilot && currentChatTarget() == 0) {
    addChatLine(predefinedText(kTextNoTarget), _localPlayer);
    return;
  }
  ChatTextMessage message(kAll, kChatTyped, text, 0);
  sendByMode(message, mode);
}

void MultiplayerSession::sendPredefinedChat(int index, int mode) {
  const std::uint32_t target = currentChatTarget();
  // The target report needs a target whatever the mode is, because its text is filled in from the
  // target's key.
  if (target == 0 && (index == kTextTargetReport || mode == kChatTargetPilot)) {
    addChatLine(predefinedText(kTextNoTarget), _localPlayer);
    return;
  }
  SessionValueMessage message(kAll, std::uint32_t(index), target, 0, 0);
  // A mode outside the known range skips the sending but still shows the line on this machine.
  if (mode >= kChatAll && mode <= kChatTargetPilot && !sendByMode(message, mode)) return;
  showPredefinedChat(message, _localPlayer);
}

void MultiplayerSession::setLocalPlayerName(std::string_view callSign) {
  _callSign = std::string(callSign.substr(0, kMaxPlayerName));
  // Sent only when the local number and the host are known. Otherwise the name waits, and
  // addPlayer or setLocalPlayer sends it once the missing part arrives.
  if (_localPlayer != 0 && (isHost() || _players[0].id == kHost)) announceLocalName();
}

void MultiplayerSession::announceLocalName() {
  ChatTextMessage message(kHost, kChatNameToHost, _callSign, 0);
  if (isHost())
    onNameAnnounced(message, kHost);
  else
    sendTo(message, kHost);
}

void MultiplayerSession::requestPlayerName(int p) {
  if (p == kHost)
    announceLocalName();
  else if (validPlayer(p))
    sendState(p, kOpAskName);
}

void MultiplayerSession::dispatchChat(const ChatTextMessage& message, int sender) {
  if (!validPlayer(sender)) return;
  switch (message.opcode) {
    case kChatTyped: addChatLine(message.text, sender); break;
    case kChatNameToHost:
      if (isHost()) onNameAnnounced(message, sender);
      break;
    case kChatPlayerName:
      // Only the host tells the names: anyone else would spoof them.
      if (sender == kHost) onPlayerName(message.text, int(message.value));
      break;
    default: break;
  }
}

void MultiplayerSession::onNameAnnounced(const ChatTextMessage& message, int sender) {
  ChatTextMessage relay(kAll, kChatPlayerName, message.text, std::uint32_t(sender));
  sendTo(relay, kAll);
  // The host stores the text as the relay holds it, so its table agrees with what the others
  // receive.
  onPlayerName(relay.text, sender);
  if (sender == kHost) return;
  // The newcomer missed the earlier broadcasts and gets the known names one by one. If player 3
  // joins 1 and 2, all are told the name of 3, and 3 is told those of 1 and 2.
  for (int p = 1; p <= kPlayers; ++p) {
    const Player& player = _players[std::size_t(p - 1)];
    if (p == sender || (player.id == 0 && p != _localPlayer) || player.name.empty()) continue;
    ChatTextMessage name(sender, kChatPlayerName, player.name, std::uint32_t(p));
    sendTo(name, sender);
  }
}

void MultiplayerSession::onPlayerName(std::string_view name, int p) {
  if (!validPlayer(p)) return;
  // Cut before comparing: an overlong name would otherwise never equal the stored one, and each
  // repeat would print the join line again.
  const std::string_view stored = name.substr(0, kMaxReceivedName);
  Player& player = _players[std::size_t(p - 1)];
  if (player.name == stored) return;
  player.name = std::string(stored);
  if (p != _localPlayer) addChatLine(predefinedText(kTextJoin), p);
}

void MultiplayerSession::showPredefinedChat(const SessionValueMessage& message, int sender) {
  // The index comes from a peer, and the comparison is unsigned so that a huge value cannot turn
  // into a negative index.
  if (message.opcode >= std::uint32_t(kPredefinedTexts)) return;
  const std::string& text = predefinedText(int(message.opcode));
  const std::string line = message.opcode == kTextTargetReport
                               ? expandTargetText(text, message.a)
                               : expandPlayerNames(text, {message.a, message.b, message.c});
  addChatLine(line, sender);
}

std::string MultiplayerSession::expandPlayerNames(std::string_view text,
                                                  const std::array<std::uint32_t, 3>& values) const {
  std::string out;
  // Each '%' takes the next value as a player number; a value outside the player range fills in
  // nothing. With values 2, 0, 0 the text "% follows %" becomes the name of player 2 and " follows
  // ". A fourth '%' stays as it is, and inserted names are not searched for markers.
  for (const std::uint32_t value : values) {
    const std::size_t marker = text.find('%');
    if (marker == std::string_view::npos) break;
    out.append(text.substr(0, marker));
    if (value >= 1 && value <= std::uint32_t(kPlayers)) out.append(getPlayerName(int(value)));
    text.remove_prefix(marker + 1);
  }
  out.append(text);
  return out;
}

std::string MultiplayerSession::expandTargetText(std::string_view text, std::uint32_t key) const {
  std::string word;
  int miles = 0, bearing = 0;
  SessionWorld* w = world();
  if (!w || !w->describeTarget(key, word, miles, bearing)) {
    // A target that cannot be described gives an empty word and zeros, so no half-filled values
    // reach the text.
    word.clear();
    miles = bearing = 0;
  }
  // The texts expect word, bearing, miles, while describeTarget delivers miles before bearing. "%
  // at %, % miles" with "Bandit", 270 and 12 gives "Bandit at 270, 12 miles".
  const std::string fills[3] = {word, std::to_string(bearing), std::to_string(miles)};
  std::string out;
  for (const std::string& fill : fills) {
    const std::size_t marker = text.find('%');
    if (marker == std::string_view::npos) break;
    out.append(text.substr(0, marker)).append(fill);
    text.remove_prefix(marker + 1);
  }
  out.append(text);
  return out;
}

void MultiplayerSession::addChatLine(std::string_view text, int sender) {
  std::string line;
  // The player's own lines carry no name.
  if (sender != _localPlayer) line = getPlayerName(sender) + " : ";
  line.append(text);
  // toupper is undefined for negative values other than EOF, hence the cast for characters above
  // 127.
  if (!line.empty()) line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
  SessionWorld* w = world();
  if (!w) return;
  constexpr std::size_t kWidth = 40;
  if (line.size() < kWidth) {
    w->addChatEntry(line);
    return;
  }
  // The first entry ends at the last blank among its characters 2 to 40, else after 40.
  std::size_t cut = kWidth;
  // The blank stays at the end of the first entry: if the last one within reach is the 34th
  // character, cut is 34 and the rest starts with the 35th.
  for (std::size_t i = kWidth; i >= 2; --i)
    if (line[i - 1] == ' ') {
      cut = i;
      break;
    }
  w->addChatEntry(std::string_view(line).substr(0, cut));
  w->addChatWrapped(std::string_view(line).substr(cut), int(kWidth));
}

std::uint32_t MultiplayerSession::currentChatTarget() const {
  const int seat = getLocalSeat();
  SessionWorld* w = world();
  if (seat < 0 || !w) return 0;
  const std::uint32_t key = _seats[std::size_t(seat)].aircraftKey;
  // 0 stands for no target and also covers a missing seat, world or aircraft, so callers need only
  // one test.
  return key != 0 && w->aircraftExists(key) ? w->chatTarget(key) : 0;
}
