// The tagged serialisation stream: a 512-byte buffer with a read and a write position;
// every value goes behind a one-byte type tag. It carries entity start states, motion
// state replication and scenario data, some of it from network peers, so every write
// and read is checked: a write that does not fit writes nothing, a read past the written
// end, with the wrong tag or of a float or time that is not finite fails, and a failed
// stream fails every later read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class MessageStream {
 public:
  static constexpr std::size_t kCapacity = 512;

  enum Tag : std::uint8_t {
    kTagByte = 1,
    kTagU32 = 6,
    kTagFloat = 10,
    kTagSimTime = 11,
    kTagText = 13,
  };

  explicit MessageStream(int textMode = 0) : _textMode(textMode != 0 ? 1 : 0) {}

  // A stream holding bytes received from elsewhere (cut to the capacity).
  static MessageStream fromBytes(const std::uint8_t* data, std::size_t size);

  bool isTextMode() const { return _textMode != 0; }
  // False once a write did not fit or a read failed.
  bool ok() const { return !_failed; }
  std::size_t readOffset() const { return _readOffset; }
  std::size_t writeOffset() const { return _writeOffset; }
  const std::uint8_t* data() const { return _buffer.data(); }

  // Writers; each returns the stream so that writes chain.
  MessageStream& writeTag(std::uint8_t tag);
  MessageStream& writeRaw(const void* bytes, std::size_t n);
  // A 16-bit length and the bytes, without a tag.
  MessageStream& writeString(const char* text, std::size_t n);
  MessageStream& writeByte(std::uint8_t v);
  MessageStream& writeU32(std::uint32_t v);
  MessageStream& writeFloat(float v);
  MessageStream& writeSimTime(SimTime v);
  // A time value carried as a tagged 32-bit float.
  MessageStream& writeTimeFloat(SimTime v);
  // A tag-13 text (the labels of text mode).
  MessageStream& writeText(std::string_view text);
  MessageStream& writeVector(const Vector3& v);
  // In degrees, renormalised like AngleDeg.
  MessageStream& writeAngle(const Angle& a);
  MessageStream& writeOrientation(const Orientation& o);
  MessageStream& writeEntityIdFields(std::uint32_t prntTyp, std::uint32_t prntNum, std::uint32_t objTyp,
                                     std::uint32_t seqNm);
  template <typename Id>
  MessageStream& writeEntityId(const Id& id) {
    return writeEntityIdFields(id.PrntTyp, id.PrntNum, id.ObjTyp, id.SeqNm);
  }
  MessageStream& writeSixDegFreedom(const SixDegFreedom& pose);
  MessageStream& applyManipulator(MessageStream& (*manipulator)(MessageStream&)) { return manipulator(*this); }

  // Readers; each checks its tag and the written end and reports success. A composite
  // value is stored only when all of its parts were read.
  bool skipTag();
  // n bytes (at most 4) without a tag, little-endian, into a 32-bit value.
  bool readRaw(std::size_t n, std::uint32_t& value);
  bool readByte(std::uint8_t& v);
  bool readU32(std::uint32_t& v);
  bool readFloat(float& v);
  bool readSimTime(SimTime& v);
  bool readTimeFloat(SimTime& v);
  bool readText(std::string& text);
  bool readVector(Vector3& v);
  bool readAngle(Angle& a);
  bool readOrientation(Orientation& o);
  bool readEntityIdFields(std::uint32_t& prntTyp, std::uint32_t& prntNum, std::uint32_t& objTyp,
                          std::uint32_t& seqNm);
  template <typename Id>
  bool readEntityId(Id& id) {
    std::uint32_t pt = 0, pn = 0, ot = 0, sn = 0;
    if (!readEntityIdFields(pt, pn, ot, sn)) return false;
    id.PrntTyp = pt;
    id.PrntNum = pn;
    id.ObjTyp = ot;
    id.SeqNm = sn;
    if constexpr (requires { id.key = id.pack(); }) id.key = id.pack();
    return true;
  }
  bool readSixDegFreedom(SixDegFreedom& pose);

 private:
  bool fits(std::size_t n) const { return !_failed && n <= kCapacity - _writeOffset; }
  void put(const void* bytes, std::size_t n);
  MessageStream& writeItem(std::uint8_t tag, const void* value, std::size_t n);
  bool take(void* out, std::size_t n);
  bool expectTag(std::uint8_t tag);
  bool fail() {
    _failed = true;
    return false;
  }

  std::array<std::uint8_t, kCapacity> _buffer{};
  std::size_t _readOffset = 0;
  std::size_t _writeOffset = 0;
  int _textMode = 0;
  bool _failed = false;
};

// The line-end manipulator: tag 1 and the byte 10.
MessageStream& endLine(MessageStream& stream);
