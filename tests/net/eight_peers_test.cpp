// Eight copies of the network objects, each a process at its own loopback address, play a
// whole session: the host and seven joiners over TCP, and a ninth process that sends the
// host garbage meanwhile. The last joiner is killed mid-game, the others go on, leave one
// by one, and the host's leaving ends the game for the last two. Eight copies of the
// whole program then play a networked flight through. Each peer checks its own view
// (tests/net/peer) and exits 0.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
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

// Starts a peer with its standard error written to `errors`.
pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& errors,
            const char* program = KOV_NET_PEER) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? pid : -1;
}

// A started peer: its name for a failure's line and where its standard error went.
struct Child {
  std::string name;
  pid_t pid = -1;
  std::filesystem::path errors;
};

// Starts a peer whose standard error goes to <name>.err in the folder.
Child startChild(const TestFolder& folder, const std::string& name, const std::vector<std::string>& arguments,
                 const char* program = KOV_NET_PEER) {
  const std::filesystem::path errors = folder / (name + ".err");
  return {name, spawn(arguments, errors, program), errors};
}

// Waits for every child: each exits 0 with no sanitizer's report on its standard error, but
// one, which a SIGKILL ended; returns how many SIGKILL ended.
int waitForAll(const std::vector<Child>& children) {
  int killed = 0;
  for (const Child& child : children) {
    EXPECT_GT(child.pid, 0) << child.name;
    if (child.pid <= 0) continue;
    int status = 0;
    EXPECT_EQ(waitpid(child.pid, &status, 0), child.pid) << child.name;
    std::ifstream in(child.errors);
    const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* report : {"Sanitizer", "runtime error:"})
      EXPECT_EQ(errors.find(report), std::string::npos) << child.name << " reported:\n" << errors;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++killed;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << child.name << " ended with status " << status << ":\n" << errors;
  }
  return killed;
}

TEST(EightPeers, HostAndSevenJoinersPlayASessionThroughAndLeaveOneByOne) {
  const std::uint16_t port = freePortOnEveryAddress();
  ASSERT_NE(port, 0);
  TestFolder folder("kov-net-peers");
  const std::string p = std::to_string(port);
  std::vector<Child> peers;
  const auto start = [&](const std::string& name, const std::vector<std::string>& arguments) {
    peers.push_back(startChild(folder, name, arguments));
  };
  start("host", {"kov_net_peer", "host", "127.0.0.1", p, "8"});
  for (int last = 2; last <= 8; ++last) {
    const std::string address = "127.0.0." + std::to_string(last);
    start(address, {"kov_net_peer", "join", address, p, "8", "127.0.0.1"});
  }
  start("noise", {"kov_net_peer", "noise", "127.0.0.9", p, "127.0.0.1"});
  // Player 8, whichever joiner that is, is the one killed.
  EXPECT_EQ(waitForAll(peers), 1);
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

// Eight copies of the program, a host and seven clients, chat in the lobby, take sides,
// launch and fly the demo mission together for a minute, each player in an aircraft of its
// own that its machine decides for and the other seven follow. A ninth process sends the
// host garbage meanwhile; player 8 sends malformed and forbidden messages a quarter of the
// way in and is killed without warning half way; then the host leaves and every client is
// told so, shows the host-left box over its flight and, once it is answered, returns to the
// menus (each client checks that itself). Each aircraft's copy on every other machine must stand where its pilot's machine
// had it at the same simulation time, within what the flight's network state allows: it is
// sent every 0.2 s, the clients' clocks keep within 0.1 s of the host's, and each position
// field is quantised to 1/1.0485755 m.
TEST(EightPeers, EveryMachineSeesEachAircraftWhereItsPilotFliesItUntilTheHostLeaves) {
  constexpr int kPlayers = 8;
  constexpr double kFlightSeconds = 60.0;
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
  std::vector<Child> peers;
  const auto start = [&](const std::string& name, const std::vector<std::string>& arguments, const char* program) {
    peers.push_back(startChild(folder, name, arguments, program));
  };
  start("host", {"kov_net_world_peer", "host", "127.0.0.1", p, std::to_string(kPlayers), seconds, folder.string(),
                 KOV_CONTENT_DIR},
        KOV_NET_WORLD_PEER);
  for (int last = 2; last <= kPlayers; ++last) {
    const std::string address = "127.0.0." + std::to_string(last);
    start(address, {"kov_net_world_peer", "join", address, p, std::to_string(kPlayers), seconds, folder.string(),
                    KOV_CONTENT_DIR, "127.0.0.1"},
          KOV_NET_WORLD_PEER);
  }
  start("noise", {"kov_net_peer", "noise", "127.0.0.9", p, "127.0.0.1"}, KOV_NET_PEER);
  EXPECT_EQ(waitForAll(peers), 1) << "player 8 is killed";

  const auto poses = readPoses(folder, kPlayers);
  EXPECT_EQ(poses.size(), std::size_t(kPlayers)) << "one aircraft for every player";
  std::set<int> pilots;
  for (const auto& [key, samples] : poses) {
    // The aircraft's pilot: the machine that decides for it from the start of the flight.
    std::vector<PoseSample> decided;
    for (const PoseSample& s : samples)
      if (s.local) decided.push_back(s);
    std::sort(decided.begin(), decided.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    ASSERT_FALSE(decided.empty()) << "aircraft " << key << " has no machine deciding for it";
    const int pilotPeer = decided.front().peer;
    pilots.insert(pilotPeer);
    std::vector<PoseSample> pilot;
    for (const PoseSample& s : decided) {
      if (s.peer == pilotPeer) {
        pilot.push_back(s);
        continue;
      }
      // Only the killed player's aircraft goes back to the host, once its pilot is gone.
      EXPECT_TRUE(pilotPeer == kPlayers && s.peer == 1 && s.t > pilot.back().t)
          << "aircraft " << key << " is decided on machines " << pilotPeer << " and " << s.peer << " at " << s.t;
    }
    ASSERT_GE(pilot.size(), 10u) << "aircraft " << key;
    if (pilotPeer == kPlayers) {
      EXPECT_GT(decided.size(), pilot.size()) << "the host takes the killed player's aircraft back";
    }
    // The pilot's speed over the compared part of the flight (from just before it, so the
    // first interpolated pair counts): the first samples may precede the placing in the air.
    double fastest = 0.0;
    for (std::size_t i = 1; i < pilot.size(); ++i) {
      if (pilot[i - 1].t < pilot.front().t + kSettleSeconds - 1.0) continue;
      const double dt = pilot[i].t - pilot[i - 1].t;
      if (dt > 0.0)
        fastest = std::max(fastest, std::hypot(pilot[i].x - pilot[i - 1].x, pilot[i].y - pilot[i - 1].y,
                                               pilot[i].z - pilot[i - 1].z) / dt);
    }
    // It flies, and its own track has no jump that would widen the bound.
    EXPECT_GT(fastest, 150.0) << "aircraft " << key;
    EXPECT_LT(fastest, 400.0) << "aircraft " << key;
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
  EXPECT_EQ(pilots.size(), std::size_t(kPlayers)) << "every player flies its own aircraft";
}

}  // namespace
