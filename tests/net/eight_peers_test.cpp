// Eight copies of the network objects, each a process at its own loopback address, play a
// whole session: the host and seven joiners over TCP, and a ninth process that sends the
// host garbage meanwhile. Each peer checks its own view (tests/net/peer) and exits 0.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/net_socket.h"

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

pid_t spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, KOV_NET_PEER, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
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
  for (const auto& [name, pid] : peers) {
    ASSERT_GT(pid, 0) << name;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ended with status " << status;
  }
}

}  // namespace
