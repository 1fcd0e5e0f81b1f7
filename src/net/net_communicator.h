// The communicator: the one object through which the game sends and receives game
// messages. Sending packs a message once for each destination peer and hands the bytes
// to the peer group; a received message is checked (a registered remote sender whose
// number the header repeats, no control flag) and routed by its 6-bit type through the
// routing table to the session, to the entity its key names, to the scenario or to the
// main window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/sim_time.h"
#include "net/net_message.h"

class MultiplayerSession;

// Where a received message of each type goes.
enum NetRouting : std::int32_t {
  NETROUTE_SESSION = 0,
  NETROUTE_NONE = 1,
  NETROUTE_ENTITY = 2,
  NETROUTE_SCENARIO = 3,
  NETROUTE_WINDOW = 4,
};

struct NetRoutingRow {
  std::int32_t type;
  std::int32_t routing;
  // 1 for every type but 24 and 25: the per-message overhead class of the traffic
  // counters and the stream flag the transport receives.
  std::int32_t transportClass;
  std::int32_t unused[3];
};

extern const std::array<NetRoutingRow, NetMsg::kTypeCount>* netRoutingTable;

// The peer group's send interface: the packed bytes of one message for one peer.
class NetPeerSender {
 public:
  virtual ~NetPeerSender() = default;
  virtual void sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) = 0;
  // Closes the link to a player who left.
  virtual void dropPeer(int) {}
};

// The receivers above the network layer (UpLink): the entity messages and the scenario
// events, answered by the entity layer.
class NetEntityReceivers {
 public:
  virtual ~NetEntityReceivers() = default;
  // The receiver of the entity the key names handles it; 0 when nobody used it.
  virtual int receiveEntityMessage(NetBitStream& stream, int type, int sender) = 0;
  virtual int receiveScenarioMessage(NetBitStream& stream, int sender) = 0;
};

// The main window's side of a window message from the network (UpLink, answered by the
// shell): sent synchronously, it returns whether the window took it.
class NetWindowReceiver {
 public:
  virtual ~NetWindowReceiver() = default;
  virtual bool receiveNetworkWindowMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) = 0;
  // The same with the peer it came from.
  virtual bool receiveNetworkWindowMessageFrom(int sender, unsigned message, std::uint32_t wParam, std::uint32_t lParam) {
    (void)sender;
    return receiveNetworkWindowMessage(message, wParam, lParam);
  }
};

// The window messages a peer may send: one station of a flight's loadout (from a client
// to the host, and from the host to all), a message for the current screen and the end of
// the host's flight (from the host).
inline constexpr unsigned kNetLoadoutStationMessage = 1361;
inline constexpr unsigned kNetScreenMessage = 1362;
// The host ended the flight (from the host): the shell's notice to its clients.
inline constexpr unsigned kNetHostEndedFlightMessage = 1363;

class CommunicatorInterface {
 public:
  virtual ~CommunicatorInterface() = default;
  virtual int send(NetMessageBase* message, const SimTime* time) = 0;
  virtual int dispatch(NetBitStream& stream, int sender) = 0;
  virtual void addPlayer(int player) = 0;
  virtual void setLocalPlayer(int player) = 0;
  virtual void removePlayer(int player) = 0;
};

class NetCommunicator : public CommunicatorInterface {
 public:
  NetCommunicator();
  ~NetCommunicator() override;
  NetCommunicator(const NetCommunicator&) = delete;
  NetCommunicator& operator=(const NetCommunicator&) = delete;

  // To the message's destination peer, or to every remote peer for destination 9 (the
  // destination is then set to each in turn). Returns the number of peers sent to.
  int send(NetMessageBase* message, const SimTime* time) override;
  // Routes a received message from player sender; 1 when a receiver used it, 0 when it
  // was dropped.
  int dispatch(NetBitStream& stream, int sender) override;
  void addPlayer(int player) override;
  void setLocalPlayer(int player) override;
  void removePlayer(int player) override;
  // Local player 0, every slot empty.
  void reset();

  // The queue drain's entry: the received bytes of one message from player sender.
  int receive(const std::uint8_t* bytes, std::size_t size, int sender);

  void setPeerSender(NetPeerSender* sender) { _peerSender = sender; }
  // The session the session messages go to; by default the program's.
  void setSession(MultiplayerSession* session) { _session = session; }
  // Set between SIM_START and SIM_STOP of a network game; entity messages are dropped
  // while it is clear.
  void setEntityMessagesEnabled(bool on) { _entityMessages = on ? 1 : 0; }
  bool entityMessagesEnabled() const { return _entityMessages != 0; }

  int localPlayer() const { return _localPlayer; }
  bool isRemotePeer(int player) const;
  int sentCount() const { return _sent; }

 private:
  struct Slot {
    std::int32_t player = 0;
    void* hook = nullptr;
  };
  int sendTo(NetMessageBase& message, int peer);
  int routeWindowMessage(NetBitStream& stream, int sender);

  std::array<Slot, NetMsg::kMaxPlayers + 1> _slots{};
  std::int32_t _localPlayer = 0;
  std::int32_t _entityMessages = 0;
  NetPeerSender* _peerSender = nullptr;
  MultiplayerSession* _session = nullptr;
  int _sent = 0;
};

extern NetCommunicator* netCommunicatorPtr;

// Hands the message and the simulation time to the communicator (nothing without one).
void sendNetMessage(NetMessageBase* message, const SimTime* time);
