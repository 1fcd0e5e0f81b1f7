// What the test peers share: the session events they record, and the waits of a peer that
// drives its session (and its simulation) through idle passes, as the program's idle loop
// does, until the step it waits for has come.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "net/multiplayer_session.h"

namespace peer {

using Clock = std::chrono::steady_clock;

struct Recorder final : NetSessionEvents {
  std::vector<std::pair<int, std::uint32_t>> events;
  void sessionEvent(int code, std::uint32_t argument) override { events.emplace_back(code, argument); }
  int count(int code) const {
    return int(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == code; }));
  }
  int count(int code, std::uint32_t argument) const {
    return int(std::count(events.begin(), events.end(), std::pair{code, argument}));
  }
};

class PeerDriver {
 public:
  virtual ~PeerDriver() = default;

 protected:
  // One idle pass of the program.
  virtual void idle() = 0;
  // Who this peer is and where its session stands, for a failure's line.
  virtual std::string describe() const = 0;

  template <typename Done>
  bool until(const char* what, Done done, int seconds = 60) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > end) {
        fail(std::string("waiting for ") + what);
        return false;
      }
      idle();
    }
    return true;
  }
  void idleFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) idle();
  }
  int fail(const std::string& what) const {
    std::fprintf(stderr, "%s: %s (events %zu)\n", describe().c_str(), what.c_str(), events.events.size());
    return 1;
  }

  Recorder events;
};

}  // namespace peer
