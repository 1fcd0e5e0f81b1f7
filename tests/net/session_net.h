// Several multiplayer sessions in one process, each with its own communicator, world and
// event recorder, joined by a wire in memory: deliver() hands every queued message to its
// destination as the game thread's queue drain would, until nothing is left to send.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "net/multiplayer_session.h"
#include "net/net_communicator.h"
#include "net/session_messages.h"

// The aircraft and chat history one machine sees.
class FakeSessionWorld final : public SessionWorld {
 public:
  struct Aircraft {
    bool local = true;
    int peer = 0;
    int controlStatus = 2;
    int source = -1;
  };
  std::map<std::uint32_t, Aircraft> aircraft;
  // Whole lines (an entry and its wrapped rest joined) and the ring's entries.
  std::vector<std::string> chat;
  std::vector<std::string> entries;
  std::uint32_t target = 0;
  std::string word = "bandit";
  int miles = 12, bearing = 270;

  bool aircraftExists(std::uint32_t key) override { return aircraft.count(key) != 0; }
  bool hasLocalAuthority(std::uint32_t key) override { return aircraft[key].local; }
  int authorityPeer(std::uint32_t key) override { return aircraft[key].peer; }
  void enableAuthority(std::uint32_t key) override { aircraft[key].local = true; }
  void disableAuthority(std::uint32_t key, int peer) override { aircraft[key] = {false, peer, aircraft[key].controlStatus, -1}; }
  void setMotionControlSource(std::uint32_t key) override {
    Aircraft& a = aircraft[key];
    a.source = a.controlStatus == 3 ? (a.local ? 0 : 1) : 2;
  }
  void switchControlStatus(std::uint32_t key, int mode) override { aircraft[key].controlStatus = mode; }
  std::uint32_t chatTarget(std::uint32_t) override { return target; }
  bool describeTarget(std::uint32_t key, std::string& w, int& m, int& b) override {
    if (key != target) return false;
    w = word;
    m = miles;
    b = bearing;
    return true;
  }
  void addChatEntry(std::string_view line) override {
    chat.emplace_back(line);
    entries.emplace_back(line);
  }
  void addChatWrapped(std::string_view text, int) override {
    if (!chat.empty()) chat.back() += text;
    entries.emplace_back(text);
  }
};

class EventRecorder final : public NetSessionEvents {
 public:
  std::vector<std::pair<int, std::uint32_t>> events;
  void sessionEvent(int code, std::uint32_t argument) override { events.emplace_back(code, argument); }
  int count(int code) const {
    int n = 0;
    for (const auto& e : events) n += e.first == code;
    return n;
  }
};

class SessionNet {
 public:
  struct Packet {
    int from = 0;
    int to = 0;
    std::vector<std::uint8_t> bytes;
  };
  struct Node final : NetPeerSender {
    Node(SessionNet& n, int p) : net(n), player(p) {
      communicator.setPeerSender(this);
      communicator.setSession(&session);
      session.setCommunicator(&communicator);
      session.setWorld(&world);
      session.setEvents(&events);
    }
    void sendToPeer(int peer, std::span<const std::uint8_t> bytes, int) override {
      Packet packet{player, peer, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
      net.sent.push_back(packet);
      net.queue.push_back(std::move(packet));
    }
    SessionNet& net;
    int player;
    NetCommunicator communicator;
    FakeSessionWorld world;
    EventRecorder events;
    MultiplayerSession session;
  };

  // Player 1 hosts, players 2..count joined it, every one named "pilot<p>".
  explicit SessionNet(int count, bool named = true) {
    for (int p = 1; p <= count; ++p) join(p, named ? "pilot" + std::to_string(p) : std::string());
    deliver();
  }
  // Player p joins as the transport would set it up.
  void join(int p, const std::string& name) {
    nodes.push_back(std::make_unique<Node>(*this, p));
    Node& n = *nodes.back();
    n.session.setNetworked(true);
    n.session.setHost(p == 1);
    n.communicator.setLocalPlayer(p);
    n.session.setLocalPlayerName(name);
    for (auto& other : nodes) {
      if (other.get() == &n) continue;
      n.communicator.addPlayer(other->player);
      other->communicator.addPlayer(p);
    }
  }
  MultiplayerSession& session(int p) { return node(p).session; }
  NetCommunicator& communicator(int p) { return node(p).communicator; }
  Node& node(int p) { return *nodes[std::size_t(p - 1)]; }
  // Delivers until no message is left; returns how many were delivered.
  int deliver() {
    int delivered = 0;
    while (!queue.empty()) {
      Packet p = std::move(queue.front());
      queue.pop_front();
      if (p.to < 1 || p.to > int(nodes.size())) continue;
      ++delivered;
      node(p.to).communicator.receive(p.bytes.data(), p.bytes.size(), p.from);
    }
    return delivered;
  }
  // The session opcodes sent since the last clear, as (from, to, opcode).
  std::vector<std::tuple<int, int, std::uint32_t>> stateOpcodes() const {
    std::vector<std::tuple<int, int, std::uint32_t>> out;
    for (const Packet& p : sent) {
      NetBitStream stream;
      stream.load(p.bytes.data(), p.bytes.size());
      SessionStateMessage m;
      if (m.unpack(stream) && m.type() == NetMsg::kSessionState) out.emplace_back(p.from, p.to, m.opcode);
    }
    return out;
  }
  // Sends a raw session message from player `from` (its connection) to player `to`.
  void inject(int from, int to, NetMessageBase& message) {
    message.setSender(from);
    NetBitStream stream;
    message.pack(stream);
    node(to).communicator.receive(stream.buffer().data(), stream.byteLength(), from);
  }

  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Packet> sent;
  std::deque<Packet> queue;
};
