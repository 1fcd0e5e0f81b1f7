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
  int command = 0;  // the autopilot's command
};

// One machine's track of every aircraft, by name, in time order. A line is the time, the
// name (which may hold blanks) and five numbers.
std::map<std::string, std::vector<Sample>> readTracks(const std::filesystem::path& file) {
  std::map<std::string, std::vector<Sample>> tracks;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (w.size() < 7) continue;
    const std::size_t n = w.size();
    std::string name = w[1];
    for (std::size_t i = 2; i + 5 < n; ++i) name += " " + w[i];
    Sample s;
    s.t = std::stod(w[0]);
    s.x = std::stod(w[n - 5]);
    s.y = std::stod(w[n - 4]);
    s.z = std::stod(w[n - 3]);
    s.local = w[n - 2] != "0";
    s.command = std::stoi(w[n - 1]);
    tracks[name].push_back(s);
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
  out = {t, a.x + k * (b.x - a.x), a.y + k * (b.y - a.y), a.z + k * (b.z - a.z), a.local, a.command};
  return true;
}

// How a copy of a computer-flown aircraft compares with the host's aircraft over the flight.
struct Comparison {
  int compared = 0;
  int sameCommand = 0;
  double fastest = 0.0;  // the host's aircraft's highest speed (m/s)
  double worst = 0.0;    // the largest distance at one simulated time (m)
  double worstAt = 0.0;  // when, from the start of the flight (s)
};

Comparison compare(const std::vector<Sample>& host, const std::vector<Sample>& copy) {
  Comparison c;
  for (std::size_t i = 1; i < host.size(); ++i) {
    const Sample& a = host[i - 1];
    const Sample& b = host[i];
    if (b.t > a.t) c.fastest = std::max(c.fastest, std::hypot(b.x - a.x, b.y - a.y, b.z - a.z) / (b.t - a.t));
  }
  for (const Sample& s : copy) {
    Sample ref;
    if (!at(host, s.t, ref)) continue;
    const double error = std::hypot(s.x - ref.x, s.y - ref.y, s.z - ref.z);
    if (error > c.worst) {
      c.worst = error;
      c.worstAt = s.t - copy.front().t;
    }
    ++c.compared;
    c.sameCommand += s.command == ref.command;
  }
  return c;
}

// The host decides for the mission's four computer-flown aircraft (its fighter, the two-ship
// on its route, the striker); the client's copies neither send nor follow poses. They fly
// the commands the host's brains give, which reach them with the host's position, velocity
// and bank, and the host's loop phases, points and loop ends (each loop end with the host's
// position again; a tree whose root has finished keeps ticking, so its leaf's end comes
// again every tick); between two such messages a copy flies its loops by itself. So a copy
// flies the host's track, put back on it at every command and loop end, behind by the
// messages' way and the clocks' difference (within 0.1 s), and its loops tick at a phase of
// their own: a stage that starts on a tick starts up to one default tick period (0.5 s)
// apart on the two machines. The design bounds a copy by the distance its aircraft flies in
// one tick period and the clock tolerance, at its highest speed. Measured in real time: 3 to
// 8 m (5 to 45 m on a clock three times as fast), the
// striker a lag behind on the host's track, the two-ship drifting in its turns between two
// loop ends.
TEST(AiCopies, TheClientsCopiesOfTheComputerFlownAircraftStayWithTheHosts) {
  constexpr double kFlightSeconds = 60.0;
  // Real time: a faster clock starves the client of steps on a busy machine, so its flight
  // falls behind the host's and the two tracks never meet.
  constexpr int kClockScale = 1;
  constexpr double kTickPeriod = 0.5;
  constexpr double kClockTolerance = 0.1;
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
    const Comparison m = compare(h->second, c->second);
    std::printf("%-10s compared %4d, same command %4d, fastest %6.1f m/s, worst %8.1f m at %4.1f s\n", name,
                m.compared, m.sameCommand, m.fastest, m.worst, m.worstAt);
    EXPECT_GE(m.compared, 400) << name;
    // The host's command reaches the copy within moments of its start (samples every 0.1 s).
    EXPECT_GE(m.sameCommand, m.compared - 20) << name;
    EXPECT_LE(m.worst, m.fastest * (kTickPeriod + kClockTolerance)) << name;
  }
}

}  // namespace
