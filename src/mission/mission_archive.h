// The reading side of the serialised-object archive both mission files are stored in: the
// little-endian primitives, texts and element counts, and objects framed by class tags,
// object tags and back references. Every read is checked against the bytes that remain;
// the first fault stops the archive (every later read gives zeros and reads nothing) and
// is kept, with the byte offset where it was found, for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MissionArchive;
class ArchiveObject;

// A class the archive can create from the name it reads, with the class it derives from.
struct ArchiveClass {
  const char* name;
  const ArchiveClass* base;
  std::unique_ptr<ArchiveObject> (*create)();

  bool derivesFrom(const ArchiveClass& other) const;
};

// The class of the given stored name; null for a name the program does not have.
const ArchiveClass* findArchiveClass(std::string_view name);

// An object the archive creates and fills.
class ArchiveObject {
 public:
  virtual ~ArchiveObject() = default;
  virtual const ArchiveClass& archiveClass() const = 0;
  // Reads the object's body.
  virtual void serialize(MissionArchive& archive) = 0;
  bool isKindOf(const ArchiveClass& cls) const { return archiveClass().derivesFrom(cls); }
};

template <class T>
T* archiveCast(ArchiveObject* object) {
  return dynamic_cast<T*>(object);
}
template <class T>
const T* archiveCast(const ArchiveObject* object) {
  return dynamic_cast<const T*>(object);
}

class MissionArchive {
 public:
  // Objects inside objects deeper than this are refused: the legitimate files nest four deep.
  static constexpr int kMaxDepth = 16;
  // The event numbers a document may use (field 990 values 0 to kEventNumberCap - 1).
  static constexpr std::int32_t kEventNumberCap = 1024;

  // Reads the bytes, which must outlive the archive, under the given format version.
  explicit MissionArchive(std::span<const std::uint8_t> bytes, std::int32_t version = 0);

  bool ok() const { return _error.empty(); }
  // The first fault, with the byte offset where it was found; empty while none.
  const std::string& error() const { return _error; }
  // Stops the archive with the cause, unless a fault is already kept.
  void fail(std::string_view cause);

  std::size_t offset() const { return _offset; }
  std::size_t remaining() const { return _bytes.size() - _offset; }
  // True when n more bytes remain; otherwise fails with the end of the file.
  bool need(std::size_t n);

  std::uint8_t readU8();
  std::uint16_t readU16();
  std::uint32_t readU32();
  std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
  float readF32();
  void skip(std::size_t n);
  // A text in the archive's length-prefixed form; the wide-character form is refused.
  std::string readText();
  // An element count, refused when that many elements of at least minElementSize bytes
  // each cannot fit in the bytes that remain.
  std::size_t readCount(std::size_t minElementSize);

  // The next object; null for a null reference or after a fault. With `required` set, a
  // class that does not derive from it is refused. A back reference to an object already
  // read would make a second owner of it and is refused.
  std::unique_ptr<ArchiveObject> readObject(const ArchiveClass* required = nullptr);

  std::int32_t version() const { return _version; }
  void setVersion(std::int32_t version) { _version = version; }

  // The event number limit of the document being read: one more than the largest event
  // number noted. A number at or above kEventNumberCap is refused.
  void noteEventNumber(std::int32_t number);
  std::int32_t eventNumberLimit() const { return _eventNumberLimit; }

 private:
  struct Registered {
    const ArchiveClass* cls;  // set for a class entry, null for an object entry
  };

  const ArchiveClass* classAt(std::uint32_t index);
  void refuseObjectReference(std::uint32_t index);

  std::span<const std::uint8_t> _bytes;
  std::size_t _offset = 0;
  std::int32_t _version;
  std::int32_t _eventNumberLimit = 0;
  int _depth = 0;
  // Index 0 is the null reference; classes and objects share the numbering from 1.
  std::vector<Registered> _registered{Registered{nullptr}};
  std::string _error;
};
