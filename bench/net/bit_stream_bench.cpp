// Packing and unpacking 100,000 mixed game messages through the bit stream, beside a
// plain copy of the same bytes: the ratio is what the bit packing costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "net/aircraft_messages.h"
#include "net/net_bit_stream.h"
#include "net/net_message.h"

namespace {

constexpr int kMessages = 100000;

// A window message's five 16-bit fields.
class WindowFields : public NetMessageBase {
 public:
  WindowFields() : NetMessageBase(NetMsg::kWindowMessage, 1) {}

 protected:
  void packFields(NetBitStream& s) const override { s.put16(1361).put16(5).put16(0).put16(7).put16(1); }
  // The five reads mirror the five puts, so the cursor moves over the same 80 bits. The values
  // land in one throwaway variable because only the cost of reading them matters.
  void unpackFields(NetBitStream& s) override {
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) s.get16(v);
  }
};

struct Mix {
  RadarLockMessage lock{0x12345678u, 0x0BADF00Du, 1};
  CockpitCommandMessage command{0x12345678u, 76, 3, -1, 0};
  CockpitFailureMessage failure{0x12345678u, 7};
  WingmanCommandMessage wingman{0x12345678u, 0x0BADF00Du, 4};
  WindowFields window;
  // The index wraps modulo 5, so 100,000 calls use each of the five kinds 20,000 times. Message 7,
  // for example, is the command (7 % 5 = 2 is the failure, 6 % 5 = 1 the command) only if the
  // order of this array is kept in mind: index 7 picks the failure.
  NetMessageBase* at(int i) {
    NetMessageBase* all[] = {&lock, &command, &failure, &wingman, &window};
    return all[i % 5];
  }
};

void BM_PackAndUnpackMixedMessages(benchmark::State& state) {
  // Two separate sets: because both are indexed with the same i, message i is unpacked by an
  // object of the kind that packed it.
  Mix out, in;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      NetBitStream s;
      out.at(i)->pack(s);
      // Unpacking reads from a second stream built from the packed bytes, their length and the
      // final cursor, so building that stream is part of the measured time.
      NetBitStream received(s.buffer().data(), s.byteLength(), s.cursor());
      benchmark::DoNotOptimize(in.at(i)->unpack(received));
      // Each message's bytes count once, though they are both packed and unpacked; the copy loop
      // counts the same way, which keeps the two rates comparable.
      bytes += s.byteLength();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PackAndUnpackMixedMessages)->Unit(benchmark::kMillisecond);

void BM_CopyTheSameBytes(benchmark::State& state) {
  Mix mix;
  std::vector<std::vector<std::uint8_t>> packed;
  // Packing happens before the timed loop, so only the copies are measured.
  for (int i = 0; i < 5; ++i) {
    NetBitStream s;
    mix.at(i)->pack(s);
    packed.emplace_back(s.buffer().begin(), s.buffer().begin() + static_cast<long>(s.byteLength()));
  }
  std::size_t bytes = 0;
  std::uint8_t buffer[NetBitStream::kBytes];
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      const std::vector<std::uint8_t>& p = packed[static_cast<std::size_t>(i % 5)];
      std::memcpy(buffer, p.data(), p.size());
      benchmark::DoNotOptimize(buffer);
      std::uint8_t back[NetBitStream::kBytes];
      // The second copy stands beside the unpacking as the first does beside the packing.
      // DoNotOptimize after each keeps the compiler from dropping them.
      std::memcpy(back, buffer, p.size());
      benchmark::DoNotOptimize(back);
      bytes += p.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CopyTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
