// A list of records kept in time order (ascending, or descending when asked) or in
// arrival order, with its own lock. Records of equal time keep their order of insertion.
// The queue owns its records; destroying or clearing it destroys them (and the events
// they own).
#pragma once

#include <algorithm>
#include <deque>
#include <memory>

#include "kernel/locks.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

// The scheduler's record shape: an owned event, an id, a due time and a period.
struct SimEventRecord {
  std::unique_ptr<SimEvent> _event;
  std::uint32_t _id = 0;
  SimTime _time = 0.0;
  SimTime _period = 0.0;
};

template <typename Record = SimEventRecord>
class LockedQueue {
 public:
  enum class Order { Arrival, Ascending, Descending };

  explicit LockedQueue(Order order = Order::Ascending) : _order(order) {}
  ~LockedQueue() { clear(); }
  LockedQueue(const LockedQueue&) = delete;
  LockedQueue& operator=(const LockedQueue&) = delete;

  // The head record, or null when the list is empty.
  std::unique_ptr<Record> popFront() {
    if (_records.empty()) return nullptr;
    ScopedLock guard(_lock);
    std::unique_ptr<Record> head = std::move(_records.front());
    _records.pop_front();
    return head;
  }

  // Appends (arrival order) or inserts in front of the first record with a strictly
  // later time (strictly earlier when descending). A null record is ignored.
  void insert(std::unique_ptr<Record> record) {
    if (!record) return;
    ScopedLock guard(_lock);
    if (_order == Order::Arrival) {
      _records.push_back(std::move(record));
      return;
    }
    const SimTime t = record->_time;
    auto position = _order == Order::Ascending
                        ? std::find_if(_records.begin(), _records.end(), [t](const auto& r) { return r->_time > t; })
                        : std::find_if(_records.begin(), _records.end(), [t](const auto& r) { return r->_time < t; });
    _records.insert(position, std::move(record));
  }

  void clear() {
    ScopedLock guard(_lock);
    std::deque<std::unique_ptr<Record>> doomed;
    doomed.swap(_records);
  }

  std::size_t size() const { return _records.size(); }
  bool empty() const { return _records.empty(); }
  const Record* front() const { return _records.empty() ? nullptr : _records.front().get(); }
  const Record* at(std::size_t i) const { return i < _records.size() ? _records[i].get() : nullptr; }

  int lock(std::uint32_t timeoutMs) { return _lock.lock(timeoutMs); }
  int lock() { return _lock.lock(); }
  int unlock() { return _lock.unlock(); }
  int isLocked() const { return _lock.isLocked(); }

 private:
  Order _order;
  std::deque<std::unique_ptr<Record>> _records;
  CriticalSectionLock _lock;
};
