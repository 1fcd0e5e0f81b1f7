// Eight copies of the network objects, each a process at its own loopback address, play a
// whole session: the host and seven joiners over TCP, and a ninth process that sends the
// host garbage meanwhile. The last joiner is killed mid-game, the others go on, leave one
// by one, and the host's leaving ends the game for the last two. Each peer checks its own
// view (tests/net/peer) and exits 0.

#include <gtest/gtest.h>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net_socket.h"
#include "test_folder.h"

extern char** environ;

namespace {

using kov::platform::ipv4;

std::uint16_t freePortOnEveryAddress() {
  for (int attempt = 0; attempt < 40; ++attempt) {
    int error = 0;
    kov::platform::Socket probe = kov::platform::Socket::listenTcp(ipv4(127, 0, 0, 1), 0, &error);
    if (!probe.valid()) continue;
    const std::uint16_t port = probe.localPort();
    probe.close();
    bool free = true;
    for (unsigned last = 1; last <= 9 && free; ++last) {
      free = kov::platform::Socket::openUdp(ipv4(127, 0, 0, last), port, &error).valid() &&
             kov::platform::Socket::listenTcp(ipv4(127, 0, 0, last), port, &error).valid();
    }
    if (free) return port;
  }
  return 0;
}

pid_t spawn(const std::vector<std::string>& arguments, const char* program = KOV_NET_PEER) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

TEST(EightPeers, HostAndSevenJoinersPlayASessionThroughAndLeaveOneByOne) {
  const std::uint16_t port = freePortOnEveryAddress();
  ASSERT_NE(port, 0);
  const std::string p = std::to_string(port);
  std::vector<std::pair<std::string, pid_t>> peers;
  peers.emplace_back("host", spawn({"kov_net_peer", "host", "127.0.0.1", p, "8"}));
  for (int last = 2; last <= 8; ++last) {
    const std::string address = "127.0.0." + std::to_string(last);
    peers.emplace_back(address, spawn({"kov_net_peer", "join", address, p, "8", "127.0.0.1"}));
  }
  peers.emplace_back("noise", spawn({"kov_net_peer", "noise", "127.0.0.9", p, "127.0.0.1"}));
  int killed = 0;
  for (const auto& [name, pid] : peers) {
    ASSERT_GT(pid, 0) << name;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << name;
    // Player 8, whichever joiner that is, is the one killed.
    if (name != "host" && name != "noise" && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++killed;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ended with status " << status;
  }
  EXPECT_EQ(killed, 1);
}

// One pose a peer wrote: its simulation time, the aircraft and where it stood.
struct PoseSample {
  int peer = 0;
  double t = 0.0;
  double x = 0.0, y = 0.0, z = 0.0;
  bool local = false;
};

std::map<std::uint32_t, std::vector<PoseSample>> readPoses(const TestFolder& folder, int players) {
  std::map<std::uint32_t, std::vector<PoseSample>> poses;
  for (int peer = 1; peer <= players; ++peer) {
    std::ifstream in(folder / ("poses-" + std::to_string(peer) + ".txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      PoseSample sample;
      sample.peer = peer;
      std::uint32_t key = 0;
      int local = 0;
      if (fields >> sample.t >> key >> sample.x >> sample.y >> sample.z >> local) {
        sample.local = local != 0;
        poses[key].push_back(sample);
      }
    }
  }
  return poses;
}

// Eight copies of the simulation fly the demo mission together: player 2's machine flies the
// mission's player aircraft, taken over from the host, and the other seven follow it. Its
// copy on every other machine must stand where the pilot's machine had it at the same
// simulation time, within what the flight's network state allows: it is sent
// every 0.2 s, the clients' clocks keep within 0.1 s of the host's, and each position field
// is quantised to 1/1.0485755 m.
TEST(EightPeers, EveryMachineSeesTheAircraftWhereItsPilotFliesIt) {
  constexpr int kPlayers = 8;
  constexpr double kFlightSeconds = 20.0;
  constexpr double kSendInterval = 0.2;
  constexpr double kClockTolerance = 0.1;
  const double quantisation = std::sqrt(3.0) / 1.0485755;
  // A copy starts following from rest: its followers take a few seconds to reach the
  // pilot's speed.
  constexpr double kSettleSeconds = 5.0;

  const std::uint16_t port = freePortOnEveryAddress();
  ASSERT_NE(port, 0);
  TestFolder folder("kov-net-world");
  const std::string p = std::to_string(port);
  const std::string seconds = std::to_string(kFlightSeconds);
  std::vector<pid_t> peers;
  peers.push_back(spawn({"kov_net_world_peer", "host", "127.0.0.1", p, std::to_string(kPlayers), seconds,
                         folder.string(), KOV_CONTENT_DIR},
                        KOV_NET_WORLD_PEER));
  for (int last = 2; last <= kPlayers; ++last)
    peers.push_back(spawn({"kov_net_world_peer", "join", "127.0.0." + std::to_string(last), p, std::to_string(kPlayers),
                           seconds, folder.string(), KOV_CONTENT_DIR, "127.0.0.1"},
                          KOV_NET_WORLD_PEER));
  for (pid_t pid : peers) {
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a peer ended with status " << status;
  }

  const auto poses = readPoses(folder, kPlayers);
  ASSERT_FALSE(poses.empty());
  for (const auto& [key, samples] : poses) {
    std::vector<PoseSample> pilot;
    for (const PoseSample& s : samples)
      if (s.local) pilot.push_back(s);
    std::sort(pilot.begin(), pilot.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    ASSERT_GE(pilot.size(), 10u) << "aircraft " << key << " has no machine deciding for it";
    ASSERT_TRUE(std::all_of(pilot.begin(), pilot.end(), [&](const auto& s) { return s.peer == pilot[0].peer; }))
        << "aircraft " << key << " is decided on two machines";
    EXPECT_EQ(pilot[0].peer, 2) << "the seat's player decides for it";
    double fastest = 0.0;
    for (std::size_t i = 1; i < pilot.size(); ++i) {
      const double dt = pilot[i].t - pilot[i - 1].t;
      if (dt > 0.0)
        fastest = std::max(fastest, std::hypot(pilot[i].x - pilot[i - 1].x, pilot[i].y - pilot[i - 1].y,
                                               pilot[i].z - pilot[i - 1].z) / dt);
    }
    const double bound = fastest * (kSendInterval + kClockTolerance) + quantisation;
    std::map<int, int> compared;
    double worst = 0.0;
    for (const PoseSample& s : samples) {
      if (s.local || s.t < pilot.front().t + kSettleSeconds || s.t > pilot.back().t) continue;
      const auto after = std::lower_bound(pilot.begin(), pilot.end(), s.t, [](const auto& a, double t) { return a.t < t; });
      if (after == pilot.begin() || after == pilot.end()) continue;
      const PoseSample& a = *(after - 1);
      const PoseSample& b = *after;
      const double k = (s.t - a.t) / (b.t - a.t);
      const double error = std::hypot(s.x - (a.x + k * (b.x - a.x)), s.y - (a.y + k * (b.y - a.y)),
                                      s.z - (a.z + k * (b.z - a.z)));
      worst = std::max(worst, error);
      ++compared[s.peer];
    }
    EXPECT_EQ(compared.size(), std::size_t(kPlayers - 1)) << "aircraft " << key << " seen by every other machine";
    EXPECT_LE(worst, bound) << "aircraft " << key << " at up to " << fastest << " m/s";
  }
}

}  // namespace
