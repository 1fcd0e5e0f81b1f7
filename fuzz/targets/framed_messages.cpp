// The framed game messages a player stream carries (a length byte, then the message):
// every message handed on lies within the bytes and within the largest length, and the
// bytes used never pass the end, however the input is cut.
#include <span>

#include "fuzz_target.h"
#include "net/comm_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kov::net;
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t total = 0;
  const auto used = splitFramedMessages(bytes, [&](std::span<const std::uint8_t> message) {
    if (message.empty() || message.size() > kMaxFramedMessage) __builtin_trap();
    if (message.data() < data || message.data() + message.size() > data + size) __builtin_trap();
    total += message.size() + 1;
  });
  if (used && (*used > size || *used != total)) __builtin_trap();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using namespace kov::net;
  std::vector<std::uint8_t> wire;
  for (std::size_t n : {1u, 12u, 64u, 5u}) {
    const auto frame = frameMessage(std::vector<std::uint8_t>(n, std::uint8_t(n)));
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  std::vector<std::uint8_t> cut(wire.begin(), wire.begin() + 70);  // inside the 64-byte frame
  seeds.add("frames", std::move(wire));
  seeds.add("cut_frame", std::move(cut));
}
