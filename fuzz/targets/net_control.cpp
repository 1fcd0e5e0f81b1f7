// Received game messages as the peer group takes them: the queue's checks of the sender
// against the stream it came on, then the control side (pings, replies, clock and
// bandwidth) of a host and of a client. The first byte picks the stream's player.
#include <span>

#include "fuzz_target.h"
#include "net/net_peer_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kov::net;
  if (size < 2) return 0;
  const int fromPlayer = data[0] % 10;
  NetMessageQueue queue;
  queue.setNetworked(true);
  NetControlLinks host, client;
  host.setLocal(1, true);
  client.setLocal(2, false);
  for (int p = 1; p <= 8; ++p) {
    host.addLink(p);
    client.addLink(p);
  }
  int sends = 0;
  host.send = client.send = [&](int player, const NetControl&) {
    if (player < 1 || player > 8) __builtin_trap();
    ++sends;
  };
  host.readMasterTime = [] { return std::int64_t(123456); };
  client.setSlaveTime = [](std::uint32_t) {};
  host.broadcastClockSync(1000, 1000);
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  for (std::size_t at = 0; at < rest.size(); at += 9) {
    queue.push(rest.subspan(at, std::min<std::size_t>(rest.size() - at, 9 + (rest[at] & 0x3F))), fromPlayer, 5000);
  }
  queue.drain([&](const QueuedMessage& record) {
    if (record.sender != fromPlayer || record.length > NetMessageQueue::kMaxMessageBytes) __builtin_trap();
    if (const auto control = unpackControl(record.stream)) {
      host.receive(record.sender, *control, 6000);
      client.receive(record.sender, *control, 6000);
    }
  });
  host.beginKeepAliveAll();
  host.poll(20000);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using namespace kov::net;
  for (const auto& [name, kind] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"bandwidth", kControlBandwidth}, {"ping", kControlPing}, {"ping_reply", kControlPingReply},
           {"clock_set", kControlClockSet}, {"clock_reply", kControlClockReply}}) {
    const NetBitStream stream = packControl(1, NetControl{kind, 2000, {900, 20, 30, 0}});
    std::vector<std::uint8_t> seed{1};
    seed.insert(seed.end(), stream.buffer().begin(), stream.buffer().begin() + long(stream.byteLength()));
    seeds.add(name, std::move(seed));
  }
}
