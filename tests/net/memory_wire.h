// A wire in memory between N communicators: each one's peer group hands its packed bytes
// to the wire, which queues them with the sender's number; deliver() hands every queued
// message to its destination's communicator as the game thread's queue drain would.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "net/net_communicator.h"

class MemoryWire {
 public:
  struct Packet {
    int from = 0;
    int to = 0;
    int transportClass = 0;
    std::vector<std::uint8_t> bytes;
  };

  // Players 1..count, all registered with each other; player p's communicator is node(p).
  explicit MemoryWire(int count) {
    for (int p = 1; p <= count; ++p) _nodes.push_back(std::make_unique<Node>(*this, p));
    for (auto& node : _nodes) {
      node->communicator.setLocalPlayer(node->player);
      for (int p = 1; p <= count; ++p) node->communicator.addPlayer(p);
    }
  }
  NetCommunicator& node(int player) { return _nodes[static_cast<std::size_t>(player - 1)]->communicator; }
  const std::vector<Packet>& sent() const { return _sent; }
  void clearSent() { _sent.clear(); }
  // Delivers every queued packet; returns how many a receiver used.
  int deliver() {
    int used = 0;
    while (!_queue.empty()) {
      Packet p = std::move(_queue.front());
      _queue.pop_front();
      if (p.to >= 1 && p.to <= static_cast<int>(_nodes.size())) used += node(p.to).receive(p.bytes.data(), p.bytes.size(), p.from);
    }
    return used;
  }

 private:
  struct Node final : NetPeerSender {
    Node(MemoryWire& w, int p) : wire(w), player(p) { communicator.setPeerSender(this); }
    void sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) override {
      Packet packet{player, peer, transportClass, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
      wire._sent.push_back(packet);
      wire._queue.push_back(std::move(packet));
    }
    MemoryWire& wire;
    int player;
    NetCommunicator communicator;
  };
  std::vector<std::unique_ptr<Node>> _nodes;
  std::vector<Packet> _sent;
  std::deque<Packet> _queue;
};
