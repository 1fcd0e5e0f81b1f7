// The tagged message stream over bytes received from elsewhere: the input's first byte
// says how many reads follow, the next bytes choose them, the rest is the stream.
#include "fuzz_target.h"
#include "kernel/message_stream.h"

namespace {

// Splits the input into a list of read choices and the stream they are applied to, so the reads
// can disagree with the tags that are really there. Each choice byte goes through readOne, which
// makes one typed read and drops the value and the outcome; the next read then starts from
// wherever that one left the stream. A write at the end tests the stream after such reads.
struct FuzzId {
  std::uint32_t ObjTyp = 0, SeqNm = 0, PrntTyp = 0, PrntNum = 0;
};

void readOne(MessageStream& stream, std::uint8_t op) {
  switch (op % 13) {
    case 0: { std::uint8_t v; stream.readByte(v); break; }
    case 1: { std::uint32_t v; stream.readU32(v); break; }
    case 2: { float v; stream.readFloat(v); break; }
    case 3: { SimTime v; stream.readSimTime(v); break; }
    case 4: { SimTime v; stream.readTimeFloat(v); break; }
    case 5: { std::string v; stream.readText(v); break; }
    case 6: { Vector3 v; stream.readVector(v); break; }
    case 7: { Angle v; stream.readAngle(v); break; }
    case 8: { Orientation v; stream.readOrientation(v); break; }
    case 9: { FuzzId v; stream.readEntityId(v); break; }
    case 10: { SixDegFreedom v; stream.readSixDegFreedom(v); break; }
    // The quotient varies the first argument separately from the choice of read: byte 11 passes 0,
    // byte 24 passes 1, and byte 89 wraps round to 0 again.
    case 11: { std::uint32_t v; stream.readRaw(op / 13 % 6, v); break; }
    default: stream.skipTag(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Capped by the bytes that are left: with a first byte of 40 and 5 bytes in all, 40 % 32 asks
  // for 8 reads, but only 4 are made and the stream is empty.
  const std::size_t ops = std::min<std::size_t>(data[0] % 32, size - 1);
  MessageStream stream = MessageStream::fromBytes(data + 1 + ops, size - 1 - ops);
  for (std::size_t i = 0; i < ops; ++i) readOne(stream, data[1 + i]);
  // Writing behind what was read must stay inside the buffer too.
  stream.writeText("after").writeU32(1);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto seed = [&](const std::string& name, std::vector<std::uint8_t> ops, const MessageStream& s) {
    // The count byte comes first, as the target expects it; a seed needs fewer than 32 choices, or
    // the modulus would shorten its list.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(ops.size())};
    bytes.insert(bytes.end(), ops.begin(), ops.end());
    bytes.insert(bytes.end(), s.data(), s.data() + s.writeOffset());
    seeds.add(name, bytes);
  };
  MessageStream values;
  SixDegFreedom pose;
  pose.linVec = {1.5f, -2.0f, 300.0f};
  values.writeByte(7).writeU32(0xDEADBEEF).writeFloat(2.5f).writeSimTime(1234.5).writeTimeFloat(8.0);
  values.writeText("label").writeVector({1, 2, 3}).writeAngle(Angle(1.0f)).writeOrientation(Orientation(0.1f, 0.2f, 0.3f));
  values.writeEntityIdFields(1, 2, 22, 3).writeSixDegFreedom(pose).applyManipulator(endLine);
  // The choices follow the order of the writes above, so each value is read back as its own kind;
  // the last 0 tries one more byte after the pose.
  seed("every_kind", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}, values);
  MessageStream text(1);
  text.writeText("Position").writeVector({4, 5, 6}).applyManipulator(endLine);
  // Choice 12 falls to the default case, so this seed also reaches skipTag.
  seed("text_mode", {5, 6, 12}, text);
}
