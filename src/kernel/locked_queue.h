// A list of records kept in time order (ascending, or descending when asked) or in
// arrival order, with its own lock. Records of equal time keep their order of insertion.
// The queue owns its records; destroying or clearing it destroys them (and the events
// they own). List nodes come from node blocks of a fixed size; an emptied list gives its
// node blocks back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "kernel/block_pool.h"
#include "kernel/locks.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

// The scheduler's record shape: an owned event, an id, a due time and a period. Records
// are allocated from one program-wide pool of fixed blocks (20 per chunk), so scheduling
// causes no heap traffic once a chunk exists; deleting a record gives its block back.
struct SimEventRecord final {
  std::unique_ptr<SimEvent> _event;
  std::uint32_t _id = 0;
  SimTime _time = 0.0;
  SimTime _period = 0.0;

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* payload) noexcept;
  static void operator delete(void* payload, const std::nothrow_t&) noexcept;
};

inline constexpr std::size_t kSimEventRecordsPerChunk = 20;
// The pool behind SimEventRecord. It lives to the end of the process, so records
// destroyed during exit still find it.
FixedBlockPool& simEventRecordPool();

template <typename Record = SimEventRecord>
class LockedQueue {
 public:
  enum class Order { Arrival, Ascending, Descending };
  static constexpr std::size_t kDefaultNodeBlockSize = 10;

  explicit LockedQueue(Order order = Order::Ascending, std::size_t nodeBlockSize = kDefaultNodeBlockSize)
      : _order(order),
        _nodeBlockSize(nodeBlockSize == 0 ? 1 : nodeBlockSize),
        _lock(std::make_unique<CriticalSectionLock>()) {}
  ~LockedQueue() { clear(); }
  LockedQueue(const LockedQueue&) = delete;
  LockedQueue& operator=(const LockedQueue&) = delete;

  // The head record, or null when the list is empty (the lock is not taken then).
  std::unique_ptr<Record> popFront() {
    if (!_head) return nullptr;
    ScopedLock guard(*_lock);
    Node* node = _head;
    std::unique_ptr<Record> record(node->record);
    unlink(node);
    return record;
  }

  // Appends (arrival order) or inserts in front of the first record with a strictly
  // later time (strictly earlier when descending). A null record is ignored; false (and
  // the record destroyed) when no list node could be had.
  bool insert(std::unique_ptr<Record> record) {
    if (!record) return false;
    ScopedLock guard(*_lock);
    Node* node = takeNode();
    if (!node) return false;
    node->record = record.release();
    Node* before = nullptr;
    if (_order != Order::Arrival) {
      const SimTime t = node->record->_time;
      for (Node* n = _head; n; n = n->next) {
        if (_order == Order::Ascending ? n->record->_time > t : n->record->_time < t) {
          before = n;
          break;
        }
      }
    }
    linkBefore(node, before);
    return true;
  }

  // Destroys every record (and with it the event it owns).
  void clear() {
    ScopedLock guard(*_lock);
    while (Node* node = _head) {
      Record* record = node->record;
      unlink(node);
      delete record;
    }
  }

  std::size_t size() const { return _count; }
  bool empty() const { return _count == 0; }
  const Record* front() const { return _head ? _head->record : nullptr; }
  const Record* at(std::size_t i) const {
    const Node* n = _head;
    for (; n && i > 0; --i) n = n->next;
    return n ? n->record : nullptr;
  }
  // The records always go with the list that holds them.
  int ownsEvents() const { return 1; }
  int descending() const { return _order == Order::Descending ? 1 : 0; }
  std::size_t nodeBlockSize() const { return _nodeBlockSize; }
  std::size_t nodeBlockCount() const { return _nodeBlocks.size(); }

  // Writes the count, then the address of each record from the head, to an archive that
  // takes values with operator<< (the diagnostic streams do).
  template <typename Archive>
  Archive& serialize(Archive& archive) const {
    archive << static_cast<std::uint32_t>(_count);
    for (const Node* n = _head; n; n = n->next) archive << reinterpret_cast<std::uintptr_t>(n->record);
    return archive;
  }

  int lock(std::uint32_t timeoutMs) { return _lock->lock(timeoutMs); }
  int lock() { return _lock->lock(); }
  int unlock() { return _lock->unlock(); }
  int isLocked() const { return _lock->isLocked(); }

 private:
  struct Node {
    Node* next = nullptr;
    Node* previous = nullptr;
    Record* record = nullptr;
  };

  Node* takeNode() {
    if (!_freeNodes) {
      std::unique_ptr<Node[]> block(new (std::nothrow) Node[_nodeBlockSize]);
      if (!block) return nullptr;
      for (std::size_t i = _nodeBlockSize; i-- > 0;) {
        block[i].next = _freeNodes;
        _freeNodes = &block[i];
      }
      _nodeBlocks.push_back(std::move(block));
    }
    Node* node = _freeNodes;
    _freeNodes = node->next;
    *node = Node{};
    return node;
  }

  // Links node in front of before, or at the tail when before is null.
  void linkBefore(Node* node, Node* before) {
    node->next = before;
    node->previous = before ? before->previous : _tail;
    if (node->previous) {
      node->previous->next = node;
    } else {
      _head = node;
    }
    if (before) {
      before->previous = node;
    } else {
      _tail = node;
    }
    ++_count;
  }

  // Unlinks node and returns it to the free nodes; an emptied list frees its node blocks.
  void unlink(Node* node) {
    if (node->previous) {
      node->previous->next = node->next;
    } else {
      _head = node->next;
    }
    if (node->next) {
      node->next->previous = node->previous;
    } else {
      _tail = node->previous;
    }
    --_count;
    if (_count == 0) {
      _freeNodes = nullptr;
      _nodeBlocks.clear();
      return;
    }
    *node = Node{};
    node->next = _freeNodes;
    _freeNodes = node;
  }

  Order _order;
  Node* _head = nullptr;
  Node* _tail = nullptr;
  std::size_t _count = 0;
  Node* _freeNodes = nullptr;
  std::vector<std::unique_ptr<Node[]>> _nodeBlocks;
  std::size_t _nodeBlockSize;
  std::unique_ptr<SyncObject> _lock;
};
