// The computer-flown aircraft of a networked flight on the host and on a client: two copies
// of the simulation, each a process at its own loopback address (tests/net/peer), fly demo
// mission 1 together for a minute of simulated time and write where each aircraft stands.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net_socket.h"
#include "test_folder.h"

extern char** environ;

namespace {

using kov::platform::ipv4;

// A port free for TCP and UDP on both loopback addresses.
std::uint16_t freePort() {
  for (int attempt = 0; attempt < 40; ++attempt) {
    int error = 0;
    kov::platform::Socket probe = kov::platform::Socket::listenTcp(ipv4(127, 0, 0, 1), 0, &error);
    if (!probe.valid()) continue;
    const std::uint16_t port = probe.localPort();
    probe.close();
    bool free = true;
    for (unsigned last = 1; last <= 2 && free; ++last)
      free = kov::platform::Socket::openUdp(ipv4(127, 0, 0, last), port, &error).valid() &&
             kov::platform::Socket::listenTcp(ipv4(127, 0, 0, last), port, &error).valid();
    if (free) return port;
  }
  return 0;
}

// A peer process with its standard error written to a file of the folder.
struct Peer {
  std::string name;
  pid_t pid = -1;
  std::filesystem::path errors;

  Peer(const TestFolder& folder, const std::string& peerName, std::vector<std::string> arguments)
      : name(peerName), errors(folder / (peerName + ".err")) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, KOV_NET_AI_PEER, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Exit status 0 and no sanitizer's report.
  void expectClean() const {
    ASSERT_GT(pid, 0) << name;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid) << name;
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* report : {"Sanitizer", "runtime error:"})
      EXPECT_EQ(text.find(report), std::string::npos) << name << " reported:\n" << text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ended with status " << status << ":\n"
                                                               << text;
  }
};

struct Sample {
  double t = 0.0;
  double x = 0.0, y = 0.0, z = 0.0;
  bool local = false;
};

// One machine's track of every aircraft, by name, in time order.
std::map<std::string, std::vector<Sample>> readTracks(const std::filesystem::path& file) {
  std::map<std::string, std::vector<Sample>> tracks;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The names hold one blank ("Raven 1"): the last four fields are numbers.
    std::istringstream fields(line);
    Sample s;
    std::string first, second;
    int local = 0;
    if (fields >> s.t >> first >> second >> s.x >> s.y >> s.z >> local) {
      s.local = local != 0;
      tracks[first + " " + second].push_back(s);
    } else if (std::istringstream one(line); one >> s.t >> first >> s.x >> s.y >> s.z >> local) {
      s.local = local != 0;
      tracks[first].push_back(s);
    }
  }
  return tracks;
}

// Where the track stood at t, between its samples; false outside it.
bool at(const std::vector<Sample>& track, double t, Sample& out) {
  const auto after = std::lower_bound(track.begin(), track.end(), t, [](const Sample& s, double v) { return s.t < v; });
  if (after == track.begin() || after == track.end()) return false;
  const Sample& a = *(after - 1);
  const Sample& b = *after;
  const double k = (t - a.t) / (b.t - a.t);
  out = {t, a.x + k * (b.x - a.x), a.y + k * (b.y - a.y), a.z + k * (b.z - a.z), a.local};
  return true;
}

// The host decides for the mission's four computer-flown aircraft (its fighter, the two-ship
// on its route, the striker); the client's copies neither send nor follow poses: they fly
// the commands the host's brains give, which reach them with the host's position, velocity
// and bank, and the host's loop phases, points and loop ends (each loop end with the host's
// position again). Between two such messages a copy flies its loops on its own. The
// positions the messages carry are quantised to 1/1.0485755 m a field; a copy applies
// them when they arrive, so it stands behind by its speed times the message's way over the
// loopback and the two clocks' difference (within 0.1 s, as the players' aircraft's bound
// allows). The test compares each copy with the host's aircraft at the same simulated time
// over the minute and reports every aircraft's worst distance.
TEST(AiCopies, TheClientsCopiesOfTheComputerFlownAircraftStayWithTheHosts) {
  constexpr double kFlightSeconds = 60.0;
  constexpr int kClockScale = 3;
  const std::uint16_t port = freePort();
  ASSERT_NE(port, 0);
  TestFolder folder("kov-net-ai");
  const std::string p = std::to_string(port);
  const std::string seconds = std::to_string(kFlightSeconds);
  const std::string scale = std::to_string(kClockScale);
  const Peer host(folder, "host",
                  {"kov_net_ai_peer", "host", "127.0.0.1", p, seconds, scale, folder.string(), KOV_CONTENT_DIR});
  const Peer client(folder, "client", {"kov_net_ai_peer", "join", "127.0.0.2", p, seconds, scale, folder.string(),
                                       KOV_CONTENT_DIR, "127.0.0.1"});
  host.expectClean();
  client.expectClean();

  const auto hostTracks = readTracks(folder / "ai-poses-1.txt");
  const auto clientTracks = readTracks(folder / "ai-poses-2.txt");
  for (const char* name : {"Bandit 1", "Raven 1", "Raven 2", "Striker 1"}) {
    const auto h = hostTracks.find(name);
    const auto c = clientTracks.find(name);
    ASSERT_TRUE(h != hostTracks.end() && c != clientTracks.end()) << name << " on both machines";
    ASSERT_GE(h->second.size(), 100u) << name;
    EXPECT_TRUE(std::all_of(h->second.begin(), h->second.end(), [](const Sample& s) { return s.local; }))
        << "the host decides for " << name;
    EXPECT_TRUE(std::none_of(c->second.begin(), c->second.end(), [](const Sample& s) { return s.local; }))
        << "the client does not decide for " << name;
    double worst = 0.0, worstAt = 0.0, last = 0.0, fastest = 0.0;
    int compared = 0;
    for (std::size_t i = 1; i < h->second.size(); ++i) {
      const Sample& a = h->second[i - 1];
      const Sample& b = h->second[i];
      if (b.t > a.t) fastest = std::max(fastest, std::hypot(b.x - a.x, b.y - a.y, b.z - a.z) / (b.t - a.t));
    }
    for (const Sample& s : c->second) {
      Sample ref;
      if (!at(h->second, s.t, ref)) continue;
      const double error = std::hypot(s.x - ref.x, s.y - ref.y, s.z - ref.z);
      if (error > worst) {
        worst = error;
        worstAt = s.t - c->second.front().t;
      }
      last = error;
      ++compared;
    }
    std::printf("%-10s compared %4d  fastest %6.1f m/s  worst %9.1f m at %5.1f s  at the end %9.1f m\n", name,
                compared, fastest, worst, worstAt, last);
    EXPECT_GE(compared, 400) << name;
    const double bound = fastest * 0.1 + std::sqrt(3.0) / 1.0485755;
    EXPECT_LE(worst, bound) << name;
  }
}

}  // namespace
