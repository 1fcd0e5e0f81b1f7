/*
 * Turns a mission file's bytes into objects by moving one offset forward. readObject() resolves a
 * tag to a class, creates the object and has it read its own body from the same archive, which may
 * lead back into readObject() for nested objects. Classes and objects enter one table in reading
 * order, and later tags refer to it by index, so that order must not change.
 */
#include "mission/mission_archive.h"

#include <bit>

#include "mission/mission_format.h"

namespace mf = missionformat;

// Classes are compared by address, so each needs a single descriptor. A class counts as derived
// from itself.
bool ArchiveClass::derivesFrom(const ArchiveClass& other) const {
  for (const ArchiveClass* c = this; c != nullptr; c = c->base)
    if (c == &other) return true;
  return false;
}

MissionArchive::MissionArchive(std::span<const std::uint8_t> bytes, std::int32_t version)
    : _bytes(bytes), _version(version) {}

void MissionArchive::fail(std::string_view cause) {
  if (!_error.empty()) return;
  _error = std::string(cause) + " at byte " + std::to_string(_offset);
}

// Comparing with the remaining bytes, instead of adding n to the offset, keeps a huge n from
// overflowing.
bool MissionArchive::need(std::size_t n) {
  if (!ok()) return false;
  if (n <= remaining()) return true;
  fail("unexpected end of file");
  return false;
}

std::uint8_t MissionArchive::readU8() {
  if (!need(1)) return 0;
  return _bytes[_offset++];
}

std::uint16_t MissionArchive::readU16() {
  if (!need(2)) return 0;
  const auto v = static_cast<std::uint16_t>(_bytes[_offset] | (_bytes[_offset + 1] << 8));
  _offset += 2;
  return v;
}

std::uint32_t MissionArchive::readU32() {
  if (!need(4)) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | _bytes[_offset + static_cast<std::size_t>(i)];
  _offset += 4;
  return v;
}

float MissionArchive::readF32() { return std::bit_cast<float>(readU32()); }

void MissionArchive::skip(std::size_t n) {
  if (need(n)) _offset += n;
}

// The length grows in steps: one byte, then 16 bits after the long prefix, then 32 bits after the
// next mark. It is checked before the string is built, so a false length allocates nothing.
std::string MissionArchive::readText() {
  std::size_t length = readU8();
  if (length == mf::kTextLongPrefix) {
    const std::uint16_t mark = readU16();
    if (mark == mf::kTextWideMark) {
      fail("wide-character text where a text was expected");
      return {};
    }
    length = mark == mf::kTextU32Mark ? readU32() : mark;
  }
  if (!need(length)) return {};
  std::string text(reinterpret_cast<const char*>(_bytes.data() + _offset), length);
  _offset += length;
  return text;
}

std::size_t MissionArchive::readCount(std::size_t minElementSize) {
  std::size_t count = readU16();
  if (count == mf::kCountU32Mark) count = readU32();
  if (!ok()) return 0;
  // Dividing avoids an overflowing product: with 100 bytes left and elements of at least 8, a
  // count of 12 passes and 13 is refused. A minimum of 0 turns the check off.
  if (minElementSize > 0 && count > remaining() / minElementSize) {
    fail("count " + std::to_string(count) + " larger than the file");
    return 0;
  }
  return count;
}

const ArchiveClass* MissionArchive::classAt(std::uint32_t index) {
  if (index == 0 || index >= _registered.size() || _registered[index].cls == nullptr) {
    fail("class index " + std::to_string(index) + " not registered");
    return nullptr;
  }
  return _registered[index].cls;
}

void MissionArchive::refuseObjectReference(std::uint32_t index) {
  if (index < _registered.size() && _registered[index].cls == nullptr)
    fail("object " + std::to_string(index) + " owned twice");
  else
    fail("back reference " + std::to_string(index) + " to no object");
}

std::unique_ptr<ArchiveObject> MissionArchive::readObject(const ArchiveClass* required) {
  if (!ok()) return nullptr;
  if (_depth >= kMaxDepth) {
    fail("objects nested too deeply");
    return nullptr;
  }
  const std::uint16_t tag = readU16();
  // A null reference is no fault, so the caller must ask ok() to tell it from a failed read.
  if (!ok() || tag == mf::kNullTag) return nullptr;
  const ArchiveClass* cls = nullptr;
  if (tag == mf::kNewClassTag) {
    const std::uint16_t schema = readU16();
    const std::uint16_t length = readU16();
    if (!ok()) return nullptr;
    if (schema != mf::kClassSchema) {
      fail("class schema " + std::to_string(schema) + " where " + std::to_string(mf::kClassSchema) + " was expected");
      return nullptr;
    }
    if (length > mf::kMaxClassNameLength) {
      fail("class name of " + std::to_string(length) + " characters");
      return nullptr;
    }
    if (!need(length)) return nullptr;
    const std::string name(reinterpret_cast<const char*>(_bytes.data() + _offset), length);
    _offset += length;
    cls = findArchiveClass(name);
    if (cls == nullptr) {
      fail("unknown class \"" + name + "\"");
      return nullptr;
    }
    // The class takes its number before its object: in a new archive the first class is 1 and its
    // object 2, and a second object of that class refers to 1 and becomes 3.
    _registered.push_back(Registered{cls});
  } else if (tag == mf::kBigObjectTag) {
    const std::uint32_t big = readU32();
    if (!ok()) return nullptr;
    if ((big & mf::kBigClassFlag) == 0) {
      refuseObjectReference(big);
      return nullptr;
    }
    cls = classAt(big & ~mf::kBigClassFlag);
  } else if ((tag & mf::kClassTag) != 0) {
    cls = classAt(tag & ~mf::kClassTag);
  } else {
    refuseObjectReference(tag);
    return nullptr;
  }
  if (cls == nullptr) return nullptr;
  if (required != nullptr && !cls->derivesFrom(*required)) {
    fail(std::string("class ") + cls->name + " where " + required->name + " was expected");
    return nullptr;
  }
  std::unique_ptr<ArchiveObject> object = cls->create();
  // The entry must come before the body is read, because nested classes and objects take the
  // numbers after it.
  _registered.push_back(Registered{nullptr});
  ++_depth;
  object->serialize(*this);
  --_depth;
  if (!ok()) return nullptr;
  return object;
}

// 1023 is accepted and makes the limit 1024, while 1024 is refused. Testing the cap first also
// keeps number + 1 from overflowing, and negative numbers leave the limit unchanged.
void MissionArchive::noteEventNumber(std::int32_t number) {
  if (number >= kEventNumberCap) {
    fail("event number " + std::to_string(number) + " above " + std::to_string(kEventNumberCap - 1));
    return;
  }
  if (number + 1 > _eventNumberLimit) _eventNumberLimit = number + 1;
}
