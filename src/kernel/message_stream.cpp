/*
 * Writes typed values into a fixed buffer and reads them back in the same order. Scalar writers go
 * through writeItem(), which checks the room and stores tag and value; readers go through
 * expectTag() and take(), which check the tag and what is left. Composite values are chains of
 * these. Both directions share _failed: once it is set, later writes add nothing and later reads
 * return false, so a caller can run a whole chain and test ok() once.
 */
#include "kernel/message_stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Values are copied to and from the buffer in memory order, so the host's byte order is the wire
// order.
static_assert(std::endian::native == std::endian::little, "the stream's wire format is little-endian");

// The bytes count as already written, so reading starts at the first one. Null data gives an empty
// stream whose first read fails.
MessageStream MessageStream::fromBytes(const std::uint8_t* data, std::size_t size) {
  MessageStream stream;
  std::size_t n = std::min(size, kCapacity);
  if (data && n > 0) std::memcpy(stream._buffer.data(), data, n);
  stream._writeOffset = data ? n : 0;
  return stream;
}

// Does no check of its own: callers must have had fits() accept the full size first.
void MessageStream::put(const void* bytes, std::size_t n) {
  if (n > 0) std::memcpy(_buffer.data() + _writeOffset, bytes, n);
  _writeOffset += n;
}

bool MessageStream::take(void* out, std::size_t n) {
  // The read position does not pass the write position, so this subtraction cannot wrap. Comparing
  // n with the remainder also avoids an overflow that adding n to the offset could cause.
  if (_failed || n > _writeOffset - _readOffset) return fail();
  if (n > 0) std::memcpy(out, _buffer.data() + _readOffset, n);
  _readOffset += n;
  return true;
}

// The tag byte is consumed even when it is the wrong one. The failure is permanent, so a caller
// cannot try another type at the same place.
bool MessageStream::expectTag(std::uint8_t tag) {
  std::uint8_t found = 0;
  if (!take(&found, 1)) return false;
  if (found != tag) return fail();
  return true;
}

MessageStream& MessageStream::writeTag(std::uint8_t tag) {
  if (fits(1)) {
    put(&tag, 1);
  } else {
    _failed = true;
  }
  return *this;
}

MessageStream& MessageStream::writeRaw(const void* bytes, std::size_t n) {
  if (bytes && fits(n)) {
    put(bytes, n);
  } else {
    _failed = true;
  }
  return *this;
}

MessageStream& MessageStream::writeString(const char* text, std::size_t n) {
  // Length and text are checked together, so a length is not left without its text. Testing n
  // against 0xFFFF first also keeps 2 + n from overflowing.
  if (!text || n > 0xFFFF || !fits(2 + n)) {
    _failed = true;
    return *this;
  }
  std::uint16_t length = static_cast<std::uint16_t>(n);
  put(&length, 2);
  put(text, n);
  return *this;
}

// Example: writeU32(1) stores the five bytes 6, 1, 0, 0, 0.
MessageStream& MessageStream::writeItem(std::uint8_t tag, const void* value, std::size_t n) {
  // A tag and its value are written together or not at all.
  if (!fits(1 + n)) {
    _failed = true;
    return *this;
  }
  put(&tag, 1);
  put(value, n);
  return *this;
}

MessageStream& MessageStream::writeByte(std::uint8_t v) { return writeItem(kTagByte, &v, 1); }
MessageStream& MessageStream::writeU32(std::uint32_t v) { return writeItem(kTagU32, &v, 4); }
MessageStream& MessageStream::writeFloat(float v) { return writeItem(kTagFloat, &v, 4); }
MessageStream& MessageStream::writeSimTime(SimTime v) { return writeItem(kTagSimTime, &v, 8); }

// Takes 5 bytes instead of the 9 of writeSimTime(), at the cost of float precision. It must be
// read with readTimeFloat(), since the tag is that of a float.
MessageStream& MessageStream::writeTimeFloat(SimTime v) { return writeFloat(static_cast<float>(v)); }

MessageStream& MessageStream::writeText(std::string_view text) {
  // Covers the tag, the two length bytes and the text, so neither call below can run out of room.
  // The longest text an empty stream accepts is 509 bytes.
  if (text.size() > 0xFFFF || !fits(3 + text.size())) {
    _failed = true;
    return *this;
  }
  writeTag(kTagText);
  return writeString(text.data(), text.size());
}

// Text mode puts labels between the numbers. readVector() expects three bare floats and fails on
// the first label's tag, so the composite readers need a stream written without text mode. If room
// runs out midway, the floats already written stay in the buffer.
MessageStream& MessageStream::writeVector(const Vector3& v) {
  if (isTextMode()) {
    return writeText(" X:").writeFloat(v.x).writeText(" Y:").writeFloat(v.y).writeText(" Z:").writeFloat(v.z);
  }
  return writeFloat(v.x).writeFloat(v.y).writeFloat(v.z);
}

// An angle of pi/2 travels as 90.0; readAngle() converts it back, with both angle types reducing
// the value on the way.
MessageStream& MessageStream::writeAngle(const Angle& a) { return writeFloat(a.toDegrees().value()); }

MessageStream& MessageStream::writeOrientation(const Orientation& o) {
  if (isTextMode()) {
    writeText(" P: ").writeAngle(o.pitch).writeText(" R: ").writeAngle(o.roll).writeText(" Y: ");
    return writeAngle(o.yaw);
  }
  return writeAngle(o.pitch).writeAngle(o.roll).writeAngle(o.yaw);
}

MessageStream& MessageStream::writeEntityIdFields(std::uint32_t prntTyp, std::uint32_t prntNum, std::uint32_t objTyp,
                                                  std::uint32_t seqNm) {
  if (isTextMode()) {
    writeText("PrntTyp=").writeU32(prntTyp).writeText(",PrntNum=").writeU32(prntNum);
    return writeText(",ObjTyp=").writeU32(objTyp).writeText(",SeqNm=").writeU32(seqNm);
  }
  return writeU32(prntTyp).writeU32(prntNum).writeU32(objTyp).writeU32(seqNm);
}

// Without text mode a pose takes 30 bytes: six floats of five bytes each.
MessageStream& MessageStream::writeSixDegFreedom(const SixDegFreedom& pose) {
  if (isTextMode()) {
    writeText("[SixDegFreedom]").writeText("  linVec:    ").writeVector(pose.linVec);
    return writeText("  angVec: ").writeOrientation(pose.angVec);
  }
  return writeVector(pose.linVec).writeOrientation(pose.angVec);
}

bool MessageStream::skipTag() {
  std::uint8_t tag = 0;
  return take(&tag, 1);
}

// Bytes that are not read stay zero, so two bytes 0x34, 0x12 give 0x1234, and n = 0 gives 0. The
// value is left alone on failure.
bool MessageStream::readRaw(std::size_t n, std::uint32_t& value) {
  if (n > 4) return fail();
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  if (!take(bytes, n)) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

bool MessageStream::readByte(std::uint8_t& v) {
  std::uint8_t value = 0;
  // The tag must be taken before the value. Reading into a local leaves the caller's variable as
  // it was if either step fails; the other scalar readers work the same way.
  if (!expectTag(kTagByte) || !take(&value, 1)) return false;
  v = value;
  return true;
}

bool MessageStream::readU32(std::uint32_t& v) {
  std::uint32_t value = 0;
  if (!expectTag(kTagU32) || !take(&value, 4)) return false;
  v = value;
  return true;
}

bool MessageStream::readFloat(float& v) {
  float value = 0.0f;
  if (!expectTag(kTagFloat) || !take(&value, 4)) return false;
  // Values from files and peers feed positions and times: a NaN or infinity is a bad record.
  if (!std::isfinite(value)) return fail();
  v = value;
  return true;
}

bool MessageStream::readSimTime(SimTime& v) {
  double value = 0.0;
  if (!expectTag(kTagSimTime) || !take(&value, 8)) return false;
  if (!std::isfinite(value)) return fail();
  v = value;
  return true;
}

bool MessageStream::readTimeFloat(SimTime& v) {
  float value = 0.0f;
  if (!readFloat(value)) return false;
  v = static_cast<SimTime>(value);
  return true;
}

bool MessageStream::readText(std::string& text) {
  std::uint16_t length = 0;
  if (!expectTag(kTagText) || !take(&length, 2)) return false;
  // The length comes from the stream itself, so it is held against the bytes really present before
  // the text is copied. A length of 0 is valid and gives an empty text.
  if (length > _writeOffset - _readOffset) return fail();
  text.assign(reinterpret_cast<const char*>(_buffer.data() + _readOffset), length);
  _readOffset += length;
  return true;
}

bool MessageStream::readVector(Vector3& v) {
  Vector3 value;
  if (!readFloat(value.x) || !readFloat(value.y) || !readFloat(value.z)) return false;
  v = value;
  return true;
}

bool MessageStream::readAngle(Angle& a) {
  float degrees = 0.0f;
  if (!readFloat(degrees)) return false;
  // Goes through AngleDeg, so degrees beyond a full turn are reduced before the conversion: 450
  // becomes 90.
  a = AngleDeg(degrees).toRadians();
  return true;
}

bool MessageStream::readOrientation(Orientation& o) {
  Orientation value;
  if (!readAngle(value.pitch) || !readAngle(value.roll) || !readAngle(value.yaw)) return false;
  o = value;
  return true;
}

bool MessageStream::readEntityIdFields(std::uint32_t& prntTyp, std::uint32_t& prntNum, std::uint32_t& objTyp,
                                       std::uint32_t& seqNm) {
  // Collected first, so a record that ends after two fields changes none of the caller's four
  // values.
  std::uint32_t v[4] = {0, 0, 0, 0};
  for (auto& field : v) {
    if (!readU32(field)) return false;
  }
  prntTyp = v[0];
  prntNum = v[1];
  objTyp = v[2];
  seqNm = v[3];
  return true;
}

bool MessageStream::readSixDegFreedom(SixDegFreedom& pose) {
  SixDegFreedom value;
  if (!readVector(value.linVec) || !readOrientation(value.angVec)) return false;
  pose = value;
  return true;
}

MessageStream& endLine(MessageStream& stream) { return stream.writeByte(10); }
