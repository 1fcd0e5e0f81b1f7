// An eased value transition read from a peer's state record, then asked for its value,
// rate and settling at times before, inside and far beyond it.
#include "fuzz_target.h"
#include "kernel/message_stream.h"
#include "motion/value_transition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MessageStream stream = MessageStream::fromBytes(data, size);
  ValueTransition bank(0.0f, 0.0f, 0.0f, 20.0f, 1.0471976f, -1.0471976f, 0.01f);
  if (!bank.read(stream)) return 0;
  for (double t : {-1.0e9, 0.0, static_cast<double>(bank.startTime()) + 0.5, 1.0e9}) {
    static_cast<void>(bank.valueAt(t));
    static_cast<void>(bank.rateAt(t));
    static_cast<void>(bank.isDone(t));
  }
  bank.retarget(1.0, 0.5f);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto seed = [&](const std::string& name, const ValueTransition& v) {
    MessageStream out;
    v.write(out);
    seeds.add(name, std::vector<std::uint8_t>(out.data(), out.data() + out.writeOffset()));
  };
  seed("settled", ValueTransition(0.2f, 0.2f, 12.0f, 20.0f, 1.0f, -1.0f, 0.01f));
  seed("banking", ValueTransition(0.0f, 0.8f, 3.5f, 20.0f, 1.0f, -1.0f, 0.01f));
}
